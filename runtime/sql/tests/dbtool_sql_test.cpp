// dbtool sql FOLDER STATEMENT, run as the program.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "runtime/tables/table.h"

namespace {

using namespace rt::tables;

struct ToolRun {
  int code = -1;
  std::string out;
};

ToolRun run(const std::string& args) {
  ToolRun r;
  std::string cmd = std::string(DBTOOL_EXE) + " sql " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = pclose(p);
  r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

TEST(DbtoolSql, SelectPrintsCsvAndChangesPrintTheCount) {
  char tmpl[] = "/tmp/dbtool_sql_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  std::filesystem::create_directory(dir + "/DOZVIL");
  Table::create(dir + "/DOZVIL/sub.dbf", {{"SUBST", FieldType::Float, 6, 0}, {"NAME", FieldType::String, 30, 0}});
  {
    auto t = Table::open(dir + "/DOZVIL/sub.dbf", OpenMode::ReadWrite);
    t->append({Value::real(301), Value::string("Азоту діоксид, NO2")});
    t->append({Value::real(337), Value::string("Вуглецю оксид")});
  }
  ToolRun r = run(dir + " 'select NAME, SUBST * 2 as TWICE from \"DOZVIL\\SUB.DBF\" order by SUBST desc'");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "NAME,TWICE\r\nВуглецю оксид,674\r\n\"Азоту діоксид, NO2\",602\r\n");
  r = run(dir + " 'update \"DOZVIL\\SUB.DBF\" set NAME = \"CO\" where SUBST = 337'");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "1\n");
  r = run(dir + " 'select NAME from \"DOZVIL\\SUB.DBF\" where SUBST = 337'");
  EXPECT_EQ(r.out, "NAME\r\nCO\r\n");
  r = run(dir + " 'select NAME from NONE.DBF'");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "dbtool: Table file not found: NONE.DBF (" + dir +
                       "/NONE.DBF) at line 1, column 18 in SQL: select NAME from NONE.DBF\n");
  EXPECT_EQ(run(dir).code, 2);
  std::filesystem::remove_all(dir);
}

}  // namespace
