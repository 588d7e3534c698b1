// dbtool sql FOLDER STATEMENT, run as the program.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "runtime/os/testing/run.h"
#include "runtime/tables/table.h"

namespace {

using namespace rt::tables;

struct ToolRun {
  int code = -1;
  std::string out;
};

// The out text holds error messages as well as rows, so the checks below compare either one as a
// single string.
ToolRun run(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {DBTOOL_EXE, "sql"};
  argv.insert(argv.end(), args.begin(), args.end());
  const rt::os::testing::ProgramRun p = rt::os::testing::runMerged(argv);
  return {p.status, p.out};
}

TEST(DbtoolSql, SelectPrintsCsvAndChangesPrintTheCount) {
  // mkdtemp writes the chosen name into this buffer, so it has to be a writable array.
  char tmpl[] = "/tmp/dbtool_sql_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  std::filesystem::create_directory(dir + "/DOZVIL");
  Table::create(dir + "/DOZVIL/sub.dbf", {{"SUBST", FieldType::Float, 6, 0}, {"NAME", FieldType::String, 30, 0}});
  {
    // The block ends the handle's life before the program opens the same file.
    auto t = Table::open(dir + "/DOZVIL/sub.dbf", OpenMode::ReadWrite);
    t->append({Value::real(301), Value::string("Азоту діоксид, NO2")});
    t->append({Value::real(337), Value::string("Вуглецю оксид")});
  }
  // The statement reaches sub.dbf through a backslash and another letter case. Descending order
  // puts 337 first (337 * 2 = 674, then 602), and the name holding a comma comes out quoted.
  ToolRun r = run({dir, "select NAME, SUBST * 2 as TWICE from \"DOZVIL\\SUB.DBF\" order by SUBST desc"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "NAME,TWICE\r\nВуглецю оксид,674\r\n\"Азоту діоксид, NO2\",602\r\n");
  r = run({dir, "update \"DOZVIL\\SUB.DBF\" set NAME = \"CO\" where SUBST = 337"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "1\n");
  r = run({dir, "select NAME from \"DOZVIL\\SUB.DBF\" where SUBST = 337"});
  EXPECT_EQ(r.out, "NAME\r\nCO\r\n");
  r = run({dir, "select NAME from NONE.DBF"});
  EXPECT_EQ(r.code, 1);
  // Column 18 is where the table name starts, after the 17 characters of "select NAME from ".
  EXPECT_EQ(r.out, "dbtool: Table file not found: NONE.DBF (" + dir +
                       "/NONE.DBF) at line 1, column 18 in SQL: select NAME from NONE.DBF\n");
  EXPECT_EQ(run({dir}).code, 2);
  std::filesystem::remove_all(dir);
}

}  // namespace
