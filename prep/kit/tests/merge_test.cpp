#include <gtest/gtest.h>

#include "prep/kit/merge.h"

namespace prep {
namespace {

using rt::tables::FieldDef;
using rt::tables::FieldType;
using rt::tables::Record;
using rt::tables::Value;

Value S(const char* s) { return Value::string(s); }
Value N(double d) { return Value::real(d); }
const Value Null;

// The key fields and the Keep fields, empty names left out.
MergeKeys keys(std::string key, std::string key2, std::string keep1 = {}, std::string keep2 = {}) {
  MergeKeys k;
  for (auto* n : {&key, &key2})
    if (!n->empty()) k.keys.push_back(*n);
  for (auto* n : {&keep1, &keep2})
    if (!n->empty()) k.keep.push_back(*n);
  return k;
}

TempCopy saved(std::vector<std::string> names, std::vector<Record> rows) {
  TempCopy t;
  t.open = true;
  for (auto& n : names) t.fields.push_back(FieldDef{n, FieldType::String, 20, 0});
  t.rows = std::move(rows);
  return t;
}

BuiltRows built(std::vector<std::string> names, std::vector<Record> rows) {
  BuiltRows m;
  m.fieldNames = std::move(names);
  m.rows = std::move(rows);
  return m;
}

TEST(MergeFromTemp, OneRowWithoutKeyTakesSavedValuesExceptNonNullKeep) {
  // The enterprise record: NAME is kept as built; ADDR comes back; NEWF (not
  // in the copy) keeps its built value; OLD (dropped from the layout) is lost.
  auto copy = saved({"NAME", "ADDR", "OLD", "CODE"}, {{S("first"), S("a1"), S("o"), Null}, {S("saved"), S("a2"), S("o"), Null}});
  auto table = built({"NAME", "ADDR", "NEWF", "CODE"}, {{S("built"), S("b"), S("nf"), S("c")}});
  MergeSaved(copy, table, keys("", "", "name", "CODE"));
  EXPECT_EQ(table.rows[0], (Record{S("built"), S("a2"), S("nf"), S("c")}));

  // A Keep field that the build left empty takes the saved value.
  auto table2 = built({"NAME", "ADDR"}, {{Null, S("b")}});
  MergeSaved(copy, table2, keys("", "", "NAME"));
  EXPECT_EQ(table2.rows[0], (Record{S("saved"), S("a2")}));
}

TEST(MergeFromTemp, OneRowWithoutKeyAndEmptyCopyClearsAllButKeep) {
  auto copy = saved({"NAME", "ADDR"}, {});
  auto table = built({"NAME", "ADDR", "NEWF"}, {{S("built"), S("b"), S("nf")}});
  MergeSaved(copy, table, keys("", "", "NAME"));
  EXPECT_EQ(table.rows[0], (Record{S("built"), Null, S("nf")}));
}

TEST(MergeFromTemp, SeveralRowsWithoutKeyStayAsBuilt) {
  auto copy = saved({"A"}, {{S("x")}, {S("y")}});
  auto table = built({"A"}, {{S("1")}, {S("2")}});
  MergeSaved(copy, table, MergeKeys{});
  EXPECT_EQ(table.rows, (std::vector<Record>{{S("1")}, {S("2")}}));
}

TEST(MergeFromTemp, RowsBranchMatchesByAllGivenKeysExactly) {
  auto copy = saved({"K1", "K2", "V", "NAME"}, {
                                                  {S("a"), S("1"), S("va1"), S("saved a1")},
                                                  {S("a"), S("2"), S("va2"), S("saved a2")},
                                                  {S("A"), S("1"), S("vA1"), S("saved A1")},
                                                  {S("a"), S("1"), S("dup"), S("second a1")},
                                              });
  auto table = built({"K1", "K2", "V", "NAME"}, {
                                                   {S("a"), S("1"), Null, S("new")},
                                                   {S("A"), S("1"), Null, Null},
                                                   {S("b"), S("1"), S("vb"), S("nb")},
                                               });
  MergeSaved(copy, table, keys("K1", "K2", "NAME"));
  EXPECT_EQ(table.rows[0], (Record{S("a"), S("1"), S("va1"), S("new")}));       // first match; keep
  EXPECT_EQ(table.rows[1], (Record{S("A"), S("1"), S("vA1"), S("saved A1")}));  // case-sensitive
  EXPECT_EQ(table.rows[2], (Record{S("b"), S("1"), S("vb"), S("nb")}));         // no saved row
  EXPECT_EQ(table.changed, (std::vector<bool>{true, true, false}));
}

TEST(MergeFromTemp, RowsBranchNumbersMatchAcrossRepresentation) {
  TempCopy copy;
  copy.open = true;
  copy.fields = {{"SUBST", FieldType::Integer, 0, 0}, {"V", FieldType::Float, 0, 0}};
  copy.rows = {{Value::integer(301), N(5)}};
  auto table = built({"SUBST", "V"}, {{N(301), Null}});
  MergeSaved(copy, table, keys("SUBST", ""));
  EXPECT_EQ(table.rows[0][1], N(5));
}

TEST(MergeFromTemp, EmptyBranchAppendsOncePerKeyAndDropsNullKeys) {
  auto copy = saved({"K", "V"}, {{S("a"), S("1")}, {Null, S("2")}, {S("b"), S("3")}, {S("a"), S("4")}});
  auto table = built({"K", "V", "EXTRA"}, {});
  MergeSaved(copy, table, keys("K", ""));
  EXPECT_EQ(table.rows, (std::vector<Record>{{S("a"), S("1"), Null}, {S("b"), S("3"), Null}}));

  auto unkeyed = built({"V"}, {});
  MergeSaved(copy, unkeyed, MergeKeys{});
  EXPECT_EQ(unkeyed.rows.size(), 4u);  // without a key every saved row comes back
}

TEST(MergeFromTemp, AllBringsEverySavedRowBackOnce) {
  // Two saved rows of one key fill the two rebuilt rows of that key in
  // their order; the saved rows that no rebuilt row takes (another key, an
  // empty key, a third of the key) are appended in their order.
  auto copy = saved({"K", "V"}, {{S("a"), S("1")},
                                 {Null, S("2")},
                                 {S("a"), S("3")},
                                 {S("c"), S("4")},
                                 {S("a"), S("5")},
                                 {S("b"), S("6")}});
  auto table = built({"K", "V", "NEW"}, {{S("a"), Null, S("n1")}, {S("b"), Null, S("n2")}, {S("a"), Null, S("n3")},
                                        {S("d"), S("built"), S("n4")}});
  MergeKeys all = keys("K", "");
  all.all = true;
  MergeSaved(copy, table, all);
  EXPECT_EQ(table.rows, (std::vector<Record>{{S("a"), S("1"), S("n1")},
                                             {S("b"), S("6"), S("n2")},
                                             {S("a"), S("3"), S("n3")},
                                             {S("d"), S("built"), S("n4")},
                                             {Null, S("2"), Null},
                                             {S("c"), S("4"), Null},
                                             {S("a"), S("5"), Null}}));
  EXPECT_EQ(table.changed, (std::vector<bool>{true, true, true, false, true, true, true}));

  // Into an empty table, and without key fields, every saved row comes
  // back and the rebuilt rows stay as built.
  auto empty = built({"K", "V"}, {});
  MergeSaved(copy, empty, all);
  EXPECT_EQ(empty.rows.size(), 6u);
  EXPECT_EQ(empty.rows[1], (Record{Null, S("2")}));
  MergeKeys unkeyed;
  unkeyed.all = true;
  auto one = built({"K", "V"}, {{S("x"), S("y")}});
  MergeSaved(copy, one, unkeyed);
  ASSERT_EQ(one.rows.size(), 7u);
  EXPECT_EQ(one.rows[0], (Record{S("x"), S("y")}));
  EXPECT_EQ(one.rows[6], (Record{S("b"), S("6")}));
}

TEST(MergeFromTemp, ClosedCopyChangesNothingAndMissingKeyIsAnError) {
  TempCopy closed;
  auto table = built({"A"}, {{S("1")}});
  MergeSaved(closed, table, keys("A", ""));
  EXPECT_EQ(table.rows[0][0], S("1"));

  auto copy = saved({"A"}, {{S("x")}});
  EXPECT_THROW(MergeSaved(copy, table, keys("NOPE", "")), rt::tables::TableError);
}

}  // namespace
}  // namespace prep
