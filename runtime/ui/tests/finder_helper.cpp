// A stand-in program for the window-finder tests: shows a main window with
// the caption in TARSA_HELPER_CAPTION, announces it as "TMainForm", and
// appends "started" and every "raised" to the file TARSA_HELPER_LOG.
// Its process id goes to TARSA_HELPER_LOG.pid. It ends by itself after 20
// seconds.
#include <QApplication>
#include <QFile>
#include <QTimer>

#include "runtime/ui/finder.h"
#include "runtime/ui/forms.h"

namespace {
void note(const char* line) {
  QFile f(qEnvironmentVariable("TARSA_HELPER_LOG"));
  if (f.open(QIODevice::Append)) f.write(QByteArray(line) + '\n');
}
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  rt::ui::MainWindowForm main("MainForm");
  main.setWindowTitle(qEnvironmentVariable("TARSA_HELPER_CAPTION"));
  rt::ui::WindowAnnouncer announcer(&main, "TMainForm");
  QObject::connect(&announcer, &rt::ui::WindowAnnouncer::raised, [] { note("raised"); });
  main.Show();
  {
    QFile pid(qEnvironmentVariable("TARSA_HELPER_LOG") + ".pid");
    if (pid.open(QIODevice::WriteOnly)) pid.write(QByteArray::number(QCoreApplication::applicationPid()));
  }
  note(announcer.listening() ? "started" : "not listening");
  QTimer::singleShot(20000, &app, &QCoreApplication::quit);
  return app.exec();
}
