/*
 * Checks runProgram and runMerged with standard Unix commands: how arguments are passed, how the
 * two output streams are returned, and what the status means. The status is the program's exit
 * code, 128 plus the signal number for a killed program, or -1 when it could not be started.
 */
#include "runtime/os/testing/run.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/os/tests/tempdir.h"

using namespace rt::os::testing;

// Every argument reaches the program whole: no shell splits, expands or
// unquotes it.
TEST(RunProgram, PassesEachArgumentWhole) {
  // Words that a shell would split, expand, unquote or drop, among them an empty one and a lone
  // newline.
  const std::vector<std::string> words = {"/tmp/тека 'q'/a.xls", "a\"b", "$HOME", "; exit 7", "*", "", "\\", "\n"};
  std::vector<std::string> argv = {"printf", "[%s]"};
  argv.insert(argv.end(), words.begin(), words.end());
  // printf repeats its format for each further argument, so the eight words come back as eight
  // bracketed pieces with nothing between them.
  const ProgramRun r = runProgram(argv);
  EXPECT_EQ(r.status, 0) << r.err;
  std::string expected;
  for (const auto& w : words) expected += "[" + w + "]";
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "");
}

TEST(RunProgram, StatusAndStandardError) {
  const std::vector<std::string> script = {"sh", "-c", "echo out; echo err >&2; exit 3"};
  struct Case {
    Errors errors;
    std::string out, err;
  };
  // The same script under each setting: Merged puts both streams into out in the order written,
  // and Dropped loses the error text. The exit code stays 3 throughout.
  for (const Case& c : {Case{Errors::Apart, "out\n", "err\n"}, Case{Errors::Merged, "out\nerr\n", ""},
                        Case{Errors::Dropped, "out\n", ""}}) {
    RunOptions o;
    o.errors = c.errors;
    const ProgramRun r = runProgram(script, o);
    EXPECT_EQ(r.status, 3);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(runMerged({"sh", "-c", "echo e >&2"}).out, "e\n");
  // The shell kills itself with signal 9, which is reported as 137.
  EXPECT_EQ(runProgram({"sh", "-c", "kill -9 $$"}).status, 128 + 9);
  const ProgramRun missing = runProgram({"/nonexistent/program", "x"});
  EXPECT_EQ(missing.status, -1);
  EXPECT_NE(missing.err.find("/nonexistent/program"), std::string::npos) << missing.err;
  // An empty command line has no program to start and gives -1 as well.
  EXPECT_EQ(runProgram({}).status, -1);
}

// Much output on both streams at once: neither stream, full, stops the
// program while the other is read.
TEST(RunProgram, ReadsBothStreamsAsTheyCome) {
  // A megabyte is far more than a pipe normally holds. A reader that first waited for the end of
  // standard output would leave the script stuck writing its errors.
  const ProgramRun r = runProgram({"sh", "-c", "head -c 1000000 /dev/zero >&2; head -c 2000000 /dev/zero"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.size(), 2000000u);
  EXPECT_EQ(r.err.size(), 1000000u);
}

TEST(RunProgram, WorkingFolderAndEnvironment) {
  TempDir t;
  const std::string dir = t / "тека 'q'";
  std::filesystem::create_directories(dir);
  RunOptions o;
  o.dir = dir;
  o.env = {"TARSA_RUN_TEST=a b", "HOME=/elsewhere"};
  const ProgramRun r = runProgram({"sh", "-c", "pwd; echo \"$TARSA_RUN_TEST|$HOME\""}, o);
  EXPECT_EQ(r.status, 0) << r.err;
  // The folder's space and quotes survive, and the given HOME replaces the inherited one.
  EXPECT_EQ(r.out, dir + "\na b|/elsewhere\n");
  o.dir = t / "missing";
  // The program exists, but a working folder that does not makes the start fail.
  EXPECT_EQ(runProgram({"true"}, o).status, -1);
}
