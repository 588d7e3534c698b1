/*
 * Builds the queries, in-memory tables and master-detail links that the chapters and numbered
 * tables read, and fills the calculated fields of the chapter sets. The constructor declares the
 * data sets first, because the later steps look up their fields, link masters to details and
 * attach handlers. Callers then point closed queries at the database folder with SetDatabase and
 * open them, and the OnCalcFields handlers compose addresses, regime names and condition numbers
 * from the record at hand. TotalsQuery works differently: it runs its statement itself and keeps
 * one row of sums.
 */
#include "docgen/datw.h"

#include <cmath>
#include <cstdint>

#include "common/fieldtext.h"
#include "common/worktables.h"
#include "runtime/sql/sql.h"
#include "runtime/text/strings.h"

namespace docgen {

// The constructor leaves this pointer alone, so the code that creates the instance assigns it.
TDataW* DataW = nullptr;

using rt::data::DataSet;
using rt::data::Field;
using rt::data::FieldKind;
using rt::data::FieldType;
using rt::data::Variant;

// ------------------------------------------------------------- TotalsQuery

rt::data::Record TotalsQuery::compute() {
  // The result stays local to this call and the data set's own rows are not touched, so a throw
  // from here leaves the data set as it was.
  rt::sql::Result r;
  try {
    r = rt::sql::defaultSession().execute(SQL.Text(), DatabaseName());
  } catch (const rt::sql::SqlError& e) {
    // Errors of the SQL engine and of the table layer both leave as DatabaseError with the data
    // set's name in front, so a caller can catch one type and see which query failed.
    throw rt::data::DatabaseError(Name + ": " + e.what());
  } catch (const rt::tables::TableError& e) {
    throw rt::data::DatabaseError(Name + ": " + e.what());
  }
  // The values follow the order of Totals, and InternalOpen defines its columns in that same
  // order; the two must stay in step.
  rt::data::Record totals;
  for (const Total& t : Totals) {
    int column = -1;
    // The search runs through to the end, so of several columns with the same name the last one is
    // summed.
    for (size_t c = 0; c < r.columns.size(); ++c)
      if (rt::text::equalsNoCase(r.columns[c].name, t.column)) column = static_cast<int>(c);
    // This check comes before the rows are read, so a wrong column name is reported even when the
    // statement returns no rows.
    if (column < 0) throw rt::data::DatabaseError(Name + ": Field '" + t.column + "' not found");
    // Tells a sum of zero from no values at all: 2, null and 3.5 give 5.5, a single 0 gives 0, and
    // nulls alone or no rows give null.
    bool any = false;
    double sum = 0;
    for (const auto& row : r.rows) {
      const Variant& v = row[static_cast<size_t>(column)];
      // Integers are widened to double; a value of another kind, text included, is skipped without
      // an error.
      if (v.kind() == rt::tables::ValueKind::Float) sum += v.asFloat();
      else if (v.kind() == rt::tables::ValueKind::Integer) sum += static_cast<double>(v.asInteger());
      else continue;
      any = true;
    }
    totals.push_back(any ? Variant::real(sum) : Variant::null());
  }
  return totals;
}

void TotalsQuery::InternalOpen() {
  // Runs before the columns are defined, so a failing statement leaves nothing half set up.
  rt::data::Record totals = compute();
  std::vector<rt::data::FieldDef> columns;
  // The total is a Float whatever the type of the summed column, because compute() adds in double.
  for (const Total& t : Totals) columns.push_back(rt::data::FieldDef{t.field, FieldType::Float, 0, false, 0});
  defineColumns(columns);
  addRow(std::move(totals));
}

bool TotalsQuery::InternalRefresh() {
  // The new sums are ready before clearRows, so when the statement fails the old row stays in
  // place.
  rt::data::Record totals = compute();
  clearRows();
  addRow(std::move(totals));
  rebuildView(false);
  return true;
}

// ------------------------------------------------------------------ TDataW

TDataW::TDataW() {
  declare();
  declareInMemory();

  // Postal codes show five digits.
  for (rt::data::Query* q : queries_)
    for (const char* name : {"ZIP", "ZIPF", "P_INDEX", "P_INDEX2"})
      if (Field* f = q->FindField(name); f && rt::data::isNumericType(f->DataType()))
        f->DisplayFormat = "00000";

  // Master and detail: each production and each equipment group under the
  // branch's row of that group.
  DataSourceInd.SetDataSet(&QueryInd);
  DataSourceEq.SetDataSet(&QueryEq);
  DataSourceTehop.SetDataSet(&QueryTehop);
  DataSourceEqR.SetDataSet(&QueryEqR);
  // QueryInd leads QueryEq, which leads both QueryTehop and QueryEqR; these lead QueryBal and
  // QueryEqReg. A move in one master changes the rows of the levels below it, so walk them from
  // the outside in.
  QueryEq.SetDataSource(&DataSourceInd);
  QueryTehop.SetDataSource(&DataSourceEq);
  QueryEqR.SetDataSource(&DataSourceEq);
  QueryBal.SetDataSource(&DataSourceTehop);
  QueryEqReg.SetDataSource(&DataSourceEqR);

  // Table 12.1: the T9X row of the same source, group, substance and end
  // date, and of the same source, group and substance.
  auto lookup = [this](const char* name, const char* keys, const char* result) {
    // The key fields have the same names in both sets, so one list serves for both sides of the
    // lookup.
    Field& f = Query_12_1f.AddField(name, FieldType::Float, 0, FieldKind::Lookup);
    f.KeyFields = keys;
    f.LookupDataSet = &Query_12_1ff;
    f.LookupKeyFields = keys;
    f.LookupResultField = result;
  };
  // One trailing underscore marks the lookup that includes TEND, two mark the one without it.
  // Query_12_1fCalcFields prefers the first and falls back on the second.
  lookup("V_MG_M3_", "ISTOCHN;GR_OBLIK;SUBST;TEND", "MG_M3");
  lookup("V_G_S_", "ISTOCHN;GR_OBLIK;SUBST;TEND", "GS");
  lookup("V_MG_M3__", "ISTOCHN;GR_OBLIK;SUBST", "MG_M3");
  lookup("V_G_S__", "ISTOCHN;GR_OBLIK;SUBST", "GS");

  // Table 5.3 prints the substances with a limit.
  Query_5_3.SetFilter("GDK <>0 or OBUV <> 0");
  // A row with GDK 0 and OBUV 0.05 passes; a row with 0 in both is left out.
  Query_5_3.SetFiltered(true);

  // The stored lambda holds this object's address. That holds good because the data sets are
  // members and the module cannot be copied.
  auto calc = [this](DataSet& ds, void (TDataW::*handler)(DataSet&)) {
    ds.OnCalcFields = [this, handler](DataSet& d) { (this->*handler)(d); };
  };
  calc(QueryIntroD, &TDataW::QueryIntroCalcFields);
  calc(QueryIntroDp, &TDataW::QueryIntroCalcFields);
  for (DataSet* ds : {static_cast<DataSet*>(&QueryPrPlD), static_cast<DataSet*>(&QueryPrPlDp),
                      static_cast<DataSet*>(&QueryNostraD), static_cast<DataSet*>(&QueryNeigD),
                      static_cast<DataSet*>(&QueryTLinkD), static_cast<DataSet*>(&QueryDevD)})
    calc(*ds, &TDataW::QueryPrPlDCalcFields);
  calc(QueryIntroDZ, &TDataW::QueryIntroDZCalcFields);
  calc(QueryIntroDZA, &TDataW::QueryIntroDZACalcFields);
  // The handler serves QueryEqReg, the detail of QueryEqR, whatever its name suggests.
  calc(QueryEqReg, &TDataW::QueryEqRCalcFields);
  calc(QueryUmov, &TDataW::QueryUmovCalcFields);
  bindTableHandlers();
}

TDataW::~TDataW() {
  // DataW may already point at another instance, which must keep its pointer.
  if (DataW == this) DataW = nullptr;
}

// The Add calls follow the column order, which is why the number fields come in several loops with
// text fields between them. Put a new field where its column belongs, not in the nearest loop of
// its type.
void TDataW::declareInMemory() {
  cds_6_3.Name = "cds_6_3";
  for (const char* n : {"D", "X_2", "Y_2", "MODEL", "ISTOCHN"}) cds_6_3.FieldDefs().Add(n, FieldType::Float);
  cds_6_3.FieldDefs().Add("CODE_PUS", FieldType::String, 255);
  cds_6_3.FieldDefs().Add("NAME_PUS", FieldType::String, 255);
  for (const char* n : {"RASHOD", "T", "SUBST", "MAX_FC"}) cds_6_3.FieldDefs().Add(n, FieldType::Float);
  cds_6_3.FieldDefs().Add("NAME_SUBST", FieldType::String, 65);
  for (const char* n : {"GR_OBLIK", "RASH"}) cds_6_3.FieldDefs().Add(n, FieldType::Float);
  cds_6_3.FieldDefs().Add("COR_CODE", FieldType::String, 20);
  for (const char* n : {"OUT_D", "SCOR", "VIBR_05", "V_GS", "V_KG_GOD", "V_MG_M3", "NRASHOD", "ND", "NSPEED",
                        "ANGLE", "V_PUS_KG"})
    cds_6_3.FieldDefs().Add(n, FieldType::Float);
  cds_6_3.FieldDefs().Add("SAMPL", FieldType::String, 255);

  cdsNS.Name = "cdsNS";
  for (const char* n : {"NebOb", "Misce", "Ident"}) cdsNS.FieldDefs().Add(n, FieldType::String, 255);
  // Memo fields carry no length here, unlike the 255-character strings around them.
  for (const char* n : {"Zachod", "Likvid"}) cdsNS.FieldDefs().Add(n, FieldType::Memo);
  for (const char* n : {"NAME_SUBST", "NR"}) cdsNS.FieldDefs().Add(n, FieldType::String, 255);

  cds8TN.Name = "cds8TN";
  cds8TN.FieldDefs().Add("ISTOCHN", FieldType::Float);
  cds8TN.FieldDefs().Add("NAME_PUS", FieldType::String, 255);
  cds8TN.FieldDefs().Add("CODE_PUS", FieldType::String, 20);
  for (const char* n : {"CODE_SUB", "NAME_SUB"}) cds8TN.FieldDefs().Add(n, FieldType::String, 255);
  cds8TN.FieldDefs().Add("FACT_MG_M3", FieldType::Float);
  // Strings, unlike FACT_MG_M3 above, so they can hold text that is not a plain number.
  for (const char* n : {"NORM_MG_M3", "PERSP_MG_M3"}) cds8TN.FieldDefs().Add(n, FieldType::String, 255);
}

void TDataW::MakeBasesDoc() {
  // Calling an empty std::function throws, so an unset run is tested for and skipped.
  if (WordRoute.WordBuildBases) WordRoute.WordBuildBases();
}

void TDataW::MakePermitDocs() {
  // The two runs are tested separately, so an unset permit run does not hold back the application.
  // An exception from the permit run does.
  if (WordRoute.WordBuildPermit) WordRoute.WordBuildPermit();
  if (WordRoute.WordBuildApplication) WordRoute.WordBuildApplication();
}

void TDataW::BuildSameSourcesTable() { common::BuildSameSourcesTable(Generator.DBPath(), Generator.T92SMode()); }

void TDataW::SetDatabase(std::initializer_list<rt::data::Query*> dataSets) const {
  // Read once, so the sets of one call share the same folder.
  const std::string folder = Generator.DBPath();
  for (rt::data::Query* q : dataSets) q->SetDatabaseName(folder);
}

rt::data::Query* TDataW::FindQuery(const std::string& name) const {
  // The name must match exactly, upper and lower case included.
  for (rt::data::Query* q : queries_)
    if (q->Name == name) return q;
  return nullptr;
}

void TDataW::GetText(Field& Sender, std::string& Text, bool DisplayText) {
  common::FieldGetText(Sender, Text, DisplayText);
}

void TDataW::SetText(Field& Sender, const std::string& Text) { common::FieldSetText(Sender, Text); }

// ------------------------------------------------------ calculated fields

std::string TDataW::AddressText(const Field& Zip, const Field& Region, const Field& City, const Field& Street,
                                const Field& House, const Field& Office) {
  // The postal code in its display form ("00000"); the other parts as
  // stored, so that the whole text is in the stored form.
  std::string zip = Zip.IsNull() ? std::string() : Zip.DisplayText();
  // With postal code 1001, house 5 and office 12 the text starts with "01001" and ends with
  // "буд.5/12". The leading zero comes from the DisplayFormat that the constructor sets on numeric
  // postal codes.
  std::string text = zip + " Укра#на, " + Region.AsString() + " " + City.AsString() + ", " + Street.AsString() +
                     ", буд." + House.AsString();
  const std::string office = Office.AsString();
  if (!office.empty()) text += "/" + office;
  return text;
}

std::string TDataW::ConditionNumber(const Field& Code1, const Field& Code2, const Field& Code3, const Field& Code4) {
  // An empty level code counts as 0: the level is absent.
  std::string number = Code1.AsString() + ".";
  // The first code is not tested, so a 0 there is printed as "0." like any other number.
  if (Code2.AsFloat() == 0) return number;
  number += Code2.AsString() + ".";
  if (Code3.AsFloat() == 0) return number;
  number += Code3.AsString() + ".";
  // The last level is compared as text and closes with a bracket instead of a point: 1, 2, 3, 0
  // stops at "1.2.3.".
  const std::string fourth = Code4.AsString();
  if (!fourth.empty() && fourth != "0") number += fourth + ")";
  return number;
}

namespace {

// For fields the set must have; optional ones go through FindField, whose result is tested first.
Field& F(DataSet& ds, const char* name) { return ds.FieldByName(name); }

void setAddress(DataSet& ds, const char* target, const char* zip, const char* region, const char* city,
                const char* street, const char* house, const char* office) {
  F(ds, target).SetAsString(TDataW::AddressText(F(ds, zip), F(ds, region), F(ds, city), F(ds, street),
                                                F(ds, house), F(ds, office)));
}

}  // namespace

void TDataW::QueryIntroCalcFields(DataSet& DataSet) {
  setAddress(DataSet, "_FULL_ADDR", "P_INDEX", "REGION", "NAME_CITY", "STREET", "HOUSE", "OFFICE");
}

void TDataW::QueryPrPlDCalcFields(DataSet& DataSet) {
  setAddress(DataSet, "_FULL_ADDR", "ZIP", "REGION", "TOWN", "STREET", "HOUSE", "OFFICE");
  // PROMPLI is optional, so a set without it gets just the address. A set that has it must have
  // PROMPL too.
  if (Field* number = DataSet.FindField("PROMPLI")) {
    const Field& site = F(DataSet, "PROMPL");
    // The number is cut to a whole one before it becomes text, so 12.7 gives "12". A null leaves
    // the field empty.
    if (!site.IsNull()) number->SetAsString(std::to_string(static_cast<int64_t>(std::trunc(site.AsFloat()))));
  }
}

void TDataW::QueryIntroDZCalcFields(DataSet& DataSet) {
  // These three fields receive one and the same address; _FULL_ADDR2 below is built from the
  // fields ending in F.
  for (const char* target : {"_FULL_ADDR", "_FULL_ADDR3", "_FULL_ADDR4"})
    setAddress(DataSet, target, "P_INDEX", "REGION", "NAME_CITY", "STREET", "HOUSE", "OFFICE");
  setAddress(DataSet, "_FULL_ADDR2", "ZIPF", "REGIONF", "TOWNF", "STREETF", "HOUSEF", "OFFICEF");
}

void TDataW::QueryIntroDZACalcFields(DataSet& DataSet) {
  setAddress(DataSet, "_FULL_ADDR", "P_INDEX", "REGION", "NAME_CITY", "STREET", "HOUSE", "OFFICE");
  setAddress(DataSet, "_FULL_ADDR2", "ZIPF", "REGIONF", "TOWNF", "STREETF", "HOUSEF", "OFFICEF");
}

void TDataW::QueryEqRCalcFields(DataSet& DataSet) {
  // The two average regimes are named with a Latin C, as the templates and
  // earlier documents have them.
  static const std::pair<const char*, const char*> kRegimes[] = {
      {"base", "Базовий (максимальний) режим"},
      {"averageWinter", "C" "ередній розрахунковий режим, зима"},
      {"averageSummer", "C" "ередній розрахунковий режим, літо"},
      {"accident", "Аварійний режим"},
      {"salvo", "Залповий викид"},
  };
  // The comparison is exact, and a code that the list lacks leaves _TYPE empty.
  const std::string code = F(DataSet, "RTYPE").AsString();
  for (const auto& [rtype, name] : kRegimes)
    if (code == rtype) F(DataSet, "_TYPE").SetAsString(name);
}

void TDataW::QueryUmovCalcFields(DataSet& DataSet) {
  F(DataSet, "TotalNum")
      .SetAsString(ConditionNumber(F(DataSet, "Code1"), F(DataSet, "Code2"), F(DataSet, "Code3"), F(DataSet, "Code4")));
}

}  // namespace docgen
