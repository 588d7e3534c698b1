/*
 * Keeps three DBF tables of gas-cleaning data in three queries and runs the checks, pick lists,
 * rebuilds and rule fills that act on their rows. setupDataSets has to run first, since it defines
 * the queries and hangs the insert and post handlers on them. A typed or picked value goes into
 * the current row, is checked before the post and compared for duplicate keys after it, and
 * SaveChanges then applies it and reopens the page. Replacing a table file closes the page first
 * and opens it again afterwards. The Filling flag silences the checks of the units and the
 * efficiency, but not those of the unit types.
 */
#include "prep/emissions/f_pgo.h"

#include <algorithm>

#include "prep/emissions/f_vibrfill.h"
#include "prep/kit/actions.h"
#include "prep/kit/dat.h"
#include "prep/kit/datasets.h"
#include "prep/kit/f_select.h"
#include "prep/kit/fileops.h"
#include "prep/kit/rebuild.h"
#include "runtime/paths/paths.h"
#include "runtime/tables/table.h"
#include "runtime/ui/dialogs.h"

namespace prep {

TFormPGO* FormPGO = nullptr;

using rt::data::DataSet;
using rt::data::DataSetState;
using rt::data::Field;
using rt::data::FieldType;
using rt::data::Variant;

namespace {

// Each name serves twice: for the table in the folder Data->DBPath and for its empty template in
// EmptyDbf, so the two files must be called the same.
constexpr const char* kUnitTypes = "SPIS_PG.DBF";
constexpr const char* kUnits = "IST_V_GO.DBF";
constexpr const char* kEfficiency = "EFF_GOU.DBF";

// The key lists drive the keyed updates and the duplicate checks; the first two also match the old
// rows when a table is rebuilt with its data kept. The efficiency key is the unit key with SUBST
// added, so one unit may have a row for each substance.
const std::vector<std::string> kUnitTypeKey = {"CLASS_GOU", "CODE_GOU"};
const std::vector<std::string> kUnitKey = {"ISTOCHN", "VENT", "N_GOU", "CLASS_GOU", "CODE_GOU"};
const std::vector<std::string> kEfficiencyKey = {"ISTOCHN", "VENT", "N_GOU", "SUBST", "CLASS_GOU", "CODE_GOU"};

constexpr const char* kDuplicate = "Дублікат по ключовим полям";

// A row already being edited or inserted is left in its state, so a pick into a new row does not
// disturb the insert.
void editRow(DataSet& ds) {
  if (ds.State() != DataSetState::Edit && ds.State() != DataSetState::Insert) ds.Edit();
}

// The values of fields of the current row, for a look-up by them.
std::vector<Variant> valuesOf(const DataSet& ds, const std::vector<std::string>& fields) {
  // The values come out in the order of the names given, which must match the order of the joined
  // name list passed with them to PickFromList.
  std::vector<Variant> out;
  for (const auto& f : fields) out.push_back(ds.FieldByName(f).Value());
  return out;
}

// The picked values copied into the row (text cut to the field's width).
void copyPicked(DataSet& to, const DataSet& from, const std::vector<std::string>& fields) {
  // The fields are looked up by the same name on both sides, so each listed name has to exist in
  // both data sets.
  editRow(to);
  for (const auto& f : fields) to.FieldByName(f).SetValue(from.FieldByName(f).Value());
}

// The separator goes before every name but the first: ISTOCHN, VENT and PROM_PL give
// "ISTOCHN;VENT;PROM_PL", and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ";") + n;
  return out;
}

const char* const kRebuildTitle = "Таблиця буде переформована!";

}  // namespace

// The page is closed here, while the queries and tables still exist; they are members of this
// class and are gone by the time the base destructor runs.
TFormPGO::~TFormPGO() { ClosePage(); }

// --- data sets -----------------------------------------------------------------------------

void TFormPGO::setupDataSets() {
  // Defines the three edited queries first, then the direct tables, the pick lists and the two
  // emission queries. Nothing is opened here.
  DefineQuery(QuerySpis, "QuerySpis", kUnitTypes, {.orderBy = "PG.CLASS_GOU, PG.CODE_GOU, PG.NAME_GOU", .alias = "PG"});
  UseKeyedUpdate(QuerySpis, UpdateSpis, kUnitTypeKey);
  // The unit's source, vent system and type lead its fields, the chain
  // position after them: the toolbar's row commands leave the leading ones.
  DefineQuery(QueryIstGo, "QueryIstGo", kUnits,
              {.columns = {"CITY", "PROM_PL", "ISTOCHN", "VENT", "CLASS_GOU", "CODE_GOU", "NAME_GOU", "N_GOU", "MR_PERIOD",
                           "REM_DATE", "RASH_IN", "T_IN", "RASH_OUT", "T_OUT", "NATYAG", "PLOTNOST", "DIN_VZ"},
               .orderBy = "PG.ISTOCHN, PG.VENT, PG.CLASS_GOU, PG.NAME_GOU, PG.N_GOU",
               .alias = "PG"});
  UseKeyedUpdate(QueryIstGo, UpdateIstGo, kUnitKey);
  // The unit's name comes from the unit on the source and is never written.
  DefineQuery(QueryEffGo, "QueryEffGo", kEfficiency,
              {.orderBy = "EG.ISTOCHN, EG.VENT, EG.CLASS_GOU, EG.CODE_GOU, EG.N_GOU, EG.SUBST",
               .alias = "EG",
               .joins = "LEFT JOIN \"IST_V_GO.DBF\" G ON ((G.CLASS_GOU = EG.CLASS_GOU) AND (G.CODE_GOU = EG.CODE_GOU) "
                        "AND (G.ISTOCHN = EG.ISTOCHN) AND (G.VENT = EG.VENT) AND (G.N_GOU = EG.N_GOU))",
               .joined = {{"G.NAME_GOU", FieldType::String, 26, true}}});
  UseKeyedUpdate(QueryEffGo, UpdateEffGo, kEfficiencyKey);
  // The format affects the display: at least one digit before the decimal point and up to three
  // after it. The stored value keeps its full precision.
  for (const char* f : {"C_GOU_IN", "EFFECT", "C_GOU_OUT"}) QueryEffGo.FieldByName(f).DisplayFormat = "#0.###";

  // The same three steps are hooked on each sheet's query: defaults after an insert, required
  // fields before a post, duplicate keys after it.
  QuerySpis.AfterInsert = [this](DataSet&) { QuerySpisAfterInsert(); };
  QuerySpis.BeforePost = [this](DataSet&) { QuerySpisBeforePost(); };
  QuerySpis.AfterPost = [this](DataSet&) { QuerySpisAfterPost(); };
  QueryIstGo.AfterInsert = [this](DataSet&) { QueryIstGoAfterInsert(); };
  QueryIstGo.BeforePost = [this](DataSet&) { QueryIstGoBeforePost(); };
  QueryIstGo.AfterPost = [this](DataSet&) { QueryIstGoAfterPost(); };
  QueryEffGo.AfterInsert = [this](DataSet&) { QueryEffGoAfterInsert(); };
  QueryEffGo.BeforePost = [this](DataSet&) { QueryEffGoBeforePost(); };
  QueryEffGo.AfterPost = [this](DataSet&) { QueryEffGoAfterPost(); };
  DSourceSpis.SetDataSet(&QuerySpis);
  DSourceIstGo.SetDataSet(&QueryIstGo);
  DSourceEffGo.SetDataSet(&QueryEffGo);

  TabSpis.Name = "TabSpis";
  TabSpis.SetTableName(kUnitTypes);
  TabIstGo.Name = "TabIstGo";
  TabIstGo.SetTableName(kUnits);
  TabEffGo.Name = "TabEffGo";
  TabEffGo.SetTableName(kEfficiency);

  // A size of 0 declares a number and any other size a text field of that width: {"VENT", 0}
  // becomes a Float, {"NAME_IST", 255} a String of 255.
  const auto define = [](rt::data::Query& q, const char* name, const std::string& sql,
                         const std::vector<std::pair<const char*, int>>& fields) {
    q.Name = name;
    q.SQL.SetText(sql);
    for (const auto& [field, size] : fields) q.AddField(field, size ? FieldType::String : FieldType::Float, size);
  };
  // The left join keeps a source that has no emissions, with an empty VENT. DISTINCT folds the
  // repeated emission rows of a source: ten substances on one vent system still give one line to
  // pick.
  define(QueryIst, "QueryIst",
         "SELECT DISTINCT I.ISTOCHN, I.NAME_IST, I.PROM_PL, V.VENT FROM \"DOZVIL\\IST.DB\" I\n"
         "LEFT JOIN \"DOZVIL\\VIBR.DB\" V ON V.ISTOCHN = I.ISTOCHN\nORDER BY I.ISTOCHN, V.VENT",
         {{"ISTOCHN", 0}, {"NAME_IST", 255}, {"PROM_PL", 0}, {"VENT", 0}});
  define(QueryGo, "QueryGo",
         "SELECT G.CLASS_GOU, G.CODE_GOU, G.NAME_GOU FROM \"SPIS_PG.DBF\" G\n"
         "ORDER BY G.CLASS_GOU, G.CODE_GOU, G.NAME_GOU",
         {{"CLASS_GOU", 5}, {"CODE_GOU", 3}, {"NAME_GOU", 26}});
  define(QueryIGo, "QueryIGo",
         "SELECT G.CLASS_GOU, G.CODE_GOU, G.NAME_GOU, G.ISTOCHN, G.VENT, G.N_GOU, G.PROM_PL FROM \"IST_V_GO.DBF\" G\n"
         "ORDER BY G.ISTOCHN, G.VENT, G.CLASS_GOU, G.CODE_GOU, G.NAME_GOU, G.N_GOU",
         {{"CLASS_GOU", 6}, {"CODE_GOU", 6}, {"NAME_GOU", 26}, {"ISTOCHN", 0}, {"VENT", 0}, {"N_GOU", 0}, {"PROM_PL", 0}});
  // The columns are renamed to CODE and NAME, and DBGrid3DblClick locates and reads the picked
  // substance by CODE.
  define(QuerySubst, "QuerySubst",
         "SELECT SUBST AS CODE, NAME_SUBST AS NAME FROM \"DOZVIL\\SUB.DB\" ORDER BY SUBST, NAME_SUBST",
         {{"CODE", 0}, {"NAME", 120}});
  for (Field* f : {&QueryIst.FieldByName("NAME_IST"), &QueryGo.FieldByName("CLASS_GOU"), &QueryGo.FieldByName("NAME_GOU"),
                   &QueryIGo.FieldByName("CLASS_GOU"), &QueryIGo.FieldByName("NAME_GOU"), &QuerySubst.FieldByName("NAME")})
    BindStoredText(*f);
  DSourceIst.SetDataSet(&QueryIst);
  DSourceGo.SetDataSet(&QueryGo);
  DSourceIGo.SetDataSet(&QueryIGo);
  DSourceSubst.SetDataSet(&QuerySubst);

  // A unit takes the first emission row of its source and vent system, an
  // efficiency row the one of its substance too.
  const std::string emissions =
      "SELECT V.ISTOCHN, V.VENT, V.SUBST, V.MAX_FC, V.MIN_FC, V.PC, V.TR_C, V.FC, V.FC_, I.NRASHOD, IV.RASHOD\n"
      "FROM \"DOZVIL\\VIBR.DB\" V\nLEFT JOIN \"DOZVIL\\IST.DB\" I ON (I.ISTOCHN = V.ISTOCHN)\n"
      "LEFT JOIN \"DOZVIL\\ISTV.DB\" IV ON (IV.ISTOCHN = V.ISTOCHN) AND (IV.CODE_PUS = V.CODE_PUS) AND (IV.VENT = V.VENT)\n"
      "ORDER BY V.ISTOCHN, V.VENT, V.SUBST";
  const std::vector<std::pair<const char*, int>> emissionFields = {
      {"ISTOCHN", 0}, {"VENT", 0}, {"SUBST", 0}, {"MAX_FC", 0}, {"MIN_FC", 0}, {"PC", 0},
      {"TR_C", 0},    {"FC", 0},   {"FC_", 0},   {"NRASHOD", 0}, {"RASHOD", 0}};
  // Both queries share one text, ordered by source, vent system and substance, so the first row
  // found for a unit is the one with the lowest substance code. They are separate objects, one for
  // each sheet's fill.
  define(QueryTabIstGo, "QueryTabIstGo", emissions, emissionFields);
  define(QueryTabEffGo, "QueryTabEffGo", emissions, emissionFields);
}

// --- the contract ------------------------------------------------------------------------------

bool TFormPGO::BuildTables() {
  // The page is closed before the files are touched. A failed copy throws inside AttemptQuietly
  // and makes the result false; tables copied before the failure stay where they are.
  ClosePage();
  return AttemptQuietly([] {
    for (const char* table : {kUnitTypes, kUnits, kEfficiency}) {
      const std::string path = Data->DBPath + "\\" + table;
      // A table that exists is skipped, whatever its content, so a call with just EFF_GOU.DBF
      // missing copies that one file.
      if (FileExists(path)) continue;
      const std::string empty = rt::os::programFolder() + "EmptyDbf\\" + table;
      if (!CopyFileTo(empty, path, true)) throw rt::tables::TableError(RealPath(path) + ": cannot be copied from " + empty);
    }
  });
}

bool TFormPGO::OpenPage() {
  return AttemptQuietly([this] { PageForm::OpenPage(); });
}

void TFormPGO::SaveChanges() {
  // The changes are applied while the queries are still open. If this throws, the page is not
  // closed and the pending edits stay on it. Reopening runs the queries again, which puts the rows
  // in their sort order and rereads the joined unit names.
  PageForm::SaveChanges();
  ClosePage();
  OpenPage();
}

// --- rebuilds ----------------------------------------------------------------------------------

void TFormPGO::rebuildCompanion(const char* table, bool keep, const std::vector<std::string>& keys) {
  ClosePage();
  bool replaced = false;
  std::string why;
  try {
    if (!FileExists(Data->DBPath + "\\" + table)) {
      // With no old table there are no rows to keep, so the empty template is enough. BuildTables
      // goes over the three tables and also supplies another one that is missing.
      replaced = BuildTables();
    } else {
      // The new table is the template with the saved rows in it; it takes
      // the old one's place only when whole.
      replaced = RebuildFromTemplate(Data->DBPath, table, rt::os::programFolder() + "EmptyDbf\\" + table,
                                     MergeKeys{keys, {}}, keep);
    }
  } catch (const std::exception& e) {
    // The error is held back rather than passed on, so that the page is open again before the
    // message box appears. When BuildTables returns false there is no text here, and the box shows
    // its first sentence alone.
    why = e.what();
  }
  OpenPage();
  if (!replaced)
    ErrorBox(std::string("Таблицю не сформовано заново, вона залишилась як була.") + (why.empty() ? "" : "\n" + why));
}

void TFormPGO::RebuildUnitTypes(bool Keep) { rebuildCompanion(kUnitTypes, Keep, kUnitTypeKey); }

// The units come back by their whole key, so two units of one type on one
// source and vent system at different chain positions both stay.
void TFormPGO::RebuildSourceUnits(bool Keep) { rebuildCompanion(kUnits, Keep, kUnitKey); }

// The argument is ignored: the table always comes back empty, so no merge keys are passed.
void TFormPGO::RebuildEfficiency(bool) { rebuildCompanion(kEfficiency, false, {}); }

namespace {

const char* const kRebuildKeeping =
    "Переформувати цю таблицю та зберегти введені дані?\n\nТак - переформувати таблицю, зберігаючи дані,\n"
    "Ні - заново сформувати таблицю";

}  // namespace

// The button numbers do not follow the sheets: BitBtn2 rebuilds the unit types of the first sheet,
// BitBtn1 the units of the second.
void TFormPGO::BitBtn2Click() {
  AskRebuild(kRebuildTitle, kRebuildKeeping, [this](bool keep) { RebuildUnitTypes(keep); });
}

void TFormPGO::BitBtn1Click() {
  AskRebuild(kRebuildTitle, kRebuildKeeping, [this](bool keep) { RebuildSourceUnits(keep); });
}

void TFormPGO::BitBtn3Click() {
  // There is no choice about keeping data here, so a plain OK or Cancel is asked; any answer but
  // OK leaves the table alone.
  if (rt::ui::MessageBox("Переформувати цю таблицю?\n\n(Буде створена порожня таблиця)", kRebuildTitle,
                         rt::ui::MB_OKCANCEL) == rt::ui::IDOK)
    RebuildEfficiency(false);
}

// --- editing ------------------------------------------------------------------------------------

void TFormPGO::DBGrid1KeyPress() {
  // Runs on a key press, before the row that the key may start exists, and leaves a note for
  // QuerySpisAfterInsert. The note is made when the table is open and empty and the selected
  // column is one of the two that get defaults.
  const Field* f = DBGrid1->SelectedField();
  if (QuerySpis.Active() && QuerySpis.IsEmpty() && f &&
      (f->FieldName() == "CLASS_GOU" || f->FieldName() == "NAME_GOU"))
    TypingFirstRow = true;
}

void TFormPGO::QuerySpisAfterInsert() {
  // The column whose key started the first type keeps what was typed; a
  // stray key that started no row leaves every new row its defaults.
  const Field* focused = DBGrid1->SelectedField();
  std::string typed;
  // Four things must hold together: the table has no rows yet, the key press was noted, the grid
  // is starting the row from a key, and the selected column is one with a default. Otherwise typed
  // stays empty and both defaults are set.
  if (QuerySpis.RecordCount() == 0 && TypingFirstRow && DBGrid1->StartingRowFromKey() && focused &&
      (focused->FieldName() == "CLASS_GOU" || focused->FieldName() == "NAME_GOU"))
    typed = focused->FieldName();
  // Cleared on every insert, so a noted key can affect one new row at most.
  TypingFirstRow = false;
  if (typed != "CLASS_GOU") QuerySpis.FieldByName("CLASS_GOU").SetAsString("USER");
  // The count is taken without the new row: in an empty table the name ends in 1, with four rows
  // in 5. A number may repeat after a deletion, which is no duplicate, as NAME_GOU is not in the
  // key. CODE_GOU gets no default and has to be entered before the post.
  if (typed != "NAME_GOU") QuerySpis.FieldByName("NAME_GOU").SetText("ГОУ №" + std::to_string(QuerySpis.RecordCount() + 1));
}

void TFormPGO::QuerySpisBeforePost() {
  RunPostChecks([this] {
    RequireText(QuerySpis, "CLASS_GOU", "Недопустимий клас устаткування");
    RequireText(QuerySpis, "CODE_GOU", "Недопустимий код устаткування");
  });
}

// Runs after the post, when the new row already stands among those compared.
void TFormPGO::QuerySpisAfterPost() { CheckDuplicateQuietly(QuerySpis, kUnitTypeKey, kDuplicate); }

// A new unit starts at position 1 of the chain. A second unit of the same type on the same source
// and vent system needs another number, or the two keys are equal.
void TFormPGO::QueryIstGoAfterInsert() { QueryIstGo.FieldByName("N_GOU").SetAsInteger(1); }

namespace {

// The checks of a unit on a source, and of an efficiency row with its
// substance.
void checkUnit(DataSet& ds, bool substance) {
  // Covers the fields of the unit key, and SUBST for an efficiency row. The source number must be
  // positive, while the vent system and the chain position just need a value.
  RunPostChecks([&] {
    RequirePositive(ds, "ISTOCHN", "Недопустимий код джерела");
    RequireValue(ds, "VENT", "Недопустимий код вентсистеми");
    RequireValue(ds, "N_GOU", "Недопустимий № у тех. ланцюзі");
    RequireText(ds, "CLASS_GOU", "Недопустимий клас устаткування");
    RequireText(ds, "CODE_GOU", "Недопустимий код устаткування");
    if (substance) RequireValue(ds, "SUBST", "Недопустимий код речовини");
  });
}

}  // namespace

void TFormPGO::QueryIstGoBeforePost() {
  // Filling is the flag handed to the toolbars as checksOff; while it is up, rows are posted in
  // bulk without these checks.
  if (!Filling) checkUnit(QueryIstGo, false);
}

void TFormPGO::QueryIstGoAfterPost() {
  if (!Filling) CheckDuplicateQuietly(QueryIstGo, kUnitKey, kDuplicate);
}

void TFormPGO::QueryEffGoBeforePost() {
  if (!Filling) checkUnit(QueryEffGo, true);
}

void TFormPGO::QueryEffGoAfterPost() {
  if (!Filling) CheckDuplicateQuietly(QueryEffGo, kEfficiencyKey, kDuplicate);
}

// --- pickers ------------------------------------------------------------------------------------

void TFormPGO::DBGrid2DblClick() {
  // The selected column decides which list opens: source and vent system are picked together, and
  // so are class, code and name. On the chain position and the flows a double click does nothing.
  const Field* f = DBGrid2->SelectedField();
  if (!f || !QueryIstGo.Active()) return;
  const std::string& name = f->FieldName();
  std::vector<std::string> located, taken;
  rt::data::Query* lookup = nullptr;
  rt::ui::DBGrid* grid = nullptr;
  if (name == "ISTOCHN" || name == "VENT") {
    // The emission source with a vent system of its emissions.
    lookup = &QueryIst;
    grid = DBGridChI;
    // One list serves for finding the current row in the pick list and for copying the choice
    // back. PROM_PL has no column in the grid, yet it is copied so that the site follows the
    // source.
    located = taken = {"ISTOCHN", "VENT", "PROM_PL"};
  } else if (name == "CLASS_GOU" || name == "CODE_GOU" || name == "NAME_GOU") {
    lookup = &QueryGo;
    grid = DBGridChG;
    located = taken = {"CLASS_GOU", "CODE_GOU", "NAME_GOU"};
  } else {
    return;
  }
  // Without a choice the row stays as it was. After one, the values are read from the lookup's
  // current row, so it is closed after the copy and not before.
  if (!PickFromList(*lookup, Data->DBPath, joined(located), valuesOf(QueryIstGo, located), nullptr, grid)) return;
  copyPicked(QueryIstGo, *lookup, taken);
  lookup->Close();
}

void TFormPGO::DBGrid3DblClick() {
  const Field* f = DBGrid3->SelectedField();
  if (!f || !QueryEffGo.Active()) return;
  const std::string& name = f->FieldName();
  // The substance is picked alone. copyPicked cannot serve here, because the field is called CODE
  // in the list and SUBST in the row.
  if (name == "SUBST") {
    if (!PickFromList(QuerySubst, Data->DBPath, "CODE", {QueryEffGo.FieldByName("SUBST").Value()}, &DSourceSubst))
      return;
    editRow(QueryEffGo);
    QueryEffGo.FieldByName("SUBST").SetValue(QuerySubst.FieldByName("CODE").Value());
    QuerySubst.Close();
    return;
  }
  static const std::vector<std::string> unitFields = {"ISTOCHN", "VENT", "N_GOU", "CLASS_GOU", "CODE_GOU", "NAME_GOU"};
  // Columns outside the unit, such as NUM_STUP or EFFECT, open no list.
  if (std::find(unitFields.begin(), unitFields.end(), name) == unitFields.end()) return;
  // The unit on a source: its source, vent system, site, position and type.
  const std::vector<std::string> fields = {"ISTOCHN", "VENT", "PROM_PL", "N_GOU", "CLASS_GOU", "CODE_GOU", "NAME_GOU"};
  if (!PickFromList(QueryIGo, Data->DBPath, joined(fields), valuesOf(QueryEffGo, fields), nullptr, DBGridChV)) return;
  // Copies the unit as a whole, so its key fields always match a row of the units. The name goes
  // along for display.
  copyPicked(QueryEffGo, QueryIGo, fields);
  QueryIGo.Close();
}

// --- filter fields ------------------------------------------------------------------------------

void TFormPGO::SetupFilterFields() {
  // The units sheet gets its own toolbar's setup; any other sheet, including the first, which has
  // no toolbar, goes to the efficiency.
  if (PageControl1->currentWidget() == TabSheet2)
    SetupFilterFieldsUnits();
  else
    SetupFilterFieldsEfficiency();
}

void TFormPGO::SetupFilterFieldsUnits() { Tools->SetupFilterFields(); }

void TFormPGO::SetupFilterFieldsEfficiency() { Tools2->SetupFilterFields(); }

// --- fill by rules ------------------------------------------------------------------------------

void TFormPGO::renewCleaning(GridToolbar& tools, rt::ui::DBGrid& grid, rt::data::Query& source, FillRuleKind kind,
                             const char* keys, int firstServed) {
  // Asks the toolbar for the scope and the user for the mode, then applies the rules to one cell,
  // one row or many rows. The grid's data set must be open, otherwise nothing happens.
  DataSet& data = *grid.DataSet();
  if (!data.Active()) return;
  const EditScope scope = tools.Scope();
  const Field* selected = grid.SelectedField();
  const bool oneField = scope == EditScope::Cell || scope == EditScope::Column;
  // The first served column is a position of the grid.
  if (oneField && (!selected || grid.SelectedIndex() < firstServed)) return;
  const std::string field = oneField ? selected->FieldName() : std::string();
  const int mode = tools.AskFillMode(scope);
  // A negative answer ends the fill before the emissions are read or a row is changed.
  if (mode < 0) return;
  CloseAfter closeSource{source};
  // The emissions are reopened on each run, so a fill works with their present values and from the
  // current database folder. allRows tells the filler to go through the whole target instead of
  // its current row.
  const auto rules = [&](DataSet& target, bool allRows) {
    if (source.Active()) source.Close();
    source.SetDatabaseName(Data->DBPath);
    source.Open();
    if (FormVibrFill) FormVibrFill->Fill(&source, &target, kind, mode, keys, field, allRows);
  };
  if (scope == EditScope::Cell) {
    rules(data, false);
  } else if (scope == EditScope::Row) {
    // The row is put into edit before the rules write to it.
    EditRow(data);
    rules(data, false);
  } else {
    // For the column and wider scopes the toolbar chooses the data set, which may be other than
    // the grid's own, so the rules use target and not data.
    tools.RunOnTarget([&](DataSet& target, bool) {
      GridToolbar::Progress progress;
      rules(target, true);
    });
  }
}

// A unit takes its flows from the first emission row of its source and vent
// system; the sixth column (the chain position) on is served.
void TFormPGO::SpeedButtonRenewClick() {
  renewCleaning(*Tools, *DBGrid2, QueryTabIstGo, FillKind::CleaningUnits, "ISTOCHN;VENT", 5);
}

// An efficiency row takes its concentrations from the emission row of its
// substance; the seventh column (the substance) on is served.
void TFormPGO::SpeedButtonRenew2Click() {
  renewCleaning(*Tools2, *DBGrid3, QueryTabEffGo, FillKind::CleaningEfficiency, "ISTOCHN;VENT;SUBST", 6);
}

// The two toolbars have filter fields of their own, so they are set up again whenever another
// sheet is shown.
void TFormPGO::PageControl1Change() { SetupFilterFields(); }

}  // namespace prep
