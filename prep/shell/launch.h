// Switching to the other programs of the system and to the outside
// utilities, opening the user manual, and the copies of the reference bases.
#pragma once

#include <string>
#include <vector>

namespace prep {

class TData;

// How programs are found and started; the desktop one is used unless a test
// installs its own.
class Launcher {
 public:
  virtual ~Launcher() = default;
  // Finds a top-level window with exactly this class and caption; when found,
  // shows it, brings it to the front and returns true.
  virtual bool activateWindow(const std::string& windowClass, const std::string& caption) = 0;
  // Starts a program with an argument list (no shell); its process id, 0
  // when it could not be started.
  virtual int start(const std::string& program, const std::vector<std::string>& arguments) = 0;
  // Whether a program this launcher started under the process id still runs.
  virtual bool running(int pid) = 0;
  // Brings a window of the running program to the front; false when it
  // shows none (yet).
  virtual bool activateProcess(int pid) = 0;
  // Opens a document with the desktop's viewer.
  virtual bool open(const std::string& document) = 0;
};

Launcher& launcher();
// Installs a launcher (nullptr: back to the desktop one); returns the previous.
// The programs started through the previous one are forgotten.
Launcher* setLauncher(Launcher* l);

enum class Target { Tarsa6, TarsaXml, Ratebook, Prodcodes, Mpcbase };

struct TargetInfo {
  std::string windowClass;
  std::string caption;
  std::string executable;  // spelled path
};
TargetInfo targetInfo(Target t, const TData& data);

// Brings the program's window to the front, or starts its executable when it
// exists; nothing happens (and nothing is reported) otherwise. A program
// started here that still runs is not started again: its window is brought
// to the front (the outside utilities announce no window of their own).
void SwitchToProgram(Target t, const TData& data);

// Opens program folder + "tarsa6xpl.pdf" with the desktop's viewer when it exists.
void OpenUserManual();

// "Зберегти копію": the reference bases onto their copies in the backup folder;
// "Відновити з копії": the copies onto the reference bases. No question, no report.
void SaveReferenceCopies(const TData& data);
void RestoreReferenceCopies(const TData& data);

}  // namespace prep
