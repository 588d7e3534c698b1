/*
 * Checks the message, file, folder and input boxes by calling them and comparing both the answer
 * and the recorded request. Scripted cases queue answers first, make the calls, then read the
 * BoxRequest entries back from boxes(). Answers are taken in queue order, so the queue and the
 * calls have to line up one for one. The failure cases collect messages through a DialogScript
 * handler, or catch the exception when there is none. The last two cases use RealDialogs and press
 * buttons in the live QMessageBox from a timer.
 */
#include "runtime/ui/dialogs.h"

#include <gtest/gtest-spi.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "runtime/ui/testing/harness.h"

namespace rt::ui {
namespace {

using testing::ScriptedDialogs;

class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::app(); }
};

// Runs a table of flag combinations through MessageBox and compares the whole recorded request. A
// default position past the last button falls back to the first: MB_RETRYCANCEL has two buttons,
// so MB_DEFBUTTON3 gives IDRETRY, while the same flag on MB_YESNOCANCEL gives IDCANCEL.
TEST_F(DialogsTest, MessageBoxFlagsGiveButtonsIconAndDefault) {
  struct Case {
    unsigned flags;
    std::vector<int> buttons;
    BoxIcon icon;
    int def;
    // Expected escapeButton: Cancel where the box has one, No for Yes/No, OK for a lone OK, and
    // mrNone for Abort/Retry/Ignore.
    int escape;
  };
  const Case cases[] = {
      {MB_OK, {IDOK}, BoxIcon::None, IDOK, IDOK},
      {MB_OK | MB_ICONERROR, {IDOK}, BoxIcon::Error, IDOK, IDOK},
      {MB_YESNO | MB_ICONQUESTION, {IDYES, IDNO}, BoxIcon::Question, IDYES, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON2, {IDYES, IDNO, IDCANCEL}, BoxIcon::None, IDNO, IDCANCEL},
      {MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_ICONWARNING, {IDYES, IDNO, IDCANCEL}, BoxIcon::Warning, IDCANCEL, IDCANCEL},
      {MB_OKCANCEL | MB_ICONINFORMATION, {IDOK, IDCANCEL}, BoxIcon::Information, IDOK, IDCANCEL},
      {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}, BoxIcon::None, IDABORT, mrNone},
      {MB_RETRYCANCEL | MB_DEFBUTTON3, {IDRETRY, IDCANCEL}, BoxIcon::None, IDRETRY, IDCANCEL},
  };
  for (const Case& c : cases) {
    // A fresh script for each row, so boxes() holds just this row's request.
    ScriptedDialogs d;
    // The last button differs from the default in five of the eight rows, so a MessageBox that
    // returned the default instead of the queued answer would be noticed.
    d->answer(c.buttons.back());
    EXPECT_EQ(MessageBox("Текст", "Заголовок", c.flags), c.buttons.back());
    // Has to be an ASSERT, because the next statement indexes the first entry.
    ASSERT_EQ(d.boxes().size(), 1u);
    const BoxRequest& b = d.boxes()[0];
    EXPECT_EQ(b.kind, BoxKind::Message);
    EXPECT_EQ(b.title, "Заголовок");
    EXPECT_EQ(b.text, "Текст");
    // The flags are printed on a mismatch because the loop gives no other hint of which row
    // failed.
    EXPECT_EQ(b.buttons, c.buttons) << c.flags;
    EXPECT_EQ(b.icon, c.icon) << c.flags;
    EXPECT_EQ(b.defaultButton, c.def) << c.flags;
    EXPECT_EQ(b.escapeButton, c.escape) << c.flags;
  }
}

// The title of a MessageDlg box comes from its type, while ShowMessage takes the application title
// and shows no icon.
TEST_F(DialogsTest, MessageDlgTitlesIconsAndButtonOrder) {
  ScriptedDialogs d;
  setApplicationTitle("Тарса 6");
  // One answer for each of the four boxes below, ShowMessage included; one too few or too many
  // would itself be reported as a failure.
  d->answer(mrNo).answer(mrOk).answer(mrCancel).answer(mrOk);
  EXPECT_EQ(MessageDlg("Видалити запис?", MsgDlgType::mtConfirmation, mbYesNoCancel), mrNo);
  EXPECT_EQ(MessageDlg("Зроблено", MsgDlgType::mtInformation, mbOK), mrOk);
  EXPECT_EQ(MessageDlg("Збій", MsgDlgType::mtError, mbOKCancel | mbAbort), mrCancel);
  ShowMessage("Просто текст");
  const auto& b = d.boxes();
  ASSERT_EQ(b.size(), 4u);
  EXPECT_EQ(b[0].title, "Підтвердження");
  EXPECT_EQ(b[0].icon, BoxIcon::Question);
  EXPECT_EQ(b[0].buttons, (std::vector<int>{mrYes, mrNo, mrCancel}));
  EXPECT_EQ(b[0].defaultButton, mrYes);
  EXPECT_EQ(b[1].title, "Інформація");
  EXPECT_EQ(b[2].title, "Помилка");
  EXPECT_EQ(b[2].icon, BoxIcon::Error);
  // Abort comes after OK and Cancel here, and the first case expects Yes, No, Cancel.
  EXPECT_EQ(b[2].buttons, (std::vector<int>{mrOk, mrCancel, mrAbort}));
  EXPECT_EQ(b[3].title, "Тарса 6");
  EXPECT_EQ(b[3].icon, BoxIcon::None);
  EXPECT_EQ(b[3].buttons, std::vector<int>{mrOk});
  // The title was set through a free function and not on the script, so it would outlive this case
  // unless it is cleared.
  setApplicationTitle({});
}

// Text answers serve the file, folder and input boxes alike. A cancelled file box gives nullopt,
// but a cancelled InputBox gives back its initial value.
TEST_F(DialogsTest, FileFolderAndInputBoxesTakeTextAnswers) {
  ScriptedDialogs d;
  // The fifth answer carries a text together with mrCancel, to show that a cancelled box drops the
  // text: the last InputBox returns "1" and not "x".
  d->answerText("/tmp/a.xls").answerText({}, mrCancel).answerText("/data/db/").answerText("42").answerText("x", mrCancel);
  FileDialogOptions o;
  o.title = "Відкрити";
  o.filter = "Excel (*.xls)|*.xls|Усі файли|*.*";
  EXPECT_EQ(OpenFileDialog(o), std::optional<std::string>("/tmp/a.xls"));
  EXPECT_EQ(SaveFileDialog(o), std::nullopt);
  // The queued "/data/db/" comes back without its trailing slash.
  EXPECT_EQ(SelectDirectory("Каталог БД", "/data"), std::optional<std::string>("/data/db"));
  EXPECT_EQ(InputBox("Кількість", "Введіть число:", "1"), "42");
  EXPECT_EQ(InputBox("Кількість", "Введіть число:", "1"), "1");
  ASSERT_EQ(d.boxes().size(), 5u);
  EXPECT_EQ(d.boxes()[0].kind, BoxKind::OpenFile);
  EXPECT_EQ(d.boxes()[0].filter, o.filter);
  EXPECT_EQ(d.boxes()[1].kind, BoxKind::SaveFile);
  EXPECT_EQ(d.boxes()[2].kind, BoxKind::Folder);
  EXPECT_EQ(d.boxes()[3].kind, BoxKind::Input);
  EXPECT_EQ(d.boxes()[3].text, "Введіть число:");
  // For an input box the request keeps the initial value in fileName; the prompt goes into text.
  EXPECT_EQ(d.boxes()[3].fileName, "1");
}

// A box that gets no usable answer reports a failure and still returns a value, so the calling
// code runs on. The values expected here match the escape buttons in the flag table: Cancel, No
// and OK.
TEST_F(DialogsTest, UnansweredOrMismatchedBoxFailsWithItsText) {
  std::vector<std::string> failures;
  {
    // The script lives in an inner block, so it is gone before the second script at the end of the
    // case is made.
    DialogScript s([&](const std::string& m) { failures.push_back(m); });
    EXPECT_EQ(MessageBox("Замінити існуючі файли?", "Каталог вже існує!", MB_YESNOCANCEL), IDCANCEL);
    s.answer(mrOk);  // the box has no OK
    EXPECT_EQ(MessageBox("Переформувати?", "Увага!", MB_YESNO), IDNO);
    s.answerText("/x");  // a text answer for a message box
    // The unfit mrOk from the step before must be used up by now. Were it still queued, this OK
    // box would accept it and the third failure would not carry this box's text.
    EXPECT_EQ(MessageBox("Помилка при вставці", "Невірна операція", MB_OK), IDOK);
  }
  ASSERT_EQ(failures.size(), 3u);
  EXPECT_NE(failures[0].find("\"Каталог вже існує!\": \"Замінити існуючі файли?\""), std::string::npos) << failures[0];
  EXPECT_NE(failures[0].find("no answer queued"), std::string::npos);
  EXPECT_NE(failures[1].find("Переформувати?"), std::string::npos);
  EXPECT_NE(failures[2].find("Помилка при вставці"), std::string::npos);
  // Without a handler the failure is an exception.
  DialogScript s;
  EXPECT_THROW(ShowMessage("нема відповіді"), std::logic_error);
}

// EXPECT_NONFATAL_FAILURE passes only if the statement yields exactly one non-fatal failure
// containing the given text. The first block leaves a box without an answer, the second leaves an
// answer without a box.
TEST_F(DialogsTest, HarnessReportsUnansweredBoxAsTestFailure) {
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedDialogs d;
        MessageBox("Таблиця не знайдена", "Помилка", MB_OK);
      },
      "Таблиця не знайдена");
  // The unused answer is reported when the script goes out of scope, so the object has to live
  // inside the checked statement.
  EXPECT_NONFATAL_FAILURE({ ScriptedDialogs d; d->answer(mrYes); }, "not used");
}

// The input alternates labels and patterns, separated by bars. Each pair becomes "label
// (patterns)", pairs are joined by ";;", semicolons between patterns turn into spaces, and "*.*"
// becomes "*". A label that already shows its pattern keeps it, hence the doubled "(*.xls)".
TEST_F(DialogsTest, FilterTurnsIntoQtForm) {
  EXPECT_EQ(qtFilter("Excel (*.xls)|*.xls|Усі файли|*.*"), "Excel (*.xls) (*.xls);;Усі файли (*)");
  EXPECT_EQ(qtFilter("Таблиці|*.db;*.dbf"), "Таблиці (*.db *.dbf)");
  EXPECT_EQ(qtFilter(""), "");
}

// The Qt box itself: title, text, Ukrainian captions, default button, answer.
TEST_F(DialogsTest, QtBoxShowsTitleTextAndDefault) {
  testing::RealDialogs real;
  QString title, text, def;
  QStringList captions;
  // Must be queued before MessageBox is called: that call blocks in the box's own event loop,
  // which is what fires the timer.
  QTimer::singleShot(0, [&] {
    auto* mb = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(mb, nullptr);
    title = mb->windowTitle();
    text = mb->text();
    for (auto* b : mb->buttons()) captions << b->text();
    def = mb->defaultButton() ? mb->defaultButton()->text() : QString();
    // Clicking the button captioned "Ні" closes the box and gives the IDNO expected below.
    for (auto* b : mb->buttons())
      if (b->text() == QStringLiteral("Ні")) b->click();
  });
  EXPECT_EQ(MessageBox("Одне або кілька...", "Дублікат у БД", MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(title.toStdString(), "Дублікат у БД");
  EXPECT_EQ(text.toStdString(), "Одне або кілька...");
  EXPECT_TRUE(captions.contains(QStringLiteral("Так")));
  EXPECT_TRUE(captions.contains(QStringLiteral("Скасувати")));
  EXPECT_EQ(def.toStdString(), "Ні");
}

// A box asked while a window that stays on top is shown (the progress
// window) stays on top too, so that window cannot hide it.
TEST_F(DialogsTest, QtBoxStaysAboveAWindowThatStaysOnTop) {
  testing::RealDialogs real;
  // Slot 0 is the run without another window, slot 1 the run with the progress window shown. The
  // first run proves that the flag is not simply set on every box.
  bool onTop[2] = {true, true};
  int n = 0;
  auto answer = [&] {
    auto* mb = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(mb, nullptr);
    onTop[n++] = mb->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    mb->buttons().front()->click();
  };
  QTimer::singleShot(0, answer);
  MessageBox("Текст", "Увага", MB_OK);
  QWidget progress(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
  progress.show();
  // A single-shot timer fires once, so it is armed again for the second box.
  QTimer::singleShot(0, answer);
  MessageBox("Текст", "Увага", MB_OK);
  EXPECT_FALSE(onTop[0]);
  EXPECT_TRUE(onTop[1]);
}

}  // namespace
}  // namespace rt::ui
