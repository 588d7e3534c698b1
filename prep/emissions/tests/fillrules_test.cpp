// The fill-rule language: descriptor lookups, the routines and the two text
// forms of conditions.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <set>

#include "prep/emissions/fillrules.h"
#include "prep/emissions/tests/fillfixture.h"

namespace prep {
namespace {

using testing::dataSet;
using testing::E;
using testing::N;
using testing::S;
using testing::Variant;

TEST(FillDescriptors, TableHoldsWhatTheLookupsRelyOn) {
  // An assertion that stops the test, because index 87 is read straight after it.
  ASSERT_EQ(FillRuleDescriptors.size(), 88u);
  const FillRuleDescriptor& end = FillRuleDescriptors[87];
  // Compares addresses: the last record has to be the very object EndDescriptor returns, not an
  // equal copy. The loop below also knows it by its address.
  EXPECT_EQ(&end, &EndDescriptor());
  // A failed lookup returns this record, so its texts have to be empty for an unknown code or
  // caption to add nothing to a converted condition.
  EXPECT_TRUE(end.FieldName.empty() && end.Code.empty() && end.Caption.empty());
  EXPECT_EQ(end.Kind, FillKind::Any);
  EXPECT_EQ(end.Routine, nullptr);

  // A field name may occur under several kinds, as "T" does for AI_T and NI_T, but only once
  // within a kind. Otherwise a lookup by name and kind could never reach the second record.
  std::set<std::pair<int, std::string_view>> namesByKind;
  std::map<std::string_view, int> codes;
  for (const FillRuleDescriptor& d : FillRuleDescriptors) {
    // The end record has neither texts nor a routine and would fail the checks that follow.
    if (&d == &end) continue;
    EXPECT_FALSE(d.Code.empty());
    EXPECT_FALSE(d.Caption.empty());
    // Fields have no routine; every operator, formula and condition has one.
    EXPECT_EQ(isFieldKind(d.Kind), !d.FieldName.empty()) << d.Code;
    EXPECT_EQ(isFieldKind(d.Kind), d.Routine == nullptr) << d.Code;
    if (isFieldKind(d.Kind)) {
      EXPECT_TRUE(namesByKind.insert({d.Kind, d.FieldName}).second) << d.Code;
    }
    // Counts the codes instead of rejecting repeats, because two of them are meant to occur twice.
    ++codes[d.Code];
  }
  // The comparisons and the || bind tighter than the ?:, so the expected count is 2 for "xKT" and
  // "xKP" and 1 for any other code.
  for (const auto& [code, count] : codes)
    EXPECT_EQ(count, code == "xKT" || code == "xKP" ? 2 : 1) << code;
  // A lookup by code stops at the first of the two records, so both must carry the same routine
  // for the choice to make no difference.
  EXPECT_EQ(FillRuleDescriptors[57].Routine, FillRuleDescriptors[63].Routine);  // "xKT" twice
  EXPECT_EQ(FillRuleDescriptors[58].Routine, FillRuleDescriptors[64].Routine);  // "xKP" twice
}

// The search uses one text only: the field name if given, else the code, else the caption. Kind
// Any accepts records of every kind, other kinds must match exactly, and with no text at all the
// result is the end record.
TEST(FillDescriptors, LookupReturnsTheFirstMatchOfTheFirstGivenText) {
  struct Case {
    std::string_view field, code, caption;
    FillRuleKind kind;
    int position;  // 88: the end record
  };
  // Positions count from 1, so "xKT" at index 57 is expected at 58. "T" shows what the kind does:
  // Any stops at 25, while OwnSources passes over that record and stops at 26.
  const Case cases[] = {
      {"T", "", "", FillKind::OwnSources, 26},            // "NI_T"
      {"T", "", "", FillKind::Any, 25},                   // "AI_T", the first "T"
      {"T", "", "", FillKind::OwnEmissions, 88},
      {"MAX_FC", "", "", FillKind::CompanionEmissions, 13},
      {"t", "", "", FillKind::Any, 88},                   // exact: case matters
      {"", "xKT", "", FillKind::Any, 58},
      {"", "xKP", "", FillKind::Formula, 59},
      {"", "NI_T", "", FillKind::CompanionSources, 88},   // the kind must be equal
      {"", "", "коеф.темп.", FillKind::Any, 41},          // the field "NI_KT", not an operator
      {"", "", "коеф.кисн.", FillKind::Any, 43},
      {"", "", "коеф.тиск.", FillKind::Formula, 59},
      {"NOSUCH", "NI_T", "т-ра дж.вик.", FillKind::Any, 88},  // only the field name is searched
      {"", "", "", FillKind::Any, 88},
  };
  for (const Case& c : cases) {
    const FillRuleDescriptor& d = FindDescriptor(c.field, c.code, c.caption, c.kind);
    // Checking the position and not the code proves which of two like records was found: 58 for
    // "xKT", not its twin at 64.
    EXPECT_EQ(DescriptorPosition(d), c.position) << c.field << "|" << c.code << "|" << c.caption;
  }
  // Captions are not unique, so going from code to caption and back can end elsewhere: "xKT" gives
  // "коеф.темп.", which gives the field "NI_KT", and a field has no routine to call.
  EXPECT_EQ(FindByCode("xKT").Caption, "коеф.темп.");
  EXPECT_EQ(FindByCaption("коеф.темп.").Code, "NI_KT");
  EXPECT_EQ(FindByCaption("коеф.темп.").Routine, nullptr);
}

// One routine on a one-row target made of the given fields.
double run(std::string_view code, const std::vector<std::string>& fields, const std::vector<Variant>& values) {
  // An unknown code yields the end record, whose routine is null.
  const FillRuleDescriptor& d = FindByCode(code);
  EXPECT_NE(d.Routine, nullptr) << code;
  // A fatal assertion cannot be used in a function that returns a value, so the null case is left
  // by hand. NAN then fails the comparison in the caller as well, since it is near no number.
  if (!d.Routine) return NAN;
  // Wraps the values as the only row; dataSet leaves the cursor on it, which is where the routine
  // reads.
  auto target = dataSet(fields, {values});
  return d.Routine(*target);
}

// Each formula is tried with usable input and with input its guard must catch: null, a zero
// divisor, an impossible temperature, a missing field or a text that is no number. The fallback
// depends on the routine: the KT, KP and KO2 factors give 1, which leaves a product unchanged,
// while x4/PiDD, x1/XY and =GS/M3S give 0.
TEST(FillRoutines, FormulasGuardsAndDefaults) {
  struct Case {
    std::string_view code;
    std::vector<std::string> fields;
    std::vector<Variant> values;
    double expected;
  };
  const double pi = std::numbers::pi;
  // Some results worked out: =To/T adds 273 to both sides, so 20 and 0 give 273 / 293. =O2o/O2 is
  // (21 - 6) / (21 - 11) = 1.5, and OXY 21 would divide by zero. =E is (200 - 50) / 200 in
  // percent, 75. x1/E at 50 is 1 / (1 - 0.5) = 2. =GS/M3S is 2 * 1000 / 4 = 500.
  const Case cases[] = {
      {"=P/Po", {"PNORM", "P"}, {E, N(760)}, 760 * 133.322 / 101325},
      {"=P/Po", {"PNORM", "P"}, {N(1000), N(750)}, 750 * 133.322 / 1000},
      {"=P/Po", {"PNORM", "P"}, {E, E}, 1},
      {"=P/Po", {"PNORM", "P"}, {N(0), N(101325)}, 1},
      {"=To/T", {"T", "TNORM"}, {N(20), N(0)}, 273.0 / 293},
      {"=To/T", {"T", "TNORM"}, {N(20), E}, 273.0 / 293},
      {"=To/T", {"T", "TNORM"}, {N(-300), N(0)}, 1},
      {"=To/T", {"T", "TNORM"}, {N(20), N(-273)}, 1},
      {"=O2o/O2", {"OXY", "OXYNORM"}, {N(11), N(6)}, 1.5},
      {"=O2o/O2", {"OXY", "OXYNORM"}, {N(21), N(6)}, 1},
      {"=O2o/O2", {"OXY", "OXYNORM"}, {E, E}, 1},
      {"x1/E", {"EFFECT"}, {N(100)}, 1},  // 1 / 0: the default stays
      {"x1/E", {"EFFECT"}, {N(50)}, 2},
      {"xE", {"EFFECT"}, {N(100)}, 0},
      {"xE", {"EFFECT"}, {E}, 1},
      {"=E", {"C_GOU_IN", "C_GOU_OUT"}, {N(200), E}, 100},
      {"=E", {"C_GOU_IN", "C_GOU_OUT"}, {N(200), N(50)}, 75},
      {"=E", {"C_GOU_IN", "C_GOU_OUT"}, {N(0), N(50)}, 0},
      {"xKT", {"KT"}, {N(1.2)}, 1.2},
      {"xKT", {"KT"}, {N(-1)}, 1},
      {"x1/KP", {"KP"}, {N(4)}, 0.25},
      {"x1/KO2", {"KO2"}, {E}, 1},
      {"xKTxKP", {"KT", "KP"}, {N(2), N(3)}, 6},
      {"x1/KT/KP", {"KT", "KP"}, {N(2), N(0.25)}, 2},
      {"x1/KT/KP", {"KT", "KP"}, {E, N(0.25)}, 1},
      {"xPiDD/4", {"ND"}, {N(2)}, pi},
      {"x4/PiDD", {"ND"}, {N(2)}, 1 / pi},
      {"x4/PiDD", {"ND"}, {N(0)}, 0},
      {"xXY", {"X_2", "Y_2"}, {N(2), N(3)}, 6},
      {"x1/XY", {"X_2", "Y_2"}, {N(2), N(4)}, 0.125},
      {"x1/XY", {"X_2", "Y_2"}, {N(2), E}, 0},
      {"=GS/M3S", {"VIBR_05", "NRASHOD"}, {N(2), N(4)}, 500},
      {"=GS/M3S", {"VIBR_05", "NRASHOD"}, {N(2), E}, 0},
      {"=MGM3xM3S", {"MAX_FC", "RASHOD"}, {N(100), N(2)}, 0.2},
      {"=MGM3xM3S2", {"FC", "NRASHOD"}, {N(100), N(3)}, 0.3},
      {"x1/N", {"_IV_C"}, {N(4)}, 0.25},
      {"x1/N", {"_IV_C"}, {N(0)}, 0},
      {"?FIRST", {"_IV_C", "_IV_1:S", "CODE_PUS:S"}, {N(1), S("001"), S("002")}, 1},
      {"?FIRST", {"_IV_C", "_IV_1:S", "CODE_PUS:S"}, {N(3), S("001"), S("001")}, 1},
      {"?FIRST", {"_IV_C", "_IV_1:S", "CODE_PUS:S"}, {N(3), S("001"), S("002")}, 0},
      {"?FIRST", {"_IV_C", "_IV_1:S", "CODE_PUS:S"}, {N(3), E, E}, 1},
      {"?COMMON", {"_IV_C"}, {N(2)}, 1},
      {"?COMMON", {"_IV_C"}, {N(1)}, 0},
      {"?UNIQUE", {"_IV_C"}, {N(2)}, 0},
      {"?UNIQUE", {"_IV_C"}, {N(1)}, 1},
      {"?UNORG", {"TYPE_IST:S"}, {S("Н")}, 1},
      {"?UNORG", {"TYPE_IST:S"}, {S("н")}, 0},
      {"?UNORG", {"TYPE_IST:S"}, {S("H")}, 0},  // Latin H
      {"?ROUND", {"MODEL"}, {N(444)}, 1},
      {"?RECT", {"MODEL"}, {N(666)}, 1},
      {"?LINE", {"MODEL"}, {N(555)}, 1},
      {"?LINE", {"MODEL"}, {N(444)}, 0},
      {"?AREA", {"MODEL"}, {E}, 1},
      {"?AREA", {"MODEL"}, {N(45)}, 1},
      {"?AREA", {"MODEL"}, {N(444)}, 0},
      // A target without the routine's fields: the default.
      {"xKO2", {"KT"}, {N(2)}, 1},
      {"=GS/M3S", {"VIBR_05"}, {N(2)}, 0},
      {"?FIRST", {"_IV_1:S", "CODE_PUS:S"}, {E, E}, 0},
      {"?UNIQUE", {"KT"}, {N(1)}, 1},
      // A text that is no number: the default.
      {"xKT", {"KT:S"}, {S("abc")}, 1},
  };
  // The tolerance absorbs rounding, as the routine and the expected expression may multiply and
  // divide in a different order. The message names the first field, so a case needs at least one.
  for (const Case& c : cases)
    EXPECT_NEAR(run(c.code, c.fields, c.values), c.expected, 1e-12) << c.code << " " << c.fields[0];
  // A result too large for a double is no number either.
  EXPECT_EQ(run("=GS/M3S", {"VIBR_05", "NRASHOD"}, {N(1e300), N(1e-300)}), 0);
}

TEST(FillConditions, StoredFormToDisplayForm) {
  // The text splits at its first two blanks into code, word and operand, and the rest stays whole.
  // An operand that is itself a code turns into its caption, as NI_ND does; any other is copied.
  // The symbol brings its own blanks, which is why an unknown word leaves caption and operand
  // joined.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"AI_MODEL GEQ 360", "модель/кут (Калдор) >= 360"},
      {"NI_T LEQ 5", "т-ра дж.вик. <= 5"},
      {"NI_T NEQ 5", "т-ра дж.вик. <> 5"},
      {"NI_T GRE 5", "т-ра дж.вик. > 5"},
      {"NI_T LES 5", "т-ра дж.вик. < 5"},
      {"NI_T EQU NI_ND", "т-ра дж.вик. = діаметр дж.вик."},
      {"NI_T EQU a b", "т-ра дж.вик. = a b"},  // the operand keeps its blanks
      {"NI_T geq 5", "т-ра дж.вик.5"},         // an unknown word adds nothing
      {"XX GEQ 5", " >= 5"},                   // an unknown code adds nothing
      {"NI_T GEQ", ""},                        // no second blank
      {"NI_T", ""},
      {"", ""},
  };
  for (const auto& [stored, shown] : cases) EXPECT_EQ(ConvertConditionText(stored, 1), shown) << stored;
  // Direction 1 is stored to display and 2 is the reverse; a number outside these gives an empty
  // text even for a valid condition.
  EXPECT_EQ(ConvertConditionText("AI_MODEL GEQ 360", 0), "");
  EXPECT_EQ(ConvertConditionText("AI_MODEL GEQ 360", 3), "");
}

// The symbol is looked for first, then the left part is matched against captions as a prefix. In
// "т-ра дж.вик. < 5 >= 7" the split falls at ">=", the left part still begins with the caption of
// NI_T, and "< 5" is dropped as surplus text. Blanks round the symbol are optional, and those
// after the operand are cut off.
TEST(FillConditions, DisplayFormToStoredForm) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      // Caption 25 "т-ра дж.вик.(Калдор)" is no prefix of it, caption 26 is.
      {"т-ра дж.вик. >= 100", "NI_T GEQ 100"},
      {"т-ра дж.вик.(Калдор) >= 100", "AI_T GEQ 100"},
      {"Т-РА ДЖ.ВИК. <> 7", "NI_T NEQ 7"},             // the caption without letter case
      {"т-ра дж.вик. = діаметр дж.вик.", "NI_T EQU NI_ND"},
      {"т-ра дж.вик. = Діаметр дж.вик.", "NI_T EQU Діаметр дж.вик."},  // an operand caption is exact
      {"модель <= 5", "NI_MODEL LEQ 5"},
      {"кут=0", "NI_ANGLE EQU 0"},
      {"т-ра дж.вик. < 5 >= 7", "NI_T GEQ 7"},         // ">=" is searched first
      {"т-ра дж.вик. abc > 1,5 ", "NI_T GRE 1,5"},     // text before the symbol is lost
      {"т-ра дж.вик. 100", ""},                        // no symbol
      {"xyz > 5", " GRE 5"},                           // no caption: no left code
      {"", ""},
  };
  for (const auto& [shown, stored] : cases) EXPECT_EQ(ConvertConditionText(shown, 2), stored) << shown;
}

TEST(FillConditions, CaptionAndCodeFormsRoundTrip) {
  // Holds only for codes whose caption leads back to them. The list covers a plain number, a
  // decimal comma and an operand that is a code, which has to survive both conversions as well.
  for (std::string_view stored : {"NI_T GEQ 100", "AI_MODEL LES 360", "NIV_T EQU NI_T", "NI_ND NEQ 0,5"})
    EXPECT_EQ(ConvertConditionText(ConvertConditionText(stored, 1), 2), stored);
  // "модель/кут (Калдор)" also begins with "модель", the caption of NI_MODEL. The round trip
  // succeeds only if the longer caption is the one matched.
  for (std::string_view shown : {"т-ра дж.вик. >= 100", "модель/кут (Калдор) < 360"})
    EXPECT_EQ(ConvertConditionText(ConvertConditionText(shown, 2), 1), shown);
}

}  // namespace
}  // namespace prep
