/*
 * Runs the generator's main window: a checklist of 25 documents, the choice of output format, the
 * database folder and the handling of errors. OpenDatabase settles the folder, links the data
 * modules and decides whether the last two documents are available. Generate then walks the
 * checked and enabled rows and hands each to MakeDocument, which picks the table, RTF or Word
 * route by row number and DocMode. CurDoc holds the row in progress, so that AppException can
 * report where a run broke off. Row numbers tie the list, the captions and the routes together.
 */
#include "docgen/main.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <array>

#include "common/fileops.h"
#include "common/tablebuild.h"
#include "common/ui/application.h"
#include "common/ui/completeness.h"
#include "common/ui/errors.h"
#include "common/ui/icons.h"
#include "common/ui/settingsform.h"
#include "docgen/dat.h"
#include "docgen/datw.h"
#include "docgen/settings.h"
#include "docgen/start.h"
#include "runtime/data/dataset.h"
#include "runtime/ui/application.h"
#include "runtime/ui/dialogs.h"

namespace docgen {

using namespace rt::ui;

TMainForm* MainForm = nullptr;

// The position is the document's number throughout this code: 0 to 22 are single table documents,
// 23 is the substantiation and 24 the permit. Inserting or reordering a caption means changing the
// tests against 23 in MakeDocument, Generate and OpenDatabase too.
const char* const kDocCaptions[25] = {
    "Титульний аркуш", "Таблиця 2.1",  "Таблиця 4.1",  "Таблиця 4.2",           "Таблиця 5.1",
    "Таблиця 5.2",     "Таблиця 5.3",  "Таблиця 6.1",  "Таблиця 6.2",           "Таблиця 6.3",
    "Таблиця 6.4",     "Таблиця 6.5",  "Таблиця 6.6",  "Таблиця 7.1",           "Таблиця 8.1",
    "Таблиця 9.1",     "Таблиця 9.2",  "Таблиця 10.1", "Таблиця 10.2",          "Таблиця 11.1",
    "Таблиця 12.1",    "Таблиця 13.1", "Таблиця 13.2", "ОБГРУНТУВАННЯ ВИКИДІВ", "ДОЗВІЛ НА ВИКИДИ"};

namespace {

// The DOZVIL files of a database whose data are complete for the documents.
constexpr std::array<std::string_view, 34> kCompleteFiles = {
    "BAL.DB",    "BEST.DB",   "CTRL.DB",  "DEV.DB",   "EQ.DB",     "EQR.DB",    "EST.DB",    "FILES.DB", "GEO.DB",
    "IND.DB",    "INV.DB",    "Kvart.DB", "MATER.DB", "MER.DB",    "OBJ.DB",    "OTH.DB",    "PRO.DB",   "PRPL.DB",
    "REF.DB",    "RESUME.DB", "SUB.DB",   "SZZ.DB",   "UmDozV.DB", "VikPal.DB", "ZachNS.DB", "VIBR.DB",  "VIBRS.DB",
    "ZachNS.MB", "ISTZV.DB",  "MER.MB",   "ZAHC.MB",  "T81.DB",    "T9X.DB",    "T12.DB"};

// Shows a box with one OK button and the error icon. AppException calls it twice in a row where a
// second box carries the details.
void errorBox(std::string_view text, std::string_view title = "Помилка") {
  MessageBox(text, title, MB_OK | MB_ICONERROR);
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The decorative picture beside the list: a workbook and a document.
class DocumentsPicture : public QWidget {
 public:
  // The drawing uses fixed coordinates that reach x 140 and y 112, so the size is fixed at 150 by
  // 120 to keep it from being cut off.
  explicit DocumentsPicture(QWidget* parent) : QWidget(parent) {
    setObjectName("Image1");
    setFixedSize(150, 120);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The workbook: a grid with a green header.
    p.setPen(QColor(80, 110, 80));
    p.setBrush(Qt::white);
    const QRectF sheet(10, 20, 80, 90);
    p.drawRect(sheet);
    // Starts half a pixel inside the sheet and ends at y 34.5, so the fill leaves the outline and
    // the first row line at y 35 visible.
    p.fillRect(QRectF(10.5, 20.5, 79, 14), QColor(90, 160, 90));
    // Five row lines, at y 35, 50, 65, 80 and 95, and below them two column lines at x 37 and 64.
    for (int i = 1; i < 6; ++i) p.drawLine(QLineF(10, 20 + 15 * i, 90, 20 + 15 * i));
    for (int i = 1; i < 3; ++i) p.drawLine(QLineF(10 + 27 * i, 20, 10 + 27 * i, 110));
    // The document over it: a folded page with lines of text.
    QPolygonF page{{60, 10}, {128, 10}, {140, 22}, {140, 112}, {60, 112}};
    p.setPen(QColor(60, 80, 130));
    p.setBrush(QColor(250, 252, 255));
    p.drawPolygon(page);
    // The two lines close the cut corner of the polygon into a triangle, which reads as the folded
    // page corner.
    p.drawLine(QLineF(128, 10, 128, 22));
    p.drawLine(QLineF(128, 22, 140, 22));
    p.setPen(QColor(120, 140, 190));
    // Six text lines from y 32 to 92. The third and the sixth stop at x 110 instead of 132, like
    // the last lines of paragraphs.
    for (int i = 0; i < 6; ++i) p.drawLine(QLineF(68, 32 + 12 * i, i % 3 == 2 ? 110 : 132, 32 + 12 * i));
  }
};

}  // namespace

TMainForm::TMainForm() : GeneratorWindow("Тарса 6", "Вихідні таблиці") {
  buildPage();
  resize(857, 554);
}

TMainForm::~TMainForm() = default;

void TMainForm::SettingsCommand() { FormSettings->ShowModal(); }

void TMainForm::AboutCommand() { FormAbout->ShowModal(); }

void TMainForm::buildPage() {
  // Created without a parent: Qt gives the layout its owner when it is added to page() at the end,
  // while the widgets belong to TabSheet1 from the start.
  auto* body = new QHBoxLayout();
  CheckListBoxDocs = make<QListWidget>(TabSheet1, "CheckListBoxDocs");
  setBackground(CheckListBoxDocs, kStatusSkyBlue);
  setFontStyle(CheckListBoxDocs, true);
  for (const char* caption : kDocCaptions) {
    // Passing the list to the constructor appends the item and makes the list its owner, so rows
    // come in the order of kDocCaptions.
    auto* item = new QListWidgetItem(qs(caption), CheckListBoxDocs);
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setCheckState(Qt::Unchecked);
  }
  CheckListBoxDocs->setMinimumWidth(260);
  // Follows the current row, not the mouse, so the description also changes when the user moves
  // with the arrow keys.
  connect(CheckListBoxDocs, &QListWidget::currentRowChanged, this, guard([this](int) { CheckListBoxDocsClick(); }));
  body->addWidget(CheckListBoxDocs, 1);

  auto* right = new QVBoxLayout();
  MemoInfo = common::ui::MakeMemoInfo(TabSheet1);
  right->addWidget(MemoInfo, 1);

  auto* formatRow = new QHBoxLayout();
  GroupFormat = new RadioGroup(TabSheet1, "GroupFormat", " Формат вихідних документів ");
  // The order matters: RTF first and Word second, the same order as values 0 and 1 of DocMode in
  // MakeDocument.
  GroupFormat->SetItems({"Excel + RTF (рекомендов.)", "Excel + Word DOC"});
  GroupFormat->setToolTip(
      qs("RTF формат формується без участі Word (крім етапу конвертації таблиць), а тому швидше. Однак розмір файлу "
         "більше. Після формування його можна за бажанням зберегти у форматі DOC або будь-якому іншому."));
  connect(GroupFormat, &RadioGroup::itemClicked, this, guard([this](int) { GroupFormatClick(); }));
  formatRow->addWidget(GroupFormat, 1);
  Image1 = new DocumentsPicture(TabSheet1);
  formatRow->addWidget(Image1);
  right->addLayout(formatRow);

  ButtonCont = make<QPushButton>(TabSheet1, "ButtonCont", qs("Зміст обгрунтування ..."));
  connect(ButtonCont, &QPushButton::clicked, this, guard([this](bool) { ButtonContClick(); }));
  right->addWidget(ButtonCont);

  PanelSources = new Panel(TabSheet1, "PanelSources");
  PanelSources->SetBevel(Bevel::Lowered);
  auto* sourcesHolder = new QWidget(PanelSources);
  // The panel aligns its children itself, so the source range sits in a holder widget that fills
  // the panel and carries an ordinary row layout.
  PanelSources->layoutAlign()->add(sourcesHolder, Align::Client);
  auto* sources = new QHBoxLayout(sourcesHolder);
  sources->addWidget(makeLabel(sourcesHolder, "Label2", "джерела"));
  sources->addWidget(makeLabel(sourcesHolder, "Label3", "з"));
  EditSrcFrom = make<QLineEdit>(sourcesHolder, "EditSrcFrom");
  EditSrcFrom->setMaximumWidth(70);
  sources->addWidget(EditSrcFrom);
  sources->addWidget(makeLabel(sourcesHolder, "Label4", "по"));
  EditSrcTo = make<QLineEdit>(sourcesHolder, "EditSrcTo");
  EditSrcTo->setMaximumWidth(70);
  sources->addWidget(EditSrcTo);
  sources->addStretch(1);
  right->addWidget(PanelSources);

  right->addLayout(commandRow());

  body->addLayout(right, 2);
  page()->addLayout(body, 1);
}

void TMainForm::FormShow() {
  GeneratorWindow::FormShow();
  // The contents dialog comes with its own unit.
  ButtonCont->setEnabled(static_cast<bool>(Services.ShowContents));
}

void TMainForm::FormClose() {
  Data->Closing = true;
  Data->CloseInterNDI();
}

// --- the document list ----------------------------------------------------------

bool TMainForm::DocEnabled(int i) const { return common::ui::ItemEnabled(CheckListBoxDocs, i); }

// QListWidget returns null for a row outside the list, and such a row counts as not checked.
bool TMainForm::DocChecked(int i) const {
  const QListWidgetItem* item = CheckListBoxDocs->item(i);
  return item && item->checkState() == Qt::Checked;
}

void TMainForm::SetDocEnabled(int i, bool enabled) { common::ui::SetItemEnabled(CheckListBoxDocs, i, enabled); }

void TMainForm::CheckListBoxDocsClick() {
  MemoInfo->clear();
  const int index = CheckListBoxDocs->currentRow();
  // The row is -1 when nothing is current, and Descriptions may be shorter than the list. In both
  // cases the memo stays empty.
  if (index >= 0 && index < static_cast<int>(Descriptions.size()))
    MemoInfo->appendPlainText(qs(Descriptions[static_cast<std::size_t>(index)]));
}

// Disabled rows are left alone, so documents the open database cannot supply do not get checked.
void TMainForm::BitBtnCheckAllClick() {
  for (int i = 0; i < CheckListBoxDocs->count(); ++i)
    if (DocEnabled(i)) CheckListBoxDocs->item(i)->setCheckState(Qt::Checked);
}

// Unlike checking all, this also reaches disabled rows, so a mark set before a row was disabled
// can be removed.
void TMainForm::BitBtnClearAllClick() {
  for (int i = 0; i < CheckListBoxDocs->count(); ++i) CheckListBoxDocs->item(i)->setCheckState(Qt::Unchecked);
}

// The settings are saved at the click itself, without waiting for the settings dialog or the end
// of the program.
void TMainForm::GroupFormatClick() { FormSettings->SaveSettings(); }

void TMainForm::ButtonContClick() {
  if (Services.ShowContents) Services.ShowContents();
}

// --- the generation run -----------------------------------------------------------

void TMainForm::MakeDocument(int i) {
  // Table documents take the same path in both formats; DocMode matters only for rows 23 and 24.
  if (i < 23) {
    Data->MakeTableDocument(i);
    return;
  }
  const bool bases = i == 23;
  if (Data->DocMode == 0) {
    if (bases) {
      // The RTF builders are optional hooks, and one that is not installed is passed over
      // silently.
      if (Services.RtfBuildBases) Services.RtfBuildBases();
    } else {
      // One row yields two documents here: the permit and then the application for it.
      if (Services.RtfBuildPermit) Services.RtfBuildPermit();
      if (Services.RtfBuildApplication) Services.RtfBuildApplication();
    }
  } else if (Data->DocMode == 1) {
    bases ? DataW->MakeBasesDoc() : DataW->MakePermitDocs();
  }
}

bool TMainForm::Generate() {
  // Stays -1 outside a document. When one throws, the reset at the end is not reached, so CurDoc
  // still names the failed row for AppException.
  CurDoc = -1;
  bool any = false;
  // Stops at the first checked row. Disabled rows count too, so a run with only such rows checked
  // makes nothing and still returns true.
  for (int i = 0; i < CheckListBoxDocs->count() && !any; ++i) any = DocChecked(i);
  if (!any) {
    errorBox("Не вибраний документ для формування");
    return false;
  }
  setScreenCursor(Cursor::HourGlass);
  // Lets the wait cursor and pending repaints show before the long work starts.
  ProcessMessages();
  // Nothing may start another run or change what this one reads inside it.
  const CommandsOff commandsOff(*this, {ButtonCont, GroupFormat, EditSrcFrom, EditSrcTo});

  for (int i = 0; i < 25 && i < CheckListBoxDocs->count(); ++i) {
    // A disabled item is one whose tables the open database lacks.
    if (!DocChecked(i) || !DocEnabled(i)) continue;
    FormProgress->SetInfo(kDocCaptions[i]);
    CurDoc = i;
    MakeDocument(i);
    // Only the two large documents clear the progress form's lower text lines and hide it here;
    // after a table document the form is left as it is.
    if (i >= 23) {
      FormProgress->SetSubInfo("");
      FormProgress->SetSubSubInfo("");
      FormProgress->Hide();
    }
  }
  CurDoc = -1;
  setScreenCursor(Cursor::Default);
  ProcessMessages();
  return true;
}

void TMainForm::N1Click() {
  Data->CloseInterNDI();
  common::ui::Terminate();
}

// --- the database folder ----------------------------------------------------------------

int TMainForm::OpenDatabase() {
  std::string chosen;
  // Any result other than OK goes back to the caller unchanged, with nothing touched. The other
  // results are 3 when the working table cannot be opened and 1 when the database is open.
  if (const int result = FormOpen->ChooseDatabase(Data->DBPath, chosen); result != mrOk) return result;
  // The working substance table is made or opened in the chosen folder
  // first: a folder where it can be neither is not opened, and the open
  // database stays as it was.
  const std::string previous = Data->DBPath;
  // Set before the call because OpenInterNDI takes no path of its own; the previous path is put
  // back if it fails.
  Data->DBPath = chosen;
  if (!Data->OpenInterNDI()) {
    Data->DBPath = previous;
    errorBox("Не вдалося створити або відкрити робочу таблицю INTNDI.DB у каталозі\n" + chosen + "\nБД не відкрита.");
    return 3;
  }
  EditDBPath->setText(qs(chosen));
  // Done only after the working table has opened, so a refused folder never reaches the linked
  // modules.
  LinkDataModules();

  // Complete enables rows 23 and 24 and Incomplete disables them. TablesMissing only shows its
  // message, so the two rows keep the state they had before.
  switch (common::ui::TestPreparedData(Data->DBPath, kCompleteFiles)) {
    case common::ui::PreparedData::TablesMissing:
      ShowStatus(kStatusYellow,
                 "Не знайдені деякі таблиці Тарси 6 Х. Встановіть останню версію Тарси 6 Х та відкрийте в ній БД для "
                 "створення цих таблиць.");
      break;
    case common::ui::PreparedData::Complete:
      ShowStatus(kStatusSkyBlue, "Тарса 6 Х встановлена, її БД знайдена");
      if (CheckListBoxDocs->count() > 23) {
        SetDocEnabled(23, true);
        SetDocEnabled(24, true);
      }
      break;
    case common::ui::PreparedData::Incomplete:
      ShowStatus(QApplication::palette().color(QPalette::Button),
                 "Остання версія Тарсы 6 Х НЕ встановлена або її БД НЕ створена");
      if (CheckListBoxDocs->count() > 23) {
        SetDocEnabled(23, false);
        SetDocEnabled(24, false);
      }
      break;
  }

  FormSettings->LoadObjectClass();
  // Zero means the database has no class yet. The user is asked once and the answer is written to
  // the ini file in the database folder, where later openings can find it.
  if (Data->ObjHazardClass == 0) {
    Data->ObjHazardClass = ObjHazardDialog->AskClass();
    common::ui::WriteObjectClass(Data->DBPath + "\\" + IniName, Data->ObjHazardClass);
  }
  // Comes last, when the path, the linked modules and the object class are all settled.
  if (Services.FillDefaults) Services.FillDefaults();
  return 1;
}

// --- errors -------------------------------------------------------------------------------

void TMainForm::AppException(const std::exception& e) {
  // An exception that leaves Generate skips its own cursor reset, so the wait cursor is removed
  // here before any box appears.
  setScreenCursor(Cursor::Default);
  // An operation abandoned on purpose says nothing.
  if (dynamic_cast<const rt::data::Abort*>(&e)) return;
  const std::string message = e.what();
  const std::string_view subject = common::ui::ErrorSubject(message);
  // A mistyped number is the user's to correct, so the program goes on after the message. The
  // cases further down that show a box all end it.
  if (contains(subject, "is not a valid floating")) {
    errorBox("Введене невірне значення.");
    return;
  }
  // A drive that is not ready: dropped (the drive list holds mounted file
  // systems only).
  if (contains(subject, "I/O error 21")) return;
  if (const auto file = common::ui::MissingTableFile(message)) {
    errorBox("База даних пошкоджена.");
    // The text after "File:" of the message, the blank after it included.
    errorBox("Не знайдено файл :  " + *file, "Помилка БД");
  } else if (contains(subject, "GR_OBLIK")) {
    errorBox("База речовин пошкоджена. Перевстановіть Тарсу 6 Х");
  } else {
    errorBox("Помилка програми.");
    // The row number follows the message: a failure in table 9.2 ends in "::16", and one outside a
    // generation run in "::-1".
    errorBox(message + "::" + std::to_string(CurDoc), "Надішліть копію екрана з цим вікном");
  }
  EndProgram();
}

// Closes the working table before asking the application to stop, the same order as in N1Click.
void TMainForm::EndProgram() {
  Data->CloseInterNDI();
  common::ui::Terminate();
}

}  // namespace docgen
