#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <thread>

#include "runtime/tables/fileio.h"
#include "runtime/tables/table.h"
#include "runtime/tables/tests/helpers.h"
#include "runtime/text/datetime.h"

using namespace rt::tables;
using testutil::TempDir;
using testutil::day;
using testutil::errorOf;

namespace {

std::string pxcheck(const std::string& db, const std::string& mb = {}) {
  int st = 0;
  std::vector<std::string> argv = {PXCHECK_EXE, db};
  if (!mb.empty()) argv.push_back(mb);
  std::string out = testutil::run(argv, &st);
  return st == 0 ? out : "pxcheck failed: " + out;
}

// Walks a Paradox file's block chain from the header's first block: every
// block's previous link names the block before it (0 for the first), and
// the header's last block is the one the chain ends at. The failure, or
// empty.
std::string backLinksFault(const std::string& path) {
  const std::string f = testutil::readAll(path);
  auto u16 = [&](std::size_t at) {
    return static_cast<int>(static_cast<unsigned char>(f[at]) | (static_cast<unsigned char>(f[at + 1]) << 8));
  };
  const int headerSize = u16(2), blockSize = static_cast<unsigned char>(f[5]) * 1024;
  int prev = 0;
  int steps = 0;
  for (int b = u16(0x0E); b != 0; b = u16(static_cast<std::size_t>(headerSize + (b - 1) * blockSize))) {
    const std::size_t at = static_cast<std::size_t>(headerSize + (b - 1) * blockSize);
    if (at + 6 > f.size() || ++steps > 65535) return "block " + std::to_string(b) + " outside the file or a loop";
    if (u16(at + 2) != prev)
      return "block " + std::to_string(b) + " links back to " + std::to_string(u16(at + 2)) + ", not " + std::to_string(prev);
    prev = b;
  }
  if (u16(0x10) != prev) return "the header's last block is " + std::to_string(u16(0x10)) + ", not " + std::to_string(prev);
  return {};
}

}  // namespace

// Every table of the shared Paradox test data, versions 3.0 to 7.
TEST(ParadoxRead, SharedFiles) {
  struct Case {
    const char* file;
    int64_t rows;
    int fields;
    int keys;
  };
  const Case cases[] = {
      {"db/AREACODE.DB", 135, 4, 1}, {"db/CUSTOMER.DB", 20, 10, 1},  {"db/DECIMAL.DB", 9, 1, 0},
      {"db/HERCULES.DB", 20, 2, 1},  {"db/ORDERS.DB", 224, 11, 1},    {"v3/AREACODE.DB", 239, 6, 0},
      {"fields/bcd.db", 3, 3, 0},    {"fields/bytes.db", 1, 1, 0},    {"fields/date35.db", 3, 1, 0},
      {"fields/date4.db", 3, 1, 0},  {"fields/date5.db", 3, 2, 0},    {"fields/date7.db", 5, 2, 0},
      {"fields/fmemo.db", 2, 2, 1},  {"fields/graphic.db", 3, 3, 1},  {"fields/graphic240.db", 1, 2, 1},
      {"fields/logical.db", 4, 1, 0}, {"fields/long.db", 3, 2, 1},    {"fields/memo.db", 2, 2, 1},
      {"fields/ole.db", 1, 2, 1},    {"fields/time.db", 3, 1, 0},     {"fields/timestamp.db", 2, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto t = Table::open(testutil::testdata(std::string("paradox/") + c.file));
    EXPECT_EQ(t->format(), Format::Paradox);
    EXPECT_EQ(t->recordCount(), c.rows);
    EXPECT_EQ(static_cast<int>(t->fields().size()), c.fields);
    EXPECT_EQ(t->keyFieldCount(), c.keys);
    EXPECT_EQ(static_cast<int64_t>(testutil::rowsOf(*t).size()), c.rows);
  }
}

TEST(ParadoxRead, FieldTypesAndValues) {
  auto open = [](const std::string& f) { return Table::open(testutil::testdata("paradox/" + f)); };
  EXPECT_EQ(open("fields/date7.db")->read(0), (Record{Value::date(day(2018, 1, 1)), Value::time(36000000)}));
  EXPECT_EQ(open("fields/date35.db")->read(1)[0], Value::date(day(2018, 2, 1)));
  EXPECT_EQ(testutil::rowsOf(*open("fields/time.db")),
            (std::vector<Record>{{Value::time(3601000)}, {Value::null()}, {Value::time(10803000)}}));
  auto ts = open("fields/timestamp.db")->read(1)[0];
  EXPECT_NEAR(ts.asDateTime(), day(2020, 2, 1) + 3601.0 / 86400, 1e-9);
  EXPECT_EQ(testutil::rowsOf(*open("fields/logical.db"))[1][0], Value::logical(false));
  EXPECT_EQ(testutil::rowsOf(*open("fields/long.db"))[2], (Record{Value::integer(3), Value::null()}));
  auto bcd = testutil::rowsOf(*open("fields/bcd.db"));
  EXPECT_EQ(bcd[0], (Record{Value::real(1.23), Value::real(1), Value::real(0.123)}));
  EXPECT_EQ(bcd[1][0], Value::real(-1.23));
  EXPECT_EQ(open("fields/bcd.db")->fields()[0], (FieldDef{"A", FieldType::Bcd, 32, 2}));
  EXPECT_EQ(open("fields/bytes.db")->read(0)[0].asBytes().substr(0, 4), std::string("1\0002\000", 4));
  auto dec = testutil::rowsOf(*open("db/DECIMAL.DB"));
  EXPECT_EQ(dec[0][0], Value::real(-200));

  // Memo: a short one in the record, a long one in a sub-allocated block of
  // the .MB file.
  auto memo = testutil::rowsOf(*open("fields/memo.db"));
  EXPECT_EQ(memo[0][1].asString().size(), 555u);
  EXPECT_EQ(memo[0][1].asString().substr(0, 12), "012345678900");
  EXPECT_EQ(memo[1][1], Value::string("01234567890\n"));
  // Graphic: a block of its own, the picture without its 8-byte prefix.
  auto g = open("fields/graphic.db")->read(0)[1].asBytes();
  EXPECT_EQ(g.size(), 20078u);
  EXPECT_EQ(g.substr(0, 2), "BM");
  EXPECT_EQ(open("fields/ole.db")->read(0)[1].kind(), ValueKind::Bytes);
  EXPECT_EQ(open("fields/fmemo.db")->read(0)[1].kind(), ValueKind::String);

  auto cust = open("db/CUSTOMER.DB");
  EXPECT_EQ(cust->fields()[0], (FieldDef{"CustNo", FieldType::AutoInc, 4, 0}));
  EXPECT_EQ(cust->fields()[8], (FieldDef{"Comments", FieldType::Memo, 100, 0}));
  EXPECT_EQ(cust->fieldIndex("custno"), 0);
  EXPECT_EQ(cust->read(0)[8], Value::string("Small comment (less 100 symbols)"));
  EXPECT_EQ(cust->codePage(), rt::text::CodePage::CP1252);
}

// Keyed tables come in key order, with their primary index beside them or
// without it.
TEST(ParadoxRead, KeyedTablesInKeyOrder) {
  TempDir dir;
  const std::string withoutIndex = testutil::copyIn(dir, "paradox/db/ORDERS.DB");
  for (const std::string& f : {testutil::testdata("paradox/db/ORDERS.DB"), testutil::testdata("paradox/db/CUSTOMER.DB"),
                               testutil::testdata("paradox/db/AREACODE.DB"), withoutIndex}) {
    SCOPED_TRACE(f);
    auto rows = testutil::rowsOf(*Table::open(f));
    EXPECT_GT(rows.size(), 10u);
    for (std::size_t i = 1; i < rows.size(); ++i) {
      const Value& a = rows[i - 1][0];
      const Value& b = rows[i][0];
      if (a.kind() == ValueKind::String) EXPECT_LT(a.asString(), b.asString());
      else if (a.kind() == ValueKind::Float) EXPECT_LT(a.asFloat(), b.asFloat());
      else EXPECT_LT(a.asInteger(), b.asInteger());
    }
  }
}

std::vector<FieldDef> paradoxFields() {
  return {{"NAME", FieldType::String, 255, 0}, {"QTY", FieldType::Float, 0, 0},    {"S", FieldType::SmallInt, 0, 0},
          {"L", FieldType::Integer, 0, 0},     {"BORN", FieldType::Date, 0, 0},    {"OK", FieldType::Logical, 0, 0},
          {"NOTE", FieldType::Memo, 20, 0},     {"ONE", FieldType::Memo, 1, 0}};
}

TEST(ParadoxWrite, CreateAppendAndPxlibReads) {
  TempDir dir;
  const std::string p = dir / "new.db";
  Table::create(p, paradoxFields());
  EXPECT_TRUE(Table::exists(dir / "new.mb"));
  const std::string longMemo(5000, 'x');
  {
    auto t = Table::open(p, OpenMode::ReadWrite);
    EXPECT_EQ(t->codePage(), rt::text::CodePage::CP866);  // the "db866ru0" driver
    t->append({Value::string("Київ"), Value::real(-12.25), Value::integer(-7), Value::integer(100000),
               Value::date(day(2024, 2, 29)), Value::logical(true), Value::string("short"), Value::string("z")});
    t->append({Value::null(), Value::null(), Value::null(), Value::null(), Value::null(), Value::null(),
               Value::string(longMemo), Value::string("longer than one")});
    t->append({Value::string("a"), Value::real(0.5), Value::integer(0), Value::integer(0), Value::null(),
               Value::logical(false), Value::string(""), Value::null()});
  }
  auto t = Table::open(p);
  auto rows = testutil::rowsOf(*t);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (Record{Value::string("Київ"), Value::real(-12.25), Value::integer(-7), Value::integer(100000),
                             Value::date(day(2024, 2, 29)), Value::logical(true), Value::string("short"),
                             Value::string("z")}));
  EXPECT_EQ(rows[1], (Record{Value::null(), Value::null(), Value::null(), Value::null(), Value::null(), Value::null(),
                             Value::string(longMemo), Value::string("longer than one")}));
  EXPECT_EQ(rows[2][6], Value::null());
  EXPECT_EQ(rows[2][2], Value::integer(0));  // zero is not blank
  EXPECT_EQ(Table::readFields(p)[6], (FieldDef{"NOTE", FieldType::Memo, 20, 0}));

  // pxlib, an independent reader, with the blob file and without it (then
  // memos longer than their in-record part show as <blob>). Its own notion
  // of blank differs for numbers and dates.
  const std::string head = "NAME:1:255,QTY:6:8,S:3:2,L:4:4,BORN:2:4,OK:9:1,NOTE:12:30,ONE:12:11\n"
                           "\x8A\xA8\xF5\xA2|-12.25|-7|100000|" + std::to_string(day(2024, 2, 29) + 693594) +
                           "|1|short|z\n";
  const std::string last = "a|0.5|0|0|-2147483648|0|NULL|NULL\n";
  EXPECT_EQ(pxcheck(p), head + "NULL|0|NULL|-2147483648|-2147483648|NULL|<blob>|<blob>\n" + last);
  EXPECT_EQ(pxcheck(p, dir / "new.mb"),
            head + "NULL|0|NULL|-2147483648|-2147483648|NULL|" + longMemo + "|longer than one\n" + last);
}

// A table that pxlib wrote, read here; a row appended here, read by pxlib.
TEST(ParadoxWrite, ReadsAndAppendsToWhatPxlibWrites) {
  TempDir dir;
  const std::string p = dir / "PX.DB";
  int st = -1;
  testutil::run({PXWRITE_EXE, p, dir / "PX.MB"}, &st);
  ASSERT_EQ(st, 0);
  const std::string memo(3000, 'm');
  {
    auto t = Table::open(p, OpenMode::ReadWrite);
    EXPECT_EQ(t->codePage(), rt::text::CodePage::CP866);
    EXPECT_EQ(t->fields()[6], (FieldDef{"NOTE", FieldType::Memo, 10, 0}));
    auto rows = testutil::rowsOf(*t);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (Record{Value::string("Київ"), Value::real(-12.25), Value::integer(-7), Value::integer(100000),
                               Value::date(day(2024, 2, 29)), Value::logical(true), Value::string(memo)}));
    EXPECT_EQ(rows[1], Record(7));
    EXPECT_EQ(rows[2], (Record{Value::string("a"), Value::real(0.5), Value::integer(0), Value::null(), Value::null(),
                               Value::logical(false), Value::string("short")}));
    t->append({Value::string("новий"), Value::real(3000), Value::null(), Value::integer(-1), Value::null(),
               Value::null(), Value::string(std::string(400, 'n'))});
  }
  const std::string out = pxcheck(p, dir / "PX.MB");
  EXPECT_NE(out.find("\n\xAD\xAE\xA2\xA8\xA9|3000|NULL|-1|-2147483648|NULL|" + std::string(400, 'n') + "\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("|1|" + memo + "\n"), std::string::npos);
}

// Memos replaced by updates or gone with their rows leave their blocks free,
// and later memos take them: the blob file stops growing with every update
// of the same memos. Every row reads back whole, here and through pxlib.
TEST(ParadoxWrite, ReplacedMemosFreeTheirBlocksForLaterOnes) {
  TempDir dir;
  const std::string p = dir / "memos.DB", mb = dir / "memos.MB";
  Table::create(p, {{"N", FieldType::Integer, 0, 0}, {"M", FieldType::Memo, 10, 0}});
  constexpr int kRows = 200;
  const auto memo = [](char c, int i) { return std::string(100 + i % 7, c) + std::to_string(i); };
  auto t = Table::open(p, OpenMode::ReadWrite);
  for (int i = 0; i < kRows; ++i) t->append({Value::integer(i), Value::string(memo('a', i))});
  const auto sizeOf = [&] { return std::filesystem::file_size(mb); };
  const auto updateAll = [&](char c) {
    auto w = t->beginWrites();
    for (int i = 0; i < static_cast<int>(w->startCount()); ++i) w->update(i, {Value::integer(i), Value::string(memo(c, i))});
    w->commit();
  };
  const auto grown = sizeOf();
  updateAll('b');  // the new memos go past the end; the old blocks are freed once written
  const auto twice = sizeOf();
  EXPECT_GE(twice, grown + kRows * 4096 - 4096);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  updateAll('c');  // into the blocks freed a while ago
  EXPECT_EQ(sizeOf(), twice);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  t->update(5, {Value::integer(5), Value::string(memo('d', 5))});  // one row in place
  t->removeRow(7);
  EXPECT_EQ(sizeOf(), twice);
  t.reset();
  // Another handle finds the free blocks in the file.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  auto again = Table::open(p, OpenMode::ReadWrite);
  (void)again->recordCount();
  {
    auto w = again->beginWrites();
    for (int i = 0; i < 50; ++i) w->append({Value::integer(1000 + i), Value::string(memo('e', i))});
    w->commit();
  }
  EXPECT_EQ(sizeOf(), twice);
  std::string expected;
  std::vector<Record> want;
  for (int i = 0; i < kRows; ++i) {
    if (i == 7) continue;
    want.push_back({Value::integer(i), Value::string(memo(i == 5 ? 'd' : 'c', i))});
  }
  for (int i = 0; i < 50; ++i) want.push_back({Value::integer(1000 + i), Value::string(memo('e', i))});
  for (const Record& r : want) expected += std::to_string(r[0].asInteger()) + "|" + r[1].asString() + "\n";
  EXPECT_EQ(testutil::rowsOf(*again), want);
  EXPECT_EQ(pxcheck(p, mb).substr(pxcheck(p, mb).find('\n') + 1), expected);
}

// Inserts, deletes and updates across block boundaries keep the physical
// order that callers rely on; pack and empty rewrite the file.
TEST(ParadoxWrite, InsertDeleteUpdateKeepOrder) {
  TempDir dir;
  const std::string p = dir / "order.DB";
  Table::create(p, {{"N", FieldType::Integer, 0, 0}, {"PAD", FieldType::String, 200, 0}, {"M", FieldType::Memo, 10, 0}});
  EXPECT_TRUE(Table::exists(dir / "order.MB"));
  auto t = Table::open(p, OpenMode::ReadWrite);
  std::vector<int64_t> model;
  std::mt19937 rng(7);
  int next = 0;
  auto row = [](int64_t n) {
    return Record{Value::integer(n), Value::string("p" + std::to_string(n)),
                  n % 40 ? Value::string(std::string(static_cast<std::size_t>(n % 40), 'm')) : Value::null()};
  };
  for (int step = 0; step < 400; ++step) {
    int op = static_cast<int>(rng() % 10);
    if (model.empty() || op < 4) {
      t->append(row(next));
      model.push_back(next++);
    } else if (op < 7) {
      auto at = static_cast<int64_t>(rng() % (model.size() + 1));
      t->insert(at, row(next));
      model.insert(model.begin() + at, next++);
    } else if (op < 9) {
      auto at = static_cast<int64_t>(rng() % model.size());
      t->removeRow(at);
      model.erase(model.begin() + at);
    } else {
      auto at = static_cast<int64_t>(rng() % model.size());
      t->update(at, row(next));
      model[static_cast<std::size_t>(at)] = next++;
    }
    ASSERT_EQ(backLinksFault(p), "") << "after step " << step;
  }
  auto check = [&](Table& tab) {
    auto rows = testutil::rowsOf(tab);
    ASSERT_EQ(rows.size(), model.size());
    for (std::size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(rows[i], row(model[i])) << i;
    ASSERT_EQ(tab.recordCount(), static_cast<int64_t>(model.size()));
    if (!model.empty()) {
      ASSERT_EQ(tab.read(static_cast<int64_t>(model.size()) - 1), row(model.back()));
    }
    ASSERT_EQ(backLinksFault(p), "");
  };
  check(*t);
  auto fresh = Table::open(p);
  check(*fresh);
  // pxlib follows the same chain and finds the same blobs, before and
  // after the pack has rewritten the blob file.
  auto pxlibRows = [&] {
    std::string want = "N:4:4,PAD:1:200,M:12:20\n";
    for (int64_t n : model)
      want += std::to_string(n) + "|p" + std::to_string(n) + "|" +
              (n % 40 ? std::string(static_cast<std::size_t>(n % 40), 'm') : "NULL") + "\n";
    return want;
  };
  EXPECT_EQ(pxcheck(p, dir / "order.MB"), pxlibRows());
  t->pack();
  check(*t);
  check(*fresh);
  EXPECT_EQ(pxcheck(p, dir / "order.MB"), pxlibRows());
  EXPECT_EQ(testutil::readAll(p).size(), 2048u + (model.size() + 8) / 9 * 2048);  // 9 records of 224 bytes a block
  t->removeAllRows();
  model.clear();
  check(*fresh);
  t->append(row(1));
  model.push_back(1);
  check(*fresh);
}

TEST(ParadoxWrite, RefusalsAndLimits) {
  TempDir dir;
  const std::string p = dir / "t.db";
  EXPECT_EQ(errorOf([&] { Table::create(p, {{"A", FieldType::String, 256, 0}}); }),
            p + ": field A: Alpha fields hold 1 to 255 characters");
  testutil::writeAll(dir / "t.PX", "old primary index");
  testutil::writeAll(dir / "T.X02", "old secondary index");
  testutil::writeAll(dir / "t.val", "old checks");
  testutil::writeAll(dir / "tt.px", "another table's");
  Table::create(p, {{"M", FieldType::Memo, 500, 0}});  // larger sizes get the largest allowed
  EXPECT_EQ(Table::readFields(p)[0].size, 240);
  EXPECT_FALSE(Table::exists(dir / "t.PX"));
  EXPECT_FALSE(Table::exists(dir / "T.X02"));
  EXPECT_FALSE(Table::exists(dir / "t.val"));
  EXPECT_TRUE(Table::exists(dir / "tt.px"));
  auto keyed = testutil::copyIn(dir, "paradox/fields/long.db");
  testutil::copyIn(dir, "paradox/fields/long.px");
  auto k = Table::open(keyed, OpenMode::ReadWrite);
  EXPECT_EQ(errorOf([&] { k->append({Value::null(), Value::integer(1)}); }),
            keyed + ": adding or deleting rows of a keyed table is not supported");
  k->update(2, {Value::integer(3), Value::integer(33)});  // a non-key field
  EXPECT_EQ(k->read(2)[1], Value::integer(33));
  EXPECT_EQ(errorOf([&] { k->update(2, {Value::integer(9), Value::integer(33)}); }),
            keyed + ": changing the key of a keyed table is not supported");
  auto ro = Table::open(keyed);
  EXPECT_EQ(errorOf([&] { ro->update(0, {Value::null(), Value::null()}); }), keyed + ": the table is open read-only");
}

TEST(ParadoxBadInput, DamagedFiles) {
  TempDir dir;
  const std::string good = testutil::copyIn(dir, "paradox/fields/long.db");
  const std::string bytes = testutil::readAll(good);
  struct Case {
    const char* what;
    std::string data;
    std::string message;
  };
  auto patch = [&](std::size_t at, std::string with) {
    std::string b = bytes;
    b.replace(at, with.size(), with);
    return b;
  };
  const Case cases[] = {
      {"empty", "", "the file is empty"},
      {"short", bytes.substr(0, 0x40), "the file is truncated (header past its end)"},
      {"noblocks", bytes.substr(0, 0x800), "damaged block chain (block 1 lies outside the file)"},
      {"type", patch(4, "\x01"), "an index file, not a table (file type 1)"},
      {"version", patch(0x39, "\x2A"), "not a Paradox table (unknown file version 42)"},
      {"fields", patch(0, std::string("\x09\x00", 2)), "damaged header (fields of 8 bytes in records of 9)"},
      {"chain", patch(0x800, std::string("\x01\x00", 2)), "damaged block chain (block 1 links back)"},
      {"count", patch(0x804, std::string("\x00\x7f", 2)), "damaged block 1 (more records than fit)"},
  };
  for (const auto& c : cases) {
    const std::string path = dir / (std::string(c.what) + ".db");
    testutil::writeAll(path, c.data);
    EXPECT_EQ(errorOf([&] { Table::open(path)->recordCount(); }), path + ": " + c.message) << c.what;
    // A scan of a handle that has not read the chain walks it with the
    // same checks.
    EXPECT_EQ(errorOf([&] {
                auto t = Table::open(path);
                auto rows = t->rows({});
                while (rows->next()) {
                }
              }),
              path + ": " + c.message)
        << c.what;
  }
  // A blob pointer past the end of the .MB file.
  const std::string m = dir / "m.db";
  Table::create(m, {{"M", FieldType::Memo, 1, 0}});
  Table::open(m, OpenMode::ReadWrite)->append({Value::string("a longer memo")});
  std::string mb = testutil::readAll(dir / "m.mb");
  testutil::writeAll(dir / "m.mb", mb.substr(0, 4096));
  EXPECT_EQ(errorOf([&] { Table::open(m)->read(0); }), m + ": field M: blob at 4096 lies outside the blob file m.mb");
  // Without its blob file the table opens; the memo names the missing file
  // when read, and an append that needs the blob file fails the same way.
  std::filesystem::remove(dir / "m.mb");
  auto t = Table::open(m, OpenMode::ReadWrite);
  EXPECT_EQ(t->recordCount(), 1);
  EXPECT_EQ(errorOf([&] { t->read(0); }), m + ": the blob file m.mb is missing");
  EXPECT_EQ(errorOf([&] { t->append({Value::string("longer than its part in the record")}); }),
            m + ": the blob file m.mb is missing");
  EXPECT_EQ(t->recordCount(), 1);
  t->append({Value::string("a")});  // held in the record
  EXPECT_EQ(t->read(1), (Record{Value::string("a")}));
}

// A chain that lost or gained blocks (one byte of a pointer or a count
// damaged) is a damaged table: every read fails naming the file, and no
// write goes over rows that could not be read.
TEST(ParadoxBadInput, DamagedChainsAreRefusedAndNeverWritten) {
  TempDir dir;
  const std::string good = dir / "good.db";
  Table::create(good, {{"N", FieldType::Integer, 0, 0}, {"PAD", FieldType::String, 100, 0}});
  {
    auto t = Table::open(good, OpenMode::ReadWrite);
    auto w = t->beginWrites();
    for (int i = 0; i < 200; ++i) w->append({Value::integer(i), Value::string("p")});
    w->commit();
  }
  const std::string bytes = testutil::readAll(good);
  const std::size_t header = static_cast<unsigned char>(bytes[2]) | (static_cast<unsigned char>(bytes[3]) << 8);
  const std::size_t block = 2048;
  auto patch = [&](std::size_t at, std::string with) {
    std::string b = bytes;
    b.replace(at, with.size(), with);
    return b;
  };
  struct Case {
    const char* what;
    std::string data;
    std::string message;
  };
  const Case cases[] = {
      {"first block", patch(0x0E, std::string("\x05", 1)), "damaged block chain (124 rows in the chain, the header counts 200)"},
      {"next outside", patch(header, std::string("\xE7\x03", 2)), "damaged block chain (block 999 lies outside the file)"},
      {"loop", patch(header + 2 * block, std::string("\x02", 1)), "damaged block chain (block 2 links back)"},
      {"more rows", patch(6, std::string("\x10", 1)), "damaged block chain (200 rows in the chain, the header counts 16)"},
      {"fewer in a block", patch(header + 4, std::string("\x00\x00", 2)),
       "damaged block chain (182 rows in the chain, the header counts 200)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir / "bad.db";
    testutil::writeAll(path, c.data);
    EXPECT_EQ(errorOf([&] { Table::open(path)->recordCount(); }), path + ": " + c.message);
    EXPECT_EQ(errorOf([&] {
                auto t = Table::open(path);
                auto rows = t->rows({});
                while (rows->next()) {
                }
              }),
              path + ": " + c.message);
    EXPECT_NE(errorOf([&] { Table::open(path, OpenMode::ReadWrite)->append({Value::integer(1), Value::string("x")}); }), "");
    EXPECT_NE(errorOf([&] { Table::open(path, OpenMode::ReadWrite)->beginWrites(); }), "");
    EXPECT_EQ(testutil::readAll(path), c.data);
  }
}

TEST(ParadoxCoherence, HandlesAndKilledWriter) {
  TempDir dir;
  const std::string p = dir / "c.db";
  Table::create(p, {{"N", FieldType::Integer, 0, 0}, {"M", FieldType::Memo, 10, 0}});
  auto a = Table::open(p, OpenMode::ReadWrite);
  auto b = Table::open(p);
  a->append({Value::integer(1), Value::null()});
  EXPECT_EQ(b->recordCount(), 1);
  a->insert(0, {Value::integer(0), Value::null()});
  EXPECT_EQ(b->read(0)[0], Value::integer(0));
  a->removeAllRows();
  EXPECT_EQ(b->recordCount(), 0);

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    auto t = Table::open(p, OpenMode::ReadWrite);
    for (int i = 0;; ++i) {
      t->append({Value::integer(i), Value::string(std::string(static_cast<std::size_t>(i % 300), 'q'))});
      int64_t done = i + 1;
      if (::write(fds[1], &done, sizeof done) != sizeof done) ::_exit(1);
    }
  }
  ::close(fds[1]);
  ::usleep(40000);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  int64_t last = 0, v;
  while (::read(fds[0], &v, sizeof v) == sizeof v) last = v;
  ::close(fds[0]);
  auto t = Table::open(p);
  auto rows = testutil::rowsOf(*t);
  EXPECT_GE(static_cast<int64_t>(rows.size()), last);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i][0], Value::integer(static_cast<int64_t>(i)));
    ASSERT_EQ(rows[i][1].isNull() ? 0u : rows[i][1].asString().size(), i % 300);
  }
}

// Text that the file's code page cannot hold is refused, not stored as '?',
// and the row is not written; the refusal names the characters, each once.
TEST(TableWrite, TextTheCodePageCannotHoldIsRefused) {
  TempDir dir;
  struct Case {
    std::string file;
    rt::text::CodePage cp;
    const char* text;
    const char* codePage;
    const char* refused;
  };
  const Case cases[] = {{dir / "t.db", rt::text::CodePage::CP866, "Ґанок «Ліс» і ліс", "cp866", "і"},
                        {dir / "t.dbf", rt::text::CodePage::CP1251, "Ωmega ≈ Ω", "cp1251", "Ω ≈"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Table::create(c.file, {{"NAME", FieldType::String, 20, 0}, {"NOTE", FieldType::Memo, 10, 0}}, {c.cp});
    auto t = Table::open(c.file, OpenMode::ReadWrite);
    const std::string why =
        std::string(": the text has characters that code page ") + c.codePage + " cannot hold: " + c.refused;
    EXPECT_EQ(errorOf([&] { t->append({Value::string(c.text), Value::null()}); }), c.file + ": field NAME" + why);
    EXPECT_EQ(errorOf([&] { t->append({Value::string("ok"), Value::string(c.text)}); }), c.file + ": field NOTE" + why);
    EXPECT_EQ(t->recordCount(), 0);
    t->append({Value::string("Київ"), Value::string("їжак")});
    EXPECT_EQ(errorOf([&] { t->update(0, {Value::string(c.text), Value::null()}); }), c.file + ": field NAME" + why);
    EXPECT_EQ(t->read(0), (Record{Value::string("Київ"), Value::string("їжак")}));
  }
}

// Killing a loop of inserts and deletes near the start of the table loses
// and doubles no row of those already there.
TEST(ParadoxCrash, KilledInsertAndDeleteLoop) {
  TempDir dir;
  const std::string p = dir / "insert.db";
  Table::create(p, {{"N", FieldType::Integer, 0, 0}, {"PAD", FieldType::String, 100, 0}});
  {
    auto t = Table::open(p, OpenMode::ReadWrite);
    for (int i = 0; i < 200; ++i) t->append({Value::integer(i), Value::string("p")});
  }
  for (int round = 0; round < 4; ++round) {
    pid_t pid = ::fork();
    if (pid == 0) {
      auto t = Table::open(p, OpenMode::ReadWrite);
      for (int i = 1;; ++i) {
        t->insert(i % 3, {Value::integer(-i), Value::string("n")});
        if (i % 2 == 0 && t->read(0)[0].asInteger() < 0) t->removeRow(0);
      }
    }
    ::usleep(5000 + round * 7000);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    int64_t next = 0;
    Table::open(p)->scan([&](int64_t, const Record& r) {
      if (r[0].asInteger() >= 0) {
        EXPECT_EQ(r[0].asInteger(), next++);
      }
      return true;
    });
    EXPECT_EQ(next, 200);
  }
}

// A commit of several changes writes a new file beside the table: killed
// meanwhile it leaves that file, which the next writer of the table removes;
// one whose writer lives stays. The new file keeps the table's mode.
TEST(TableReplace, LeftoversOfAKilledCommitGoAndTheModeStays) {
  TempDir dir;
  for (const char* name : {"t.db", "t.dbf"}) {
    SCOPED_TRACE(name);
    const std::string p = dir / name;
    Table::create(p, {{"N", FieldType::Integer, 4, 0}, {"PAD", FieldType::String, 100, 0}});
    {
      auto t = Table::open(p, OpenMode::ReadWrite);
      for (int i = 0; i < 50; ++i) t->append({Value::integer(i), Value::string("p")});
    }
    ::chmod(p.c_str(), 0640);
    const auto temps = [&] {
      int n = 0;
      for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        n += e.path().filename().string().find(".tmp") != std::string::npos;
      return n;
    };
    int left = 0;
    for (int64_t k = 1; k < 40; ++k) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        rt::tables::detail::killBeforeWriteCall(k);
        auto t = Table::open(p, OpenMode::ReadWrite);
        auto w = t->beginWrites();
        w->update(1, {Value::integer(-1), Value::string("u")});
        w->removeRow(3);
        w->commit();
        ::_exit(0);
      }
      int status = 0;
      ::waitpid(pid, &status, 0);
      if (!WIFSIGNALED(status)) break;
      left += temps();
      Table::open(p, OpenMode::ReadWrite)->beginWrites()->commit();
      EXPECT_EQ(temps(), 0) << "kill point " << k;
    }
    EXPECT_GT(left, 0);  // some kill left a new file behind
    // A new file being written is no leftover.
    {
      rt::tables::detail::Replacement live(p);
      Table::open(p, OpenMode::ReadWrite)->beginWrites()->commit();
      EXPECT_EQ(temps(), 1);
    }
    {
      auto t = Table::open(p, OpenMode::ReadWrite);
      auto w = t->beginWrites();
      w->update(0, {Value::integer(7), Value::string("u")});
      w->update(2, {Value::integer(8), Value::string("u")});
      w->commit();
    }
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
  }
}

// A timestamp past the years -9999 to 9999 is a damaged value: reading it
// fails naming the field, never converting it.
TEST(ParadoxBadInput, ATimestampOutOfRangeIsRefused) {
  TempDir dir;
  const std::string p = dir / "ts.db";
  Table::create(p, {{"N", FieldType::Integer, 0, 0}, {"AT", FieldType::Timestamp, 0, 0}});
  Table::open(p, OpenMode::ReadWrite)->append({Value::integer(1), Value::dateTime(40000.5)});
  std::string bytes = testutil::readAll(p);
  const std::size_t header = static_cast<unsigned char>(bytes[2]) | (static_cast<unsigned char>(bytes[3]) << 8);
  for (const std::string& stored : {std::string("\xFF\xF0\x00\x00\x00\x00\x00\x00", 8),    // past the year 9999
                                    std::string("\xC3\x00\x00\x00\x00\x00\x00\x00", 8),    // 1e15 days
                                    std::string("\x01\xC8\x1B\xC3\x77\xFF\x8A\x63", 8)}) {  // -1e300 ms
    bytes.replace(header + 6 + 4, 8, stored);
    testutil::writeAll(p, bytes);
    EXPECT_EQ(errorOf([&] { Table::open(p)->read(0); }), p + ": field AT: damaged timestamp (past the years -9999 to 9999)");
  }
}

TEST(TableFields, LookupWithoutLetterCaseForCyrillicNames) {
  TempDir dir;
  for (const char* name : {"t.db", "t.dbf"}) {
    Table::create(dir / name, {{"Код", FieldType::Integer, 0, 0}, {"Назва", FieldType::String, 10, 0}});
    auto t = Table::open(dir / name);
    EXPECT_EQ(t->fieldIndex("НАЗВА"), 1) << name;
    EXPECT_EQ(t->fieldIndex("код"), 0) << name;
    EXPECT_EQ(t->fieldIndex("Назв"), -1) << name;
  }
}

// A field of a type the engine does not know: the table opens and its
// other fields read; asking for that field is an error, and the table
// takes no writes.
TEST(ParadoxRead, UnknownFieldType) {
  TempDir dir;
  const std::string p = dir / "odd.db";
  Table::create(p, {{"NAME", FieldType::String, 10, 0}, {"N", FieldType::Integer, 0, 0}});
  Table::open(p, OpenMode::ReadWrite)->append({Value::string("first"), Value::integer(7)});
  std::string bytes = testutil::readAll(p);
  bytes[0x78 + 2] = 0x30;  // N's type
  testutil::writeAll(p, bytes);
  auto t = Table::open(p, OpenMode::ReadWrite);
  EXPECT_EQ(t->fields()[1], (FieldDef{"N", FieldType::Bytes, 4, 0}));
  EXPECT_FALSE(t->canRead(1));
  const std::string why = "field N has an unknown type 0x30";
  EXPECT_EQ(errorOf([&] { t->read(0); }), p + ": " + why);
  EXPECT_EQ(t->readSelected(0, {true, false}), (Record{Value::string("first"), Value::null()}));
  EXPECT_EQ(errorOf([&] { t->append({Value::string("x"), Value::null()}); }), p + ": the table is read-only: " + why);
  EXPECT_EQ(errorOf([&] { t->removeAllRows(); }), p + ": the table is read-only: " + why);
  EXPECT_EQ(t->recordCount(), 1);
}


// A chain whose blocks are not in file order (rows inserted into full
// blocks take new blocks at the file's end): a scan of a fresh handle,
// which walks the chain as it reads, gives the rows in the order and with
// the indexes that reading row by row gives.
TEST(ParadoxRead, ScanWalksTheChain) {
  TempDir dir;
  const std::string p = dir / "chain.db";
  Table::create(p, {{"N", FieldType::Float, 8, 0}, {"S", FieldType::String, 40, 0}});
  {
    auto t = Table::open(p, OpenMode::ReadWrite);
    for (int i = 0; i < 300; ++i) t->append({Value::real(i), Value::string("row " + std::to_string(i))});
    for (int i = 0; i < 60; ++i) t->insert(10 + i * 4, {Value::real(1000 + i), Value::string("inserted")});
  }
  auto byRow = Table::open(p);
  const int64_t n = byRow->recordCount();
  ASSERT_EQ(n, 360);
  auto fresh = Table::open(p);
  auto rows = fresh->rows({});
  int64_t k = 0;
  while (rows->next()) {
    ASSERT_LT(k, n);
    EXPECT_EQ(rows->index(), k);
    const Record r = byRow->read(k);
    EXPECT_EQ(rows->value(0), r[0]) << k;
    EXPECT_EQ(rows->value(1), r[1]) << k;
    ++k;
  }
  EXPECT_EQ(k, n);
  EXPECT_EQ(byRow->read(10)[0], Value::real(1000));
}
