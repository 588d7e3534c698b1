// Helper of the office tests: a program run that leaves a document shown in
// a window and ends. It prints the process group of its office server.
#include <cstdio>

#include "runtime/office/word.h"

int main() {
  using namespace rt::office;
  ServerOptions o = serverOptions();
  o.headless = false;
  setServerOptions(o);
  auto word = WordApplication::Attach();
  if (!word) {
    std::fprintf(stderr, "%s\n", lastStartError().c_str());
    return 1;
  }
  word->Documents().Add().Selection().TypeText("shown");
  word->SetVisible(true);
  std::printf("%ld\n", serverProcessId());
  return 0;
}
