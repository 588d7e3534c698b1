/*
 * Holds the table of descriptors that fill rules refer to by code, the routines behind the
 * operators, formulas and conditions in it, and the conversion of conditions between their stored
 * and displayed forms. Each routine reads its inputs from the current row of the data set it is
 * given and falls back to a default instead of throwing. Lookups walk the table from the top and
 * answer with its last, empty record when nothing matches, so callers test for an empty Code and
 * not for null. The conversions use the same lookups and the list of comparison words, whose order
 * matters.
 */
#include "prep/emissions/fillrules.h"

#include <cmath>
#include <numbers>

#include "runtime/data/dataset.h"
#include "runtime/text/strings.h"

namespace prep {

namespace {

using rt::data::DataSet;
using rt::data::Field;

// Raised inside a routine when a field it reads is missing; the routine
// then gives its default.
struct MissingField {};

// Throwing lets a routine read its fields without checks of its own; guarded catches it. Call this
// only inside a guarded body, or the exception leaves the routine.
const Field& field(const DataSet& t, const char* name) {
  const Field* f = t.FindField(name);
  if (!f) throw MissingField{};
  return *f;
}
// The field's number; an empty field reads as 0.
double num(const DataSet& t, const char* name) {
  const Field& f = field(t, name);
  return f.IsNull() ? 0.0 : f.AsFloat();
}
// "not empty and > 0"
bool positive(const DataSet& t, const char* name) {
  const Field& f = field(t, name);
  return !f.IsNull() && f.AsFloat() > 0;
}

// Runs a routine's body: any failure, and a result that is no finite number
// (a division by zero), gives the default.
template <class Body>
double guarded(double def, Body body) {
  // The default is chosen by the use of the result: 1 for correction factors, which leaves a
  // product unchanged, and 0 for areas, emissions and conditions, which makes it 0.
  try {
    double r = body();
    return std::isfinite(r) ? r : def;
  } catch (...) {
    return def;
  }
}

constexpr double kKelvin = 273;            // degrees Celsius to kelvin
constexpr double kAtmosphere = 101325;     // standard atmospheric pressure, Pa
constexpr double kPaPerMmHg = 133.322;     // a pressure below 1000 is in mm of mercury
constexpr double kAirOxygen = 21;          // per cent of oxygen in air

// An _IV_C of 4 gives 0.25; an empty or zero one gives 0, not a division by zero.
double releaseShare(const DataSet& t) {  // "x1/N"
  return guarded(0, [&] {
    double n = num(t, "_IV_C");
    return n != 0 ? 1 / n : 0.0;
  });
}
// 200 at the inlet and 50 at the outlet give 100 × (1 − 0.25) = 75. An empty outlet reads as 0 and
// so gives 100, while an empty or zero inlet gives 0.
double cleaningEfficiency(const DataSet& t) {  // "=E"
  return guarded(0, [&] {
    if (!positive(t, "C_GOU_IN")) return 0.0;
    return 100 * (1 - num(t, "C_GOU_OUT") / num(t, "C_GOU_IN"));
  });
}
// An EFFECT of 75 lets a share of 0.25 pass; without a positive EFFECT everything passes.
double passedShare(const DataSet& t) {  // "xE"
  return guarded(1, [&] { return positive(t, "EFFECT") ? 1 - num(t, "EFFECT") / 100 : 1.0; });
}
// An EFFECT of 75 gives 1 / 0.25 = 4. At 100 the divisor is 0, the result is not finite and
// guarded turns it into 1.
double passedShareInverse(const DataSet& t) {  // "x1/E"
  return guarded(1, [&] { return positive(t, "EFFECT") ? 1 / (1 - num(t, "EFFECT") / 100) : 1.0; });
}
double coefficient(const DataSet& t, const char* name, bool inverse) {
  return guarded(1, [&] {
    if (!positive(t, name)) return 1.0;
    return inverse ? 1 / num(t, name) : num(t, name);
  });
}
double tempCoef(const DataSet& t) { return coefficient(t, "KT", false); }         // "xKT"
double pressCoef(const DataSet& t) { return coefficient(t, "KP", false); }        // "xKP"
double oxyCoef(const DataSet& t) { return coefficient(t, "KO2", false); }         // "xKO2"
double tempCoefInverse(const DataSet& t) { return coefficient(t, "KT", true); }   // "x1/KT"
double pressCoefInverse(const DataSet& t) { return coefficient(t, "KP", true); }  // "x1/KP"
double oxyCoefInverse(const DataSet& t) { return coefficient(t, "KO2", true); }   // "x1/KO2"
// Both coefficients must be positive: when one is empty the result is 1 and the other is ignored
// too, unlike "xKT" and "xKP" used as two separate multipliers. KT 1.2 and KP 1.5 give 1.8.
double tempPressCoef(const DataSet& t) {  // "xKTxKP"
  return guarded(1, [&] {
    if (!positive(t, "KP") || !positive(t, "KT")) return 1.0;
    return num(t, "KT") * num(t, "KP");
  });
}
// Follows the same both-or-nothing rule: KT 1.25 and KP 2 give 1 / 2.5 = 0.4.
double tempPressCoefInverse(const DataSet& t) {  // "x1/KT/KP"
  return guarded(1, [&] {
    if (!positive(t, "KP") || !positive(t, "KT")) return 1.0;
    return 1 / (num(t, "KT") * num(t, "KP"));
  });
}
// TNORM 0 and T 273 give 273 / 546 = 0.5. The check keeps both temperatures above zero kelvin, so
// the divisor stays positive; an empty temperature counts as 0 degrees Celsius.
double normTemperatureRatio(const DataSet& t) {  // "=To/T"
  return guarded(1, [&] {
    if (!(num(t, "T") > -kKelvin && num(t, "TNORM") > -kKelvin)) return 1.0;
    auto kelvin = [&](const char* name) {
      const Field& f = field(t, name);
      return f.IsNull() ? kKelvin : f.AsFloat() + kKelvin;
    };
    return kelvin("TNORM") / kelvin("T");
  });
}
// P 750 with an empty PNORM gives 750 × 133.322 = 99991.5 Pa over 101325, about 0.987. Each
// pressure is converted by itself, so one may be in mm of mercury and the other in pascals.
double pressureRatio(const DataSet& t) {  // "=P/Po"
  return guarded(1, [&] {
    auto pascal = [&](const char* name) {
      double v = num(t, name);
      // An empty or zero pressure stands for the standard atmosphere, which also keeps the divisor
      // from being 0.
      if (v == 0) return kAtmosphere;
      return v < 1000 ? v * kPaPerMmHg : v;
    };
    double pn = pascal("PNORM");
    double pt = pascal("P");
    return pt / pn;
  });
}
// OXYNORM 6 and OXY 11 give 15 / 10 = 1.5. Both must lie below the oxygen of air, or the divisor
// could reach 0 or change the sign; otherwise the ratio is 1.
double oxygenRatio(const DataSet& t) {  // "=O2o/O2"
  return guarded(1, [&] {
    double ot = num(t, "OXY"), on = num(t, "OXYNORM");
    if (!(ot < kAirOxygen && on < kAirOxygen)) return 1.0;
    return (kAirOxygen - on) / (kAirOxygen - ot);
  });
}
// A diameter of 2 gives about 3.14. Without a positive diameter the area is 0, and so is the
// product it enters.
double roundArea(const DataSet& t) {  // "xPiDD/4"
  return guarded(0, [&] {
    if (!positive(t, "ND")) return 0.0;
    double d = num(t, "ND");
    return std::numbers::pi * d * d / 4;
  });
}
// A diameter of 2 gives about 0.318. An unusable diameter gives 0 here as well, not 1 as with the
// correction factors.
double roundAreaInverse(const DataSet& t) {  // "x4/PiDD"
  return guarded(0, [&] {
    if (!positive(t, "ND")) return 0.0;
    double d = num(t, "ND");
    return (4 / std::numbers::pi) / (d * d);
  });
}
double rectArea(const DataSet& t) {  // "xXY"
  return guarded(0, [&] {
    if (!positive(t, "X_2") || !positive(t, "Y_2")) return 0.0;
    return num(t, "X_2") * num(t, "Y_2");
  });
}
// Sides of 2 and 4 give 1 / 8 = 0.125; both sides must be positive.
double rectAreaInverse(const DataSet& t) {  // "x1/XY"
  return guarded(0, [&] {
    if (!positive(t, "X_2") || !positive(t, "Y_2")) return 0.0;
    return 1 / (num(t, "X_2") * num(t, "Y_2"));
  });
}
// The factor 1000 turns grams into milligrams: 0.5 g/s in a flow of 2 m3/s is 250 mg/m3.
double concentrationOfSource(const DataSet& t) {  // "=GS/M3S"
  return guarded(0, [&] {
    double gs = num(t, "VIBR_05"), flow = num(t, "NRASHOD");
    if (gs == 0 || flow == 0) return 0.0;
    return gs / flow * 1000;
  });
}
// A concentration of 250 mg/m3 at 2 m3/s gives 0.5 g/s. With an empty or zero concentration the
// flow is not read at all.
double emissionOfRelease(const DataSet& t) {  // "=MGM3xM3S"
  return guarded(0, [&] {
    double c = num(t, "MAX_FC");
    return c != 0 ? c * num(t, "RASHOD") / 1000 : 0.0;
  });
}
// Undoes concentrationOfSource, reading the same flow field NRASHOD but the concentration from FC.
double emissionOfSource(const DataSet& t) {  // "=MGM3xM3S2"
  return guarded(0, [&] {
    double c = num(t, "FC");
    return c != 0 ? c * num(t, "NRASHOD") / 1000 : 0.0;
  });
}
double firstRelease(const DataSet& t) {  // "?FIRST"
  return guarded(0, [&] {
    // With an _IV_C of 1 the answer is yes without looking at the other two fields, which then
    // need not even exist.
    if (num(t, "_IV_C") == 1) return 1.0;
    // Two empty values count as equal.
    return field(t, "_IV_1").AsString() == field(t, "CODE_PUS").AsString() ? 1.0 : 0.0;
  });
}
double commonSource(const DataSet& t) {  // "?COMMON"
  return guarded(0, [&] { return num(t, "_IV_C") > 1 ? 1.0 : 0.0; });
}
// Defined as the complement, so exactly one of the two conditions holds for a row; a missing or
// empty _IV_C makes the source unique.
double uniqueSource(const DataSet& t) { return 1 - commonSource(t); }  // "?UNIQUE"
double unorganisedSource(const DataSet& t) {  // "?UNORG"
  return guarded(0, [&] { return field(t, "TYPE_IST").AsString() == "Н" ? 1.0 : 0.0; });
}
// The field must hold exactly this number; an empty MODEL reads as 0 and a missing one gives 0, so
// neither passes for the models used below.
double modelIs(const DataSet& t, double model) {
  return guarded(0, [&] { return num(t, "MODEL") == model ? 1.0 : 0.0; });
}
double roundSource(const DataSet& t) { return modelIs(t, 444); }  // "?ROUND"
double rectSource(const DataSet& t) { return modelIs(t, 666); }   // "?RECT"
double lineSource(const DataSet& t) { return modelIs(t, 555); }   // "?LINE"
double areaSource(const DataSet& t) {                             // "?AREA"
  // An empty MODEL reads as 0 and therefore passes this test, while a missing field does not.
  return guarded(0, [&] { return num(t, "MODEL") < 360 ? 1.0 : 0.0; });
}

using K = FillRuleDescriptor;
// The kind decides when a routine runs: the engine holds back a k10 value or multiplier until its
// last pass, while k9 and k12 routines run in any pass.
constexpr FillRuleKind k0 = FillKind::CompanionEmissions, k1 = FillKind::OwnEmissions,
                       k2 = FillKind::CompanionSources, k3 = FillKind::OwnSources,
                       k5 = FillKind::CompanionReleases, k6 = FillKind::OwnReleases,
                       k7 = FillKind::CleaningUnits, k8 = FillKind::CleaningEfficiency,
                       k9 = FillKind::Multiplier, k10 = FillKind::Formula, k12 = FillKind::Condition;

}  // namespace

// Searches take the first match, so moving a record can change what a text is resolved to; "xKT"
// and "xKP" stand here twice and the first of each is the one found. The empty record must stay
// last, since EndDescriptor takes the back of the array.
const std::array<FillRuleDescriptor, kFillRuleDescriptorCount> FillRuleDescriptors = {{
    K{"MAX_FC", "N_MAX_FC", "мг/м3 дж.вид.", k1},
    K{"V_PUS_05", "N_V_PUS_05", "г/с дж.вид.", k1},
    K{"V_PUS_KG", "N_V_PUS_KG", "кг/год дж.вид.", k1},
    K{"V_F_GS", "N_V_F_GS", "г/с фактичні", k1},
    K{"VIBR_GOD", "N_VIBR_GOD", "т/рік фактичні", k1},
    K{"FC_", "N_FC_", "мг/м3 не приведені", k1},
    K{"FC", "N_FC", "мг/м3 визначені", k1},
    K{"VIBR_05", "N_VIBR_05", "г/с визначені", k1},
    K{"V_05_KG", "N_V_05_KG", "кг/год визначені", k1},
    K{"V_05_TG", "N_V_05_TG", "т/рік визначені", k1},
    K{"V_PT_GS", "N_V_PT_GS", "г/с потенційні", k1},
    K{"V_PT_TG", "N_V_PT_TG", "т/рік потенційні", k1},
    K{"MAX_FC", "A_MAX_FC", "мг/м3 максимальні (Калдор)", k0},
    K{"MIN_FC", "A_MIN_FC", "мг/м3 минимальні (Калдор)", k0},
    K{"PC", "A_PC", "мг/м3 проектні (Калдор)", k0},
    K{"TR_C", "A_TR_C", "мг/м3 техрегламентні (Калдор)", k0},
    K{"V_F_GS", "A_V_F_GS", "г/с фактичні (Калдор)", k0},
    K{"VIBR_GOD", "A_VIBR_GOD", "т/рік фактичні (Калдор)", k0},
    K{"VIBR_05", "A_VIBR_05", "г/с визначені (Калдор)", k0},
    K{"V_05_TG", "A_V_05_TG", "т/рік визначені (Калдор)", k0},
    K{"V_P_GS", "A_V_P_GS", "г/с проектні (Калдор)", k0},
    K{"V_P_TG", "A_V_P_TG", "т/рік проектні (Калдор)", k0},
    K{"V_R_GS", "A_V_R_GS", "г/с розрахункові (Калдор)", k0},
    K{"V_R_TG", "A_V_R_TG", "т/рік розрахункові (Калдор)", k0},
    K{"T", "AI_T", "т-ра дж.вик.(Калдор)", k2},
    K{"T", "NI_T", "т-ра дж.вик.", k3},
    K{"D", "AI_D", "діаметр дж.вик.(Калдор)", k2},
    K{"DX", "AI_DX", "діаметр дж.вик.(Ферас)", k2},
    K{"ND", "NI_ND", "діаметр дж.вик.", k3},
    K{"RASHOD", "AI_RASHOD", "витрата дж.вик.(Калдор)", k2},
    K{"NRASHOD", "NI_NRASHOD", "витрата дж.вик.", k3},
    K{"ANGLE", "NI_ANGLE", "кут", k3},
    K{"MODEL", "AI_MODEL", "модель/кут (Калдор)", k2},
    K{"MODEL", "NI_MODEL", "модель", k3},
    K{"SKOR", "AI_SKOR", "швидкість дж.вик.(Калдор)", k2},
    K{"SX", "AI_SX", "швидкість дж.вик.(Ферас)", k2},
    K{"NSPEED", "NI_NSPEED", "швидкість дж.вик.", k3},
    K{"TNORM", "NI_TNORM", "т-ра н.у.", k3},
    K{"PNORM", "NI_PNORM", "тиск н.у.", k3},
    K{"OXYNORM", "NI_OXYNORM", "кисень н.у.", k3},
    K{"KT", "NI_KT", "коеф.темп.", k3},
    K{"KP", "NI_KP", "коеф.тиск.", k3},
    K{"KO2", "NI_KO2", "коеф.кисн.", k3},
    K{"T", "AIV_T", "т-ра дж.вид.(Калдор)", k5},
    K{"T", "NIV_T", "т-ра дж.вид.", k6},
    K{"ND", "NIV_ND", "діаметр дж.вид.", k6},
    K{"RASHOD", "AIV_RASHOD", "об'єм дж.вид.(Калдор)", k5},
    K{"RASHOD", "NIV_RASHOD", "об'єм дж.вид.", k6},
    K{"NSPEED", "NIV_NSPEED", "швидкість дж.вид.", k6},
    K{"RASH_IN", "NIG_RASH_IN", "Витрата на вході ГОУ", k7},
    K{"RASH_OUT", "NIG_RASH_OUT", "Витрата на виході ГОУ", k7},
    K{"C_GOU_IN", "NEG_C_GOU_IN", "Конц-ція на вході ГОУ", k8},
    K{"C_GOU_OUT", "NEG_C_GOU_OUT", "Конц-ція на виході ГОУ", k8},
    K{"EFFECT", "NEG_EFFECT", "Ефективність ГОУ", k8},
    K{"", "=E", "100(1-Свих/Свх)", k10, cleaningEfficiency},
    K{"", "xE", "1-ЕфГОУ/100", k10, passedShare},
    K{"", "x1/E", "1/(1-ЕфГОУ/100)", k10, passedShareInverse},
    K{"", "xKT", "коеф.темп.", k10, tempCoef},
    K{"", "xKP", "коеф.тиск.", k10, pressCoef},
    K{"", "x1/N", "1/к-сть дж.вид.", k9, releaseShare},
    K{"", "=To/T", "Tну / T", k10, normTemperatureRatio},
    K{"", "=P/Po", "P / Pну", k10, pressureRatio},
    K{"", "=O2o/O2", "(21-O2ну)/(21-O2)", k10, oxygenRatio},
    K{"", "xKT", "коеф.темп.", k10, tempCoef},
    K{"", "xKP", "коеф.тиск.", k10, pressCoef},
    K{"", "xKO2", "коеф.кисн.", k10, oxyCoef},
    K{"", "x1/KT", "1/коеф.темп.", k10, tempCoefInverse},
    K{"", "x1/KP", "1/коеф.тиск.", k10, pressCoefInverse},
    K{"", "x1/KO2", "1/коеф.кисн.", k10, oxyCoefInverse},
    K{"", "xKTxKP", "к.темп.*к.тиск.", k10, tempPressCoef},
    K{"", "x1/KT/KP", "1/(к.темп.*к.тиск.)", k10, tempPressCoefInverse},
    K{"", "xPiDD/4", "Pi * D^2 / 4", k10, roundArea},
    K{"", "x4/PiDD", "4 / Pi / D^2", k10, roundAreaInverse},
    K{"", "xXY", "довж.*ширина", k10, rectArea},
    K{"", "x1/XY", "1/(довж.*шир.)", k10, rectAreaInverse},
    K{"", "=GS/M3S", "г/с / м3/с * 1000 на дж.вик.", k10, concentrationOfSource},
    K{"", "=MGM3xM3S", "мг/м3 * м3/с / 1000 на дж.вид.", k10, emissionOfRelease},
    K{"", "=MGM3xM3S2", "мг/м3 * м3/с / 1000 на дж.вик.", k10, emissionOfSource},
    K{"", "?FIRST", "1-ше з дж.вид.", k12, firstRelease},
    K{"", "?COMMON", "спільне дж.вик.", k12, commonSource},
    K{"", "?UNIQUE", "своє дж.вик.", k12, uniqueSource},
    K{"", "?UNORG", "неорг. дж.вик.", k12, unorganisedSource},
    K{"", "?ROUND", "круг.точ.дж.вик.", k12, roundSource},
    K{"", "?RECT", "прям.точ.дж.вик.", k12, rectSource},
    K{"", "?LINE", "лінійне дж.вик.", k12, lineSource},
    K{"", "?AREA", "площ. дж.вик.", k12, areaSource},
    K{"CODE_METOD", "A_CODE_METOD", "методика (Калдор)", k0},
    K{"", "", "", FillKind::Any},
}};

const FillRuleDescriptor& EndDescriptor() { return FillRuleDescriptors.back(); }

// Searches by one text only: the field name if given, else the code, else the caption; the others
// are ignored. The match is exact, letter case included. A field name such as "T" occurs under
// several kinds, so the kind is needed to pick the right record.
const FillRuleDescriptor& FindDescriptor(std::string_view fieldName, std::string_view code,
                                         std::string_view caption, FillRuleKind kind) {
  std::string_view FillRuleDescriptor::*member = nullptr;
  std::string_view wanted;
  if (!fieldName.empty()) {
    member = &FillRuleDescriptor::FieldName;
    wanted = fieldName;
  } else if (!code.empty()) {
    member = &FillRuleDescriptor::Code;
    wanted = code;
  } else if (!caption.empty()) {
    member = &FillRuleDescriptor::Caption;
    wanted = caption;
  } else {
    return EndDescriptor();
  }
  // The end record is walked too but cannot match, because its texts are empty and wanted is not.
  for (const FillRuleDescriptor& d : FillRuleDescriptors)
    if ((kind == FillKind::Any || d.Kind == kind) && d.*member == wanted) return d;
  return EndDescriptor();
}

// Counts from 1, so the end record gives 88. The argument must be an element of the table itself:
// the position comes from its address, and a copy would give a meaningless number.
int DescriptorPosition(const FillRuleDescriptor& d) {
  return static_cast<int>(&d - FillRuleDescriptors.data()) + 1;
}

// The two-character symbols must come before ">", "<" and "=", because storedForm takes the first
// symbol of this list that it finds: with ">" first, ">= 5" would be read as ">" with the operand
// "= 5".
const std::array<ComparisonWord, 6> ComparisonWords = {{
    {"GEQ", ">="},
    {"LEQ", "<="},
    {"NEQ", "<>"},
    {"GRE", ">"},
    {"LES", "<"},
    {"EQU", "="},
}};

int ComparisonIndex(std::string_view word) {
  for (std::size_t i = 0; i < ComparisonWords.size(); ++i)
    if (ComparisonWords[i].Word == word) return static_cast<int>(i);
  return -1;
}

// Cuts at the first two blanks only, so the operand may contain blanks of its own. The three parts
// are views into stored, which must outlive them; the engine therefore copies the operand. When a
// blank is lacking, out is left untouched.
bool SplitComparison(std::string_view stored, StoredComparison& out) {
  std::size_t first = stored.find(' ');
  if (first == std::string_view::npos) return false;
  std::string_view rest = stored.substr(first + 1);
  std::size_t second = rest.find(' ');
  if (second == std::string_view::npos) return false;
  out.Left = stored.substr(0, first);
  out.Word = rest.substr(0, second);
  out.Operand = rest.substr(second + 1);
  return true;
}

namespace {

// Direction 1. The left code and the operand are looked up among all 88
// records, the end record included, whose empty caption adds nothing.
std::string displayForm(std::string_view stored) {
  // "NI_T GRE 100" becomes "т-ра дж.вик. > 100". A text that does not split into three parts is
  // shown as empty.
  StoredComparison c;
  if (!SplitComparison(stored, c)) return {};
  std::string out(FindByCode(c.Left).Caption);
  int w = ComparisonIndex(c.Word);
  if (w >= 0) {
    out += ' ';
    out += ComparisonWords[static_cast<std::size_t>(w)].Symbol;
    out += ' ';
  }
  const FillRuleDescriptor& operand = FindByCode(c.Operand);
  // An operand that is a code is shown by its caption, any other one as it was stored.
  out += operand.Code.empty() ? c.Operand : operand.Caption;
  return out;
}

// Direction 2. A text that begins with no caption matches the end record's
// empty caption: the stored form then begins with a blank and has no left
// code, which the engine treats as no condition and the display shows as
// the symbol and the operand only.
std::string storedForm(std::string_view text) {
  // "т-ра дж.вик. >= 100" becomes "NI_T GEQ 100".
  const FillRuleDescriptor* left = &EndDescriptor();
  for (const FillRuleDescriptor& d : FillRuleDescriptors)
    if (rt::text::startsWithNoCase(text, d.Caption)) {
      left = &d;
      break;
    }
  std::string out(left->Code);
  out += ' ';
  std::string_view rest = text;
  // As many characters as the caption has (a letter and its other case
  // take the same bytes, so this is the caption's byte length).
  rest.remove_prefix(std::min(rest.size(), left->Caption.size()));
  bool found = false;
  for (const ComparisonWord& w : ComparisonWords) {
    // The search goes by the order of the word list, not by which symbol stands first in the text.
    std::size_t at = rest.find(w.Symbol);
    if (at == std::string_view::npos) continue;
    out += w.Word;
    out += ' ';
    // Whatever stood between the caption and the symbol is dropped together with the symbol.
    rest.remove_prefix(at + w.Symbol.size());
    found = true;
    break;
  }
  // Without a comparison symbol there is no condition to store, so even a recognised left caption
  // is given up.
  if (!found) return {};
  std::string operand = rt::text::trim(rest);
  const FillRuleDescriptor& named = FindByCaption(operand);
  out += named.Code.empty() ? operand : std::string(named.Code);
  return out;
}

}  // namespace

// Direction 1 turns a stored condition into its displayed text and 2 turns it back; any other
// number gives an empty text.
std::string ConvertConditionText(std::string_view text, int direction) {
  if (text.empty()) return {};
  if (direction == 1) return displayForm(text);
  if (direction == 2) return storedForm(text);
  return {};
}

}  // namespace prep
