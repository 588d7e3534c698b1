// dBase files written here, read by LibreOffice Calc (headless convert to
// CSV). Needs LibreOffice with its dBase driver (libreoffice-base-drivers).
#include <gtest/gtest.h>


#include "runtime/tables/table.h"
#include "runtime/tables/tests/helpers.h"
#include "runtime/text/datetime.h"

using namespace rt::tables;

namespace {

// A LibreOffice convert in the test's folder (scripts/soffice-convert: one
// at a time, tried again only when LibreOffice itself fails); returns its
// output and sets *status.
std::string soffice(const testutil::TempDir& dir, const std::vector<std::string>& args, int* status) {
  std::vector<std::string> argv = {TARSA_SOURCE_DIR "/scripts/soffice-convert", dir / "profile"};
  argv.insert(argv.end(), args.begin(), args.end());
  rt::os::testing::RunOptions options;
  options.errors = rt::os::testing::Errors::Merged;
  options.dir = dir.path();
  const rt::os::testing::ProgramRun run = rt::os::testing::runProgram(argv, options);
  *status = run.status;
  return run.out;
}

}  // namespace

TEST(DBaseLibreOffice, CalcReadsWrittenTable) {
  testutil::TempDir dir;
  const std::string p = dir / "calc.dbf";
  Table::create(p, {{"NAME", FieldType::String, 20, 0},
                    {"QTY", FieldType::Float, 10, 2},
                    {"D", FieldType::Date, 8, 0},
                    {"OK", FieldType::Logical, 1, 0},
                    {"NOTE", FieldType::Memo, 10, 0}});
  {
    auto t = Table::open(p, OpenMode::ReadWrite);
    t->append({Value::string("Kyiv"), Value::real(12.5), Value::date(*rt::text::encodeDate(2024, 2, 29)),
               Value::logical(true), Value::string("first memo")});
    t->append({Value::string("x"), Value::real(-3), Value::null(), Value::logical(false), Value::null()});
    t->append({Value::string("gone"), Value::null(), Value::null(), Value::null(), Value::null()});
    t->removeRow(2);
  }
  int st = -1;
  std::string log =
      soffice(dir, {"--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", dir / "out", "calc.dbf"}, &st);
  ASSERT_EQ(st, 0) << log;
  EXPECT_EQ(testutil::readAll(dir / "out/calc.csv"),
            "\"NAME,C,20\",\"QTY,N,10,2\",\"D,D\",\"OK,L\",\"NOTE,M\"\n"
            "Kyiv,12.50,02/29/24,TRUE,first memo\n"
            "x,-3.00,,FALSE,\n");
}

// A row appended to a dBase IV file goes with a memo in the IV block layout.
TEST(DBaseLibreOffice, CalcReadsRowAppendedToDBaseIV) {
  testutil::TempDir dir;
  const std::string p = testutil::copyIn(dir, "dbase/dbase_8b.dbf");
  testutil::copyIn(dir, "dbase/dbase_8b.dbt");
  Table::open(p, OpenMode::ReadWrite)
      ->append({Value::string("Added"), Value::real(2.5), Value::date(*rt::text::encodeDate(2001, 2, 3)),
                Value::logical(false), Value::real(0.25), Value::string("new memo text")});
  int st = -1;
  std::string log = soffice(
      dir, {"--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", dir / "out", "dbase_8b.dbf"}, &st);
  ASSERT_EQ(st, 0) << log;
  std::string csv = testutil::readAll(dir / "out/dbase_8b.csv");
  EXPECT_NE(csv.find("\nAdded,2.50,02/03/01,FALSE,0.250000000000000000,new memo text\n"), std::string::npos) << csv;
}

// A dBase table that Calc wrote (from CSV, text in cp1251, no driver byte)
// is read here, and a row appended here goes back to Calc.
TEST(DBaseLibreOffice, ReadsAndAppendsToWhatCalcWrites) {
  testutil::TempDir dir;
  testutil::writeAll(dir / "calc.csv", "NAME,QTY,D,OK\nКиїв,12.5,2024-02-29,TRUE\nx,-3,,FALSE\n");
  auto convert = [&](const std::string& from, const std::string& to, const std::string& file) {
    int st = -1;
    std::string log =
        soffice(dir, {"--infilter=" + from, "--convert-to", to, "--outdir", dir / "out", file}, &st);
    EXPECT_EQ(st, 0) << log;
  };
  convert("CSV:44,34,76,1", "dbf:dBase:34", "calc.csv");  // 34: Windows-1251
  const std::string p = dir / "out/calc.dbf";
  {
    auto t = Table::open(p, OpenMode::ReadWrite);
    EXPECT_EQ(t->codePage(), rt::text::CodePage::CP1251);
    ASSERT_EQ(t->fields().size(), 4u);
    EXPECT_EQ(t->fields()[0].type, FieldType::String);
    EXPECT_EQ(t->fields()[2].type, FieldType::Date);
    ASSERT_EQ(t->recordCount(), 2);
    EXPECT_EQ(t->read(0), (Record{Value::string("Київ"), Value::real(12.5), Value::date(*rt::text::encodeDate(2024, 2, 29)),
                                  Value::logical(true)}));
    EXPECT_EQ(t->read(1), (Record{Value::string("x"), Value::real(-3), Value::null(), Value::logical(false)}));
    t->append({Value::string("Їжа"), Value::real(0.5), Value::date(*rt::text::encodeDate(2001, 2, 3)), Value::null()});
  }
  std::filesystem::rename(p, dir / "back.dbf");
  convert("dBase:34", "csv:Text - txt - csv (StarCalc):44,34,76", "back.dbf");
  EXPECT_EQ(testutil::readAll(dir / "out/back.csv"),
            "\"NAME,C,4\",\"QTY,N,4,1\",\"D,D\",\"OK,L\"\n"
            "Київ,12.5,02/29/24,TRUE\n"
            "x,-3.0,,FALSE\n"
            "Їжа,0.5,02/03/01,\n");
}
