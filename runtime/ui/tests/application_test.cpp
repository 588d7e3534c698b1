/*
 * Checks how errors from handlers reach the user, that the OS layer's pause keeps events moving,
 * and that Qt's own texts are translated. An exception enters through a guarded button click or a
 * direct handleException call, and its outcome is read from the scripted boxes or from a handler's
 * list. Two process-wide hooks decide that outcome, so the fixture clears both after a test.
 */
#include "runtime/ui/application.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <stdexcept>

#include "runtime/os/process.h"
#include "runtime/ui/testing/harness.h"

namespace rt::ui {
namespace {

namespace th = rt::ui::testing;

struct Silent : std::exception {
  const char* what() const noexcept override { return "Operation aborted"; }
};

class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override { th::app(); }
  void TearDown() override {
    // The handler set in the first test captures a local vector by reference; left installed, it
    // would write to a dead object at the next error.
    Application::setOnException(nullptr);
    Application::setSilentException(nullptr);
  }
};

TEST_F(ApplicationTest, HandlerErrorsShowErrorBoxOrGoToProgramHandler) {
  ASSERT_NE(qobject_cast<Application*>(QCoreApplication::instance()), nullptr);
  setApplicationTitle("Тарса 6");
  QPushButton b("Зберегти");
  int after = 0;
  QObject::connect(&b, &QPushButton::clicked, guard([&](bool) {
                     throw std::runtime_error("Field 'NAME' not found");
                     // Not reached: the throw leaves the handler, and guard does not resume it, so
                     // the counter stays 0.
                     ++after;
                   }));
  {
    th::ScriptedDialogs d;
    d->answer(mrOk);
    b.click();
    ASSERT_EQ(d.boxes().size(), 1u);
    EXPECT_EQ(d.boxes()[0].text, "Field 'NAME' not found");
    EXPECT_EQ(d.boxes()[0].title, "Тарса 6");
    EXPECT_EQ(d.boxes()[0].icon, BoxIcon::Error);
  }
  EXPECT_EQ(after, 0);
  // The silent kind shows nothing; a program's handler gets every error.
  Application::setSilentException([](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const Silent&) {
      return true;
    } catch (...) {
      return false;
    }
  });
  {
    th::ScriptedDialogs d;
    // No answer is queued, so a box shown by mistake would fail the test at once.
    Application::handleException(std::make_exception_ptr(Silent()));
    EXPECT_TRUE(d.boxes().empty());
  }
  std::vector<std::string> dropped;
  Application::setOnException([&](std::exception_ptr e) { dropped.push_back(exceptionText(e)); });
  {
    th::ScriptedDialogs d;
    b.click();
    EXPECT_TRUE(d.boxes().empty());
  }
  EXPECT_EQ(dropped, std::vector<std::string>{"Field 'NAME' not found"});
  setApplicationTitle({});
}

TEST_F(ApplicationTest, PausesOfTheOsLayerLetEventsThrough) {
  installRuntimeHooks();
  int fired = 0;
  QTimer::singleShot(10, [&] { ++fired; });
  QElapsedTimer t;
  t.start();
  // The test runs no event loop itself, so the 10 ms timer can fire only if pause() handles events
  // during its 60 ms.
  rt::os::pause(60);
  EXPECT_GE(t.elapsed(), 60);
  EXPECT_EQ(fired, 1);
}

// Qt's own dialogs speak Ukrainian once the translations are loaded: the
// buttons of the standard dialogs and the file dialog's captions.
TEST_F(ApplicationTest, QtTranslationsMakeTheStandardDialogsUkrainian) {
  ASSERT_TRUE(loadQtTranslations());
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), "Скасувати");
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Open").toStdString(), "Відкрити");
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:").toStdString(), "Перегляд в:");
}

}  // namespace
}  // namespace rt::ui
