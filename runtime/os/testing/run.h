// Test support: running an outside program (a reader, a converter, one of
// our own tools) by its argument vector, never through a shell, so that a
// path with a blank, a quote or Cyrillic letters is always one argument.
#pragma once

#include <string>
#include <vector>

namespace rt::os::testing {

// Where the program's standard error goes.
enum class Errors {
  Apart,   // into ProgramRun::err
  Merged,  // into ProgramRun::out, interleaved as the program writes them
  Dropped  // to /dev/null
};

struct RunOptions {
  Errors errors = Errors::Apart;
  std::vector<std::string> env;  // NAME=VALUE set for the program on top of ours
  std::string dir;               // the program's working folder; empty: ours
};

// How the program ended and what it printed. `status` is its exit status,
// 128 + the signal's number when a signal ended it, and -1 when it could not
// be started (`err` then says why).
struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
  bool ok() const { return status == 0; }
};

// Runs argv[0] (looked up on PATH when it holds no '/') with the arguments
// argv[1..], its standard input empty, and waits for it.
ProgramRun runProgram(const std::vector<std::string>& argv, const RunOptions& options = {});

// The same with standard error merged into the output: what a person sees.
ProgramRun runMerged(const std::vector<std::string>& argv);

}  // namespace rt::os::testing
