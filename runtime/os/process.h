// Starting programs and documents, and pauses that keep the GUI alive.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace rt::os {

// Starts a program with an argument list, never through a shell, and does
// not wait for it. A relative name is taken from the program folder
// ("tarsa6" is programFolder() + "tarsa6"). The program runs in a process
// group of its own. False (and *error) when the file is missing, is not
// executable or cannot be started; *pid, when asked for, is the started
// program's process id.
bool startProgram(const std::string& program, const std::vector<std::string>& args = {},
                  std::string* error = nullptr, int* pid = nullptr);

// True while a program that startProgram started under this process id
// runs. The id is freed for reuse only after this has turned false, so the
// answer never concerns another program.
bool programRunning(int pid);

// Opens an existing document with the desktop's default application
// (xdg-open with the path as its one argument). False when the file is
// missing or the opener cannot be started; what the opener does later is
// not known here.
bool openDocument(const std::string& path, std::string* error = nullptr);

// A pause of `ms` milliseconds. The ui layer sets a hook that keeps the
// GUI's events flowing meanwhile; without a hook this is a plain sleep.
using PauseHook = std::function<void(int ms)>;
void setPauseHook(PauseHook hook);
void pause(int ms);

}  // namespace rt::os
