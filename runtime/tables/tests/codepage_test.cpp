// Code pages: every one a header names is read as Python's own codecs read
// it; text is written only in the code pages of the system; new tables and
// headers that name none take the code pages of the language drivers.
#include <gtest/gtest.h>

#include "runtime/tables/table.h"
#include "runtime/tables/tests/helpers.h"

using namespace rt::tables;
using rt::text::CodePage;
using testutil::errorOf;
using testutil::TempDir;

namespace {

std::string fromHex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// Bytes in a code page and their text, by Python's codec of it: `text`
// encoded, or for no text every byte from 0x80 up that the codec defines
// alone.
struct Sample {
  std::string bytes;
  std::string utf8;
};

Sample python(const std::string& codec, const std::string& text) {
  const std::string script =
      "import sys\n"
      "c, s = sys.argv[1], sys.argv[2]\n"
      "def alone(x):\n"
      "    try:\n"
      "        return len(bytes([x]).decode(c)) == 1\n"
      "    except UnicodeDecodeError:\n"
      "        return False\n"
      "b = s.encode(c) if s else bytes(x for x in range(128, 256) if alone(x))\n"
      "print(b.hex())\n"
      "print(b.decode(c).encode('utf-8').hex())\n";
  int st = -1;
  const std::string out =
      testutil::run({"/usr/bin/python3", "-c", script, codec, text}, &st);
  const std::size_t nl = out.find('\n');
  if (st != 0 || nl == std::string::npos) return {"python failed: " + out, ""};
  return {fromHex(out.substr(0, nl)), fromHex(out.substr(nl + 1))};
}

// A one-field dBase III table whose driver byte is `id` and whose one row
// holds `bytes`.
void writeDBase(const std::string& path, unsigned char id, const std::string& bytes) {
  Table::create(path, {{"S", FieldType::String, 254, 0}}, {CodePage::CP1251});
  Table::open(path, OpenMode::ReadWrite)->append({Value::string("x")});
  std::string b = testutil::readAll(path);
  b[29] = static_cast<char>(id);
  b.replace(32 + 32 + 1 + 1, bytes.size(), bytes);
  testutil::writeAll(path, b);
}

// A one-field dBase 7 table whose header names the language driver
// `driver` and whose one row holds `bytes`.
void writeDBase7(const std::string& path, const std::string& driver, const std::string& bytes) {
  std::string h(68, '\0');
  h[0] = 0x04;
  h[1] = 124;
  h[2] = 1;
  h[3] = 1;
  h[4] = 1;  // one record
  const int headerLen = 68 + 48 + 1, recordLen = 1 + 200;
  h[8] = static_cast<char>(headerLen & 0xFF);
  h[9] = static_cast<char>(headerLen >> 8);
  h[10] = static_cast<char>(recordLen & 0xFF);
  h[11] = static_cast<char>(recordLen >> 8);
  h.replace(32, driver.size(), driver);
  std::string d(48, '\0');
  d.replace(0, 1, "S");
  d[32] = 'C';
  d[33] = static_cast<char>(200);
  std::string rec = " " + bytes + std::string(200 - bytes.size(), ' ');
  testutil::writeAll(path, h + d + "\x0D" + rec + "\x1A");
}

// A one-field Paradox table whose header names code page `number` and
// whose one row holds `bytes`.
void writeParadox(const std::string& path, int number, const std::string& bytes) {
  Table::create(path, {{"S", FieldType::String, 200, 0}}, {CodePage::CP866});
  Table::open(path, OpenMode::ReadWrite)->append({Value::string("x")});
  std::string b = testutil::readAll(path);
  b[0x6A] = static_cast<char>(number & 0xFF);
  b[0x6B] = static_cast<char>(number >> 8);
  const std::size_t headerSize = static_cast<unsigned char>(b[2]) | static_cast<unsigned char>(b[3]) << 8;
  b.replace(headerSize + 6, bytes.size(), bytes);
  testutil::writeAll(path, b);
}

}  // namespace

// The dBase language-driver byte: DOS, Windows and multi-byte code pages and the UTF-8 mark; no byte and the "current ANSI" one
// give the dBase driver's code page.
TEST(CodePages, DBaseDriverBytes) {
  TempDir dir;
  struct Case {
    unsigned char id;
    const char* codec;
    const char* text;  // for multi-byte code pages
    std::optional<CodePage> system;
  };
  const Case cases[] = {
      {0x01, "cp437", "", std::nullopt},    {0x02, "cp850", "", std::nullopt},  {0x08, "cp865", "", std::nullopt},
      {0x1F, "cp852", "", std::nullopt},    {0x24, "cp860", "", std::nullopt},  {0x67, "cp861", "", std::nullopt},
      {0x1C, "cp863", "", std::nullopt},    {0x6A, "cp737", "", std::nullopt},  {0x6B, "cp857", "", std::nullopt},
      {0x26, "cp866", "", CodePage::CP866}, {0x65, "cp866", "", CodePage::CP866}, {0x03, "cp1252", "", CodePage::CP1252},
      {0x58, "cp1252", "", CodePage::CP1252}, {0xC8, "cp1250", "", std::nullopt}, {0xC9, "cp1251", "", CodePage::CP1251},
      {0xCA, "cp1254", "", std::nullopt},   {0xCB, "cp1253", "", std::nullopt}, {0x7D, "cp1255", "", std::nullopt},
      {0x7E, "cp1256", "", std::nullopt},   {0xCC, "cp1257", "", std::nullopt}, {0x7C, "cp874", "", std::nullopt},
      {0x7A, "cp936", "汉字和拼音", std::nullopt}, {0x4D, "cp936", "中文", std::nullopt},
      {0x7B, "cp932", "日本語のテキスト", std::nullopt}, {0x13, "cp932", "ｶﾀｶﾅ", std::nullopt},
      {0x79, "cp949", "한국어 텍스트", std::nullopt}, {0x78, "cp950", "繁體中文", std::nullopt},
      {0xF0, "utf-8", "Київ, ñandú, 中文", std::nullopt},
      {0x00, "cp1251", "", CodePage::CP1251}, {0x57, "cp1251", "", CodePage::CP1251},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.codec);
    const Sample s = python(c.codec, c.text);
    ASSERT_TRUE(s.utf8.size() > 0) << s.bytes;
    const std::string p = dir / "ld.dbf";
    writeDBase(p, c.id, s.bytes);
    auto t = Table::open(p);
    EXPECT_EQ(t->codePage(), c.system);
    EXPECT_EQ(t->read(0)[0], Value::string(s.utf8));
  }
}

// The language-driver name of a dBase 7 header; "DBWINUS0" passes the bytes
// of the dBase driver's code page.
TEST(CodePages, DBase7DriverNames) {
  TempDir dir;
  struct Case {
    const char* driver;
    const char* codec;
  };
  const Case cases[] = {{"DB437US0", "cp437"}, {"DB850DE0", "cp850"}, {"DB852PO0", "cp852"}, {"DB866RU0", "cp866"},
                        {"DBWINWE0", "cp1252"}, {"DBWINUS0", "cp1251"}, {"", "cp1251"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.driver);
    const Sample s = python(c.codec, "");
    const std::string p = dir / "v7.dbf";
    writeDBase7(p, c.driver, s.bytes);
    EXPECT_EQ(Table::open(p)->read(0)[0], Value::string(s.utf8));
  }
}

// The code page field of a Paradox header; 0 names none: the Paradox
// driver's.
TEST(CodePages, ParadoxCodePageField) {
  TempDir dir;
  struct Case {
    int number;
    const char* codec;
  };
  const Case cases[] = {{437, "cp437"},   {850, "cp850"},   {852, "cp852"},   {865, "cp865"}, {866, "cp866"},
                        {1250, "cp1250"}, {1251, "cp1251"}, {1252, "cp1252"}, {0, "cp866"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    const Sample s = python(c.codec, "");
    const std::string p = dir / "cp.db";
    writeParadox(p, c.number, s.bytes);
    EXPECT_EQ(Table::open(p)->read(0)[0], Value::string(s.utf8));
  }
}

// A header that names a code page the system cannot read (a driver byte
// of no known code page, a number iconv does not know) is no guess: ASCII
// text reads as it is, other text is refused naming the field, and no text
// is written.
TEST(CodePages, AnUnknownCodePageReadsAsciiTextOnly) {
  TempDir dir;
  struct Case {
    std::string path;
    std::string description;
  };
  const Case cases[] = {{dir / "ld.dbf", "the code page of language driver 0x7F"}, {dir / "cp.db", "code page 12345"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    for (const std::string text : {"plain ASCII", "caf\xE9"}) {
      if (c.path.ends_with(".dbf")) writeDBase(c.path, 0x7F, text);
      else writeParadox(c.path, 12345, text);
      auto t = Table::open(c.path, OpenMode::ReadWrite);
      EXPECT_EQ(t->codePage(), std::nullopt);
      if (text == "plain ASCII") {
        EXPECT_EQ(t->read(0)[0], Value::string(text));
        EXPECT_EQ(errorOf([&] { t->append({Value::string("abc")}); }),
                  c.path + ": field S: text is not written in " + c.description);
      } else {
        EXPECT_EQ(errorOf([&] { t->read(0); }),
                  c.path + ": field S: the text is in " + c.description + ", which the system cannot read");
      }
    }
  }
}

// Text goes only into tables of the system's code pages; other values and
// null text still go into the rest.
TEST(CodePages, TextIsWrittenOnlyInTheSystemsCodePages) {
  TempDir dir;
  const std::string dbf = dir / "dos.dbf";
  writeDBase(dbf, 0x01, "abc");
  const std::string db = dir / "dos.db";
  writeParadox(db, 850, "abc");
  for (const auto& [p, cp] : {std::pair{dbf, "cp437"}, std::pair{db, "cp850"}}) {
    SCOPED_TRACE(p);
    auto t = Table::open(p, OpenMode::ReadWrite);
    EXPECT_EQ(errorOf([&] { t->append({Value::string("abc")}); }), p + ": field S: text is not written in code page " + cp);
    EXPECT_EQ(errorOf([&] { t->update(0, {Value::string("abc")}); }), p + ": field S: text is not written in code page " + cp);
    EXPECT_EQ(t->recordCount(), 1);
    t->append({Value::null()});
    EXPECT_EQ(t->recordCount(), 2);
    EXPECT_EQ(t->read(0), (Record{Value::string("abc")}));
  }
}

// New tables take the code page their creator names, else that of the
// format's driver as a program set it.
TEST(CodePages, NewTablesTakeTheDriversCodePages) {
  struct Driver {
    const char* name;
    std::optional<CodePage> cp;
  };
  const Driver drivers[] = {{"db866ru0", CodePage::CP866}, {"DBWINUS0", CodePage::CP1251}, {"ascii", CodePage::CP1251},
                            {"ancyrr", CodePage::CP1251},  {"DBWINWE0", CodePage::CP1252}, {"db437us0", std::nullopt},
                            {"", std::nullopt}};
  for (const auto& d : drivers) EXPECT_EQ(codePageOfDriver(d.name), d.cp) << d.name;

  TempDir dir;
  EXPECT_EQ(driverCodePages().paradox, CodePage::CP866);
  EXPECT_EQ(driverCodePages().dbase, CodePage::CP1251);
  setDriverCodePages({CodePage::CP1251, CodePage::CP866});
  Table::create(dir / "a.db", {{"S", FieldType::String, 4, 0}});
  Table::create(dir / "a.dbf", {{"S", FieldType::String, 4, 0}});
  Table::create(dir / "b.db", {{"S", FieldType::String, 4, 0}}, {CodePage::CP1252});
  setDriverCodePages({});
  EXPECT_EQ(Table::open(dir / "a.db")->codePage(), CodePage::CP1251);
  EXPECT_EQ(Table::open(dir / "a.dbf")->codePage(), CodePage::CP866);
  EXPECT_EQ(static_cast<unsigned char>(testutil::readAll(dir / "a.dbf")[29]), 0x65);
  EXPECT_EQ(Table::open(dir / "b.db")->codePage(), CodePage::CP1252);
  Table::create(dir / "c.db", {{"S", FieldType::String, 4, 0}});
  EXPECT_EQ(Table::open(dir / "c.db")->codePage(), CodePage::CP866);
}
