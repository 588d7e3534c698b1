/*
 * Runs the main window: it builds the menus, tool bar and contents list, docks one page at a time,
 * and opens, creates or copies database folders. Opening and saving under a new name both set
 * Data->DBPath and then go through PrepareDatabase, which derives the other folders, repairs
 * interrupted builds, closes the pages and has their tables built. Pages are found by class name
 * and may be absent, so lookups are tested for null. CurrentPage is the contents row last entered,
 * or -1 after a database is prepared. Data, FormOpen and FormProgress must exist before a database
 * is opened.
 */
#include "prep/shell/f_main.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <cmath>

#include "common/tablebuild.h"
#include "common/ui/icons.h"
#include "common/version.h"
#include "prep/kit/actions.h"
#include "prep/kit/application.h"
#include "prep/kit/dat.h"
#include "prep/shell/f_open.h"
#include "prep/shell/f_progress.h"
#include "prep/shell/f_settings.h"
#include "prep/shell/f_small.h"
#include "prep/kit/fileops.h"
#include "prep/shell/folders.h"
#include "prep/kit/inifiles.h"
#include "prep/shell/launch.h"
#include "runtime/data/dataset.h"
#include "runtime/paths/paths.h"
#include "runtime/tables/table.h"
#include "runtime/ui/dialogs.h"

namespace prep {

using namespace rt::ui;

TMainForm* MainForm = nullptr;

namespace {

// The action is sender and context at once, so the connection ends with it. Guarded reports what
// the handler throws, which keeps exceptions from passing through Qt's signal delivery.
void on(QAction* action, std::function<void()> fn) {
  QObject::connect(action, &QAction::triggered, action, [fn = std::move(fn)] { Guarded(fn); });
}

QIcon icon(QStyle::StandardPixmap p) { return QApplication::style()->standardIcon(p); }

// A small badge with the short name of another program of the system.
QIcon badgeIcon(const QString& text, const QColor& color) {
  QPixmap pm(24, 24);
  // A new pixmap has undefined contents, so it is cleared before the badge is drawn.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(color.darker(140));
  p.setBrush(color);
  p.drawRoundedRect(QRectF(1.5, 3.5, 21, 17), 3, 3);
  QFont f = p.font();
  f.setBold(true);
  // Three letters need the smaller type to fit the 22-pixel text box: "XML" is drawn at 8 pixels,
  // "6" at 11.
  f.setPixelSize(text.size() > 2 ? 8 : 11);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRectF(1, 3, 22, 18), Qt::AlignCenter, text);
  return QIcon(pm);
}

std::string errorBoxText(const std::string& what, const std::string& folder) { return what + "\n" + folder; }

void showError(const std::string& text) { MessageBox(text, "Помилка", MB_OK | MB_ICONERROR); }

}  // namespace

// The list is filled from contents_ in order, so a list row number is also an index into
// contents_; the page switching relies on this.
TMainForm::TMainForm(std::vector<PageEntry> contents) : MainWindowForm("MainForm"), contents_(std::move(contents)) {
  SetCaption("Тарса 6 X +");
  buildMenus();
  buildToolBar();

  StatusBar = makeStatusBar(this, "StatusBar");
  client()->add(StatusBar, Align::Bottom);

  PanelBack = new Panel(this, "PanelBack");
  PanelBack->SetBevel(Bevel::None);
  // Added after the tool bar and the status bar, so the client area is what those two leave free.
  client()->add(PanelBack, Align::Client);
  Splitter = make<QSplitter>(PanelBack, "Splitter", Qt::Horizontal);
  PanelBack->layoutAlign()->add(Splitter, Align::Client);
  ListViewContents = new ReportListView(Splitter, "ListViewContents");
  // Pages kept in grids show a table, the others a document.
  for (const PageEntry& e : contents_)
    ListViewContents->addItem(e.caption, icon(e.icon == ContentsIcon::Grid ? QStyle::SP_FileDialogDetailedView
                                                                           : QStyle::SP_FileIcon));
  PanelRight = new Panel(Splitter, "PanelRight", common::kVersionText);
  PanelRight->SetBevel(Bevel::Lowered);
  // Adding the list first makes it pane 0 and the panel pane 1, which the stretch factor and sizes
  // below count on: extra width goes to the page, not to the list.
  Splitter->addWidget(ListViewContents);
  Splitter->addWidget(PanelRight);
  Splitter->setStretchFactor(1, 1);
  Splitter->setSizes({200, 800});
  // Connected once the list is filled, so adding the items cannot open a page.
  connect(ListViewContents, &ReportListView::selectItem, this,
          [this](int index, bool selected) { Guarded([&] { ListViewContentsSelectItem(index, selected); }); });
  resize(1024, 720);
  setWindowState(Qt::WindowMaximized);
}

void TMainForm::buildMenus() {
  QMenuBar* bar = menuBar();
  QMenu* db = addMenu(bar, "MenuDB", "БД");
  MenuNew = addMenuItem(db, "MenuNew", "Створити...");
  MenuOpenExist = addMenuItem(db, "MenuOpenExist", "Відкрити...");
  MenuSaveAs = addMenuItem(db, "MenuSaveAs", "Зберегти як...");
  addMenuSeparator(db);
  MenuQuit = addMenuItem(db, "MenuQuit", "Вийти з програми");

  QMenu* service = addMenu(bar, "MenuService", "Сервіс");
  N20 = addMenuItem(service, "N20", "Налаштування");
  N21 = addMenuItem(service, "N21", "Контроль");
  N25 = addMenuItem(service, "N25", "Правила заповнення даних...");
  N3 = addMenuItem(service, "N3", "Виключити речовини...");

  QMenu* go = addMenu(bar, "MenuGo", "Перехід");
  MenuToT6 = addMenuItem(go, "MenuToT6", "Тарса 6");
  MenuToTXML = addMenuItem(go, "MenuToTXML", "Тарса XML");

  QMenu* refs = addMenu(bar, "MenuRefs", "Довідники");
  QMenu* substances = addSubMenu(refs, "MenuSubstRefs", "Речовин");
  MenuKaldorRef = addMenuItem(substances, "MenuKaldorRef", "Довідник Калдор");
  MenuTarsaRef = addMenuItem(substances, "MenuTarsaRef", "Довідник Тарси 6Х+");
  MenuRefBackup = addMenuItem(substances, "MenuRefBackup", "Створити резервну копію");
  MenuRefRestore = addMenuItem(substances, "MenuRefRestore", "Відновити з останньої копії");
  N7 = addMenuItem(refs, "N7", "Нормативів ГДВ");
  N8 = addMenuItem(refs, "N8", "Галузей");

  QMenu* info = addMenu(bar, "MenuInfo", "Інформація");
  N23 = addMenuItem(info, "N23", "Про програму");
  N24 = addMenuItem(info, "N24", "Інструкція користувача");
  N24->setVisible(false);

  // Hidden items: not shown, their actions kept.
  MenuEdit = addMenu(bar, "MenuEdit", "Редагування");
  addMenuItem(MenuEdit, "MenuEditSave", "Зберегти");
  addMenuItem(MenuEdit, "MenuEditCopy", "Копіювати значення");
  addMenuItem(MenuEdit, "MenuEditPaste", "Вставити значення");
  addMenuItem(MenuEdit, "MenuEditRebuild", "Сформувати заново...");
  addMenuItem(MenuEdit, "MenuEditUndoRebuild", "Відмінити переформування...");
  MenuEdit->menuAction()->setVisible(false);
  MenuSettings = addMenuItem(bar, "MenuSettings", "Налаштування...");
  MenuSettings->setVisible(false);
  MenuCheck = addMenuItem(bar, "MenuCheck", "Контроль...");
  MenuCheck->setVisible(false);
  MenuSubst = addMenu(bar, "MenuSubst", "Довідник речовин");
  MenuMpcbase = addMenuItem(MenuSubst, "MenuMpcbase", "Відкрити");
  MenuPdkSave = addMenuItem(MenuSubst, "MenuPdkSave", "Зберегти копію");
  MenuPdkLoad = addMenuItem(MenuSubst, "MenuPdkLoad", "Відновити з копії");
  MenuSubst->menuAction()->setVisible(false);
  MenuAbout = addMenuItem(bar, "MenuAbout", "Про програму");
  MenuAbout->setVisible(false);
  MenuExit = addMenuItem(bar, "MenuExit", "Вийти");
  MenuExit->setVisible(false);

  // The box is only a starting value: OpenDatabase reads it after the dialog closes, so the user
  // can still switch between creating and opening.
  on(MenuNew, [this] {
    FormOpen->CheckBoxNew->setChecked(true);
    OpenDatabase();
  });
  on(MenuOpenExist, [this] {
    FormOpen->CheckBoxNew->setChecked(false);
    OpenDatabase();
  });
  on(MenuSaveAs, [this] { SaveDatabaseAs(); });
  on(MenuQuit, [this] { Close(); });
  on(MenuExit, [this] { Close(); });
  on(N20, [this] { ShowSettings(); });
  on(MenuSettings, [this] { ShowSettings(); });
  // The menu shows the check without starting it; the tool button passes true and starts it at
  // once.
  on(N21, [this] { ShowCheck(false); });
  on(MenuCheck, [this] { ShowCheck(false); });
  on(N25, [this] {
    // Calling an empty std::function throws, so a service nobody has supplied is tested for and
    // the command does nothing.
    if (Services.RulesEditor) Services.RulesEditor();
  });
  on(N3, [this] {
    if (Services.SubExclDialog) Services.SubExclDialog();
  });
  // Data is dereferenced when the command is chosen, not when the menu is built, so each switch
  // uses the folders of the database open at that moment.
  on(MenuToT6, [] { SwitchToProgram(Target::Tarsa6, *Data); });
  on(MenuToTXML, [] { SwitchToProgram(Target::TarsaXml, *Data); });
  on(MenuKaldorRef, [] { SwitchToProgram(Target::Mpcbase, *Data); });
  on(MenuMpcbase, [] { SwitchToProgram(Target::Mpcbase, *Data); });
  on(MenuTarsaRef, [this] {
    if (Services.ShowSubstances) Services.ShowSubstances();
  });
  on(N7, [] { SwitchToProgram(Target::Ratebook, *Data); });
  on(N8, [] { SwitchToProgram(Target::Prodcodes, *Data); });
  on(N23, [] { FormAbout->ShowModal(); });
  on(MenuAbout, [] { FormAbout->ShowModal(); });
  on(N24, [] { OpenUserManual(); });
  on(MenuPdkSave, [] { SaveReferenceCopies(*Data); });
  on(MenuPdkLoad, [] { RestoreReferenceCopies(*Data); });
}

void TMainForm::buildToolBar() {
  ToolBar = makeToolBar(this, "ToolBar");
  client()->add(ToolBar, Align::Top);
  ToolButtonOpen = addToolButton(ToolBar, "ToolButtonOpen", "Відкрити / створити БД", icon(QStyle::SP_DialogOpenButton));
  Label1 = makeLabel(ToolBar, "Label1", "  шлях до даної БД : ");
  ToolBar->addWidget(Label1);
  EditDBPath = make<QLineEdit>(ToolBar, "EditDBPath");
  // Display only: the path changes through PrepareDatabase, never by typing.
  EditDBPath->setReadOnly(true);
  EditDBPath->setFocusPolicy(Qt::NoFocus);
  EditDBPath->setMinimumWidth(360);
  setBackground(EditDBPath, QColor(255, 251, 240));
  ToolBar->addWidget(EditDBPath);
  addToolSeparator(ToolBar);
  ToolButtonSettings = addToolButton(ToolBar, "ToolButtonSettings", "Налаштування", common::ui::GearIcon());
  ToolButton1 = addToolButton(ToolBar, "ToolButton1", "Перейти у Тарсу 6", badgeIcon("6", QColor(40, 110, 180)));
  ToolButton3 = addToolButton(ToolBar, "ToolButton3", "Перейти у Тарсу XML", badgeIcon("XML", QColor(30, 140, 110)));
  ToolButton4 = addToolButton(ToolBar, "ToolButton4", "Довідник речовин з Калдор", icon(QStyle::SP_DirIcon));
  ToolButton9 = addToolButton(ToolBar, "ToolButton9", "Довідник речовин Тарси 6Х+", icon(QStyle::SP_DirHomeIcon));
  ToolButton5 = addToolButton(ToolBar, "ToolButton5", "Нормативи ГДВ", icon(QStyle::SP_FileDialogListView));
  ToolButton6 = addToolButton(ToolBar, "ToolButton6", "Коди виробництв", icon(QStyle::SP_FileDialogContentsView));
  addToolSeparator(ToolBar);
  ToolButton7 = addToolButton(ToolBar, "ToolButton7", "Контроль", icon(QStyle::SP_DialogApplyButton));

  // Handlers hang on the button's default action, the same object SetCommandStates enables and
  // disables, so a disabled command cannot be triggered by its button.
  on(ToolButtonOpen->defaultAction(), [this] {
    FormOpen->CheckBoxNew->setChecked(false);
    OpenDatabase();
  });
  on(ToolButtonSettings->defaultAction(), [this] { ShowSettings(); });
  on(ToolButton1->defaultAction(), [] { SwitchToProgram(Target::Tarsa6, *Data); });
  on(ToolButton3->defaultAction(), [] { SwitchToProgram(Target::TarsaXml, *Data); });
  on(ToolButton4->defaultAction(), [] { SwitchToProgram(Target::Mpcbase, *Data); });
  on(ToolButton9->defaultAction(), [this] {
    if (Services.ShowSubstances) Services.ShowSubstances();
  });
  on(ToolButton5->defaultAction(), [] { SwitchToProgram(Target::Ratebook, *Data); });
  on(ToolButton6->defaultAction(), [] { SwitchToProgram(Target::Prodcodes, *Data); });
  on(ToolButton7->defaultAction(), [this] { ShowCheck(true); });
}

// Where a flag covers both a tool button and a menu item, both are set from it so that the two
// ways to the command agree.
void TMainForm::SetCommandStates(const CommandStates& s) {
  MenuPdkLoad->setEnabled(s.MenuPdkLoad);
  ToolButton4->defaultAction()->setEnabled(s.Mpcbase);
  MenuMpcbase->setEnabled(s.Mpcbase);
  ToolButton1->defaultAction()->setEnabled(s.ToT6);
  MenuToT6->setEnabled(s.ToT6);
  ToolButton3->defaultAction()->setEnabled(s.ToTXML);
  MenuToTXML->setEnabled(s.ToTXML);
  MenuPdkSave->setEnabled(s.MenuPdkSave);
}

// --- pages ------------------------------------------------------------------

void TMainForm::RegisterPage(const std::string& className, PageForm* form) { pages_[className] = form; }

// Returns null for a class that was never registered; registering a name again replaces the
// earlier form. The form is not owned here.
PageForm* TMainForm::Page(const std::string& className) const {
  auto it = pages_.find(className);
  return it == pages_.end() ? nullptr : it->second;
}

// The old form leaves the panel before the new one enters. Null only empties the panel. Neither
// form is opened or closed here, so callers pair this with OpenPage and ClosePage.
void TMainForm::ShowPage(Form* form) {
  if (Form* docked = Form::dockedForm(PanelRight)) docked->undock();
  if (form) form->dockInto(PanelRight);
}

// Closes in a fixed order, not in that of the contents list, and passes over classes that are not
// registered. Nothing is asked about unsaved edits, so AskToSaveDockedPage has to come first.
void TMainForm::CloseAllPages() {
  static const char* const order[] = {"TFormIntro",   "TFormPro",    "TFormVikPal", "TFormGenPlan", "TFormGeo",
                                      "TFormMeteo",   "TFormKvart",  "TFormundozvik", "TFormSubst", "TFormIstochn",
                                      "TFormIstVid",  "TFormVibr",   "TFormSzz",    "TFormEstimate", "TFormZachNS",
                                      "TFormCtrl",    "TFormMat",    "TFormRef",    "TFormResume"};
  for (const char* name : order)
    if (PageForm* p = Page(name)) p->ClosePage();
}

// The preparation runs on the interface thread, so pending messages are handled here to let the
// progress window repaint. Input is delivered too, which means other handlers can run between two
// steps.
void TMainForm::SetProgress(int position) {
  if (FormProgress) FormProgress->SetProgress(position);
  ProcessMessages();
}

// The ventilation tables, rules and exclusion tables come first, then the pages group by group. An
// error from a page's BuildTables is not caught here: it stops the remaining groups and reaches
// PrepareDatabase.
void TMainForm::PrepareAllPages() {
  // Each builder runs whatever the other did; their errors are ignored.
  try {
    Data->BuildVentShares();
  } catch (...) {
  }
  try {
    Data->BuildVentEmissions();
  } catch (...) {
  }
  if (Services.EnsureRules) Services.EnsureRules();
  if (Services.SubExclBuildTables) Services.SubExclBuildTables();
  auto build = [this](std::initializer_list<const char*> names) {
    for (const char* n : names)
      if (PageForm* p = Page(n)) p->BuildTables();
  };
  SetProgress(0);
  build({"TFormIntro"});
  SetProgress(5);
  build({"TFormPro", "TFormMat", "TFormVikPal", "TFormGenPlan", "TFormGeo"});
  SetProgress(10);
  build({"TFormMeteo", "TFormKvart", "TFormundozvik", "TFormSubst", "TFormIstochn", "TFormIstVid"});
  SetProgress(15);
  build({"TFormVibr"});
  SetProgress(20);
  build({"TFormPGO", "TFormZalp", "TFormSzz", "TFormEstimate"});
  SetProgress(25);
  build({"TFormZachNS", "TFormCtrl"});
  SetProgress(30);
  build({"TFormRef", "TFormResume"});
  // The builders account for 35 of the 100 steps; LoadCityCode moves the bar to 100 after opening
  // its first page.
  SetProgress(35);
}

void TMainForm::LoadCityCode() {
  if (PageForm* kvart = Page("TFormKvart")) kvart->OpenPage();
  SetProgress(100);
  // Set before anything is read, so an unreadable file, a missing column, an empty table or a
  // value that is not a number all leave the code at 1.
  Data->CityCode = 1;
  try {
    rt::tables::Value city;
    PageForm* meteo = Page("TFormMeteo");
    if (meteo && Services.MeteoCity) {
      // The service can read the field only while the page is open, hence open, read, close.
      meteo->OpenPage();
      city = Services.MeteoCity();
      meteo->ClosePage();
    } else {
      // The first row of CITY.DBF, as the meteorological page's query reads it.
      auto t = rt::tables::Table::open(RealPath(Data->DBPath + "\\CITY.DBF"));
      int f = t->fieldIndex("CITY");
      // A negative index means there is no such column; the record count is tested because row 0
      // exists only in a table with rows.
      if (f >= 0 && t->recordCount() > 0) city = t->read(0)[f];
    }
    // Rounded rather than cut off: a stored 2.9999 becomes 3, where a plain cast would give 2.
    if (city.kind() == rt::tables::ValueKind::Float) Data->CityCode = static_cast<int>(std::llround(city.asFloat()));
    else if (city.kind() == rt::tables::ValueKind::Integer) Data->CityCode = static_cast<int>(city.asInteger());
  } catch (...) {
  }
}

// Contents row 15 has no single page of its own. The analysis tables are closed before the quarter
// tables are reopened; then the quarters are filled if both tables exist and the service is set,
// otherwise the TFormKvart page is shown for entering data.
void TMainForm::EnterCashFlow() {
  if (Services.AnalizPKCloseTables) Services.AnalizPKCloseTables();
  if (Services.KvartReopen) Services.KvartReopen();
  if (FileExists(Data->DozvilPath + "\\APK.DB") && FileExists(Data->DozvilPath + "\\Kvart.DB") &&
      Services.KvartFillQuarters) {
    Services.KvartFillQuarters();
  } else {
    ShowPage(Page("TFormKvart"));
  }
}

// The cast gives null for an empty panel or a docked form that is not a page; with nothing to
// save, the answer is then true.
bool TMainForm::AskToSaveDockedPage() {
  auto* page = dynamic_cast<PageForm*>(Form::dockedForm(PanelRight));
  return !page || page->AskToSaveOnLeave();
}

// Moves from one page to another: ask about edits, close the old page, open and dock the new one,
// then record the row. Deselection events are ignored, since a change of row can report both the
// row left and the row entered.
void TMainForm::ListViewContentsSelectItem(int index, bool selected) {
  if (restoringSelection_ || !selected) return;
  // Unsaved edits of the page shown: saved, dropped, or the page stays (the
  // highlight goes back to it).
  if (!AskToSaveDockedPage()) {
    // Setting the row raises the selection event again, and the flag makes that nested call return
    // at once. If row 4 is picked while row 2 is shown and the user stays, CurrentPage is still 2
    // and the highlight returns there.
    restoringSelection_ = true;
    ListViewContents->SetItemIndex(CurrentPage);
    restoringSelection_ = false;
    return;
  }
  setScreenCursor(Cursor::HourGlass);
  const int count = static_cast<int>(contents_.size());
  // Skipped when no page has been entered (-1) and for row 15, which EnterCashFlow opens without
  // the page named in the contents entry.
  if (CurrentPage >= 0 && CurrentPage < count && CurrentPage != 15) {
    PageForm* current = Page(contents_[static_cast<std::size_t>(CurrentPage)].className);
    if (CurrentPage == 17 && current && !current->ConfirmLeave()) {
      // The proposals page stays: the highlight goes back to it.
      restoringSelection_ = true;
      ListViewContents->SetItemIndex(17);
      restoringSelection_ = false;
      // This early return has to restore the cursor itself, as the reset at the end is not
      // reached.
      setScreenCursor(Cursor::Default);
      return;
    }
    if (current) current->ClosePage();
  }
  if (index == 15) {
    EnterCashFlow();
  } else if (index >= 0 && index < count) {
    PageForm* page = Page(contents_[static_cast<std::size_t>(index)].className);
    if (page) {
      // The page is opened before it is docked, so it appears with its data loaded. Rows 9 to 12
      // also get their filter fields, after opening. An unregistered page leaves the panel empty.
      page->OpenPage();
      if (index >= 9 && index <= 12) page->SetupFilterFields();
    }
    ShowPage(page);
  }
  // Recorded last, because the code above still needs the old row to find the page to close and to
  // put the highlight back.
  CurrentPage = index;
  setScreenCursor(Cursor::Default);
}

// --- errors, closing ----------------------------------------------------------

void TMainForm::AppException(const std::exception& e) {
  // An operation that throws after setting the hourglass skips its own reset, so the cursor is
  // restored before any message box.
  setScreenCursor(Cursor::Default);
  // An operation abandoned on purpose says nothing.
  if (dynamic_cast<const rt::data::Abort*>(&e)) return;
  ErrorBox(e);
}

// Returning false keeps the window open. The question comes before FormClose, which closes the
// pages without asking.
bool TMainForm::FormCloseQuery() { return AskToSaveDockedPage(); }

void TMainForm::FormClose() { CloseAllPages(); }

void TMainForm::ShowSettings() { FormSettings->ShowModal(); }

void TMainForm::ShowCheck(bool run) {
  if (Services.ShowCheck) Services.ShowCheck(run);
}

// --- database folders ------------------------------------------------------------

bool TMainForm::CopyEmptyTables() {
  return CopyFolder(rt::os::programFolder() + "EmptyDbf\\", Data->DBPath, false, [this] {
    if (FormProgress) {
      // The number of files is not known in advance, so the bar goes round: 99 becomes 100, and
      // the next file shows 1.
      if (FormProgress->progress() >= 100) FormProgress->SetProgress(0);
      FormProgress->SetProgress(FormProgress->progress() + 1);
    }
    ProcessMessages();
  });
}

// Expects DBPath to name the new folder already and edits to be settled, because open pages are
// closed without a question. An error while the tables are built passes on to the caller with
// DBPath still set to the new folder.
void TMainForm::PrepareDatabase() {
  EditDBPath->setText(qs(Data->DBPath));
  Data->DozvilPath = Data->DBPath + "\\DOZVIL";
  if (!DirectoryExists(Data->DozvilPath)) ForceDirectories(Data->DozvilPath);
  // What a kill left of a table build (here, by another program, or in
  // the program folder) is finished or undone before any page reads.
  common::RecoverDatabaseBuilds(RealPath(Data->DBPath));
  common::RecoverTableBuilds(RealPath(rt::os::programFolder()));
  Data->FilesPath = Data->DBPath + "\\FILES";
  if (!DirectoryExists(Data->FilesPath)) ForceDirectories(Data->FilesPath);
  CopyEmptyTables();
  // The panel is emptied and the row forgotten, so the next selection does not try to close a page
  // of the previous database.
  ShowPage(nullptr);
  CurrentPage = -1;
  CloseAllPages();
  FormProgress->SetProgress(0);
  FormProgress->Show();
  try {
    PrepareAllPages();
    LoadCityCode();
  } catch (...) {
    // Without this the progress window would stay open over the error message.
    FormProgress->Close();
    throw;
  }
  FormProgress->Close();
  // The hand-over to the generators: a KALDOR.INI that cannot take the folder
  // (not writable, a path outside the file's code page) is reported, and the
  // database that was just prepared stays open.
  Guarded([] { ini::WriteString(rt::os::programFolder() + "KALDOR.INI", "FOLDERS", "Database", Data->DBPath); });
  // Clearing the highlight must not reach the selection handler as a change of page.
  restoringSelection_ = true;
  ListViewContents->SetItemIndex(-1);
  restoringSelection_ = false;
}

namespace {

// Removes trailing separators and adds one slash: "D:\Base\" with "New" gives "D:\Base/New". The
// length test keeps a lone "/" whole, so the root gives "/New" and not "//New".
std::string joinFolder(const std::string& folder, const std::string& name) {
  std::string s = folder;
  while (s.size() > 1 && (s.back() == '/' || s.back() == '\\')) s.pop_back();
  if (s != "/") s += '/';
  return s + name;
}

}  // namespace

// Returns 1 when a database was prepared, 3 when the choice was refused or the user stayed on the
// page, and otherwise the dialog's own result. DBPath changes only once the checks have passed.
int TMainForm::OpenDatabase() {
  if (DirectoryExists(Data->DBPath)) FormOpen->setFolder(Data->DBPath);
  // The name row belongs to this use of the dialog only: shown for the call and hidden again
  // whatever the answer.
  FormOpen->CheckBoxNew->show();
  FormOpen->EditNewName->show();
  int result = FormOpen->ShowModal();
  FormOpen->CheckBoxNew->hide();
  FormOpen->EditNewName->hide();
  if (result != mrOk) return result;
  const std::string chosen = FormOpen->Folder();
  if (!FormOpen->CheckBoxNew->isChecked()) {
    // CITY.DBF is what marks a folder as a database.
    if (!FileExists(chosen + "\\CITY.DBF")) {
      showError("В даному каталозі БД не знайдена");
      return 3;
    }
    // Asked while DBPath still names the old database; staying on the page leaves it open and
    // unchanged.
    if (!AskToSaveDockedPage()) return 3;
    Data->DBPath = chosen;
  } else {
    FormOpen->CheckBoxNew->setChecked(false);
    const std::string name = us(FormOpen->EditNewName->text());
    // A name must be one folder level: no separator, not "." or "..".
    if (!IsValidNewFolderName(name)) {
      showError("Назву каталогу з новою БД не задано");
      return 3;
    }
    const std::string target = joinFolder(chosen, name);
    // Asked before the folder is made, so a user who stays leaves no empty folder behind.
    if (!AskToSaveDockedPage()) return 3;
    if (!CreateDir(target)) {
      showError(errorBoxText("Помилка при створенні БД в даному каталозі:", target));
      return 3;
    }
    // The new folder is still empty; PrepareDatabase copies the empty tables into it.
    Data->DBPath = target;
  }
  PrepareDatabase();
  return 1;
}

// Copies the open database to a new folder and then works in the copy. The results are those of
// OpenDatabase.
int TMainForm::SaveDatabaseAs() {
  if (DirectoryExists(Data->DBPath)) FormOpen->setFolder(Data->DBPath);
  FormOpen->CheckBoxNew->hide();
  // Checked although hidden, because the box's state is what enables the name field.
  FormOpen->CheckBoxNew->setChecked(true);
  FormOpen->EditNewName->show();
  const std::string oldTitle = FormOpen->Caption();
  FormOpen->SetCaption("Зберегти як...");
  int result = FormOpen->ShowModal();
  FormOpen->SetCaption(oldTitle);
  FormOpen->CheckBoxNew->hide();
  FormOpen->EditNewName->hide();
  if (result != mrOk) return result;
  FormOpen->CheckBoxNew->setChecked(false);
  const std::string chosen = FormOpen->Folder();
  const std::string name = us(FormOpen->EditNewName->text());
  if (!IsValidNewFolderName(name)) {
    showError("Назву каталогу з новою БД не задано");
    return 3;
  }
  const std::string target = joinFolder(chosen, name);
  // The open database is never copied into itself.
  if (IsInsideFolder(target, Data->DBPath)) {
    showError(errorBoxText("Помилка при копіюванні БД до ", target));
    return 3;
  }
  if (DirectoryExists(target)) {
    int answer = MessageBox("Замінити існуючі файли?\n\nТак - продовжити збереження,\nНі - відмінити збереження",
                            "Каталог вже існує!", MB_YESNOCANCEL);
    // Only Yes goes on; No, Cancel and closing the box all leave both folders as they are.
    if (answer != IDYES) return 3;
  }
  // The copy takes what the page saves now.
  if (!AskToSaveDockedPage()) return 3;
  if (!DirectoryExists(target) && !CreateDir(target)) {
    showError(errorBoxText("Помилка при створенні БД в даному каталозі:", target));
    return 3;
  }
  FormProgress->SetProgress(0);
  FormProgress->Show();
  bool copied = false;
  try {
    // Comes after the question about edits and before the copy, so the files are copied with the
    // pages closed.
    CloseAllPages();
    copied = CopyFolder(Data->DBPath, target, true, [] {
      if (FormProgress->progress() >= 100) FormProgress->SetProgress(0);
      FormProgress->SetProgress(FormProgress->progress() + 1);
      ProcessMessages();
    });
  } catch (...) {
    // The progress window stays on top of everything: it goes before the
    // error is reported.
    FormProgress->Close();
    throw;
  }
  FormProgress->Close();
  if (!copied) {
    showError(errorBoxText("Помилка при копіюванні БД до ", target));
    return 3;
  }
  // Reached only after a complete copy; until then DBPath stays on the source folder.
  Data->DBPath = target;
  PrepareDatabase();
  return 1;
}

}  // namespace prep
