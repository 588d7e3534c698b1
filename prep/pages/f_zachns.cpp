#include "prep/pages/f_zachns.h"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>

#include "common/layouts.h"
#include "common/values.h"
#include "prep/kit/actions.h"
#include "prep/kit/dat.h"
#include "prep/kit/datasets.h"
#include "prep/kit/f_select.h"
#include "prep/kit/fileops.h"
#include "prep/kit/rebuild.h"
#include "runtime/tables/table.h"
#include "runtime/text/strings.h"
#include "runtime/ui/dialogs.h"

namespace prep {

TFormZachNS* FormZachNS = nullptr;

const std::vector<std::string> kBestKinds = {"Удосконалення технологічних процесів",
                                             "Будівництво і введення в дію нових ГОУ і споруд",
                                             "Підвищення ефективності існуючих очисних установок",
                                             "Ліквідація джерел забруднення",
                                             "Перепрофілювання підприємства (цеху, дільниці)",
                                             "Інші заходи"};

std::string BestKindEntry(int code) {
  return std::to_string(code) + "." + kBestKinds.at(static_cast<std::size_t>(code - 1));
}

namespace {

namespace tb = rt::tables;
using rt::data::DataSet;
using rt::data::Field;
using rt::data::Variant;

// The productions of each emission source and substance that has a row in
// the vent shares of the sources: those of the sources of release of the
// source when the shares of the sources of release hold the substance on
// the source's vent system, else one empty production.
const char* const kQueryMeroPro =
    "SELECT DISTINCT s.ISTOCHN, s.SUBST, i.CODE_PRO\n"
    "FROM NSOSTAV.DB s\n"
    "LEFT JOIN NSOST_VID.DB v ON v.VENT = s.VENT AND v.SUBST = s.SUBST AND v.ISTOCHN = s.ISTOCHN\n"
    "LEFT JOIN \"DOZVIL\\ISTV.DB\" i ON i.ISTOCHN = v.ISTOCHN";

// The emission sources, each once for every production whose sources of
// release emit through it, and once without a production when none does.
const char* const kQueryIs =
    "SELECT DISTINCT i.ISTOCHN, i.NAME_IST, p.TCODE, p.TNAME, p.CODE_PRO\n"
    "FROM \"DOZVIL\\IST.DB\" i\n"
    "LEFT JOIN \"DOZVIL\\VIBR.DB\" v ON v.ISTOCHN = i.ISTOCHN\n"
    "LEFT JOIN \"DOZVIL\\ISTV.DB\" s ON s.ISTOCHN = v.ISTOCHN AND s.VENT = v.VENT AND s.CODE_PUS = v.CODE_PUS\n"
    "LEFT JOIN \"DOZVIL\\PRO.DB\" p ON p.CODE_PRO = s.CODE_PRO\n"
    "ORDER BY i.ISTOCHN, p.TCODE";

const Variant* valueOf(const NamedValues& row, const char* name) {
  for (const auto& [n, v] : row)
    if (rt::text::equalsNoCase(n, name)) return &v;
  throw tb::TableError(std::string("Field '") + name + "' not found");
}

std::optional<double> numberOf(const Variant& v) {
  if (v.kind() == tb::ValueKind::Float) return v.asFloat();
  if (v.kind() == tb::ValueKind::Integer) return static_cast<double>(v.asInteger());
  return std::nullopt;
}

bool textBefore(const Variant& a, const Variant& b) {
  if (a.isNull() || b.isNull()) return a.isNull() && !b.isNull();
  return a.kind() == tb::ValueKind::String && b.kind() == tb::ValueKind::String && a.asString() < b.asString();
}

// One row of MER.DB seeded from MERO.DBF: a measure on one emission source
// for one production, with the reductions of its substances summed.
struct SeededMeasure {
  Variant name, term, source, production;
  std::optional<double> eff;
};

// The measures of MERO.DBF (its rows in file order) for a source and
// substance that have an emission row, one for each production of them,
// the measures of one name, term, source and production taken together:
// each measure counts its reduction once for every production it reaches.
// Ordered by source, otherwise as MERO.DBF first names them.
std::vector<SeededMeasure> SeededMeasures(const std::vector<NamedValues>& mero) {
  // The productions of each source and substance, the empty one first.
  std::map<std::pair<double, double>, std::vector<Variant>> productions;
  rt::data::Query q;
  q.Name = "QueryMero";
  q.SetDatabaseName(Data->DBPath);
  q.SQL.SetText(kQueryMeroPro);
  q.Open();
  for (q.First(); !q.Eof(); q.Next()) {
    const auto source = numberOf(q.FieldByName("ISTOCHN").Value());
    const auto subst = numberOf(q.FieldByName("SUBST").Value());
    if (source && subst) productions[{*source, *subst}].push_back(q.FieldByName("CODE_PRO").Value());
  }
  q.Close();
  for (auto& [key, list] : productions) std::sort(list.begin(), list.end(), textBefore);

  std::vector<SeededMeasure> measures;
  for (const auto& row : mero) {
    const Variant& source = *valueOf(row, "ISTOCHN");
    const auto istochn = numberOf(source);
    const auto subst = numberOf(*valueOf(row, "SUBST"));
    if (!istochn || !subst) continue;
    const auto found = productions.find({*istochn, *subst});
    if (found == productions.end()) continue;
    const Variant& name = *valueOf(row, "MEROPR");
    const Variant& term = *valueOf(row, "TERMIN");
    const auto eff = numberOf(*valueOf(row, "EFF"));
    for (const Variant& production : found->second) {
      auto same = std::find_if(measures.begin(), measures.end(), [&](const SeededMeasure& m) {
        return common::SameKeyValue(m.name, name) && common::SameKeyValue(m.term, term) &&
               common::SameKeyValue(m.source, source) && common::SameKeyValue(m.production, production);
      });
      if (same == measures.end()) {
        measures.push_back({name, term, source, production, std::nullopt});
        same = measures.end() - 1;
      }
      if (eff) same->eff = same->eff.value_or(0) + *eff;
    }
  }
  std::stable_sort(measures.begin(), measures.end(), [](const SeededMeasure& a, const SeededMeasure& b) {
    return numberOf(a.source) < numberOf(b.source);
  });
  return measures;
}

// A new MER.DB (its real path) gets the measures of MERO.DBF, texts as
// they stand; a measure without a name is named by its place, "Зах.3".
void SeedReductionMeasures(const std::string& path) {
  const auto measures = SeededMeasures(ReadRows(RealPath(Data->DBPath + "\\MERO.DBF")));
  int count = 0;
  for (const auto& m : measures) {
    ++count;
    const bool named = m.name.kind() == tb::ValueKind::String && !m.name.asString().empty();
    AppendRow(path, {{"CODE_PRO", m.production},
                     {"NAME", named ? m.name : Variant::string("Зах." + std::to_string(count))},
                     {"ISTOCHN", m.source},
                     {"EFF", m.eff ? Variant::real(*m.eff) : Variant()},
                     {"TERMIN", m.term}});
  }
}

// Every row of a table file (a real path) changed by `change`, which says
// whether it changed the row; the changes are written together.
template <class Change>
void ChangeRows(const std::string& path, Change change) {
  auto table = tb::Table::open(path, tb::OpenMode::ReadWrite);
  std::vector<std::pair<int64_t, tb::Record>> changed;
  table->scan([&](int64_t i, const tb::Record& r) {
    tb::Record out = r;
    if (change(*table, out)) changed.emplace_back(i, std::move(out));
    return true;
  });
  if (changed.empty()) return;
  auto writes = table->beginWrites();
  for (const auto& [i, r] : changed) writes->update(i, r);
  writes->commit();
}

// The rows of an older ZachNS.DB take the unit of their material from the
// materials list (none when no material has the name).
void UnitsFromMaterials() {
  std::unordered_map<std::string, Variant> units;
  const std::string materials = Data->DozvilPath + "\\MATER.DB";
  if (FileExists(materials))
    for (const auto& row : ReadRows(RealPath(materials))) {
      const Variant& name = *valueOf(row, "MATNAME");
      if (name.kind() == tb::ValueKind::String) units.emplace(name.asString(), *valueOf(row, "SI_SM"));
    }
  ChangeRows(RealPath(Data->DozvilPath + "\\ZachNS.DB"), [&](const tb::Table& t, tb::Record& r) {
    const Variant& name = r[static_cast<std::size_t>(t.fieldIndex("NRName"))];
    Variant& unit = r[static_cast<std::size_t>(t.fieldIndex("NRMasaU"))];
    const auto found = name.kind() == tb::ValueKind::String ? units.find(name.asString()) : units.end();
    const Variant wanted = found == units.end() ? Variant() : found->second;
    if (unit == wanted) return false;
    unit = wanted;
    return true;
  });
}

// The rows of an older MER.DB take their full name from the short one.
void FullNamesFromShort() {
  ChangeRows(RealPath(Data->DozvilPath + "\\MER.DB"), [](const tb::Table& t, tb::Record& r) {
    const Variant& name = r[static_cast<std::size_t>(t.fieldIndex("NAME"))];
    Variant& full = r[static_cast<std::size_t>(t.fieldIndex("NAMEB"))];
    if (full == name) return false;
    full = name;
    return true;
  });
}

// The kind of a text in the CODE column's list ("3.Підвищення ..."), or
// in the NAME column's (the name alone); 0 for any other text.
int KindOfEntry(const std::string& text) {
  for (int k = 1; k <= static_cast<int>(kBestKinds.size()); ++k)
    if (text == BestKindEntry(k)) return k;
  return 0;
}

int KindOfName(const std::string& text) {
  const auto found = std::find(kBestKinds.begin(), kBestKinds.end(), text);
  return found == kBestKinds.end() ? 0 : static_cast<int>(found - kBestKinds.begin()) + 1;
}

}  // namespace

TFormZachNS::TFormZachNS() : PageForm("FormZachNS") {
  SetBorderStyle(rt::ui::BorderStyle::None);
  setupDataSets();
  setupTabs();
}

TFormZachNS::~TFormZachNS() {
  ClosePage();
  if (QueryIs.Active()) QueryIs.Close();
}

void TFormZachNS::setupDataSets() {
  DefineQuery(QuerySub, "QuerySub", "DOZVIL\\SUB.DB", {.columns = {"SUBST", "NAME_SUBST"}});
  DefineTable(TableZachNS, "TableZachNS", "ZachNS.DB");
  DefineTable(TabComment, "TabComment", "ZAHC.DB");
  DefineQuery(QueryPro, "QueryPro", "DOZVIL\\PRO.DB",
              {.columns = {"CODE_PRO", "TCODE", "TNAME", "TCODE AS CODE", "TNAME AS NAME"}, .orderBy = "TCODE"});
  DefineTable(TabBest, "TabBest", "BEST.DB");
  DefineTable(TabMer, "TabMer", "MER.DB");
  // The lists are only read: "Зберегти" posts the four tables.
  SetSaveOrder({&TableZachNS, &TabComment, &TabBest, &TabMer});

  // The pollutant is chosen by its name.
  Field& pollutant = AddLookupField(TableZachNS, "ZR", rt::data::FieldType::String, 120, "ZabRech", QuerySub,
                                    "SUBST", "NAME_SUBST");
  pollutant.OnGetText = [this](Field& s, std::string& t, bool d) { GetText(s, t, d); };
  pollutant.OnSetText = [this](Field& s, const std::string& t) { SetText(s, t); };
  // The production's number, picked from the productions' list.
  for (rt::data::Table* t : {&TabBest, &TabMer})
    AddLookupField(*t, "LUP_TCODE", rt::data::FieldType::Float, 0, "CODE_PRO", QueryPro, "CODE_PRO", "TCODE");

  Field& code = TabBest.FieldByName("CODE");
  code.OnGetText = [this](Field& s, std::string& t, bool d) { TabBestCODEGetText(s, t, d); };
  code.OnSetText = [this](Field& s, const std::string& t) { TabBestCODESetText(s, t); };
  TabBest.FieldByName("NAME").OnSetText = [this](Field& s, const std::string& t) { TabBestNAMESetText(s, t); };

  // The source list of the source picker, read only while it is picked from.
  QueryIs.Name = "QueryIs";
  QueryIs.SQL.SetText(kQueryIs);
  AddLayoutField(QueryIs, "IST.DB", "ISTOCHN");
  AddLayoutField(QueryIs, "IST.DB", "NAME_IST");
  for (const char* column : {"TCODE", "TNAME", "CODE_PRO"}) AddLayoutField(QueryIs, "PRO.DB", column);

  DataSourceZachNS.SetDataSet(&TableZachNS);
  DataSourceComment.SetDataSet(&TabComment);
  DataSourcePro.SetDataSet(&QueryPro);
  DataSourceBest.SetDataSet(&TabBest);
  DataSourceMer.SetDataSet(&TabMer);
  DataSourceIs.SetDataSet(&QueryIs);
}

// --- building the tables -------------------------------------------------------------

bool TFormZachNS::BuildTables() {
  ClosePage();
  const std::string& dozvil = Data->DozvilPath;
  EnsureTable(dozvil, "ZAHC.DB");
  if (EnsureTable(dozvil, "ZachNS.DB") == TableBuild::Rebuilt) UnitsFromMaterials();
  EnsureTable(dozvil, "BEST.DB");
  // A new MER.DB is seeded; an older one keeps its rows instead.
  const std::string mer = dozvil + "\\MER.DB";
  const bool older = FileExists(mer) && common::GetLayout("MER.DB").outdated(tb::Table::readFields(RealPath(mer)));
  const auto seed = [older](const std::string& path) {
    if (!older && FileExists(Data->DBPath + "\\MERO.DBF")) SeedReductionMeasures(path);
  };
  if (EnsureTable(dozvil, "MER.DB", seed) == TableBuild::Rebuilt) FullNamesFromShort();
  return true;
}

// --- opening and saving ---------------------------------------------------------------

bool TFormZachNS::OpenPage() {
  return Attempt("Помилка при відкритті \"Заходів\"", [this] { PageForm::OpenPage(); });
}

bool TFormZachNS::ReopenDataSets() {
  return AttemptQuietly([this] { PageForm::OpenPage(); });
}

void TFormZachNS::SaveChanges() {
  PageForm::SaveChanges();
  ReopenDataSets();
}

// --- rebuilds -------------------------------------------------------------------------

void TFormZachNS::RebuildEmergencyMeasures(bool KeepData) { RebuildTables({"ZachNS.DB"}, KeepData); }

void TFormZachNS::RebuildBestTechnologies(bool KeepData) { RebuildTables({"BEST.DB"}, KeepData); }

// The measures of MERO.DBF are seeded again; with KeepData each takes the
// values of the saved row of its name, and the other saved rows come back
// beside them.
void TFormZachNS::RebuildReductionMeasures(bool KeepData) { RebuildTables({"MER.DB"}, KeepData); }

void TFormZachNS::BitBtn4Click() {
  AskRebuildTable([this](bool keep) { RebuildEmergencyMeasures(keep); });
}

void TFormZachNS::BitBtn3Click() {
  AskRebuildTable([this](bool keep) { RebuildBestTechnologies(keep); });
}

void TFormZachNS::BitBtn1Click() {
  AskRebuildTable([this](bool keep) { RebuildReductionMeasures(keep); });
}

// --- commands -------------------------------------------------------------------------

// A row for a further substance of the object: the object, its place and
// its measures come from the current row, the substance is left empty.
void TFormZachNS::ButtonAddClick() {
  if (!TableZachNS.Active()) return;
  if (TableZachNS.State() == rt::data::DataSetState::Edit || TableZachNS.State() == rt::data::DataSetState::Insert)
    TableZachNS.Post();
  NamedValues taken;
  for (const char* name : {"NebOb", "Misce", "Zachod", "Likvid"})
    taken.emplace_back(name, TableZachNS.IsEmpty() ? Variant() : TableZachNS.FieldByName(name).Value());
  TableZachNS.Append();
  for (const auto& [name, value] : taken) TableZachNS.FieldByName(name).SetValue(value);
  TableZachNS.Post();
}

void TFormZachNS::PickProduction(rt::ui::DBGrid& grid) {
  rt::data::Field* column = grid.SelectedField();
  if (!column || column->FieldName() != "LUP_TCODE" || !FormSelect) return;
  DataSet& table = *grid.DataSet();
  if (!table.Active() || !QueryPro.Active()) return;
  try {
    QueryPro.Locate("CODE_PRO", table.FieldByName("CODE_PRO").Value());
  } catch (...) {
  }
  FormSelect->SetDataSource(&DataSourcePro);
  struct Release {
    ~Release() { FormSelect->SetDataSource(nullptr); }
  } release;
  if (FormSelect->ShowModal() != rt::ui::mrOk) return;
  table.Edit();  // a row already edited stays so
  table.FieldByName("CODE_PRO").SetValue(QueryPro.FieldByName("CODE_PRO").Value());
}

void TFormZachNS::PickSource() {
  rt::data::Field* column = DBGrid3->SelectedField();
  if (!column || column->FieldName() != "ISTOCHN" || !TabMer.Active()) return;
  const std::vector<Variant> at = {TabMer.FieldByName("ISTOCHN").Value(), TabMer.FieldByName("CODE_PRO").Value()};
  if (!PickFromList(QueryIs, Data->DBPath, "ISTOCHN;CODE_PRO", at, nullptr, DBGridCh)) return;
  struct Close {
    rt::data::Query& list;
    ~Close() { list.Close(); }
  } close{QueryIs};
  TabMer.Edit();
  TabMer.FieldByName("ISTOCHN").SetValue(QueryIs.FieldByName("ISTOCHN").Value());
  TabMer.FieldByName("CODE_PRO").SetValue(QueryIs.FieldByName("CODE_PRO").Value());
}

// --- the kind of a best-technology measure ----------------------------------------------

void TFormZachNS::TabBestCODEGetText(Field& Sender, std::string& Text, bool) {
  Text.clear();
  const auto code = numberOf(Sender.Value());
  for (int k = 1; k <= static_cast<int>(kBestKinds.size()); ++k)
    if (code && *code == k) Text = std::to_string(k);
}

void TFormZachNS::TabBestCODESetText(Field& Sender, const std::string& Text) {
  if (const int kind = KindOfEntry(Text)) Sender.SetAsInteger(kind);
}

void TFormZachNS::TabBestNAMESetText(Field& Sender, const std::string& Text) {
  if (const int kind = KindOfName(Text)) Sender.DataSet().FieldByName("CODE").SetAsInteger(kind);
  SetText(Sender, Text);
}

}  // namespace prep
