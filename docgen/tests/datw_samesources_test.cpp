// TDataW's rebuild of the same-sources table: the shared builder with the
// database folder and the grouping switch of TData.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/testing/tables.h"
#include "docgen/datw.h"
#include "runtime/tables/tests/helpers.h"

namespace docgen {
namespace {

using namespace common::testing;

TEST(DataWSameSources, GroupsByTheSwitchOfTData) {
  testutil::TempDir dir;
  const std::vector<NamedRow> t9x = {{{"ISTOCHN", N(1)}, {"SUBST", N(301)}, {"MG_M3", N(200)}},
                                     {{"ISTOCHN", N(2)}, {"SUBST", N(301)}, {"MG_M3", N(200)}}};
  MakeLayoutTable(dir / "DOZVIL/T9X.DB", "T9X.DB", t9x);
  TDataW data;
  int mode = 0;
  data.Generator.DBPath = [&] { return dir.path(); };
  data.Generator.T92SMode = [&] { return mode; };
  data.BuildSameSourcesTable();
  EXPECT_EQ(TableColumn(dir / "DOZVIL/TSAME.DB", "ISTOCHN_BASE"), (std::vector<rt::tables::Value>{N(1), N(2)}));
  mode = 1;
  data.BuildSameSourcesTable();
  EXPECT_EQ(TableColumn(dir / "DOZVIL/TSAME.DB", "ISTOCHN_BASE"), (std::vector<rt::tables::Value>{N(1), N(1)}));
  std::filesystem::remove(dir / "DOZVIL/T9X.DB");
  EXPECT_THROW(data.BuildSameSourcesTable(), std::exception);  // passed on to the table 9.2 routine
}

}  // namespace
}  // namespace docgen
