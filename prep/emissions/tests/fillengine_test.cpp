// The fill-rule engine over small in-memory data sets, with FILL.DB written
// into a temporary program folder; and the rule table itself.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <numbers>
#include <sstream>

#include "prep/emissions/fillengine.h"
#include "prep/emissions/filltable.h"
#include "prep/emissions/tests/fillfixture.h"
#include "prep/kit/testing/fixture.h"
#include "runtime/data/dataset.h"
#include "runtime/text/format.h"

namespace prep {
namespace {

using rt::data::DataSet;
using testing::dataSet;
using testing::E;
using testing::N;
using testing::S;
using testing::Variant;

// Snapshot of the row the cursor stands on, in field order and with nulls kept as they are. It
// does not move the cursor, so the caller decides which row is read. The tests take it before and
// after a fill and hand it to sameRow for the verdict and to show for the message.
std::vector<Variant> rowOf(DataSet& ds) {
  std::vector<Variant> out;
  for (int i = 0; i < ds.FieldCount(); ++i) out.push_back(ds.Fields(i).Value());
  return out;
}

// Text form of a row: null, quoted strings, bare numbers. Each value is followed by a blank, the
// last one too, which is why the expected rows written as text further down end in a blank ("1 10
// 1 7 "). Numbers print with the stream's default six significant digits, so 273/293 shows as
// 0.931741; where more precision counts, compare with sameRow instead.
std::string show(const std::vector<Variant>& row) {
  std::ostringstream s;
  for (const Variant& v : row) {
    if (v.isNull())
      s << "null ";
    else if (v.kind() == rt::tables::ValueKind::String)
      s << '"' << v.asString() << "\" ";
    else
      s << v.asFloat() << ' ';
  }
  return s.str();
}

// Compares two rows value by value: the lengths must agree, a null equals only a null, and numbers
// may differ by 1e-12 so that products such as 10 × 3.6 × 0.5 need not be exact to the last bit.
bool sameRow(const std::vector<Variant>& a, const std::vector<Variant>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].isNull() != b[i].isNull()) return false;
    if (a[i].isNull()) continue;
    // One text is enough to enter this branch, so a text against a number is a mismatch of kinds
    // and not a conversion. The case that writes 3.25 into a text field therefore passes only with
    // the string "3,25", not with the number. Two numbers of different kinds still go to the
    // comparison by value below.
    if (a[i].kind() == rt::tables::ValueKind::String || b[i].kind() == rt::tables::ValueKind::String) {
      if (a[i].kind() != b[i].kind() || a[i].asString() != b[i].asString()) return false;
    } else if (std::abs(a[i].asFloat() - b[i].asFloat()) > 1e-12) {
      return false;
    }
  }
  return true;
}

// Base of the engine tests. Each test gets its own temporary program folder and its own engine, so
// no FILL.DB exists until the test calls rules(), and the tests of a run without rules rely on
// that.
class FillRun : public ::testing::Test {
 protected:
  // The format settings are shared state outside the fixture, so they go back to their defaults
  // before each test. The expectations depend on the decimal comma of these defaults: 3.25 is
  // stored in a text field as "3,25", and of the literals 100.5 and 100,5 only the second is read
  // as a number.
  FillRun() { rt::text::setFormatSettings({}); }
  // Writes the given rules as the FILL.DB of this test's program folder. It must run before
  // BeginFill, which returns false when there is no readable table. The loops call it once per
  // case and expect only that case's rules to be in force.
  void rules(const std::vector<FillRule>& r) { testing::writeRules(inst.program, r); }

  // Declared before the installation, which is built from it. Members are made in this order and
  // destroyed in the reverse one, so the folder exists for as long as the installation does.
  prep::testing::TempDir dir;
  prep::testing::Installation inst{dir};
  FillEngine engine;
};

// One target row filled from a source of kind-2 companion sources by rules
// of kind 3 (own sources): T, ND, KT, ANGLE, MODEL ... of the target are
// destinations, ISTOCHN is the key and has no descriptor.
struct PassCase {
  const char* what;
  // The six texts of a rule are, in order: the field to fill, the rule's number, a condition, a
  // multiplier, the value and a second multiplier. The value and both multipliers are multiplied
  // together: "3,6", NI_T holding 10 and "0.5" give 18.
  std::vector<FillRule> rules;
  // A name ending in ":S" makes a text field, other names make numeric ones. The order matters
  // beyond the layout, since a whole-row fill goes through the fields in this order and some cases
  // differ only in it.
  std::vector<std::string> targetFields;
  std::vector<Variant> targetRow;
  std::vector<std::string> sourceFields;
  std::vector<std::vector<Variant>> sourceRows;
  // 0 writes over what a field holds, 1 writes only into empty fields, 2 empties the fields of the
  // run's kind without looking for values.
  int mode;
  std::string field;  // empty: the whole row
  // The whole row after the fill, not just the field under test, so a write into a neighbouring
  // field fails the case as well.
  std::vector<Variant> expected;
  // Selects which destination codes count: NI_ fields for own sources, NIV_ for own releases, N_
  // for own emissions. With rules for both NIV_T and NI_T, a run of OwnReleases takes the value of
  // NIV_T.
  FillRuleKind kind = FillKind::OwnSources;
  // Field names separated by ";", looked up in the target row and matched against the same names
  // in the source. The separator stands only between names: a list ending in ";" names one more,
  // empty key and makes the fill throw.
  std::string keys = "ISTOCHN";
};

// 273 / (273 + 20), about 0.9317. The rows that expect it leave TNORM empty, and the formula
// counts that as 0.
const double kt20 = 273.0 / 293;  // "=To/T" at 20 degrees, standard temperature 0

// Runs the table of cases through the engine, each with its own rules, source and one-row target.
// A whole-row fill works in passes: a rule whose value is another target field waits until that
// field is settled, and a formula waits for the last pass. An application to one named field skips
// the waiting and reads the row as it stands, which is why several cases come in pairs with the
// same rules and different results.
TEST_F(FillRun, PassesDeferralAndModes) {
  const std::vector<std::string> src = {"ISTOCHN", "T", "D", "MODEL"};
  // Key 2 deliberately comes before key 1. Most targets have key 1, so an engine that read the
  // source's current row instead of looking up the key would write 30 into T where 20 is expected.
  const std::vector<std::vector<Variant>> srcRows = {{N(2), N(30), N(3), N(444)}, {N(1), N(20), N(2), N(400)}};
  // Some results traced. Rule numbers are texts, so 1, 10, 2 is their order: rule 1 reads an empty
  // D and gives nothing, rule 10 gives 5 and ends the search before rule 2 could give 7. A
  // condition that is a formula opens the product: xKT with KT = 2 and the value 5 give 10. A 0
  // written in the rule is final, while a 0 read from a source field is only kept in reserve: rule
  // 2 then gives 9, or the 0 is written when no further rule has a value.
  const PassCase cases[] = {
      {"a source field of the key's row",
       {{"NI_T", "1", "", "", "AI_T", ""}},
       {"ISTOCHN", "T"}, {N(1), E}, src, srcRows, 0, "", {N(1), N(20)}},
      {"a target field later in the order is waited for",
       {{"NI_ND", "1", "", "", "NI_T", ""}, {"NI_T", "1", "", "", "AI_T", ""}},
       {"ISTOCHN", "ND", "T"}, {N(1), E, E}, src, srcRows, 0, "", {N(1), N(20), N(20)}},
      {"a formula waits for the last pass",
       {{"NI_KT", "1", "", "", "=To/T", ""}, {"NI_T", "1", "", "", "AI_T", ""}},
       {"ISTOCHN", "KT", "T", "TNORM"}, {N(1), E, E, E}, src, srcRows, 0, "", {N(1), N(kt20), N(20), E}},
      {"a formula before the fields that make up the count waits again and stays unwritten",
       {{"NI_KT", "1", "", "", "=To/T", ""}, {"NI_T", "1", "", "", "AI_T", ""}},
       {"KT", "ISTOCHN", "T", "TNORM"}, {N(5), N(1), N(20), E}, src, srcRows, 0, "", {N(5), N(1), N(20), E}},
      {"a named application evaluates a formula at once",
       {{"NI_KT", "1", "", "", "=To/T", ""}, {"NI_T", "1", "", "", "AI_T", ""}},
       {"KT", "ISTOCHN", "T", "TNORM"}, {N(5), N(1), N(20), E}, src, srcRows, 0, "kt", {N(kt20), N(1), N(20), E}},
      {"a target field without rules keeps its dependant waiting in every pass",
       {{"NI_ANGLE", "1", "?AREA", "", "NI_MODEL", ""}, {"NI_ANGLE", "2", "", "", "0", ""}},
       {"ISTOCHN", "MODEL", "ANGLE"}, {N(1), N(45), N(9)}, src, srcRows, 0, "", {N(1), N(45), N(9)}},
      {"a named application reads the field without rules",
       {{"NI_ANGLE", "1", "?AREA", "", "NI_MODEL", ""}, {"NI_ANGLE", "2", "", "", "0", ""}},
       {"ISTOCHN", "MODEL", "ANGLE"}, {N(1), N(45), N(9)}, src, srcRows, 0, "ANGLE", {N(1), N(45), N(45)}},
      {"a condition that fails lets the next rule try",
       {{"NI_ANGLE", "1", "?AREA", "", "NI_MODEL", ""}, {"NI_ANGLE", "2", "", "", "0", ""}},
       {"ISTOCHN", "MODEL", "ANGLE"}, {N(1), N(444), N(9)}, src, srcRows, 0, "ANGLE", {N(1), N(444), N(0)}},
      {"mode 1 fills only empty fields",
       {{"NI_T", "1", "", "", "AI_T", ""}, {"NI_ND", "1", "", "", "AI_D", ""}},
       {"ISTOCHN", "T", "ND"}, {N(1), N(5), E}, src, srcRows, 1, "", {N(1), N(5), N(2)}},
      {"mode 2 empties every field of the kind, with or without rules",
       {{"NI_T", "1", "", "", "AI_T", ""}},
       {"ISTOCHN", "T", "ND", "ANGLE", "NAME_IST:S"}, {N(1), N(5), N(3), N(7), S("x")}, src, srcRows, 2, "",
       {N(1), E, E, E, S("x")}},
      {"mode 2 leaves fields of other kinds",
       {},
       {"ISTOCHN", "T", "MAX_FC"}, {N(1), N(5), N(3)}, src, srcRows, 2, "", {N(1), E, N(3)}},
      {"rules are tried in the text order of their numbers: 1, 10, 2",
       {{"NI_T", "2", "", "", "7", ""}, {"NI_T", "10", "", "", "5", ""}, {"NI_T", "1", "", "", "AI_D", ""}},
       {"ISTOCHN", "T"}, {N(2), E}, {"ISTOCHN", "D"}, {{N(2), E}}, 0, "", {N(2), N(5)}},
      {"a written 0 ends the search",
       {{"NI_T", "1", "", "", "0", ""}, {"NI_T", "2", "", "", "9", ""}},
       {"ISTOCHN", "T"}, {N(1), N(4)}, src, srcRows, 0, "", {N(1), N(0)}},
      {"a source field holding 0 lets the next rule try",
       {{"NI_T", "1", "", "", "AI_T", ""}, {"NI_T", "2", "", "", "9", ""}},
       {"ISTOCHN", "T"}, {N(1), N(4)}, {"ISTOCHN", "T"}, {{N(1), N(0)}}, 0, "", {N(1), N(9)}},
      {"0 from a source field is written when no later rule gives a value",
       {{"NI_T", "1", "", "", "AI_T", ""}},
       {"ISTOCHN", "T"}, {N(1), N(4)}, {"ISTOCHN", "T"}, {{N(1), N(0)}}, 0, "", {N(1), N(0)}},
      {"an empty source field gives no value and changes nothing",
       {{"NI_T", "1", "", "", "AI_T", ""}},
       {"ISTOCHN", "T"}, {N(1), N(4)}, {"ISTOCHN", "T"}, {{N(1), E}}, 0, "", {N(1), N(4)}},
      {"an empty value clears the field in mode 0",
       {{"NI_T", "1", "", "", "", ""}},
       {"ISTOCHN", "T"}, {N(1), N(4)}, src, srcRows, 0, "", {N(1), E}},
      {"an empty value leaves a filled field in mode 1",
       {{"NI_T", "1", "", "", "", ""}},
       {"ISTOCHN", "T"}, {N(1), N(4)}, src, srcRows, 1, "", {N(1), N(4)}},
      {"a written multiplier and an empty value field clear the field",
       {{"NI_ND", "1", "", "3,6", "NI_T", ""}, {"NI_T", "1", "", "", "", ""}},
       {"ISTOCHN", "ND", "T"}, {N(1), N(4), N(5)}, src, srcRows, 0, "", {N(1), E, E}},
      {"written numbers with either separator",
       {{"NI_ND", "1", "", "3,6", "NI_T", "0.5"}},
       {"ISTOCHN", "T", "ND"}, {N(1), N(10), N(4)}, src, srcRows, 0, "ND", {N(1), N(10), N(18)}},
      {"a value field of the target without rules is waited for in every pass",
       {{"NI_ND", "1", "", "3,6", "NI_T", ""}},
       {"ISTOCHN", "T", "ND"}, {N(1), N(10), N(4)}, src, srcRows, 0, "", {N(1), N(10), N(4)}},
      {"a multiplier that is no number makes the product 0 and lets the next rule try",
       {{"NI_T", "1", "", "abc", "5", ""}, {"NI_T", "2", "", "", "6", ""}},
       {"ISTOCHN", "T"}, {N(1), E}, src, srcRows, 0, "", {N(1), N(6)}},
      {"a multiplier field code changes nothing",
       {{"NI_T", "1", "", "NI_KT", "5", ""}},
       {"ISTOCHN", "T", "KT"}, {N(1), E, N(3)}, src, srcRows, 0, "", {N(1), N(5), N(3)}},
      {"a formula as condition starts the product with its value",
       {{"NI_T", "1", "xKT", "", "5", ""}},
       {"ISTOCHN", "T", "KT"}, {N(1), E, N(2)}, src, srcRows, 0, "", {N(1), N(10), N(2)}},
      {"comparisons read the source row",
       {{"NI_T", "1", "AI_MODEL GEQ 360", "", "1", ""}, {"NI_T", "2", "", "", "2", ""}},
       {"ISTOCHN", "T"}, {N(1), E}, src, srcRows, 0, "", {N(1), N(1)}},
      {"a comparison that fails",
       {{"NI_T", "1", "AI_MODEL GEQ 420", "", "1", ""}, {"NI_T", "2", "", "", "2", ""}},
       {"ISTOCHN", "T"}, {N(1), E}, src, srcRows, 0, "", {N(1), N(2)}},
      {"a comparison of two source fields",
       {{"NI_T", "1", "AI_T GRE AI_D", "", "1", ""}, {"NI_T", "2", "", "", "2", ""}},
       {"ISTOCHN", "T"}, {N(1), E}, src, srcRows, 0, "", {N(1), N(1)}},
      {"a comparison of a different shape is no condition",
       {{"NI_T", "1", "AI_MODEL geq 999", "", "1", ""}},
       {"ISTOCHN", "T"}, {N(1), E}, src, srcRows, 0, "", {N(1), N(1)}},
      {"a literal takes only the system's decimal separator",
       {{"NI_T", "1", "AI_T LES 100.5", "", "1", ""}, {"NI_T", "2", "AI_T LES 100,5", "", "2", ""}},
       {"ISTOCHN", "T"}, {N(1), E}, src, srcRows, 0, "", {N(1), N(2)}},
      {"texts compare without letter case, and only for equality",
       {{"NI_T", "1", "AI_TYPE_IST GEQ а", "", "1", ""},  // no such code: no condition is read
        {"NI_ND", "1", "AI_D EQU x", "", "1", ""}},
       {"ISTOCHN", "T", "ND"}, {N(1), E, E}, {"ISTOCHN", "D:S"}, {{N(1), S("X")}}, 0, "", {N(1), N(1), N(1)}},
      {"a text field with an order word fails",
       {{"NI_T", "1", "AI_D GRE a", "", "1", ""}, {"NI_T", "2", "", "", "2", ""}},
       {"ISTOCHN", "T"}, {N(1), E}, {"ISTOCHN", "D:S"}, {{N(1), S("b")}}, 0, "", {N(1), N(2)}},
      {"fields of different types never compare",
       {{"NI_T", "1", "AI_D EQU AI_T", "", "1", ""}, {"NI_T", "2", "", "", "2", ""}},
       {"ISTOCHN", "T"}, {N(1), E}, {"ISTOCHN", "D:S", "T"}, {{N(1), S("5"), N(5)}}, 0, "", {N(1), N(2)}},
      {"the target row's key is missing from the source",
       {{"NI_T", "1", "", "", "AI_T", ""},                       // a source value: none
        {"NI_ND", "1", "", "", "NI_T", ""},                      // a target value still applies
        {"NI_NSPEED", "1", "AI_MODEL GEQ 360", "", "1", ""},     // a comparison fails
        {"NI_NSPEED", "2", "", "", "2", ""},
        {"NI_NRASHOD", "1", "?AREA", "", "3", ""}},              // a routine reads the target
       {"ISTOCHN", "T", "ND", "NSPEED", "NRASHOD", "MODEL"}, {N(9), N(4), E, E, E, N(45)},
       {"ISTOCHN", "T", "MODEL"}, {{N(1), N(20), N(400)}}, 0, "", {N(9), N(4), N(4), N(2), N(3), N(45)}},
      {"a target row whose every field has rules and waits for another ends after a pass without progress",
       {{"NI_T", "1", "", "", "NI_ND", ""}, {"NI_ND", "1", "", "", "NI_T", ""}},
       {"T", "ND"}, {N(1), N(2)}, {"T"}, {{N(1)}}, 0, "", {N(1), N(2)}, FillKind::OwnSources, "T"},
      {"the run's kind decides which descriptor a field matches",
       {{"NIV_T", "1", "", "", "4", ""}, {"NI_T", "1", "", "", "5", ""}},
       {"ISTOCHN", "T"}, {N(1), E}, src, srcRows, 0, "", {N(1), N(4)}, FillKind::OwnReleases},
      {"several keys",
       {{"N_MAX_FC", "1", "", "", "A_MAX_FC", ""}},
       {"ISTOCHN", "CODE_PUS:S", "MAX_FC"}, {N(1), S("002"), E},
       {"ISTOCHN", "CODE_PUS:S", "MAX_FC"}, {{N(1), S("001"), N(5)}, {N(1), S("002"), N(6)}}, 0, "",
       {N(1), S("002"), N(6)}, FillKind::OwnEmissions, "ISTOCHN;CODE_PUS"},
      {"a number written into a text field is stored as its text",
       {{"NI_T", "1", "", "", "3.25", ""}},
       {"ISTOCHN", "T:S"}, {N(1), E}, src, srcRows, 0, "", {N(1), S("3,25")}},
      {"a named application of a field without a descriptor changes nothing",
       {{"NI_T", "1", "", "", "5", ""}},
       {"ISTOCHN", "T", "NAME_IST"}, {N(1), E, N(1)}, src, srcRows, 0, "NAME_IST", {N(1), E, N(1)}},
  };
  // The data sets are made anew for each case: the fill changes the target, and EndFill closes the
  // source, after which an in-memory set has no rows. The engine itself is shared, so every case
  // must end its run before the next begins.
  for (const PassCase& c : cases) {
    SCOPED_TRACE(c.what);
    rules(c.rules);
    auto source = dataSet(c.sourceFields, c.sourceRows);
    auto target = dataSet(c.targetFields, {c.targetRow});
    // An assertion, not an expectation: applying rules makes no sense when the run did not start.
    // It leaves the whole test, so later cases are not tried after such a failure.
    ASSERT_TRUE(engine.BeginFill(source.get(), target.get(), c.kind, c.mode, c.keys));
    // An empty name fills the whole row in passes. A given name fills that field alone and is
    // matched without letter case, as the case that passes "kt" for the field KT shows.
    engine.ApplyToRow(c.field);
    engine.EndFill();
    // Reading after EndFill works because ending a run closes the source but leaves the target
    // open and on its row.
    std::vector<Variant> got = rowOf(*target);
    EXPECT_TRUE(sameRow(got, c.expected)) << "got " << show(got) << " expected " << show(c.expected);
  }
}

// Each comparison word with the source's value below, equal to and above
// the literal: numbers by their order, texts only for (in)equality and
// without letter case, the order words failing on texts.
TEST_F(FillRun, EveryComparisonWordBelowEqualAndAbove) {
  struct Case {
    const char* word;
    bool numbers[3];  // 100, 200, 300 against 200
    bool texts[3];    // "a", "B", "c" against "b"
  };
  // Each triple follows the order below, equal, above. GEQ on numbers, for instance, fails for 100
  // and holds for 200 and 300. On texts only NEQ and EQU can hold; the four order words are false
  // even for equal texts, so GEQ and LEQ do not hold for "B" against "b".
  const Case cases[] = {
      {"GEQ", {false, true, true}, {false, false, false}}, {"LEQ", {true, true, false}, {false, false, false}},
      {"NEQ", {true, false, true}, {true, false, true}},   {"GRE", {false, false, true}, {false, false, false}},
      {"LES", {true, false, false}, {false, false, false}}, {"EQU", {false, true, false}, {false, true, false}},
  };
  const double numbers[3] = {100, 200, 300};
  // The middle text differs from the literal "b" in letter case only, so the equal column also
  // proves that case is ignored.
  const char* const texts[3] = {"a", "B", "c"};
  for (const Case& c : cases) {
    for (int k = 0; k < 3; ++k) {
      for (const bool onText : {false, true}) {
        SCOPED_TRACE(std::string(c.word) + (onText ? " on the text " + std::string(texts[k]) : " on the number " +
                                                                                                  std::to_string(numbers[k])));
        // The literal stands bare after the word, without quotes: "AI_MODEL GEQ 200" or "AI_D GEQ
        // b". The type of the source field decides whether it is compared as a number or as a
        // text.
        const std::string condition = onText ? std::string("AI_D ") + c.word + " b" : std::string("AI_MODEL ") + c.word + " 200";
        // The second rule has no condition and catches what the first lets through, so T tells
        // which rule won: 1 when the comparison held, 2 when it failed. Without it a failed
        // comparison would leave T empty, and that would look the same as a fill that did nothing.
        rules({{"NI_T", "1", condition, "", "1", ""}, {"NI_T", "2", "", "", "2", ""}});
        auto source = onText ? dataSet({"ISTOCHN", "D:S"}, {{N(1), S(texts[k])}})
                             : dataSet({"ISTOCHN", "MODEL"}, {{N(1), N(numbers[k])}});
        auto target = dataSet({"ISTOCHN", "T"}, {{N(1), E}});
        ASSERT_TRUE(engine.BeginFill(source.get(), target.get(), FillKind::OwnSources, 0, "ISTOCHN"));
        engine.ApplyToRow("");
        engine.EndFill();
        const bool holds = onText ? c.texts[k] : c.numbers[k];
        EXPECT_EQ(target->FieldByName("T").AsFloat(), holds ? 1 : 2);
      }
    }
  }
}

// Proves that the engine posts once per written field. The handler compares the row at each post
// with the row at the previous one and records the names of the changed fields; two fields written
// in a single post would show up joined, as "TND".
TEST_F(FillRun, EveryValueIsWrittenWithItsOwnPost) {
  rules({{"NI_T", "1", "", "", "AI_T", ""}, {"NI_ND", "1", "", "", "2", ""}, {"NI_KT", "1", "", "", "", ""}});
  auto source = dataSet({"ISTOCHN", "T"}, {{N(1), N(20)}});
  auto target = dataSet({"ISTOCHN", "T", "ND", "KT", "ANGLE"}, {{N(1), E, E, N(3), E}});
  std::vector<std::string> posted;
  // The starting point for the first post. The handler below replaces it each time, so each
  // comparison covers just one post.
  std::vector<Variant> before = rowOf(*target);
  target->BeforePost = [&](DataSet& ds) {
    std::string changed;
    std::vector<Variant> now = rowOf(ds);
    for (std::size_t i = 0; i < now.size(); ++i)
      if (!sameRow({now[i]}, {before[i]})) changed += ds.Fields(static_cast<int>(i)).FieldName();
    // Moved forward at every post. Against the starting row, the second post would report T again
    // together with ND.
    before = now;
    posted.push_back(changed);
  };
  ASSERT_TRUE(engine.BeginFill(source.get(), target.get(), FillKind::OwnSources, 0, "ISTOCHN"));
  engine.ApplyToRow("");
  // KT is in the list because clearing it counts as a write: its rule has an empty value, and the
  // field held 3. ANGLE has no rule and causes no post.
  EXPECT_EQ(posted, (std::vector<std::string>{"T", "ND", "KT"}));
  // Read before EndFill, while the run still has its row. There is one status per target field, in
  // field order: ISTOCHN and ANGLE have no rules and stay pending, T and ND received values, and
  // KT was settled with an empty value.
  EXPECT_EQ(engine.FieldStatus(), (std::vector<int>{FillEngine::StatusPending, FillEngine::StatusValue,
                                                     FillEngine::StatusValue, FillEngine::StatusNoValue,
                                                     FillEngine::StatusPending}));
  engine.EndFill();
}

// A target with calculated fields gets an extra post before its values are written. Here that post
// is refused, and the fill must carry on as if nothing had happened.
TEST_F(FillRun, ATargetWithCalculatedFieldsIsPostedFirstAndAFailureThereIsIgnored) {
  rules({{"NI_T", "1", "", "", "AI_T", ""}});
  auto source = dataSet({"ISTOCHN", "T"}, {{N(1), N(20)}});
  auto target = dataSet({"ISTOCHN", "T"}, {{N(1), E}});
  // The handler does nothing on purpose: having one is what makes the engine treat the target as a
  // set with calculated fields.
  target->OnCalcFields = [](DataSet&) {};
  int posts = 0;
  target->BeforePost = [&](DataSet&) {
    // Only the first post fails. An error in a later one, which carries a value, is meant to reach
    // the caller, as the filter test below shows.
    if (++posts == 1) throw rt::data::DatabaseError("refused");
  };
  ASSERT_TRUE(engine.BeginFill(source.get(), target.get(), FillKind::OwnSources, 0, "ISTOCHN"));
  engine.ApplyToRow("");
  engine.EndFill();
  EXPECT_EQ(posts, 2);  // the refresh, refused; then the value
  EXPECT_EQ(target->FieldByName("T").AsFloat(), 20);
  // The refused post must not leave the row in edit state, and neither may the one that wrote the
  // value.
  EXPECT_EQ(target->State(), rt::data::DataSetState::Browse);
}

// Three runs over two rows, one row and none, with the same progress callback. The list of
// reported percentages is emptied between them, because the callback stays set on the engine from
// run to run.
TEST_F(FillRun, ApplyToAllFillsEveryRowAndReportsProgress) {
  rules({{"NI_T", "1", "", "", "AI_T", ""}});
  // Ending a run closes its source, which leaves an in-memory set empty.
  auto sourceRows = [] { return dataSet({"ISTOCHN", "T"}, {{N(1), N(10)}, {N(2), N(20)}, {N(3), N(30)}}); };
  auto source = sourceRows();
  std::vector<int> bar;
  engine.OnProgress = [&](int p) { bar.push_back(p); };

  // The rows stand in another order than in the source and skip key 2, so the values 30 and 10
  // prove a lookup by key for each row.
  auto target = dataSet({"ISTOCHN", "T"}, {{N(3), E}, {N(1), E}});
  ASSERT_TRUE(engine.BeginFill(source.get(), target.get(), FillKind::OwnSources, 0, "ISTOCHN"));
  engine.ApplyToAll("");
  // The cursor is left behind the last row, which is why the test goes to the first row before it
  // reads the results.
  EXPECT_TRUE(target->Eof());
  // The percentage is reported after each row: 1 of 2 gives 50, 2 of 2 gives 100.
  EXPECT_EQ(bar, (std::vector<int>{50, 100}));
  engine.EndFill();
  target->First();
  EXPECT_EQ(target->FieldByName("T").AsFloat(), 30);
  target->Next();
  EXPECT_EQ(target->FieldByName("T").AsFloat(), 10);

  bar.clear();
  auto one = dataSet({"ISTOCHN", "T"}, {{N(2), E}});
  source = sourceRows();
  ASSERT_TRUE(engine.BeginFill(source.get(), one.get(), FillKind::OwnSources, 0, "ISTOCHN"));
  engine.ApplyToAll("T");
  EXPECT_EQ(bar, std::vector<int>{100});
  EXPECT_EQ(one->FieldByName("T").AsFloat(), 20);
  engine.EndFill();

  bar.clear();
  auto empty = dataSet({"ISTOCHN", "T"}, {});
  // The source of the previous run is used again although EndFill closed it and it came back
  // without rows. That does no harm here: the target has no row to look up.
  ASSERT_TRUE(engine.BeginFill(source.get(), empty.get(), FillKind::OwnSources, 0, "ISTOCHN"));
  engine.ApplyToAll("");
  // With no rows there is no report at all, not even a final 100, so a progress display cannot
  // count on one.
  EXPECT_TRUE(bar.empty());
  EXPECT_EQ(empty->RecordCount(), 0);
  engine.EndFill();
}

// A fill that takes its row out of the target's filter still writes every
// value of the row into that row; the row is then no longer shown, and the
// rows around it keep their values.
TEST_F(FillRun, ARowThatLeavesTheFilterGetsEveryValueOfItsFill) {
  // T comes first in the row and is the field the filter tests, so its post already takes the row
  // out of view. The values of ND and KT must then still land in that row and not in the one that
  // moved up into its place.
  rules({{"NI_T", "1", "", "", "AI_T", ""}, {"NI_ND", "1", "", "", "AI_D", ""}, {"NI_KT", "1", "", "", "7", ""}});
  auto sourceRows = [] {
    return dataSet({"ISTOCHN", "T", "D"}, {{N(1), N(10), N(1)}, {N(2), N(20), N(2)}, {N(3), N(30), N(3)}, {N(4), N(40), N(4)}});
  };
  // Rows 1, 2 and 4 pass the filter; the fill gives them a T.
  auto target = [] {
    auto t = dataSet({"ISTOCHN", "T", "ND", "KT"},
                     {{N(1), E, E, E}, {N(2), E, E, E}, {N(3), N(5), E, E}, {N(4), E, N(9), E}});
    t->SetFilter("T IS NULL");
    t->SetFiltered(true);
    return t;
  };
  // Every row as text with the filter off, and the filter on again afterwards. It walks the cursor
  // through the set, so it may only be called once the checks of the cursor's position are done.
  auto all = [](DataSet& t) {
    t.SetFiltered(false);
    std::vector<std::string> out;
    for (t.First(); !t.Eof(); t.Next()) out.push_back(show(rowOf(t)));
    t.SetFiltered(true);
    return out;
  };
  // One fill on the filtered set, checked from both sides: what the set holds in truth and what
  // the filter shows of it. The first list catches a value written into the wrong row, the second
  // a filter that was not put back.
  struct Case {
    const char* what;
    int row;            // the visible row the cursor stands on (1-based)
    std::string field;  // empty: the whole row
    bool allRows;
    std::vector<std::string> expected;  // every row, filter off
    std::vector<std::string> shown;     // the rows the filter passes afterwards
    int recNo;                          // where the cursor stands afterwards (0: after the last row)
  };
  // At the start the filter shows keys 1, 2 and 4. Filling row 1 hides it, keys 2 and 4 move up,
  // and record 1 is now key 2. Filling the third hides key 4, so the cursor falls back to record
  // 2, the last one left. ND is not part of the filter, so filling it alone leaves all three in
  // view and the cursor where it was. Filling T in every row empties the view.
  const Case cases[] = {
      {"a whole row", 1, "", false,
       {"1 10 1 7 ", "2 null null null ", "3 5 null null ", "4 null 9 null "},
       {"2 null null null ", "4 null 9 null "}, 1},
      {"the last row", 3, "", false,
       {"1 null null null ", "2 null null null ", "3 5 null null ", "4 40 4 7 "},
       {"1 null null null ", "2 null null null "}, 2},
      {"one field", 2, "T", false,
       {"1 null null null ", "2 20 null null ", "3 5 null null ", "4 null 9 null "},
       {"1 null null null ", "4 null 9 null "}, 2},
      {"a field the filter does not test", 2, "ND", false,
       {"1 null null null ", "2 null 2 null ", "3 5 null null ", "4 null 9 null "},
       {"1 null null null ", "2 null 2 null ", "4 null 9 null "}, 2},
      {"every row", 2, "", true,
       {"1 10 1 7 ", "2 20 2 7 ", "3 5 null null ", "4 40 4 7 "}, {}, 0},
      {"one column", 1, "T", true,
       {"1 10 null null ", "2 20 null null ", "3 5 null null ", "4 40 9 null "}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto t = target();
    auto source = sourceRows();
    // Counts visible rows: 3 is the row with key 4, since the filter hides key 3.
    t->SetRecNo(c.row);
    ASSERT_TRUE(engine.BeginFill(source.get(), t.get(), FillKind::OwnSources, 0, "ISTOCHN"));
    c.allRows ? engine.ApplyToAll(c.field) : engine.ApplyToRow(c.field);
    engine.EndFill();
    // Both the switch and the text of the filter are checked, because a filter that is on with
    // another text would show other rows.
    EXPECT_TRUE(t->Filtered());
    EXPECT_EQ(t->Filter(), "T IS NULL");
    if (c.recNo == 0)
      EXPECT_TRUE(t->Eof());
    else
      EXPECT_EQ(t->RecNo(), c.recNo);
    std::vector<std::string> shown;
    // RowValue reads by index through the filter and leaves the cursor alone, unlike the walk in
    // all().
    for (int i = 0; i < t->RecordCount(); ++i) {
      std::vector<Variant> row;
      for (int f = 0; f < t->FieldCount(); ++f) row.push_back(t->RowValue(i, t->Fields(f)));
      shown.push_back(show(row));
    }
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(all(*t), c.expected);
  }

  // A new row being inserted is filled whole as well.
  auto t = target();
  auto source = sourceRows();
  // The row is still being inserted when the run starts; its key is set but not posted. The fill
  // has to find the source row by that key, 2, and to keep hold of the new row when the post of T
  // takes it out of the filter.
  t->Append();
  t->FieldByName("ISTOCHN").SetAsFloat(2);
  ASSERT_TRUE(engine.BeginFill(source.get(), t.get(), FillKind::OwnSources, 0, "ISTOCHN"));
  engine.ApplyToRow("");
  engine.EndFill();
  // The table now holds two rows with key 2. The older one keeps its nulls, so the values went to
  // the row the cursor was on and not to the first row with a matching key.
  EXPECT_EQ(all(*t), (std::vector<std::string>{"1 null null null ", "2 null null null ", "3 5 null null ",
                                               "4 null 9 null ", "2 20 2 7 "}));

  // A post refused after the row left: the error reaches the caller, the
  // filter is on again and the controls follow the target again.
  t = target();
  source = sourceRows();
  int posts = 0;
  t->BeforePost = [&](DataSet&) {
    // The first post writes T and hides the row, the second would write ND and is refused. That is
    // the moment when the engine has the most to put back.
    if (++posts == 2) throw rt::data::DatabaseError("refused");
  };
  ASSERT_TRUE(engine.BeginFill(source.get(), t.get(), FillKind::OwnSources, 0, "ISTOCHN"));
  EXPECT_THROW(engine.ApplyToRow(""), rt::data::DatabaseError);
  // Still needed after the exception: ApplyToRow passes the error on without ending the run. Only
  // after it are the filter, the controls and the state checked.
  engine.EndFill();
  EXPECT_TRUE(t->Filtered());
  EXPECT_FALSE(t->ControlsDisabled());
  EXPECT_EQ(t->State(), rt::data::DataSetState::Browse);
  t->BeforePost = nullptr;
  // What was posted before the error stays: row 1 has its T of 10 and nothing more. A fill that
  // fails is not rolled back.
  EXPECT_EQ(all(*t), (std::vector<std::string>{"1 10 null null ", "2 null null null ", "3 5 null null ",
                                               "4 null 9 null "}));
}

// What BeginFill and EndFill do to the two data sets. Both are closed first, so that their being
// open afterwards is the work of BeginFill.
TEST_F(FillRun, BeginAndEndOfARun) {
  auto source = dataSet({"ISTOCHN", "T"}, {{N(1), N(10)}});
  auto target = dataSet({"ISTOCHN", "T"}, {{N(1), E}});
  source->Close();
  target->Close();

  // Without FILL.DB nothing starts, and the run is ended.
  EXPECT_FALSE(engine.BeginFill(source.get(), target.get(), FillKind::OwnSources, 0, "ISTOCHN"));
  EXPECT_FALSE(engine.Running());
  // A start that fails must leave no source open behind it, since the caller gets false and has no
  // run to end.
  EXPECT_FALSE(source->Active());

  rules({{"NI_T", "1", "", "", "AI_T", ""}});
  ASSERT_TRUE(engine.BeginFill(source.get(), target.get(), FillKind::OwnSources, 0, "ISTOCHN"));
  EXPECT_TRUE(source->Active());
  EXPECT_TRUE(target->Active());
  engine.EndFill();
  // The two sets are treated differently at the end: the source belongs to the run and is closed,
  // the target is the caller's and stays open, even though BeginFill opened it.
  EXPECT_FALSE(source->Active());
  EXPECT_TRUE(target->Active());
  EXPECT_FALSE(engine.Running());

  // A damaged rule table does not start a run either.
  testing::writeFile(inst.program + "FILL.DB", "not a table");
  EXPECT_FALSE(engine.BeginFill(source.get(), target.get(), FillKind::OwnSources, 0, "ISTOCHN"));
}

// Rules that name fields the data sets lack. BeginFill accepts them all, since the names are
// looked up only when a rule is applied, so a caller must expect the exception from ApplyToRow.
TEST_F(FillRun, ErrorsWhileFillingReachTheCaller) {
  struct Case {
    const char* what;
    FillRule rule;
    std::string keys, field;
  };
  // Some cases name a field and some fill the whole row, because the two take different paths to a
  // missing field. With NI_ND as the value, a named fill fails on reading ND, a whole-row fill
  // already on waiting for it.
  const Case cases[] = {
      {"a key list ending in \";\" names an empty key", {"NI_T", "1", "", "", "AI_T", ""}, "ISTOCHN;", ""},
      {"a value field the source lacks", {"NI_T", "1", "", "", "AI_D", ""}, "ISTOCHN", ""},
      {"a value field the target lacks", {"NI_T", "1", "", "", "NI_ND", ""}, "ISTOCHN", "T"},
      {"a waited-for field the target lacks", {"NI_T", "1", "", "", "NI_ND", ""}, "ISTOCHN", ""},
      {"a compared field the source lacks", {"NI_T", "1", "AI_MODEL GEQ 1", "", "1", ""}, "ISTOCHN", "T"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rules({c.rule});
    auto source = dataSet({"ISTOCHN", "T"}, {{N(1), N(10)}});
    auto target = dataSet({"ISTOCHN", "T"}, {{N(1), E}});
    ASSERT_TRUE(engine.BeginFill(source.get(), target.get(), FillKind::OwnSources, 0, c.keys));
    EXPECT_THROW(engine.ApplyToRow(c.field), rt::data::DatabaseError);
    // The engine serves all the cases, so the run that failed is ended before the next one begins.
    engine.EndFill();
  }
}

// A whole run in one call: false without rules, the run ended after a row,
// after every row and after a failure.
TEST_F(FillRun, AWholeRunBeginsAppliesAndEnds) {
  // The in-memory source is made for each run, since ending one closes it.
  const auto source = [] { return dataSet({"ISTOCHN", "T"}, {{N(1), N(10)}, {N(2), N(20)}}); };
  // This target is kept through all the runs, so the later checks see what the earlier runs left:
  // after the single-row fill only row 2 has a value.
  auto target = dataSet({"ISTOCHN", "T"}, {{N(1), E}, {N(2), E}});
  auto first = source();
  // No FILL.DB has been written yet, so Fill reports false and changes nothing.
  EXPECT_FALSE(engine.Fill(first.get(), target.get(), FillKind::OwnSources, 0, "ISTOCHN", "", true));
  rules({{"NI_T", "1", "", "", "AI_T", ""}});
  auto second = source();
  target->Last();
  // The last argument chooses between the current row and every row. With false only row 2, where
  // the cursor stands, gets its 20; row 1 is still null below.
  EXPECT_TRUE(engine.Fill(second.get(), target.get(), FillKind::OwnSources, 0, "ISTOCHN", "T", false));
  EXPECT_FALSE(engine.Running());
  EXPECT_FALSE(second->Active());
  EXPECT_EQ(target->FieldByName("T").AsFloat(), 20);
  target->First();
  EXPECT_TRUE(target->FieldByName("T").IsNull());
  auto third = source();
  EXPECT_TRUE(engine.Fill(third.get(), target.get(), FillKind::OwnSources, 0, "ISTOCHN", "", true));
  target->First();
  EXPECT_EQ(target->FieldByName("T").AsFloat(), 10);
  rules({{"NI_T", "1", "", "", "AI_D", ""}});
  auto fourth = source();
  // Fill ends its run even when applying the rules throws, so its caller has nothing to clean up.
  // With BeginFill and ApplyToRow that duty is the caller's.
  EXPECT_THROW(engine.Fill(fourth.get(), target.get(), FillKind::OwnSources, 0, "ISTOCHN", "", false),
               rt::data::DatabaseError);
  EXPECT_FALSE(engine.Running());
  EXPECT_FALSE(fourth->Active());
}

// T is a text field here and serves as the value of a numeric product. "abc" cannot be converted,
// and the error goes to the caller. A written multiplier that is no number behaves differently: it
// makes the product 0, and the next rule is tried.
TEST_F(FillRun, AValueFieldWhoseTextIsNoNumberEndsTheFill) {
  rules({{"NI_ND", "1", "", "", "NI_T", ""}});
  auto source = dataSet({"ISTOCHN"}, {{N(1)}});
  auto target = dataSet({"ISTOCHN", "T:S", "ND"}, {{N(1), S("abc"), E}});
  ASSERT_TRUE(engine.BeginFill(source.get(), target.get(), FillKind::OwnSources, 0, "ISTOCHN"));
  // The field is named so that the rule is evaluated at once. In a whole-row fill ND would wait
  // for T, which has no rules, and the conversion would not be reached.
  EXPECT_THROW(engine.ApplyToRow("ND"), rt::data::ConvertError);
  engine.EndFill();
}

// --- the rule table ---------------------------------------------------------

TEST(FillTable, MissingTableGetsTheDefaultRulesInTheirOrder) {
  prep::testing::TempDir dir;
  prep::testing::Installation inst{dir};
  EnsureRulesTable(inst.program);
  const std::string path = inst.program + "FILL.DB";
  ASSERT_TRUE(prep::testing::exists(path));
  // Compares the stored rules in sequence, so their order in the file has to match as well as
  // their contents.
  EXPECT_EQ(testing::fileRules(path), testing::defaultRules());
  // Nothing staged is left beside it.
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(inst.program)) ++files;
  EXPECT_EQ(files, 2);  // KALDOR.INI and FILL.DB
}

TEST(FillTable, AResetReplacesWhateverTheTableHolds) {
  prep::testing::TempDir dir;
  prep::testing::Installation inst{dir};
  // A table with a single foreign rule, so that the comparison below can hold only if the reset
  // replaced it and did not add to it.
  testing::writeRules(inst.program, {{"NI_T", "1", "", "", "AI_T", ""}});
  ResetRulesTable(inst.program);
  EXPECT_EQ(testing::fileRules(inst.program + "FILL.DB"), testing::defaultRules());
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(inst.program)) ++files;
  EXPECT_EQ(files, 2);
  // A folder that is gone: the failure is thrown.
  EXPECT_ANY_THROW(ResetRulesTable(dir / "missing/"));
}

// EnsureRulesTable only fills a gap: rules the user has changed must survive it. That is what sets
// it apart from ResetRulesTable, which overwrites.
TEST(FillTable, AnExistingTableIsLeftAsItIs) {
  prep::testing::TempDir dir;
  prep::testing::Installation inst{dir};
  testing::writeRules(inst.program, {{"NI_T", "1", "", "", "AI_T", ""}});
  EnsureRulesTable(inst.program);
  EXPECT_EQ(ReadFillRules(inst.program + "FILL.DB"), (std::vector<FillRule>{{"NI_T", "1", "", "", "AI_T", ""}}));
  // Found without regard to letter case.
  std::filesystem::rename(inst.program + "FILL.DB", inst.program + "fill.db");
  EnsureRulesTable(inst.program);
  // On a file system that tells letter case apart, a second table under the usual name would mean
  // that the existing one was not recognised, and the user's rule would be hidden by the defaults.
  EXPECT_FALSE(prep::testing::exists(inst.program + "FILL.DB"));
  // FillTablePath returns the name the file really has, here in lower case. Code that opens the
  // table has to go through it instead of joining the folder and "FILL.DB".
  EXPECT_EQ(ReadFillRules(FillTablePath(inst.program)).size(), 1u);
}

// The opposite of the reset, which throws for a missing folder: here the failure stays silent, and
// the absence of rules shows later, when a run does not start.
TEST(FillTable, AFolderThatCannotBeWrittenStaysWithoutTable) {
  prep::testing::TempDir dir;
  const std::string folder = dir / "missing/";
  EnsureRulesTable(folder);  // reports nothing
  EXPECT_FALSE(prep::testing::exists(folder + "FILL.DB"));
  // The superuser may write into a folder whatever its mode bits say, so this half of the test
  // would fail there for no fault of the code and is left out.
  if (::geteuid() != 0) {
    const std::string locked = dir / "locked/";
    prep::testing::makeDirs(locked);
    ::chmod(locked.c_str(), 0555);
    EnsureRulesTable(locked);
    EXPECT_FALSE(prep::testing::exists(locked + "FILL.DB"));
    ::chmod(locked.c_str(), 0755);
  }
}

TEST(FillTable, RulesComeOrderedByDestinationAndNumberText) {
  prep::testing::TempDir dir;
  prep::testing::Installation inst{dir};
  // The value texts serve as labels here. NI_ND sorts before NI_T, which gives c first; within
  // NI_T the numbers sort as texts: empty, "1", "10", "2", which gives e, d, a, b.
  testing::writeRules(inst.program, {{"NI_T", "2", "", "", "b", ""},
                                     {"NI_ND", "1", "", "", "c", ""},
                                     {"NI_T", "10", "", "", "a", ""},
                                     {"NI_T", "", "", "", "e", ""},
                                     {"NI_T", "1", "", "", "d", ""}});
  std::string order;
  for (const FillRule& r : ReadFillRules(inst.program + "FILL.DB")) order += r.SRC4;
  EXPECT_EQ(order, "cedab");
}

// --- the default rules --------------------------------------------------------

class DefaultRules : public FillRun {
 protected:
  // The base class has already made the program folder, and it holds no table yet, so this call
  // writes the default rules. A test of this class that called rules() would lose them.
  DefaultRules() { EnsureRulesTable(inst.program); }
};

// Takes the default emission rules through three kinds of source, each with a run of its own over
// one target row. The expected numbers depend on the values of the default table, so a change to
// those rules has to be followed here.
TEST_F(DefaultRules, EmissionValues) {
  // The own emission rows as the emissions page passes them: the target's
  // lookup fields _IV_C and _IV_1, and the source's companion values.
  const std::vector<std::string> targetFields = {"ISTOCHN", "VENT", "CODE_PUS:S", "SUBST", "_IV_C", "_IV_1:S",
                                                 "TYPE_IST:S", "NRASHOD", "RASHOD", "KO2", "MAX_FC", "V_PUS_05",
                                                 "V_PUS_KG", "FC_", "FC", "VIBR_05", "V_05_KG"};
  const std::vector<std::string> sourceFields = {"ISTOCHN", "VENT", "CODE_PUS:S", "SUBST", "MAX_FC", "TR_C",
                                                 "VIBR_05"};
  // Ending a run closes its source, which leaves an in-memory set empty.
  auto companion = [&] {
    // The first row has no MAX_FC but a TR_C of 40, the second has MAX_FC 100 and neither of the
    // other two. The targets pick between them by ISTOCHN, the only key in which the rows differ.
    return dataSet(sourceFields, {{N(1), N(1), S("001"), N(301), E, N(40), N(2)},
                                  {N(2), N(1), S("001"), N(301), N(100), E, E}});
  };
  auto source = companion();
  // All four fields must match for a source row to be used; they have to be present in both sets.
  const std::string keys = "ISTOCHN;VENT;CODE_PUS;SUBST";

  // A source of its own: the concentration from the companion's technological
  // one, the grams per second of the source, kilograms per hour × 3.6.
  auto own = dataSet(targetFields, {{N(1), N(1), S("001"), N(301), N(1), S("001"), S("О"), N(4), N(4), N(2), E,
                                     E, E, E, E, E, E}});
  ASSERT_TRUE(engine.BeginFill(source.get(), own.get(), FillKind::OwnEmissions, 0, keys));
  // Traced for this row: MAX_FC is empty in the companion, so its TR_C of 40 is taken. VIBR_05 is
  // the companion's 2 and V_PUS_05 gets the same. Both kilogram fields are 2 × 3.6 = 7.2, and FC
  // is 40 × the KO2 of 2 = 80.
  engine.ApplyToRow("");
  engine.EndFill();
  EXPECT_EQ(own->FieldByName("MAX_FC").AsFloat(), 40);
  EXPECT_EQ(own->FieldByName("VIBR_05").AsFloat(), 2);
  EXPECT_EQ(own->FieldByName("V_PUS_05").AsFloat(), 2);
  EXPECT_NEAR(own->FieldByName("V_PUS_KG").AsFloat(), 7.2, 1e-12);
  EXPECT_NEAR(own->FieldByName("V_05_KG").AsFloat(), 7.2, 1e-12);
  EXPECT_EQ(own->FieldByName("FC_").AsFloat(), 40);
  EXPECT_EQ(own->FieldByName("FC").AsFloat(), 80);  // × the oxygen coefficient

  // An unorganised source without any concentration: the unreduced
  // concentration is cleared; an empty V_PUS_05 empties V_PUS_KG.
  source = companion();
  auto unorg = dataSet(targetFields, {{N(2), N(1), S("001"), N(301), N(1), S("001"), S("Н"), N(4), N(4), E, E, E,
                                       N(9), N(5), E, E, E}});
  ASSERT_TRUE(engine.BeginFill(source.get(), unorg.get(), FillKind::OwnEmissions, 0, keys));
  // Filling one field at a time within a single run is allowed: each call reads the row as the
  // previous one left it.
  engine.ApplyToRow("MAX_FC");
  EXPECT_EQ(unorg->FieldByName("MAX_FC").AsFloat(), 100);
  // The concentration just filled is taken away again by hand, with its own post, so that the next
  // two calls meet a row without it. FC_ starts at 5 and V_PUS_KG at 9, so their nulls below prove
  // that they were cleared and not merely left alone.
  unorg->Edit();
  unorg->FieldByName("MAX_FC").Clear();
  unorg->Post();
  engine.ApplyToRow("FC_");
  engine.ApplyToRow("V_PUS_KG");
  engine.EndFill();
  EXPECT_TRUE(unorg->FieldByName("FC_").IsNull());
  EXPECT_TRUE(unorg->FieldByName("V_PUS_KG").IsNull());

  // A common source: grams per second of the source of release from its
  // concentration and flow. In a whole-row fill its first rule waits for
  // VIBR_05, which itself waits for the formulas of the last pass and comes
  // later in the row, so the field stays unwritten; filling the field alone
  // evaluates it.
  source = companion();
  // The flows differ on purpose, NRASHOD 4 and RASHOD 3. With a concentration of 100 the result
  // 0.3 shows that RASHOD was used; NRASHOD would give 0.4.
  auto common = dataSet(targetFields, {{N(2), N(1), S("001"), N(301), N(2), S("001"), S("О"), N(4), N(3), E, E, E,
                                        E, E, E, E, E}});
  ASSERT_TRUE(engine.BeginFill(source.get(), common.get(), FillKind::OwnEmissions, 0, keys));
  engine.ApplyToRow("");
  EXPECT_EQ(common->FieldByName("MAX_FC").AsFloat(), 100);
  EXPECT_TRUE(common->FieldByName("V_PUS_05").IsNull());
  EXPECT_EQ(common->FieldByName("VIBR_05").AsFloat(), 0);
  // The same run goes on after the whole-row fill. The named call does not wait for VIBR_05, so
  // the field that was null a moment ago gets its value.
  engine.ApplyToRow("V_PUS_05");
  engine.EndFill();
  EXPECT_NEAR(common->FieldByName("V_PUS_05").AsFloat(), 0.3, 1e-12);  // 100 mg/m3 × 3 m3/s / 1000
}

// Takes the default source rules through three rows in one run, each made to follow another
// branch: MODEL 444 as a round source, 555 as a linear one, and 444 again with the companion's DX
// and SX filled in.
TEST_F(DefaultRules, SourceParameters) {
  const std::vector<std::string> targetFields = {"ISTOCHN", "TYPE_IST:S", "MODEL", "X_2", "Y_2", "ANGLE",
                                                 "NSPEED", "NRASHOD", "ND", "OXY", "OXYNORM", "T", "TNORM", "P",
                                                 "PNORM", "KO2", "KT", "KP"};
  const std::vector<std::string> sourceFields = {"ISTOCHN", "D", "DX", "RASHOD", "T", "SX"};
  // What each row supplies decides which rules can give a value. Row 1 has a flow, so the speed
  // must be calculated; row 2 has none and D = 5; row 3 has DX and SX, which must win over its D
  // of 1.
  auto source = dataSet(sourceFields, {{N(1), N(2), E, N(6), N(20), E},
                                       {N(2), N(5), E, E, N(0), E},
                                       {N(3), N(1), N(0.5), E, E, N(7)}});
  auto target = dataSet(targetFields, {
                                          {N(1), S("О"), N(444), E, E, N(9), E, E, E, E, E, E, E, E, E, E, E, E},
                                          {N(2), S("О"), N(555), E, E, E, E, E, E, E, E, E, E, E, E, E, E, E},
                                          {N(3), S("О"), N(444), E, E, E, E, E, E, E, E, E, E, E, E, E, E, E},
                                      });
  ASSERT_TRUE(engine.BeginFill(source.get(), target.get(), FillKind::OwnSources, 0, "ISTOCHN"));
  engine.ApplyToAll("");
  engine.EndFill();
  // Moves the target to the row before reading, so checks of different rows can stand in any
  // order. Rows count from 1.
  auto at = [&](int row, const char* f) {
    target->SetRecNo(row);
    return target->FieldByName(f).Value();
  };
  // A round source: its flow from the companion, its diameter the
  // companion's D, the standard conditions and coefficients.
  EXPECT_EQ(at(1, "NRASHOD").asFloat(), 6);
  EXPECT_EQ(at(1, "ND").asFloat(), 2);
  EXPECT_EQ(at(1, "T").asFloat(), 20);
  EXPECT_EQ(at(1, "TNORM").asFloat(), 0);
  EXPECT_EQ(at(1, "PNORM").asFloat(), 101325);
  EXPECT_NEAR(at(1, "KT").asFloat(), 273.0 / 293, 1e-12);
  EXPECT_EQ(at(1, "KP").asFloat(), 1);
  EXPECT_EQ(at(1, "KO2").asFloat(), 1);
  // The angle waits for MODEL, which has no rules: a whole-row fill leaves it.
  EXPECT_EQ(at(1, "ANGLE").asFloat(), 9);
  // The speed is flow / (coefficients × cross-section); the coefficients
  // are formulas of the same last pass that come later in the row, so the
  // speed reads them empty.
  EXPECT_NEAR(at(1, "NSPEED").asFloat(), 6 / (std::numbers::pi * 4 / 4), 1e-12);
  // A linear source: diameter 0, speed the companion's D.
  EXPECT_EQ(at(2, "ND").asFloat(), 0);
  EXPECT_EQ(at(2, "NSPEED").asFloat(), 5);
  // Its flow: speed × coefficients × a cross-section of diameter 0, which is
  // 0; the last rule's 0 is written.
  EXPECT_EQ(at(2, "NRASHOD").asFloat(), 0);
  EXPECT_EQ(at(2, "T").asFloat(), 0);
  // The values that another product supplies come first.
  EXPECT_EQ(at(3, "ND").asFloat(), 0.5);
  // The companion's SX, taken as it is. This row has no flow in the companion from which a speed
  // could be calculated.
  EXPECT_EQ(at(3, "NSPEED").asFloat(), 7);
}

}  // namespace
}  // namespace prep
