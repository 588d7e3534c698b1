/*
 * Keeps a page's table of emission sources in step with a companion table: it builds or rebuilds
 * IST.DB from ISTOCHN.DBF, lets the user edit it in a grid, and can write it back. Both directions
 * follow one pattern, in which ReplaceTable hands over the path of a new table, plain columns are
 * copied row by row, and FormVibrFill then works out the rest by rules. Rows are matched by
 * ISTOCHN throughout, so that number must be set and positive. TabIstochn and QueryTabIstochn are
 * shared by the build, the fill commands and the export, so each command points, opens and closes
 * them itself. The page is closed before its table is rebuilt.
 */
#include "prep/emissions/f_ist.h"

#include <algorithm>
#include <cmath>

#include "common/layouts.h"
#include "prep/emissions/f_vibrfill.h"
#include "prep/kit/actions.h"
#include "prep/kit/dat.h"
#include "prep/kit/datasets.h"
#include "prep/kit/f_select.h"
#include "prep/kit/fileops.h"
#include "prep/kit/rebuild.h"
#include "runtime/paths/paths.h"
#include "runtime/tables/table.h"
#include "runtime/text/strings.h"
#include "runtime/ui/dialogs.h"

namespace prep {

TFormIstochn* FormIstochn = nullptr;

namespace tb = rt::tables;
using rt::data::DataSet;
using rt::data::DataSetState;
using rt::data::Field;
using rt::data::Variant;

// The order is a contract with the title table and the column positions used by the page's
// controls: position 6, for instance, must stay MODEL, because its pick list is attached by index.
const std::vector<std::string> kSourceColumns = {
    "ISTOCHN", "NAME_IST", "PROM_PL", "KLASS", "TYPE_IST", "BASE_IST", "MODEL", "X_1", "Y_1",
    "X_2",     "Y_2",      "ANGLE",   "L",     "ND",       "NSPEED",   "NRASHOD", "T", "TNORM",
    "KT",      "P",        "PNORM",   "KP",    "OXY",      "OXYNORM",  "KO2",   "SAMPL"};

const std::vector<std::pair<std::string, std::string>> kSourceFilterFields = {
    {"№ Джерела", "ISTOCHN"},  {"Назва", "NAME_IST"},   {"Проммайданчик", "PROM_PL"},
    {"Клас небезпеки", "KLASS"}, {"Організоване", "TYPE_IST"}, {"Основне", "BASE_IST"},
    {"Тип", "MODEL"},          {"X1", "X_1"},           {"Y1", "Y_1"},
    {"X2", "X_2"},             {"Y2", "Y_2"},           {"Кут", "ANGLE"},
    {"Висота", "L"},           {"Діаметр", "ND"},       {"Місце відбору проб", "SAMPL"},
    {"Швидкість", "NSPEED"},   {"Витрата", "NRASHOD"},  {"Температура", "T"}};

namespace {

// Value of BASE_IST for sources built from the companion, for new grid rows and for a renewed
// BASE_IST; the companion supplies no value for that field.
constexpr const char* kNotMain = "Н";

// The fields a fill takes from the companion source of the same number
// rather than from the rules.
constexpr const char* kCopiedFields[] = {"PROM_PL", "NAME_IST", "TYPE_IST", "MODEL", "KLASS",
                                         "X_1",     "Y_1",      "X_2",      "Y_2",   "L"};

// Decides between copying and rules for a single field, ignoring letter case: "model" counts as
// copied, "ND" goes to the rules. BASE_IST is absent from the list, so callers test for it
// separately.
bool copiedField(const std::string& name) {
  for (const char* f : kCopiedFields)
    if (rt::text::equalsNoCase(name, f)) return true;
  return false;
}

// A value copied into a field of another table: text cut to the field's
// width, numbers taking the field's kind.
void copyValue(Field& to, const Variant& value) {
  if (value.kind() == tb::ValueKind::String && to.DataType() == rt::data::FieldType::String)
    to.SetAsString(value.asString());
  else
    to.SetValue(value);
}

const common::Layout& sourcesLayout() { return common::GetLayout("IST.DB"); }

}  // namespace

TFormIstochn::~TFormIstochn() {
  // The selection dialog is shared and may still point at DSourceIstPrPl, a member that dies with
  // this form, so it is detached here. Comparing the address first leaves a source set by another
  // page alone.
  ClosePage();
  if (FormSelect && FormSelect->DBGridSelect->DataSource() == &DSourceIstPrPl) FormSelect->SetDataSource(nullptr);
}

// --- data sets -----------------------------------------------------------------------

void TFormIstochn::setupDataSets() {
  DefineQuery(QueryIstochn, "QueryIstochn", "DOZVIL\\IST.DB", {.orderBy = "ISTOCHN"});
  UseKeyedUpdate(QueryIstochn, UpdateSQLIstochn, {"ISTOCHN"});
  for (const char* f : {"NSPEED", "NRASHOD", "KO2", "KT", "KP"}) QueryIstochn.FieldByName(f).DisplayFormat = "#0.###";
  Field& model = QueryIstochn.FieldByName("MODEL");
  // MODEL is stored as a number but shown and picked as one of four words; this pair of handlers
  // translates both ways and has to agree with the grid's pick list.
  model.OnGetText = [this](Field& s, std::string& t, bool d) { QueryIstochnMODELGetText(s, t, d); };
  model.OnSetText = [this](Field& s, const std::string& t) { QueryIstochnMODELSetText(s, t); };
  QueryIstochn.AfterInsert = [this](DataSet&) { QueryIstochnAfterInsert(); };
  QueryIstochn.BeforePost = [this](DataSet&) { QueryIstochnBeforePost(); };
  QueryIstochn.AfterPost = [this](DataSet&) { QueryIstochnAfterPost(); };
  DataSourceIstochn.SetDataSet(&QueryIstochn);

  TabIstochn.Name = "TabIstochn";
  TabIstochn.SetTableName("IST.DB");

  // Every field of the companion table as it stands, and the diameter and
  // speed of the sources from ISTOCHNX.DBF.
  QueryTabIstochn.Name = "QueryTabIstochn";
  QueryTabIstochn.SQL.SetText("SELECT * FROM \"ISTOCHN.DBF\" ORDER BY ISTOCHN");
  // Neither field is in ISTOCHN.DBF. QueryTabIstochnCalcFields looks them up in QueryX, which the
  // BeforeOpen handler opens ahead of the first row and the AfterClose handler closes again.
  QueryTabIstochn.AddField("DX", rt::data::FieldType::Float, 0, rt::data::FieldKind::Calculated);
  QueryTabIstochn.AddField("SX", rt::data::FieldType::Float, 0, rt::data::FieldKind::Calculated);
  QueryTabIstochn.BeforeOpen = [this](DataSet&) { QueryTabIstochnBeforeOpen(); };
  QueryTabIstochn.AfterClose = [this](DataSet&) { QueryTabIstochnAfterClose(); };
  QueryTabIstochn.OnCalcFields = [this](DataSet&) { QueryTabIstochnCalcFields(); };
  QueryX.Name = "QueryX";
  QueryX.SQL.SetText("SELECT * FROM \"ISTOCHNX.DBF\" ORDER BY ISTOCHN");

  TabIstKaldor.Name = "TabIstKaldor";
  TabIstKaldor.SetTableName("ISTOCHN.DBF");

  QueryIstPrPl.Name = "QueryIstPrPl";
  // The aliases give the selection dialog a CODE and NAME pair, and DBGrid1DblClick locates and
  // reads the chosen site by CODE.
  QueryIstPrPl.SQL.SetText("SELECT PROMPL AS CODE, NAME_PR_PL AS NAME FROM \"DOZVIL\\PRPL.DB\" ORDER BY PROMPL");
  QueryIstPrPl.AddField("CODE", rt::data::FieldType::Float);
  Field& name = QueryIstPrPl.AddField("NAME", rt::data::FieldType::String, 255);
  name.OnGetText = [this](Field& s, std::string& t, bool d) { GetText(s, t, d); };
  DSourceIstPrPl.SetDataSet(&QueryIstPrPl);
}

// Turns a failed opening into false instead of an exception. What was already opened is closed
// again, and an error during that closing is dropped so that the caller still gets its false.
bool TFormIstochn::OpenPage() {
  try {
    PageForm::OpenPage();
    return true;
  } catch (...) {
    try {
      ClosePage();
    } catch (...) {
    }
    return false;
  }
}

bool TFormIstochn::ClosePage() {
  PageForm::ClosePage();
  // The fill commands may have left the companion query open; closing it also closes QueryX
  // through the AfterClose handler.
  if (QueryTabIstochn.Active()) QueryTabIstochn.Close();
  return true;
}

void TFormIstochn::SaveChanges() {
  // If applying the edits throws, the two calls below are not reached and the page stays open with
  // its edits. After a success the reopening reads the rows back as stored.
  PageForm::SaveChanges();
  ClosePage();
  OpenPage();
}

// --- building the tables ----------------------------------------------------------------

void TFormIstochn::prepareCompanion() {
  const std::string kaldor = Data->DBPath + "\\ISTOCHN.DBF";
  const std::string empty = rt::os::programFolder() + "EmptyDbf\\ISTOCHN.DBF";
  // A copy that fails is not reported: opening the sources reports it.
  if (!FileExists(kaldor)) CopyFileTo(empty, kaldor, true);
  if (!FileExists(kaldor)) return;
  const common::Layout& layout = common::GetLayout("ISTOCHN.DBF");
  // A current layout ends the work here, so an up-to-date companion table is not rewritten on each
  // build.
  if (!layout.outdated(tb::Table::readFields(RealPath(kaldor)))) return;
  // An older table gets the template's layout with every row it held, each
  // field by its name; it is replaced only when the new one is whole (a
  // table that cannot be replaced stays as it is).
  RebuildFromTemplate(Data->DBPath, "ISTOCHN.DBF", empty, MergeKeysOf(layout));
}

// Closing first makes Open read the table afresh and run BeforeOpen again, so QueryX is reopened
// from the same folder. The query stays open for the caller to close.
void TFormIstochn::openCompanion() {
  if (QueryTabIstochn.Active()) QueryTabIstochn.Close();
  QueryTabIstochn.SetDatabaseName(Data->DBPath);
  QueryTabIstochn.Open();
}

// Works on the new table at path, not on the IST.DB in use. The steps depend on each other: older
// rows are merged in, the companion's plain columns are laid over them, and the rules come last.
// The two guards close the tables even when a step throws. TabIstochn is left pointing at this
// path, so later users must point it again.
void TFormIstochn::fillSources(const std::string& path, rt::data::ClientDataSet* older) {
  PointAtFile(TabIstochn, path);
  CloseAfter closeTable{TabIstochn};
  CloseAfter closeCompanion{QueryTabIstochn};
  // A null or inactive set means a build from nothing, where every companion source is appended.
  const bool upgraded = older && older->Active();
  if (upgraded) MergeRows(*older, TabIstochn, MergeKeysOf(sourcesLayout()));
  TabIstochn.Open();
  openCompanion();
  // With older sources 1 and 2 and companion sources 1, 2 and 3, an upgrade refreshes 1 and 2 and
  // skips 3; a fresh build appends all three.
  for (QueryTabIstochn.First(); !QueryTabIstochn.Eof(); QueryTabIstochn.Next()) {
    const auto from = [&](const char* f) { return QueryTabIstochn.FieldByName(f).Value(); };
    if (!upgraded) {
      TabIstochn.Append();
    } else if (TabIstochn.Locate("ISTOCHN", from("ISTOCHN"))) {
      TabIstochn.Edit();
    } else {
      continue;  // an upgrade adds no sources
    }
    for (const char* f : {"ISTOCHN", "PROM_PL", "NAME_IST", "TYPE_IST"}) copyValue(TabIstochn.FieldByName(f), from(f));
    // On an upgrade BASE_IST keeps the value merged from the older table, since the companion has
    // nothing to refresh it with.
    if (!upgraded) TabIstochn.FieldByName("BASE_IST").SetAsString(kNotMain);
    for (const char* f : {"L", "X_1", "Y_1", "X_2", "Y_2", "KLASS", "MODEL"}) copyValue(TabIstochn.FieldByName(f), from(f));
    TabIstochn.Post();
  }
  // Both sides are closed and reopened so that the rules start from posted rows and a fresh
  // reading of the companion.
  TabIstochn.Close();
  QueryTabIstochn.Close();
  openCompanion();
  TabIstochn.Open();
  // The empty field name asks for all fields and the final true for all rows. Without the rules
  // form the table holds just the copied and merged values.
  if (FormVibrFill)
    FormVibrFill->Fill(&QueryTabIstochn, &TabIstochn, FillKind::OwnSources, FillEngine::ModeAll, "ISTOCHN", "", true);
}

bool TFormIstochn::BuildTables() {
  // The page's queries must let go of the tables before they are checked and possibly replaced.
  ClosePage();
  return Attempt("", [this] {
    // The companion comes first because fillSources reads it, and its layout has to be current by
    // then.
    prepareCompanion();
    const std::string ist = Data->DozvilPath + "\\IST.DB";
    const bool exists = FileExists(ist);
    // Leaves the lambda, not the method: an existing table with the current layout needs no work.
    if (exists && !sourcesLayout().outdated(tb::Table::readFields(RealPath(ist)))) return;
    // A missing table is built from the companion sources; an older one
    // keeps its sources, refreshed from the companion and refilled. The old
    // table goes only when the new one is whole.
    rt::data::ClientDataSet older;
    if (exists) {
      rt::data::Table old;
      old.SetDatabaseName(Data->DozvilPath);
      old.SetTableName("IST.DB");
      // The rows are taken into memory before the replacement starts, so fillSources can merge
      // them into the new table.
      SaveRows(old, older);
    }
    ReplaceTable(Data->DozvilPath, "IST.DB", sourcesLayout().fieldDefs(),
                 [&](const std::string& path) { fillSources(path, exists ? &older : nullptr); });
  });
}

// Unlike an upgrade in BuildTables, this passes no older rows to fillSources, so sources newly
// added to the companion do appear. When Keep is set, the saved rows are merged over the finished
// fill, and entered values win over calculated ones.
bool TFormIstochn::RebuildKeepingData(bool Keep) {
  ClosePage();
  Attempt("", [&] {
    prepareCompanion();
    const std::string ist = Data->DozvilPath + "\\IST.DB";
    rt::data::ClientDataSet saved;
    if (FileExists(ist)) {
      if (Keep) {
        rt::data::Table old;
        old.SetDatabaseName(Data->DozvilPath);
        old.SetTableName("IST.DB");
        SaveRows(old, saved);
      }
      // The table as it was, for the user to go back to.
      if (tb::Table::open(RealPath(ist))->recordCount() > 0) {
        const std::string real = RealPath(ist);
        // Throwing here stops the work before ReplaceTable, so the present table is not replaced
        // without its copy.
        if (!CopyFileTo(real, real + "0", true)) throw tb::TableError(real + "0: the copy of the table cannot be written");
      }
    }
    ReplaceTable(Data->DozvilPath, "IST.DB", sourcesLayout().fieldDefs(), [&](const std::string& path) {
      fillSources(path, nullptr);
      if (!Keep) return;
      // Each source still in ISTOCHN.DBF gets back every value it had.
      rt::data::Table fresh;
      PointAtFile(fresh, path);
      MergeRows(saved, fresh, MergeKeysOf(sourcesLayout()));
    });
  });
  // The page was closed at the start and is opened again on whichever table is now in place.
  OpenPage();
  return true;
}

void TFormIstochn::BitBtn2Click() {
  AskRebuild("Таблиця буде переформована!",
             "Переформувати цю таблицю та зберегти введені дані?\n\nТак - переформувати таблицю, зберігаючи дані,\n"
             "Ні - заново сформувати таблицю",
             [this](bool keep) { RebuildKeepingData(keep); });
}

// --- the companion's calculated fields ----------------------------------------------------

void TFormIstochn::QueryTabIstochnBeforeOpen() {
  const std::string folder = QueryTabIstochn.DatabaseName();
  // ISTOCHNX.DBF is optional. Without it QueryX stays closed, and the calculated fields are left
  // without values.
  if (!FileExists(folder + "\\istochnx.dbf")) return;
  if (QueryX.Active()) QueryX.Close();
  QueryX.SetDatabaseName(folder);
  QueryX.Open();
}

void TFormIstochn::QueryTabIstochnAfterClose() {
  if (QueryX.Active()) QueryX.Close();
}

void TFormIstochn::QueryTabIstochnCalcFields() {
  Field& dx = QueryTabIstochn.FieldByName("DX");
  Field& sx = QueryTabIstochn.FieldByName("SX");
  if (!QueryX.Active()) return;
  // The values stand in the order of the names in the Lookup calls below. City and site are part
  // of the key because a source number alone may not single out a row.
  const std::vector<Variant> key = {QueryTabIstochn.FieldByName("CITY").Value(),
                                    QueryTabIstochn.FieldByName("PROM_PL").Value(),
                                    QueryTabIstochn.FieldByName("ISTOCHN").Value()};
  // A row with an incomplete key is left without calculated values instead of being looked up by a
  // partial match.
  for (const Variant& v : key)
    if (v.isNull()) return;
  dx.SetValue(QueryX.Lookup("CITY;PROM_PL;ISTOCHN", key, "D"));
  sx.SetValue(QueryX.Lookup("CITY;PROM_PL;ISTOCHN", key, "S"));
}

// --- editing -----------------------------------------------------------------------------------

void TFormIstochn::QueryIstochnMODELGetText(Field& Sender, std::string& Text, bool) {
  if (Sender.IsNull()) {
    Text.clear();
    return;
  }
  const double model = Sender.AsFloat();
  // Three codes have their own words and any other number reads as an area source, because such a
  // source stores its angle here: 444 is a round point source, while 0 and 45 both show as area.
  Text = model == 444 ? "Кругл. точк." : model == 666 ? "Прям. точк." : model == 555 ? "Лінійний" : "Площинний";
}

// The reverse of the display handler. Text other than the four words leaves the field as it was.
void TFormIstochn::QueryIstochnMODELSetText(Field& Sender, const std::string& Text) {
  if (Text == "Кругл. точк.") {
    Sender.SetAsFloat(444);
  } else if (Text == "Прям. точк.") {
    Sender.SetAsFloat(666);
  } else if (Text == "Лінійний") {
    Sender.SetAsFloat(555);
  } else if (Text == "Площинний") {
    // An area source keeps its angle as its model.
    const Field& angle = Sender.DataSet().FieldByName("ANGLE");
    // With ANGLE 45 the model becomes 45, with an empty ANGLE it becomes 0, and both are displayed
    // as an area source again.
    Sender.SetAsFloat(angle.IsNull() ? 0 : angle.AsFloat());
  }
}

// Remembers that typing began in the number column while the grid had no rows.
// QueryIstochnAfterInsert uses the flag to decide whether to keep the typed number, then clears
// it.
void TFormIstochn::DBGrid1KeyPress() {
  Field* f = DBGrid1->SelectedField();
  if (QueryIstochn.Active() && QueryIstochn.RecordCount() == 0 && f && f->FieldName() == "ISTOCHN")
    NumberTyped = true;
}

void TFormIstochn::QueryIstochnAfterInsert() {
  Field& number = QueryIstochn.FieldByName("ISTOCHN");
  // The first source keeps the number typed into "№ Дж." of the empty grid
  // when that key started the row; any other new row is numbered.
  const bool typed = NumberTyped && QueryIstochn.RecordCount() == 0 && DBGrid1->SelectedField() == &number &&
                     DBGrid1->StartingRowFromKey();
  // Cleared on every insert, whatever the decision, so a stale key press cannot stop a later row
  // from being numbered.
  NumberTyped = false;
  if (!typed) {
    // The next number after the largest one, in the grid and in the table:
    // the rows may have gaps, and a filter may hide some.
    double largest = 0;
    for (int r = 0; r < QueryIstochn.RecordCount(); ++r) {
      // Reading by row index leaves the cursor on the row being inserted. Empty numbers have
      // another kind and are skipped.
      const Variant v = QueryIstochn.RowValue(r, number);
      if (v.kind() == tb::ValueKind::Float) largest = std::max(largest, v.asFloat());
    }
    rt::data::Query saved;
    saved.SetDatabaseName(Data->DBPath);
    saved.SQL.SetText("SELECT MAX(ISTOCHN) AS M FROM \"DOZVIL\\IST.DB\"");
    try {
      saved.Open();
      // MAX over an empty table is null, which leaves the largest grid number standing.
      if (!saved.FieldByName("M").IsNull()) largest = std::max(largest, saved.FieldByName("M").AsFloat());
    } catch (const std::exception&) {
      // The table's own rows are in the grid already.
    }
    // Rows 1, 2 and 7.5 give 8, since the largest is rounded down before adding one; the gap from
    // 3 to 6 is not reused. With no rows at all the number is 1.
    number.SetAsFloat(std::floor(largest) + 1);
  }
  // A new row starts as a round point source, organised and not main. The zero angle is what MODEL
  // receives if the user then picks the area type.
  QueryIstochn.FieldByName("MODEL").SetAsFloat(444);
  QueryIstochn.FieldByName("TYPE_IST").SetAsString("О");
  QueryIstochn.FieldByName("BASE_IST").SetAsString(kNotMain);
  QueryIstochn.FieldByName("ANGLE").SetAsFloat(0);
}

// Refuses an empty, zero or negative number by aborting the post. The toolbar holds a pointer to
// ChecksSuspended, through which these checks can be switched off.
void TFormIstochn::QueryIstochnBeforePost() {
  if (ChecksSuspended) return;
  bool valid = false;
  try {
    const Field& number = QueryIstochn.FieldByName("ISTOCHN");
    valid = !number.IsNull() && number.AsFloat() > 0;
  } catch (...) {
    // A number that cannot even be read stops the post without a message box.
    throw rt::data::Abort();
  }
  if (valid) return;
  ErrorBox("Недопустимий код джерела викиду");
  throw rt::data::Abort();
}

void TFormIstochn::QueryIstochnAfterPost() {
  if (ChecksSuspended) return;
  // The row is already posted at this point, so an exception from the duplicate check is swallowed
  // and does not reach the code that posted it.
  try {
    CheckDuplicate(QueryIstochn, {"ISTOCHN"}, "Дублікат по ключовим полям");
  } catch (...) {
  }
}

// Also serves the ellipsis button of the PROM_PL column. The other columns are ignored.
void TFormIstochn::DBGrid1DblClick() {
  Field* f = DBGrid1->SelectedField();
  if (!f || f->FieldName() != "PROM_PL" || !QueryIstochn.Active()) return;
  // The guard closes the site list on each way out, including a cancelled dialog or an exception.
  CloseAfter closeSites{QueryIstPrPl};
  if (QueryIstPrPl.Active()) QueryIstPrPl.Close();
  QueryIstPrPl.SetDatabaseName(Data->DBPath);
  FormSelect->SetDataSource(&DSourceIstPrPl);
  QueryIstPrPl.Open();
  try {
    // Starts the dialog on the row's present site. Failing to find it does not matter, and the
    // list opens anyway.
    QueryIstPrPl.Locate("CODE", f->Value());
  } catch (...) {
  }
  if (FormSelect->ShowModal() != rt::ui::mrOk) return;
  // The row enters editing after the dialog is accepted, so cancelling leaves it untouched.
  const Variant code = QueryIstPrPl.FieldByName("CODE").Value();
  EditRow(QueryIstochn);
  f->SetValue(code);
}

// --- fill by rules -------------------------------------------------------------------------------

void TFormIstochn::renewCopied(DataSet& target, const std::string& field, int mode) {
  Field& f = target.FieldByName(field);
  // In any mode but ModeAll a filled field is kept: a height of 12 stays, while an empty one is
  // taken from the companion.
  if (mode != FillEngine::ModeAll && !f.IsNull()) return;
  if (rt::text::equalsNoCase(field, "BASE_IST")) {
    EditRow(target);
    f.SetAsString(kNotMain);
    return;
  }
  // A source with no counterpart in the companion keeps its value, and the row is not put into
  // editing.
  if (!QueryTabIstochn.Locate("ISTOCHN", target.FieldByName("ISTOCHN").Value())) return;
  const Variant v = QueryTabIstochn.FieldByName(field).Value();
  EditRow(target);
  copyValue(f, v);
}

// An empty field means all fields, and allRows chooses between the whole set and the current row.
// The companion must be open, and without the rules form the call does nothing.
void TFormIstochn::applyRules(DataSet& target, const std::string& field, int mode, bool allRows) {
  if (FormVibrFill) FormVibrFill->Fill(&QueryTabIstochn, &target, FillKind::OwnSources, mode, "ISTOCHN", field, allRows);
}

// Splits each request in two: copied fields go through renewCopied row by row, all others through
// the rules. The scope decides how many rows and fields take part.
void TFormIstochn::SpeedButtonRenewClick() {
  const EditScope scope = Tools->Scope();
  Field* selected = DBGrid1->SelectedField();
  if (!QueryIstochn.Active()) return;
  const std::string field = selected ? selected->FieldName() : std::string();
  const bool oneField = scope == EditScope::Cell || scope == EditScope::Column;
  // The number is the key by which rows find their companion source, so it cannot be filled
  // itself.
  if (oneField && (field.empty() || field == "ISTOCHN")) return;
  const int mode = Tools->AskFillMode(scope);
  // A negative mode ends the command before anything is opened or changed.
  if (mode < 0) return;
  const bool copied = copiedField(field) || field == "BASE_IST";
  // Every command reads the companion sources afresh and closes them at its end.
  CloseAfter closeCompanion{QueryTabIstochn};
  // Every field after the number that a fill takes from the companion source.
  auto renewRow = [&](DataSet& row) {
    for (int i = 1; i < row.FieldCount(); ++i) {
      const std::string& name = row.Fields(i).FieldName();
      if (copiedField(name) || name == "BASE_IST") renewCopied(row, name, mode);
    }
  };
  switch (scope) {
    case EditScope::Cell:
      openCompanion();
      if (copied)
        renewCopied(QueryIstochn, field, FillEngine::ModeAll);
      else
        applyRules(QueryIstochn, field, FillEngine::ModeAll, false);
      break;
    case EditScope::Column:
      Tools->RunOnTarget([&](DataSet& target, bool) {
        openCompanion();
        if (copied) {
          // Copied columns need a companion lookup for each row, while a rule column is handled by
          // one fill over all rows.
          Tools->BulkLoop(target, [&](DataSet& row) { renewCopied(row, field, mode); });
        } else {
          GridToolbar::Progress progress;
          applyRules(target, field, mode, true);
        }
      });
      break;
    case EditScope::Row:
      openCompanion();
      EditRow(QueryIstochn);
      renewRow(QueryIstochn);
      applyRules(QueryIstochn, "", mode, false);
      break;
    case EditScope::Table:
      Tools->RunOnTarget([&](DataSet& target, bool) {
        openCompanion();
        // All rows receive their copied fields first, and one pass of the rules over the whole set
        // follows.
        Tools->BulkLoop(target, [&](DataSet& row) {
          EditRow(row);
          renewRow(row);
        });
        GridToolbar::Progress progress;
        applyRules(target, "", mode, true);
      });
      break;
  }
}

// --- export to the companion table ----------------------------------------------------------------

void TFormIstochn::BitBtn1Click() {
  if (rt::ui::MessageBox("Ви впевнені, що хочете експортувати дані по джерелам викидів у відповідну таблицю Калдор? "
                         "Попередні дані Калдор будуть замінені!",
                         "Експортувати дані по джерелам викидів в Калдор?", rt::ui::MB_YESNO) != rt::ui::IDYES)
    return;
  // The export writes the saved sources: edits not saved yet are saved first
  // or stay in the grid.
  if (!Tools->OfferToSave("Ні - експортувати збережені дані")) return;
  ExportToKaldor();
  rt::ui::MessageBox("Експорт завершено", "Експорт", rt::ui::MB_OK);
}

void TFormIstochn::ExportToKaldor() {
  const std::string kaldor = Data->DBPath + "\\ISTOCHN.DBF";
  std::vector<tb::FieldDef> fields = common::GetLayout("ISTOCHN.DBF").fieldDefs();
  tb::CreateOptions options;
  if (FileExists(kaldor)) {
    // The companion's own layout and code page stay.
    const auto old = tb::Table::open(RealPath(kaldor));
    fields = old->fields();
    options.codePage = old->codePage();
  }
  GridToolbar::Progress progress;
  ReplaceTable(
      Data->DBPath, "ISTOCHN.DBF", fields,
      [&](const std::string& path) {
        PointAtFile(TabIstKaldor, path);
        CloseAfter closeTarget{TabIstKaldor};
        CloseAfter closeSource{TabIstochn};
        if (TabIstochn.Active()) TabIstochn.Close();
        // fillSources may have left TabIstochn on another path, so it is pointed back at the
        // stored table.
        TabIstochn.SetDatabaseName(Data->DozvilPath);
        TabIstochn.SetTableName("IST.DB");
        TabIstochn.Open();
        TabIstKaldor.Open();
        for (TabIstochn.First(); !TabIstochn.Eof(); TabIstochn.Next()) {
          const auto from = [&](const char* f) { return TabIstochn.FieldByName(f).Value(); };
          TabIstKaldor.Append();
          for (const char* f : {"ISTOCHN", "PROM_PL"}) copyValue(TabIstKaldor.FieldByName(f), from(f));
          // The companion is keyed by city as well, so every exported row gets the current city
          // code, which is not read from IST.DB.
          TabIstKaldor.FieldByName("CITY").SetAsFloat(Data->CityCode);
          for (const char* f : {"NAME_IST", "TYPE_IST", "L", "X_1", "Y_1", "X_2", "Y_2", "KLASS"})
            copyValue(TabIstKaldor.FieldByName(f), from(f));
          // Copied apart from the lists above because the field has a different name on each side.
          copyValue(TabIstKaldor.FieldByName("D1"), from("ND"));
          TabIstKaldor.Post();
        }
        TabIstKaldor.First();
        TabIstochn.First();
        if (FormVibrFill)
          FormVibrFill->Fill(&TabIstochn, &TabIstKaldor, FillKind::CompanionSources, FillEngine::ModeAll, "ISTOCHN",
                             "", true);
        TabIstKaldor.Close();
      },
      options);
}

}  // namespace prep
