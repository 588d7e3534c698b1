/*
 * Checks forms from several sides: modal results, docking into a panel, edge-aligned layout,
 * window flags, the splash form and the progress windows. ShowModal blocks until the form is
 * answered, so a case either queues a zero-delay timer that acts inside the modal loop, or queues
 * a scripted answer beforehand. Cases that look at geometry or docking let pending events through
 * first, because Qt applies layouts and visibility changes partly through events.
 */
#include "runtime/ui/forms.h"

#include <gtest/gtest-spi.h>

#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include "runtime/ui/progress.h"
#include "runtime/ui/testing/harness.h"

namespace rt::ui {
namespace {

namespace th = rt::ui::testing;

class FormsTest : public ::testing::Test {
 protected:
  void SetUp() override { th::app(); }
};

// A small modal dialog: an edit and the buttons OK (modal result 1) and
// Cancel (2).
class FormAsk : public Form {
 public:
  // The object names matter as much as the layout: typeInto and press look the controls up by
  // them.
  FormAsk() : Form("FormAsk") {
    SetCaption("Параметри");
    SetBorderStyle(BorderStyle::Dialog);
    EditName = new QLineEdit(this);
    EditName->setObjectName("EditName");
    auto* bottom = new Panel(this, "PanelBottom");
    ButtonOk = new QPushButton("Прийняти", bottom);
    ButtonOk->setObjectName("ButtonOk");
    ButtonCancel = new QPushButton("Відмінити", bottom);
    ButtonCancel->setObjectName("ButtonCancel");
    // Cancel is added first and so takes the right edge; OK then lands to its left.
    bottom->layoutAlign()->add(ButtonCancel, Align::Right, 100);
    bottom->layoutAlign()->add(ButtonOk, Align::Right, 100);
    client()->add(EditName, Align::Top);
    client()->add(bottom, Align::Bottom, 32);
    SetButtonModalResult(ButtonOk, mrOk);
    SetButtonModalResult(ButtonCancel, mrCancel);
    SetDefaultButton(ButtonOk);
    SetCancelButton(ButtonCancel);
    // Counts clicks apart from the modal result, to show that a button's own handler still runs
    // when the button also closes the form.
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ++okClicks; });
    resize(300, 100);
  }
  // The form owns these widgets through their Qt parents, so nothing deletes them here.
  QLineEdit* EditName;
  QPushButton* ButtonOk;
  QPushButton* ButtonCancel;
  int okClicks = 0;
};

// The same form is shown five times in a row, so each ShowModal must start afresh and not keep the
// result of the previous run.
TEST_F(FormsTest, ModalFormEndsWithButtonResultOrClose) {
  th::RealDialogs real;
  FormAsk f;
  // OK button
  QTimer::singleShot(0, &f, [&] {
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.inModalLoop());
    th::typeInto(&f, "EditName", "Викиди");
    th::press(&f, "ButtonOk");
  });
  EXPECT_EQ(f.ShowModal(), mrOk);
  EXPECT_EQ(f.okClicks, 1);
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(f.EditName->text().toStdString(), "Викиди");
  // Enter presses the default button, Esc the cancel button, closing answers 2.
  QTimer::singleShot(0, &f, [&] { th::pressKey(&f, "EditName", Qt::Key_Return); });
  EXPECT_EQ(f.ShowModal(), mrOk);
  QTimer::singleShot(0, &f, [&] { th::pressKey(&f, "EditName", Qt::Key_Escape); });
  EXPECT_EQ(f.ShowModal(), mrCancel);
  QTimer::singleShot(0, &f, [&] { f.Close(); });
  EXPECT_EQ(f.ShowModal(), mrCancel);
  QTimer::singleShot(0, &f, [&] { f.SetModalResult(mrYes); });
  // A result that belongs to no button on the form is passed through unchanged; mrYes is 6.
  EXPECT_EQ(f.ShowModal(), 6);
}

// With a script in place ShowModal takes its result from the queue. An answer is either a plain
// result, or a callback that works the form and must close it by way of a button.
TEST_F(FormsTest, ScriptedModalForms) {
  FormAsk f;
  {
    th::ScriptedDialogs d;
    // A plain result needs no matching button: mrRetry is returned although the form has only OK
    // and Cancel.
    d->answerModal("FormAsk", mrRetry);
    d->answerModal("FormAsk", [](QWidget& form) {
      th::typeInto(&form, "EditName", "ГОУ");
      th::press(&form, "ButtonOk");
    });
    EXPECT_EQ(f.ShowModal(), mrRetry);
    EXPECT_EQ(f.ShowModal(), mrOk);
    EXPECT_EQ(f.EditName->text().toStdString(), "ГОУ");
    ASSERT_EQ(d.boxes().size(), 2u);
    EXPECT_EQ(d.boxes()[1].kind, BoxKind::ModalForm);
    EXPECT_EQ(d.boxes()[1].title, "Параметри");
  }
  // Without a queued answer the failure names the form and ShowModal returns mrCancel.
  EXPECT_NONFATAL_FAILURE(
      {
        th::ScriptedDialogs d;
        EXPECT_EQ(f.ShowModal(), mrCancel);
      },
      "FormAsk");
  // A callback that returns without closing the form is reported too, and the result is again
  // mrCancel.
  EXPECT_NONFATAL_FAILURE(
      {
        th::ScriptedDialogs d;
        d->answerModal("FormAsk", [](QWidget&) {});
        EXPECT_EQ(f.ShowModal(), mrCancel);
      },
      "left open");
}

TEST_F(FormsTest, ToolWindowWithoutBorderIconsHasNoCloseBox) {
  Form f("FormCheck");
  f.SetBorderStyle(BorderStyle::ToolWindow);
  EXPECT_TRUE(f.windowFlags() & Qt::WindowCloseButtonHint);
  f.SetBorderIcons(false);
  const Qt::WindowFlags flags = f.windowFlags();
  // The window type is a value within a group of bits, so it is masked out and compared; Qt::Tool
  // shares bits with other types.
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_TRUE(flags & Qt::WindowTitleHint);
  // This hint switches off Qt's default title bar buttons, leaving just those that are asked for
  // by flag.
  EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
  // Holds only if none of these flags is left.
  EXPECT_FALSE(flags & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint));
  // Its own button still closes it.
  f.Show();
  EXPECT_TRUE(f.Visible());
  f.Close();
  EXPECT_FALSE(f.Visible());
}

TEST_F(FormsTest, PageDocksBorderlessAndUndocks) {
  MainWindowForm main("MainForm");
  main.SetCaption("Тарса 6 X +");
  auto* right = new Panel(&main, "PanelRight", "Немає сторінки");
  right->SetBevel(Bevel::Lowered);
  main.client()->add(right, Align::Client);
  main.resize(500, 300);
  main.Show();
  Form a("FormIntro"), b("FormPro");
  EXPECT_TRUE(a.isWindow());
  a.dockInto(right);
  th::processEvents();
  EXPECT_FALSE(a.isWindow());
  EXPECT_EQ(a.parentWidget(), right);
  EXPECT_TRUE(a.isVisible());
  EXPECT_EQ(Form::dockedForm(right), &a);
  // contentsRect leaves out the frame drawn by the lowered bevel, so the page must fit inside it.
  EXPECT_EQ(a.geometry(), right->contentsRect());
  // Another page replaces it; the first is a hidden window again.
  a.undock();
  b.dockInto(right);
  th::processEvents();
  EXPECT_TRUE(a.isWindow());
  EXPECT_FALSE(a.isVisible());
  EXPECT_EQ(Form::dockedForm(right), &b);
  // The docked page has to follow the panel when the main window is resized.
  main.resize(600, 400);
  th::processEvents();
  EXPECT_EQ(b.geometry(), right->contentsRect());
  // The docked page covers the panel's caption: the panel shows nothing
  // but the page's background.
  const QImage shown = right->grab().toImage();
  // The background colour is sampled near the top of the page, away from the middle where the
  // panel would draw its caption.
  const QRgb background = shown.pixel(right->width() / 2, 4);
  int other = 0;
  // Counts the pixels that differ from the background in a band 20 pixels high around the middle.
  // Four pixels at each side are left out, which keeps the panel's frame out of the count.
  for (int y = right->height() / 2 - 10; y < right->height() / 2 + 10; ++y)
    for (int x = 4; x < right->width() - 4; ++x) other += shown.pixel(x, y) != background;
  EXPECT_EQ(other, 0);
  b.undock();
  EXPECT_EQ(Form::dockedForm(right), nullptr);
  // The caption was covered and not erased, so it is still there after the page leaves.
  EXPECT_EQ(th::shownText(&main, "PanelRight"), "Немає сторінки");
  main.hide();
}

// Adding order counts only among children of the same alignment. Rest is added first yet gets what
// the others leave, and Left is added before Bottom and Top2 yet lies between them.
TEST_F(FormsTest, AlignLayoutStacksChildren) {
  Form f("FormLayout");
  auto* top = new Panel(&f, "Top");
  auto* top2 = new Panel(&f, "Top2");
  auto* bottom = new Panel(&f, "Bottom");
  auto* left = new Panel(&f, "Left");
  auto* rest = new Panel(&f, "Rest");
  f.client()->add(rest, Align::Client);
  f.client()->add(top, Align::Top, 30);
  f.client()->add(left, Align::Left, 50);
  f.client()->add(bottom, Align::Bottom, 20);
  f.client()->add(top2, Align::Top, 10);
  f.resize(200, 100);
  f.show();
  th::processEvents();
  EXPECT_EQ(top->geometry(), QRect(0, 0, 200, 30));
  EXPECT_EQ(top2->geometry(), QRect(0, 30, 200, 10));
  EXPECT_EQ(bottom->geometry(), QRect(0, 80, 200, 20));
  // The two top panels take 30 + 10 = 40 and the bottom one 20, which leaves 100 - 60 = 40 of
  // height for Left and Rest; Rest is 200 - 50 = 150 wide.
  EXPECT_EQ(left->geometry(), QRect(0, 40, 50, 40));
  EXPECT_EQ(rest->geometry(), QRect(50, 40, 150, 40));
  top2->hide();
  th::processEvents();
  // A hidden child gives up its space: Left now starts at 30 and is 100 - 30 - 20 = 50 high.
  EXPECT_EQ(left->geometry(), QRect(0, 30, 50, 50));
}

// Overrides the activation hook with a counter, so the case can tell that showing the form runs it
// exactly once.
struct FormStart : SplashForm {
  FormStart() : SplashForm("FormStart") { resize(200, 100); }
  void FormActivate() override { ++activations; }
  int activations = 0;
};

TEST_F(FormsTest, SplashStaysOnTopWithoutFrameAndRunsActivation) {
  FormStart s;
  s.Show();
  th::processEvents();
  EXPECT_EQ(s.activations, 1);
  s.Hide();
  EXPECT_TRUE(s.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(s.windowFlags() & Qt::FramelessWindowHint);
  // A plain form as contrast: the hint is absent until SetStayOnTop sets it.
  Form plain("FormCheck");
  EXPECT_FALSE(plain.windowFlags() & Qt::WindowStaysOnTopHint);
  plain.SetStayOnTop(true);
  EXPECT_TRUE(plain.windowFlags() & Qt::WindowStaysOnTopHint);
}

// Builds the progress window with both sets of options. The two waiting texts differ by the space
// before the dots, so the strings must not be merged.
TEST_F(FormsTest, ProgressWindowsOfBothKinds) {
  ProgressForm prep("FormProgress", {"Тарса 6 Х +", {}, std::string(kWaitText), false, false});
  EXPECT_EQ(th::shownText(&prep, "Panel2"), "Зачекайте, будь-ласка ...");
  EXPECT_TRUE(prep.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(prep.Caption(), "Тарса 6 Х +");
  prep.Show();
  EXPECT_FALSE(prep.isModal());
  prep.SetProgress(35);
  EXPECT_EQ(prep.progress(), 35);
  // Values above 100 are cut to 100.
  prep.SetProgress(140);
  EXPECT_EQ(prep.progress(), 100);
  th::screenshot(&prep, "progress-prep.png");
  prep.Hide();

  ProgressForm gen("FormProgress", {"Тарса 6", "Формування вихідних документів", std::string(kWaitTextGenerator), true, true});
  EXPECT_EQ(th::shownText(&gen, "Panel2"), "Зачекайте, будь-ласка...");
  EXPECT_EQ(th::shownText(&gen, "PanelHeader"), "Формування вихідних документів");
  gen.SetInfo("Таблиця 6.1");
  gen.SetSubInfo("Джерела викидів");
  gen.SetSubSubInfo("рядок 12");
  gen.SetProgress(60);
  EXPECT_EQ(th::shownText(&gen, "LabelInfo"), "Таблиця 6.1");
  EXPECT_EQ(th::shownText(&gen, "LabelSubSubInfo"), "рядок 12");
  th::screenshot(&gen, "progress-generator.png");
}

}  // namespace
}  // namespace rt::ui
