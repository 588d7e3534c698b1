/*
 * Starts real programs, small shell scripts written into a TempDir, and checks what reached them.
 * A started script runs beside the test, so results are polled for with a time limit instead of
 * being read at once. The program folder, PATH and the pause hook belong to the whole process;
 * tests that change them put them back at the end, or later tests would see them.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "runtime/os/process.h"
#include "runtime/os/tests/tempdir.h"
#include "runtime/paths/paths.h"

using namespace rt::os;
namespace fs = std::filesystem;

namespace {

// A script that writes its arguments, one a line, to <its path>.out.
const char* kEcho = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"\n";

// Waits up to 500 times 10 ms, about 5 seconds, for the file. kEcho renames its finished output
// into place, so a file that exists is complete; one that never comes reads as "" and fails the
// caller's comparison.
std::string waitFor(const TempDir& t, const std::string& rel) {
  for (int i = 0; i < 500 && !fs::exists(t / rel); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return t.get(rel);
}

void makeExecutable(const std::string& path) { ::chmod(path.c_str(), 0755); }

}  // namespace

TEST(Process, StartsAProgramFromTheProgramFolderWithArguments) {
  TempDir t;
  t.put("tarsa6", kEcho);
  makeExecutable(t / "tarsa6");
  setProgramFolder(t.path());
  std::string error;
  ASSERT_TRUE(startProgram("TARSA6", {"a b", "$HOME", "; rm -rf x", ""}, &error)) << error;
  // One argument a line, with nothing expanded or split; the empty last argument is the extra
  // newline at the end.
  EXPECT_EQ(waitFor(t, "tarsa6.out"), "a b\n$HOME\n; rm -rf x\n\n");
  // An empty folder clears the setting, and programFolder works it out afresh at its next call.
  setProgramFolder("");
}

// A started program is known to run until it ends; nothing else is.
TEST(Process, AStartedProgramIsKnownToRunUntilItEnds) {
  TempDir t;
  // The script loops until a file named after it with .stop appears, so the test decides when it
  // ends.
  t.put("ratebook", "#!/bin/sh\nwhile [ ! -e \"$0.stop\" ]; do sleep 0.02; done\n");
  makeExecutable(t / "ratebook");
  int pid = 0;
  std::string error;
  ASSERT_TRUE(startProgram(t / "ratebook", {}, &error, &pid)) << error;
  EXPECT_GT(pid, 0);
  EXPECT_TRUE(programRunning(pid));
  EXPECT_FALSE(programRunning(0));
  // The test's own process is alive but was not begun by startProgram, so it does not count.
  EXPECT_FALSE(programRunning(static_cast<int>(::getpid())));
  t.put("ratebook.stop", "");
  for (int i = 0; i < 1000 && programRunning(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(programRunning(pid));
}

TEST(Process, MissingOrNotExecutableProgramsAreNotStarted) {
  TempDir t;
  setProgramFolder(t.path());
  std::string error;
  EXPECT_FALSE(startProgram("ratebook", {}, &error));
  // A bare name is looked for in the program folder, as the path in the error shows.
  EXPECT_EQ(error, "no such program: " + (t / "ratebook"));
  t.put("prodcodes", kEcho);
  // The file is there, but put gives it no execute permission.
  EXPECT_FALSE(startProgram("prodcodes", {}, &error));
  fs::create_directory(t / "dir");
  // Folders normally carry execute bits too, so the permission alone cannot tell a program.
  EXPECT_FALSE(startProgram("dir", {}, &error));
  EXPECT_FALSE(startProgram("", {}, &error));
  setProgramFolder("");
}

TEST(Process, OpensADocumentWithTheDesktopOpener) {
  TempDir t;
  t.put("bin/xdg-open", kEcho);
  makeExecutable(t / "bin/xdg-open");
  t.put("Docs/Дозвіл.doc", "doc");
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (t.path() + "/bin:" + oldPath).c_str(), 1);
  std::string error;
  EXPECT_TRUE(openDocument(t / "docs/дозвіл.DOC", &error)) << error;
  // The opener receives the name as it is on disk, not the spelling that was passed in.
  EXPECT_EQ(waitFor(t, "bin/xdg-open.out"), (t / "Docs/Дозвіл.doc") + "\n");
  EXPECT_FALSE(openDocument(t / "missing.pdf", &error));
  EXPECT_EQ(error, "no such document: " + (t / "missing.pdf"));
  ::setenv("PATH", oldPath.c_str(), 1);
}

TEST(Process, PauseSleepsOrHandsOverToTheHook) {
  auto start = std::chrono::steady_clock::now();
  rt::os::pause(30);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));

  std::vector<int> asked;
  setPauseHook([&](int ms) { asked.push_back(ms); });
  start = std::chrono::steady_clock::now();
  rt::os::pause(1000);
  rt::os::pause(100);
  // The two pauses ask for 1100 ms together, so staying under 500 shows that the hook took the
  // place of the sleep.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_EQ(asked, (std::vector<int>{1000, 100}));
  // The hook refers to the local asked and must be gone before that vector is.
  setPauseHook(nullptr);
}
