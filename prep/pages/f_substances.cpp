/*
 * Runs an editable window over a left join of two DBF tables and writes back to the first of them
 * alone. BuildQuery turns the statement templates into real SQL, putting in quoted file paths and
 * the ordering line picked in ComboBoxSort, and opens QuerySub. Posted rows stay in the query's
 * cache until BitBtnApplyClick sends them through the statements of UpdateSQLpdk and builds the
 * query again. The same pick in ComboBoxSort decides which field Find searches. The constructor
 * leaves the query closed, so ShowSubstances calls Reopen before it shows the window.
 */
#include "prep/pages/f_substances.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <set>

#include "common/sqltext.h"
#include "prep/kit/actions.h"
#include "prep/kit/dat.h"
#include "prep/kit/datasets.h"
#include "prep/kit/widgets.h"
#include "prep/shell/f_main.h"
#include "runtime/text/format.h"
#include "runtime/text/strings.h"
#include "runtime/ui/controls.h"

namespace prep {

TFormSubstances* FormSubstances = nullptr;

using rt::data::DataSet;
using rt::data::DataSetState;
using rt::data::Field;
using rt::ui::qs;

// The index here is the item index of ComboBoxSort, so a new sort may go anywhere as long as its
// three parts stay together. The ordering line names a column by table alias, the search field by
// its name in the joined result: the fourth entry sorts by o.NAME_UKR but searches NAME_UKR_1.
const std::array<SubstanceSort, 8> SubstanceSorts = {{
    {"Код ГДК", " Order by PDK_CODE", "PDK_CODE"},
    {"Код 2-ТП", " Order by GR_OBLIK", "GR_OBLIK"},
    {"Назва речовини", " Order by s.NAME_UKR", "NAME_UKR"},
    {"Назва за 2-ТП", " Order by o.NAME_UKR", "NAME_UKR_1"},
    {"Технічна назва речовини", " Order by s.T_NAME_UKR", "T_NAME_UKR"},
    {"Назва речовини (рос.)", " Order by s.NAME", "NAME"},
    {"Назва за 2-ТП (рос.)", " Order by o.NAME", "NAME_1"},
    {"Технічна назва речовини (рос.)", " Order by s.T_NAME", "T_NAME"},
}};

namespace {

// Every field of PDK.DBF with every field of OBLIK.DBF by the accounting
// group; a name both have comes the second time with "_1". The last line is
// the ordering line of the chosen sort.
const char* const kQueryText =
    "SELECT s.*, o.*\n"
    "FROM PDK_BASE_FILE s LEFT JOIN OBLIK_BASE_FILE o ON s.gr_oblik = o.gr_oblik\n"
    " Order by PDK_CODE";

// The statements write PDK.DBF only: its seventeen fields shown in the grid,
// not GROUP, and none of the accounting groups' columns.
const char* const kModifyText =
    "UPDATE PDK_BASE_FILE SET PDK_CODE = :PDK_CODE, GR_OBLIK = :GR_OBLIK, NAME_UKR = :NAME_UKR, NAME = :NAME,\n"
    "  T_NAME_UKR = :T_NAME_UKR, T_NAME = :T_NAME, PDK_MAX = :PDK_MAX, PDK_DAY = :PDK_DAY, OBUV = :OBUV,\n"
    "  CLASS = :CLASS, RASTVOR = :RASTVOR, PLOTNOST = :PLOTNOST, TYPE = :TYPE, V_MAX = :V_MAX, V_MIN = :V_MIN,\n"
    "  INFO = :INFO, MARK = :MARK\n"
    "WHERE PDK_CODE = :OLD_PDK_CODE";
// Columns and parameters are matched by position, seventeen of each, so a column added to one list
// needs its parameter at the same place in the other, and a place in the UPDATE above.
const char* const kInsertText =
    "INSERT INTO PDK_BASE_FILE (PDK_CODE, GR_OBLIK, NAME_UKR, NAME, T_NAME_UKR, T_NAME, PDK_MAX, PDK_DAY, OBUV,\n"
    "  CLASS, RASTVOR, PLOTNOST, TYPE, V_MAX, V_MIN, INFO, MARK)\n"
    "VALUES (:PDK_CODE, :GR_OBLIK, :NAME_UKR, :NAME, :T_NAME_UKR, :T_NAME, :PDK_MAX, :PDK_DAY, :OBUV,\n"
    "  :CLASS, :RASTVOR, :PLOTNOST, :TYPE, :V_MAX, :V_MIN, :INFO, :MARK)";
// The OLD_ parameter carries the code the row had before editing.
const char* const kDeleteText = "DELETE FROM PDK_BASE_FILE WHERE PDK_CODE = :OLD_PDK_CODE";

// The name fields in the stored text form.
const char* const kNameFields[] = {"NAME", "NAME_UKR", "T_NAME", "T_NAME_UKR", "NAME_1", "NAME_UKR_1"};

// The placeholder of a reference base replaced by its path in double
// quotes, a quote inside the path doubled, so that whatever the reference
// folder is called the text stays one table reference.
void replaceBase(std::vector<std::string>& lines, const char* placeholder, const char* file) {
  // A folder D:\a"b gives D:\a""b\PDK.DBF here, and the next line puts the outer quotes around it.
  const std::string path = rt::text::replaceAll(Data->NSIPath + "\\" + file, "\"", "\"\"");
  common::ReplaceInSQL(lines, placeholder, "\"" + path + "\"");
}

std::vector<std::string> linesOf(const char* text) { return rt::text::split(text, '\n'); }

void setText(rt::data::StringList& list, const std::vector<std::string>& lines) {
  list.Clear();
  for (const auto& l : lines) list.Add(l);
}

}  // namespace

// The handlers capture this and belong to QuerySub, a member, so they cannot outlive the form.
TFormSubstances::TFormSubstances() : rt::ui::Form("FormSubstances") {
  SetCaption("Довідник речовин. Перед редагуванням даних зберігайте резервну копію PDK.DBF!");
  SetPosition(rt::ui::FormPosition::ScreenCenter);
  SetClientSize(1100, 620);
  QuerySub.Name = "QuerySub";
  // With cached updates a post changes memory only; the update object supplies the SQL for
  // ApplyUpdates, since the result of a join has no single table to write to.
  QuerySub.SetCachedUpdates(true);
  QuerySub.SetUpdateObject(&UpdateSQLpdk);
  QuerySub.AfterOpen = [this](DataSet&) { QuerySubAfterOpen(); };
  QuerySub.AfterInsert = [this](DataSet&) { QuerySubAfterInsert(); };
  QuerySub.BeforePost = [this](DataSet&) { QuerySubBeforePost(); };
  QuerySub.AfterPost = [this](DataSet&) { QuerySubAfterPost(); };
  DataSourceSub.SetDataSet(&QuerySub);

  auto* body = rt::ui::make<QWidget>(this, "PanelBody");
  client()->add(body, rt::ui::Align::Client);
  auto* v = new QVBoxLayout(body);
  auto* top = new QHBoxLayout();
  ComboBoxSort = rt::ui::make<QComboBox>(body, "ComboBoxSort");
  for (const auto& s : SubstanceSorts) ComboBoxSort->addItem(qs(s.Item));
  ComboBoxSort->setCurrentIndex(0);
  // Connected after the items are in: adding the first item already moves the index from -1 to 0,
  // and that signal would open the query while the form is still being built.
  connect(ComboBoxSort, &QComboBox::currentIndexChanged, this, [this] { ComboBoxSortChange(); });
  EditFind = rt::ui::make<QLineEdit>(body, "EditFind");
  EditFind->setMinimumWidth(220);
  ButtonFind = MakeButton(body, "ButtonFind", "знайти", [this] { ButtonFindClick(); });
  BitBtnApply = MakeButton(body, "BitBtnApply", "Зберегти", [this] { BitBtnApplyClick(); });
  top->addWidget(rt::ui::makeLabel(body, "Label1", "Сортування"));
  top->addWidget(ComboBoxSort);
  top->addSpacing(16);
  top->addWidget(rt::ui::makeLabel(body, "Label2", "Пошук"));
  top->addWidget(EditFind);
  top->addWidget(ButtonFind);
  top->addStretch(1);
  top->addWidget(BitBtnApply);
  v->addLayout(top);

  DBGrid = MakeGrid(body, "DBGrid", &DataSourceSub,
                    {{"PDK_CODE", "Код ГДК", 70},
                     {"GR_OBLIK", "Код 2-ТП", 70},
                     {"NAME_UKR", "Назва", 260},
                     {"NAME", "Назва (рос)", 260},
                     {"NAME_UKR_1", "Назва за 2-ТП", 220},
                     {"NAME_1", "Назва за 2-ТП (рос.)", 220},
                     {"T_NAME_UKR", "Тех. назва", 180},
                     {"T_NAME", "Тех. назва (рос.)", 180},
                     {"PDK_MAX", "Макс. ГДК", 80},
                     {"PDK_DAY", "Сер. доб. ГДК", 90},
                     {"OBUV", "ОБУВ", 70},
                     {"CLASS", "Клас", 45},
                     {"GROUP", "Група", 55},
                     {"POROG", "Пороговий викид", 110},
                     {"RASTVOR", "Розчинність", 90},
                     {"PLOTNOST", "Густина", 70},
                     {"TYPE", "Тип", 60},
                     {"V_MAX", "Вибух. інд. макс.", 110},
                     {"V_MIN", "Вибух. інд. мін.", 110},
                     {"INFO", "Дж. інформації", 100},
                     {"MARK", "Дод.інформація", 100}});
  rt::ui::fitColumnsToTitles(DBGrid);
  v->addWidget(DBGrid, 1);
  DBNavigator1 = new rt::ui::DBNavigator(body, "DBNavigator1");
  DBNavigator1->SetDataSource(&DataSourceSub);
  auto* bottom = new QHBoxLayout();
  bottom->addWidget(DBNavigator1);
  bottom->addStretch(1);
  v->addLayout(bottom);
}

// Members are destroyed in reverse order of declaration, so the data source and the update object
// go before QuerySub. Closing here lets the query shut down while both still exist.
TFormSubstances::~TFormSubstances() {
  if (QuerySub.Active()) QuerySub.Close();
}

bool TFormSubstances::BuildQuery() {
  try {
    if (QuerySub.Active()) QuerySub.Close();
    std::vector<std::string> lines = linesOf(kQueryText);
    replaceBase(lines, "PDK_BASE_FILE", "PDK.DBF");
    replaceBase(lines, "OBLIK_BASE_FILE", "OBLIK.DBF");
    // Drops the template's own ordering line, which must therefore stay the last one of
    // kQueryText. With no sort picked (index -1) nothing takes its place and the rows come
    // unordered.
    lines.pop_back();
    const int sort = ComboBoxSort->currentIndex();
    if (sort >= 0) lines.push_back(SubstanceSorts[static_cast<std::size_t>(sort)].OrderLine);
    setText(QuerySub.SQL, lines);
    // The three statements are filled in on each build because the reference folder's path is part
    // of their text.
    for (auto [list, text] : {std::pair{&UpdateSQLpdk.ModifySQL, kModifyText}, {&UpdateSQLpdk.InsertSQL, kInsertText},
                              {&UpdateSQLpdk.DeleteSQL, kDeleteText}}) {
      std::vector<std::string> statement = linesOf(text);
      replaceBase(statement, "PDK_BASE_FILE", "PDK.DBF");
      setText(*list, statement);
    }
    QuerySub.SetDatabaseName(Data->NSIPath);
    QuerySub.Open();
    return true;
  } catch (const std::exception&) {
    // A reference base that cannot be read leaves the book empty.
    if (QuerySub.Active()) QuerySub.Close();
    // The exception ends here without a message; the result is the one sign of failure.
    return false;
  }
}

bool TFormSubstances::Reopen() {
  if (QuerySub.Active()) QuerySub.Close();
  return BuildQuery();
}

void TFormSubstances::ComboBoxSortChange() { Reopen(); }

// Sets the conversion between stored and shown text on the fields of the freshly opened result.
// FindField lets a name that is missing from the result be passed over.
void TFormSubstances::QuerySubAfterOpen() {
  for (const char* name : kNameFields)
    if (Field* f = QuerySub.FindField(name)) {
      f->OnGetText = TData::FieldGetText;
      f->OnSetText = TData::FieldSetText;
    }
  // TYPE is converted for display but gets no handler for typed text.
  if (Field* f = QuerySub.FindField("TYPE")) f->OnGetText = TData::FieldGetText;
}

// The type of the searched field, not the look of the text, picks the comparison. On a numeric
// field "30" finds 30 and not 301, while on a name field "ам" finds a name starting with "Ам".
bool TFormSubstances::Find(const std::string& text) {
  const int sort = ComboBoxSort->currentIndex();
  if (!QuerySub.Active() || sort < 0 || text.empty()) return false;
  const Field* f = QuerySub.FindField(SubstanceSorts[static_cast<std::size_t>(sort)].SearchField);
  if (!f) return false;
  const bool code = rt::data::isNumericType(f->DataType());
  const std::optional<double> number = code ? rt::text::tryStrToFloatAnySeparator(text) : std::nullopt;
  // Text that is no number cannot equal a code, so the scan is not started.
  if (code && !number) return false;
  // RowValue reads rows by index without moving the cursor, so the grid stays where it is until a
  // match is found.
  for (int i = 0; i < QuerySub.RecordCount(); ++i) {
    const rt::data::Variant v = QuerySub.RowValue(i, *f);
    if (v.isNull()) continue;
    // Names are compared as they are shown, not in their stored form.
    const bool match = code ? v.kind() != rt::tables::ValueKind::String && v.asFloat() == *number
                            : v.kind() == rt::tables::ValueKind::String &&
                                  rt::text::startsWithNoCase(TData::DecodeStoredText(v.asString()), text);
    if (!match) continue;
    // Row indexes start at 0 and record numbers at 1: a match at i = 4 is record 5.
    QuerySub.SetRecNo(i + 1);
    return true;
  }
  return false;
}

void TFormSubstances::ButtonFindClick() { Find(rt::ui::us(EditFind->text())); }

void TFormSubstances::BitBtnApplyClick() {
  if (!QuerySub.Active()) return;
  // ApplyUpdates sends posted rows, so a row still being edited is posted first. If
  // QuerySubBeforePost refuses it, the Abort leaves this method before anything is written.
  if (QuerySub.State() == DataSetState::Edit || QuerySub.State() == DataSetState::Insert) QuerySub.Post();
  // A failure (PDK.DBF locked by another program) is reported by the error
  // policy and the edits stay in the cache.
  QuerySub.ApplyUpdates();
  // Opening again runs the join anew, so a changed GR_OBLIK brings the names of its new group and
  // the rows fall back into the chosen order.
  QuerySub.Close();
  BuildQuery();
}

// A new substance is proposed the code 99000 + the number of substances, or
// the next code above it that no substance has.
void TFormSubstances::QuerySubAfterInsert() {
  Field& code = QuerySub.FieldByName("PDK_CODE");
  std::set<double> taken;
  for (int i = 0; i < QuerySub.RecordCount(); ++i) {
    const rt::data::Variant v = QuerySub.RowValue(i, code);
    // Skips empty codes, which the row being inserted may still have.
    if (!v.isNull() && v.kind() != rt::tables::ValueKind::String) taken.insert(v.asFloat());
  }
  // With a record count of 250 the search starts at 99250; if 99250 and 99251 are taken, 99252 is
  // proposed. The set is finite, so the loop ends.
  double next = 99000.0 + QuerySub.RecordCount();
  while (taken.count(next)) next += 1;
  code.SetAsFloat(next);
}

void TFormSubstances::QuerySubBeforePost() {
  if (!QuerySub.FieldByName("PDK_CODE").IsNull()) return;
  ErrorBox("Недопустимий код речовини");
  // Abort stops the post and leaves the row in editing; the user has already been told why, so the
  // exception carries no text of its own.
  throw rt::data::Abort();
}

// Runs once the row is already in the cache, so unlike QuerySubBeforePost it comes too late to
// hold the post back.
void TFormSubstances::QuerySubAfterPost() { CheckDuplicate(QuerySub, {"PDK_CODE"}, "Дублікат по ключовим полям"); }

void CreateFormSubstances(ShellServices* services) {
  FormSubstances = new TFormSubstances();
  if (!services) return;
  // The callback captures nothing and reads the global when it is called, so it does nothing once
  // DestroyFormSubstances has cleared the pointer. Without services the form exists but gets no
  // callback.
  services->ShowSubstances = [] {
    if (!FormSubstances) return;
    FormSubstances->Reopen();
    FormSubstances->Show();
  };
}

void DestroyFormSubstances() {
  delete FormSubstances;
  FormSubstances = nullptr;
}

}  // namespace prep
