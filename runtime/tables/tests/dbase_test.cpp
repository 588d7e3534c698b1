#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstring>

#include "runtime/tables/table.h"
#include "runtime/tables/tests/helpers.h"
#include "runtime/text/datetime.h"

using namespace rt::tables;
using testutil::TempDir;
using testutil::day;
using testutil::errorOf;

namespace {

std::vector<FieldDef> sampleFields() {
  return {{"NAME", FieldType::String, 20, 0}, {"QTY", FieldType::Float, 10, 2}, {"BORN", FieldType::Date, 8, 0},
          {"OK", FieldType::Logical, 1, 0},   {"NOTE", FieldType::Memo, 10, 0}};
}

const std::string kPython = "/usr/bin/python3";

}  // namespace

// Every file of the shared dBase test data: read whole (rows marked deleted
// not counted), or refused with a
// message naming the file and the fault.
TEST(DBaseRead, SharedFiles) {
  struct Case {
    const char* file;
    int64_t rows;
    int fields;
  };
  const Case cases[] = {
      {"cp1251.dbf", 4, 2},    {"dbase_02.dbf", 9, 14},        {"dbase_03.dbf", 14, 31}, {"dbase_30.dbf", 34, 145},
      {"dbase_31.dbf", 77, 10}, {"dbase_32.dbf", 1, 1},        {"dbase_83.dbf", 67, 15}, {"dbase_8b.dbf", 10, 6},
      {"dbase_f5.dbf", 975, 59}, {"invalid_value.dbf", 2, 2}, {"memotest.dbf", 2, 3},   {"people.dbf", 2, 2},  // one row deleted
      {"polygon.dbf", 1, 0},    {"dbase_03_cyrillic.dbf", 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto t = Table::open(testutil::testdata(std::string("dbase/") + c.file));
    EXPECT_EQ(t->recordCount(), c.rows);
    EXPECT_EQ(static_cast<int>(t->fields().size()), c.fields);
    int64_t n = 0;
    t->scan([&](int64_t, const Record& r) {
      EXPECT_EQ(r.size(), t->fields().size());
      ++n;
      return true;
    });
    EXPECT_EQ(n, c.rows);
  }
  // Mazovia (code page 620) is no code page the system reads: the table
  // opens, its text that is not ASCII is refused.
  const std::string mazovia = testutil::testdata("dbase/mazovia.dbf");
  EXPECT_EQ(Table::open(mazovia)->recordCount(), 2);
  EXPECT_EQ(errorOf([&] { Table::open(mazovia)->scan([](int64_t, const Record&) { return true; }); }),
            mazovia + ": field A2: the text is in code page 620, which the system cannot read");
  // Without their memo files the tables open; a memo that is not blank
  // names the missing file when read.
  const std::string dir = testutil::testdata("dbase/");
  for (const auto& [file, memo] : {std::pair{"dbase_83_missing_memo", "dbase_83_missing_memo.dbt"},
                                   std::pair{"no_memofile", "no_memofile.fpt"}, std::pair{"dbase_8c", "dbase_8c.dbt"}}) {
    const std::string p = dir + file + ".dbf";
    EXPECT_EQ(errorOf([&] { Table::open(p)->read(0); }), p + ": the memo file " + memo + " is missing");
  }
  // Field definitions need no memo file.
  EXPECT_EQ(Table::readFields(dir + "dbase_8c.dbf").size(), 6u);
}

TEST(DBaseRead, Values) {
  auto t = Table::open(testutil::testdata("dbase/dbase_8b.dbf"));
  ASSERT_EQ(t->fieldIndex("numerical"), 1);
  Record r = t->read(0);
  EXPECT_EQ(r[0], Value::string("One"));
  EXPECT_EQ(r[1], Value::real(1));
  EXPECT_EQ(r[2], Value::date(day(1970, 1, 1)));
  EXPECT_EQ(r[3], Value::logical(true));
  EXPECT_EQ(r[5], Value::string("First memo\r\n"));  // dBase IV memo block layout
  EXPECT_EQ(t->fields()[4], (FieldDef{"FLOAT", FieldType::Float, 20, 18}));

  auto m = Table::open(testutil::testdata("dbase/dbase_83.dbf"));  // dBase III memo layout
  std::string memo = m->read(0)[11].asString();
  EXPECT_EQ(memo.substr(0, 24), "Our Original assortment.");

  auto c = Table::open(testutil::testdata("dbase/cp1251.dbf"));
  EXPECT_EQ(c->codePage(), rt::text::CodePage::CP1251);
  EXPECT_EQ(c->read(1)[1], Value::string("больничное"));
  EXPECT_EQ(c->read(1)[0], Value::real(2));

  auto f = Table::open(testutil::testdata("dbase/dbase_30.dbf"));  // FoxPro memo file
  EXPECT_EQ(f->read(0)[f->fieldIndex("CLASSES")].asString().substr(0, 13), "Domestic Life");

  auto inv = Table::open(testutil::testdata("dbase/invalid_value.dbf"));
  EXPECT_TRUE(inv->read(0)[1].isNull());  // a date that is no date reads as blank
}

TEST(DBaseWrite, CreateAppendReadBack) {
  TempDir dir;
  const std::string p = dir / "sample.dbf";
  Table::create(p, sampleFields());
  {
    auto t = Table::open(p, OpenMode::ReadWrite);
    t->append({Value::string("Київ"), Value::real(12.5), Value::date(day(2024, 2, 29)), Value::logical(true),
               Value::string("перший\r\nрядок")});
    t->append({Value::string(""), Value::null(), Value::null(), Value::null(), Value::string("")});
    t->append({Value::string("x"), Value::integer(-3), Value::null(), Value::logical(false), Value::null()});
    EXPECT_EQ(t->recordCount(), 3);
  }
  auto t = Table::open(p);
  EXPECT_EQ(t->codePage(), rt::text::CodePage::CP1251);
  EXPECT_EQ(t->read(0), (Record{Value::string("Київ"), Value::real(12.5), Value::date(day(2024, 2, 29)),
                                Value::logical(true), Value::string("перший\r\nрядок")}));
  EXPECT_EQ(t->read(1), (Record(5)));  // empty text written is null read
  EXPECT_EQ(t->read(2)[1], Value::real(-3));

  // File layout: version with memo, count, the end-of-file mark, a III+ memo.
  std::string bytes = testutil::readAll(p);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x83);
  EXPECT_EQ(static_cast<unsigned char>(bytes[4]), 3);
  EXPECT_EQ(static_cast<unsigned char>(bytes[29]), 0xC9);
  EXPECT_EQ(bytes.back(), '\x1A');
  EXPECT_EQ(bytes.size(), 32u * 6 + 1 + 3 * (1 + 20 + 10 + 8 + 1 + 10) + 1);

  // An independent reader: Python's dbf module.
  std::string out = testutil::run({kPython, "-c", "import dbf,sys\nt=dbf.Table(sys.argv[1])\nt.open()\nfor r in t: print(repr(tuple(r)))", p});
  EXPECT_EQ(out,
            "('Київ                ', 12.5, datetime.date(2024, 2, 29), True, 'перший\\r\\nрядок')\n"
            "('                    ', None, None, None, '')\n"
            "('x                   ', -3.0, None, False, '')\n");
}

TEST(DBaseWrite, ReadsWhatPythonDbfWrites) {
  TempDir dir;
  const std::string p = dir / "py.dbf";
  int st = 0;
  std::string out = testutil::run({kPython, "-c",
                                   "import dbf,datetime,sys\nt=dbf.Table(sys.argv[1], "
                                   "'NAME C(10); N N(8,3); D D; L L; M M', codepage='cp1251', dbf_type='db3')\n"
                                   "t.open(dbf.READ_WRITE)\nt.append(('Тест', 1.25, datetime.date(2001,2,3), True, "
                                   "'memo text'))\nt.append(('b', -7, None, False, ''))\nt.close()",
                                   p},
                                  &st);
  ASSERT_EQ(st, 0) << out;
  auto t = Table::open(p);
  ASSERT_EQ(t->recordCount(), 2);
  EXPECT_EQ(t->read(0), (Record{Value::string("Тест"), Value::real(1.25), Value::date(day(2001, 2, 3)),
                                Value::logical(true), Value::string("memo text")}));
  EXPECT_EQ(t->read(1)[1], Value::real(-7));
  EXPECT_TRUE(t->read(1)[2].isNull());
  // Appended here, read back there.
  Table::open(p, OpenMode::ReadWrite)
      ->append({Value::string("Ще"), Value::real(0.125), Value::null(), Value::null(), Value::string("more")});
  out = testutil::run({kPython, "-c", "import dbf,sys\nt=dbf.Table(sys.argv[1])\nt.open()\nfor r in t: print(repr((r[0].strip(), r[1], r[4])))", p});
  EXPECT_EQ(out, "('Тест', 1.25, 'memo text')\n('b', -7.0, '')\n('Ще', 0.125, 'more')\n");
}

TEST(DBaseWrite, UpdateDeletePackEmptyInsert) {
  TempDir dir;
  const std::string p = dir / "ops.DBF";
  Table::create(p, {{"N", FieldType::Float, 5, 0}, {"M", FieldType::Memo, 10, 0}});
  EXPECT_TRUE(testutil::readAll(dir / "ops.DBT").size() == 512);  // the memo file takes the main file's letter case
  auto t = Table::open(p, OpenMode::ReadWrite);
  for (int i = 0; i < 5; ++i) t->append({Value::real(i), Value::string("m" + std::to_string(i))});
  t->update(1, {Value::real(10), Value::string("changed")});
  t->removeRow(2);  // marks row 2 deleted
  EXPECT_EQ(t->recordCount(), 4);
  EXPECT_EQ(t->read(2)[0], Value::real(3));
  EXPECT_EQ(testutil::readAll(p).size(), 32u * 3 + 1 + 5u * 16 + 1);  // still in the file
  auto other = Table::open(p);
  EXPECT_EQ(other->recordCount(), 4);
  t->insert(1, {Value::real(7), Value::null()});
  auto values = [&](Table& tab) {
    std::vector<double> v;
    tab.scan([&](int64_t, const Record& r) {
      v.push_back(r[0].asFloat());
      return true;
    });
    return v;
  };
  EXPECT_EQ(values(*t), (std::vector<double>{0, 7, 10, 3, 4}));
  EXPECT_EQ(values(*other), (std::vector<double>{0, 7, 10, 3, 4}));  // another handle sees the insert
  EXPECT_EQ(other->read(3)[1], Value::string("m3"));
  t->pack();
  EXPECT_EQ(values(*t), (std::vector<double>{0, 7, 10, 3, 4}));
  EXPECT_EQ(testutil::readAll(p).size(), 32u * 3 + 1 + 5u * 16 + 1);
  EXPECT_EQ(t->read(2)[1], Value::string("changed"));
  t->removeAllRows();
  EXPECT_EQ(t->recordCount(), 0);
  t->append({Value::real(1), Value::string("again")});
  EXPECT_EQ(t->read(0)[1], Value::string("again"));
  EXPECT_EQ(errorOf([&] { t->read(5); }), p + ": row 5 out of range (1 rows)");
  EXPECT_EQ(errorOf([&] { t->append({Value::real(123456)}); }), p + ": a record of 1 values for a table of 2 fields");
  EXPECT_EQ(errorOf([&] { t->append({Value::real(123456), Value::null()}); }),
            p + ": field N: the value 123456 does not fit in 5 characters");
  EXPECT_EQ(errorOf([&] { t->append({Value::string("abc"), Value::null()}); }),
            p + ": field N: cannot store a text value in a Number field");
}

TEST(DBaseWrite, CreateReplacesFamilyAndRejectsBadDefinitions) {
  TempDir dir;
  const std::string p = dir / "t.dbf";
  Table::create(p, sampleFields());
  testutil::writeAll(dir / "t.mdx", "stale index");
  Table::create(p, {{"A", FieldType::String, 5, 0}});
  EXPECT_FALSE(Table::exists(dir / "t.mdx"));
  EXPECT_FALSE(Table::exists(dir / "t.dbt"));
  EXPECT_EQ(Table::readFields(p), (std::vector<FieldDef>{{"A", FieldType::String, 5, 0}}));
  EXPECT_EQ(errorOf([&] { Table::create(p, {{"LONGER_THAN_10", FieldType::String, 5, 0}}); }),
            p + ": field name LONGER_THAN_10 is longer than 10 characters");
  EXPECT_EQ(errorOf([&] { Table::create(p, {{"A", FieldType::String, 300, 0}}); }),
            p + ": field A: character fields hold 1 to 254 characters");
  EXPECT_EQ(errorOf([&] { Table::create(p, {{"A", FieldType::Time, 4, 0}}); }),
            p + ": field A: dBase tables here hold no Time fields");
  // The failed creations left the table as it was.
  EXPECT_EQ(Table::readFields(p).size(), 1u);
}

TEST(DBaseBadInput, DamagedFiles) {
  TempDir dir;
  const std::string good = testutil::copyIn(dir, "dbase/people.dbf");
  const std::string bytes = testutil::readAll(good);
  struct Case {
    const char* what;
    std::string data;
    std::string message;
  };
  std::string claims = bytes;
  claims[4] = 9;  // 9 rows claimed, 3 present
  std::string version = bytes;
  version[0] = 0x47;
  std::string header = bytes;
  header[8] = 0;
  header[9] = 0x10;  // header length past the end
  std::string fields = bytes;
  fields[10] = 5;  // records shorter than their fields
  const Case cases[] = {
      {"empty", "", "the file is empty"},
      {"truncated", bytes.substr(0, 20), "the file is truncated (header past its end)"},
      {"rows", claims, "the header claims 9 records, the file holds 3"},
      {"version", version, "not a dBase file (unknown version byte 0x47)"},
      {"header", header, "damaged header (header length 4096)"},
      {"fields", fields, "damaged header (fields of 25 bytes in records of 5)"},
  };
  for (const auto& c : cases) {
    const std::string p = dir / (std::string(c.what) + ".dbf");
    testutil::writeAll(p, c.data);
    EXPECT_EQ(errorOf([&] { Table::open(p); }), p + ": " + c.message) << c.what;
  }
  // A memo pointer past the end of the memo file.
  const std::string m = dir / "memo.dbf";
  Table::create(m, {{"M", FieldType::Memo, 10, 0}});
  {
    auto t = Table::open(m, OpenMode::ReadWrite);
    t->append({Value::string("x")});
  }
  std::string mb = testutil::readAll(m);
  std::size_t at = mb.size() - 11;  // the pointer of the only row
  mb.replace(at, 10, "       999");
  testutil::writeAll(m, mb);
  EXPECT_EQ(errorOf([&] { Table::open(m)->read(0); }), m + ": field M: memo block 999 lies outside the memo file");
}

TEST(DBaseCoherence, HandlesSeeEachOther) {
  TempDir dir;
  const std::string p = dir / "h.dbf";
  Table::create(p, {{"N", FieldType::Float, 5, 0}});
  auto a = Table::open(p, OpenMode::ReadWrite);
  auto b = Table::open(p);
  EXPECT_EQ(b->recordCount(), 0);
  uint64_t stamp = b->changeStamp();
  a->append({Value::real(1)});
  EXPECT_NE(b->changeStamp(), stamp);
  EXPECT_EQ(b->recordCount(), 1);
  a->removeRow(0);
  EXPECT_EQ(b->recordCount(), 0);
  a->append({Value::real(2)});
  a->pack();  // renames a new file over the old one
  EXPECT_EQ(b->recordCount(), 1);
  EXPECT_EQ(b->read(0)[0], Value::real(2));
  Table::create(p, {{"X", FieldType::String, 3, 0}});
  EXPECT_EQ(b->recordCount(), 0);
  // A writer whose file was replaced writes into the new one.
  a->append({Value::string("new")});
  EXPECT_EQ(Table::open(p)->read(0), (Record{Value::string("new")}));
}

// A writer killed in the middle of an append loop leaves a file that opens
// and holds every row whose append returned.
TEST(DBaseCrash, KilledAppendLoop) {
  TempDir dir;
  const std::string p = dir / "crash.dbf";
  Table::create(p, {{"N", FieldType::Float, 8, 0}, {"M", FieldType::Memo, 10, 0}});
  for (int round = 0; round < 3; ++round) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      auto t = Table::open(p, OpenMode::ReadWrite);
      for (int i = 0;; ++i) {
        t->append({Value::real(i), Value::string(std::string(static_cast<std::size_t>(i % 700), 'm'))});
        int64_t done = i + 1;
        if (::write(fds[1], &done, sizeof done) != sizeof done) ::_exit(1);
      }
    }
    ::close(fds[1]);
    ::usleep(20000 + round * 15000);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    int64_t last = 0, v;
    while (::read(fds[0], &v, sizeof v) == sizeof v) last = v;
    ::close(fds[0]);
    auto t = Table::open(p);
    int64_t n = t->recordCount();
    EXPECT_GE(n, last);
    int64_t k = 0;
    t->scan([&](int64_t, const Record& r) {
      EXPECT_EQ(r[0], Value::real(static_cast<double>(k)));
      if (k % 700) {
        EXPECT_EQ(r[1].asString().size(), static_cast<std::size_t>(k % 700));
      }
      ++k;
      return true;
    });
    EXPECT_EQ(k, n);
    auto w = Table::open(p, OpenMode::ReadWrite);
    w->removeAllRows();
  }
}

// Killing a loop of inserts before the last row loses and doubles no row.
TEST(DBaseCrash, KilledInsertLoop) {
  TempDir dir;
  const std::string p = dir / "insert.dbf";
  Table::create(p, {{"N", FieldType::Float, 8, 0}});
  {
    auto t = Table::open(p, OpenMode::ReadWrite);
    for (int i = 0; i < 3000; ++i) t->append({Value::real(i)});
  }
  for (int round = 0; round < 3; ++round) {
    pid_t pid = ::fork();
    if (pid == 0) {
      auto t = Table::open(p, OpenMode::ReadWrite);
      for (int i = 1;; ++i) t->insert(1, {Value::real(-i)});
    }
    ::usleep(15000 + round * 10000);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    int64_t next = 0;
    Table::open(p)->scan([&](int64_t, const Record& r) {
      if (r[0].asFloat() >= 0) {
        EXPECT_EQ(r[0].asFloat(), static_cast<double>(next++));
      }
      return true;
    });
    EXPECT_EQ(next, 3000);
  }
}

TEST(TableFamily, CopyRemoveExists) {
  TempDir dir;
  const std::string p = dir / "src.dbf";
  Table::create(p, sampleFields());
  Table::open(p, OpenMode::ReadWrite)->append({Value::string("a"), Value::null(), Value::null(), Value::null(), Value::string("memo")});
  Table::copy(p, dir / "DST.DBF", false);
  EXPECT_TRUE(Table::exists(dir / "DST.DBT"));
  EXPECT_EQ(Table::open(dir / "DST.DBF")->read(0)[4], Value::string("memo"));
  EXPECT_EQ(errorOf([&] { Table::copy(p, dir / "DST.DBF", false); }), dir / "DST.DBF" + ": the table already exists");
  Table::copy(p, dir / "DST.DBF", true);
  Table::removeFiles(dir / "dst.dbf");  // letter case of the family does not matter
  EXPECT_FALSE(Table::exists(dir / "DST.DBF"));
  EXPECT_FALSE(Table::exists(dir / "DST.DBT"));
  Table::removeFiles(dir / "missing.dbf");
  EXPECT_EQ(errorOf([&] { Table::open(dir / "missing.dbf"); }), dir / "missing.dbf" + ": the table does not exist");
}

namespace {

// A Visual FoxPro table of nullable fields NAME C(10), QTY I, PRICE N(8,2)
// and their _NullFlags; `flags` per row.
std::string foxProTable(const std::vector<std::pair<std::string, unsigned char>>& rows) {
  auto le = [](uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(v >> (8 * i));
    return s;
  };
  auto field = [&](const std::string& name, char type, int offset, int len, int dec, int flags) {
    std::string d = name + std::string(11 - name.size(), '\0');
    d += type;
    d += le(static_cast<uint32_t>(offset), 4);
    d += static_cast<char>(len);
    d += static_cast<char>(dec);
    d += static_cast<char>(flags);
    return d + std::string(13, '\0');
  };
  const int headerLen = 32 + 4 * 32 + 1 + 263, recordLen = 24;
  std::string h = std::string("\x30\x7C\x01\x01", 4) + le(static_cast<uint32_t>(rows.size()), 4) + le(headerLen, 2) +
                  le(recordLen, 2) + std::string(17, '\0') + "\x03" + std::string(2, '\0');
  h += field("NAME", 'C', 1, 10, 0, 2) + field("QTY", 'I', 11, 4, 0, 2) + field("PRICE", 'N', 15, 8, 2, 2) +
       field("_NullFlags", '0', 23, 1, 0, 5) + "\x0D" + std::string(263, '\0');
  for (const auto& [record, flags] : rows) h += " " + record + static_cast<char>(flags);
  return h + "\x1A";
}

std::string dbfRows(const std::string& path) {
  int st = -1;
  std::string out = testutil::run({kPython, TARSA_SOURCE_DIR "/runtime/tables/tests/dbf_rows.py", path}, &st);
  return st == 0 ? out : "dbf_rows.py failed: " + out;
}

}  // namespace

// Visual FoxPro's _NullFlags: a field whose bit is set is null whatever its
// bytes hold, and a null written sets the bit; Python's dbf module reads
// the same.
TEST(DBaseRead, VisualFoxProNullFlags) {
  TempDir dir;
  const std::string p = dir / "nulls.dbf";
  const std::string five("\x05\x00\x00\x00", 4), seven("\x07\x00\x00\x00", 4), zero(4, '\0');
  testutil::writeAll(p, foxProTable({{"abc       " + five + "   12.50", 0},
                                     {"def       " + seven + "    1.00", 7},
                                     {"xyz       " + zero + "    2.50", 2}}));
  {
    auto t = Table::open(p, OpenMode::ReadWrite);
    EXPECT_EQ(t->read(0), (Record{Value::string("abc"), Value::integer(5), Value::real(12.5)}));
    EXPECT_EQ(t->read(1), Record(3));
    EXPECT_EQ(t->read(2), (Record{Value::string("xyz"), Value::null(), Value::real(2.5)}));
    EXPECT_EQ(dbfRows(p), "abc|5|12.5\nNULL|NULL|NULL\nxyz|NULL|2.5\n");
    t->update(0, {Value::string("abc"), Value::null(), Value::real(12.5)});
    t->update(1, {Value::string("d"), Value::integer(0), Value::null()});
  }
  EXPECT_EQ(dbfRows(p), "abc|NULL|12.5\nd|0|NULL\nxyz|NULL|2.5\n");
  auto t = Table::open(p);
  EXPECT_EQ(t->read(0), (Record{Value::string("abc"), Value::null(), Value::real(12.5)}));
  EXPECT_EQ(t->read(1), (Record{Value::string("d"), Value::integer(0), Value::null()}));
}

// A field of a type the engine does not know: the table opens and its
// other fields read; asking for that field is an error, and the table
// takes no writes.
TEST(DBaseRead, UnknownFieldType) {
  TempDir dir;
  const std::string p = testutil::copyIn(dir, "corpus/yellowfeather__DbfDataReader/test/fixtures/FolderRoot.dbf");
  auto t = Table::open(p, OpenMode::ReadWrite);
  const int ts = t->fieldIndex("TS");
  ASSERT_EQ(ts, 9);
  EXPECT_FALSE(t->canRead(ts));
  EXPECT_TRUE(t->canRead(0));
  EXPECT_EQ(t->fields()[9], (FieldDef{"TS", FieldType::Bytes, 8, 0}));
  EXPECT_EQ(t->storedType(ts), "7");
  EXPECT_EQ(t->storedType(8), "B");
  const std::string why = "field TS has an unknown type '7'";
  EXPECT_EQ(errorOf([&] { t->read(0); }), p + ": " + why);
  EXPECT_EQ(errorOf([&] { t->scan([](int64_t, const Record&) { return true; }); }), p + ": " + why);
  FieldSet some(10, false);
  some[0] = some[8] = true;
  const Record r = t->readSelected(0, some);
  EXPECT_EQ(r[0], Value::string("C:"));
  EXPECT_EQ(r[1], Value::null());  // not asked for
  EXPECT_EQ(r[8].kind(), ValueKind::Float);
  const Record blank(10);
  EXPECT_EQ(errorOf([&] { t->append(blank); }), p + ": the table is read-only: " + why);
  EXPECT_EQ(errorOf([&] { t->update(0, blank); }), p + ": the table is read-only: " + why);
  EXPECT_EQ(errorOf([&] { t->removeRow(0); }), p + ": the table is read-only: " + why);
  EXPECT_EQ(errorOf([&] { t->pack(); }), p + ": the table is read-only: " + why);
  EXPECT_EQ(t->recordCount(), 9);
}

// A character field's decimals byte lengthens it only when the record
// length agrees (long character fields); else it is a stray byte.
TEST(DBaseRead, LongCharacterFieldsByTheRecordLength) {
  TempDir dir;
  const std::string p = dir / "long.dbf";
  Table::create(p, {{"A", FieldType::String, 10, 0}, {"B", FieldType::String, 4, 0}});
  Table::open(p, OpenMode::ReadWrite)->append({Value::string("first"), Value::string("b")});
  std::string bytes = testutil::readAll(p);
  bytes[32 + 17] = 1;  // A's decimals byte set
  testutil::writeAll(p, bytes);
  EXPECT_EQ(Table::open(p)->fields()[0].size, 10);
  EXPECT_EQ(Table::open(p)->read(0), (Record{Value::string("first"), Value::string("b")}));
  // With records 256 bytes longer the same byte is the high byte of A's
  // length.
  bytes[10] = static_cast<char>((1 + 266 + 4) & 0xFF);
  bytes[11] = static_cast<char>((1 + 266 + 4) >> 8);
  bytes.insert(32 + 2 * 32 + 1 + 1 + 10, std::string(256, ' '));
  testutil::writeAll(p, bytes);
  auto t = Table::open(p);
  EXPECT_EQ(t->fields()[0].size, 266);
  EXPECT_EQ(t->read(0), (Record{Value::string("first"), Value::string("b")}));
}


// Number fields read as the decimal text they hold, rounded once: the
// plain forms (sign, digits, point) and the others (a leading plus, a
// comma, an exponent, a point without digits after it, more digits than
// a double holds exactly) read alike, bit for bit.
TEST(DBaseRead, NumberTexts) {
  TempDir dir;
  const std::string p = dir / "numbers.dbf";
  Table::create(p, {{"V", FieldType::Float, 20, 0}});
  const std::vector<std::pair<std::string, std::string>> cases = {
      // text in the field, the text from_chars reads ("" is null)
      {"12.50", "12.50"}, {"-12.50", "-12.50"}, {"0", "0"}, {"-0", "-0"}, {"0.1", "0.1"},
      {"0.3", "0.3"}, {"123456789012345", "123456789012345"}, {"12345678901234.5", "12345678901234.5"},
      {"1234567890123456", "1234567890123456"}, {"9007199254740993", "9007199254740993"},
      {"0.000000000000001", "0.000000000000001"}, {"99999999.99", "99999999.99"}, {"+7.25", "7.25"},
      {"1,5", "1.5"}, {"1e3", "1e3"}, {"1.", "1."}, {".5", ".5"}, {"-", ""}, {"1.2.3", ""}, {"--1", ""},
  };
  {
    auto t = Table::open(p, OpenMode::ReadWrite);
    for (size_t i = 0; i < cases.size(); ++i) t->append({Value::real(0)});
  }
  std::string file = testutil::readAll(p);
  const size_t headerLen = static_cast<unsigned char>(file[8]) | static_cast<size_t>(static_cast<unsigned char>(file[9])) << 8;
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string& text = cases[i].first;
    file.replace(headerLen + i * 21 + 1, 20, std::string(20 - text.size(), ' ') + text);
  }
  testutil::writeAll(p, file);
  auto t = Table::open(p);
  auto rows = t->rows({true});
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].first);
    ASSERT_TRUE(rows->next());
    const Value& got = rows->value(0);
    EXPECT_EQ(got, t->read(static_cast<int64_t>(i))[0]);
    if (cases[i].second.empty()) {
      EXPECT_TRUE(got.isNull());
      continue;
    }
    double want = 0;
    const std::string& w = cases[i].second;
    ASSERT_EQ(std::from_chars(w.data(), w.data() + w.size(), want).ptr, w.data() + w.size());
    ASSERT_EQ(got.kind(), ValueKind::Float);
    const double d = got.asFloat();
    EXPECT_EQ(std::memcmp(&d, &want, sizeof d), 0) << d << " against " << want;
  }
}

// Numbers are stored as to_chars writes them in fixed notation with the
// field's decimals, right-aligned; whole numbers, fractions and the sign of
// zero alike ("-0" is stored as "0").
TEST(DBaseWrite, NumberTexts) {
  TempDir dir;
  const std::string p = dir / "written.dbf";
  Table::create(p, {{"A", FieldType::Float, 20, 0}, {"B", FieldType::Float, 20, 2}});
  const std::vector<double> values = {0, -0.0, 5, -5, 2.5, -1234, 999999999999999, -999999999999999, 1e15, 100000000000001, 0.125};
  {
    auto t = Table::open(p, OpenMode::ReadWrite);
    for (double v : values) t->append({Value::real(v), Value::real(v)});
  }
  const std::string file = testutil::readAll(p);
  const size_t headerLen = static_cast<unsigned char>(file[8]) | static_cast<size_t>(static_cast<unsigned char>(file[9])) << 8;
  for (size_t i = 0; i < values.size(); ++i) {
    for (int decimals : {0, 2}) {
      char buf[64];
      const auto res = std::to_chars(buf, buf + sizeof buf, values[i], std::chars_format::fixed, decimals);
      std::string want(buf, res.ptr);
      if (want.find_first_not_of("-0.") == std::string::npos && want[0] == '-') want.erase(0, 1);
      const std::string got = file.substr(headerLen + i * 41 + 1 + (decimals ? 20 : 0), 20);
      EXPECT_EQ(got, std::string(20 - want.size(), ' ') + want) << values[i] << " with " << decimals << " decimals";
    }
  }
}
