// The layout grammar: what a file declares, what it refuses (with the line),
// the layout tests of existing tables, the seed rows, and the catalog that
// the programs have compiled in.
#include <gtest/gtest.h>

#include "common/layout.h"
#include "common/layouts.h"

namespace {

using common::Layout;
using common::LayoutError;
using common::ParseLayouts;
using rt::tables::FieldDef;
using rt::tables::FieldType;
using rt::tables::Format;
using rt::tables::Value;

const char* const kSample = R"(# a comment line
table OTH.DB                   # objects
  NAME:A:120
  ZIP:N
  NOTE:M
  TYPE:A:20 plain              # O, N or T
  test NAME:A:100 ZIP
  merge NAME TYPE keep ZIP
  row NAME="Котельня і склад" TYPE=O ZIP=69000
  row

table city.dbf
  CITY:N:10:0
  NAME_CITY:C:40
  BASE:D
)";

// Parses the sample once and checks each part of the result, from the fields to the seed rows.
TEST(LayoutFile, DeclaresFieldsTestsMergeKeysAndSeedRows) {
  const auto layouts = ParseLayouts(kSample, "sample.txt");
  ASSERT_EQ(layouts.size(), 2u);
  const Layout& oth = layouts[0];
  EXPECT_EQ(oth.name, "OTH.DB");
  EXPECT_EQ(oth.format, Format::Paradox);
  EXPECT_EQ(oth.source, "sample.txt:2");
  // A memo declared without a size gets 240, and a number gets 0.
  EXPECT_EQ(oth.fieldDefs(), (std::vector<FieldDef>{{"NAME", FieldType::String, 120, 0},
                                                    {"ZIP", FieldType::Float, 0, 0},
                                                    {"NOTE", FieldType::Memo, 240, 0},
                                                    {"TYPE", FieldType::String, 20, 0}}));
  // A field is stored when its text is kept in the encoded form: text and memo fields are, unless
  // marked plain. TYPE is plain, ZIP is a number and NONE does not exist, so all three give false.
  // Names are found in any letter case.
  EXPECT_TRUE(oth.stored("name"));
  EXPECT_TRUE(oth.stored("NOTE"));
  EXPECT_FALSE(oth.stored("TYPE"));
  EXPECT_FALSE(oth.stored("ZIP"));
  EXPECT_FALSE(oth.stored("NONE"));
  EXPECT_EQ(oth.mergeKeys, (std::vector<std::string>{"NAME", "TYPE"}));
  EXPECT_EQ(oth.keepFields, (std::vector<std::string>{"ZIP"}));
  EXPECT_TRUE(oth.mergeDeclared);
  EXPECT_FALSE(oth.mergeAll);
  // Seed rows in field order, text in the stored form except plain fields.
  const auto seeds = oth.seedRecords();
  ASSERT_EQ(seeds.size(), 2u);
  // The line gives NAME, TYPE, ZIP, yet the record follows the field order NAME, ZIP, NOTE, TYPE,
  // and the unnamed NOTE is null. The letter і becomes ў in the encoded NAME, while the plain TYPE
  // is left as written.
  EXPECT_EQ(seeds[0], (rt::tables::Record{Value::string("Котельня ў склад"), Value::real(69000), Value(),
                                          Value::string("O")}));
  // A bare "row" is a valid seed: four nulls, one for each field.
  EXPECT_EQ(seeds[1], rt::tables::Record(4));

  const Layout& city = layouts[1];
  EXPECT_EQ(city.format, Format::DBase);
  // A table without tests needs no merge line, so its absence is recorded and not refused.
  EXPECT_FALSE(city.mergeDeclared);
  EXPECT_EQ(city.fieldDefs()[2], (FieldDef{"BASE", FieldType::Date, 0, 0}));
}

// The word "all" is a flag and not a key: it may follow the keys and come before "keep", or stand
// alone and leave the keys empty.
TEST(LayoutFile, AllOnAMergeLineBringsEverySavedRowBack) {
  const auto layouts = ParseLayouts("table M.DB\n  NAME:A:20\n  V:N\n  merge NAME all keep V\n"
                                    "table N.DB\n  A:N\n  merge all\n",
                                    "m.txt");
  EXPECT_TRUE(layouts[0].mergeAll);
  EXPECT_EQ(layouts[0].mergeKeys, (std::vector<std::string>{"NAME"}));
  EXPECT_EQ(layouts[0].keepFields, (std::vector<std::string>{"V"}));
  EXPECT_TRUE(layouts[1].mergeAll);
  EXPECT_TRUE(layouts[1].mergeKeys.empty());
}

// Only the tested fields count. The test asks for NAME with at least 100 characters, though the
// layout declares 120, so an existing width of 100 passes and 99 does not. ZIP is tested without a
// size. The second case has neither NOTE nor TYPE and is still up to date.
TEST(LayoutFile, AnExistingTableIsOutdatedWhenItFailsATest) {
  const Layout oth = ParseLayouts(kSample, "sample.txt")[0];
  struct Case {
    const char* what;
    std::vector<FieldDef> existing;
    bool outdated;
  };
  const Case cases[] = {
      {"as declared", oth.fieldDefs(), false},
      {"wide enough, other letter case", {{"name", FieldType::String, 100, 0}, {"zip", FieldType::Float, 0, 0}}, false},
      {"NAME too narrow", {{"NAME", FieldType::String, 99, 0}, {"ZIP", FieldType::Float, 0, 0}}, true},
      {"NAME of another type", {{"NAME", FieldType::Memo, 240, 0}, {"ZIP", FieldType::Float, 0, 0}}, true},
      {"ZIP missing", {{"NAME", FieldType::String, 120, 0}}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(oth.outdated(c.existing), c.outdated) << c.what;

  // With "rebuild always" even a table that has exactly the declared fields is outdated.
  const Layout always = ParseLayouts("table A.DB\n  K:N\n  rebuild always\n  merge K\n", "a.txt")[0];
  EXPECT_TRUE(always.outdated(always.fieldDefs()));
  // Without tests a table is never outdated.
  EXPECT_FALSE(ParseLayouts("table B.DB\n  K:N\n", "b.txt")[0].outdated({}));
}

// Each text holds a fault, and the whole message is compared, so a change of wording or of line
// counting shows here.
TEST(LayoutFile, FaultsAreReportedWithTheirFileAndLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Most faults carry the line they stand on. A missing merge line or missing fields can be known
  // only when the table ends, so these name the line of the table itself. A fault on a line comes
  // first: the case with "test B" has no merge line either, but the unknown field is what is
  // reported.
  const Case cases[] = {
      {"  A:N\n", "f.txt:1: \"A:N\" before the first table"},
      {"table T.TXT\n", "f.txt:1: \"T.TXT\" is not a table name ending in .DB or .DBF"},
      {"table T.DB\n  A:Q\n", "f.txt:2: bad field \"A:Q\": unknown type Q"},
      {"table T.DB\n  A:A\n", "f.txt:2: bad field \"A:A\": a size is needed"},
      {"table T.DB\n  A:N\n  a:N\n", "f.txt:3: field a given twice"},
      {"table T.DB\n  A:N plain\n", "f.txt:2: only a text field can be plain"},
      {"table T.DB\n  A:N extra\n", "f.txt:2: unexpected \"extra\" after the field"},
      {"table T.DB\n  A:N\n  test B\n", "f.txt:3: no field B in T.DB"},
      {"table T.DB\n  A:A:10\n  test A:A:20\n  merge\n", "f.txt:3: the test of A asks more than the field's size"},
      {"table T.DB\n  A:A:10\n  test A:N\n  merge\n", "f.txt:3: the test of A names another type than the field has"},
      {"table T.DB\n  A:N\n  test A\n", "f.txt:1: T.DB is rebuilt keeping data and needs a merge line"},
      {"table T.DB\n  A:N\n  merge B\n", "f.txt:3: no field B in T.DB"},
      {"table T.DB\n  A:N\n  merge A all all\n", "f.txt:3: all given twice"},
      {"table T.DB\n  A:N\n  row A=x\n", "f.txt:3: field A: cannot read \"x\" as Number"},
      {"table T.DB\n  A:A:3\n  row A=ї123\n", "f.txt:3: the value of A is longer than its 3 characters"},
      {"table T.DB\n  A:A:3\n  row A=\"x\n", "f.txt:3: a quote is not closed"},
      {"table T.DB\n  A:A:3\n  row A\n", "f.txt:3: expected FIELD=VALUE, not \"A\""},
      {"table T.DB\n  rebuild now\n", "f.txt:2: expected \"rebuild always\""},
      {"table T.DB\n", "f.txt:1: T.DB has no fields"},
      {"table T.DB\n  A:N\ntable t.db\n  A:N\n", "f.txt:3: table t.db is declared twice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseLayouts(c.text, "f.txt");
      // Reached only when the text was parsed without an error, which would otherwise pass
      // unnoticed.
      ADD_FAILURE() << "accepted";
    } catch (const LayoutError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// Values are read in one fixed notation, whatever the user's format settings may be: a decimal
// point, year-month-day and hours:minutes. Empty text is null.
TEST(LayoutFile, ValuesAsTheyAreWritten) {
  const FieldDef num{"QTY", FieldType::Float, 0, 0};
  EXPECT_EQ(common::ParseValue("-12.25", num), Value::real(-12.25));
  EXPECT_EQ(common::ParseValue("", num), Value());
  // Dates are day numbers: 45351 is 29 February 2024, a day that exists only in a leap year. The
  // same month's 30th is refused below instead of rolling over into March.
  EXPECT_EQ(common::ParseValue("2024-02-29", {"D", FieldType::Date, 0, 0}), Value::date(45351));
  EXPECT_EQ(common::ParseValue("T", {"L", FieldType::Logical, 0, 0}), Value::logical(true));
  // Times are milliseconds since midnight: 7.5 hours × 3,600,000 = 27,000,000.
  EXPECT_EQ(common::ParseValue("07:30", {"T", FieldType::Time, 0, 0}), Value::time(27000000));
  // A decimal comma is an error for a number field and is not cut off at the 3.
  EXPECT_THROW(common::ParseValue("3,6", num), LayoutError);
  EXPECT_THROW(common::ParseValue("2024-02-30", {"D", FieldType::Date, 0, 0}), LayoutError);
  // The letter depends on the format as well as the type: text is A in Paradox and C in dBase. A
  // type without a letter in that format gives '?'.
  EXPECT_EQ(common::TypeLetter(FieldType::String, Format::Paradox), 'A');
  EXPECT_EQ(common::TypeLetter(FieldType::String, Format::DBase), 'C');
  EXPECT_EQ(common::TypeLetter(FieldType::Time, Format::DBase), '?');
}

// The catalogue compiled into the programs: every file parses; it is found without letter case; seeds read as records (an
// empty text as null); a table without a layout is an error naming it.
TEST(LayoutCatalog, FindsLayoutsAndReadsTheirSeeds) {
  EXPECT_FALSE(common::AllLayouts().empty());
  const Layout& fill = common::GetLayout("fill.db");
  const auto rules = fill.seedRecords();
  // Guards the reads of the fifth row below, which would go past the end of a shorter list.
  ASSERT_GT(rules.size(), 4u);
  EXPECT_EQ(rules[4][2], Value());
  // The field holds text, so "3,6" keeps its comma; as a number the same value would be refused.
  EXPECT_EQ(rules[4][3], Value::string("3,6"));
  EXPECT_TRUE(common::GetLayout("PRPL.DB").rebuildAlways);
  EXPECT_EQ(common::GetLayout("OTH.DB").mergeKeys, (std::vector<std::string>{"NAME", "TYPE"}));
  EXPECT_EQ(common::GetLayout("CITY.DBF").format, Format::DBase);
  // The two lookups differ on an unknown name: FindLayout returns null for the caller to check,
  // while GetLayout throws.
  EXPECT_EQ(common::FindLayout("NONE.DB"), nullptr);
  try {
    common::GetLayout("NONE.DB");
    ADD_FAILURE();
  } catch (const LayoutError& e) {
    EXPECT_EQ(std::string(e.what()), "no layout of the table NONE.DB is declared");
  }
}

}  // namespace
