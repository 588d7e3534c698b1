// A table written anew takes the old one's place only when it is whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/replacetable.h"
#include "common/testing/tables.h"
#include "runtime/tables/tests/helpers.h"

namespace common {
namespace {

using rt::tables::FieldDef;
using rt::tables::FieldType;
using rt::tables::Table;
using namespace common::testing;

// The old table and its family stay while the new one is written, and go
// when it takes their place; a failed fill leaves them as they were.
TEST(ReplaceTable, TheNewTableTakesTheOldOnesPlaceOnlyWhenWhole) {
  testutil::TempDir dir;
  const std::string folder = dir.path() + "\\DOZVIL";
  const std::string dbf = dir / "DOZVIL/S.DBF";
  const std::vector<FieldDef> fields = {{"SUBST", FieldType::Float, 10, 0}, {"NAME", FieldType::String, 65, 0}};
  MakeTable(dbf, fields, {{{"SUBST", N(301)}, {"NAME", S("old")}}, {{"SUBST", N(330)}, {"NAME", S("old")}}});
  std::ofstream(dir / "DOZVIL/S.MDX") << "index";
  const std::string before = FileBytes(dbf);
  EXPECT_THROW(ReplaceTable(folder, "S.DBF", fields,
                            [](const std::string& p) {
                              Table::open(p, rt::tables::OpenMode::ReadWrite)->append({N(1), S("half")});
                              throw rt::tables::TableError("half way");
                            }),
               rt::tables::TableError);
  EXPECT_EQ(FileBytes(dbf), before);
  EXPECT_TRUE(std::filesystem::exists(dir / "DOZVIL/S.MDX"));

  std::string written;
  ReplaceTable(folder, "s.dbf", fields, [&](const std::string& p) {
    written = p;
    EXPECT_EQ(FileBytes(dbf), before);  // the old table is whole while the new one is written
    auto t = Table::open(p, rt::tables::OpenMode::ReadWrite);
    t->append({N(337), S("new")});
  });
  EXPECT_NE(written, dbf);
  EXPECT_EQ(TableColumn(dbf, "NAME"), (std::vector<rt::tables::Value>{S("new")}));  // under its old name
  EXPECT_FALSE(std::filesystem::exists(dir / "DOZVIL/S.MDX"));
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir / "DOZVIL")) entries += e.is_regular_file() ? 1 : 100;
  EXPECT_EQ(entries, 1);
}

}  // namespace
}  // namespace common
