/*
 * Computes the derived fields of the export's data sets. A handler reads stored fields of the
 * record the set stands on and writes the results into other fields of that record; several clear
 * the target when there is no result. The arithmetic on terms and the splitting of fuel names and
 * references sit in functions that do not touch a data set. A table pairs data set names with
 * handlers, and a lookup by name gives the handler to attach. Handlers keep nothing from one
 * record to the next.
 */
#include "xmlgen/calcfields.h"

#include <cmath>

#include "common/storedtext.h"
#include "runtime/text/codepage.h"
#include "runtime/text/datetime.h"
#include "runtime/text/format.h"
#include "runtime/text/strings.h"

namespace xmlgen {

using rt::data::DataSet;
using rt::data::Field;
using rt::data::Variant;
using rt::tables::ValueKind;

namespace {

// The field's date (serial day), empty when it holds none or text that is
// no date.
std::optional<int32_t> dateOf(const Field& f) {
  const Variant v = f.Value();
  switch (v.kind()) {
    case ValueKind::Date: return v.asDate();
    // Rounds down and not towards zero: -1.25 gives day -2, where a bare cast would give -1.
    case ValueKind::DateTime: return static_cast<int32_t>(std::floor(v.asDateTime()));
    case ValueKind::String: return rt::text::tryStrToDate(rt::text::trim(v.asString()));
    default: return std::nullopt;
  }
}

// Writes the term as text. With one date missing the target is cleared, and with both missing it
// gets '0', as TermInYears tells the two cases apart.
void setTerm(DataSet& ds, const char* target, const char* start, const char* end) {
  const std::optional<int> years = TermInYears(dateOf(ds.FieldByName(start)), dateOf(ds.FieldByName(end)));
  Field& f = ds.FieldByName(target);
  if (years) f.SetAsString(std::to_string(*years));
  else f.Clear();
}

// The text as code points, and back.
std::u32string points(std::string_view s) {
  // nextCodePoint moves i forward itself, hence the loop without a step. Callers need code points
  // because a Cyrillic letter takes two bytes, which would upset indexing by character.
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) out.push_back(rt::text::nextCodePoint(s, i));
  return out;
}
std::string utf8(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) rt::text::appendUtf8(out, c);
  return out;
}

// The one record of a data set that has no data worth a calculation: no
// records, or one whose field is empty (text) or 0 (number).
bool onlyEmptyRecord(DataSet& ds, const char* field, bool number) {
  // The field is looked at for a single record alone; in a set of two or more, a record with an
  // empty field is still calculated.
  if (ds.RecordCount() == 0) return true;
  if (ds.RecordCount() > 1) return false;
  const Field& f = ds.FieldByName(field);
  return number ? f.AsFloat() == 0 : f.AsString().empty();
}

}  // namespace

// Counts in months and ignores the days. The added month makes the end month count as a full one:
// January 2020 to December 2024 is 4 * 12 + 11 + 1 = 60 months, 5 years, while January to November
// 2020 gives 11 / 12 = 0. Both dates missing give 0, one missing gives no term.
std::optional<int> TermInYears(std::optional<int32_t> start, std::optional<int32_t> end) {
  if (!start && !end) return 0;
  if (!start || !end) return std::nullopt;
  const rt::text::YMD s = rt::text::decodeDate(*start), e = rt::text::decodeDate(*end);
  return ((e.year - s.year) * 12 + e.month - s.month + 1) / 12;
}

void QueryBasesMainCalcFields(DataSet& DataSet) {
  DataSet.FieldByName("CREATION_DATE").SetValue(Variant::date(rt::text::today()));
  static const std::pair<const char*, int> kTargets[] = {
      {"отримання дозволу на викиди для новоствореного об’єкта", 0},
      {"отримання дозволу на викиди для існуючого об’єкта", 2},
      {"внесення змін до існуючого дозволу на викиди", 4},
  };
  // The titles above are plain Ukrainian while the field holds stored text, so it is decoded
  // before the comparison. The match is exact, down to the apostrophe; a text that matches none
  // leaves APPLYTARG cleared.
  const std::string target = common::DecodeStoredText(DataSet.FieldByName("DT").AsString());
  Field& f = DataSet.FieldByName("APPLYTARG");
  f.Clear();
  for (const auto& [text, code] : kTargets)
    if (target == text) f.SetAsInteger(code);
}

void QueryBasesPolVolCalcFields(DataSet& DataSet) {
  if (onlyEmptyRecord(DataSet, "NAME_SUBST", false)) return;
  const std::string kat = DataSet.FieldByName("KAT").AsString();
  // These literals go into the field without EncodeStoredText and have ў where plain Ukrainian has
  // і; new text here needs the same spelling. Whatever is not exactly C or D, an empty KAT
  // included, falls to the third category.
  std::string category = kat == "C"   ? "Найбўльш поширенў забруднюючў речовини"
                         : kat == "D" ? "Небезпечнў забруднюючў речовини"
                                      : "Ўншў забруднюючў речовини, присутнў у викидах об$92єкта";
  // Without a limit value in the air the substance is listed under a second
  // category too: the markers close the category element and open another.
  if (DataSet.FieldByName("PDK").AsFloat() == 0 && DataSet.FieldByName("OBUV").AsFloat() == 0)
    category +=
        "@TARSA!&LT@/emisrang:pollutanTCategory@TARSA!&GT@@TARSA!&LT@emisrang:pollutanTCategory@TARSA!&GT@"
        "Забруднюючў речовини, для яких не встановленў ГДК (ОБРД) в атмосферному повўтрў населених мўст";
  DataSet.FieldByName("CATEGORY").SetAsString(category);
}

// Classes above 0 and up to 5 stay as they are, and the rest become 5: 3 stays 3, while 0 and 7
// both give 5.
void QueryBasesSrcEmisCalcFields(DataSet& DataSet) {
  DataSet.FieldByName("_L").SetAsFloat(std::fabs(DataSet.FieldByName("L").AsFloat()));
  const double klass = DataSet.FieldByName("KLASS").AsFloat();
  DataSet.FieldByName("_CLASS").SetAsFloat(klass > 0 && klass <= 5 ? klass : 5);
}

void QueryBasesSrcEmisEqCalcFields(DataSet& DataSet) {
  DataSet.FieldByName("_BEST").SetAsString(DataSet.FieldByName("BEST").AsFloat() == 1 ? "true" : "false");
}

// Bound to QueryBasesUnorgPol as well, so both sets need V_05_KG and V_KG_GOD.
void QueryBasesSrcEmisPolCalcFields(DataSet& DataSet) {
  DataSet.FieldByName("V_KG_GOD").SetValue(DataSet.FieldByName("V_05_KG").Value());
}

void QueryBasesEvoPolCalcFields(DataSet& DataSet) {
  DataSet.FieldByName("V_KG_GOD").SetValue(DataSet.FieldByName("V_PUS_KG").Value());
}

// No class, or the word USER in upper or lower case, gives the code 00000. The trim serves the
// comparison alone; another class is copied as it stands.
void QueryBasesGouEqCalcFields(DataSet& DataSet) {
  const std::string cls = DataSet.FieldByName("CLASS_GOU").AsString();
  const bool own = cls.empty() || rt::text::equalsNoCase(rt::text::trim(cls), "USER");
  DataSet.FieldByName("COD").SetAsString(own ? "00000" : cls);
}

void QueryDevCalcFields(DataSet& DataSet) { setTerm(DataSet, "PER_TERMIN", "PERDATE", "PERTERMIN"); }

// 'Газ (тис.куб.)' gives the name 'Газ' and the unit 'тис.куб.'. Without a bracket the whole text
// is the name and there is no unit.
FuelName SplitFuelName(const std::string& typePal) {
  const std::size_t open = typePal.find('(');
  if (open == std::string::npos) return {rt::text::trim(typePal), std::nullopt};
  FuelName out{rt::text::trim(typePal.substr(0, open)), std::nullopt};
  std::u32string unit = points(typePal.substr(open + 1));
  if (!unit.empty()) unit.pop_back();  // the closing bracket
  const std::string trimmed = rt::text::trim(utf8(unit));
  // Counted in characters, not bytes: up to 8 make a unit, and 'тис.куб.' just fits. Longer text
  // in the brackets is left out of both the name and the unit.
  if (rt::text::utf8Length(trimmed) < 9) out.unit = trimmed;
  return out;
}

void QueryFuelCalcFields(DataSet& DataSet) {
  const FuelName fuel = SplitFuelName(DataSet.FieldByName("TypePal").AsString());
  DataSet.FieldByName("Fname").SetAsString(fuel.name);
  Field& unit = DataSet.FieldByName("Fmeas");
  if (fuel.unit) unit.SetAsString(*fuel.unit);
  else unit.Clear();
  DataSet.FieldByName("Fcode").SetAsInteger(DataSet.RecNo());
}

// TIME holds hours with the minutes as hundredths: 1.30 means 1 * 60 + 30 = 90 minutes. Whole
// hours stay hours, so 2 gives 2 with the unit for hours, and 0 is written as 1 minute.
void QueryBasesSalvoSubCalcFields(DataSet& DataSet) {
  const double time = DataSet.FieldByName("TIME").AsFloat();
  const double hours = std::trunc(time);
  Field& minutes = DataSet.FieldByName("TIME_MIN");
  Field& unit = DataSet.FieldByName("TMU");
  if (time != hours) {
    // (1.3 - 1) * 100 is not exactly 30 in binary, so the result is rounded to a whole minute.
    minutes.SetAsFloat(rt::text::roundHalfEven(hours * 60 + (time - hours) * 100));
    unit.SetAsString("хвилин");
  } else if (time != 0) {
    minutes.SetAsFloat(time);
    unit.SetAsString("годин");
  } else {
    minutes.SetAsFloat(1);
    unit.SetAsString("хвилин");
  }
  DataSet.FieldByName("PCOM").SetAsString(DataSet.FieldByName("PERIOD").AsString() +
                                          common::EncodeStoredText(" раз на рік"));
  DataSet.FieldByName("POWER").SetAsFloat(DataSet.FieldByName("V_ZALP").AsFloat() * 3.6);
}

// Returns 'TN' and the text between the round brackets of a reference that ends the text, or an
// empty string: '[т.9.2 (12.001)]' gives 'TN12.001'. There n is 16 and the '(' is at 7, so 16 - 2
// - 7 - 1 = 6 characters are taken from 8 on.
std::string RequirementReference(const std::string& text) {
  const std::u32string t = points(rt::text::trim(text));
  const std::size_t n = t.size();
  if (n < 2 || t[n - 1] != U']' || t[n - 2] != U')') return {};
  const std::size_t open = t.rfind(U'[');
  // The "[" more than four characters before the end, then "т" and a "9"
  // two characters further: "[т.9.2 (12.001)]".
  if (open == std::u32string::npos || n - 1 - open <= 4) return {};
  // The distance test above guarantees that open + 3 is inside the text. The letter is the
  // Cyrillic one, and the character between it and the 9 may be anything.
  if ((t[open + 1] != U'т' && t[open + 1] != U'Т') || t[open + 3] != U'9') return {};
  const std::size_t bracket = t.find(U'(', open);
  if (bracket == std::u32string::npos || bracket >= n - 2) return {};
  return "TN" + utf8(t.substr(bracket + 1, n - 2 - bracket - 1));
}

// Serves QueryReq11 and QueryReq1111. Code is optional: when FindField gives null, it is skipped
// and ref is still set.
void QueryReq11CalcFields(DataSet& DataSet) {
  if (Field* code = DataSet.FindField("Code"))
    code->SetAsString(DataSet.FieldByName("Code1").AsString() + "." + DataSet.FieldByName("Code2").AsString());
  const std::string ref = RequirementReference(DataSet.FieldByName("TextMemo").AsString());
  Field& f = DataSet.FieldByName("ref");
  if (ref.empty()) f.Clear();
  else f.SetAsString(ref);
}

void QueryReq111CalcFields(DataSet& DataSet) {
  DataSet.FieldByName("Code").SetAsString(DataSet.FieldByName("Code1").AsString() + "." +
                                          DataSet.FieldByName("Code2").AsString() + "." +
                                          DataSet.FieldByName("Code3").AsString());
}

void QueryBSrcRangeCalcFields(DataSet& DataSet) {
  if (onlyEmptyRecord(DataSet, "ISTOCHN", true)) return;
  DataSet.FieldByName("DISP").SetAsString("X1=" + DataSet.FieldByName("X_1").AsString() +
                                          ";Y1=" + DataSet.FieldByName("Y_1").AsString());
  DataSet.FieldByName("_L").SetAsFloat(std::fabs(DataSet.FieldByName("L").AsFloat()));
}

// A comma in TERMIN decides between 'year,quarter' and a date. A quarter stands for the first day
// of its first month: '2025,3' gives month 3 * 3 - 2 = 7, so 1 July 2025. If either part is no
// number, TERM is cleared.
void QueryOMeroCalcFields(DataSet& DataSet) {
  const std::string termin = DataSet.FieldByName("TERMIN").AsString();
  std::optional<int32_t> term;
  const std::size_t comma = termin.find(',');
  if (comma != std::string::npos) {
    const auto year = rt::text::tryStrToInt(rt::text::trim(termin.substr(0, comma)));
    const auto quarter = rt::text::tryStrToInt(rt::text::trim(termin.substr(comma + 1)));
    if (year && quarter) term = rt::text::encodeDate(*year, *quarter * 3 - 2, 1);
  } else {
    term = rt::text::tryStrToDate(termin);
  }
  Field& f = DataSet.FieldByName("TERM");
  if (term) f.SetValue(Variant::dateTime(*term));
  else f.Clear();
}

void QueryBasesRegInfoCalcFields(DataSet& DataSet) { setTerm(DataSet, "R_TERMIN", "DATE_R", "DATE_R_END"); }

void QueryTechRangeCalcFields(DataSet& DataSet) {
  const long long doc = DataSet.FieldByName("doc_num").AsInteger();
  DataSet.FieldByName("doc_mark").SetAsString(doc == 23 ? "Cement" : doc == 540 ? "Seed" : "Energy");
  // The same form that RequirementReference makes from a text: ISTOCHN 12 with CODE_PUS 001 gives
  // TN12.001, so the two references match when both spell the parts alike.
  DataSet.FieldByName("ref").SetAsString("TN" + DataSet.FieldByName("ISTOCHN").AsString() + "." +
                                         DataSet.FieldByName("CODE_PUS").AsString());
}

void NoCalcFields(DataSet&) {}

// The numbers repeat, as 12 and 14 do, so the name is the key. Names must stay unique, as the
// lookup takes the first match.
const std::vector<CalcFieldsBinding>& CalcFieldsBindings() {
  static const std::vector<CalcFieldsBinding> kBindings = {
      {0, "QueryBasesMain", QueryBasesMainCalcFields},
      {3, "QueryBasesIndDesc", NoCalcFields},
      {-1, "QueryBasesIndEq", NoCalcFields},
      {12, "QueryBasesPolVol", QueryBasesPolVolCalcFields},
      {12, "QueryBasesPolVolG", QueryBasesPolVolCalcFields},
      {14, "QueryBasesSrcEmis", QueryBasesSrcEmisCalcFields},
      {14, "QueryBasesSrcEmisAll", QueryBasesSrcEmisCalcFields},
      {15, "QueryBasesSrcEmisEq", QueryBasesSrcEmisEqCalcFields},
      {16, "QueryBasesSrcEmisPol", QueryBasesSrcEmisPolCalcFields},
      {18, "QueryBasesEvoPol", QueryBasesEvoPolCalcFields},
      {20, "QueryBasesGouEq", QueryBasesGouEqCalcFields},
      {21, "QueryBasesGouEqPol", NoCalcFields},
      {24, "QueryBasesUnorgPol", QueryBasesSrcEmisPolCalcFields},
      {28, "QueryDev", QueryDevCalcFields},
      {38, "QueryFuel", QueryFuelCalcFields},
      {39, "QueryBasesSalvoSub", QueryBasesSalvoSubCalcFields},
      {43, "QueryReq11", QueryReq11CalcFields},
      {44, "QueryReq111", QueryReq111CalcFields},
      {45, "QueryReq1111", QueryReq11CalcFields},
      {46, "QueryBSrcRangeF", QueryBSrcRangeCalcFields},
      {54, "QueryOMero", QueryOMeroCalcFields},
      {65, "QueryBasesRegInfo", QueryBasesRegInfoCalcFields},
      {86, "QueryTechRange", QueryTechRangeCalcFields},
  };
  return kBindings;
}

// The name must match exactly, case included. An unknown name gives an empty handler, while a set
// bound to NoCalcFields gives one that can be called and does nothing.
DataSet::Event CalcFieldsHandlerOf(std::string_view dataSet) {
  for (const auto& b : CalcFieldsBindings())
    if (dataSet == b.dataSet) return b.handler;
  return {};
}

}  // namespace xmlgen
