// Hostile and damaged memo files, and values that do not fit their fields.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "runtime/tables/table.h"
#include "runtime/tables/tests/helpers.h"

using namespace rt::tables;
using testutil::errorOf;
using testutil::TempDir;

namespace {

// Overwrites bytes of a file in place.
void patch(const std::string& path, int64_t at, const std::string& bytes) {
  std::string b = testutil::readAll(path);
  b.replace(static_cast<std::size_t>(at), bytes.size(), bytes);
  testutil::writeAll(path, b);
}

std::string le32(uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

}  // namespace

// A memo whose length claims gigabytes, in a sparse memo file that is that
// large: a clear error before anything is allocated.
TEST(HostileFiles, AMemoOfGigabytesIsRefused) {
  struct Case {
    const char* table;
    const char* memo;
  };
  for (const Case c : {Case{"m.dbf", "m.dbt"}, Case{"m.db", "m.mb"}}) {
    SCOPED_TRACE(c.table);
    TempDir dir;
    const std::string p = dir / c.table, memo = dir / c.memo;
    Table::create(p, {{"M", FieldType::Memo, 10, 0}});
    Table::open(p, OpenMode::ReadWrite)->append({Value::string(std::string(300, 'x'))});
    const uint32_t huge = 0x80000000u;
    if (std::string(c.table) == "m.dbf") {
      // A dBase IV memo block: FF FF 08 00, then its length.
      patch(memo, 512, std::string("\xFF\xFF\x08\x00", 4) + le32(huge));
    } else {
      // The blob's length in the record (after its 10 bytes held in the
      // record and its offset) and in its block.
      const std::string db = testutil::readAll(p);
      const std::size_t header = static_cast<unsigned char>(db[2]) | static_cast<unsigned char>(db[3]) << 8;
      patch(p, static_cast<int64_t>(header + 6 + 10 + 4), le32(huge));
      patch(memo, 4096 + 3, le32(huge));
    }
    ASSERT_EQ(::truncate(memo.c_str(), int64_t{5} << 30), 0);
    EXPECT_EQ(errorOf([&] { Table::open(p)->read(0); }),
              p + ": field M: a memo of 2147483648 bytes is more than a memo may hold (256 MB); the memo file is damaged");
  }
}

// A dBase III memo (text up to its end mark) in a sparse memo file of
// gigabytes: the read stops at the largest memo.
TEST(HostileFiles, AMemoWithoutItsEndMarkStopsAtTheLimit) {
  TempDir dir;
  const std::string p = dir / "m.dbf", memo = dir / "m.dbt";
  Table::create(p, {{"M", FieldType::Memo, 10, 0}});
  Table::open(p, OpenMode::ReadWrite)->append({Value::string("short")});
  patch(memo, 512, std::string(512, 'x'));
  ASSERT_EQ(::truncate(memo.c_str(), int64_t{3} << 30), 0);
  const std::string error = errorOf([&] { Table::open(p)->read(0); });
  EXPECT_TRUE(error.starts_with(p + ": field M: a memo of ")) << error;
  EXPECT_TRUE(error.ends_with(" bytes is more than a memo may hold (256 MB); the memo file is damaged")) << error;
}

// A memo file whose header names a next free block far past its end: the
// new memo goes at the end of the file, which does not grow to that block.
TEST(HostileFiles, ANextFreeBlockPastTheEndIsNotFollowed) {
  TempDir dir;
  const std::string p = dir / "m.dbf", memo = dir / "m.dbt";
  Table::create(p, {{"M", FieldType::Memo, 10, 0}});
  Table::open(p, OpenMode::ReadWrite)->append({Value::string("first")});
  patch(memo, 0, le32(0x7FFFFFFFu));
  const auto before = std::filesystem::file_size(memo);
  auto t = Table::open(p, OpenMode::ReadWrite);
  t->append({Value::string("second")});
  EXPECT_LE(std::filesystem::file_size(memo), before + 1024);
  EXPECT_EQ(testutil::rowsOf(*t), (std::vector<Record>{{Value::string("first")}, {Value::string("second")}}));
}

// A value that does not fit its field is refused naming the field, and
// the table stays as it was; numbers are rounded to the field's decimals.
TEST(MisfitValues, AreRefusedOrRoundedToTheField) {
  const int32_t lastDay = testutil::day(9999, 12, 31);
  struct Case {
    const char* table;
    FieldDef field;
    Value value;
    Value stored;       // as read back, when the value fits
    const char* error;  // after "path: ", when it does not
  };
  const FieldDef n52{"N", FieldType::Float, 5, 2};
  const FieldDef time{"T", FieldType::Time, 4, 0};
  const FieldDef date{"D", FieldType::Date, 4, 0};
  const FieldDef stamp{"TS", FieldType::Timestamp, 8, 0};
  const Case cases[] = {
      {"n.dbf", n52, Value::real(99.99), Value::real(99.99), nullptr},
      {"n.dbf", n52, Value::real(1.004), Value::real(1), nullptr},
      {"n.dbf", n52, Value::real(0.006), Value::real(0.01), nullptr},
      {"n.dbf", n52, Value::real(-0.001), Value::real(0), nullptr},
      {"n.dbf", n52, Value::real(123.45), {}, "field N: the value 123.45 does not fit in 5 characters"},
      {"n.dbf", n52, Value::real(999.99), {}, "field N: the value 999.99 does not fit in 5 characters"},
      {"n.dbf", n52, Value::real(99.996), {}, "field N: the value 99.996 does not fit in 5 characters"},
      {"n.dbf", n52, Value::integer(123456), {}, "field N: the value 123456 does not fit in 5 characters"},
      {"n.dbf", n52, Value::real(-99.99), {}, "field N: the value -99.99 does not fit in 5 characters"},
      {"d.dbf", date, Value::date(lastDay + 1), {}, "field D: date out of range"},
      {"t.db", time, Value::time(86399999), Value::time(86399999), nullptr},
      {"t.db", time, Value::time(-5000), {}, "field T: the time -5000 ms lies outside the day"},
      {"t.db", time, Value::time(86400000), {}, "field T: the time 86400000 ms lies outside the day"},
      {"d.db", date, Value::date(lastDay), Value::date(lastDay), nullptr},
      {"d.db", date, Value::date(lastDay + 1), {}, "field D: the date lies outside the years 1 to 9999"},
      {"d.db", date, Value::date(testutil::day(1, 1, 1) - 1), {}, "field D: the date lies outside the years 1 to 9999"},
      {"ts.db", stamp, Value::dateTime(lastDay + 1.5), {}, "field TS: the date lies outside the years 1 to 9999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " " + (c.error ? c.error : "fits"));
    TempDir dir;
    const std::string p = dir / c.table;
    Table::create(p, {c.field});
    auto t = Table::open(p, OpenMode::ReadWrite);
    if (c.error) {
      EXPECT_EQ(errorOf([&] { t->append({c.value}); }), p + ": " + c.error);
      EXPECT_EQ(errorOf([&] { t->verify({c.value}); }), p + ": " + c.error);
      EXPECT_EQ(t->recordCount(), 0);
    } else {
      t->append({c.value});
      EXPECT_EQ(Table::open(p)->read(0)[0], c.stored);
    }
  }
}

// An update writes a memo anew only when its value changed: the memo file
// does not grow with updates of other fields.
TEST(MemoWrites, AnUnchangedMemoIsNotWrittenAgain) {
  for (const char* name : {"m.dbf", "m.db"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    const std::string p = dir / name;
    const std::string memo = dir / (std::string(name).ends_with(".dbf") ? "m.dbt" : "m.mb");
    Table::create(p, {{"N", FieldType::Integer, 10, 0}, {"M", FieldType::Memo, 10, 0}});
    auto t = Table::open(p, OpenMode::ReadWrite);
    const Value text = Value::string(std::string(600, 'm'));
    t->append({Value::integer(1), text});
    t->append({Value::integer(2), text});
    const auto size = std::filesystem::file_size(memo);
    t->update(0, {Value::integer(10), text});
    auto w = t->beginWrites();
    w->update(0, {Value::integer(11), text});
    w->update(1, {Value::integer(21), text});
    w->commit();
    EXPECT_EQ(std::filesystem::file_size(memo), size);
    t->update(1, {Value::integer(22), Value::string(std::string(600, 'n'))});
    EXPECT_GT(std::filesystem::file_size(memo), size);
    EXPECT_EQ(testutil::rowsOf(*Table::open(p))[0][1], text);
  }
}

// The writes of a statement name rows as they stood at its start, read
// the rows of its start until the commit, and leave the table as it was
// when dropped uncommitted or when a change is refused.
TEST(StatementWrites, NameTheRowsOfTheStart) {
  for (const char* name : {"w.dbf", "w.db"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    const std::string p = dir / name;
    Table::create(p, {{"N", FieldType::Integer, 10, 0}, {"S", FieldType::String, 5, 0}});
    auto t = Table::open(p, OpenMode::ReadWrite);
    for (int i = 0; i < 5; ++i) t->append({Value::integer(i), Value::string("r" + std::to_string(i))});
    const auto start = testutil::rowsOf(*t);
    {
      auto w = t->beginWrites();
      w->removeRow(1);
      w->update(3, {Value::integer(30), Value::string("u3")});
      w->removeRow(0);
      w->append({Value::integer(5), Value::string("a5")});
      EXPECT_EQ(w->startCount(), 5);
      EXPECT_EQ(errorOf([&] { w->update(1, {Value::integer(1), Value::null()}); }), p + ": row 1 was removed");
      EXPECT_EQ(errorOf([&] { w->removeRow(5); }), p + ": row 5 out of range (5 rows)");
      EXPECT_EQ(errorOf([&] { t->append({Value::integer(9), Value::null()}); }), p + ": the table has writes under way");
      EXPECT_EQ(testutil::rowsOf(*t), start);
    }  // dropped: nothing written
    EXPECT_EQ(testutil::rowsOf(*Table::open(p)), start);
    {
      auto w = t->beginWrites();
      w->removeRow(1);
      w->append({Value::integer(6), Value::string("too long")});  // cut to its field, as the data sets rely on
      w->update(3, {Value::integer(30), Value::string("u3")});
      w->removeRow(0);
      w->append({Value::integer(5), Value::string("a5")});
      w->commit();
    }
    const std::vector<Record> want{{Value::integer(2), Value::string("r2")},
                                   {Value::integer(30), Value::string("u3")},
                                   {Value::integer(4), Value::string("r4")},
                                   {Value::integer(6), Value::string("too l")},
                                   {Value::integer(5), Value::string("a5")}};
    auto got = testutil::rowsOf(*Table::open(p));
    // dBase numbers read as numbers of their field's kind.
    for (auto& r : got)
      if (r[0].kind() == ValueKind::Float) r[0] = Value::integer(static_cast<int64_t>(r[0].asFloat()));
    EXPECT_EQ(got, want);
    EXPECT_EQ(testutil::rowsOf(*t).size(), 5u);
  }
}
