// Finding a running program's main window by window class and caption and
// bringing it to the front, for another program of the system.
//
// Each program's main window announces itself on a local socket of the user
// named after its class and current caption (WindowAnnouncer). The finder
// connects to that socket: "ping" finds the window, "raise" asks it to show
// itself and come to the front. When nobody answers, switchToProgram starts
// the program's executable (the path alone as its argument list); the
// started program shows its own window.
//
// Sockets live in TARSA_WINDOW_SOCKET_DIR when set, else in
// $XDG_RUNTIME_DIR, else in the temp folder; the name carries the user id.
//
// Programs outside the system announce nothing: a program started by this
// one is brought to the front by its process id (finder_x11.cpp).
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

class QLocalServer;

namespace rt::ui {

// The socket path for a window class and caption.
std::string windowSocketPath(const std::string& className, const std::string& caption);

class WindowAnnouncer : public QObject {
  Q_OBJECT

 public:
  // Announces window under className and its caption, following caption
  // changes. A live announcer of another process under the same name is left
  // alone (that one is found first); a stale socket file is replaced.
  WindowAnnouncer(QWidget* window, std::string className);
  ~WindowAnnouncer() override;
  bool listening() const;
  std::string socketPath() const { return path_; }

 signals:
  // The window was asked to come to the front (after it did).
  void raised();

 private:
  void listen();
  void onConnection();

  QPointer<QWidget> window_;
  std::string className_;
  std::string path_;
  QLocalServer* server_ = nullptr;
};

// True when a window with exactly this class and caption answers.
bool findWindow(const std::string& className, const std::string& caption, int timeoutMs = 1000);
// Asks the window to show itself and come to the front; false when none answers.
bool bringWindowToFront(const std::string& className, const std::string& caption, int timeoutMs = 1000);

// Brings a window of the process to the front on the X11 display (the
// DISPLAY of the environment when none is named), through the window
// manager's protocol where it has one; false when there is no display or
// the process shows no window (yet).
bool bringProcessWindowToFront(int pid, const std::string& display = {});

enum class SwitchResult { Raised, Started, Missing, Failed };
// Brings the window to the front, or else starts the executable when the
// file exists (nothing happens when it does not: Missing).
SwitchResult switchToProgram(const std::string& className, const std::string& caption, const std::string& executable);

}  // namespace rt::ui
