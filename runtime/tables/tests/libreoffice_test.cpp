// dBase files written here, read by LibreOffice Calc (headless convert to
// CSV). Needs LibreOffice with its dBase driver (libreoffice-base-drivers).
#include <gtest/gtest.h>


#include "runtime/tables/table.h"
#include "runtime/tables/tests/helpers.h"
#include "runtime/text/datetime.h"

using namespace rt::tables;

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
    t->remove(2);
  }
  int st = -1;
  std::string log = testutil::run("cd '" + dir.path() + "' && timeout 120 soffice -env:UserInstallation=file://" +
                                      dir.path() + "/profile --headless --convert-to "
                                      "'csv:Text - txt - csv (StarCalc):44,34,76' --outdir '" + dir.path() +
                                      "/out' calc.dbf 2>&1",
                                  &st);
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
  std::string log = testutil::run("cd '" + dir.path() + "' && timeout 120 soffice -env:UserInstallation=file://" +
                                      dir.path() + "/profile --headless --convert-to "
                                      "'csv:Text - txt - csv (StarCalc):44,34,76' --outdir '" + dir.path() +
                                      "/out' dbase_8b.dbf 2>&1",
                                  &st);
  ASSERT_EQ(st, 0) << log;
  std::string csv = testutil::readAll(dir / "out/dbase_8b.csv");
  EXPECT_NE(csv.find("\nAdded,2.50,02/03/01,FALSE,0.250000000000000000,new memo text\n"), std::string::npos) << csv;
}
