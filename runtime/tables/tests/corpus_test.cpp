// The real tables of the shared corpus (test data of other readers and
// writers of these formats): read as independent readers read them, values
// worked out from the bytes, and every one of them read whole or refused
// only where the file is damaged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "runtime/tables/table.h"
#include "runtime/tables/tests/helpers.h"
#include "runtime/text/datetime.h"
#include "runtime/text/format.h"

using namespace rt::tables;
using testutil::day;
using testutil::errorOf;
using testutil::rowsOf;

namespace {

const std::string kPython = "/usr/bin/python3";
const std::string kDbfRows = TARSA_SOURCE_DIR "/runtime/tables/tests/dbf_rows.py";

std::string corpus(const std::string& rel) { return testutil::testdata("corpus/" + rel); }

std::string escaped(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '|': out += "\\|"; break;
      default: out += c;
    }
  }
  return out;
}

// A line of '|'-separated cells with the escapes above, as the helpers
// dbf_rows.py and pxcheck write them.
std::vector<std::string> cellsOf(const std::string& line) {
  std::vector<std::string> cells(1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      const char n = line[++i];
      cells.back() += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    } else if (line[i] == '|') {
      cells.emplace_back();
    } else {
      cells.back() += line[i];
    }
  }
  return cells;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  return lines;
}

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string isoDate(int32_t serial) { return rt::text::formatDateTime("yyyy-mm-dd", serial); }

// Milliseconds since 0001-01-01 less one day, as pxlib counts timestamps.
int64_t timestampMs(double days) { return std::llround((days + 693594) * 86400000.0); }

// A value as dbf_rows.py writes it.
std::string dbfCell(const Value& v) {
  char b[64];
  switch (v.kind()) {
    case ValueKind::Null: return "NULL";
    case ValueKind::String: return escaped(rtrim(v.asString()));
    case ValueKind::Float: std::snprintf(b, sizeof b, "%.15g", v.asFloat()); return b;
    case ValueKind::Integer: std::snprintf(b, sizeof b, "%.15g", static_cast<double>(v.asInteger())); return b;
    case ValueKind::Logical: return v.asLogical() ? "T" : "F";
    case ValueKind::Date: return isoDate(v.asDate());
    case ValueKind::DateTime: {
      const int64_t ms = timestampMs(v.asDateTime());
      const int64_t msOfDay = ms % 86400000;
      std::snprintf(b, sizeof b, " %02d:%02d:%02d.%03d", static_cast<int>(msOfDay / 3600000),
                    static_cast<int>(msOfDay / 60000 % 60), static_cast<int>(msOfDay / 1000 % 60),
                    static_cast<int>(msOfDay % 1000));
      return isoDate(static_cast<int32_t>(ms / 86400000 - 693594)) + b;
    }
    case ValueKind::Time: return std::to_string(v.asTime());
    case ValueKind::Bytes: {
      std::string hex;
      for (unsigned char c : v.asBytes()) {
        std::snprintf(b, sizeof b, "%02x", c);
        hex += b;
      }
      return hex;
    }
  }
  return "?";
}

// Whether pxlib's text of a value (pxcheck, text in UTF-8) is the value:
// pxlib reads blank numbers as 0, blank long integers, dates and times as
// -2147483648 and a null BCD as digits of '?'; its memos, and the text of
// a table that names no code page, stay in the file's code page, so that
// only text of valid UTF-8 is compared.
bool pxlibAgrees(int type, const std::string& px, const Value& v) {
  if (px == "<blob>") return true;  // outside the record, and no blob file given
  if (v.isNull()) {
    if (px == "NULL") return true;
    if ((type == 2 || type == 4 || type == 20 || type == 22) && px == "-2147483648") return true;
    if ((type == 5 || type == 6 || type == 21) && px == "0") return true;
    return type == 23 && px.find('?') != std::string::npos;
  }
  switch (type) {
    case 1: case 12: case 14:
      return !rt::text::isValidUtf8(px) || (v.kind() == ValueKind::String && (type == 1 ? rtrim(px) : px) == v.asString());
    case 2: return v.kind() == ValueKind::Date && px == std::to_string(v.asDate() + 693594);
    case 20: return v.kind() == ValueKind::Time && px == std::to_string(v.asTime());
    case 21: return v.kind() == ValueKind::DateTime && std::llround(std::stod(px)) == timestampMs(v.asDateTime());
    case 3: case 4: case 22: return v.kind() == ValueKind::Integer && px == std::to_string(v.asInteger());
    case 5: case 6: case 23:
      return v.kind() == ValueKind::Float && std::fabs(std::stod(px) - v.asFloat()) <= 1e-12 * std::max(1.0, std::fabs(v.asFloat()));
    case 9: return v.kind() == ValueKind::Logical && px == (v.asLogical() ? "1" : "0");
    case 13: case 15: case 16: case 24:
      return v.kind() == ValueKind::Bytes && px == "<" + std::to_string(v.asBytes().size()) + " bytes>";
    default: return false;
  }
}

// Values the same, date-times to the millisecond.
bool sameValue(const Value& a, const Value& b) {
  if (a.kind() == ValueKind::DateTime && b.kind() == ValueKind::DateTime)
    return timestampMs(a.asDateTime()) == timestampMs(b.asDateTime());
  return a == b;
}

Value dateTime(int y, int m, int d, int hh, int mi, int ss) {
  return Value::dateTime(day(y, m, d) + rt::text::timeToFraction(((hh * 60 + mi) * 60 + ss) * 1000));
}

}  // namespace

// dBase tables, row by row as Python's dbf module reads them: dBase III and
// FoxPro files with their memos, the code pages of their driver bytes
// (cp1252, cp437, cp1250, cp874, cp936) and of the driver for files that
// name none, long character fields, blank and deleted rows.
TEST(Corpus, DBaseReadsAsPythonDbfDoes) {
  struct Case {
    const char* file;
    const char* codePage;  // for a header that names none
    int64_t rows;
  };
  const Case cases[] = {
      {"yellowfeather__DbfDataReader/test/fixtures/INNAKLKVT20180904.dbf", "cp1251", 3416},  // dBase III memos, no driver byte
      {"yellowfeather__DbfDataReader/test/fixtures/dbase_30.dbf", "", 34},       // FoxPro memos and date-times
      {"SebastiaanKlippert__go-foxpro-dbf/testdata/dkeza.dbf", "", 1},           // cp1250, currency
      {"mbloch__mapshaper/test/data/shapefile/shplib/pline.dbf", "", 460},       // cp437 (0x1B)
      {"albfernandez__javadbf/src/test/resources/provincias_es.dbf", "", 52},    // cp1252 (0x59)
      {"albfernandez__javadbf/src/test/resources/gbk.dbf", "", 28},              // cp936, multi-byte
      {"tmontaigu__dbase-rs/tests/data/cp936.dbf", "", 1},                       // cp936 (0x4D)
      {"yortus__DBFFile/test/fixtures/dbase_currency.dbf", "", 2},               // cp874
      {"eXavera__NDbfReader/NDbfReader.Tests/Samples/DeletedRows.dbf", "cp1251", 1},  // two rows deleted
      {"albfernandez__javadbf/src/test/resources/bug-60-fieldlength/060.dbf", "cp1251", 1},
      {"tmontaigu__dbase-rs/tests/data/KUNDEN-schema-only.DBF", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = corpus(c.file);
    int st = -1;
    const std::string out = testutil::run(*c.codePage ? std::vector<std::string>{kPython, kDbfRows, path, c.codePage}
                                                        : std::vector<std::string>{kPython, kDbfRows, path},
                                          &st);
    ASSERT_EQ(st, 0) << out;
    const std::vector<std::string> theirs = linesOf(out);
    auto t = Table::open(path);
    const std::vector<Record> ours = rowsOf(*t);
    ASSERT_EQ(static_cast<int64_t>(ours.size()), c.rows);
    ASSERT_EQ(theirs.size(), ours.size());
    int differences = 0;
    for (std::size_t r = 0; r < ours.size() && differences < 5; ++r) {
      std::string line;
      for (std::size_t f = 0; f < ours[r].size(); ++f) line += (f ? "|" : "") + dbfCell(ours[r][f]);
      if (line != theirs[r]) ++differences;
      EXPECT_EQ(line, theirs[r]) << "row " << r;
    }
  }
}

// Paradox tables, value by value as pxlib reads them (its text converted to
// UTF-8 from the header's code page): levels 3 to 7, cp437, cp850, cp865,
// cp866 and cp1252, keyed tables, blocks of 1 to 16 KB, memos and
// graphics in the blob file, every field type.
TEST(Corpus, ParadoxReadsAsPxlibDoes) {
  struct Case {
    const char* file;
    const char* blobFile;
    int64_t rows;
    bool utf8 = true;  // pxlib converts the text: the header names a code page
  };
  const Case cases[] = {
      {"MedilinkPS__Paradox-Reader/ParadoxTest/data/testtab.DB", "testtab.MB", 5},  // every type, a null BCD
      {"celebithil__Rparadox/inst/extdata/TypSammlung.DB", "TypSammlung.MB", 5},
      {"MedilinkPS__Paradox-Reader/ParadoxTest/data/zakazky.db", "", 3988},         // cp1252, many blocks
      {"celebithil__Rparadox/inst/extdata/biolife.db", "biolife.mb", 28},           // cp437, memos and graphics
      {"celebithil__Rparadox/inst/extdata/country.db", "", 18},                     // cp850
      {"nilsfr__python-pxlib/tests/fixtures/LAND.DB", "", 216},                     // cp865, 4 KB blocks
      {"nilsfr__python-pxlib/tests/fixtures/KOMMENT.DB", "KOMMENT.MB", 59},
      {"celebithil__Rparadox/inst/extdata/of_cp866.db", "", 2197},                  // cp866
      {"teverett__paradoxReader/src/test/resources/examples/PCLDATA/PCL.DB", "", 161, false},  // level 3
      {"teverett__paradoxReader/src/test/resources/examples/CUSTOMER.DB", "CUSTOMER.MB", 20},
      {"wassimwehbi__ParadoxDbCopier/ParadoxDbCopier/ParadoxDbCopierUnitTests/data/arabic.db", "", 3},  // 16 KB blocks
      {"celebithil__Rparadox/inst/extdata/empty.db", "empty.mb", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = corpus(c.file);
    const std::string mb = *c.blobFile ? std::filesystem::path(path).parent_path().string() + "/" + c.blobFile : "";
    std::vector<std::string> argv = {PXCHECK_EXE, path};
    if (!mb.empty()) argv.push_back(mb);
    rt::os::testing::RunOptions options;
    options.errors = rt::os::testing::Errors::Merged;
    if (c.utf8) options.env = {"PXCHECK_UTF8=1"};
    const rt::os::testing::ProgramRun run = rt::os::testing::runProgram(argv, options);
    const std::string& out = run.out;
    ASSERT_EQ(run.status, 0) << out;
    std::vector<std::string> lines = linesOf(out);
    ASSERT_FALSE(lines.empty());
    // The field types from the first line, NAME:TYPE:LEN,...
    std::vector<int> types;
    for (std::size_t start = 0; start <= lines[0].size();) {
      std::size_t comma = lines[0].find(',', start);
      if (comma == std::string::npos) comma = lines[0].size();
      const std::string item = lines[0].substr(start, comma - start);
      const std::size_t lenColon = item.rfind(':');
      const std::size_t typeColon = item.rfind(':', lenColon - 1);
      types.push_back(std::stoi(item.substr(typeColon + 1, lenColon - typeColon - 1)));
      start = comma + 1;
    }
    auto t = Table::open(path);
    ASSERT_EQ(types.size(), t->fields().size());
    const std::vector<Record> ours = rowsOf(*t);
    ASSERT_EQ(static_cast<int64_t>(ours.size()), c.rows);
    ASSERT_EQ(lines.size() - 1, ours.size());
    int differences = 0;
    for (std::size_t r = 0; r < ours.size() && differences < 5; ++r) {
      const std::vector<std::string> px = cellsOf(lines[r + 1]);
      ASSERT_EQ(px.size(), ours[r].size()) << "row " << r;
      for (std::size_t f = 0; f < px.size(); ++f) {
        if (pxlibAgrees(types[f], px[f], ours[r][f])) continue;
        ++differences;
        ADD_FAILURE() << "row " << r << " field " << t->fields()[f].name << ": " << dbfCell(ours[r][f]) << " | pxlib "
                      << px[f];
      }
    }
  }
}

// Values worked out from the bytes, where the independent readers cannot
// read the file or read it wrong.
TEST(Corpus, ValuesFromTheBytes) {
  struct Case {
    const char* file;
    int64_t row;
    const char* field;
    Value value;
  };
  const Case cases[] = {
      // dBase 7 date-times: one big-endian double of milliseconds.
      {"luads__php-xbase/tests/Resources/dBase/dBaseVII.dbf", 0, "DATETIME", dateTime(1800, 1, 1, 1, 1, 1)},
      {"luads__php-xbase/tests/Resources/dBase/dBaseVII.dbf", 1, "DATETIME", dateTime(1970, 1, 1, 0, 0, 0)},
      {"luads__php-xbase/tests/Resources/dBase/dBaseVII.dbf", 2, "DATETIME", dateTime(2020, 2, 20, 20, 20, 20)},
      {"luads__php-xbase/tests/Resources/dBase/dBaseVII.dbf", 2, "INTEGER", Value::integer(3)},
      {"luads__php-xbase/tests/Resources/dBase/dBaseVII.dbf", 0, "AUTO_INC", Value::integer(0)},
      {"luads__php-xbase/tests/Resources/dBase/dBaseVII_ts.dbf", 0, "TS", dateTime(1900, 1, 1, 0, 0, 0)},
      {"luads__php-xbase/tests/Resources/dBase/dBaseVII_ts.dbf", 8, "TS", dateTime(2000, 1, 10, 0, 0, 0)},
      {"luads__php-xbase/tests/Resources/dBase/dBaseVII_double.dbf", 0, "double", Value::real(-199.99)},
      {"luads__php-xbase/tests/Resources/dBase/dBaseVII_int.dbf", 3, "INT", Value::integer(-5000000)},
      // Visual FoxPro varchar, varbinary and blob fields, lengths from
      // _NullFlags.
      {"Valentin-Kaiser__go-dbase/examples/test_data/table/TEST.DBF", 0, "VARBIN_NIL",
       Value::bytes(std::string("\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA", 10))},
      {"Valentin-Kaiser__go-dbase/examples/test_data/table/TEST.DBF", 1, "VARBIN_NIL", Value::bytes("\xAA\xBB\xCC")},
      {"Valentin-Kaiser__go-dbase/examples/test_data/table/TEST.DBF", 0, "VAR_NIL", Value::string("Test value with variable length")},
      {"Valentin-Kaiser__go-dbase/examples/test_data/table/TEST.DBF", 0, "VAR", Value::null()},
      {"Valentin-Kaiser__go-dbase/examples/test_data/table/TEST.DBF", 0, "BLOB", Value::null()},
      {"Valentin-Kaiser__go-dbase/examples/test_data/table/TEST.DBF", 1, "DATETIME", Value::dateTime(day(2022, 10, 10) + rt::text::timeToFraction(75865332))},
      {"luads__php-xbase/tests/Resources/foxpro/vfp.dbf", 0, "VARCHAR", Value::string("qwe")},
      {"luads__php-xbase/tests/Resources/foxpro/vfp.dbf", 0, "VARBINARY", Value::bytes("\xAB\xCD\xEF")},
      {"luads__php-xbase/tests/Resources/foxpro/vfp.dbf", 1, "VARBINARY", Value::bytes("\x12\x34")},
      {"luads__php-xbase/tests/Resources/foxpro/vfp.dbf", 2, "VARCHAR_BI", Value::null()},
      {"albfernandez__javadbf/src/test/resources/bug-56-index-out-of-bounds/56-testdata.dbf", 0, "KMH", Value::string("1")},
      {"albfernandez__javadbf/src/test/resources/bug-56-index-out-of-bounds/56-testdata.dbf", 0, "ZKZH", Value::string("901010001")},
      // A decimals byte on short character fields: no long fields.
      {"albfernandez__javadbf/src/test/resources/bug_64_excel_dbf/wrong-exented-character-field.dbf", 0, "ID", Value::string("GeoFlg0061")},
      {"albfernandez__javadbf/src/test/resources/bug_64_excel_dbf/wrong-exented-character-field.dbf", 0, "GERADEAUS", Value::real(25710.59)},
      {"albfernandez__javadbf/src/test/resources/bug_64_excel_dbf/wrong-exented-character-field.dbf", 1, "END_KORR", Value::real(800)},
      // Dates in the first eight of ten characters; a field of no bytes.
      {"eXavera__NDbfReader/NDbfReader.Tests/Samples/10BytesDates.dbf", 0, "BIRTHDATE", Value::date(day(1960, 1, 1))},
      {"eXavera__NDbfReader/NDbfReader.Tests/Samples/10BytesDates.dbf", 0, "LSTVOT_DT", Value::date(day(2000, 1, 1))},
      {"eXavera__NDbfReader/NDbfReader.Tests/Samples/ZeroSizeColumn.dbf", 0, "KRAJID", Value::null()},
      // A value ends at its first NUL.
      {"yellowfeather__DbfDataReader/test/fixtures/dbase_03_nullchar.dbf", 1, "TXTCOL", Value::null()},
      {"yellowfeather__DbfDataReader/test/fixtures/dbase_03_nullchar.dbf", 1, "OTHERTXT", Value::string("ping")},
      {"yellowfeather__DbfDataReader/test/fixtures/dbase_03_nullchar.dbf", 2, "OTHERTXT", Value::null()},
      {"eXavera__NDbfReader/NDbfReader.Tests/Samples/BigCzechData.dbf", 0, "CSU_KRAJ", Value::string("CZ080")},
      // No memo file, every memo blank.
      {"albfernandez__javadbf/src/test/resources/fixtures/dbase_7.dbf", 2, "ACTION", Value::null()},
      {"albfernandez__javadbf/src/test/resources/fixtures/dbase_7.dbf", 2, "USER", Value::string("HSJ")},
      // Paradox: null and set BCD values; a cp865 memo; a level 3.5 table
      // in the code page of the Paradox driver.
      {"celebithil__Rparadox/inst/extdata/TypSammlung.DB", 1, "BCD", Value::null()},
      {"celebithil__Rparadox/inst/extdata/TypSammlung.DB", 2, "BCD", Value::real(13.123457)},
      {"celebithil__Rparadox/inst/extdata/TypSammlung.DB", 4, "BCD", Value::real(-40)},
      {"nilsfr__python-pxlib/tests/fixtures/KOMMENT.DB", 0, "Kommentar",
       Value::string("Statistikken inkluderer både DNBs og NBUFs misjonsengasjement. NBUF er ungdomsforbundet til "
                     "baptistene i Norge.")},
      {"celebithil__Rparadox/inst/extdata/of.db", 0, "Наименование", Value::string("АП-Т УЗТ-ПЕРЕНОСНОЙ")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " row " + std::to_string(c.row) + " " + c.field);
    auto t = Table::open(corpus(c.file));
    const int f = t->fieldIndex(c.field);
    ASSERT_GE(f, 0);
    const Value v = t->read(c.row)[static_cast<std::size_t>(f)];
    EXPECT_TRUE(sameValue(v, c.value)) << dbfCell(v) << " | expected " << dbfCell(c.value);
  }
  // A Visual FoxPro blob: a picture of 7146 bytes in the memo file.
  const Value blob = Table::open(corpus("luads__php-xbase/tests/Resources/foxpro/vfp.dbf"))->read(0)[8];
  ASSERT_EQ(blob.kind(), ValueKind::Bytes);
  EXPECT_EQ(blob.asBytes().size(), 7146u);
  EXPECT_EQ(blob.asBytes().substr(0, 8), "\x89PNG\r\n\x1A\n");
  // The Paradox level 3.5 table holds the rows of its level 5 copy that
  // names cp866.
  auto old = Table::open(corpus("celebithil__Rparadox/inst/extdata/of.db"));
  auto named = Table::open(corpus("celebithil__Rparadox/inst/extdata/of_cp866.db"));
  EXPECT_EQ(old->fields(), named->fields());
  EXPECT_EQ(rowsOf(*old), rowsOf(*named));
}

// The code page of the header, and what the engine writes there.
TEST(Corpus, CodePagesOfTheHeaders) {
  struct Case {
    const char* file;
    std::optional<rt::text::CodePage> codePage;  // nullopt: one the system reads only
  };
  const Case cases[] = {
      {"luads__php-xbase/tests/Resources/dBase/dBaseVII.dbf", rt::text::CodePage::CP866},       // "DB866RU0"
      {"albfernandez__javadbf/src/test/resources/fixtures/dbase_7.dbf", rt::text::CodePage::CP1252},  // "DBWINWE0"
      {"albfernandez__javadbf/src/test/resources/inventory.dbf", std::nullopt},                  // "DB437US0"
      {"luads__php-xbase/tests/Resources/dBase/dBaseVII_double.dbf", rt::text::CodePage::CP1251},  // "DBWINUS0": the dBase driver's
      {"albfernandez__javadbf/src/test/resources/continents.dbf", rt::text::CodePage::CP1251},   // 0x57: the dBase driver's
      {"mbostock__shapefile/test/latin1-property.dbf", rt::text::CodePage::CP1251},              // 0x57
      {"GeospatialPython__pyshp/tests/shapefiles/latin1.dbf", rt::text::CodePage::CP1251},       // none
      {"tmontaigu__dbase-rs/tests/data/cp850.dbf", rt::text::CodePage::CP1252},                  // its header says 0x03
      {"yellowfeather__DbfDataReader/test/fixtures/FolderRoot.dbf", std::nullopt}, // 0x7F: no code page known, its text ASCII
      {"albfernandez__javadbf/src/test/resources/gbk.dbf", std::nullopt},
      {"celebithil__Rparadox/inst/extdata/biolife.db", std::nullopt},  // cp437
      {"celebithil__Rparadox/inst/extdata/of_cp866.db", rt::text::CodePage::CP866},
      {"echoix__pyparadoxdb/test.db", rt::text::CodePage::CP1252},
      {"celebithil__Rparadox/inst/extdata/of.db", rt::text::CodePage::CP866},  // none: the Paradox driver's
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(Table::open(corpus(c.file))->codePage(), c.codePage);
  }
  // Headers that name no code page follow the drivers a program sets.
  setDriverCodePages({rt::text::CodePage::CP1251, rt::text::CodePage::CP1252});
  EXPECT_EQ(Table::open(corpus("celebithil__Rparadox/inst/extdata/of.db"))->codePage(), rt::text::CodePage::CP1251);
  EXPECT_EQ(Table::open(corpus("GeospatialPython__pyshp/tests/shapefiles/latin1.dbf"))->read(0)[1],
            Value::string("Ñandú"));
  setDriverCodePages({});
}

// Every table of the corpus opens and reads every row and field (by scan
// and row by row), or is refused with a clear error where the file itself
// is damaged; a field of a type the engine does not know fails only when
// asked for.
TEST(Corpus, EveryTableReadsOrIsRefusedOnlyWhereDamaged) {
  const std::map<std::string, std::string> damaged = {
      // Memo files missing while memos are not blank.
      {"albfernandez__javadbf/src/test/resources/books.dbf", "the memo file books.fpt is missing"},
      {"albfernandez__javadbf/src/test/resources/bug-49/student.dbf", "the memo file student.dbt is missing"},
      {"teverett__paradoxReader/src/test/resources/examples/MEMBRE.DB", "the blob file MEMBRE.MB is missing"},
      // A memo file of its header alone.
      {"albfernandez__javadbf/src/test/resources/bug-102/bug102.dbf",
       "field MemoIndex1: memo block 1 lies outside the memo file"},
      // Records one byte longer than the header says.
      {"tmontaigu__dbase-rs/tests/data/stations_with_deleted.dbf", "damaged header (fields of 1017 bytes in records of 1016)"},
  };
  const std::map<std::string, std::string> unreadable = {
      {"yellowfeather__DbfDataReader/test/fixtures/FolderRoot.dbf", "field TS has an unknown type '7'"},
  };
  const std::filesystem::path root = corpus("");
  int tables = 0;
  std::set<std::string> seenUnreadable;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    std::string ext = e.path().extension().string();
    for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (!e.is_regular_file() || (ext != ".dbf" && ext != ".db")) continue;
    ++tables;
    const std::string rel = std::filesystem::relative(e.path(), root).string();
    const std::string path = e.path().string();
    SCOPED_TRACE(rel);
    std::string error;
    try {
      auto t = Table::open(path);
      const std::size_t n = t->fields().size();
      FieldSet readable(n, true);
      for (std::size_t f = 0; f < n; ++f) {
        if (t->canRead(static_cast<int>(f))) continue;
        readable[f] = false;
        seenUnreadable.insert(rel);
        ASSERT_TRUE(unreadable.count(rel));
        FieldSet only(n, false);
        only[f] = true;
        EXPECT_EQ(errorOf([&] { t->readSelected(0, only); }), path + ": " + unreadable.at(rel));
        EXPECT_EQ(errorOf([&] { t->read(0); }), path + ": " + unreadable.at(rel));
      }
      std::vector<Record> scanned;
      t->scanSelected(readable, [&](int64_t, const Record& r) {
        EXPECT_EQ(r.size(), n);
        scanned.push_back(r);
        return true;
      });
      ASSERT_EQ(static_cast<int64_t>(scanned.size()), t->recordCount());
      for (std::size_t r = 0; r < scanned.size(); ++r) ASSERT_EQ(t->readSelected(static_cast<int64_t>(r), readable), scanned[r]);
      // A cursor gives the same rows, whatever fields it is asked for in
      // whatever order, and rows where it is asked for none.
      auto cursor = t->rows(readable);
      std::size_t at = 0;
      for (; cursor->next(); ++at) {
        ASSERT_LT(at, scanned.size());
        ASSERT_EQ(cursor->index(), static_cast<int64_t>(at));
        if (at % 3 == 1) continue;
        for (std::size_t f = n; f-- > 0;) ASSERT_EQ(cursor->value(f), scanned[at][f]) << "row " << at << ", field " << f;
        if (n > 0) {
          ASSERT_EQ(cursor->value(0), scanned[at][0]);
        }
      }
      EXPECT_EQ(at, scanned.size());
      EXPECT_FALSE(cursor->next());
    } catch (const TableError& err) {
      error = err.what();
    }
    auto it = damaged.find(rel);
    EXPECT_EQ(error, it == damaged.end() ? "" : path + ": " + it->second);
  }
  EXPECT_EQ(tables, 186);
  EXPECT_EQ(seenUnreadable.size(), unreadable.size());
}
