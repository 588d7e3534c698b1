// The 9.x stage of the page's table build: tables 9.1 (main sources) and
// 9.2 (the other sources) in one table T9X.DB, one row per printed line,
// from the proposals CTRL.DB with the sources IST.DB, the substances SUB.DB
// and SUBA.DB and the 2-TP codes of the reference base OBLIK.DBF. Around the
// substance lines stand the headings of the 2-TP groups ("2ТП"), of the norm
// groups ("ГРУПА") and of the classes ("КЛАС"), each before its members.
#include <map>
#include <optional>

#include "common/storedtext.h"
#include "prep/control/f_ctrl.h"
#include "prep/kit/dat.h"
#include "runtime/text/format.h"
#include "runtime/text/strings.h"

namespace prep {

using rt::data::DataSet;
using rt::data::Field;
using rt::data::FieldKind;
using rt::data::FieldType;
using rt::data::Variant;

namespace {

// The texts as held show the substances under their 9.x code, name and
// 2-TP code; each of those columns is followed by a blank wherever it is
// selected, grouped or ordered, so that the option's rewrite (SpecNamesSql)
// turns it into the substance's own and back. The join on SUBST has no
// blank and is never rewritten.
const char* const kTab9Sql =
    "SELECT C.ISTOCHN, sa.SUBST_GR AS SUBST, sa.NAME_SUBST_GR AS NAME_SUBST, sa.GR_OBLIK_GR AS GR_OBLIK,\n"
    "  I.X_1 AS X, I.Y_1 AS Y, I.L AS H, I.NRASHOD AS RASHOD, I.BASE_IST, MAX(S.GR_NORM) AS GR_NORM,\n"
    "  MIN(C.ZGDV) AS MG_M3_MIN, SUM(C.ZGDV) AS MG_M3, SUM(C.ZGS) AS GS, MAX(C.TEND) AS T,\n"
    "  MIN(C.GDV) AS NORM_MG, MAX(C.RASHOD1) AS RASHOD1, MIN(C.RASHOD2) AS RASHOD2, SUM(C.GG / 1000) AS V_05_KG,\n"
    "  MIN(C.ZGDV2) AS MG_M3_MIN2, SUM(C.ZGDV2) AS MG_M32, SUM(C.ZGS2) AS GS2, MAX(C.TEND2) AS T2,\n"
    "  MIN(C.GDV2) AS NORM_MG2, MAX(C.RASHOD12) AS RASHOD12, MIN(C.RASHOD22) AS RASHOD22\n"
    "FROM \"DOZVIL\\CTRL.DB\" C\n"
    "LEFT JOIN \"DOZVIL\\IST.DB\" I ON I.ISTOCHN = C.ISTOCHN\n"
    "LEFT JOIN \"DOZVIL\\SUB.DB\" S ON S.SUBST = C.SUBST\n"
    "LEFT JOIN \"DOZVIL\\SUBA.DB\" sa ON sa.SUBST=C.SUBST\n"
    "WHERE ((NOT C.ZGS IS NULL) OR (NOT C.GDV IS NULL))\n"
    "  AND (((I.BASE_IST = 'О') OR (I.BASE_IST = 'O')) AND ((C.EXCL IS NULL) OR (C.EXCL NOT LIKE '%9.1%'))\n"
    "    OR ((I.BASE_IST IS NULL) OR NOT ((I.BASE_IST = 'О') OR (I.BASE_IST = 'O')))\n"
    "      AND ((C.EXCL IS NULL) OR (C.EXCL NOT LIKE '%9.2%')))\n"
    "GROUP BY C.ISTOCHN, sa.SUBST_GR , sa.NAME_SUBST_GR , sa.GR_OBLIK_GR , I.X_1, I.Y_1, I.L, I.NRASHOD, I.BASE_IST\n"
    "ORDER BY C.ISTOCHN, sa.GR_OBLIK_GR , sa.SUBST_GR ";

// The heads of the order clause of kTab9Sql: by source, or by source, norm
// group and standard; the 2-TP code and the substance code follow.
const char* const kOrderBySource = "ORDER BY C.ISTOCHN,";
const char* const kOrderByNorm = "ORDER BY C.ISTOCHN, GR_NORM, NORM_MG,";

// Every proposal, whatever its marks and values, but those of norm group 4
// and of substances without one.
const char* const kTab9CSql =
    "SELECT C.ISTOCHN, S.GR_NORM, C.GDV, C.RASHOD1, C.RASHOD2, SUM(C.GG / 1000) AS V_05_KG, SUM(C.ZGDV) AS ZGDV,\n"
    "  SUM(C.ZGS) AS ZGS, MAX(C.TEND) AS TEND\n"
    "FROM \"DOZVIL\\CTRL.DB\" C\n"
    "INNER JOIN \"DOZVIL\\SUB.DB\" S ON S.SUBST = C.SUBST\n"
    "WHERE (NOT S.GR_NORM IS NULL) AND (S.GR_NORM <> 4)\n"
    "GROUP BY C.ISTOCHN, S.GR_NORM, C.GDV, C.RASHOD1, C.RASHOD2\n"
    "ORDER BY C.ISTOCHN, S.GR_NORM, C.GDV";
// The same rows but those of norm group 2.
const char* const kTab9GSql =
    "SELECT C.ISTOCHN, S.GR_NORM, MAX(C.GDV) AS GDV, MAX(C.RASHOD1) AS RASHOD1, MAX(C.RASHOD2) AS RASHOD2MAX,\n"
    "  MIN(C.RASHOD2) AS RASHOD2MIN, SUM(C.GG / 1000) AS V_05_KG, SUM(C.ZGDV) AS ZGDV, SUM(C.ZGS) AS ZGS,\n"
    "  MAX(C.TEND) AS TEND\n"
    "FROM \"DOZVIL\\CTRL.DB\" C\n"
    "INNER JOIN \"DOZVIL\\SUB.DB\" S ON S.SUBST = C.SUBST\n"
    "WHERE (NOT S.GR_NORM IS NULL) AND (S.GR_NORM <> 4) AND (S.GR_NORM <> 2)\n"
    "GROUP BY C.ISTOCHN, S.GR_NORM\n"
    "ORDER BY C.ISTOCHN, S.GR_NORM";
// The substances of the line's class, as 9.x shows them.
const char* const kTab9CSSql =
    "SELECT C.ISTOCHN, sa.SUBST_GR AS SUBST, sa.NAME_SUBST_GR AS NAME_SUBST, sa.GR_OBLIK_GR AS GR_OBLIK\n"
    "FROM \"DOZVIL\\CTRL.DB\" C\n"
    "INNER JOIN \"DOZVIL\\SUB.DB\" S ON S.SUBST = C.SUBST\n"
    "LEFT JOIN \"DOZVIL\\SUBA.DB\" sa ON sa.SUBST=C.SUBST\n"
    "WHERE (C.ISTOCHN = :ISTOCHN) AND (S.GR_NORM = :GR_NORM) AND (C.GDV = :NORM_MG)\n"
    "GROUP BY C.ISTOCHN, sa.SUBST_GR , sa.NAME_SUBST_GR , sa.GR_OBLIK_GR \n"
    "ORDER BY sa.GR_OBLIK_GR , sa.SUBST_GR ";
const char* const kGrSql =
    "SELECT GR_OBLIK, NAME_UKR FROM \"Oblik.DBF\"\n"
    "WHERE (GR_OBLIK = CAST(GR_OBLIK / 1000 AS INTEGER) * 1000) AND ((GR_OBLIK < 6000) OR (GR_OBLIK > 9000))\n"
    "ORDER BY GR_OBLIK";

// The display columns of a 9.x text by the option, and the head of its
// order clause, whatever they were before.
std::string adaptSql(std::string sql, bool specNames, bool sortGrNorm, bool order) {
  sql = SpecNamesSql(std::move(sql), specNames);
  if (order) {
    std::size_t at = sql.find(kOrderByNorm);
    std::size_t size = std::string_view(kOrderByNorm).size();
    if (at == std::string::npos) {
      at = sql.find(kOrderBySource);
      size = std::string_view(kOrderBySource).size();
    }
    if (at != std::string::npos) sql.replace(at, size, sortGrNorm ? kOrderByNorm : kOrderBySource);
  }
  return sql;
}

double numberOf(const Field& f) { return f.IsNull() ? 0.0 : f.AsFloat(); }

// The heading texts of the norm groups; none for group 4 and the others.
const char* groupHeading(double group) {
  if (group == 1) return "Cуспендовані тверді частинки недиференційовані за складом, в т.ч.:";
  if (group == 2) return "Суспендовані тверді частинки ( мікрочастинки та волокна), в т.ч.:";
  if (group == 3) return "Канцерогенні речовини, в т.ч.:";
  if (group == 5) return "Органічні сполуки, в т.ч.:";
  return nullptr;
}
const char* classHeading(double group) {
  if (group == 1) return "Cуспендовані тверді частинки недиференційовані за складом, в т.ч:";
  if (group == 2) return "Суспендовані тверді частинки ( мікрочастинки та волокна) одного класу:";
  if (group == 3) return "Канцерогенні речовини одного класу:";
  if (group == 5) return "Органічні сполуки одного класу:";
  return nullptr;
}

std::string stored(std::string_view text) { return common::EncodeStoredText(text); }
std::string number(double v) { return rt::text::floatToStr(v); }

// The condition of a standard on the mass flow between r1 and r2 g/h.
std::string conditionText(double r1, double r2) {
  if (r1 == 0 && r2 > 0) return stored("Величина масової витрати до " + number(r2) + " г/год");
  if (r1 > 0 && r2 == 0) return stored("Величина масової витрати " + number(r1) + " г/год або більше");
  if (r1 > 0 && r2 > 0) return stored("Величина масової витрати від " + number(r1) + " до " + number(r2) + " г/год ");
  return "-";
}

// The proposed limit of a line: the common particle limit of 50 or 150
// mg/m3 where the line folds suspended solid particles (2-TP code 3000),
// else the sum of its members' limits.
Variant limitConcentration(const Field& smallest, const Field& sum, const Field& grOblik) {
  const double least = numberOf(smallest);
  if ((least == 50 || least == 150) && numberOf(grOblik) == 3000) return smallest.Value();
  return sum.Value();
}

bool holds(const Field& f) { return !f.IsNull(); }

double whole(double v) { return static_cast<double>(static_cast<long long>(v)); }
// A 2-TP code's group: 3017 belongs to 3000.
double thousands(double code) { return whole(code / 1000) * 1000; }

// One row of T9X.DB before it is written.
using Row = std::vector<std::pair<const char*, Variant>>;

Variant text(const std::string& s) { return Variant::string(s); }
Variant real(double v) { return Variant::real(v); }

}  // namespace

void TFormCtrl::setupT9xDataSets() {
  QueryTab9.Name = "QueryTab9";
  QueryTab9.SQL.SetText(kTab9Sql);
  QueryTab9C.Name = "QueryTab9C";
  QueryTab9C.SQL.SetText(kTab9CSql);
  QueryTab9G.Name = "QueryTab9G";
  QueryTab9G.SQL.SetText(kTab9GSql);
  QueryTab9CS.Name = "QueryTab9CS";
  QueryTab9CS.SQL.SetText(kTab9CSSql);
  QueryGr.Name = "QueryGr";
  QueryGr.SQL.SetText(kGrSql);
  // Registered so that closing the page closes them; nothing opens them but
  // the builds.
  for (DataSet* q : std::initializer_list<DataSet*>{&QueryTab9, &QueryTab9C, &QueryTab9G, &QueryTab9CS})
    AddDataSet(*q, DataFolder::Database);
  AddDataSet(QueryGr, DataFolder::Reference);

  QueryTab9G.AddField("RASHOD2", FieldType::Float, 0, FieldKind::Calculated);
  QueryTab9G.OnCalcFields = [this](DataSet& ds) { QueryTab9GCalcFields(ds); };

  // The totals of the line's class (the first of its source, norm group and
  // standard) and of its norm group.
  const auto lookup = [this](const char* name, FieldType type, rt::data::Query& from, const char* keys, const char* fromKeys,
                             const char* result) {
    Field& f = QueryTab9.AddField(name, type, 0, FieldKind::Lookup);
    f.KeyFields = keys;
    f.LookupDataSet = &from;
    f.LookupKeyFields = fromKeys;
    f.LookupResultField = result;
  };
  const char* const kClass = "ISTOCHN;GR_NORM;NORM_MG";
  const char* const kClassTotals = "ISTOCHN;GR_NORM;GDV";
  lookup("_SUM_KG_CL", FieldType::Float, QueryTab9C, kClass, kClassTotals, "V_05_KG");
  lookup("_SUM_MG_CL", FieldType::Float, QueryTab9C, kClass, kClassTotals, "ZGDV");
  lookup("_SUM_GS_CL", FieldType::Float, QueryTab9C, kClass, kClassTotals, "ZGS");
  lookup("_SUM_T_CL", FieldType::Date, QueryTab9C, kClass, kClassTotals, "TEND");
  const char* const kGroup = "ISTOCHN;GR_NORM";
  lookup("_SUM_KG_GR", FieldType::Float, QueryTab9G, kGroup, kGroup, "V_05_KG");
  lookup("_SUM_MG_GR", FieldType::Float, QueryTab9G, kGroup, kGroup, "ZGDV");
  lookup("_SUM_GS_GR", FieldType::Float, QueryTab9G, kGroup, kGroup, "ZGS");
  lookup("_SUM_T_GR", FieldType::Date, QueryTab9G, kGroup, kGroup, "TEND");
  lookup("_SUM_NMG_GR", FieldType::Float, QueryTab9G, kGroup, kGroup, "GDV");
  lookup("_SUM_R1_GR", FieldType::Float, QueryTab9G, kGroup, kGroup, "RASHOD1");
  lookup("_SUM_R2_GR", FieldType::Float, QueryTab9G, kGroup, kGroup, "RASHOD2");
}

void TFormCtrl::QueryTab9GCalcFields(DataSet& DataSet) {
  const double least = numberOf(DataSet.FieldByName("RASHOD2MIN"));
  DataSet.FieldByName("RASHOD2").SetAsFloat(least == 0 ? 0 : numberOf(DataSet.FieldByName("RASHOD2MAX")));
}

void TFormCtrl::adaptT9xQueries() {
  const bool specNames = CheckBox3k->isChecked();
  QueryTab9.SQL.SetText(adaptSql(QueryTab9.SQL.Text(), specNames, CheckBoxSortGrNorm->isChecked(), true));
  QueryTab9CS.SQL.SetText(adaptSql(QueryTab9CS.SQL.Text(), specNames, false, false));
}

// Tables 9.1 and 9.2, from the proposals.
bool TFormCtrl::BuildT9XTable() {
  for (DataSet* ds : std::initializer_list<DataSet*>{&QueryTab9CS, &QueryTab9, &QueryTab9C, &QueryTab9G, &QueryGr, &Tab9})
    if (ds->Active()) ds->Close();
  Tab9.SetDatabaseName(Data->DozvilPath);
  for (rt::data::Query* q : {&QueryTab9, &QueryTab9C, &QueryTab9G, &QueryTab9CS}) q->SetDatabaseName(Data->DBPath);
  QueryGr.SetDatabaseName(Data->NSIPath);
  return buildOutputTable("T9X.DB", [this](const std::string& path) {
    fillNewTable(path, {&QueryGr, &QueryTab9CS, &QueryTab9, &QueryTab9C, &QueryTab9G},
                 [this](rt::data::Table& table) { fillT9x(table); });
  });
}

void TFormCtrl::fillT9x(rt::data::Table& table) {
  const bool specNames = CheckBox3k->isChecked();
  const bool commonGrNorm = CheckBoxGrNorm->isChecked();
  const bool mg92 = CheckBoxMg->isChecked();
  const bool sum2tp = CheckBoxSum2TP->isChecked();
  const bool sumClass = CheckBoxSumCl->isChecked();
  const bool sumGroup = CheckBoxSumGr->isChecked();

  adaptT9xQueries();
  // The totals first: the lines' lookup fields read them.
  QueryTab9C.Open();
  QueryTab9G.Open();
  QueryTab9.Open();
  QueryGr.Open();

  // The 2-TP groups that get a heading, by code, in the reference's order.
  std::map<double, std::string> groups;
  for (QueryGr.First(); !QueryGr.Eof(); QueryGr.Next())
    groups.emplace(numberOf(QueryGr.FieldByName("GR_OBLIK")), QueryGr.FieldByName("NAME_UKR").AsString());
  // The reference's cursor: it stays on the last group found.
  QueryGr.First();
  double cursorCode = QueryGr.IsEmpty() ? 0 : numberOf(QueryGr.FieldByName("GR_OBLIK"));
  std::string cursorName = QueryGr.IsEmpty() ? std::string() : QueryGr.FieldByName("NAME_UKR").AsString();

  const Field& fIst = QueryTab9.FieldByName("ISTOCHN");
  const Field& fSubst = QueryTab9.FieldByName("SUBST");
  const Field& fName = QueryTab9.FieldByName("NAME_SUBST");
  const Field& fGrOblik = QueryTab9.FieldByName("GR_OBLIK");
  const Field& fGrNorm = QueryTab9.FieldByName("GR_NORM");
  const Field& fBase = QueryTab9.FieldByName("BASE_IST");
  const Field& fNormMg = QueryTab9.FieldByName("NORM_MG");
  const Field& fR1 = QueryTab9.FieldByName("RASHOD1");
  const Field& fR2 = QueryTab9.FieldByName("RASHOD2");
  const Field& fKg = QueryTab9.FieldByName("V_05_KG");
  const auto value = [this](const char* name) { return QueryTab9.FieldByName(name).Value(); };
  const auto num = [this](const char* name) { return numberOf(QueryTab9.FieldByName(name)); };

  // The listed 2-TP group of the current line: its code truncated to whole
  // thousands when the reference heads it (not norm group 1 shown under the
  // 9.x names).
  const auto groupOf = [&]() -> std::optional<double> {
    const double code = thousands(numberOf(fGrOblik));
    if (!groups.count(code)) return std::nullopt;
    if (specNames && numberOf(fGrNorm) == 1) return std::nullopt;
    return code;
  };

  // The order of the walk: the lines in query order, or with 2-TP
  // headings, each source in two passes, first its lines without a listed
  // group, then those with one.
  std::vector<int> order;
  {
    std::vector<int> grouped;
    std::optional<double> source;
    for (QueryTab9.First(); !QueryTab9.Eof(); QueryTab9.Next()) {
      if (sum2tp && source && numberOf(fIst) != *source) {
        order.insert(order.end(), grouped.begin(), grouped.end());
        grouped.clear();
      }
      source = numberOf(fIst);
      if (sum2tp && groupOf())
        grouped.push_back(QueryTab9.RecNo());
      else
        order.push_back(QueryTab9.RecNo());
    }
    order.insert(order.end(), grouped.begin(), grouped.end());
  }

  std::vector<Row> rows;
  double P = 0, PG = 0, PN = 0;
  Variant PB;
  double G = 0;
  std::string GN;
  // The open 2-TP group: the place of its heading among the rows.
  std::optional<std::size_t> open;
  const auto closeGroup = [&] {
    if (!open) return;
    const std::string name = G == 3000 ? stored("Суспендовані тверді частинки") : GN;
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(*open),
                Row{{"BASE_IST", PB}, {"ISTOCHN", real(P)}, {"GR_OBLIK", real(G)},
                    {"NAME_SUBST", text(name + ", в т.ч.:")}, {"FLAG", text("2ТП")}});
    open.reset();
  };

  for (int recNo : order) {
    QueryTab9.SetRecNo(recNo);
    const std::optional<double> listed = groupOf();
    if (const auto found = groups.find(thousands(numberOf(fGrOblik))); found != groups.end()) {
      cursorCode = found->first;
      cursorName = found->second;
    }
    if (numberOf(fIst) == 0 && numberOf(fSubst) == 0) continue;
    const double ist = numberOf(fIst);
    const double grNorm = numberOf(fGrNorm);
    const double normMg = numberOf(fNormMg);

    if (sum2tp && (ist != P || cursorCode != G || !listed)) {
      closeGroup();
      G = listed ? *listed : whole(numberOf(fGrOblik));
      GN = cursorName;
      if (listed) open = rows.size();
    }

    const double kg = numberOf(fKg);
    const bool bounds = holds(fR1) && holds(fR2);
    const double r1 = numberOf(fR1), r2 = numberOf(fR2);
    const double sumKgCl = num("_SUM_KG_CL"), sumKgGr = num("_SUM_KG_GR");
    const bool hasGroupText = groupHeading(grNorm) && !(specNames && grNorm == 1);

    if (sumGroup && (ist != P || grNorm != PG)) {
      const double mg = sumKgGr * 1000;
      const double gr1 = num("_SUM_R1_GR"), gr2 = num("_SUM_R2_GR");
      if (kg < sumKgGr && (!sumClass || sumKgCl < sumKgGr) && bounds && mg >= gr1 && (mg <= gr2 || gr2 <= 0) &&
          hasGroupText) {
        const double normGr = num("_SUM_NMG_GR");
        rows.push_back({{"ISTOCHN", fIst.Value()},
                        {"BASE_IST", fBase.Value()},
                        {"NAME_SUBST", text(stored(groupHeading(grNorm)))},
                        {"FLAG", text("ГРУПА")},
                        {"MG_M3", real(std::min(num("_SUM_MG_GR"), normGr))},
                        {"GS", value("_SUM_GS_GR")},
                        {"KGG", value("_SUM_KG_GR")},
                        {"NORM_MG", value("_SUM_NMG_GR")},
                        {"TEND", value("_SUM_T_GR")},
                        {"NORM_COND", text(conditionText(gr1, gr2))}});
      }
    }
    if (sumClass && (ist != P || grNorm != PG || normMg != PN)) {
      const double mc = sumKgCl * 1000;
      if (kg < sumKgCl && bounds && mc >= r1 && (mc <= r2 || r2 <= 0) && hasGroupText) {
        rows.push_back({{"ISTOCHN", fIst.Value()},
                        {"BASE_IST", fBase.Value()},
                        {"NAME_SUBST", text(stored(classHeading(grNorm)))},
                        {"FLAG", text("КЛАС")},
                        {"MG_M3", real(std::min(num("_SUM_MG_CL"), normMg))},
                        {"GS", value("_SUM_GS_CL")},
                        {"KGG", value("_SUM_KG_CL")},
                        {"NORM_MG", fNormMg.Value()},
                        {"TEND", value("_SUM_T_CL")},
                        {"NORM_COND", text(conditionText(r1, r2))}});
      }
    }
    P = ist;
    PG = grNorm;
    PN = normMg;
    PB = fBase.Value();

    const Row source = {{"ISTOCHN", fIst.Value()}, {"GR_OBLIK", fGrOblik.Value()}, {"SUBST", fSubst.Value()},
                        {"NAME_SUBST", fName.Value()}, {"BASE_IST", fBase.Value()},  {"X", value("X")},
                        {"Y", value("Y")},             {"H", value("H")},            {"RASHOD", value("RASHOD")}};
    const std::string base = fBase.AsString();
    const bool main = base == "О" || base == "O";
    const double flow = kg * 1000;
    const bool inRange = bounds && flow >= r1 && (flow <= r2 || r2 <= 0);
    const bool classShared = commonGrNorm && bounds && kg < sumKgCl;
    // "для " and the names of the class's substances.
    const auto sharers = [&] {
      QueryTab9CS.Close();
      QueryTab9CS.ParamByName("ISTOCHN").SetValue(fIst.Value());
      QueryTab9CS.ParamByName("GR_NORM").SetValue(fGrNorm.Value());
      QueryTab9CS.ParamByName("NORM_MG").SetValue(fNormMg.Value());
      QueryTab9CS.Open();
      std::string names;
      for (QueryTab9CS.First(); !QueryTab9CS.Eof(); QueryTab9CS.Next())
        names += QueryTab9CS.FieldByName("NAME_SUBST").AsString() + ", ";
      QueryTab9CS.Close();
      if (names.size() >= 2) names.resize(names.size() - 2);
      return text(stored("для ") + names);
    };

    Row row = source;
    if (inRange || classShared) {
      row.push_back({"MG_M3", limitConcentration(QueryTab9.FieldByName("MG_M3_MIN"), QueryTab9.FieldByName("MG_M3"), fGrOblik)});
      row.push_back({"NORM_MG", fNormMg.Value()});
      row.push_back({"NORM_COND", text(conditionText(r1, r2))});
      if (classShared) row.push_back({"NORM_ADD", sharers()});
    } else {
      if (mg92 && !main)
        row.push_back({"MG_M3", limitConcentration(QueryTab9.FieldByName("MG_M3_MIN"), QueryTab9.FieldByName("MG_M3"), fGrOblik)});
      if (main) {
        const std::string none = " граничнодопустимий викид, відповідно до законодавства, не встановлено";
        std::string why;
        if (fNormMg.IsNull())
          why = none + ".";
        else if (flow < r1)
          why = none + ", так як величина масової витрати менше " + fR1.AsString() + " г/год.";
        else
          why = none + ", так як величина масової витрати більше " + fR2.AsString() + " г/год.";
        row.push_back({"COMMENT", text(stored("Для речовини ") + fName.AsString() + stored(why))});
      }
    }
    row.push_back({"GS", value("GS")});
    row.push_back({"KGG", fKg.Value()});
    row.push_back({"TEND", value("T")});
    rows.push_back(std::move(row));

    // The second stage, when the proposals plan one.
    if (holds(QueryTab9.FieldByName("GS2"))) {
      Row second = source;
      const double gs2 = num("GS2");
      second.push_back({"GS", value("GS2")});
      second.push_back({"KGG", real(gs2 * 3.6)});
      if (num("MG_M32") != 0)
        second.push_back(
            {"MG_M3", limitConcentration(QueryTab9.FieldByName("MG_M3_MIN2"), QueryTab9.FieldByName("MG_M32"), fGrOblik)});
      const double normMg2 = num("NORM_MG2");
      if (normMg2 != 0) {
        second.push_back({"NORM_MG", value("NORM_MG2")});
        second.push_back({"NORM_COND", text(conditionText(num("RASHOD12"), num("RASHOD22")))});
        if (classShared && normMg2 == normMg) second.push_back({"NORM_ADD", sharers()});
        second.push_back({"TEND", value("T2")});
      }
      rows.push_back(std::move(second));
    }
  }
  // Past the last line.
  closeGroup();

  table.Open();
  for (const Row& row : rows) {
    table.Append();
    for (const auto& [field, v] : row) table.FieldByName(field).SetValue(v);
    table.Post();
  }
  table.Close();
}

}  // namespace prep
