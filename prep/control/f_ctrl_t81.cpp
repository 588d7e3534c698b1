// The 8.1 stage of the page's table build: table 8.1 in T81.DB, the
// emissions of every source and substance whose proposal has an approved
// limit in g/s, compared with the emission-limit standards. Its rows are
// grouped by production (a heading row "ВИР" before each), source and
// substance; with the 2-TP summary a total row stands before the members of
// each summary group of the reference base. Every column but the source
// number is text, written as the document prints it.
#include <map>
#include <optional>
#include <utility>

#include "common/storedtext.h"
#include "prep/control/f_ctrl.h"
#include "prep/kit/dat.h"
#include "runtime/text/format.h"

namespace prep {

using rt::data::DataSet;
using rt::data::Field;
using rt::data::FieldKind;
using rt::data::FieldType;
using rt::data::Variant;

namespace {

// The emissions per production, source and substance with the standards of
// their proposals: only substances whose proposal has an approved limit in
// g/s and does not leave them out of table 8.1.
const char* const kTab8Sql =
    "SELECT I.ISTOCHN, SA.SUBST_N AS SUBST, SA.NAME_SUBST, SA.GR_OBLIK, P.TCODE AS CODE_PRO, P.TNAME AS NAME_PRO,\n"
    "  MIN(CT.GDV) AS NORM_MG, MAX(CT.RASHOD1) AS Rashod1, MIN(CT.RASHOD2) AS Rashod2, SUM(V.VIBR_05) AS VIBR_GS,\n"
    "  SUM(V.V_05_KG) AS KG_GOD, SUM(V.FC) AS MG_M3, MAX(S.GR_NORM) AS GR_NORM\n"
    "FROM \"DOZVIL\\VIBR.DB\" V\n"
    "LEFT JOIN \"DOZVIL\\IST.DB\" I ON I.ISTOCHN = V.ISTOCHN\n"
    "LEFT JOIN \"DOZVIL\\CTRL.DB\" CT ON (CT.ISTOCHN = V.ISTOCHN) AND (CT.SUBST = V.SUBST)\n"
    "LEFT JOIN \"DOZVIL\\ISTV.DB\" IV ON (IV.CODE_PUS = V.CODE_PUS) AND (IV.VENT = V.VENT) AND (IV.ISTOCHN = V.ISTOCHN)\n"
    "LEFT JOIN \"DOZVIL\\PRO.DB\" P ON P.CODE_PRO = IV.CODE_PRO\n"
    "LEFT JOIN \"DOZVIL\\SUB.DB\" S ON S.SUBST = V.SUBST\n"
    "LEFT JOIN \"DOZVIL\\SUBA.DB\" SA ON SA.SUBST = V.SUBST\n"
    "WHERE (NOT CT.ZGS IS NULL) AND ((CT.EXCL NOT LIKE '%8.1%') OR (CT.EXCL IS NULL))\n"
    "GROUP BY I.ISTOCHN, SA.SUBST_N, SA.NAME_SUBST, SA.GR_OBLIK, P.TCODE, P.TNAME\n"
    "ORDER BY P.TCODE, I.ISTOCHN, SA.GR_OBLIK, SA.SUBST_N";

// The suspended solid particles, group 3000, under their own name.
const char* const kParticlesName = "Речовини у вигляді суспендованих твердих частинок";
const char* const kHeadingMark = "ВИР";
const char* const kNormedMark = "НОРМ";
const char* const kExceededMark = "НОРМ!!!";

double numberOf(const Field& f) { return f.IsNull() ? 0.0 : f.AsFloat(); }
std::optional<double> valueOf(const Field& f) { return f.IsNull() ? std::nullopt : std::optional(f.AsFloat()); }
// A 2-TP code's summary group: 3017 belongs to 3000.
double thousands(double code) { return static_cast<double>(static_cast<long long>(code / 1000)) * 1000; }

std::string numberText(double v) { return rt::text::floatToStr(v); }
// A number of the query as the table takes it; empty stays empty.
std::string numberText(const Field& f) { return f.IsNull() ? std::string() : numberText(f.AsFloat()); }

// One row of the source query as the walk needs it.
struct Line {
  Variant source;   // ISTOCHN
  double sourceNo;  // ISTOCHN, 0 when empty
  std::string production, productionName;
  std::string code;  // CODE_SUBST
  std::string name;
  std::optional<double> mg, kg;  // MG_M3, KG_GOD
  std::string normMg, normKg;
  double normIs, grNorm;
  double grOblik;   // the 2-TP code, 0 when empty
  bool passedOver;  // both ISTOCHN and SUBST 0 or empty
  // The summary group of the reference that holds its 2-TP code.
  std::optional<std::pair<double, std::string>> group;
};

// One row of T9X.DB as the marks read it.
struct NinesRow {
  double source, grOblik;
  double mg, normMg;
};

// One row of T81.DB before it is written.
using Row = OutputRow;
Variant text(const std::string& s) { return s.empty() ? Variant::null() : Variant::string(s); }

// The line of the query where it stands; `groups` are the summary groups
// by code.
Line t81Line(rt::data::Query& q, const std::map<double, std::string>& groups) {
  const auto field = [&q](const char* name) -> const Field& { return q.FieldByName(name); };
  Line l;
  l.source = field("ISTOCHN").Value();
  l.sourceNo = numberOf(field("ISTOCHN"));
  l.production = field("CODE_PRO").AsString();
  l.productionName = field("NAME_PRO").AsString();
  l.code = field("CODE_SUBST").AsString();
  l.name = field("NAME_SUBST").AsString();
  l.mg = valueOf(field("MG_M3"));
  l.kg = valueOf(field("KG_GOD"));
  l.normMg = numberText(field("NORM_MG"));
  l.normKg = field("NORM_KG").AsString();
  l.normIs = numberOf(field("NORM_IS"));
  l.grNorm = numberOf(field("GR_NORM"));
  l.grOblik = numberOf(field("GR_OBLIK"));
  l.passedOver = l.sourceNo == 0 && numberOf(field("SUBST")) == 0;
  if (const auto g = groups.find(thousands(numberOf(field("GR_OBLIK")))); g != groups.end() && !field("GR_OBLIK").IsNull())
    l.group = *g;
  return l;
}

// The options of the build.
struct T81Options {
  bool sum2tp = false;      // 2-TP summary groups with their totals
  bool markNormed = false;  // substances subject to a standard marked
  bool markOver = false;    // substances above their standard marked
  bool onlyWithMg = false;  // only those with a concentration marked as subject to one
};

// The order of the lines: as the query gives them, or with the 2-TP
// summary, each run of one source and production in two passes: first the
// lines outside a summary group, then those in one.
std::vector<const Line*> t81WalkOrder(const std::vector<Line>& lines, bool sum2tp) {
  std::vector<const Line*> order;
  for (std::size_t first = 0; first < lines.size();) {
    if (!sum2tp) {
      order.push_back(&lines[first++]);
      continue;
    }
    std::size_t end = first + 1;
    while (end < lines.size() && lines[end].sourceNo == lines[first].sourceNo &&
           lines[end].production == lines[first].production)
      ++end;
    for (const bool inGroup : {false, true})
      for (std::size_t i = first; i < end; ++i)
        if (lines[i].group.has_value() == inGroup) order.push_back(&lines[i]);
    first = end;
  }
  return order;
}

// The mark of a member row: subject to a standard, or above it; the
// particles (norm group 1) are judged by their line of tables 9.x.
std::string t81Mark(const Line& l, const T81Options& o, const std::vector<NinesRow>& nines) {
  const std::string normed = o.onlyWithMg && !l.mg ? std::string() : kNormedMark;
  if (!(l.normIs > 0 || l.grNorm == 1)) return {};
  if (!o.markNormed && !o.markOver) return {};
  if (!o.markOver) return normed;
  if (l.grNorm == 1) {
    for (const NinesRow& n : nines)
      if (n.source == l.sourceNo && n.grOblik == 3000) {
        if (n.mg > n.normMg) return kExceededMark;
        return n.mg > 0 && o.markNormed ? kNormedMark : "";
      }
    return o.markNormed ? normed : "";
  }
  if (l.mg.value_or(0) > l.normIs) return kExceededMark;
  return o.markNormed ? normed : "";
}

// The rows of table 8.1, made line by line in the walk's order: a
// production's heading before its first line, and with the 2-TP summary
// the total of each summary group before its members.
class T81Rows {
 public:
  T81Rows(const T81Options& o, const std::vector<NinesRow>& nines) : o_(o), nines_(nines) {}

  void addLine(const Line& l) {
    if (l.production != lastProduction_) {
      rows_.push_back({{"SUBST", text(l.production)}, {"NAME_SUBST", text(l.productionName)}, {"ISNORM", text(kHeadingMark)}});
      lastProduction_ = l.production;
    }
    if (o_.sum2tp && !continuesGroup(l)) startGroup(l);
    group_.sumMg += l.mg.value_or(0);
    group_.sumKg += l.kg.value_or(0);
    lastSource_ = l.sourceNo;
    rows_.push_back({{"ISTOCHN", l.source},
                     {"SUBST", text(l.code)},
                     {"NAME_SUBST", text(l.name)},
                     {"MG_M3", text(l.mg ? rt::text::formatFloat("#0.000", *l.mg) : std::string())},
                     {"KG_GOD", text(l.kg ? numberText(*l.kg) : std::string())},
                     {"NORM_MG", text(l.normMg)},
                     {"NORM_KG", text(l.normKg)},
                     {"ISNORM", text(t81Mark(l, o_, nines_))}});
  }

  // Past the last line: the total of the open group.
  std::vector<Row> finish() {
    if (o_.sum2tp) writeTotal();
    return std::move(rows_);
  }

 private:
  bool continuesGroup(const Line& l) const {
    return lastSource_ && l.sourceNo == *lastSource_ && l.group && l.group->first == group_.code;
  }

  // The open group's total written, and the line's group opened.
  void startGroup(const Line& l) {
    writeTotal();
    group_.sumMg = group_.sumKg = 0;
    if (l.group) {
      group_.code = l.group->first;
      group_.name = l.group->second;
      // The total goes right after the table's last row so far.
      group_.totalAt = rows_.size();
    } else {
      group_.code = l.grOblik;
    }
  }

  void writeTotal() {
    if (!group_.totalAt) return;
    const double code = group_.code;
    Row total{{"ISTOCHN", lastSource_ ? Variant::real(*lastSource_) : Variant::null()},
              {"SUBST", text(numberText(code))},
              {"NAME_SUBST", text((code == 3000 ? common::EncodeStoredText(kParticlesName) : group_.name) + ", в т.ч.:")},
              {"MG_M3", text(group_.sumMg == 0 ? std::string() : rt::text::floatToStrFixed(group_.sumMg, 5, 3))},
              {"KG_GOD", text(numberText(group_.sumKg))}};
    if (code == 3000) {
      const bool above = group_.sumKg > 0.5;
      total.push_back({"NORM_MG", text(above ? "50" : "150")});
      total.push_back({"NORM_KG", text(above ? " > 0,5" : " < 0,5")});
    }
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(*group_.totalAt), std::move(total));
    group_.totalAt.reset();
  }

  const T81Options o_;
  const std::vector<NinesRow>& nines_;
  std::vector<Row> rows_;
  std::string lastProduction_;         // of the last heading
  std::optional<double> lastSource_;   // the source of the last member row
  // The summary group of the last member row: its code and name, its sums
  // and where its total goes (none while it has no total).
  struct {
    double code = 0;
    std::string name;
    double sumMg = 0, sumKg = 0;
    std::optional<std::size_t> totalAt;
  } group_;
};

}  // namespace

void TFormCtrl::setupT81DataSets() {
  QueryTab8.Name = "QueryTab8";
  QueryTab8.SQL.SetText(kTab8Sql);
  // Registered so that closing the page closes it; only the build opens it.
  AddDataSet(QueryTab8, DataFolder::Database);
  QueryTab8.AddField("NORM_KG", FieldType::String, 255, FieldKind::Calculated);
  QueryTab8.AddField("CODE_SUBST", FieldType::String, 255, FieldKind::Calculated);
  // The standard of the source and substance in tables 9.x.
  Field& normIs = QueryTab8.AddField("NORM_IS", FieldType::Float, 0, FieldKind::Lookup);
  normIs.KeyFields = "ISTOCHN;SUBST";
  normIs.LookupDataSet = &Tab9;
  normIs.LookupKeyFields = "ISTOCHN;SUBST";
  normIs.LookupResultField = "NORM_MG";
  QueryTab8.OnCalcFields = [this](DataSet& ds) { QueryTab8CalcFields(ds); };
}

void TFormCtrl::QueryTab8CalcFields(DataSet& DataSet) {
  // The mass-flow range of the standard, g/h shown in kg/h.
  const double r1 = numberOf(DataSet.FieldByName("Rashod1"));
  const double r2 = numberOf(DataSet.FieldByName("Rashod2"));
  std::string range = "-";
  if (r1 == 0 && r2 > 0)
    range = " < " + numberText(r2 / 1000);
  else if (r1 > 0 && r2 == 0)
    range = " > " + numberText(r1 / 1000);
  else if (r1 > 0 && r2 > 0)
    range = numberText(r1 / 1000) + "..." + numberText(r2 / 1000);
  DataSet.FieldByName("NORM_KG").SetAsString(common::EncodeStoredText(range));

  // With "+ сан. код" the substance's code on a line of its own.
  DataSet.FieldByName("CODE_SUBST")
      .SetAsString(T81CodeText(DataSet.FieldByName("GR_OBLIK"),
                               CheckBox8Subst->isChecked() ? std::optional(DataSet.FieldByName("SUBST").AsString())
                                                           : std::nullopt));
}

std::string T81CodeText(const Field& grOblik, const std::optional<std::string>& subst) {
  std::string code = grOblik.IsNull() ? "-" : grOblik.AsString();
  if (code.size() == 4) code = "0" + code;
  if (subst) code += "\n" + *subst;
  return code;
}

// Table 8.1, from the emissions, with the standards of T9X.DB.
bool TFormCtrl::BuildT81Table() {
  for (DataSet* ds : std::initializer_list<DataSet*>{&QueryTab8, &QueryGr, &Tab8, &Tab9})
    if (ds->Active()) ds->Close();
  Tab8.SetDatabaseName(Data->DozvilPath);
  Tab9.SetDatabaseName(Data->DozvilPath);
  QueryTab8.SetDatabaseName(Data->DBPath);
  QueryGr.SetDatabaseName(Data->NSIPath);
  return buildOutputTable("T81.DB", [this](const std::string& path) {
    fillNewTable(path, {&QueryGr, &QueryTab8, &Tab9}, [this](rt::data::Table& table) { fillT81(table); });
  });
}

void TFormCtrl::fillT81(rt::data::Table& table) {
  T81Options o;
  o.sum2tp = CheckBoxGr->isChecked();
  o.markNormed = CheckBoxSelNorm->isChecked();
  o.markOver = CheckBoxSelOver->isChecked();
  o.onlyWithMg = CheckBox8Null->isChecked();

  // The summary groups by code.
  std::map<double, std::string> groups;
  QueryGr.Open();
  for (QueryGr.First(); !QueryGr.Eof(); QueryGr.Next())
    groups.emplace(numberOf(QueryGr.FieldByName("GR_OBLIK")), QueryGr.FieldByName("NAME_UKR").AsString());
  QueryGr.Close();

  // The lines of tables 9.x: the standards (the query's lookup) and the
  // particles' limit of each source.
  Tab9.Open();
  std::vector<NinesRow> nines;
  for (Tab9.First(); !Tab9.Eof(); Tab9.Next())
    nines.push_back({numberOf(Tab9.FieldByName("ISTOCHN")), numberOf(Tab9.FieldByName("GR_OBLIK")),
                     numberOf(Tab9.FieldByName("MG_M3")), numberOf(Tab9.FieldByName("NORM_MG"))});

  std::vector<Line> lines;
  QueryTab8.Open();
  for (QueryTab8.First(); !QueryTab8.Eof(); QueryTab8.Next()) {
    lines.push_back(t81Line(QueryTab8, groups));
  }
  QueryTab8.Close();

  T81Rows rows(o, nines);
  for (const Line* line : t81WalkOrder(lines, o.sum2tp))
    if (!line->passedOver) rows.addLine(*line);
  appendRows(table, rows.finish());
}

}  // namespace prep
