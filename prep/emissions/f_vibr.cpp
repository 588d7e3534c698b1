// The emissions page's tables: the data sets, the build and upgrade of
// VIBR.DB, its totals VIBRS.DB, the opening with its completeness checks,
// the rebuild, the save and the export into the companion tables.
#include "prep/emissions/f_vibr.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <utility>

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

TFormVibr* FormVibr = nullptr;

namespace tb = rt::tables;
using rt::data::DataSet;
using rt::data::Field;
using rt::data::FieldKind;
using rt::data::FieldType;
using rt::data::Variant;

const std::vector<std::pair<std::string, std::string>> kEmissionFilterFields = {
    {"№ Джерела виділення", "CODE_PUS"},
    {"Вентсистема", "VENT"},
    {"№ Джерела викиду", "ISTOCHN"},
    {"Код речовини", "SUBST"},
    {"мг/м3 на джерелі виділення", "MAX_FC"},
    {"г/с на джерелі виділення", "V_PUS_05"},
    {"кг/год на джерелі виділення", "V_PUS_KG"},
    {"мг/м3 на джерелі викиду", "FC_"},
    {"мг/м3, перераховані на кисень", "FC"},
    {"г/с на джерелі викиду", "VIBR_05"},
    {"кг/год на джерелі викиду", "V_05_KG"},
    {"т/рік на джерелі викиду", "V_05_TG"},
    {"г/с фактичні", "V_F_GS"},
    {"т/р фактичні", "VIBR_GOD"},
    {"г/с потенційні", "V_PT_GS"},
    {"т/р потенційні", "V_PT_TG"},
    {"Виключення речовин", "EXCL"},
};

namespace {

constexpr const char* kEmissionKeys = "ISTOCHN;VENT;CODE_PUS;SUBST";

const common::Layout& emissionsLayout() { return common::GetLayout("VIBR.DB"); }
const common::Layout& totalsLayout() { return common::GetLayout("VIBRS.DB"); }

std::string dozvilFile(const char* name) { return Data->DozvilPath + "\\" + name; }
std::string databaseFile(const char* name) { return Data->DBPath + "\\" + name; }

// A query, closed first, opened in the folder.
void openIn(rt::data::Query& q, const std::string& folder) {
  if (q.Active()) q.Close();
  q.SetDatabaseName(folder);
  q.Open();
}

// A table of a folder read whole into an in-memory table, every field the
// file has.
void saveTable(const std::string& folder, const char* name, rt::data::ClientDataSet& into) {
  rt::data::Table old;
  old.SetDatabaseName(folder);
  old.SetTableName(name);
  SaveRows(old, into);
}

bool hasField(const std::vector<tb::FieldDef>& fields, const char* name) {
  for (const auto& f : fields)
    if (rt::text::equalsNoCase(f.name, name)) return true;
  return false;
}

int64_t rowCount(const std::string& spelled) { return tb::Table::open(RealPath(spelled))->recordCount(); }

// The fields and code page of a companion table as it stands, its declared
// layout when it is missing: the export writes the companion's own layout.
struct CompanionShape {
  std::vector<tb::FieldDef> fields;
  tb::CreateOptions options;
};
CompanionShape companionShape(const char* name) {
  CompanionShape shape{common::GetLayout(name).fieldDefs(), {}};
  const std::string spelled = databaseFile(name);
  if (FileExists(spelled)) {
    const auto old = tb::Table::open(RealPath(spelled));
    shape.fields = old->fields();
    shape.options.codePage = old->codePage();
  }
  return shape;
}

// A source query of the rules form, closed and pointed at the database
// folder for a run.
rt::data::Query& rulesSource(rt::data::Query TFormVibrFill::*member) {
  if (!FormVibrFill) throw rt::data::DatabaseError("Не вдалося прочитати правила заповнення даних");
  rt::data::Query& q = FormVibrFill->*member;
  if (q.Active()) q.Close();
  q.SetDatabaseName(Data->DBPath);
  return q;
}

// A fill run of the rules form, ended however the application ends; false
// when the rules cannot be read (nothing is filled).
template <class Apply>
bool runRules(DataSet& source, DataSet& target, FillRuleKind kind, int mode, const char* keys, Apply apply) {
  if (!FormVibrFill->BeginFill(&source, &target, kind, mode, keys)) return false;
  try {
    apply(*FormVibrFill);
  } catch (...) {
    FormVibrFill->EndFill();
    throw;
  }
  FormVibrFill->EndFill();
  return true;
}

}  // namespace

// --- data sets -----------------------------------------------------------------------

void TFormVibr::setupDataSets() {
  // The grid's rows with the names of their source of release, source and
  // substance; the statements write VIBR.DB's own fields only. The fields
  // come in the order a whole-row fill walks them (it decides which waiting
  // fields the fill still writes): VIBR.DB's own to K, the three names, the
  // kg/h and the release's share, the calculated source-and-substance
  // values, EXCL, then what the rules read of the source and its release.
  static const char* const kAfterNames[] = {"V_05_KG", "V_PUS_05", "V_PUS_KG", "EXCL"};
  std::vector<std::string> columns;
  for (const auto& f : emissionsLayout().fields)
    if (std::none_of(std::begin(kAfterNames), std::end(kAfterNames), [&](const char* n) { return f.name == n; }))
      columns.push_back(f.name);
  columns.insert(columns.end(), {"NAME_PUS", "NAME_IST", "NAME_SUBST"});
  columns.insert(columns.end(), std::begin(kAfterNames), std::end(kAfterNames));
  DefineQuery(QueryVibr, "QueryVibr", "DOZVIL\\VIBR.DB",
              {.columns = columns,
               .orderBy = "V.ISTOCHN, V.CODE_PUS, V.VENT, V.SUBST",
               .alias = "V",
               .joins = "LEFT JOIN \"DOZVIL\\ISTV.DB\" IV ON (IV.CODE_PUS = V.CODE_PUS) AND (IV.ISTOCHN = V.ISTOCHN) "
                        "AND (IV.VENT = V.VENT)\n"
                        "LEFT JOIN \"DOZVIL\\IST.DB\" I ON I.ISTOCHN = V.ISTOCHN\n"
                        "LEFT JOIN \"DOZVIL\\SUB.DB\" S ON S.SUBST = V.SUBST",
               .joined = {{"IV.NAME_PUS", FieldType::String, 255},
                          {"I.NAME_IST", FieldType::String, 255},
                          {"S.NAME_SUBST", FieldType::String, 120}}});
  UseKeyedUpdate(QueryVibr, UpdateSQLVibr, {"ISTOCHN", "VENT", "CODE_PUS", "SUBST"});
  for (const char* name : {"NAME_PUS", "NAME_IST", "NAME_SUBST"})
    QueryVibr.FieldByName(name).OnGetText = [this](Field& s, std::string& t, bool d) { GetText(s, t, d); };
  // What the rules of the own emission fields read besides the row's own
  // fields, computed while a fill runs; EXCL between them.
  QueryVibr.RemoveField("EXCL");
  QueryVibr.AddField("_IV_1", FieldType::String, 6, FieldKind::Calculated);
  QueryVibr.AddField("_IV_C", FieldType::Float, 0, FieldKind::Calculated);
  AddLayoutField(QueryVibr, "VIBR.DB", "EXCL");
  for (const char* name : {"NRASHOD", "RASHOD", "KT", "KP", "KO2"})
    QueryVibr.AddField(name, FieldType::Float, 0, FieldKind::Calculated);
  QueryVibr.AddField("TYPE_IST", FieldType::String, 1, FieldKind::Calculated);
  for (const char* name : {"MAX_FC", "FC_", "FC", "V_05_KG", "V_PUS_KG"})
    QueryVibr.FieldByName(name).DisplayFormat = "#0.###";
  QueryVibr.AfterInsert = [this](DataSet&) { QueryVibrAfterInsert(); };
  QueryVibr.BeforePost = [this](DataSet&) { QueryVibrBeforePost(); };
  QueryVibr.AfterPost = [this](DataSet&) { QueryVibrAfterPost(); };
  QueryVibr.OnCalcFields = [this](DataSet&) { QueryVibrCalcFields(); };
  DSourceVibr.SetDataSet(&QueryVibr);

  // The strip: the totals of the grid's source and substance.
  QueryVibrs.Name = "QueryVibrs";
  QueryVibrs.SQL.SetText(
      "SELECT T.*, S.NAME_SUBST\n"
      "FROM \"DOZVIL\\VIBRS.DB\" T\n"
      "LEFT JOIN \"DOZVIL\\SUB.DB\" S ON S.SUBST = T.SUBST\n"
      "WHERE (T.ISTOCHN = :ISTOCHN) AND (T.SUBST = :SUBST)\n"
      "ORDER BY T.ISTOCHN, T.SUBST");
  for (const auto& f : totalsLayout().fields) AddLayoutField(QueryVibrs, "VIBRS.DB", f.name);
  QueryVibrs.AddField("NAME_SUBST", FieldType::String, 120).OnGetText = [this](Field& s, std::string& t, bool d) {
    GetText(s, t, d);
  };
  for (const char* name : {"FC_", "FC", "V_05_KG"}) QueryVibrs.FieldByName(name).DisplayFormat = "#0.###";
  for (const char* name :
       {"VIBR_05", "V_05_TG", "V_F_GS", "VIBR_GOD", "V_P_GS", "V_P_TG", "V_R_GS", "V_R_TG", "V_PT_GS", "V_PT_TG"})
    QueryVibrs.FieldByName(name).DisplayFormat = "#0.####";
  QueryVibrs.ReadOnly = true;
  AddDataSet(QueryVibrs);
  DSourceVibrs.SetDataSet(&QueryVibrs);

  // VIBR.DB with the fields the rules read, looked up by source and
  // substance and by source of release, in the order the fill walks them.
  TabVibr.Name = "TabVibr";
  TabVibr.SetTableName("VIBR.DB");
  for (const auto& f : emissionsLayout().fields) {
    if (f.name == "EXCL") continue;
    TabVibr.AddField(f.name, rt::data::fieldTypeOf(f.type), f.type == tb::FieldType::String ? f.size : 0);
  }
  auto lookup = [this](const char* name, FieldType type, int size, rt::data::DataSet& from, const char* keys,
                       const char* result) {
    Field& f = TabVibr.AddField(name, type, size, FieldKind::Lookup);
    f.KeyFields = keys;
    f.LookupDataSet = &from;
    f.LookupKeyFields = keys;
    f.LookupResultField = result;
  };
  lookup("_IV_C", FieldType::Float, 0, QueryTabVibrNfo, "ISTOCHN;SUBST", "IV_C");
  lookup("_IV_1", FieldType::String, 6, QueryTabVibrNfo, "ISTOCHN;SUBST", "IV_1");
  TabVibr.AddField("EXCL", FieldType::String, 255);
  for (const char* name : {"NRASHOD", "RASHOD", "KT", "KP", "KO2"})
    lookup(name, FieldType::Float, 0, QueryTabVibrNfo2, "ISTOCHN;CODE_PUS;VENT", name);
  lookup("TYPE_IST", FieldType::String, 1, QueryTabVibrNfo2, "ISTOCHN;CODE_PUS;VENT", "TYPE_IST");

  // The companion rows a build appends, one per row of SOST_VID.DBF.
  QueryTabVibr.Name = "QueryTabVibr";
  QueryTabVibr.SQL.SetText(
      "SELECT ISTOCHN, VENT, CODE_PUS, SUBST\nFROM \"SOST_VID.DBF\"\nORDER BY CODE_PUS, ISTOCHN, SUBST");

  // Per source and substance of VIBR.DB (in the folder it is pointed at):
  // the number of its sources of release and the first of them.
  QueryTabVibrNfo.Name = "QueryTabVibrNfo";
  QueryTabVibrNfo.SQL.SetText(
      "SELECT ISTOCHN, SUBST, COUNT(*) AS IV_C, MIN(CODE_PUS) AS IV_1\n"
      "FROM \"VIBR.DB\"\nGROUP BY ISTOCHN, SUBST\nORDER BY ISTOCHN, SUBST");
  QueryTabVibrNfo.AddField("ISTOCHN", FieldType::Float);
  QueryTabVibrNfo.AddField("SUBST", FieldType::Float);
  QueryTabVibrNfo.AddField("IV_C", FieldType::Float);
  QueryTabVibrNfo.AddField("IV_1", FieldType::String, 6);

  // The sources of release (in DOZVIL) with the values of their source.
  QueryTabVibrNfo2.Name = "QueryTabVibrNfo2";
  QueryTabVibrNfo2.SQL.SetText(
      "SELECT IV.ISTOCHN, IV.CODE_PUS, IV.VENT, IV.RASHOD, I.KT, I.KP, I.KO2, I.NRASHOD, I.TYPE_IST\n"
      "FROM \"ISTV.DB\" IV\nLEFT JOIN \"IST.DB\" I ON I.ISTOCHN = IV.ISTOCHN\nORDER BY IV.ISTOCHN");

  QueryTabVibrs.Name = "QueryTabVibrs";
  QueryTabVibrs.SQL.SetText(
      "SELECT ISTOCHN, SUBST, SUM(FC_) AS FC_, SUM(FC) AS FC, SUM(VIBR_05) AS VIBR_05, SUM(V_05_TG) AS V_05_TG,\n"
      "  SUM(V_F_GS) AS V_F_GS, SUM(VIBR_GOD) AS VIBR_GOD, SUM(V_PT_GS) AS V_PT_GS, SUM(V_PT_TG) AS V_PT_TG,\n"
      "  SUM(V_05_KG) AS V_05_KG, COUNT(FC) AS CNT, MAX(EXCL) AS EXCL\n"
      "FROM \"DOZVIL\\VIBR.DB\"\nGROUP BY ISTOCHN, SUBST\nORDER BY ISTOCHN, SUBST");

  QueryExcl.Name = "QueryExcl";
  QueryExcl.SQL.SetText("SELECT SUBST, EXCL FROM \"DOZVIL\\SUB.DB\" ORDER BY SUBST");

  QueryIstIst.Name = "QueryIstIst";
  QueryIstIst.SQL.SetText(
      "SELECT IV.ISTOCHN, IV.PROM_PL, IV.VENT, IV.CODE_PUS, IV.NAME_PUS, I.NAME_IST\n"
      "FROM \"DOZVIL\\ISTV.DB\" IV\nLEFT JOIN \"DOZVIL\\IST.DB\" I ON I.ISTOCHN = IV.ISTOCHN\n"
      "ORDER BY IV.CODE_PUS, IV.VENT, IV.ISTOCHN");
  for (const char* name : {"ISTOCHN", "PROM_PL", "VENT"}) QueryIstIst.AddField(name, FieldType::Float);
  QueryIstIst.AddField("CODE_PUS", FieldType::String, 6);
  for (const char* name : {"NAME_PUS", "NAME_IST"})
    QueryIstIst.AddField(name, FieldType::String, 255).OnGetText = [this](Field& s, std::string& t, bool d) {
      GetText(s, t, d);
    };
  DSourceIstIst.SetDataSet(&QueryIstIst);

  QuerySubst.Name = "QuerySubst";
  QuerySubst.SQL.SetText(
      "SELECT SUBST AS CODE, NAME_SUBST AS NAME, EXCL FROM \"DOZVIL\\SUB.DB\" ORDER BY SUBST, NAME_SUBST");
  QuerySubst.AddField("CODE", FieldType::Float);
  QuerySubst.AddField("NAME", FieldType::String, 120).OnGetText = [this](Field& s, std::string& t, bool d) {
    GetText(s, t, d);
  };
  QuerySubst.AddField("EXCL", FieldType::String, 255);
  DSourceSubst.SetDataSet(&QuerySubst);

  QuerySostav.Name = "QuerySostav";
  QuerySostav.SQL.SetText(
      "SELECT T.ISTOCHN, T.SUBST, I.PROM_PL\nFROM \"DOZVIL\\VIBRS.DB\" T\n"
      "LEFT JOIN \"DOZVIL\\IST.DB\" I ON I.ISTOCHN = T.ISTOCHN\nORDER BY T.ISTOCHN, T.SUBST");
  QuerySostVid.Name = "QuerySostVid";
  QuerySostVid.SQL.SetText(
      "SELECT ISTOCHN, VENT, CODE_PUS, SUBST, PROM_PL\nFROM \"DOZVIL\\VIBR.DB\"\nORDER BY ISTOCHN, CODE_PUS, SUBST");
  TabSostav.Name = "TabSostav";
  TabSostVid.Name = "TabSostVid";
}

TFormVibr::~TFormVibr() {
  ClosePage();
  if (FormSelect && FormSelect->DBGridSelect->DataSource() == &DSourceSubst) FormSelect->SetDataSource(nullptr);
}

// --- the lookups of the rules' fields --------------------------------------------------------

void TFormVibr::openRuleLookups(const std::string& vibrFolder) {
  closeRuleLookups();
  openIn(QueryTabVibrNfo, vibrFolder.empty() ? Data->DozvilPath : vibrFolder);
  // Without sources of release the looked-up values stay empty.
  if (FileExists(dozvilFile("ISTV.DB")) && FileExists(dozvilFile("IST.DB"))) openIn(QueryTabVibrNfo2, Data->DozvilPath);
}

void TFormVibr::closeRuleLookups() {
  for (DataSet* d : {static_cast<DataSet*>(&QueryTabVibrNfo), static_cast<DataSet*>(&QueryTabVibrNfo2)})
    if (d->Active()) d->Close();
}

void TFormVibr::openExcl() {
  if (QueryExcl.Active()) QueryExcl.Close();
  // Without the substances' table no substance is found.
  if (FileExists(dozvilFile("SUB.DB"))) openIn(QueryExcl, Data->DBPath);
}

void TFormVibr::takeSubstanceExcl(DataSet& row, bool onlyWhenEmpty) {
  Field& excl = row.FieldByName("EXCL");
  if (onlyWhenEmpty && !excl.IsNull()) return;
  const Variant subst = row.FieldByName("SUBST").Value();
  if (!QueryExcl.Active() || subst.isNull() || !QueryExcl.Locate("SUBST", subst)) return;
  EditRow(row);
  excl.SetValue(QueryExcl.FieldByName("EXCL").Value());
}

void TFormVibr::applyRules(DataSet& target, const std::string& field, int mode, bool allRows) {
  if (!FormVibrFill) return;
  runRules(rulesSource(&TFormVibrFill::QueryKaldorVibr), target, FillKind::OwnEmissions, mode, kEmissionKeys,
           [&](FillEngine& e) { allRows ? e.ApplyToAll(field) : e.ApplyToRow(field); });
}

double EmissionNumber(const Field& f) { return f.IsNull() ? 0.0 : f.AsFloat(); }

// --- building the tables -----------------------------------------------------------------------

void TFormVibr::upgradeSostav() {
  const std::string sostav = databaseFile("SOSTAV.DBF");
  if (!FileExists(sostav) || hasField(tb::Table::readFields(RealPath(sostav)), "V_05_TG")) return;
  // An older table gets the template's layout with every row it held; a
  // missing template, or a table that cannot be replaced, leaves it as it was.
  try {
    RebuildFromTemplate(Data->DBPath, "SOSTAV.DBF", rt::os::programFolder() + "EmptyDbf\\SOSTAV.DBF");
  } catch (const std::exception&) {
  }
}

void TFormVibr::buildEmissions(const std::string& path) {
  rt::data::Table fresh;
  PointAtFile(fresh, path);
  CloseAfter closeFresh{fresh}, closeRows{QueryTabVibr}, closeExcl{QueryExcl};
  fresh.Open();
  openExcl();
  openIn(QueryTabVibr, Data->DBPath);
  // One row per companion row, with the substance's exclusion marks.
  for (QueryTabVibr.First(); !QueryTabVibr.Eof(); QueryTabVibr.Next()) {
    fresh.Append();
    for (const char* f : {"ISTOCHN", "VENT", "SUBST"})
      fresh.FieldByName(f).SetValue(QueryTabVibr.FieldByName(f).Value());
    fresh.FieldByName("CODE_PUS").SetAsString(QueryTabVibr.FieldByName("CODE_PUS").AsString());
    takeSubstanceExcl(fresh, false);
    fresh.Post();
  }
  fresh.Close();
  QueryTabVibr.Close();
  QueryExcl.Close();
  // The rules see the rows just appended through the lookups.
  PointAtFile(TabVibr, path);
  CloseAfter closeTable{TabVibr};
  struct Lookups {
    TFormVibr* page;
    ~Lookups() { page->closeRuleLookups(); }
  } lookups{this};
  openRuleLookups(std::filesystem::path(path).parent_path().string());
  TabVibr.Open();
  applyRules(TabVibr, "", FillEngine::ModeAll, true);
}

void TFormVibr::upgradeEmissions(const std::string& path, rt::data::ClientDataSet& older) {
  bool lacks[3];
  const char* derived[3] = {"V_05_KG", "EXCL", "FC_"};
  for (int i = 0; i < 3; ++i) lacks[i] = !older.FindField(derived[i]);
  rt::data::Table fresh;
  PointAtFile(fresh, path);
  MergeRows(older, fresh, {});  // every saved row, field by field
  CloseAfter closeFresh{fresh}, closeExcl{QueryExcl};
  if (lacks[1]) openExcl();
  fresh.Open();
  for (fresh.First(); !fresh.Eof(); fresh.Next()) {
    fresh.Edit();
    const double gs = EmissionNumber(fresh.FieldByName("VIBR_05"));
    if (lacks[0]) {
      fresh.FieldByName("V_05_KG").SetAsFloat(gs * kKgPerHour);
      fresh.FieldByName("V_PUS_KG").SetAsFloat(gs * kKgPerHour);
      fresh.FieldByName("V_PUS_05").SetValue(fresh.FieldByName("VIBR_05").Value());
    }
    if (lacks[1]) takeSubstanceExcl(fresh, false);
    if (lacks[2]) fresh.FieldByName("FC_").SetValue(fresh.FieldByName("FC").Value());
    fresh.Post();
  }
}

void TFormVibr::buildTotals(const std::string& path) {
  rt::data::Table fresh;
  PointAtFile(fresh, path);
  CloseAfter closeFresh{fresh}, closeSums{QueryTabVibrs};
  fresh.Open();
  openIn(QueryTabVibrs, Data->DBPath);
  // An empty VIBR.DB gives one row of empty sums.
  const auto zero = [](const Field& f) { return EmissionNumber(f) == 0; };
  if (QueryTabVibrs.RecordCount() == 1 && zero(QueryTabVibrs.FieldByName("ISTOCHN")) &&
      zero(QueryTabVibrs.FieldByName("SUBST")))
    return;
  for (QueryTabVibrs.First(); !QueryTabVibrs.Eof(); QueryTabVibrs.Next()) {
    const auto sum = [this](const char* f) -> const Field& { return QueryTabVibrs.FieldByName(f); };
    fresh.Append();
    for (const char* f : {"ISTOCHN", "SUBST"}) fresh.FieldByName(f).SetValue(sum(f).Value());
    for (const char* f : {"V_F_GS", "VIBR_GOD", "VIBR_05", "V_05_TG", "V_PT_GS", "V_PT_TG", "FC_", "V_05_KG"})
      fresh.FieldByName(f).SetAsFloat(EmissionNumber(sum(f)));
    if (EmissionNumber(sum("CNT")) > 0) fresh.FieldByName("FC").SetAsFloat(EmissionNumber(sum("FC")));
    fresh.FieldByName("EXCL").SetValue(sum("EXCL").Value());
    fresh.Post();
  }
}

void TFormVibr::RebuildTotals() {
  dropTotals();
  ReplaceTable(Data->DozvilPath, "VIBRS.DB", totalsLayout().fieldDefs(),
               [this](const std::string& path) { buildTotals(path); });
}

void TFormVibr::dropTotals() {
  const std::string vibrs = dozvilFile("VIBRS.DB");
  if (!FileExists(vibrs)) return;
  try {
    tb::Table::removeFiles(RealPath(vibrs));
  } catch (const std::exception&) {
  }
}

bool TFormVibr::BuildTables() {
  ClosePage();
  if (FormVibrFill) FormVibrFill->EnsureRules();
  return AttemptQuietly([this] {
    upgradeSostav();
    const std::string vibr = dozvilFile("VIBR.DB");
    bool totalsStale = false;
    if (!FileExists(vibr)) {
      ReplaceTable(Data->DozvilPath, "VIBR.DB", emissionsLayout().fieldDefs(),
                   [this](const std::string& path) { buildEmissions(path); });
    } else if (emissionsLayout().outdated(tb::Table::readFields(RealPath(vibr)))) {
      // An older layout keeps its rows; a table that cannot be replaced is
      // used as it is.
      try {
        rt::data::ClientDataSet older;
        saveTable(Data->DozvilPath, "VIBR.DB", older);
        ReplaceTable(Data->DozvilPath, "VIBR.DB", emissionsLayout().fieldDefs(),
                     [&](const std::string& path) { upgradeEmissions(path, older); });
        totalsStale = true;
      } catch (const std::exception&) {
      }
    }
    // The totals: made again after an upgrade, and when an older layout
    // lacks a field that VIBR.DB's layout tests (its rows are not kept).
    const std::string vibrs = dozvilFile("VIBRS.DB");
    if (totalsStale || (FileExists(vibrs) && emissionsLayout().outdated(tb::Table::readFields(RealPath(vibrs)))))
      dropTotals();
    if (!FileExists(vibrs))
      ReplaceTable(Data->DozvilPath, "VIBRS.DB", totalsLayout().fieldDefs(),
                   [this](const std::string& path) { buildTotals(path); });
  });
}

bool TFormVibr::RebuildKeepingData(bool KeepData) {
  ClosePage();
  Attempt("Помилка", [this, KeepData] {
    try {
      rt::data::ClientDataSet saved;
      if (KeepData && FileExists(dozvilFile("VIBR.DB"))) saveTable(Data->DozvilPath, "VIBR.DB", saved);
      ReplaceTable(Data->DozvilPath, "VIBR.DB", emissionsLayout().fieldDefs(), [&](const std::string& path) {
        buildEmissions(path);
        if (!KeepData) return;
        // The entered values of every row whose four keys are still there.
        rt::data::Table fresh;
        PointAtFile(fresh, path);
        MergeRows(saved, fresh, MergeKeysOf(emissionsLayout()));
      });
    } catch (const rt::data::Abort&) {
      throw;
    } catch (const std::exception& e) {
      throw rt::data::DatabaseError(std::string("Таблицю VIBR.DB не сформовано заново, вона залишилась як була.\n") +
                                    e.what());
    }
    dropTotals();
  });
  BuildTables();
  OpenPage();
  return true;
}

void TFormVibr::BitBtn2Click() {
  AskRebuild("Таблиця буде переформована!",
             "Переформувати цю таблицю та зберегти введені дані?\n\nТак - переформувати таблицю, зберігаючи дані,\n"
             "Ні - заново сформувати таблицю",
             [this](bool keep) { RebuildKeepingData(keep); });
}

// --- opening and closing -------------------------------------------------------------------------

bool TFormVibr::offerCompletion(int emissionRows) {
  CloseAfter closeReleases{QueryIstIst}, closeSubst{QuerySubst};
  openIn(QueryIstIst, Data->DBPath);
  if (QueryIstIst.IsEmpty())
    rt::ui::MessageBox(
        "Таблиця джерел виділення не заповнена. Заповніть її вручну або автоматично в розділі \"Джерела виділення\".",
        "Недостатньо даних для заповнення розділу", rt::ui::MB_YESNO);
  openIn(QuerySubst, Data->DBPath);
  if (QuerySubst.IsEmpty())
    rt::ui::MessageBox("Таблиця речовин не заповнена. Заповніть її в розділі \"Речовини\".",
                       "Недостатньо даних для заповнення розділу", rt::ui::MB_YESNO);
  const std::string sostav = databaseFile("SOSTAV.DBF"), sostVid = databaseFile("SOST_VID.DBF");
  if (emissionRows != 0 || !FileExists(sostav) || !FileExists(sostVid) || QueryIstIst.IsEmpty()) return false;
  const int64_t totals = rowCount(sostav), shares = rowCount(sostVid);
  if (totals == 0 || shares >= totals) return false;
  const int answer =
      shares == 0 ? rt::ui::MessageBox(
                        "Таблиця складу викидів від джерел виділення Калдор порожня. Дозаповнити її відповідно до "
                        "існуючих таблиць по викидам, джерелам викидів та джерелам виділення?",
                        "Недостатні дані", rt::ui::MB_YESNO)
                  : rt::ui::MessageBox(
                        "Таблиця складу викидів від джерел виділення Калдор не повністю відповідає даним по "
                        "викидам від джерел викидів. Спробувати дозаповнити її відповідно до таблиць по викидам, "
                        "джерелам викидів та джерелам виділення?",
                        "Можливо, некоректні дані", rt::ui::MB_YESNO);
  if (answer != rt::ui::IDYES) return false;
  completeSostVid();
  return true;
}

void TFormVibr::completeSostVid() {
  // Each source and substance of SOSTAV.DBF (with its first row's city and
  // site) that SOST_VID.DBF lacks gets one row per source of release of its
  // source; QueryIstIst is open.
  struct Totals {
    Variant city, site;
  };
  std::vector<std::pair<std::pair<double, double>, Totals>> missing;
  std::map<std::pair<double, double>, int> shares;
  {
    rt::data::Table t;
    t.SetDatabaseName(Data->DBPath);
    t.SetTableName("SOST_VID.DBF");
    CloseAfter close{t};
    t.Open();
    for (t.First(); !t.Eof(); t.Next())
      ++shares[{EmissionNumber(t.FieldByName("ISTOCHN")), EmissionNumber(t.FieldByName("SUBST"))}];
  }
  {
    rt::data::Table t;
    t.SetDatabaseName(Data->DBPath);
    t.SetTableName("SOSTAV.DBF");
    CloseAfter close{t};
    t.Open();
    std::map<std::pair<double, double>, bool> seen;
    for (t.First(); !t.Eof(); t.Next()) {
      const std::pair key{EmissionNumber(t.FieldByName("ISTOCHN")), EmissionNumber(t.FieldByName("SUBST"))};
      if (seen[key]) continue;
      seen[key] = true;
      if (!shares.count(key))
        missing.push_back({key, {t.FieldByName("CITY").Value(), t.FieldByName("PROM_PL").Value()}});
    }
  }
  std::sort(missing.begin(), missing.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const std::string sostVid = RealPath(databaseFile("SOST_VID.DBF"));
  for (const auto& [key, totals] : missing) {
    for (QueryIstIst.First(); !QueryIstIst.Eof(); QueryIstIst.Next()) {
      if (EmissionNumber(QueryIstIst.FieldByName("ISTOCHN")) != key.first) continue;
      AppendRow(sostVid, {{"ISTOCHN", tb::Value::real(key.first)},
                          {"SUBST", tb::Value::real(key.second)},
                          {"CODE_PUS", QueryIstIst.FieldByName("CODE_PUS").Value()},
                          {"VENT", QueryIstIst.FieldByName("VENT").Value()},
                          {"CITY", totals.city},
                          {"PROM_PL", totals.site}});
    }
  }
}

bool TFormVibr::OpenPage() {
  bool rebuilt = false;
  const bool opened = AttemptQuietly([&] {
    ClosePage();
    const int64_t rows = rowCount(dozvilFile("VIBR.DB"));
    // The checks on the first opening in a run, or while VIBR.DB is empty;
    // not again on the opening that ends the rebuild after a completion.
    if ((!OpenedOnce || rows == 0) && !completing_ && offerCompletion(static_cast<int>(rows))) {
      rebuilt = true;
      completing_ = true;
      struct Done {
        bool& flag;
        ~Done() { flag = false; }
      } done{completing_};
      RebuildKeepingData(false);
      return;
    }
    PageForm::OpenPage();
    OpenedOnce = true;
    CheckBoxTotalClick();
  });
  return opened && (!rebuilt || QueryVibr.Active());
}

bool TFormVibr::ClosePage() {
  PageForm::ClosePage();
  for (DataSet* d : std::initializer_list<DataSet*>{&QueryTabVibr, &QueryTabVibrNfo, &QueryTabVibrNfo2, &QueryTabVibrs,
                                                    &QueryExcl, &TabVibr})
    if (d->Active()) d->Close();
  return true;
}

// --- saving ----------------------------------------------------------------------------------

void TFormVibr::SaveChanges() {
  PageForm::SaveChanges();
  ClosePage();
  // The kg/h of every row that has none, from its g/s.
  {
    rt::data::Table t;
    t.SetDatabaseName(Data->DozvilPath);
    t.SetTableName("VIBR.DB");
    CloseAfter close{t};
    t.Open();
    for (t.First(); !t.Eof(); t.Next()) {
      for (const auto& [kg, gs] : {std::pair{"V_PUS_KG", "V_PUS_05"}, {"V_05_KG", "VIBR_05"}}) {
        if (!t.FieldByName(kg).IsNull()) continue;
        t.Edit();
        t.FieldByName(kg).SetAsFloat(EmissionNumber(t.FieldByName(gs)) * kKgPerHour);
        t.Post();
      }
    }
  }
  dropTotals();
  BuildTables();
  OpenPage();
}

// --- the export to the companion tables ---------------------------------------------------------

bool TFormVibr::exportStep(const char* name, rt::data::Table& target, const char* keys,
                           const std::function<void()>& appendRows) {
  try {
    const CompanionShape shape = companionShape(name);
    GridToolbar::Progress progress;
    ReplaceTable(
        Data->DBPath, name, shape.fields,
        [&](const std::string& path) {
          PointAtFile(target, path);
          CloseAfter closeTarget{target}, closeReleases{QueryIstIst};
          target.Open();
          openIn(QueryIstIst, Data->DBPath);
          appendRows();
          QueryIstIst.Close();
          // The values by the rules of the companion emission fields, from
          // the rows of VIBR.DB with their totals; without the rules nothing
          // replaces the companion's rows.
          target.First();
          if (!runRules(rulesSource(&TFormVibrFill::QueryOwnVibr), target, FillKind::CompanionEmissions,
                        FillEngine::ModeAll, keys, [](FillEngine& e) { e.ApplyToAll(""); }))
            throw rt::data::DatabaseError("Не вдалося прочитати правила заповнення даних");
        },
        shape.options);
    return true;
  } catch (const rt::data::Abort&) {
    throw;
  } catch (const std::exception& e) {
    ErrorBox(std::string("Таблицю ") + name + " не замінено, вона залишилась як була.\n" + e.what());
    return false;
  }
}

bool TFormVibr::ExportSostav() {
  return exportStep("SOSTAV.DBF", TabSostav, "ISTOCHN;SUBST", [this] {
    CloseAfter closeTotals{QuerySostav};
    openIn(QuerySostav, Data->DBPath);
    for (QuerySostav.First(); !QuerySostav.Eof(); QuerySostav.Next()) {
      const Variant source = QuerySostav.FieldByName("ISTOCHN").Value();
      TabSostav.Append();
      TabSostav.FieldByName("ISTOCHN").SetValue(source);
      // The source's site, else that of its first source of release.
      Variant site = QuerySostav.FieldByName("PROM_PL").Value();
      if (site.isNull() && !source.isNull()) site = QueryIstIst.Lookup("ISTOCHN", {source}, "PROM_PL");
      TabSostav.FieldByName("PROM_PL").SetValue(site);
      TabSostav.FieldByName("SUBST").SetValue(QuerySostav.FieldByName("SUBST").Value());
      TabSostav.FieldByName("CITY").SetAsFloat(Data->CityCode);
      TabSostav.FieldByName("KOEF").SetAsFloat(1);
      TabSostav.Post();
    }
  });
}

bool TFormVibr::ExportSostVid() {
  return exportStep("SOST_VID.DBF", TabSostVid, kEmissionKeys, [this] {
    CloseAfter closeRows{QuerySostVid};
    openIn(QuerySostVid, Data->DBPath);
    for (QuerySostVid.First(); !QuerySostVid.Eof(); QuerySostVid.Next()) {
      const auto from = [this](const char* f) { return QuerySostVid.FieldByName(f).Value(); };
      TabSostVid.Append();
      TabSostVid.FieldByName("ISTOCHN").SetValue(from("ISTOCHN"));
      // The row's own site, else that of its source of release.
      Variant site = from("PROM_PL");
      if (site.isNull() && !from("ISTOCHN").isNull() && !from("VENT").isNull() && !from("CODE_PUS").isNull())
        site =
            QueryIstIst.Lookup("ISTOCHN;VENT;CODE_PUS", {from("ISTOCHN"), from("VENT"), from("CODE_PUS")}, "PROM_PL");
      TabSostVid.FieldByName("PROM_PL").SetValue(site);
      TabSostVid.FieldByName("SUBST").SetValue(from("SUBST"));
      TabSostVid.FieldByName("CITY").SetAsFloat(Data->CityCode);
      TabSostVid.FieldByName("CODE_PUS").SetAsString(QuerySostVid.FieldByName("CODE_PUS").AsString());
      TabSostVid.FieldByName("VENT").SetValue(from("VENT"));
      TabSostVid.Post();
    }
  });
}

void TFormVibr::ButtonExportKaldorClick() {
  // The saved tables are written: edits still cached in the grid are not.
  if (rt::ui::MessageBox("Ви впевнені, що хочете експортувати дані по викидам джерел викидів у відповідну таблицю "
                         "Калдор? Попередні дані Калдор будуть замінені!",
                         "1.Експортувати дані по викидам джерел викидів в Калдор?",
                         rt::ui::MB_YESNO) == rt::ui::IDYES) {
    if (!ExportSostav()) return;
    rt::ui::MessageBox("Експорт завершено", "Експорт", rt::ui::MB_OK);
  }
  if (rt::ui::MessageBox("Ви впевнені, що хочете експортувати дані по викидам джерел виділення у відповідну таблицю "
                         "Калдор? Попередні дані Калдор будуть замінені!",
                         "2.Експортувати дані по викидам джерел виділення в Калдор?",
                         rt::ui::MB_YESNO) != rt::ui::IDYES)
    return;
  if (!ExportSostVid()) return;
  rt::ui::MessageBox("Експорт завершено", "Експорт", rt::ui::MB_OK);
}

}  // namespace prep
