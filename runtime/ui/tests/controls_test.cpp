/*
 * Drives the controls that are not bound to data, mostly by component name as a user would, and
 * compares what they show with the signals they send. Widgets are built inside each test, many as
 * children of a form on the stack, so the raw pointers are good as long as that form lives.
 * Reports are checked for silence as well as for order: setting a radio group's index in code is
 * no click, while clearing a list's selection in code is reported. Log tests count caret positions
 * exactly, because colouring depends on them.
 */
#include "runtime/ui/controls.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>

#include "runtime/ui/testing/harness.h"

namespace rt::ui {
namespace {

namespace th = rt::ui::testing;

class ControlsTest : public ::testing::Test {
 protected:
  // Qt widgets cannot be constructed before a QApplication exists, so this runs ahead of each test
  // body.
  void SetUp() override { th::app(); }
};

// A main window laid out as the data-preparation shell is: tool bar, status
// bar, contents list, splitter and the page panel.
struct ShellWindow : MainWindowForm {
  // Gives each component its object name, since the harness finds components by that name and not
  // by the member pointers. The bars are docked to the top and bottom edges and PanelBack takes
  // the space left between them.
  ShellWindow() : MainWindowForm("MainForm") {
    SetCaption("Тарса 6 X +");
    QMenu* db = addMenu(menuBar(), "MenuDB", "БД");
    MenuOpenExist = addMenuItem(db, "MenuOpenExist", "Відкрити...");
    addMenuSeparator(db);
    MenuQuit = addMenuItem(db, "MenuQuit", "Вийти з програми");
    QMenu* service = addMenu(menuBar(), "MenuService", "Сервіс");
    N21 = addMenuItem(service, "N21", "Контроль");
    QMenu* refs = addMenu(menuBar(), "MenuRefs", "Довідники");
    QMenu* subst = addSubMenu(refs, "MenuSubstRefs", "Речовин");
    // Disabled here, while N24 below is hidden: the two states in which a press has to be refused.
    addMenuItem(subst, "MenuKaldor", "Довідник Калдор")->setEnabled(false);
    N24 = addMenuItem(refs, "N24", "Інструкція користувача");
    N24->setVisible(false);
    ToolBar = makeToolBar(this, "ToolBar");
    ToolButtonOpen = addToolButton(ToolBar, "ToolButtonOpen", "Відкрити / створити БД",
                                   QApplication::style()->standardIcon(QStyle::SP_DialogOpenButton));
    ToolBar->addWidget(makeLabel(ToolBar, "LabelPath", "  шлях до даної БД : "));
    EditDBPath = make<QLineEdit>(ToolBar, "EditDBPath");
    // Without keyboard focus the user cannot type here; the path is put in by code through
    // setText.
    EditDBPath->setFocusPolicy(Qt::NoFocus);
    setBackground(EditDBPath, QColor(255, 251, 240));
    EditDBPath->setMinimumWidth(240);
    ToolBar->addWidget(EditDBPath);
    addToolSeparator(ToolBar);
    addToolButton(ToolBar, "ToolButton7", "Контроль", QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton));
    StatusBar = makeStatusBar(this, "StatusBar");
    PanelBack = new Panel(this, "PanelBack");
    PanelBack->SetBevel(Bevel::None);
    client()->add(ToolBar, Align::Top);
    client()->add(StatusBar, Align::Bottom);
    client()->add(PanelBack, Align::Client);
    Splitter = make<QSplitter>(PanelBack, "Splitter");
    PanelBack->layoutAlign()->add(Splitter, Align::Client);
    ListViewContents = new ReportListView(Splitter, "ListViewContents");
    for (const char* c : {"Вступна частина", "Виробництво", "Матеріали", "Джерела викидів", "Пропозиції, контроль"})
      ListViewContents->addItem(c, QApplication::style()->standardIcon(QStyle::SP_FileIcon));
    PanelRight = new Panel(Splitter, "PanelRight", "ТАРСА 6 Х+ 1.08 (з комплексу ТАРСА 6 XML), оновлення від 16.10.16");
    PanelRight->SetBevel(Bevel::Lowered);
    Splitter->addWidget(ListViewContents);
    Splitter->addWidget(PanelRight);
    // Sizes follow the order of the addWidget calls: 200 for the contents list, 600 for the panel.
    // QSplitter treats them as proportions when the real width differs from their sum.
    Splitter->setSizes({200, 600});
    resize(900, 500);
  }
  // These pointers do not own anything; the components belong to the window's object tree and go
  // with it.
  QAction *MenuOpenExist, *MenuQuit, *N21, *N24;
  QToolBar* ToolBar;
  QToolButton* ToolButtonOpen;
  QLineEdit* EditDBPath;
  QStatusBar* StatusBar;
  Panel *PanelBack, *PanelRight;
  QSplitter* Splitter;
  ReportListView* ListViewContents;
};

TEST_F(ControlsTest, ShellWindowMenusToolBarAndContentsList) {
  ShellWindow w;
  w.Show();
  int opened = 0, checks = 0;
  QObject::connect(w.MenuOpenExist, &QAction::triggered, [&] { ++opened; });
  // The tool button is watched through its default action, and it shares the counter with the menu
  // item, so one press of each gives 2.
  QObject::connect(w.ToolButtonOpen->defaultAction(), &QAction::triggered, [&] { ++opened; });
  QObject::connect(w.N21, &QAction::triggered, [&] { ++checks; });
  th::press(&w, "MenuOpenExist");
  th::press(&w, "ToolButtonOpen");
  th::press(&w, "N21");
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(w.ToolButtonOpen->toolTip().toStdString(), "Відкрити / створити БД");
  // The macro catches the failure that press() raises and looks for this text in it; a press that
  // went through would fail the test.
  EXPECT_NONFATAL_FAILURE(th::press(&w, "N24"), "disabled or hidden");
  EXPECT_NONFATAL_FAILURE(th::press(&w, "MenuKaldor"), "disabled or hidden");

  // Selection events: the item losing the selection, then the new one.
  std::vector<std::pair<int, bool>> events;
  QObject::connect(w.ListViewContents, &ReportListView::selectItem, [&](int i, bool s) { events.emplace_back(i, s); });
  th::pick(&w, "ListViewContents", "Матеріали");
  th::pick(&w, "ListViewContents", "Пропозиції, контроль");
  th::pick(&w, "ListViewContents", "Пропозиції, контроль");
  w.ListViewContents->SetItemIndex(-1);
  // Indexes count from 0. The first pick finds nothing selected and gives {2, true}; the second
  // gives {2, false} and then {4, true}; picking the same item again adds nothing; index -1 gives
  // {4, false}.
  EXPECT_EQ(events, (std::vector<std::pair<int, bool>>{{2, true}, {2, false}, {4, true}, {4, false}}));
  EXPECT_EQ(w.ListViewContents->ItemIndex(), -1);

  w.EditDBPath->setText("/home/user/БД/Завод");
  setSimpleText(w.StatusBar, "Дані повні");
  EXPECT_EQ(th::shownText(&w, "StatusBar"), "Дані повні");
  th::pick(&w, "ListViewContents", "Виробництво");
  th::screenshot(&w, "shell-window.png");
}

TEST_F(ControlsTest, RadioGroupComboAndTabs) {
  Form f("FormSettings");
  auto* g = new RadioGroup(&f, "RadioGroupClass", "Клас об'єкта");
  g->SetItems({"1 клас", "2 клас", "3 клас"});
  auto* combo = make<QComboBox>(&f, "ComboBoxKind");
  combo->addItems({"точкове", "лінійне"});
  auto* tabs = make<QTabWidget>(&f, "PageControl1");
  tabs->addTab(new QWidget, "Перша");
  tabs->addTab(new QWidget, "Друга");
  tabs->setTabVisible(1, false);
  f.client()->add(g, Align::Top, 110);
  f.client()->add(combo, Align::Top);
  f.client()->add(tabs, Align::Client);
  f.resize(300, 300);
  f.Show();
  std::vector<int> clicks;
  QObject::connect(g, &RadioGroup::itemClicked, [&](int i) { clicks.push_back(i); });
  // A new group has no choice, shown as -1; the same value set later takes the choice away again.
  EXPECT_EQ(g->ItemIndex(), -1);
  th::pick(&f, "RadioGroupClass", "2 клас");
  EXPECT_EQ(g->ItemIndex(), 1);
  EXPECT_EQ(clicks, std::vector<int>{1});
  g->SetItemIndex(2);
  EXPECT_EQ(g->ItemIndex(), 2);
  EXPECT_EQ(clicks, std::vector<int>{1});  // setting in code is not a click
  g->SetItemIndex(-1);
  EXPECT_EQ(g->ItemIndex(), -1);
  th::pick(&f, "ComboBoxKind", "лінійне");
  EXPECT_EQ(th::shownText(&f, "ComboBoxKind"), "лінійне");
  // The second tab exists but is hidden, so picking it by its caption must fail; once made
  // visible, the same call succeeds.
  EXPECT_NONFATAL_FAILURE(th::pick(&f, "PageControl1", "Друга"), "shows no tab");
  tabs->setTabVisible(1, true);
  th::pick(&f, "PageControl1", "Друга");
  EXPECT_EQ(tabs->currentIndex(), 1);
}

TEST_F(ControlsTest, SpeedButtonsInGroupsAndPopupRadioItems) {
  Form f("FormVibr");
  auto* a = makeSpeedButton(&f, "SpeedButtonCell", "Комірка");
  auto* b = makeSpeedButton(&f, "SpeedButtonCol", "Стовпчик");
  f.client()->add(a, Align::Left, 80);
  f.client()->add(b, Align::Left, 80);
  f.resize(200, 40);
  f.Show();
  SpeedButtonGroup group(&f);
  group.add(a);
  group.add(b);
  a->setChecked(true);
  // Pressing one button of the group releases the other, which was set down in code and not by a
  // press.
  th::press(&f, "SpeedButtonCol");
  EXPECT_FALSE(a->isChecked());
  EXPECT_TRUE(b->isChecked());
  th::press(&f, "SpeedButtonCol");  // the down button stays down
  EXPECT_TRUE(b->isChecked());
  EXPECT_EQ(group.down(), b);

  QMenu popup(&f);
  // The group and the menu both have parents on the stack and are declared after them, so they are
  // destroyed first. In the opposite order the parent would delete a stack object.
  QActionGroup scope(&popup);
  QAction* cell = addRadioItem(&popup, &scope, "PPCell", "Комірка", true);
  QAction* row = addRadioItem(&popup, &scope, "PPRow", "Рядок");
  QAction* lock = addCheckItem(&popup, "PPLock", "Тільки порожні");
  setPopupMenu(b, &popup);
  int popups = 0;
  QObject::connect(&popup, &QMenu::aboutToShow, [&] { ++popups; });
  // Stands for a right click, with the point in the button's own coordinates.
  emit b->customContextMenuRequested(QPoint(2, 2));
  th::processEvents();
  EXPECT_EQ(popups, 1);
  // The menu is still open after the signal has returned, so it is shown without a modal loop that
  // would hold up the test.
  EXPECT_TRUE(popup.isVisible());
  popup.hide();
  row->trigger();
  EXPECT_FALSE(cell->isChecked());
  EXPECT_TRUE(row->isChecked());
  // The check item is outside the action group, so it toggles by itself and leaves the radio items
  // alone.
  lock->trigger();
  EXPECT_TRUE(lock->isChecked());
}

TEST_F(ControlsTest, RichLogKeepsColouredLines) {
  RichLog log(nullptr, "RichInfo");
  log.addLine("Перевірка даних", Qt::black, true);
  log.addLine("НЕСУМІСНА ПОМИЛКА: немає джерел", Qt::red);
  log.addLine("Попередження", QColor(0, 0, 255));
  // addLine leaves no line break after the last line. appendLine, tested next, does, and its list
  // of lines therefore ends with an empty one.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"Перевірка даних", "НЕСУМІСНА ПОМИЛКА: немає джерел", "Попередження"}));
  EXPECT_EQ(log.lineColor(1), QColor(Qt::red));
  EXPECT_EQ(log.lineColor(2), QColor(0, 0, 255));
  EXPECT_EQ(th::shownText(&log, "RichInfo"), "Перевірка даних\nНЕСУМІСНА ПОМИЛКА: немає джерел\nПопередження");
  log.clear();
  EXPECT_TRUE(log.lines().empty());
}

// Lines added at the caret with their line breaks, coloured afterwards by
// the caret positions that bracket them.
TEST_F(ControlsTest, RichLogAppendsAtCaretAndColoursRanges) {
  RichLog log(nullptr, "RichInfo");
  // Read from the log and not written as a constant, because the default text colour depends on
  // the palette in use.
  const QColor text = log.windowTextColor();
  const QColor grey(128, 128, 128);
  EXPECT_EQ(log.caretPosition(), 0);
  log.appendLine("один");
  EXPECT_EQ(log.caretPosition(), 5);  // four letters and the line break
  const int start = log.caretPosition();
  log.appendLine("");
  log.appendLine("два\nтри");  // a line feed breaks the line
  const int end = log.caretPosition();
  // The empty line adds one break, and the two words add 3 + 1 + 3 + 1 = 8, so end is 5 + 1 + 8 =
  // 14. A line break is one caret position even when text() writes it as two characters.
  EXPECT_EQ(end, start + 1 + 8);
  log.colorRange(start, end, grey);
  // Colouring leaves the caret at the end of the range, so lines appended afterwards still go to
  // the end of the log.
  EXPECT_EQ(log.caretPosition(), end);
  log.appendLine("чотири");  // new text in the window-text colour again
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"один", "", "два", "три", "чотири", ""}));
  EXPECT_EQ(log.text("\r\n"), "один\r\n\r\nдва\r\nтри\r\nчотири\r\n");
  EXPECT_EQ(log.lineColor(0), text);
  EXPECT_EQ(log.lineColor(2), grey);
  EXPECT_EQ(log.lineColor(3), grey);
  EXPECT_EQ(log.lineColor(4), text);
  // A range past the end stops there; the caret goes to the end.
  log.colorRange(log.caretPosition() - 7, 1000, Qt::red);
  EXPECT_EQ(log.lineColor(4), QColor(Qt::red));
  EXPECT_EQ(log.caretPosition(), 5 + 1 + 8 + 7);
  log.appendLine("п'ять");
  // The red just applied right before the caret must not spread into the new line.
  EXPECT_EQ(log.lineColor(5), text);
  // On an empty log a range only sets the colour of new text back.
  log.clear();
  // The whole range lies past the end of the empty text, so the caret stays at 0 and no text
  // appears.
  log.colorRange(3, 12, text);
  EXPECT_EQ(log.caretPosition(), 0);
  EXPECT_EQ(log.text("\r\n"), "");
}

TEST_F(ControlsTest, ImageViewScalesKeepingAspectAndLoadsJpeg) {
  QTemporaryDir dir;
  QImage src(200, 100, QImage::Format_RGB32);
  src.fill(QColor(200, 30, 30));
  // The extension is in capitals on purpose, so loading must cope with the case of the name.
  const std::string jpg = QDir(dir.path()).filePath("plan.JPG").toStdString();
  const std::string bmp = QDir(dir.path()).filePath("plan.bmp").toStdString();
  ASSERT_TRUE(src.save(QString::fromStdString(jpg), "JPG"));
  ASSERT_TRUE(src.save(QString::fromStdString(bmp), "BMP"));
  ImageView v(nullptr, "Image");
  v.resize(300, 300);
  ASSERT_TRUE(v.loadPicture(jpg));
  EXPECT_EQ(v.picture().size(), QSize(200, 100));
  QColor c = v.picture().pixelColor(50, 50);
  // JPEG is lossy, so the colour may come back slightly changed; 8 steps per channel are allowed.
  EXPECT_NEAR(c.red(), 200, 8);
  EXPECT_NEAR(c.green(), 30, 8);
  // The width limits the scale: 300 / 200 = 1.5, so the height becomes 100 * 1.5 = 150, and
  // centring leaves (300 - 150) / 2 = 75 above.
  EXPECT_EQ(v.pictureRect(), QRect(0, 75, 300, 150));
  ASSERT_TRUE(v.loadPicture(bmp));
  // A damaged or missing file clears the picture.
  {
    // The name has a JPEG extension but the content is plain text, so the load must fail on the
    // content.
    FILE* f = std::fopen((jpg + ".jpeg").c_str(), "wb");
    std::fputs("not a jpeg", f);
    std::fclose(f);
  }
  EXPECT_FALSE(v.loadPicture(jpg + ".jpeg"));
  // The BMP was loaded just before, so a null picture shows that a failed load drops the old one
  // and does not keep it.
  EXPECT_TRUE(v.picture().isNull());
  EXPECT_FALSE(v.loadPicture(jpg + "-missing.jpg"));
  v.drawText(10, 10, "Малюнок тут не відображається (для GIF)");
  // Drawn text counts as content even though no picture is loaded.
  EXPECT_FALSE(v.empty());
  th::screenshot(&v, "image-view-text.png");
}

TEST_F(ControlsTest, CursorKeysAndClipboard) {
  EXPECT_EQ(screenCursor(), Cursor::Default);
  setScreenCursor(Cursor::HourGlass);
  // QApplication stacks override cursors. Setting the same cursor twice must not push twice, or
  // the single Default below would leave one override in force.
  setScreenCursor(Cursor::HourGlass);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  setScreenCursor(Cursor::Default);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  {
    // Sets the wait cursor for its scope and puts the earlier one back when the block ends.
    HourGlass h;
    EXPECT_EQ(screenCursor(), Cursor::HourGlass);
  }
  EXPECT_EQ(screenCursor(), Cursor::Default);

  Form page("FormGenPlan");
  auto* edit = make<QLineEdit>(&page, "DBEditFileName");
  auto* save = make<QPushButton>(&page, "BitBtnApply", "Зберегти");
  page.client()->add(edit, Align::Top);
  page.client()->add(save, Align::Bottom);
  page.Show();
  int saves = 0;
  QObject::connect(save, &QPushButton::clicked, [&] { ++saves; });
  bindKey(&page, QKeySequence(Qt::CTRL | Qt::Key_S), [&] { save->click(); });
  page.activateWindow();
  // The key goes to the edit, not to the page, so the binding has to work from a child control; it
  // clicks the button, and one click is counted.
  th::pressKey(&page, "DBEditFileName", Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(saves, 1);

  setClipboardText("12,5\tПил");
  EXPECT_EQ(clipboardText(), "12,5\tПил");
  EXPECT_TRUE(clipboardHasText());
  // An empty text is text all the same; a clipboard without text has none.
  setClipboardText("");
  EXPECT_TRUE(clipboardHasText());
  QGuiApplication::clipboard()->clear();
  EXPECT_FALSE(clipboardHasText());
}

}  // namespace
}  // namespace rt::ui
