/*
 * Turns tables of the database folder into the narrower row layouts that later steps read: one
 * table file on disk and two groups of in-memory sets. The builders open a query, walk it once
 * from the first row and split each wide row into several narrow ones, mostly by which columns are
 * not null. The two in-memory builders open the query first, then make their sets anew through the
 * matching Create function, append by field name and rewind the sets. The cash-flow builder turns
 * failures into a false result, while the in-memory builders let exceptions through.
 */
#include "xmlgen/worktables.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <vector>

#include "common/layouts.h"
#include "common/replacetable.h"
#include "runtime/data/query.h"
#include "runtime/os/files.h"
#include "runtime/tables/table.h"
#include "runtime/text/format.h"
#include "runtime/text/strings.h"
#include "runtime/ui/dialogs.h"

namespace xmlgen {

using rt::data::ClientDataSet;
using rt::data::DataSet;
using rt::data::FieldType;
using rt::data::Query;
using rt::data::Variant;
namespace tb = rt::tables;

namespace {

// One column of an in-memory set. Only the string columns here give a size; Float, DateTime and
// Memo pass 0.
struct FieldSpec {
  const char* name;
  FieldType type;
  int size;
};

// Makes the in-memory set anew, empty, with exactly these data fields; its
// persistent calculated fields stay.
void createSet(ClientDataSet& set, std::initializer_list<FieldSpec> fields) {
  // The old definitions must go before the new ones are added, or a second call would add the same
  // names again.
  set.Close();
  set.FieldDefs().Clear();
  for (const auto& f : fields) set.FieldDefs().Add(f.name, f.type, f.size);
  set.CreateDataSet();
}

// A query of the database folder, open.
std::unique_ptr<Query> openQuery(const std::string& dbPath, const std::string& sql) {
  auto q = std::make_unique<Query>();
  q->SetDatabaseName(dbPath);
  q->SQL.SetText(sql);
  q->Open();
  return q;
}

// Appends a row of these values by field name.
void append(ClientDataSet& set, std::initializer_list<std::pair<const char*, Variant>> values) {
  // Fields missing from the list are not touched, so a caller may fill only part of a row. The row
  // is stored at Post.
  set.Append();
  for (const auto& [name, value] : values) set.FieldByName(name).SetValue(value);
  set.Post();
}

// Passes the value on as a Variant, so copying a column needs no knowledge of its type.
Variant valueOf(const DataSet& ds, const char* name) { return ds.FieldByName(name).Value(); }

// Shared by all four measures sets, so that a child row can be matched to its situation.
// BuildMeasuresSets sets these fields by name, so a renamed key must change there too.
constexpr FieldSpec kSituationKeys[] = {{"NebOb", FieldType::String, 255}, {"Misce", FieldType::String, 255},
                                        {"Zachod", FieldType::Memo, 0},    {"Likvid", FieldType::Memo, 0},
                                        {"Zh", FieldType::String, 255},    {"Lk", FieldType::String, 255}};

// The set's own fields come first and the six keys last. The steps of createSet are repeated
// because two lists cannot be joined into one initializer_list.
void createWithKeys(ClientDataSet& set, std::initializer_list<FieldSpec> own) {
  set.Close();
  set.FieldDefs().Clear();
  for (const auto& f : own) set.FieldDefs().Add(f.name, f.type, f.size);
  for (const auto& f : kSituationKeys) set.FieldDefs().Add(f.name, f.type, f.size);
  set.CreateDataSet();
}

// Each optional part brings its own trailing separator, so an empty part vanishes together with
// its comma. Equipment "A", fuel "B", no state and condition "C" give "установка: A, B, C"; with
// state "D" the result is "установка: A, B, D паливо, C".
std::string conditionText(DataSet& ds, const char* equip, const char* fuel, const char* state, const char* condition) {
  std::string text = ds.FieldByName(equip).AsString();
  if (!text.empty()) text = "установка: " + text + ", ";
  const std::string f = ds.FieldByName(fuel).AsString();
  text += f;
  if (!f.empty()) text += ", ";
  const std::string s = ds.FieldByName(state).AsString();
  text += s;
  if (!s.empty()) text += " паливо, ";
  return text + ds.FieldByName(condition).AsString();
}

}  // namespace

// --- DOZVIL\APKX.DB -------------------------------------------------------------

bool BuildCashFlowTable(const std::string& dbPath) {
  const std::string dozvil = dbPath + "\\DOZVIL";
  // Tested ahead of the try block, so that a missing table ends quietly instead of reaching the
  // message box in the handler.
  if (!rt::os::fileExists(dozvil + "\\APK.DB")) return false;
  try {
    auto apk = openQuery(dbPath, "SELECT * FROM \"DOZVIL\\APK.DB\" ORDER BY DodPK");
    auto kvart = openQuery(dbPath, "SELECT * FROM \"DOZVIL\\Kvart.DB\"");
    // The range is taken from the first row of Kvart.DB alone.
    kvart->First();
    const int number1 = rt::text::strToInt(kvart->FieldByName("Number1").AsString());
    const int year1 = static_cast<int>(kvart->FieldByName("Year1").AsInteger());
    const int number2 = rt::text::strToInt(kvart->FieldByName("Number2").AsString());
    const int year2 = static_cast<int>(kvart->FieldByName("Year2").AsInteger());
    // Both end quarters count. From quarter 3 of 2023 to quarter 2 of 2024 this is 2 + 1 * 4 - 3 +
    // 1 = 4. An end before the start gives zero or less, and the loop below then writes no rows.
    const int quarters = number2 + (year2 - year1) * 4 - number1 + 1;
    common::ReplaceTable(dozvil, "APKX.DB", common::GetLayout("APKX.DB").fieldDefs(), [&](const std::string& path) {
      auto out = tb::Table::open(path, tb::OpenMode::ReadWrite);
      const auto column = [&](const char* name) { return static_cast<std::size_t>(out->fieldIndex(name)); };
      // The positions are the same for every record of the table, so they are looked up once,
      // before the loops.
      const std::size_t clause = column("CLAUSE"), year = column("YEAR"), kv = column("KVART"), money = column("MONEY");
      for (apk->First(); !apk->Eof(); apk->Next()) {
        for (int i = 0; i < quarters; ++i) {
          // A fresh record for each quarter, sized to all the table's columns, so nothing carries
          // over from the quarter before.
          tb::Record r(out->fields().size());
          r[clause] = apk->FieldByName("DodPK").Value();
          // number1 + i - 1 counts quarters from zero at the start of year1. With number1 = 3 and
          // i = 2 it is 4: the integer division adds one year, and the remainder 0 gives quarter
          // 1. The division must happen before the conversion to real. Number1 has to be at least
          // 1, since a negative remainder would give a quarter below 1.
          r[year] = tb::Value::real((number1 + i - 1) / 4 + year1);
          r[kv] = tb::Value::real((number1 + i - 1) % 4 + 1);
          // The column number counts from the start of the range, not of the year: if the range
          // starts in quarter 3, Kvartal1 holds that quarter. APK.DB therefore needs a Kvartal
          // column for each quarter of the range.
          r[money] = tb::Value::real(std::fabs(apk->FieldByName("Kvartal" + std::to_string(i + 1)).AsFloat()));
          out->append(r);
        }
      }
    });
    return true;
  } catch (...) {
    rt::ui::MessageBox("Помилка при створенні внутрішньої таблиці потоків коштів", "Помилка", rt::ui::MB_ICONERROR);
    return false;
  }
}

// --- the technological standards -----------------------------------------------

void CreateTechNormSets(ClientDataSet& cdsTechAllow, ClientDataSet& cdsTechCtrl, ClientDataSet& cdsTechNorm) {
  createSet(cdsTechAllow, {{"ISTOCHN", FieldType::Float, 0},
                           {"CODE_PUS", FieldType::String, 20},
                           {"GR_OBLIK", FieldType::Float, 0},
                           {"SUBST", FieldType::Float, 0},
                           {"NAME_SUBST", FieldType::String, 255},
                           {"ZGDV", FieldType::Float, 0},
                           {"TERMIN", FieldType::DateTime, 0},
                           {"MARK", FieldType::String, 255}});
  // Unlike the other two sets, this one has no group, name or mark. Its TERMIN takes the start
  // dates TBEGIN and TBEGIN2, while TERMIN of the allowed emissions takes the end dates.
  createSet(cdsTechCtrl, {{"ISTOCHN", FieldType::Float, 0},
                          {"CODE_PUS", FieldType::String, 20},
                          {"SUBST", FieldType::Float, 0},
                          {"TERMIN", FieldType::DateTime, 0},
                          {"PERIOD", FieldType::String, 20},
                          {"METHOD", FieldType::String, 255},
                          {"POINT", FieldType::String, 255}});
  createSet(cdsTechNorm, {{"ISTOCHN", FieldType::Float, 0},
                          {"CODE_PUS", FieldType::String, 20},
                          {"SUBST", FieldType::Float, 0},
                          {"GR_OBLIK", FieldType::Float, 0},
                          {"NAME_SUBST", FieldType::String, 255},
                          {"TNORM", FieldType::Float, 0},
                          {"COND", FieldType::String, 255},
                          {"MARK", FieldType::String, 255}});
}

void BuildTechNormSets(const std::string& dbPath, ClientDataSet& cdsTechAllow, ClientDataSet& cdsTechCtrl,
                       ClientDataSet& cdsTechNorm) {
  // The left join keeps standards whose substance is not in SUB.DB; their group and name come out
  // null.
  auto tn = openQuery(dbPath, R"(SELECT T.ISTOCHN, T.CODE_PUS, T.SUBST, T.ZGDV, T.ZGDV2, T.TEND, T.TEND2,
  T.TNORM, T.TNORM2, T.TBEGIN, T.TBEGIN2, T.PERIOD, T.METOD, T.SAMPL,
  T.EQUIP, T.EQUIP2, T.FUEL, T.FUEL2, T.FUEL_STATE, T.FUEL_STATE2, T.CONDITION, T.CONDITION2,
  S.GR_OBLIK, S.NAME_SUBST
FROM "DOZVIL\TN.DB" T
LEFT JOIN "DOZVIL\SUB.DB" S ON S.SUBST = T.SUBST
ORDER BY T.ISTOCHN, T.CODE_PUS, T.SUBST)");
  // Done after the query has opened, so a failure to open it leaves the previous contents of the
  // sets in place.
  CreateTechNormSets(cdsTechAllow, cdsTechCtrl, cdsTechNorm);
  for (tn->First(); !tn->Eof(); tn->Next()) {
    // Read once per source row, because one row can yield up to six: two allowed, two control and
    // two standard rows.
    const Variant source = valueOf(*tn, "ISTOCHN"), pus = valueOf(*tn, "CODE_PUS"), subst = valueOf(*tn, "SUBST"),
                  group = valueOf(*tn, "GR_OBLIK"), name = valueOf(*tn, "NAME_SUBST");
    const Variant mark = Variant::string(
        PollutantShortCode(tn->FieldByName("SUBST").AsInteger(), tn->FieldByName("GR_OBLIK").AsInteger()));
    // Each end date is paired with its own limit. Only the date decides whether a row is added;
    // the limit is copied as it stands.
    for (const auto& [tend, zgdv] : {std::pair{"TEND", "ZGDV"}, std::pair{"TEND2", "ZGDV2"}})
      if (!tn->FieldByName(tend).IsNull())
        append(cdsTechAllow, {{"ISTOCHN", source}, {"CODE_PUS", pus}, {"SUBST", subst}, {"GR_OBLIK", group},
                              {"NAME_SUBST", name}, {"TERMIN", valueOf(*tn, tend)}, {"ZGDV", valueOf(*tn, zgdv)},
                              {"MARK", mark}});
    // Tested as text, so a stored empty string also means no control rows, whichever start dates
    // are set.
    if (!tn->FieldByName("PERIOD").AsString().empty())
      for (const char* begin : {"TBEGIN", "TBEGIN2"})
        if (!tn->FieldByName(begin).IsNull())
          append(cdsTechCtrl, {{"ISTOCHN", source}, {"CODE_PUS", pus}, {"SUBST", subst},
                               {"TERMIN", valueOf(*tn, begin)}, {"PERIOD", valueOf(*tn, "PERIOD")},
                               {"METHOD", valueOf(*tn, "METOD")}, {"POINT", valueOf(*tn, "SAMPL")}});
    // The test is for null, not zero, so a standard of 0 still gets its row.
    if (!tn->FieldByName("TNORM").IsNull())
      append(cdsTechNorm, {{"ISTOCHN", source}, {"CODE_PUS", pus}, {"SUBST", subst}, {"GR_OBLIK", group},
                           {"NAME_SUBST", name}, {"TNORM", valueOf(*tn, "TNORM")},
                           {"COND", Variant::string("Поточний норматив " + NormConditionText(*tn))}, {"MARK", mark}});
    if (!tn->FieldByName("TNORM2").IsNull())
      append(cdsTechNorm, {{"ISTOCHN", source}, {"CODE_PUS", pus}, {"SUBST", subst}, {"GR_OBLIK", group},
                           {"NAME_SUBST", name}, {"TNORM", valueOf(*tn, "TNORM2")},
                           {"COND", Variant::string("Перспективний норматив " + NormConditionText2(*tn))},
                           {"MARK", mark}});
  }
  tn->Close();
  // Appending leaves each set on its last new row, so the sets are rewound for the reader.
  for (ClientDataSet* set : {&cdsTechAllow, &cdsTechCtrl, &cdsTechNorm}) set->First();
}

// The substance code is decided first and the group matters only for codes not listed: 337 in
// group 3000 is "CO", while 500 in group 3000 is "PM".
std::string PollutantShortCode(long long subst, long long grOblik) {
  switch (subst) {
    case 301:
    case 304:
    case 11815: return "NOx";
    case 330: return "SO2";
    case 337: return "CO";
    default: return grOblik == 3000 ? "PM" : "";
  }
}

// Reads the current row and does not move the cursor, so it can be called in the middle of a loop
// over the set.
std::string NormConditionText(DataSet& DataSet) {
  return conditionText(DataSet, "EQUIP", "FUEL", "FUEL_STATE", "CONDITION");
}

std::string NormConditionText2(DataSet& DataSet) {
  return conditionText(DataSet, "EQUIP2", "FUEL2", "FUEL_STATE2", "CONDITION2");
}

// --- the emergency measures ---------------------------------------------------------

void CreateMeasuresSets(ClientDataSet& CdsAMero, ClientDataSet& CdsAMero2, ClientDataSet& CdsAMero3,
                        ClientDataSet& CdsAMero4) {
  // A situation consists of the shared keys alone, hence no fields of its own.
  createWithKeys(CdsAMero, {});
  createWithKeys(CdsAMero2, {{"NRKateg", FieldType::String, 255},
                             {"NRName", FieldType::String, 255},
                             {"SI_SM", FieldType::String, 255},
                             {"MCode", FieldType::Float, 0},
                             {"NRMasa", FieldType::Float, 0}});
  createWithKeys(CdsAMero3,
                 {{"Kateg2", FieldType::String, 255}, {"Ident", FieldType::String, 255}, {"MCode2", FieldType::Float, 0}});
  createWithKeys(CdsAMero4, {{"GR_OBLIK", FieldType::Float, 0},
                             {"ZabRech", FieldType::Float, 0},
                             {"NAME_SUBST", FieldType::String, 120}});
}

void BuildMeasuresSets(const std::string& dbPath, ClientDataSet& CdsAMero, ClientDataSet& CdsAMero2,
                       ClientDataSet& CdsAMero3, ClientDataSet& CdsAMero4) {
  // Every row of the measures, those whose pollutant has no printed
  // substance too (their ZabRech is then empty).
  auto z = openQuery(dbPath, R"(SELECT Z.NebOb, Z.Misce, Z.Zachod, Z.Likvid, Z.NRName, Z.NRKateg, Z.NRKateg AS Kateg2,
  Z.NRMasa, Z.NRMasaU AS SI_SM, Z.Ident, A.SUBST_N AS ZabRech, A.GR_OBLIK, A.NAME_SUBST
FROM "DOZVIL\ZachNS.DB" Z
LEFT JOIN "DOZVIL\SUBA.DB" A ON A.SUBST = Z.ZabRech)");
  CreateMeasuresSets(CdsAMero, CdsAMero2, CdsAMero3, CdsAMero4);
  // Only the latest situation is remembered and the query has no ORDER BY, so rows of one
  // situation are merged only when they are adjacent: A, A, B, A gives three situation rows.
  std::string last[4];  // NebOb, Misce, Zachod, Likvid of the situation appended last
  for (z->First(); !z->Eof(); z->Next()) {
    const std::string now[4] = {z->FieldByName("NebOb").AsString(), z->FieldByName("Misce").AsString(),
                                z->FieldByName("Zachod").AsString(), z->FieldByName("Likvid").AsString()};
    // The named list keeps its values alive to the end of the loop body, so the lambda below can
    // use them by reference for each append.
    const std::initializer_list<std::pair<const char*, Variant>> keys = {
        {"NebOb", valueOf(*z, "NebOb")},          {"Misce", valueOf(*z, "Misce")},
        {"Zachod", valueOf(*z, "Zachod")},        {"Likvid", valueOf(*z, "Likvid")},
        {"Zh", Variant::string(now[2])},          {"Lk", Variant::string(now[3])}};
    // Writes the same six keys into situation and child rows alike, which is what ties them
    // together.
    auto withKeys = [&](ClientDataSet& set, std::initializer_list<std::pair<const char*, Variant>> own) {
      set.Append();
      for (const auto& [name, value] : keys) set.FieldByName(name).SetValue(value);
      for (const auto& [name, value] : own) set.FieldByName(name).SetValue(value);
      set.Post();
    };
    // A change in any one of the four starts a new situation. The memory is updated only here,
    // together with the appended row.
    if (now[0] != last[0] || now[1] != last[1] || now[2] != last[2] || now[3] != last[3]) {
      withKeys(CdsAMero, {});
      for (int i = 0; i < 4; ++i) last[i] = now[i];
    }
    // The three child tests are independent: one source row may give up to three child rows, or
    // none.
    if (!z->FieldByName("NRName").IsNull())
      withKeys(CdsAMero2, {{"NRKateg", valueOf(*z, "NRKateg")},
                           {"NRName", valueOf(*z, "NRName")},
                           {"SI_SM", valueOf(*z, "SI_SM")},
                           {"NRMasa", valueOf(*z, "NRMasa")}});
    // Kateg2 is NRKateg selected under a second name, so one category can appear in both this set
    // and the substances in use.
    if (!z->FieldByName("Ident").IsNull())
      withKeys(CdsAMero3, {{"Kateg2", valueOf(*z, "Kateg2")}, {"Ident", valueOf(*z, "Ident")}});
    // ZabRech here is the joined SUBST_N, not the column of ZachNS.DB with that name. It is null
    // when SUBA.DB has no match, and no row is added then.
    if (!z->FieldByName("ZabRech").IsNull())
      withKeys(CdsAMero4, {{"ZabRech", valueOf(*z, "ZabRech")},
                           {"GR_OBLIK", valueOf(*z, "GR_OBLIK")},
                           {"NAME_SUBST", valueOf(*z, "NAME_SUBST")}});
  }
  z->Close();
  for (ClientDataSet* set : {&CdsAMero, &CdsAMero2, &CdsAMero3, &CdsAMero4}) set->First();
}

}  // namespace xmlgen
