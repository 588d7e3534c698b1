// The routines of the control tables 8.1 and 12.1, of the proposals tables
// 9.1 and 9.2 (one workbook per source) and of the technological-standards
// workbooks t8_11, t9_T and t12_T.
//
// Each reads the output tables of the data-preparation program (DOZVIL\T81.DB,
// T9X.DB, T12.DB) when they are there; without them it warns and falls back
// to the older DOZVIL data sets, then to the companion tables. As in
// dat_tables.cpp, a DOZVIL branch is taken only when every DOZVIL table its
// data sets read is there.
#include <cmath>
#include <string>

#include <QLineEdit>

#include "common/fileops.h"
#include "common/filtertext.h"
#include "common/storedtext.h"
#include "docgen/dat.h"
#include "docgen/dat_tables.h"
#include "docgen/datw.h"
#include "docgen/fieldlist.h"
#include "docgen/main.h"

namespace docgen {

using rt::data::ClientDataSet;
using rt::data::DataSet;
using rt::data::Field;
using rt::data::FieldType;

namespace {

constexpr char LF = '\n';

std::string text(const DataSet& ds, const char* field) { return ds.FieldByName(field).AsString(); }

// A number copied as it is; an empty one stays empty.
void copyNumber(DataSet& to, const char* field, const DataSet& from, const char* source) {
  const Field& f = from.FieldByName(source);
  if (f.IsNull())
    to.FieldByName(field).Clear();
  else
    to.FieldByName(field).SetAsFloat(f.AsFloat());
}

// "ISTOCHN = <n>": the rows of the source that the list row names.
std::string sourceFilter(const DataSet& list, const char* field = "ISTOCHN") {
  return std::string(field) + " = " + common::FilterValue(list.FieldByName("ISTOCHN"));
}

// The suffix of a source's workbook: "(" + its number + ")".
std::string sourceSuffix(const DataSet& list) { return "(" + text(list, "ISTOCHN") + ")"; }

// One of the main window's source-range edits ("з", "по"): its integer, 0
// (no bound) when it is empty or not an integer.
int sourceBound(const QLineEdit* edit) {
  if (!edit) return 0;
  bool ok = false;
  const int value = edit->text().trimmed().toInt(&ok);
  return ok ? value : 0;
}

// Whether the list row's source lies within the main window's source range,
// both bounds included.
bool inSourceRange(const DataSet& list) {
  if (!MainForm) return true;
  const double source = std::round(list.FieldByName("ISTOCHN").AsFloat());
  const int from = sourceBound(MainForm->EditSrcFrom);
  const int to = sourceBound(MainForm->EditSrcTo);
  if (from > 0 && source < from) return false;
  if (to > 0 && source > to) return false;
  return true;
}

// Whether the T9X list is gone through: more than one source, or one whose
// number is above 0 (a table with a single row of source 0 holds none).
bool listHoldsSources(DataSet& list) {
  const int count = list.RecordCount();
  if (count > 1) return true;
  list.First();
  return count == 1 && list.FieldByName("ISTOCHN").AsFloat() > 0;
}

// The name of a source of release with its fuel, as the tables 9.x(ТН) and
// 12.1(ТН) print it: "<name>,\n<fuel>", else "<name>,\n<fuel state> паливо".
std::string releaseWithFuel(const DataSet& norms) {
  const std::string name = text(norms, "NAME_PUS");
  const std::string fuel = text(norms, "FUEL");
  if (!fuel.empty()) return name + "," + LF + fuel;
  const std::string state = text(norms, "FUEL_STATE");
  if (!state.empty()) return name + "," + LF + state + common::EncodeStoredText(" паливо");
  return name;
}

// "<first>", followed by a line feed and "<prefix><second>" when the second
// is not empty.
std::string withSecond(const std::string& first, const std::string& second, const std::string& prefix = {}) {
  return second.empty() ? first : first + LF + prefix + second;
}

// An in-memory table made empty from its field definitions and opened.
ClientDataSet& createEmpty(ClientDataSet& cds) {
  cds.Close();
  cds.CreateDataSet();
  return cds;
}

// The information block of the companion branches: an in-memory table with
// the fields of the data set it stands for (its calculated fields too),
// open and without a row.
ClientDataSet& noInformation(ClientDataSet& cds, const DataSet& like) {
  cds.Close();
  cds.FieldDefs().Clear();
  for (int i = 0; i < like.FieldCount(); ++i) {
    const Field& f = like.Fields(i);
    cds.FieldDefs().Add(f.FieldName(), f.DataType(), f.Size());
  }
  return createEmpty(cds);
}

constexpr const char* kTechNorms = R"(SELECT T.ISTOCHN, T.CODE_PUS, T.SUBST, T.ZGDV, T.ZGDV2, T.TEND, T.TEND2, T.TNORM,
  T.TNORM2, T.FUEL, T.FUEL_STATE, T.TBEGIN, T.TBEGIN2, T.PERIOD, T.METOD, T.SAMPL,
  MAX(IV.NAME_PUS) AS NAME_PUS, MAX(SA.GR_OBLIK) AS GR_OBLIK, MAX(SA.NAME_SUBST) AS NAME_SUBST,
  MAX(V.MAX_FC) AS MAX_FC
FROM "DOZVIL\TN.DB" T
  LEFT JOIN "DOZVIL\ISTV.DB" IV ON IV.ISTOCHN = T.ISTOCHN AND IV.CODE_PUS = T.CODE_PUS
  LEFT JOIN "DOZVIL\SUBA.DB" SA ON SA.SUBST = T.SUBST
  LEFT JOIN "DOZVIL\VIBR.DB" V ON V.ISTOCHN = T.ISTOCHN AND V.CODE_PUS = T.CODE_PUS AND V.SUBST = T.SUBST
GROUP BY T.ISTOCHN, T.CODE_PUS, T.SUBST, T.ZGDV, T.ZGDV2, T.TEND, T.TEND2, T.TNORM, T.TNORM2, T.FUEL,
  T.FUEL_STATE, T.TBEGIN, T.TBEGIN2, T.PERIOD, T.METOD, T.SAMPL
ORDER BY T.ISTOCHN, T.CODE_PUS, T.SUBST)";
// A source of release with several vent systems has a row of ISTV.DB and of
// VIBR.DB for each: the grouping keeps one row per standard.
constexpr const char* kTechNormFields =
    "ISTOCHN:N CODE_PUS:A:20 SUBST:N ZGDV:N ZGDV2:N TEND:D TEND2:D TNORM:N TNORM2:N FUEL:A:255 FUEL_STATE:A:255 "
    "TBEGIN:D TBEGIN2:D PERIOD:A:20 METOD:A:120 SAMPL:A:120 NAME_PUS:A:255 GR_OBLIK:N NAME_SUBST:A:120 MAX_FC:N";
constexpr const char* kTechNormPairs =
    R"(SELECT DISTINCT ISTOCHN, CODE_PUS FROM "DOZVIL\TN.DB" ORDER BY ISTOCHN, CODE_PUS)";

// The tables a DOZVIL branch reads.
#define T9X_TABLES "T9X.DB", "IST.DB", "ISTV.DB"
#define T9_OLDER_TABLES "SUB.DB", "CTRL.DB", "VIBRS.DB", "IST.DB", "ISTV.DB", "SUBA.DB"
#define TN_TABLES "TN.DB", "ISTV.DB", "SUBA.DB", "VIBR.DB"

}  // namespace

void TData::DeclareTechNormSets() {
  Query9T.Name = "Query9T";
  Query9T.SQL.SetText(kTechNorms);
  DeclareFields(Query9T, kTechNormFields);
  Query9TS.Name = "Query9TS";
  Query9TS.SQL.SetText(kTechNormPairs);
  DeclareFields(Query9TS, "ISTOCHN:N CODE_PUS:A:20");

  cds9T.Name = "cds9T";
  cds9T.FieldDefs().Add("ISTOCHN", FieldType::Float);
  for (const char* n : {"NAME_PUS", "CODE_PUS", "CODE_VIBR", "NAME_VIBR", "MG_M3", "TN_CUR", "TN_PER", "ZATV", "TERMIN"})
    cds9T.FieldDefs().Add(n, FieldType::String, 255);
  cds9T.SetIndexFieldNames("ISTOCHN;CODE_PUS;CODE_VIBR");

  cds12T.Name = "cds12T";
  cds12T.FieldDefs().Add("ISTOCHN", FieldType::Float);
  for (const char* n : {"NAME_PUS", "CODE_PUS", "NAME_SUBST", "V_MG_M3", "PERIOD", "METHOD", "C_POINT"})
    cds12T.FieldDefs().Add(n, FieldType::String, 255);

  cds91dum.Name = "cds91dum";
}

// --- table 8.1 ----------------------------------------------------------------------

void TData::MakeTable81() {
  if (!BuildVentShares() || !BuildVentEmissions()) return;
  TDataW& w = TablesDataW();
  // Without T81.DB: the box, then the older DOZVIL tables or the companion's.
  auto withoutT81 = [&] {
    TableErrorBox("Не знайдена вихідна таблиця 8.1. Створіть її у Тарсі 6Х+ і повторіть спробу.", "Помилка");
    if (DozvilPresent({"CTRL.DB", "VIBR.DB", "IST.DB", "ISTV.DB", "PRO.DB", "SUB.DB", "SUBA.DB"}))
      FillTable("t8_1.xlt", {&w.Query_8_1});
    else
      FillTable("t8_1.xlt", {&Query_8_1});
  };
  auto fromT81 = [&] {
    if (DozvilPresent({"T81.DB"}))
      FillTable("t8_1.xlt", {&w.Query_8_1f});
    else
      withoutT81();
  };

  OpenedSets opened(*this);
  if (DozvilPresent({"TN.DB", "ISTV.DB", "SUB.DB", "VIBR.DB"})) {
    DataSet& norms = opened.open(w.Query_8_1_TN);
    if (norms.IsEmpty()) norms.Close();
  }
  if (!w.Query_8_1_TN.Active()) {
    fromT81();
    return;
  }
  DataSet& norms = w.Query_8_1_TN;
  ClientDataSet& rows = createEmpty(w.cds8TN);
  opened.add(rows);
  for (norms.First(); !norms.Eof(); norms.Next()) {
    rows.Append();
    copyNumber(rows, "ISTOCHN", norms, "ISTOCHN");
    std::string name = text(norms, "NAME_PUS");
    const std::string fuel = text(norms, "FUEL");
    if (!fuel.empty()) name += LF + common::EncodeStoredText("паливо ") + fuel;
    name = withSecond(name, text(norms, "FUEL_STATE"));
    rows.FieldByName("NAME_PUS").SetAsString(name);
    rows.FieldByName("CODE_PUS").SetAsString(text(norms, "CODE_PUS"));
    rows.FieldByName("CODE_SUB").SetAsString(text(norms, "GR_OBLIK") + LF + text(norms, "SUBST"));
    rows.FieldByName("NAME_SUB").SetAsString(text(norms, "NAME_SUBST"));
    copyNumber(rows, "FACT_MG_M3", norms, "MAX_FC");
    rows.FieldByName("NORM_MG_M3").SetAsString(withSecond(text(norms, "TNORM"), text(norms, "TEND")));
    rows.FieldByName("PERSP_MG_M3").SetAsString(withSecond(text(norms, "TNORM2"), text(norms, "TEND2")));
    rows.Post();
  }
  rows.First();
  // T81.DB is tested here too: a folder with standards but without the
  // output table gets the warning and the fallback for t8_1, and t8_11.
  fromT81();
  MakeTable("t8_11.xlt", {&rows});
}

// --- tables 9.1 and 9.2 ---------------------------------------------------------------

void TData::MakeTable91() {
  if (!BuildVentShares() || !BuildVentEmissions()) return;
  TDataW& w = TablesDataW();
  if (DozvilPresent({T9X_TABLES})) {
    OpenedSets opened(*this);
    opened.open(w.Query_9_2Sfn);  // the source names read it
    DataSet& list = opened.open(w.Query_9_1Sf);
    if (!listHoldsSources(list)) return;
    DataSet& detail = opened.open(w.Query_91_subf);
    DataSet& info = opened.open(w.Query_91_inff);
    const int count = list.RecordCount();
    list.First();
    for (int i = 0; i < count; ++i, list.Next()) {
      if (!inSourceRange(list)) continue;
      FilterBy(detail, sourceFilter(list));
      if (detail.IsEmpty()) continue;
      FilterBy(info, sourceFilter(list));
      MakeTable("t9_1.xlt", {&list, &detail, &info}, sourceSuffix(list));
    }
    return;
  }
  TableErrorBox("Не знайдена вихідна таблиця 9.1. Створіть її у Тарсі 6Х+ і повторіть спробу.", "Помилка");
  OpenedSets opened(*this);
  DataSet* list = &Query_9_1S;
  DataSet* detail = &Query_9_1;
  DataSet* info = &cds91dum;
  if (DozvilPresent({T9_OLDER_TABLES})) {
    list = &w.Query_9_1S;
    detail = &w.Query_9_1_full;
    info = &w.Query_91_dum;
    if (T9Mode == 1) {
      detail = T9SMode == 0 ? &w.Query_91_sub_gr : &w.Query_91_sub;
      info = T9SMode == 0 ? &w.Query_91_inf_gr : &w.Query_91_inf;
    } else if (T9Mode == 2) {
      detail = &w.Query_9_1_rang;
    }
    opened.open(*info);
  } else {
    opened.add(noInformation(cds91dum, w.Query_91_dum));
  }
  opened.open(*list);
  opened.open(*detail);
  const int count = list->RecordCount();
  list->First();
  for (int i = 0; i < count; ++i, list->Next()) {
    FilterBy(*detail, sourceFilter(*list));
    if (detail->IsEmpty()) continue;
    if (info != &cds91dum) FilterBy(*info, sourceFilter(*list));
    MakeTable("t9_1.xlt", {list, detail, info}, sourceSuffix(*list));
  }
}

void TData::MakeTable92() {
  if (!BuildVentShares() || !BuildVentEmissions()) return;
  TDataW& w = TablesDataW();
  if (DozvilPresent({T9X_TABLES})) {
    w.BuildSameSourcesTable();
    {
      OpenedSets opened(*this);
      opened.open(w.Query_9_2Sfn);  // the source names read it
      DataSet& sources = opened.open(w.Query_9_2Sfm);
      DataSet& list = opened.open(w.Query_9_2Sf);
      if (listHoldsSources(list)) {
        DataSet& detail = opened.open(w.Query_92_subf);
        DataSet& info = opened.open(w.Query_92_inff);
        const int count = list.RecordCount();
        list.First();
        for (int i = 0; i < count; ++i, list.Next()) {
          if (!inSourceRange(list)) continue;
          FilterBy(detail, sourceFilter(list));
          FilterBy(info, sourceFilter(list));
          if (detail.IsEmpty() && info.IsEmpty()) continue;
          FilterBy(sources, sourceFilter(list, "ISTOCHN_BASE"));
          if (!detail.IsEmpty() || T92short == 0)
            MakeTable("t9_.xlt", {&sources, &detail, &info}, "2" + sourceSuffix(list));
          else
            MakeTable("t9.xlt", {&sources, &info}, "_2" + sourceSuffix(list));
          sources.SetFiltered(false);
        }
      }
    }
    MakeTechNorms9();
    return;
  }
  TableErrorBox("Не знайдена вихідна таблиця 9.2. Створіть її у Тарсі 6Х+ і повторіть спробу.", "Помилка");
  OpenedSets opened(*this);
  if (DozvilPresent({T9_OLDER_TABLES})) {
    DataSet* detail = &w.Query_9_2_full;
    DataSet* info = &w.Query_91_dum;
    if (T9Mode == 1) {
      detail = T9SMode == 0 ? &w.Query_92_sub_gr : &w.Query_92_sub;
      info = T9SMode == 0 ? &w.Query_92_inf_gr : &w.Query_92_inf;
    } else if (T9Mode == 2) {
      detail = &w.Query_9_2_rang;
    }
    DataSet& list = opened.open(w.Query_9_2S);
    opened.open(*detail);
    opened.open(*info);
    const int count = list.RecordCount();
    list.First();
    for (int i = 0; i < count; ++i, list.Next()) {
      FilterBy(*detail, sourceFilter(list));
      FilterBy(*info, sourceFilter(list));
      if (detail->IsEmpty() && info->IsEmpty()) continue;
      MakeTable("t9_2.xlt", {&list, detail, info}, sourceSuffix(list));
    }
    if (T9Mode == 2) {
      DataSet& summary = opened.open(w.Query_9__rang);
      if (!summary.IsEmpty()) MakeTable("t9__.xlt", {&summary});
    }
    return;
  }
  opened.add(noInformation(cds91dum, w.Query_91_dum));
  DataSet& list = opened.open(Query_9_2S);
  DataSet& detail = opened.open(Query_9_2);
  const int count = list.RecordCount();
  list.First();
  for (int i = 0; i < count; ++i, list.Next()) {
    FilterBy(detail, sourceFilter(list));
    if (detail.IsEmpty()) continue;
    MakeTable("t9_2.xlt", {&list, &detail, &cds91dum}, sourceSuffix(list));
  }
}

// --- table 12.1 -----------------------------------------------------------------------

void TData::MakeTable121() {
  TDataW& w = TablesDataW();
  const char* layout = T12Mode != 0 ? "t12_.xlt" : "t12_1.xlt";
  const std::string suffix = T12Mode != 0 ? "1" : "";
  if (DozvilPresent({"T12.DB", "T9X.DB"})) {
    {
      OpenedSets opened(*this);
      opened.open(w.Query_12_1ff);  // the limits that the rows look up
      MakeTable(layout, {&opened.open(w.Query_12_1f)}, suffix);
    }
    MakeTechNorms12();
    return;
  }
  TableErrorBox("Не знайдені вихідні таблиці 9.х. чи 12.1. Створіть їх у Тарсі 6Х+ і повторіть спробу.", "Помилка");
  if (DozvilPresent({"CTRL.DB", "SUBA.DB"})) {
    FillTable(layout, {T9SMode != 0 ? &w.Query_12_1 : &w.Query_12_1_gr}, suffix);
    return;
  }
  // The control points of the companion product, of the title's year.
  OpenedSets opened(*this);
  DataSet& title = opened.open(QueryTitle);
  title.First();
  const std::string year = title.IsEmpty() ? std::string() : text(title, "BASE_Y");
  if (year.empty() || !common::FileExists(DBPath + "\\KTI_" + year + ".DBF") ||
      !common::FileExists(DBPath + "\\KTV_" + year + ".DBF")) {
    TableErrorBox("Для создания этой таблицы необходимо сформировать таблицу 2.11 ОВОС из Калдор", "Ошибка");
    return;
  }
  ControlPointYear = year;
  FillTable("t12_1.xlt", {&Query_12_1});
}

// --- the technological standards ------------------------------------------------------

void TData::MakeTechNorms9() {
  if (TNMode == 0 || !DozvilPresent({TN_TABLES})) return;
  OpenedSets opened(*this);
  ClientDataSet& rows = createEmpty(cds9T);
  opened.add(rows);
  {
    OpenedSets read(*this);
    DataSet& norms = read.open(Query9T);
    for (norms.First(); !norms.Eof(); norms.Next()) {
      rows.Append();
      copyNumber(rows, "ISTOCHN", norms, "ISTOCHN");
      rows.FieldByName("NAME_PUS").SetAsString(releaseWithFuel(norms));
      rows.FieldByName("CODE_PUS").SetAsString(text(norms, "CODE_PUS"));
      const std::string group = text(norms, "GR_OBLIK");
      rows.FieldByName("CODE_VIBR").SetAsString((group.empty() ? "-" : group) + " /" + LF + text(norms, "SUBST"));
      rows.FieldByName("NAME_VIBR").SetAsString(text(norms, "NAME_SUBST"));
      rows.FieldByName("MG_M3").SetAsString(text(norms, "MAX_FC"));
      rows.FieldByName("TN_CUR").SetAsString(text(norms, "TNORM"));
      rows.FieldByName("TN_PER").SetAsString(text(norms, "TNORM2"));
      rows.FieldByName("ZATV").SetAsString(withSecond(text(norms, "ZGDV"), text(norms, "ZGDV2")));
      rows.FieldByName("TERMIN").SetAsString(withSecond(text(norms, "TEND"), text(norms, "TEND2")));
      rows.Post();
    }
  }
  DataSet& pairs = opened.open(Query9TS);
  const int count = pairs.RecordCount();
  pairs.First();
  for (int i = 0; i < count; ++i, pairs.Next()) {
    FilterBy(rows, "ISTOCHN = " + common::FilterValue(pairs.FieldByName("ISTOCHN")) +
                       " AND CODE_PUS = " + common::FilterText(text(pairs, "CODE_PUS")));
    if (rows.IsEmpty()) continue;
    rows.First();
    MakeTable("t9_T.xlt", {&pairs, &rows}, "(" + text(pairs, "ISTOCHN") + "." + text(pairs, "CODE_PUS") + ")");
  }
}

void TData::MakeTechNorms12() {
  if (TNMode == 0 || !DozvilPresent({TN_TABLES})) return;
  OpenedSets opened(*this);
  ClientDataSet& rows = createEmpty(cds12T);
  opened.add(rows);
  {
    OpenedSets read(*this);
    DataSet& norms = read.open(Query9T);
    for (norms.First(); !norms.Eof(); norms.Next()) {
      const std::string start = text(norms, "TBEGIN");
      const std::string period = text(norms, "PERIOD");
      if (start.empty() || period.empty()) continue;  // no start of control, or no period
      rows.Append();
      copyNumber(rows, "ISTOCHN", norms, "ISTOCHN");
      rows.FieldByName("NAME_PUS").SetAsString(releaseWithFuel(norms));
      rows.FieldByName("CODE_PUS").SetAsString(text(norms, "CODE_PUS"));
      rows.FieldByName("NAME_SUBST").SetAsString(text(norms, "NAME_SUBST"));
      rows.FieldByName("V_MG_M3").SetAsString(withSecond(text(norms, "ZGDV"), text(norms, "ZGDV2")));
      const std::string from = common::EncodeStoredText("з ");
      rows.FieldByName("PERIOD")
          .SetAsString(withSecond(period + LF + from + start, text(norms, "TBEGIN2"), from));
      rows.FieldByName("METHOD").SetAsString(text(norms, "METOD"));
      rows.FieldByName("C_POINT").SetAsString(text(norms, "SAMPL"));
      rows.Post();
    }
  }
  rows.First();
  MakeTable("t12_T.xlt", {&rows});
}

}  // namespace docgen
