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
using Row = OutputRow;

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

namespace {

// The options of the build.
struct T9xOptions {
  bool specNames = false;     // the substances under their own names
  bool commonGrNorm = false;  // a class's shared standard named on its lines
  bool mg92 = false;          // concentrations of the other sources too
  bool sum2tp = false;        // 2-TP group headings
  bool sumClass = false;      // class headings
  bool sumGroup = false;      // norm group headings
};

// The 2-TP groups that get a heading, by code, in the reference's order.
using Groups2tp = std::map<double, std::string>;

// The fields of a line of the proposals' query.
struct T9xLineFields {
  explicit T9xLineFields(rt::data::Query& q)
      : source(q.FieldByName("ISTOCHN")), substance(q.FieldByName("SUBST")), name(q.FieldByName("NAME_SUBST")),
        group2tp(q.FieldByName("GR_OBLIK")), normGroup(q.FieldByName("GR_NORM")), base(q.FieldByName("BASE_IST")),
        normMg(q.FieldByName("NORM_MG")), flowFrom(q.FieldByName("RASHOD1")), flowTo(q.FieldByName("RASHOD2")),
        tonnes(q.FieldByName("V_05_KG")) {}
  const Field &source, &substance, &name, &group2tp, &normGroup, &base, &normMg, &flowFrom, &flowTo, &tonnes;
};

// The listed 2-TP group of the current line: its code truncated to whole
// thousands when the reference heads it (not norm group 1 shown under the
// 9.x names).
std::optional<double> listedGroup(const Groups2tp& groups, const T9xLineFields& f, bool specNames) {
  const double code = thousands(numberOf(f.group2tp));
  if (!groups.count(code)) return std::nullopt;
  if (specNames && numberOf(f.normGroup) == 1) return std::nullopt;
  return code;
}

// The order of the walk, as record numbers of the query: the lines in
// query order, or with 2-TP headings, each source in two passes, first its
// lines without a listed group, then those with one.
std::vector<int> t9xWalkOrder(rt::data::Query& lines, const T9xLineFields& f, const Groups2tp& groups,
                              const T9xOptions& o) {
  std::vector<int> order, grouped;
  std::optional<double> source;
  for (lines.First(); !lines.Eof(); lines.Next()) {
    if (o.sum2tp && source && numberOf(f.source) != *source) {
      order.insert(order.end(), grouped.begin(), grouped.end());
      grouped.clear();
    }
    source = numberOf(f.source);
    if (o.sum2tp && listedGroup(groups, f, o.specNames))
      grouped.push_back(lines.RecNo());
    else
      order.push_back(lines.RecNo());
  }
  order.insert(order.end(), grouped.begin(), grouped.end());
  return order;
}

// The rows of tables 9.x, made line by line in the walk's order: before a
// line the headings it opens (its 2-TP group's, its norm group's, its
// class's), then its row and the row of its second stage.
class T9xRows {
 public:
  T9xRows(const T9xOptions& o, rt::data::Query& lines, rt::data::Query& classSubstances)
      : o_(o), lines_(lines), classSubstances_(classSubstances), f_(lines) {}

  // The line the query stands on; `listed` is its listed 2-TP group,
  // `reference` the reference's group where its cursor stands.
  void addLine(const std::optional<double>& listed, const std::pair<double, std::string>& reference) {
    const double source = numberOf(f_.source);
    const double normGroup = numberOf(f_.normGroup);
    const double normMg = numberOf(f_.normMg);
    if (o_.sum2tp && (source != previous_.source || reference.first != group_.code || !listed)) {
      closeGroup();
      group_.code = listed ? *listed : whole(numberOf(f_.group2tp));
      group_.name = reference.second;
      if (listed) group_.headingAt = rows_.size();
    }
    const bool hasGroupText = groupHeading(normGroup) && !(o_.specNames && normGroup == 1);
    if (o_.sumGroup && (source != previous_.source || normGroup != previous_.normGroup) && hasGroupText)
      addNormGroupHeading(normGroup);
    if (o_.sumClass && (source != previous_.source || normGroup != previous_.normGroup || normMg != previous_.normMg) &&
        hasGroupText)
      addClassHeading(normGroup);
    previous_ = {source, normGroup, normMg, f_.base.Value()};
    addLineRows();
  }

  // Past the last line: the heading of the open 2-TP group.
  std::vector<Row> finish() {
    closeGroup();
    return std::move(rows_);
  }

 private:
  Variant value(const char* name) const { return lines_.FieldByName(name).Value(); }
  double num(const char* name) const { return numberOf(lines_.FieldByName(name)); }
  bool hasFlowRange() const { return holds(f_.flowFrom) && holds(f_.flowTo); }

  // The heading of the open 2-TP group, before its first member.
  void closeGroup() {
    if (!group_.headingAt) return;
    const std::string name = group_.code == 3000 ? stored("Суспендовані тверді частинки") : group_.name;
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(*group_.headingAt),
                 Row{{"BASE_IST", previous_.base}, {"ISTOCHN", real(previous_.source)}, {"GR_OBLIK", real(group_.code)},
                     {"NAME_SUBST", text(name + ", в т.ч.:")}, {"FLAG", text("2ТП")}});
    group_.headingAt.reset();
  }

  // The norm group's heading, where the group's sum is subject to its
  // standard and more than the line's own.
  void addNormGroupHeading(double normGroup) {
    const double kg = numberOf(f_.tonnes);
    const double sumKgClass = num("_SUM_KG_CL"), sumKgGroup = num("_SUM_KG_GR");
    const double flow = sumKgGroup * 1000;
    const double from = num("_SUM_R1_GR"), to = num("_SUM_R2_GR");
    if (!(kg < sumKgGroup && (!o_.sumClass || sumKgClass < sumKgGroup) && hasFlowRange() && flow >= from &&
          (flow <= to || to <= 0)))
      return;
    rows_.push_back({{"ISTOCHN", f_.source.Value()},
                     {"BASE_IST", f_.base.Value()},
                     {"NAME_SUBST", text(stored(groupHeading(normGroup)))},
                     {"FLAG", text("ГРУПА")},
                     {"MG_M3", real(std::min(num("_SUM_MG_GR"), num("_SUM_NMG_GR")))},
                     {"GS", value("_SUM_GS_GR")},
                     {"KGG", value("_SUM_KG_GR")},
                     {"NORM_MG", value("_SUM_NMG_GR")},
                     {"TEND", value("_SUM_T_GR")},
                     {"NORM_COND", text(conditionText(from, to))}});
  }

  // The class's heading, where the class's sum lies in the line's range of
  // mass flow and is more than the line's own.
  void addClassHeading(double normGroup) {
    const double kg = numberOf(f_.tonnes);
    const double sumKgClass = num("_SUM_KG_CL");
    const double flow = sumKgClass * 1000;
    const double from = numberOf(f_.flowFrom), to = numberOf(f_.flowTo);
    if (!(kg < sumKgClass && hasFlowRange() && flow >= from && (flow <= to || to <= 0))) return;
    rows_.push_back({{"ISTOCHN", f_.source.Value()},
                     {"BASE_IST", f_.base.Value()},
                     {"NAME_SUBST", text(stored(classHeading(normGroup)))},
                     {"FLAG", text("КЛАС")},
                     {"MG_M3", real(std::min(num("_SUM_MG_CL"), numberOf(f_.normMg)))},
                     {"GS", value("_SUM_GS_CL")},
                     {"KGG", value("_SUM_KG_CL")},
                     {"NORM_MG", f_.normMg.Value()},
                     {"TEND", value("_SUM_T_CL")},
                     {"NORM_COND", text(conditionText(from, to))}});
  }

  // "для " and the names of the substances of the line's class.
  Variant classSharers() {
    classSubstances_.Close();
    classSubstances_.ParamByName("ISTOCHN").SetValue(f_.source.Value());
    classSubstances_.ParamByName("GR_NORM").SetValue(f_.normGroup.Value());
    classSubstances_.ParamByName("NORM_MG").SetValue(f_.normMg.Value());
    classSubstances_.Open();
    std::string names;
    for (classSubstances_.First(); !classSubstances_.Eof(); classSubstances_.Next())
      names += classSubstances_.FieldByName("NAME_SUBST").AsString() + ", ";
    classSubstances_.Close();
    if (names.size() >= 2) names.resize(names.size() - 2);
    return text(stored("для ") + names);
  }

  // Why a main source's substance has no standard.
  std::string noStandardComment(double flow) const {
    const std::string none = " граничнодопустимий викид, відповідно до законодавства, не встановлено";
    std::string why;
    if (f_.normMg.IsNull())
      why = none + ".";
    else if (flow < numberOf(f_.flowFrom))
      why = none + ", так як величина масової витрати менше " + f_.flowFrom.AsString() + " г/год.";
    else
      why = none + ", так як величина масової витрати більше " + f_.flowTo.AsString() + " г/год.";
    return stored("Для речовини ") + f_.name.AsString() + stored(why);
  }

  // The line's row and, when the proposals plan one, its second stage's.
  void addLineRows() {
    const Row source = {{"ISTOCHN", f_.source.Value()}, {"GR_OBLIK", f_.group2tp.Value()}, {"SUBST", f_.substance.Value()},
                        {"NAME_SUBST", f_.name.Value()}, {"BASE_IST", f_.base.Value()},   {"X", value("X")},
                        {"Y", value("Y")},               {"H", value("H")},               {"RASHOD", value("RASHOD")}};
    const std::string base = f_.base.AsString();
    const bool mainSource = base == "О" || base == "O";
    const double kg = numberOf(f_.tonnes);
    const double flow = kg * 1000;
    const double from = numberOf(f_.flowFrom), to = numberOf(f_.flowTo);
    const bool inRange = hasFlowRange() && flow >= from && (flow <= to || to <= 0);
    const bool classShared = o_.commonGrNorm && hasFlowRange() && kg < num("_SUM_KG_CL");
    const auto concentration = [&](const char* least, const char* sum) {
      return limitConcentration(lines_.FieldByName(least), lines_.FieldByName(sum), f_.group2tp);
    };

    Row row = source;
    if (inRange || classShared) {
      row.push_back({"MG_M3", concentration("MG_M3_MIN", "MG_M3")});
      row.push_back({"NORM_MG", f_.normMg.Value()});
      row.push_back({"NORM_COND", text(conditionText(from, to))});
      if (classShared) row.push_back({"NORM_ADD", classSharers()});
    } else {
      if (o_.mg92 && !mainSource) row.push_back({"MG_M3", concentration("MG_M3_MIN", "MG_M3")});
      if (mainSource) row.push_back({"COMMENT", text(noStandardComment(flow))});
    }
    row.push_back({"GS", value("GS")});
    row.push_back({"KGG", f_.tonnes.Value()});
    row.push_back({"TEND", value("T")});
    rows_.push_back(std::move(row));

    if (!holds(lines_.FieldByName("GS2"))) return;
    Row second = source;
    second.push_back({"GS", value("GS2")});
    second.push_back({"KGG", real(num("GS2") * 3.6)});
    if (num("MG_M32") != 0) second.push_back({"MG_M3", concentration("MG_M3_MIN2", "MG_M32")});
    const double normMg2 = num("NORM_MG2");
    if (normMg2 != 0) {
      second.push_back({"NORM_MG", value("NORM_MG2")});
      second.push_back({"NORM_COND", text(conditionText(num("RASHOD12"), num("RASHOD22")))});
      if (classShared && normMg2 == numberOf(f_.normMg)) second.push_back({"NORM_ADD", classSharers()});
      second.push_back({"TEND", value("T2")});
    }
    rows_.push_back(std::move(second));
  }

  const T9xOptions o_;
  rt::data::Query& lines_;
  rt::data::Query& classSubstances_;
  const T9xLineFields f_;
  std::vector<Row> rows_;
  // The line before: the headings open where it differs.
  struct {
    double source = 0, normGroup = 0, normMg = 0;
    Variant base;
  } previous_;
  // The open 2-TP group: its code, its name and where its heading goes.
  struct {
    double code = 0;
    std::string name;
    std::optional<std::size_t> headingAt;
  } group_;
};

}  // namespace

void TFormCtrl::fillT9x(rt::data::Table& table) {
  T9xOptions o;
  o.specNames = CheckBox3k->isChecked();
  o.commonGrNorm = CheckBoxGrNorm->isChecked();
  o.mg92 = CheckBoxMg->isChecked();
  o.sum2tp = CheckBoxSum2TP->isChecked();
  o.sumClass = CheckBoxSumCl->isChecked();
  o.sumGroup = CheckBoxSumGr->isChecked();

  adaptT9xQueries();
  // The totals first: the lines' lookup fields read them.
  QueryTab9C.Open();
  QueryTab9G.Open();
  QueryTab9.Open();
  QueryGr.Open();

  Groups2tp groups;
  for (QueryGr.First(); !QueryGr.Eof(); QueryGr.Next())
    groups.emplace(numberOf(QueryGr.FieldByName("GR_OBLIK")), QueryGr.FieldByName("NAME_UKR").AsString());
  // The reference's cursor: it stays on the last group found.
  QueryGr.First();
  std::pair<double, std::string> reference;
  if (!QueryGr.IsEmpty()) reference = {numberOf(QueryGr.FieldByName("GR_OBLIK")), QueryGr.FieldByName("NAME_UKR").AsString()};

  const T9xLineFields f(QueryTab9);
  T9xRows rows(o, QueryTab9, QueryTab9CS);
  for (int recNo : t9xWalkOrder(QueryTab9, f, groups, o)) {
    QueryTab9.SetRecNo(recNo);
    const std::optional<double> listed = listedGroup(groups, f, o.specNames);
    if (const auto found = groups.find(thousands(numberOf(f.group2tp))); found != groups.end()) reference = *found;
    if (numberOf(f.source) == 0 && numberOf(f.substance) == 0) continue;
    rows.addLine(listed, reference);
  }
  appendRows(table, rows.finish());
}

}  // namespace prep
