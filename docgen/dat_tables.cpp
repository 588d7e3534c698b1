// The routines of the table documents: the one dispatch of the 23 items, the
// pattern they share, and the routines of the title page and the tables
// 2.1, 4.1, 4.2, 5.1 to 5.3, 6.5, 7.1, 10.1, 10.2, 13.1 and 13.2. The
// routines of 6.1 to 6.4, 6.6 and 11.1 are in dat_tables6.cpp, those of 8.1,
// 9.1, 9.2 and 12.1 in dat_tables9.cpp.
//
// A routine takes its DOZVIL branch only when every DOZVIL table that
// branch reads is there: the table its test is named after first, then the
// others its data sets join. A folder that lacks one (prepared by an older
// data-preparation program, or copied in part) gets the fallback, as a
// folder without the named table does, instead of a missing-table error
// that would end the program.
#include <stdexcept>
#include <vector>

#include "common/fileops.h"
#include "common/filtertext.h"
#include "common/ventshares.h"
#include "common/worktables.h"
#include "docgen/dat.h"
#include "docgen/dat_tables.h"
#include "docgen/datw.h"
#include "docgen/genrep.h"
#include "runtime/data/clientdataset.h"
#include "runtime/data/query.h"
#include "runtime/paths/paths.h"
#include "runtime/ui/dialogs.h"

namespace docgen {

using rt::data::DataSet;

const std::array<TData::TableRoutine, 23> TData::TableRoutines = {
    &TData::MakeTitle,    &TData::MakeTable21,  &TData::MakeTable41,  &TData::MakeTable42,  &TData::MakeTable51,
    &TData::MakeTable52,  &TData::MakeTable53,  &TData::MakeTable61,  &TData::MakeTable62,  &TData::MakeTable63,
    &TData::MakeTable64,  &TData::MakeTable65,  &TData::MakeTable66,  &TData::MakeTable71,  &TData::MakeTable81,
    &TData::MakeTable91,  &TData::MakeTable92,  &TData::MakeTable101, &TData::MakeTable102, &TData::MakeTable111,
    &TData::MakeTable121, &TData::MakeTable131, &TData::MakeTable132};

namespace {

// The box of tables 13.1 and 13.2 when the 2-TP table cannot be built.
void table2tpBox() {
  TableErrorBox("Помилка при генерації т.13.х", "Можливо, довідник речовин пошкоджено, і його слід поновити.");
}

// A filter by the production: "CODE_PRO = '<code>'".
std::string productionFilter(const DataSet& productions) {
  return "CODE_PRO = " + common::FilterText(productions.FieldByName("CODE_PRO").AsString());
}

}  // namespace

// --- the pattern ------------------------------------------------------------------

TDataW& TablesDataW() {
  if (!DataW) throw std::logic_error("the Word-route data module is not created");
  return *DataW;
}

void TableErrorBox(std::string_view text, std::string_view title) {
  rt::ui::MessageBox(text, title, rt::ui::MB_OK | rt::ui::MB_ICONERROR);
}

OpenedSets::~OpenedSets() {
  for (const Entry& e : sets_) e.ds->Close();
  for (const Entry& e : sets_) {
    if (e.ds->Filter() == e.filter && e.ds->Filtered() == e.filtered) continue;
    e.ds->SetFiltered(false);
    e.ds->SetFilter(e.filter);
    e.ds->SetFiltered(e.filtered);
  }
}

DataSet& OpenedSets::open(DataSet& ds) {
  add(ds);
  data_.OpenForTable(ds);
  return ds;
}

DataSet& OpenedSets::add(DataSet& ds) {
  sets_.push_back({&ds, ds.Filter(), ds.Filtered()});
  return ds;
}

void FilterBy(DataSet& ds, const std::string& filter) {
  ds.SetFilter(filter);
  ds.SetFiltered(true);
}

void TData::MakeTableDocument(int item) { (this->*TableRoutines.at(static_cast<size_t>(item)))(); }

bool TData::BuildTable2tp() { return common::BuildTable2tp(DBPath, NSIPath); }
bool TData::BuildVentShares() { return common::BuildVentShares(DBPath); }
bool TData::BuildVentEmissions() { return common::BuildVentEmissions(DBPath); }

bool TData::DozvilPresent(std::initializer_list<std::string_view> files) const {
  for (std::string_view name : files)
    if (!common::FileExists(DBPath + "\\DOZVIL\\" + std::string(name))) return false;
  return true;
}

std::string TData::TemplatePath(std::string_view name) {
  return rt::os::programFolder() + "TEMPLATE\\" + std::string(name);
}

void TData::OpenForTable(DataSet& dataSet) {
  if (auto* query = dynamic_cast<rt::data::Query*>(&dataSet)) query->SetDatabaseName(DBPath);
  dataSet.Open();
}

void TData::MakeTable(std::string_view templateName, std::initializer_list<DataSet*> blocks,
                      const std::string& suffix) {
  int i = 0;
  for (DataSet* ds : blocks) ReportDataSet[i++] = ds;
  TableEngine(TemplatePath(templateName), suffix);
}

void TData::FillTable(std::string_view templateName, std::initializer_list<DataSet*> blocks,
                      const std::string& suffix) {
  OpenedSets opened(*this);
  for (DataSet* ds : blocks) opened.open(*ds);
  MakeTable(templateName, blocks, suffix);
}

// --- the simple tables ------------------------------------------------------------------

void TData::MakeTitle() {
  if (DozvilPresent({"DEV.DB", "OBJ.DB"}))
    FillTable("title.xlt", {&TablesDataW().QueryTitle});
  else
    FillTable("title.xlt", {&QueryTitle});
}

void TData::MakeTable21() {
  if (DozvilPresent({"PDC.DB"}))
    FillTable("t2_1.xlt", {&TablesDataW().Query_2_1});
  else
    FillTable("t2_1.xlt", {&Query_2_1});
}

void TData::MakeTable41() {
  if (DozvilPresent({"MATER.DB"}))
    FillTable("t4_1.xlt", {&TablesDataW().Query_4_1});
  else
    FillTable("t4_1.xlt", {&Query_4_1});
}

// Without the fuel table the second layout t4_, unfilled, under the same
// workbook name t4_2.xls.
void TData::MakeTable42() {
  if (DozvilPresent({"VikPal.DB"}))
    FillTable("t4_2.xlt", {&TablesDataW().QueryFuel});
  else
    MakeTable("t4_.xlt", {}, "2");
}

void TData::MakeTable51() {
  if (DozvilPresent({"GEO.DB"}))
    FillTable("t5_1.xlt", {&TablesDataW().QueryGeo});
  else
    MakeTable("t5_1.xlt", {&TablesDataW().QueryGeo});  // not opened: unfilled
}

// The climate of CITY.DBF: no DOZVIL table holds it.
void TData::MakeTable52() { FillTable("t5_2.xlt", {&Query_5_2}); }

void TData::MakeTable53() {
  if (DozvilPresent({"SUB.DB"}))
    FillTable("t5_3.xlt", {&TablesDataW().Query_5_3});
  else
    FillTable("t5_3.xlt", {&Query_5_3});
}

void TData::MakeTable65() {
  if (DozvilPresent({"SUBA.DB", "SUB.DB", "ISTZV.DB"}))
    FillTable("t6_5.xlt", {&TablesDataW().Query_6_5});
  else
    FillTable("t6_5.xlt", {&Query_6_5});
}

void TData::MakeTable71() {
  TDataW& w = TablesDataW();
  if (DozvilPresent({"BEST.DB", "PRO.DB", "ZAHC.DB"}))
    FillTable("t7_1.xlt", {&w.QueryBest, &w.Query_Com});
  else
    MakeTable("t7_1.xlt", {&w.QueryBest});  // not opened: unfilled
}

// The measures of DOZVIL\MER.DB, else those of the companion's MERO.DBF;
// without either, a box and no workbook.
void TData::MakeTable101() {
  TDataW& w = TablesDataW();
  if (DozvilPresent({"MER.DB", "PRO.DB", "ZAHC.DB"}))
    FillTable("t10_1.xlt", {&w.Query_10_1, &w.Query_Com});
  else if (common::FileExists(DBPath + "\\MERO.DBF"))
    FillTable("t10_1.xlt", {&Query_10_1});
  else
    TableErrorBox("Таблица мероприятий не найдена", "Ошибка");
}

// The measures for emergencies: consecutive rows that differ only in their
// substances, identifications or substance names become one row listing
// them, each further value after "," and a line feed.
void TData::MakeTable102() {
  TDataW& w = TablesDataW();
  if (!DozvilPresent({"ZachNS.DB", "SUBA.DB", "ZAHC.DB"})) {
    MakeTable("t10_2.xlt", {&w.QueryNS});  // not opened: unfilled
    return;
  }
  OpenedSets opened(*this);
  DataSet& ns = opened.open(w.QueryNS);
  rt::data::ClientDataSet& merged = w.cdsNS;
  merged.Close();
  merged.CreateDataSet();
  opened.add(merged);
  auto text = [](const DataSet& ds, const char* field) { return ds.FieldByName(field).AsString(); };
  for (ns.First(); !ns.Eof(); ns.Next()) {
    bool same = !merged.IsEmpty();
    for (const char* key : {"Zachod", "Likvid", "NebOb", "Misce"}) same = same && text(merged, key) == text(ns, key);
    if (same) {
      merged.Edit();
    } else {
      merged.Append();
      for (const char* key : {"NebOb", "Misce", "Zachod", "Likvid"}) merged.FieldByName(key).SetAsString(text(ns, key));
    }
    for (const char* field : {"NR", "Ident", "NAME_SUBST"}) {
      const std::string add = text(ns, field);
      if (add.empty()) continue;
      const std::string has = text(merged, field);
      merged.FieldByName(field).SetAsString(has.empty() ? add : has + ",\n" + add);
    }
    merged.Post();
  }
  ns.Close();
  opened.open(w.Query_Com);
  MakeTable("t10_2.xlt", {&merged, &w.Query_Com});
}

// The potential emissions by substance, or by 2-TP group when
// TData.T13Group2TP is set (the 2-TP table built first). The substance set's
// totals read the productions and the 13.2 detail set, which open first.
void TData::MakeTable131() {
  if (!DozvilPresent({"SUBA.DB", "VIBR.DB", "ISTV.DB", "PRO.DB"})) {
    FillTable("t13_1.xlt", {&Query_13_1, &Query_13_1SUM});
    return;
  }
  if (T13Group2TP > 0 && !BuildTable2tp()) {
    table2tpBox();
    return;
  }
  TDataW& w = TablesDataW();
  const bool grouped = T13Group2TP > 0;
  OpenedSets helpers(*this);
  helpers.open(w.Query_13_2S);
  helpers.open(grouped ? w.Query_13_2g : w.Query_13_2);
  DataSet& list = grouped ? w.Query_13_1g : w.Query_13_1;
  DataSet& total = grouped ? w.Query_13_1SUMg : w.Query_13_1SUM;
  OpenedSets printed(*this);  // closed before the helpers
  printed.open(list);
  printed.open(total);
  MakeTable("t13_1.xlt", {&list, &total});
}

// One workbook per production that has emission rows: t13_2(<code>).xls.
// The companion queries weigh the emissions of NSOSTAV.DB by the shares of
// NSOST_VID.DB: that branch builds both (a folder the data-preparation
// program never opened has neither).
void TData::MakeTable132() {
  if (!BuildVentShares()) return;
  const bool dozvil = DozvilPresent({"PRO.DB", "VIBR.DB", "ISTV.DB", "SUBA.DB"});
  if (!dozvil && !BuildVentEmissions()) return;
  if (dozvil && T13Group2TP > 0 && !BuildTable2tp()) {
    table2tpBox();
    return;
  }
  DataSet* productions = &Query_13_2S;
  DataSet* detail = &Query_13_2;
  DataSet* total = &Query_13_2SUM;
  if (dozvil) {
    TDataW& w = TablesDataW();
    productions = &w.Query_13_2S;
    detail = T13Group2TP > 0 ? &w.Query_13_2g : &w.Query_13_2;
    total = &w.Query_13_2SUM;
  }
  OpenedSets opened(*this);
  opened.open(*productions);
  opened.open(*detail);
  opened.open(*total);
  // The workbook's code: TCODE of the production, the companion's CODE_PRO.
  const char* code = dozvil ? "TCODE" : "CODE_PRO";
  productions->First();
  const int count = productions->RecordCount();
  for (int i = 0; i < count; ++i, productions->Next()) {
    const std::string filter = productionFilter(*productions);
    FilterBy(*detail, filter);
    if (detail->IsEmpty()) continue;
    FilterBy(*total, filter);
    MakeTable("t13_2.xlt", {productions, detail, total}, "(" + productions->FieldByName(code).AsString() + ")");
  }
}

}  // namespace docgen
