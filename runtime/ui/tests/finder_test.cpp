/*
 * Checks that one program can find another's window, and start or raise it, through a socket whose
 * path follows the window class and caption. The fixture points the socket directory and the
 * helper's settings at a temporary directory through environment variables, which a started helper
 * inherits. The helper writes its process id and a log there; the last case polls the log to
 * follow the other process, and TearDown uses the id to end it.
 */
#include "runtime/ui/finder.h"

#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "runtime/ui/forms.h"
#include "runtime/ui/testing/harness.h"

namespace rt::ui {
namespace {

namespace th = rt::ui::testing;

class FinderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    th::app();
    ASSERT_TRUE(dir_.isValid());
    qputenv("TARSA_WINDOW_SOCKET_DIR", dir_.path().toUtf8());
    log_ = dir_.filePath("helper.log");
    qputenv("TARSA_HELPER_LOG", log_.toUtf8());
    qputenv("TARSA_HELPER_CAPTION", QByteArray("Тарса 6"));
  }
  void TearDown() override {
    QFile pid(log_ + ".pid");
    if (pid.open(QIODevice::ReadOnly)) {
      qint64 id = pid.readAll().toLongLong();
      // The id must be positive: text that is not a number parses as 0, and kill with 0 would
      // signal the test's own process group.
      if (id > 0) ::kill(static_cast<pid_t>(id), SIGTERM);
    }
    qunsetenv("TARSA_WINDOW_SOCKET_DIR");
  }
  // A log that does not exist yet counts as empty, so this can be polled before the helper has
  // written anything.
  QStringList logLines() {
    QFile f(log_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  }
  // Waits (letting events through) until the condition holds.
  template <class F>
  bool waitFor(F done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    // The condition is checked before the time limit, so one that already holds succeeds at once.
    while (!done()) {
      if (t.elapsed() > ms) return false;
      th::processEvents();
      QThread::msleep(20);
    }
    return true;
  }
  QTemporaryDir dir_;
  QString log_;
};

TEST_F(FinderTest, SocketNameFollowsClassAndCaption) {
  const std::string a = windowSocketPath("TMainForm", "Тарса 6");
  EXPECT_EQ(a, windowSocketPath("TMainForm", "Тарса 6"));
  EXPECT_NE(a, windowSocketPath("TMainForm", "Тарса XML"));
  EXPECT_NE(a, windowSocketPath("TForm1", "Тарса 6"));
  // rfind with position 0 tests for a prefix: the path has to lie under the fixture's directory.
  EXPECT_EQ(a.rfind(dir_.path().toStdString(), 0), 0u);
  EXPECT_FALSE(findWindow("TMainForm", "Тарса 6", 200));
}

TEST_F(FinderTest, AnnouncerFollowsCaptionAndReplacesStaleSocket) {
  // A socket file left behind by a program that died.
  const std::string path = windowSocketPath("TMainForm", "Тарса XML");
  {
    // A plain file is enough here, since a Unix socket cannot be bound to a path that already
    // exists, whatever the file is.
    QFile stale(QString::fromStdString(path));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  }
  Form w("MainForm");
  w.SetCaption("Тарса XML");
  WindowAnnouncer a(&w, "TMainForm");
  EXPECT_TRUE(a.listening());
  EXPECT_EQ(a.socketPath(), path);
  // The socket has to move with the caption, because a searcher works out the path from the
  // caption it looks for.
  w.SetCaption("Нормативи ГДВ");
  EXPECT_TRUE(a.listening());
  EXPECT_EQ(a.socketPath(), windowSocketPath("TMainForm", "Нормативи ГДВ"));
}

TEST_F(FinderTest, SwitchStartsProgramOnceThenRaisesIt) {
  const std::string helper = TARSA_FINDER_HELPER;
  // Missing executable: nothing happens.
  EXPECT_EQ(switchToProgram("TMainForm", "Тарса 6", dir_.filePath("tarsa6").toStdString()), SwitchResult::Missing);
  // None running: started.
  ASSERT_EQ(switchToProgram("TMainForm", "Тарса 6", helper), SwitchResult::Started);
  // Started only says that the process was launched. The helper logs "started" after it has made
  // its announcer, so the searches below must wait for that line.
  ASSERT_TRUE(waitFor([&] { return logLines().contains("started"); })) << logLines().join('|').toStdString();
  EXPECT_TRUE(findWindow("TMainForm", "Тарса 6"));
  EXPECT_FALSE(findWindow("TForm1", "Тарса 6", 200));
  EXPECT_FALSE(findWindow("TMainForm", "Тарса XML", 200));
  // A second press brings it to the front and starts no second copy.
  EXPECT_EQ(switchToProgram("TMainForm", "Тарса 6", helper), SwitchResult::Raised);
  ASSERT_TRUE(waitFor([&] { return logLines().contains("raised"); }));
  // Compares the whole log: a second copy would append another "started" to the same file.
  EXPECT_EQ(logLines(), (QStringList{"started", "raised"}));
}

}  // namespace
}  // namespace rt::ui
