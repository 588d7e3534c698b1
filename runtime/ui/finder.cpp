/*
 * Finds and raises windows across processes through a local socket whose path both sides compute
 * from class and caption, so they must see the same strings and the same environment. The
 * announcer serves one-line requests at that path and moves to a new one when the title changes.
 * ask() is the blocking client round trip; the find and raise functions use it, and so does the
 * announcer, to look for a live owner before it takes a path.
 */
#include "runtime/ui/finder.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include "runtime/os/process.h"
#include "runtime/paths/paths.h"

namespace rt::ui {

namespace {

// A first variable that names a missing folder leads straight to the temp folder; XDG_RUNTIME_DIR
// is consulted only when the first is empty.
QString socketFolder() {
  QString dir = qEnvironmentVariable("TARSA_WINDOW_SOCKET_DIR");
  if (dir.isEmpty()) dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (dir.isEmpty() || !QFileInfo(dir).isDir()) dir = QDir::tempPath();
  return dir;
}

// One request and its answer line; empty when nobody answers.
QByteArray ask(const std::string& className, const std::string& caption, const QByteArray& request, int timeoutMs) {
  // The timeout applies to each wait separately, so a call can take longer than timeoutMs in
  // total. A reply without a newline counts as no answer.
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(windowSocketPath(className, caption)));
  if (!socket.waitForConnected(timeoutMs)) return {};
  socket.write(request + '\n');
  if (!socket.waitForBytesWritten(timeoutMs)) return {};
  QByteArray reply;
  while (!reply.contains('\n')) {
    if (!socket.waitForReadyRead(timeoutMs)) return {};
    reply += socket.readAll();
    if (reply.size() > 256) return {};
  }
  return reply.left(reply.indexOf('\n'));
}

}  // namespace

std::string windowSocketPath(const std::string& className, const std::string& caption) {
  // The zero byte keeps the two parts apart: "ab" with "c" and "a" with "bc" give different keys.
  QByteArray key = QByteArray::fromStdString(className) + '\0' + QByteArray::fromStdString(caption);
  // Hashing gives a name of fixed length without separators, whatever characters the caption
  // holds.
  QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(24);
  QString name = QStringLiteral("tarsa-win-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
  return QDir(socketFolder()).filePath(name).toStdString();
}

WindowAnnouncer::WindowAnnouncer(QWidget* window, std::string className)
    : QObject(window), window_(window), className_(std::move(className)) {
  listen();
  connect(window, &QWidget::windowTitleChanged, this, [this] { listen(); });
}

WindowAnnouncer::~WindowAnnouncer() {
  if (server_) server_->close();
}

bool WindowAnnouncer::listening() const { return server_ && server_->isListening(); }

void WindowAnnouncer::listen() {
  if (!window_) return;
  std::string path = windowSocketPath(className_, window_->windowTitle().toStdString());
  if (server_ && path == path_ && server_->isListening()) return;
  delete server_;
  server_ = nullptr;
  // Set before the ping, so socketPath() names the wanted path even when another copy owns it and
  // listening() is false. The next attempt comes with the next title change.
  path_ = path;
  // Another running copy answers under this name: it keeps it.
  if (!ask(className_, window_->windowTitle().toStdString(), "ping", 300).isEmpty()) return;
  QLocalServer::removeServer(QString::fromStdString(path_));  // a stale socket file of a program that died
  server_ = new QLocalServer(this);
  // Access options take effect only when set before listen().
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(QString::fromStdString(path_))) {
    delete server_;
    server_ = nullptr;
    return;
  }
  connect(server_, &QLocalServer::newConnection, this, &WindowAnnouncer::onConnection);
}

void WindowAnnouncer::onConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > 256) socket->abort();
        return;
      }
      QByteArray line = socket->readLine().trimmed();
      // Once the window is gone, "raise" falls through to the "unknown" reply, which the caller
      // reads as failure.
      if (line == "raise" && window_) {
        if (window_->isMinimized()) window_->showNormal();
        else window_->show();
        window_->raise();
        window_->activateWindow();
        // Slots connected directly run before the reply is written, so a slow one uses up the
        // caller's timeout.
        emit raised();
      } else if (line != "ping") {
        socket->write("unknown\n");
        socket->disconnectFromServer();
        return;
      }
      socket->write("ok " + QByteArray::number(QCoreApplication::applicationPid()) + '\n');
      socket->flush();
    });
  }
}

bool findWindow(const std::string& className, const std::string& caption, int timeoutMs) {
  return ask(className, caption, "ping", timeoutMs).startsWith("ok");
}

bool bringWindowToFront(const std::string& className, const std::string& caption, int timeoutMs) {
  return ask(className, caption, "raise", timeoutMs).startsWith("ok");
}

SwitchResult switchToProgram(const std::string& className, const std::string& caption, const std::string& executable) {
  if (bringWindowToFront(className, caption)) return SwitchResult::Raised;
  const std::string path = rt::os::resolvePath(executable);
  QFileInfo info(QString::fromStdString(path));
  if (!info.isFile()) return SwitchResult::Missing;
  if (!rt::os::startProgram(info.absoluteFilePath().toStdString())) return SwitchResult::Failed;
  return SwitchResult::Started;
}

}  // namespace rt::ui
