/*
 * Builds the page of the main window, opens and tests a database folder, checks what the user
 * chose and starts the run that writes the document. The folder and the object class live in Data,
 * and both the offered file name and the generation command read them from there, so a database
 * has to be chosen first. The generation command passes its checks in order, copies folder, name
 * and format into Generator and then calls the hook in Data that holds the run. Errors reach one
 * handler, which picks a message by the error's text and ends the program when it recognises
 * nothing.
 */
#include "xmlgen/main.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <array>
#include <fstream>

#include "common/fileops.h"
#include "common/tablebuild.h"
#include "common/ui/application.h"
#include "common/ui/completeness.h"
#include "common/ui/errors.h"
#include "common/ui/icons.h"
#include "common/ui/settingsform.h"
#include "runtime/data/types.h"
#include "runtime/text/codepage.h"
#include "runtime/ui/application.h"
#include "runtime/ui/dialogs.h"
#include "xmlgen/dat.h"
#include "xmlgen/generator.h"
#include "xmlgen/settings.h"
#include "xmlgen/start.h"

namespace xmlgen {

using namespace rt::ui;

TMainForm* MainForm = nullptr;

namespace {

// The DOZVIL files of a database whose data are complete for the XML document.
constexpr std::array<std::string_view, 35> kCompleteFiles = {
    "BAL.DB",  "BEST.DB",   "CTRL.DB",  "DEV.DB",   "EQ.DB",     "EQR.DB",    "EST.DB",    "FILES.DB", "GEO.DB",
    "IND.DB",  "INV.DB",    "Kvart.DB", "MATER.DB", "MER.DB",    "OBJ.DB",    "OTH.DB",    "PRO.DB",   "PRPL.DB",
    "REF.DB",  "RESUME.DB", "SUB.DB",   "SZZ.DB",   "UmDozV.DB", "VikPal.DB", "ZachNS.DB", "VIBR.DB",  "VIBRS.DB",
    "ISTV.DB", "ZachNS.MB", "ISTZV.DB", "MER.MB",   "ZAHC.MB",   "T81.DB",    "T9X.DB",    "T12.DB"};

// The documents of the hidden list: the keys of TEMPXML.INI [INFOXML].
constexpr const char* kDocuments[6] = {"invent.xml",  "oneTpAir.xml", "pod2.xml",
                                       "quarter.xml", "year.xml",     "bases.xml"};

void errorBox(std::string_view text, std::string_view title = "Помилка") {
  MessageBox(text, title, MB_OK | MB_ICONERROR);
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The last component of a folder and the one above it.
std::string lastComponent(const std::string& folder, int up = 0) {
  // Each turn drops trailing separators and then splits at the last remaining one, so
  // "D:\bases\obj1\" gives "obj1" for up 0 and "bases" for up 1.
  std::string s = folder;
  for (int i = 0;; ++i) {
    while (!s.empty() && (s.back() == '/' || s.back() == '\\')) s.pop_back();
    const auto slash = s.find_last_of("/\\");
    // A path without any separator is itself the last component and is returned whole.
    if (i == up) return slash == std::string::npos ? s : s.substr(slash + 1);
    // The path has run out before the wanted level was reached: the result is empty.
    if (slash == std::string::npos) return {};
    // Cuts the separator off with the component. If it was doubled, the loop at the top of the
    // next turn strips the rest.
    s.resize(slash);
  }
}

// Whether a line of the compatibility log (cp1251) holds an incompatibility.
bool logHasError(const std::string& path) {
  // A log that cannot be opened yields no lines and so counts as having no error; Generate tests
  // for the file's existence before it asks here.
  std::ifstream in(common::RealPath(path), std::ios::binary);
  std::string line;
  // Binary reading leaves the CR at the end of each line, which does not disturb a search for a
  // part of the line. The marker is UTF-8 in the source, so the line is converted before the
  // comparison.
  while (std::getline(in, line))
    if (contains(rt::text::toUtf8(line, rt::text::CodePage::CP1251), "НЕСУМІСНА ПОМИЛКА")) return true;
  return false;
}

}  // namespace

std::string OfferedFileName(const std::string& dbPath, int objHazardClass) {
  std::string name = lastComponent(dbPath);
  // The comparison is exact, letter case included. "D:\base\tarsa.dat" with class 2 gives
  // "base_2", while "D:\base" gives "base_2" directly.
  if (name == "tarsa.dat") name = lastComponent(dbPath, 1);
  return name + "_" + std::to_string(objHazardClass);
}

std::string RefusedFileName(const std::string& name) {
  if (name.empty()) return "Не вказане ім'я файла.";
  // The name is later joined to the path of the xml folder, so anything that could lead out of
  // that folder is refused. The ".." test matches anywhere: "a..b" is refused too, while a single
  // dot passes.
  if (contains(name, "/") || contains(name, "\\") || contains(name, ".."))
    return "Ім'я файла не може містити \"/\", \"\\\" або \"..\": файл записується лише в каталог xml бази даних.";
  return {};
}

// The base class has to be constructed first: buildPage puts its components on TabSheet1, which is
// not made here, and uses the base's command row.
TMainForm::TMainForm() : GeneratorWindow("Тарса XML", "Документи XML") {
  setSimpleText(StatusBar, "Тарса 6 Х встановлена");
  buildPage();
  resize(640, 460);
}

TMainForm::~TMainForm() = default;

void TMainForm::SettingsCommand() { FormSettings->ShowModal(); }

void TMainForm::AboutCommand() { FormAbout->ShowModal(); }

void TMainForm::buildPage() {
  auto* body = new QHBoxLayout();
  PanelFormat = new Panel(TabSheet1, "PanelFormat");
  PanelFormat->SetBevel(Bevel::Lowered);
  auto* formatHolder = new QWidget(PanelFormat);
  PanelFormat->layoutAlign()->add(formatHolder, Align::Client);
  auto* format = new QVBoxLayout(formatHolder);
  RadioButtonOld = make<QRadioButton>(formatHolder, "RadioButtonOld", qs("старий формат"));
  RadioButtonNew = make<QRadioButton>(formatHolder, "RadioButtonNew", qs("новий формат"));
  // A click on the button already checked changes nothing.
  connect(RadioButtonOld, &QRadioButton::toggled, this, guard([this](bool on) {
            // toggled also fires for the button that loses its check. The test on the new state
            // lets just the newly checked button act, so one change of format calls ShowFormat
            // once.
            if (on) RadioButtonOldClick();
          }));
  connect(RadioButtonNew, &QRadioButton::toggled, this, guard([this](bool on) {
            if (on) RadioButtonNewClick();
          }));
  format->addWidget(RadioButtonOld);
  format->addWidget(RadioButtonNew);
  LabelWarning = makeLabel(formatHolder, "LabelWarning",
                           "УВАГА!\nПеред формуванням XML-файлу \nвкрай бажано запустити \nпроцедуру перевірки "
                           "сумісності \nданих в Тарсі 6X+ та \nпереконатися у відсутності \nпомилок сумісності.");
  SetFontColor(LabelWarning, QColor(160, 0, 0));
  format->addSpacing(8);
  format->addWidget(LabelWarning);
  format->addStretch(1);
  body->addWidget(PanelFormat);

  auto* right = new QVBoxLayout();
  MemoInfo = common::ui::MakeMemoInfo(TabSheet1);
  right->addWidget(MemoInfo, 1);
  auto* nameRow = new QHBoxLayout();
  LabelFileName = makeLabel(TabSheet1, "LabelFileName", "Им'я файла:");
  EditFileName = make<QLineEdit>(TabSheet1, "EditFileName");
  LabelXml = makeLabel(TabSheet1, "LabelXml", ".xml");
  nameRow->addWidget(LabelFileName);
  nameRow->addWidget(EditFileName, 1);
  nameRow->addWidget(LabelXml);
  right->addLayout(nameRow);
  // Their handlers tick and clear the document list, which stays hidden on this page.
  BitBtnCheckAll->setEnabled(false);
  BitBtnClearAll->setEnabled(false);
  right->addLayout(commandRow());
  body->addLayout(right, 1);
  page()->addLayout(body, 1);

  // The documents of the list, never shown: only the substantiation can be
  // made.
  CheckListBoxDocs = make<QListWidget>(TabSheet1, "CheckListBoxDocs");
  // The row number is the document's identity elsewhere: it indexes Descriptions, and row 5,
  // "bases.xml", is the one that OpenDatabase enables and CheckListBoxDocsClick names. Reordering
  // kDocuments would break both.
  for (const char* document : kDocuments) {
    auto* item = new QListWidgetItem(qs(document), CheckListBoxDocs);
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setCheckState(Qt::Unchecked);
  }
  CheckListBoxDocs->hide();
  // Connected after the rows are in, so filling the list cannot call the handler while the page is
  // still being built.
  connect(CheckListBoxDocs, &QListWidget::currentRowChanged, this, guard([this](int) { CheckListBoxDocsClick(); }));
}

bool TMainForm::DocEnabled(int i) const { return common::ui::ItemEnabled(CheckListBoxDocs, i); }

void TMainForm::SetDocEnabled(int i, bool enabled) { common::ui::SetItemEnabled(CheckListBoxDocs, i, enabled); }

// --- the document and its file name ------------------------------------------------

void TMainForm::ShowFormat(bool newFormat) {
  MemoInfo->setPlainText(qs(newFormat ? "Обгрунтування викидів (формат з технологічними нормативами)"
                                      : "Обгрунтування викидів (формат без технологічних нормативів)"));
  // Replaces whatever stands in the box, a name typed by the user included, each time the format
  // changes.
  EditFileName->setText(qs(OfferedFileName(Data->DBPath, Data->ObjHazardClass)));
}

void TMainForm::RadioButtonOldClick() { ShowFormat(false); }
void TMainForm::RadioButtonNewClick() { ShowFormat(true); }

void TMainForm::CheckListBoxDocsClick() {
  const int index = CheckListBoxDocs->currentRow();
  // The row is -1 when nothing is selected. The upper bound is taken from Descriptions, not from
  // the list, because that is what gets indexed below.
  if (index < 0 || index >= static_cast<int>(Descriptions.size())) {
    MemoInfo->setPlainText(qs("(Документ не вибраний)"));
    EditFileName->clear();
    return;
  }
  MemoInfo->setPlainText(qs(Descriptions[static_cast<std::size_t>(index)]));
  // Row 5 is the substantiation, the one document with an offered name; choosing another row
  // empties the box, and RefusedFileName then rejects the empty name.
  if (index == 5)
    EditFileName->setText(qs(lastComponent(Data->DBPath) + "_" + std::to_string(Data->ObjHazardClass)));
  else
    EditFileName->clear();
}

void TMainForm::BitBtnCheckAllClick() {
  for (int i = 0; i < CheckListBoxDocs->count(); ++i) CheckListBoxDocs->item(i)->setCheckState(Qt::Checked);
}

void TMainForm::BitBtnClearAllClick() {
  for (int i = 0; i < CheckListBoxDocs->count(); ++i) CheckListBoxDocs->item(i)->setCheckState(Qt::Unchecked);
}

void TMainForm::N1Click() {
  Data->CloseInterNDI();
  Data->CloseTableXML();
  common::ui::Terminate();
}

// --- the database folder ----------------------------------------------------------------

int TMainForm::OpenDatabase() {
  std::string chosen;
  // Any result but mrOk goes back to the caller before Data is touched, so the database opened
  // earlier stays in force.
  if (const int result = FormOpen->ChooseDatabase(Data->DBPath, chosen); result != mrOk) return result;
  Data->DBPath = chosen;
  EditDBPath->setText(qs(chosen));
  // Made when missing and left in the folder; failures are not reported.
  Data->OpenInterNDI();
  Data->CloseInterNDI();
  Data->OpenTableXML();
  Data->CloseTableXML();

  // The result changes the status bar and the state of row 5, not the outcome: a folder with
  // missing or incomplete tables is still opened and reported as accepted.
  const common::ui::PreparedData state = common::ui::TestPreparedData(Data->DBPath, kCompleteFiles);
  switch (state) {
    case common::ui::PreparedData::TablesMissing:
      ShowStatus(kStatusYellow,
                 "Не знайдені деякі таблиці Тарси 6 Х. Встановіть останню версію Тарси 6 Х та відкрийте в ній БД для "
                 "створення цих таблиць.");
      break;
    case common::ui::PreparedData::Incomplete:
      ShowStatus(kStatusRed, "Остання версія Тарси 6 Х НЕ встановлена або її БД НЕ створена");
      break;
    case common::ui::PreparedData::Complete:
      ShowStatus(kStatusMoneyGreen, "Тарса 6 Х встановлена, її БД знайдена");
      break;
  }
  SetDocEnabled(5, state == common::ui::PreparedData::Complete);

  FormSettings->LoadObjectClass();
  CheckListBoxDocsClick();
  // Class 0 means that none is set yet. The answer is kept in Data for this session and written to
  // the settings file in the database folder.
  if (Data->ObjHazardClass == 0) {
    Data->ObjHazardClass = ObjHazardDialog->AskClass();
    common::ui::WriteObjectClass(Data->DBPath + "\\" + IniName, Data->ObjHazardClass);
  }
  return 1;
}

// --- the generation command -----------------------------------------------------------------

bool TMainForm::Generate() {
  // Shows up in the error boxes as the prefix of the message, which tells an error after the first
  // generation command from one before it.
  CurDoc = -1;
  // Numbers are written with "." for the whole command, and the separator
  // comes back however it ends.
  const RunDecimalPoint point;
  // buildPage checks neither button, so after start the user has to pick a format before anything
  // can be generated.
  if (!RadioButtonOld->isChecked() && !RadioButtonNew->isChecked()) {
    errorBox("Не вибраний документ для формування");
    return false;
  }
  // Read once: the string that passes the check is the same one that goes into Generator as the
  // file name.
  const std::string name = us(EditFileName->text());
  if (const std::string refused = RefusedFileName(name); !refused.empty()) {
    errorBox(refused);
    return false;
  }
  FormProgress->SetInfo(name + ".xml");
  const std::string log = Data->DBPath + "\\DOZVIL\\CHECK.TXT";
  // Three cases: a missing log and a log with the marker each ask, and any answer but Yes leaves
  // with false before Generator has been changed; a log without the marker goes on without a
  // question.
  if (!common::FileExists(log)) {
    if (MessageBox("Не знайдено файл з результатами перевірки сумісності введених даних по об'єкту зі схемою XML.\n"
                   "Рекомендовано попередньо виконувати перевірку сумісності у програмі Тарса 6 X+ для уникнення "
                   "можливих помилок.\n"
                   "Продовжити формувати файл (не рекомендується)?",
                   "Сумісність XML", MB_YESNO) != IDYES)
      return false;
  } else if (logHasError(log)) {
    if (MessageBox("Файл з результатами перевірки сумісності введених даних показав наявність помилок.\n"
                   "Рекомендовано їх усунути та повторити перевірку сумісності у програмі Тарса 6 X+.\n"
                   "Продовжити формувати файл (НЕ РЕКОМЕНДУЄТЬСЯ)?",
                   "Сумісність XML", MB_YESNO) != IDYES)
      return false;
  }
  // The run takes its format and progress window from Generator rather than from this window, so
  // these fields must be filled before the hook is called.
  Generator.DBPath = Data->DBPath;
  Generator.FileName = name;
  Generator.NewFormat = RadioButtonNew->isChecked();
  Generator.FormProgress = FormProgress;
  // One run at a time: the commands wait until it ends.
  const CommandsOff commandsOff(*this, {PanelFormat, EditFileName});
  // BindRun puts the run into this hook. The call returns when the run has ended, and the run
  // reports its own outcome in boxes, so the true below means that the checks were passed, not
  // that a document was written.
  if (Data->GenerateBasesDocument) Data->GenerateBasesDocument(*Data);
  setScreenCursor(Cursor::Default);
  // Handles the events that gathered during the run while commandsOff is still in scope; its
  // destructor runs after this, when the method returns.
  ProcessMessages();
  return true;
}

// --- errors -------------------------------------------------------------------------------

void TMainForm::AppException(const std::exception& e) {
  // Comes before the test for Abort, since an abandoned operation can leave a busy cursor behind
  // just as a failed one can.
  setScreenCursor(Cursor::Default);
  // An operation abandoned on purpose says nothing.
  if (dynamic_cast<const rt::data::Abort*>(&e)) return;
  const std::string message = e.what();
  const std::string_view subject = common::ui::ErrorSubject(message);
  // For a message "x" this gives "0::x" before the first generation command and "-1::x" after it.
  const std::string numbered = std::to_string(CurDoc) + "::" + message;
  // The first test that fits decides, so the order counts: a message about a missing table file
  // that also mentions GR_OBLIK is reported as a missing file.
  if (contains(subject, "is not a valid floating")) {
    errorBox("Введене неправильне значення.");
  } else if (const auto file = common::ui::MissingTableFile(message)) {
    errorBox("База даних пошкоджена.");
    // The text after "File:" of the message, the blank after it included.
    errorBox("Не знайдено файл :  " + *file, "Помилка БД");
    if (contains(subject, "APKX"))
      errorBox("Для даної групи об'єктів обов'язково слід сформувати таблицю \"Потоки коштів\" в Тарсі 6 Х+",
               "Помилка БД");
  } else if (contains(subject, "GR_OBLIK")) {
    errorBox(message + "База речовин пошкоджена. Перевстановіть Тарсу 6 Х");
  } else if (contains(subject, "field name") || common::ui::IsMissingFieldError(message)) {
    errorBox(
        "Не знайдено поле таблиці. Можливо, БД не була успішно оновлена до останньої версії (відкрийте БД у Тарсі 6 "
        "Х+ тої ж версії, що і Тарса XML).");
    errorBox(numbered, "Надішліть копію екрану з цим вікном");
  } else {
    // Nothing above recognised the error. This is the one branch that closes the tables and ends
    // the program; after the others the window stays usable.
    errorBox("Помилка програми");
    errorBox(numbered, "Надішліть копію екрану з цим вікном");
    Data->CloseInterNDI();
    Data->CloseTableXML();
    common::ui::Terminate();
  }
}

}  // namespace xmlgen
