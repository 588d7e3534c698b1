/*
 * Reads the installation's folders and builds the common frame of a generator's main window,
 * leaving the work itself to the deriving class. Menu items, tool buttons and push buttons lead to
 * pure virtual commands, several controls sharing one command. A CommandsOff object held during a
 * run switches the commands that would disturb it off and puts their earlier states back when it
 * is destroyed. The deriving class fills the page below the folder row and has to place the
 * command row itself.
 */
#include "common/ui/genshell.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

#include "common/fileops.h"
#include "common/kaldor.h"
#include "common/ui/application.h"
#include "common/ui/icons.h"
#include "runtime/ui/application.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/finder.h"

namespace common::ui {

using namespace rt::ui;

namespace {

void errorBox(std::string_view text) { MessageBox(text, "Помилка", MB_OK | MB_ICONERROR); }

}  // namespace

bool ReadInstallation(const KaldorTexts& texts, std::string& nsi, std::string& db) {
  const KaldorIni kaldor = ReadKaldorIni();
  if (kaldor.state == KaldorIni::State::Missing) {
    errorBox(texts.missing);
    return false;
  }
  if (kaldor.state == KaldorIni::State::TooLarge) {
    errorBox(texts.tooLarge);
    return false;
  }
  // Both outputs are filled before the folder test: when the reference folder is absent the caller
  // gets false with KALDOR.INI's values already in nsi and db, while the two returns above leave
  // them untouched.
  nsi = kaldor.NSI;
  db = kaldor.Database;
  if (!DirectoryExists(nsi)) {
    errorBox("Помилка в файлі KALDOR.INI. Довідкові бази не знайдені");
    return false;
  }
  return true;
}

AboutForm::AboutForm(std::string_view title) : Form("FormAbout") {
  SetCaption("Про програму");
  SetBorderStyle(BorderStyle::Dialog);
  SetPosition(FormPosition::ScreenCenter);
  auto* body = new QWidget(this);
  client()->add(body, Align::Client);
  auto* v = new QVBoxLayout(body);
  LabelTitle = makeLabel(body, "LabelTitle", title);
  setFontStyle(LabelTitle, true, false, 16);
  LabelTitle->setAlignment(Qt::AlignCenter);
  v->addWidget(LabelTitle);
  ButtonOK = make<QPushButton>(body, "ButtonOK", qs("OK"));
  v->addWidget(ButtonOK, 0, Qt::AlignCenter);
  SetButtonModalResult(ButtonOK, mrOk);
  SetDefaultButton(ButtonOK);
  // The one button is both the default and the cancel button, so either way of leaving the box
  // gives mrOk.
  SetCancelButton(ButtonOK);
}

// QListWidget::item gives null for a row outside the list; such a row counts as disabled here, and
// SetItemEnabled ignores it.
bool ItemEnabled(const QListWidget* list, int i) {
  const QListWidgetItem* item = list->item(i);
  return item && (item->flags() & Qt::ItemIsEnabled);
}

void SetItemEnabled(QListWidget* list, int i, bool enabled) {
  QListWidgetItem* item = list->item(i);
  if (!item) return;
  // Only the enabled bit changes. The check mark is item data and not a flag, so a disabled item
  // keeps its mark, and code that collects marked items has to ask ItemEnabled as well.
  item->setFlags(enabled ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
}

QPlainTextEdit* MakeMemoInfo(QWidget* parent) {
  auto* memo = make<QPlainTextEdit>(parent, "MemoInfo");
  memo->setReadOnly(true);
  // Centring is set as the document's default option and not on a paragraph, so text put into the
  // memo later is centred too.
  QTextOption centred = memo->document()->defaultTextOption();
  centred.setAlignment(Qt::AlignHCenter);
  memo->document()->setDefaultTextOption(centred);
  memo->setPlainText(qs("(Документ не вибраний)"));
  return memo;
}

GeneratorWindow::GeneratorWindow(std::string_view caption, std::string_view pageCaption) : MainWindowForm("MainForm") {
  SetCaption(caption);
  SetPosition(FormPosition::ScreenCenter);

  QMenuBar* bar = menuBar();
  MenuOpen = addMenuItem(bar, "MenuOpen", "Вибрати БД");
  MenuSettings = addMenuItem(bar, "MenuSettings", "Налаштування");
  MenuAbout = addMenuItem(bar, "MenuAbout", "Про програму");
  N1 = addMenuItem(bar, "N1", "Вийти");
  // The lambdas call the commands when triggered, by which time the deriving object is complete.
  // Calling a command directly from this constructor would reach a pure virtual method.
  OnTriggered(MenuOpen, [this] { OpenCommand(); });
  OnTriggered(MenuSettings, [this] { SettingsCommand(); });
  OnTriggered(MenuAbout, [this] { AboutCommand(); });
  OnTriggered(N1, [this] { ExitCommand(); });

  ToolBar = makeToolBar(this, "ToolBar");
  client()->add(ToolBar, Align::Top);
  ToolButtonOpen = addToolButton(ToolBar, "ToolButtonOpen", "Відкрити БД",
                                 QApplication::style()->standardIcon(QStyle::SP_DialogOpenButton));
  ToolButtonDocs = addToolButton(ToolBar, "ToolButtonDocs", "Сформувати", GenerateIcon());
  ToolButtonSettings = addToolButton(ToolBar, "ToolButtonSettings", "Налаштування", GearIcon());
  // The tool buttons have actions of their own beside the menu's, so enabling or disabling a
  // command must be done on both, as CommandsOff does.
  OnTriggered(ToolButtonOpen->defaultAction(), [this] { OpenCommand(); });
  OnTriggered(ToolButtonDocs->defaultAction(), [this] { GenerateCommand(); });
  OnTriggered(ToolButtonSettings->defaultAction(), [this] { SettingsCommand(); });

  StatusBar = makeStatusBar(this, "StatusBar");
  client()->add(StatusBar, Align::Bottom);

  PageControl = make<QTabWidget>(this, "PageControl");
  client()->add(PageControl, Align::Client);
  TabSheet1 = make<QWidget>(PageControl, "TabSheet1");
  PageControl->addTab(TabSheet1, qs(pageCaption));
  page_ = new QVBoxLayout(TabSheet1);
  auto* pathRow = new QHBoxLayout();
  Label1 = makeLabel(TabSheet1, "Label1", "Шлях до даної БД");
  EditDBPath = make<QLineEdit>(TabSheet1, "EditDBPath");
  EditDBPath->setReadOnly(true);
  pathRow->addWidget(Label1);
  pathRow->addWidget(EditDBPath, 1);
  page_->addLayout(pathRow);

  // The row belongs to no layout yet. Its buttons are already children of TabSheet1, but nothing
  // positions them until the deriving class adds commandRow() to its page.
  commandRow_ = new QHBoxLayout();
  BitBtnCheckAll = make<QPushButton>(TabSheet1, "BitBtnCheckAll", qs("Вибрати все"));
  BitBtnClearAll = make<QPushButton>(TabSheet1, "BitBtnClearAll", qs("Зняти вибране"));
  BitBtn1 = make<QPushButton>(TabSheet1, "BitBtn1", qs("Сформувати"));
  BitBtn1->setIcon(GenerateIcon());
  setFontStyle(BitBtn1, true);
  commandRow_->addWidget(BitBtnCheckAll);
  commandRow_->addWidget(BitBtnClearAll);
  commandRow_->addStretch(1);
  commandRow_->addWidget(BitBtn1);
  connect(BitBtnCheckAll, &QPushButton::clicked, this, guard([this](bool) { CheckAllCommand(); }));
  connect(BitBtnClearAll, &QPushButton::clicked, this, guard([this](bool) { ClearAllCommand(); }));
  connect(BitBtn1, &QPushButton::clicked, this, guard([this](bool) { GenerateCommand(); }));
}

// The colour is read back from the widget's palette, so there is no stored copy to keep in step
// with ShowStatus.
QColor GeneratorWindow::StatusColor() const { return StatusBar->palette().color(QPalette::Window); }

void GeneratorWindow::ShowStatus(const QColor& color, std::string_view text) {
  setBackground(StatusBar, color);
  setSimpleText(StatusBar, text);
}

GeneratorWindow::CommandsOff::CommandsOff(GeneratorWindow& window, std::initializer_list<QWidget*> controls) {
  // The state is recorded before the control is disabled. A widget must therefore not come up
  // twice, nor a child after its container: the later record would be false and, being restored
  // after the first, would leave that control disabled.
  auto off = [this](QWidget* w) {
    widgets_.emplace_back(w, w->isEnabled());
    w->setEnabled(false);
  };
  for (QWidget* w : {window.BitBtn1, window.BitBtnCheckAll, window.BitBtnClearAll}) off(w);
  for (QWidget* w : controls) off(w);
  // Tool buttons are switched through their default actions, whose enabled state they follow.
  // MenuAbout is left out and stays usable during a run.
  for (QAction* a : {window.MenuOpen, window.MenuSettings, window.N1, window.ToolButtonOpen->defaultAction(),
                     window.ToolButtonDocs->defaultAction(), window.ToolButtonSettings->defaultAction()}) {
    actions_.emplace_back(a, a->isEnabled());
    a->setEnabled(false);
  }
}

GeneratorWindow::CommandsOff::~CommandsOff() {
  // The lists hold plain pointers, so the window and the extra controls must outlive this object.
  // With nested objects the inner one records "disabled" and restores just that; the outer one,
  // destroyed last, brings the real states back.
  for (auto [w, on] : widgets_) w->setEnabled(on);
  for (auto [a, on] : actions_) a->setEnabled(on);
}

void GeneratorWindow::FormShow() {
  // The window can be shown more than once; the null test keeps it to one announcer, made at the
  // first show.
  if (!announcer_) announcer_ = new WindowAnnouncer(this, "TMainForm");
}

}  // namespace common::ui
