/*
 * Checks the data module's text coding, SQL table-name replacement and table rebuild against real
 * DBF files in a temporary folder. A rebuild runs in a fixed order: CopyToTemp loads the table's
 * rows into CDSTemp and closes the table, the test replaces the file, and MergeFromTemp writes
 * saved values into the new rows and closes CDSTemp. CDSTemp is the only link between the two
 * calls, so whether it is open decides if a merge does anything.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>

#include "prep/kit/dat.h"
#include "prep/kit/testing/fixture.h"
#include "common/ventshares.h"
#include "runtime/tables/table.h"

namespace prep {
namespace {

using rt::tables::FieldDef;
using rt::tables::FieldType;
using rt::tables::Record;
using rt::tables::Table;
using rt::tables::Value;
using testing::TempDir;

TEST(StoredText, DecodeAndEncodeInTheirOrder) {
  // The codes overlap: "ї" is both the decoded form of "#" and the stored form of "є". Decoding
  // has to turn "ї" into "є" before "#" into "ї"; the other way round "#" would end as "є".
  EXPECT_EQ(TData::DecodeStoredText("#"), "ї");
  EXPECT_EQ(TData::DecodeStoredText("ї"), "є");
  EXPECT_EQ(TData::DecodeStoredText("°Ўў$92$91$27"), "ЇІі’`'");
  const std::string all = "ї Ї є Є І і ’ ` ' — Київ, Запоріжжя, «Є»";
  // Encoding needs the reverse order: "ї" leaves as "#" before "є" becomes "ї", or both letters
  // would be stored as "#".
  EXPECT_EQ(TData::EncodeStoredText("їЇєЄІі’`'"), "#°їЇЎў$92$91$27");
  EXPECT_EQ(TData::DecodeStoredText(TData::EncodeStoredText(all)), all);
}

TEST(StoredText, FieldTextHandlers) {
  rt::data::ClientDataSet ds;
  ds.AddField("NAME_SUBST", rt::data::FieldType::String, 60);
  ds.CreateDataSet();
  rt::data::Field& f = ds.FieldByName("NAME_SUBST");
  f.OnGetText = TData::FieldGetText;
  f.OnSetText = TData::FieldSetText;
  ds.Append();
  f.SetText("Заліза оксид (у перерахунку на залізо)'");
  ds.Post();
  // AsString gives the stored form, with "і" held as "ў" and the apostrophe as "$27", while Text
  // and DisplayText pass through the get handler and give back what was typed.
  EXPECT_EQ(f.AsString(), "Залўза оксид (у перерахунку на залўзо)$27");
  EXPECT_EQ(f.Text(), "Заліза оксид (у перерахунку на залізо)'");
  EXPECT_EQ(f.DisplayText(), "Заліза оксид (у перерахунку на залізо)'");
}

TEST(ReplaceInSQL, EveryOccurrenceInEveryLine) {
  // The lower-case name in the second line must survive, since matching is case-sensitive; the
  // empty line must stay in place.
  std::vector<std::string> sql = {"SELECT * FROM PDK_BASE_FILE P", "JOIN PDK_BASE_FILE Q ON pdk_base_file", ""};
  TData::ReplaceInSQL(sql, "PDK_BASE_FILE", "\"/nsi\\PDK.DBF\"");
  EXPECT_EQ(sql[0], "SELECT * FROM \"/nsi\\PDK.DBF\" P");
  EXPECT_EQ(sql[1], "JOIN \"/nsi\\PDK.DBF\" Q ON pdk_base_file");
  EXPECT_EQ(sql[2], "");
  TData data;
  data.NSIPath = "/nsi";
  EXPECT_EQ(data.ReferenceTable("PDKN.DBF"), "\"/nsi\\PDKN.DBF\"");
}

// The rebuild on a real table file: copy aside, re-create with a changed
// layout and fresh rows, merge back by key.
TEST(CopyToTempMergeFromTemp, RebuildKeepsEnteredValuesByKey) {
  TempDir dir;
  const std::string path = dir / "SUBSTAN.DBF";
  testing::makeTable(path, {{"SUBST", FieldType::Float, 6, 0}, {"NAME", FieldType::String, 20, 0}, {"NOTE", FieldType::String, 20, 0}},
                     {{Value::real(301), Value::string("old 301"), Value::string("typed")},
                      {Value::real(337), Value::string("old 337"), Value::string("typed 2")}});
  TData data;
  rt::data::Table table;
  table.SetDatabaseName(dir.path());
  // The name differs in case from the file on disk, so the copy also relies on the table being
  // found regardless of case.
  table.SetTableName("substan.dbf");
  data.CopyToTemp(table);
  // The table must be closed here because its file is deleted and made again next.
  EXPECT_FALSE(table.Active());
  ASSERT_TRUE(data.CDSTemp.Active());
  ASSERT_EQ(data.CDSTemp.RecordCount(), 2);

  Table::removeFiles(path);
  testing::makeTable(path, {{"SUBST", FieldType::Float, 6, 0}, {"NAME", FieldType::String, 20, 0}, {"NOTE", FieldType::String, 20, 0},
                            {"ADDED", FieldType::String, 10, 0}},
                     {{Value::real(301), Value::string("fresh 301"), Value::null(), Value::string("x")},
                      {Value::real(2902), Value::string("fresh 2902"), Value::null(), Value::string("y")}});
  // SUBST is the key, and the last list names fields that keep their freshly built value unless it
  // is null. For 301, NAME stays "fresh 301", NOTE comes back as "typed", and ADDED, absent from
  // the copy, stays "x". Saved row 337 finds no rebuilt row and is dropped; 2902 has no saved row
  // and stays as built.
  data.MergeFromTemp(table, {"SUBST"}, {"SUBST", "NAME"});
  EXPECT_FALSE(data.CDSTemp.Active());
  EXPECT_FALSE(table.Active());
  auto t = Table::open(path);
  ASSERT_EQ(t->recordCount(), 2);
  EXPECT_EQ(t->read(0), (Record{Value::real(301), Value::string("fresh 301"), Value::string("typed"), Value::string("x")}));
  EXPECT_EQ(t->read(1), (Record{Value::real(2902), Value::string("fresh 2902"), Value::null(), Value::string("y")}));

  // Without a copy the merge changes nothing.
  data.MergeFromTemp(table, {"SUBST"});
  EXPECT_EQ(Table::open(path)->recordCount(), 2);
}

// The enterprise record: one row, no key; an empty saved copy clears it.
TEST(CopyToTempMergeFromTemp, OneRowTableWithoutKey) {
  TempDir dir;
  const std::string path = dir / "OBJECT.DBF";
  // A null name makes the table with no rows, which gives the empty copy used below.
  auto make = [&](const char* name, const char* addr) {
    Table::removeFiles(path);
    std::vector<Record> rows;
    if (name) rows.push_back({Value::string(name), Value::string(addr)});
    testing::makeTable(path, {{"NAME", FieldType::String, 20, 0}, {"ADDR", FieldType::String, 20, 0}}, rows);
  };
  TData data;
  rt::data::Table table;
  table.SetDatabaseName(dir.path());
  table.SetTableName("OBJECT.DBF");
  make("Котельня", "вул. Шкільна, 3");
  data.CopyToTemp(table);
  make("Нова назва", "");
  // With no key, the single saved row goes into the single built row: ADDR returns from the copy,
  // NAME keeps its new value.
  data.MergeFromTemp(table, {}, {"NAME"});
  EXPECT_EQ(Table::open(path)->read(0), (Record{Value::string("Нова назва"), Value::string("вул. Шкільна, 3")}));

  make(nullptr, nullptr);
  data.CopyToTemp(table);  // an empty copy
  make("Нова назва", "адреса");
  data.MergeFromTemp(table, {}, {"NAME"});
  // An open but empty copy differs from a closed one: it clears ADDR to null, whereas a closed
  // copy would leave "адреса" alone.
  EXPECT_EQ(Table::open(path)->read(0), (Record{Value::string("Нова назва"), Value::null()}));
}

// One data module copies table after table: each copy takes the layout of
// its own table, not of the one copied before.
TEST(CopyToTempMergeFromTemp, SecondTableWithOtherFields) {
  TempDir dir;
  const std::string a = dir / "A.DBF";
  const std::string b = dir / "B.DBF";
  testing::makeTable(a, {{"PROMPL", FieldType::Float, 6, 0}, {"NAME", FieldType::String, 20, 0}},
                     {{Value::real(1), Value::string("перший")}});
  testing::makeTable(b, {{"SUBST", FieldType::Float, 6, 0}, {"NOTE", FieldType::String, 20, 0}},
                     {{Value::real(301), Value::string("примітка")}});
  TData data;
  rt::data::Table ta;
  ta.SetDatabaseName(dir.path());
  ta.SetTableName("A.DBF");
  data.CopyToTemp(ta);
  data.MergeFromTemp(ta, {"PROMPL"}, {"NAME"});
  rt::data::Table tb;
  tb.SetDatabaseName(dir.path());
  tb.SetTableName("B.DBF");
  ASSERT_NO_THROW(data.CopyToTemp(tb));
  // Both tables have two fields, so the count alone could not reveal a leftover layout; the first
  // field's name does, being PROMPL in the earlier table.
  ASSERT_EQ(data.CDSTemp.FieldCount(), 2);
  EXPECT_EQ(data.CDSTemp.Fields(0).FieldName(), "SUBST");
  data.CDSTemp.First();
  EXPECT_EQ(data.CDSTemp.FieldByName("NOTE").AsString(), "примітка");
}

}  // namespace
}  // namespace prep
