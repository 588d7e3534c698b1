// The calculated fields of TDataW's numbered-table data sets.
//
// A handler runs for each record its data set reads, with every calculated
// field empty before it runs. "The text of" a field is its plain text: a
// number in general form with the program's decimal separator, a date as
// the short date text, an empty field the empty text. Texts are composed in
// the stored text form the tables hold (the engines decode on output), so
// the literals that hold letters the stored form changes pass through
// EncodeStoredText. A number copied from another field stays empty when
// that field is.
#include <cmath>
#include <cstdint>
#include <exception>
#include <string>
#include <tuple>

#include "common/filtertext.h"
#include "common/storedtext.h"
#include "docgen/datw.h"
#include "docgen/gasvelocity.h"
#include "runtime/text/datetime.h"
#include "runtime/text/format.h"
#include "runtime/text/strings.h"
#include "runtime/ui/dialogs.h"

namespace docgen {

using rt::data::DataSet;
using rt::data::Field;

namespace {

// A plain pointer, so one side of each + must be a std::string; that is why some chains below
// start with std::string(LF).
constexpr const char* LF = "\n";

Field& F(DataSet& ds, const char* name) { return ds.FieldByName(name); }
std::string text(DataSet& ds, const char* name) { return ds.FieldByName(name).AsString(); }
// Tests the text rather than IsNull, so a stored empty string counts as blank as well.
bool blank(DataSet& ds, const char* name) { return ds.FieldByName(name).AsString().empty(); }

void setText(DataSet& ds, const char* target, const std::string& value) { F(ds, target).SetAsString(value); }

// target = source x factor; an empty source leaves the target empty.
void setNumber(DataSet& ds, const char* target, const char* source, double factor = 1) {
  // Without this test a missing value could be printed as a real 0.
  const Field& s = F(ds, source);
  if (s.IsNull()) return;
  F(ds, target).SetAsFloat(factor == 1 ? s.AsFloat() : s.AsFloat() * factor);
}

// Text of X, then LF and the text of X2 when X2 is not empty.
std::string twoLines(DataSet& ds, const char* x, const char* x2) {
  // An empty X with a filled X2 gives a text that starts with LF, so the second value still stands
  // on the second line.
  std::string out = text(ds, x);
  const std::string second = text(ds, x2);
  if (!second.empty()) out += LF + second;
  return out;
}

// This is the position the data set reports while the record is being calculated, not a stored
// key, so it depends on the order of the rows.
void setRecordNumber(DataSet& ds) { F(ds, "NUMBER").SetAsInteger(ds.RecNo()); }

// The set must have GR_OBLIK, SUBST and COR_CODE. The 6.1 handler passes false for dash; the other
// callers pass true.
void setCode(DataSet& ds, bool dash) {
  setText(ds, "COR_CODE", TDataW::SubstanceCode(F(ds, "GR_OBLIK"), F(ds, "SUBST"), dash));
}

// Restores a data set's filter when the scope ends, however it ends.
class FilterScope {
 public:
  // Takes copies of the filter text and its on/off state, so the object must be created before the
  // filter is changed.
  explicit FilterScope(DataSet& ds) : ds_(ds), filter_(ds.Filter()), filtered_(ds.Filtered()) {}
  ~FilterScope() {
    // An exception that leaves a destructor ends the program, so an error while the filter is put
    // back is swallowed.
    try {
      // Filtering is off while the text changes and then returns to its former state, so the old
      // text is not applied to a set that was unfiltered.
      ds_.SetFiltered(false);
      ds_.SetFilter(filter_);
      ds_.SetFiltered(filtered_);
    } catch (const std::exception&) {
    }
  }
  // A copy would put the filter back a second time, possibly over a newer one.
  FilterScope(const FilterScope&) = delete;
  FilterScope& operator=(const FilterScope&) = delete;

 private:
  DataSet& ds_;
  std::string filter_;
  bool filtered_;
};

void requireOpen(const DataSet& ds) {
  // Fails with the data set's name before the caller has moved a cursor or set a filter.
  if (!ds.Active()) throw rt::data::DatabaseError(ds.Name + ": Cannot perform this operation on a closed dataset");
}

}  // namespace

// ---------------------------------------------------------------- rules

std::string TDataW::SubstanceCode(const Field& Group, const Field& Subst, bool dash) {
  const std::string group = Group.AsString();
  // The condition chooses the group part alone. LF and the substance follow in either case, so an
  // empty group without the dash gives a text that starts with LF.
  std::string code = (group.empty() && dash ? std::string("-") : group) + LF + Subst.AsString();
  // The length is taken from the group itself, before the dash or LF is added, and counts
  // characters rather than bytes.
  if (rt::text::utf8Length(group) == 4) code = "0" + code;
  return code;
}

// Shifts by half a step and cuts: 1.2346 becomes 1234.6, then 1235.1, then 1235, and returns as
// 1.235; 0.0004 becomes 0. The result is still a double, so Format3 is needed to print exactly
// three decimals.
double TDataW::Round3(double x) { return std::trunc(x / 0.001 + 0.5) * 0.001; }

// At least one digit stands before the separator and three after it, so 0.5 is written with "0" in
// front and "500" behind.
std::string TDataW::Format3(double x) { return rt::text::formatFloat("#0.000", x); }

std::string TDataW::releaseNames(DataSet& releases, const Field& source, const char* between, const char* after) {
  // Created before the filter is set, so the old filter returns even when the loop below throws.
  // It restores the filter, not the row on which the set stood.
  FilterScope restore(releases);
  releases.SetFilter("ISTOCHN = " + common::FilterValue(source));
  releases.SetFiltered(true);
  std::string names;
  bool first = true;
  for (releases.First(); !releases.Eof(); releases.Next()) {
    // For names A and B, the separators ", " and "" give "A, B", while "" and ". " give "A. B. ".
    // A source without rows gives an empty text.
    if (!first) names += between;
    names += releases.FieldByName("NAME_PUS").AsString() + after;
    first = false;
  }
  return names;
}

std::string TDataW::productionHeader(DataSet& ds, const char* nameField, bool table66) {
  const std::string code = text(ds, "CODE_PRO"), name = text(ds, nameField);
  // The names of the source's sources of release; an error while they are
  // gathered keeps what was gathered so far (here: nothing).
  auto list = [&] {
    try {
      return releaseNames(Query_6_2_pro_add, F(ds, "ISTOCHN"), ", ", "");
    } catch (const std::exception&) {
      return std::string();
    }
  };
  // Table 6.6 keeps the code and the name on one line, as in "12.Name"; table 6.2 breaks the line
  // after the point.
  const std::string codeBreak = table66 ? "." : std::string(".") + LF;
  // The list is gathered inside the modes that print it (1, 3 and 4), so the others do not walk
  // the release set. For code 12, name X and releases A and B, mode 4 of table 6.6 gives "12.X",
  // LF, "(A, B)". An empty list still leaves "()" in modes 3 and 4.
  switch (Generator.T62proMode()) {
    case 0: return table66 ? std::string() : name;
    case 1: return list();
    case 2: return code + codeBreak + name;
    case 3: return name + LF + "(" + list() + ")";
    case 4: return code + codeBreak + name + LF + "(" + list() + ")";
    // A setting outside 0 to 4 gives no header.
    default: return {};
  }
}

double TDataW::SubstanceTotal(DataSet& Substances, DataSet& Detail) {
  DataSet& productions = Query_13_2S;
  // Both checks come before the bookmark is taken, so a closed set fails while nothing has been
  // moved yet.
  requireOpen(productions);
  requireOpen(Detail);
  // A reference to the field of the current row, so Substances must stay on its row until the loop
  // ends.
  const Field& subst = F(Substances, "SUBST");
  const rt::data::Bookmark back = productions.GetBookmark();
  double total = 0;
  productions.First();
  const int count = productions.RecordCount();
  for (int i = 0; i < count; ++i) {
    const Field& code = F(productions, "CODE_PRO");
    // Tested inside the loop because the exception names a production, here the first one. When
    // there are no productions, a null substance gives 0 instead.
    if (subst.IsNull()) throw MissingSubstance(code.AsString());
    // Rebuilt for each production, so Detail shows just the rows of that production and the
    // current substance.
    Detail.SetFilter("CODE_PRO = " + common::FilterText(code.AsString()) + " AND SUBST = " + common::FilterValue(subst));
    Detail.SetFiltered(true);
    // Rounding comes before adding, so the total equals the sum of the printed figures: 0.0014 and
    // 0.0014 give 0.002, although their plain sum would round to 0.003.
    for (Detail.First(); !Detail.Eof(); Detail.Next()) total += Round3(F(Detail, "VIBR_TG_ACCUR").AsFloat());
    productions.Next();
  }
  // A bookmark that is no longer valid is passed over, and the total is returned all the same.
  if (productions.BookmarkValid(back)) productions.GotoBookmark(back);
  return total;
}

// ------------------------------------------------------------ handlers

void TDataW::QueryTitleCalcFields(DataSet& DataSet) {
  // A blank date gives a blank year.
  const rt::data::Variant date = F(DataSet, "DATA").Value();
  int32_t serial = 0;
  // DATA may come as a date or as a date with time; floor drops the time of day, so 45000.75
  // counts as day 45000. Any other kind, null included, returns before BASE_Y is set.
  if (date.kind() == rt::tables::ValueKind::Date) serial = date.asDate();
  else if (date.kind() == rt::tables::ValueKind::DateTime) serial = static_cast<int32_t>(std::floor(date.asDateTime()));
  else return;
  F(DataSet, "BASE_Y").SetAsInteger(rt::text::decodeDate(serial).year);
}

void TDataW::QueryNSCalcFields(DataSet& DataSet) {
  // Without a name the field stays empty instead of showing bare slashes. With name A, category 2,
  // mass 10 and unit kg the text is "A / 2 / 10kg": no space is added before the unit.
  if (blank(DataSet, "NRName")) return;
  setText(DataSet, "NR",
          text(DataSet, "NRName") + " / " + text(DataSet, "NRKateg") + " / " + text(DataSet, "NRMasa") +
              text(DataSet, "SI_SM"));
}

void TDataW::Query_2_1CalcFields(DataSet& DataSet) {
  // The space is added even when one part is empty.
  setText(DataSet, "TOTAL_PROD", text(DataSet, "QUON_PROD") + " " + text(DataSet, "SI_PROD"));
  setRecordNumber(DataSet);
}

void TDataW::Query_4_1CalcFields(DataSet& DataSet) { setRecordNumber(DataSet); }

void TDataW::Query_5_3CalcFields(DataSet& DataSet) {
  setRecordNumber(DataSet);
  setCode(DataSet, true);
}

void TDataW::Query_6_1_FULLCalcFields(DataSet& DataSet) {
  setRecordNumber(DataSet);
  // With false, a missing group leaves the first line of the code empty instead of showing a dash.
  setCode(DataSet, false);
}

void TDataW::Query_6_2_proCalcFields(DataSet& DataSet) {
  setNumber(DataSet, "V_TG", "V_05_TG");
  setNumber(DataSet, "V_KG_GOD", "V_05_KG");
  setNumber(DataSet, "V_GS", "VIBR_05");
  setNumber(DataSet, "V_MG_M3", "MAX_FC");
  F(DataSet, "OUT_D").SetAsFloat(0);  // table 6.2 prints no velocity
  setCode(DataSet, true);
  // NAME_PRO is the calculated target here and the stored name is read from NAME_PRO_0; table 6.6
  // reads NAME_PRO itself. In modes 1, 3 and 4 this moves through Query_6_2_pro_add, and an error
  // there leaves the list empty rather than failing the record.
  setText(DataSet, "NAME_PRO", productionHeader(DataSet, "NAME_PRO_0", false));
}

void TDataW::Query_6_3CalcFields(DataSet& DataSet) {
  // The yearly figure comes from V_PUS_KG in this table, not from V_05_KG as in tables 6.2 and
  // 6.6.
  setNumber(DataSet, "V_KG_GOD", "V_PUS_KG");
  setNumber(DataSet, "V_GS", "VIBR_05");
  setNumber(DataSet, "V_MG_M3", "MAX_FC");
  setCode(DataSet, true);
  // Velocity and outlet diameter are taken from one call, so the two printed figures belong to the
  // same shape and flow.
  const GasExit exit = GasVelocity(static_cast<int>(F(DataSet, "MODEL").AsInteger()), F(DataSet, "RASH").AsFloat(),
                                   F(DataSet, "D").AsFloat(), F(DataSet, "X_2").AsFloat(), F(DataSet, "Y_2").AsFloat());
  F(DataSet, "SCOR").SetAsFloat(exit.Velocity);
  F(DataSet, "OUT_D").SetAsFloat(exit.OutDiameter);
}

void TDataW::Query_6_5CalcFields(DataSet& DataSet) {
  // 2 g/s gives 7.2, since 2 times 3600 seconds is 7200 g.
  setNumber(DataSet, "V_KG_GOD", "V_ZALP", 3.6);  // g/s to kg/h
  setCode(DataSet, true);
}

void TDataW::Query_6_6CalcFields(DataSet& DataSet) {
  setNumber(DataSet, "V_KG_GOD", "V_05_KG");
  setCode(DataSet, true);
  // The header once per group of sources: before the first source under it.
  const std::string header = productionHeader(DataSet, "NAME_PRO", true);
  // A reference into the generator's own text, so the assignment below is kept for the next
  // record. The result therefore depends on the order in which records are calculated.
  std::string& last = Generator.LastSourceName();
  // Headers A, A, B print on the first and third records. In mode 0 the header is empty and equals
  // the emptied text, so the name stands alone.
  if (header != last) {
    last = header;
    setText(DataSet, "NAME_IST", header + LF + LF + text(DataSet, "NAME_I"));
  } else {
    setText(DataSet, "NAME_IST", text(DataSet, "NAME_I"));
  }
}

void TDataW::Query_8_1CalcFields(DataSet& DataSet) {
  setNumber(DataSet, "FACT_KG_GOD", "V_05_KG");
  setText(DataSet, "NAME_VIBR", text(DataSet, "NAME_SUBST"));
  // The range of mass flows, in kg/h, within which the limit applies.
  const double r1 = F(DataSet, "RASHOD1").AsFloat(), r2 = F(DataSet, "RASHOD2").AsFloat();
  // The bounds are stored in g/h, so 500 and 5000 become 0.5 and 5.
  const std::string a = rt::text::floatToStr(r1 / 1000), b = rt::text::floatToStr(r2 / 1000);
  std::string range = "-";
  // A bound of 0 means the range is open on that side: 0 and 5000 give " < 5", 500 and 0 give " >
  // 0.5", 500 and 5000 give "0.5...5". With both at 0 the dash stays.
  if (r1 == 0 && r2 > 0) range = " < " + b;
  else if (r1 > 0 && r2 == 0) range = " > " + a;
  else if (r1 > 0 && r2 > 0) range = a + "..." + b;
  setText(DataSet, "NORM_KG_GOD", common::EncodeStoredText(range));
}

void TDataW::Query_9_1CalcFields(DataSet& DataSet) {
  setNumber(DataSet, "FACT_MG_M3", "VIBR_MG");
  setNumber(DataSet, "FACT_G_S", "VIBR_GS");
  setText(DataSet, "NAME_VIBR", text(DataSet, "NAME_SUBST"));
}

void TDataW::Query_9_2CalcFields(DataSet& DataSet) {
  setNumber(DataSet, "FACT_MG", "VIBR_MG");
  setText(DataSet, "NAME_VIBR", text(DataSet, "NAME_SUBST"));
}

void TDataW::Query_9__CalcFields(DataSet& DataSet) {
  // The four labels are fixed texts; nothing is read from the record.
  setText(DataSet, "LABEL_1", "Джерело");
  setText(DataSet, "LABEL_2", "-");
  setText(DataSet, "LABEL_3", "-");
  setText(DataSet, "LABEL_4", "г/с");
}

void TDataW::Query_91_subCalcFields(DataSet& DataSet) {
  setText(DataSet, "NAME_VIBR", text(DataSet, "NAME_SUBST"));
  // Term, emission and limit use the same two-line layout, so the values of the second period line
  // up across the row.
  setText(DataSet, "TERMIN", twoLines(DataSet, "T", "T2"));
  setText(DataSet, "FACT_G_S", twoLines(DataSet, "VIBR_GS", "VIBR_GS2"));
  // The concentrations only where the limit applies to the emission's mass
  // flow m (g/h): between RASHOD1 and RASHOD2, or above RASHOD1 when
  // RASHOD2 is 0 or less.
  const Field &r1 = F(DataSet, "RASHOD1"), &r2 = F(DataSet, "RASHOD2");
  const double m = F(DataSet, "V_05_KG").AsFloat() * 1000;
  // Both bounds are inclusive. With RASHOD1 500 and RASHOD2 0, an emission of 0.6 kg/h gives m =
  // 600 and the limit applies; 0.4 gives 400 and it does not. A null bound switches the
  // concentrations off whatever the flow.
  const bool applies = !r1.IsNull() && !r2.IsNull() && m >= r1.AsFloat() && (m <= r2.AsFloat() || r2.AsFloat() <= 0);
  // The actual and the permitted concentration are shown or left empty together, so neither stands
  // without the other.
  setText(DataSet, "FACT_MG_M3", applies ? twoLines(DataSet, "VIBR_MG", "VIBR_MG2") : std::string());
  setText(DataSet, "NORM_MG_M3", applies ? twoLines(DataSet, "N_MG_M3", "N_MG_M32") : std::string());
}

void TDataW::Query_91_infCalcFields(DataSet& DataSet) {
  // Why the substance has no concentration limit.
  const std::string none = " граничнодопустимий   викид, відповідно до законодавства, не встановлено";
  std::string comment = common::EncodeStoredText("Для речовини ") + text(DataSet, "NAME_SUBST");
  // The order of the tests matters: a substance with no limit value gets the plain sentence, and
  // its flow is not compared at all.
  if (F(DataSet, "N_MG_M3").AsFloat() == 0) {
    comment += common::EncodeStoredText(none + ".");
  } else if (F(DataSet, "V_05_KG").AsFloat() * 1000 < F(DataSet, "RASHOD1").AsFloat()) {
    // The literals are encoded here, while the field texts are joined as they are because they
    // already have the stored form. With RASHOD1 500 and 0.4 kg/h, the sentence names 500 as the
    // bound that was not reached.
    comment += common::EncodeStoredText(none + ", " + "так як величина масової витрати менше ") +
               text(DataSet, "RASHOD1") + common::EncodeStoredText(" г/год.");
  } else {
    // Nothing is compared with RASHOD2 here: a row that fails the two tests above gets this
    // wording. The data set should therefore hold just the substances whose limit does not apply.
    comment += common::EncodeStoredText(none + ", " + "так як величина масової витрати більше ") +
               text(DataSet, "RASHOD2") + common::EncodeStoredText(" г/год.");
  }
  setText(DataSet, "COMMENT", comment);
}

void TDataW::Query_92_subCalcFields(DataSet& DataSet) {
  setText(DataSet, "NAME_VIBR", text(DataSet, "NAME_SUBST"));
  setText(DataSet, "TERMIN", twoLines(DataSet, "T", "T2"));
  setText(DataSet, "FACT_MG", twoLines(DataSet, "VIBR_MG", "VIBR_MG2"));
  // No flow test here, unlike in Query_91_subCalcFields: the limit is shown whatever the mass
  // flow.
  setText(DataSet, "NORM_MG_M3", twoLines(DataSet, "N_MG_M3", "N_MG_M32"));
}

void TDataW::Query_92_infCalcFields(DataSet& DataSet) {
  setText(DataSet, "NAME_VIBR", text(DataSet, "NAME_SUBST"));
  setNumber(DataSet, "FACT_G_S", "VIBR_GS");
  // The words lead into the date in TERMIN, so they are left out when there is no date.
  setText(DataSet, "LABEL", blank(DataSet, "TERMIN") ? std::string() : std::string("- з "));
}

namespace {

// A limit of the output table T9X, with the norm group under it when the
// limit is a total of a group other than the substance itself.
void setLimit(DataSet& ds, const char* target, const char* source) {
  const std::string value = text(ds, source);
  // An empty limit leaves the target empty, so the group's caption does not appear without a
  // number.
  if (value.empty()) return;
  const std::string group = text(ds, "GR_OBLIK");
  // A limit of 50 whose group differs from NAME_VIBR takes three lines: 50, the caption, the
  // group. When the two texts are equal, 50 stands alone.
  setText(ds, target,
          group != text(ds, "NAME_VIBR") ? value + LF + common::EncodeStoredText("сумарна концентрація") + LF + group
                                         : value);
}

}  // namespace

void TDataW::Query_91_subfCalcFields(DataSet& DataSet) {
  // Limit and actual value go through the same rule, so both cells have the same number of lines
  // when both are filled.
  setLimit(DataSet, "NORM_MG_M3", "NORM_MG");
  setLimit(DataSet, "FACT_MG_M3", "F_MG");
}

void TDataW::Query_92_subfCalcFields(DataSet& DataSet) {
  setLimit(DataSet, "NORM_MG_M3", "NORM_MG");
  setLimit(DataSet, "FACT_MG", "F_MG");
}

void TDataW::Query_92_inffCalcFields(DataSet& DataSet) {
  // Without a date the field is not touched and stays empty.
  if (!blank(DataSet, "TERMIN")) setText(DataSet, "LABEL", "- з ");
}

void TDataW::Query_9_2SfmCalcFields(DataSet& DataSet) {
  // Any mode but 0 lists the source's releases from Query_9_2Sfn, each name closed by ". ". An
  // error while they are read passes to the caller, unlike in productionHeader.
  if (Generator.T92NMode() == 0)
    setText(DataSet, "NAME_IST", text(DataSet, "NAME_I"));
  else
    setText(DataSet, "NAME_IST", releaseNames(Query_9_2Sfn, F(DataSet, "ISTOCHN"), "", ". "));
}

void TDataW::Query_12_1CalcFields(DataSet& DataSet) {
  // This one test decides whether PERIOD, V_MG_M3 and V_G_S get their second part, so the three
  // cells stay in step.
  const bool second = !F(DataSet, "TBEGIN2").IsNull();
  if (Generator.T12PerMode() != 0) {
    // The same PER text is repeated for the second period, giving one line for each value beside
    // it.
    setText(DataSet, "PERIOD", text(DataSet, "PER") + (second ? LF + text(DataSet, "PER") : std::string()));
  } else if (!blank(DataSet, "PERIODX")) {
    // The line break inside this text makes each period two lines long: the periodicity with a
    // comma, then the starting date.
    const std::string from = std::string(",") + LF + " починаючи з ";
    std::string period = text(DataSet, "PERIODX") + from + text(DataSet, "TBEGIN");
    // Two LFs in a row leave a blank line between the periods.
    if (second) period += std::string(LF) + LF + text(DataSet, "PERIODX") + from + text(DataSet, "TBEGIN2");
    setText(DataSet, "PERIOD", period);
  }
  // The LF is added even when V_MG_M31 is empty, because the start of the second period decides,
  // not its value.
  setText(DataSet, "V_MG_M3", text(DataSet, "V_MG_M30") + (second ? LF + text(DataSet, "V_MG_M31") : std::string()));
  setText(DataSet, "V_G_S", text(DataSet, "V_GS0") + (second ? LF + text(DataSet, "V_GS1") : std::string()));
}

void TDataW::Query_12_1fCalcFields(DataSet& DataSet) {
  // The T9X limit of the same end date, else of the same source, group and
  // substance whatever the date.
  for (const auto& [target, exact, any] :
       {std::tuple{"V_MG_M3", "V_MG_M3_", "V_MG_M3__"}, std::tuple{"V_G_S", "V_G_S_", "V_G_S__"}}) {
    const Field& e = F(DataSet, exact);
    const Field& a = F(DataSet, any);
    // A limit of 0 counts as found, because its text is not empty. When the dated lookup is empty
    // and the other gives 12, the target gets 12; when both are empty it stays empty.
    if (!e.AsString().empty()) F(DataSet, target).SetValue(e.Value());
    else if (!a.IsNull()) F(DataSet, target).SetValue(a.Value());
  }
}

void TDataW::Query_13_2CalcFields(DataSet& DataSet) {
  // VIBR_TG is text for printing. The totals read VIBR_TG_ACCUR again and round it the same way,
  // so they agree with these figures.
  setText(DataSet, "VIBR_TG", Format3(Round3(F(DataSet, "VIBR_TG_ACCUR").AsFloat())));
}

void TDataW::Query_13_2SUMCalcFields(DataSet& DataSet) {
  // Must follow the same setting as the printed list, so that the total closes the rows that were
  // shown.
  rt::data::Query& detail = Generator.T13Group2TP() > 0 ? Query_13_2g : Query_13_2;
  // The detail set has to be open before this record is calculated; otherwise the total stays
  // empty and no error is raised.
  if (!detail.Active()) return;
  double total = 0;
  // Sums the rows that the detail set currently lets through, including the effect of a filter
  // left on it.
  for (detail.First(); !detail.Eof(); detail.Next()) total += Round3(F(detail, "VIBR_TG_ACCUR").AsFloat());
  // Puts the detail set back on its first row, not on the row where it stood before.
  detail.First();
  setText(DataSet, "VIBR_TG", Format3(total));
}

void TDataW::substanceTotalField(DataSet& Substances, DataSet& Detail) {
  // A closed detail set leaves the field empty, so opening the substance set first does no more
  // harm than that.
  if (!Detail.Active()) return;
  // MissingSubstance derives from std::exception through runtime_error, so its handler must come
  // first or the message would not appear.
  try {
    setText(Substances, "VIBR_TG", Format3(SubstanceTotal(Substances, Detail)));
  } catch (const MissingSubstance& e) {
    // Once per run and code: the field is computed again whenever its row
    // is read again.
    const std::string code = text(Substances, "subst_s");
    // insert reports whether the code was new, so repeated calculations of the row bring up no
    // second message. VIBR_TG stays empty for that row.
    if (missingReported_.insert(code).second)
      rt::ui::MessageBox("Код речовини " + code + " з таблиці викидів не знайдено в таблиці речовин.\r\n" +
                             "Перевірте дані по викидам від виробництва " + common::DecodeStoredText(e.Production),
                         "Увага: помилка зв'язності даних", rt::ui::MB_ICONERROR | rt::ui::MB_OK);
  } catch (const std::exception&) {
  }
}

void TDataW::grandTotalField(DataSet& Total, DataSet& Substances, DataSet& Detail) {
  // A closed substance set means there is nothing to add up, and the total is left empty.
  if (!Substances.Active()) return;
  try {
    double total = 0;
    // Each total is worked out again from the detail rows, not read from the printed VIBR_TG. The
    // walk leaves Substances at its end and Detail filtered, so a later reader has to position
    // them itself.
    for (Substances.First(); !Substances.Eof(); Substances.Next()) total += SubstanceTotal(Substances, Detail);
    // Reached when the whole walk succeeded; an error on the way, a missing substance included,
    // leaves the field empty rather than showing a partial sum.
    setText(Total, "VIBR_TG", Format3(total));
  } catch (const std::exception&) {
  }
}

// Plain substance sets go with Query_13_2 and the g sets with Query_13_2g, in these four handlers
// alike. A mixed pair would total rows other than those listed.
void TDataW::Query_13_1CalcFields(DataSet& DataSet) { substanceTotalField(DataSet, Query_13_2); }
void TDataW::Query_13_1gCalcFields(DataSet& DataSet) { substanceTotalField(DataSet, Query_13_2g); }
void TDataW::Query_13_1SUMCalcFields(DataSet& DataSet) { grandTotalField(DataSet, Query_13_1, Query_13_2); }
void TDataW::Query_13_1SUMgCalcFields(DataSet& DataSet) { grandTotalField(DataSet, Query_13_1g, Query_13_2g); }

// ------------------------------------------------------------- binding

void TDataW::bindTableHandlers() {
  using Handler = void (TDataW::*)(DataSet&);
  auto bind = [this](std::initializer_list<DataSet*> sets, Handler handler) {
    // Assigning replaces a handler set earlier, so a data set should stand in one list. The lambda
    // calls back through this object, which owns the data sets.
    for (DataSet* ds : sets) ds->OnCalcFields = [this, handler](DataSet& d) { (this->*handler)(d); };
  };
  bind({&QueryTitle}, &TDataW::QueryTitleCalcFields);
  bind({&QueryNS}, &TDataW::QueryNSCalcFields);
  bind({&Query_2_1}, &TDataW::Query_2_1CalcFields);
  bind({&Query_4_1}, &TDataW::Query_4_1CalcFields);
  bind({&Query_5_3}, &TDataW::Query_5_3CalcFields);
  // Sets that share a handler must all have the fields it reads and writes; check each of them
  // before the handler starts using another field.
  bind({&Query_6_1_FULL, &Query_6_1_FULLg, &Query_6_1_GR_1, &Query_6_1_GR_2, &Query_6_1_GR_3, &Query_6_1_GR_4},
       &TDataW::Query_6_1_FULLCalcFields);
  bind({&Query_6_2_pro}, &TDataW::Query_6_2_proCalcFields);
  bind({&Query_6_3}, &TDataW::Query_6_3CalcFields);
  bind({&Query_6_5}, &TDataW::Query_6_5CalcFields);
  bind({&Query_6_6}, &TDataW::Query_6_6CalcFields);
  bind({&Query_8_1}, &TDataW::Query_8_1CalcFields);
  bind({&Query_9_1_full, &Query_9_1_rang}, &TDataW::Query_9_1CalcFields);
  bind({&Query_9_2_full, &Query_9_2_rang}, &TDataW::Query_9_2CalcFields);
  bind({&Query_9__rang}, &TDataW::Query_9__CalcFields);
  bind({&Query_91_sub, &Query_91_sub_gr}, &TDataW::Query_91_subCalcFields);
  // Query_91_dum takes its comment from the same rule as the two inf sets, so it needs the same
  // flow and limit fields.
  bind({&Query_91_inf, &Query_91_inf_gr, &Query_91_dum}, &TDataW::Query_91_infCalcFields);
  bind({&Query_92_sub, &Query_92_sub_gr}, &TDataW::Query_92_subCalcFields);
  bind({&Query_92_inf, &Query_92_inf_gr}, &TDataW::Query_92_infCalcFields);
  bind({&Query_91_subf}, &TDataW::Query_91_subfCalcFields);
  bind({&Query_92_subf}, &TDataW::Query_92_subfCalcFields);
  bind({&Query_92_inff}, &TDataW::Query_92_inffCalcFields);
  // The handler is named after Query_9_2Sfm but also gives the 9.1 source set its names, so
  // T92NMode rules both tables.
  bind({&Query_9_1Sf, &Query_9_2Sfm}, &TDataW::Query_9_2SfmCalcFields);
  bind({&Query_12_1, &Query_12_1_gr}, &TDataW::Query_12_1CalcFields);
  bind({&Query_12_1f}, &TDataW::Query_12_1fCalcFields);
  bind({&Query_13_2, &Query_13_2g}, &TDataW::Query_13_2CalcFields);
  bind({&Query_13_2SUM}, &TDataW::Query_13_2SUMCalcFields);
  bind({&Query_13_1}, &TDataW::Query_13_1CalcFields);
  bind({&Query_13_1g}, &TDataW::Query_13_1gCalcFields);
  bind({&Query_13_1SUM}, &TDataW::Query_13_1SUMCalcFields);
  bind({&Query_13_1SUMg}, &TDataW::Query_13_1SUMgCalcFields);
  // A run of table 13.1 opens its substance set: from there each missing
  // code is reported once.
  for (DataSet* ds : {static_cast<DataSet*>(&Query_13_1), static_cast<DataSet*>(&Query_13_1g)})
    ds->BeforeOpen = [this](DataSet&) { missingReported_.clear(); };
}

}  // namespace docgen
