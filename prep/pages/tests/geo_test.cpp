// The district page over the one row of DOZVIL\GEO.DB: a new row is empty,
// values are stored as entered, unsaved ones are dropped.
#include <gtest/gtest.h>

#include "prep/kit/testing/fixture.h"
#include "prep/pages/f_geo.h"
#include "runtime/ui/testing/harness.h"

namespace prep {
namespace {

namespace th = rt::ui::testing;
using rt::tables::Record;
using rt::tables::Value;
using testing::num;
using testing::rowsOf;

TEST(DistrictPage, CoordinatesAreStoredAsEnteredOnlyWhenSaved) {
  th::app();
  th::ScriptedDialogs boxes;
  testing::TempDir dir;
  testing::DatabaseFolder folder{dir};
  TFormGeo page;
  const std::string geo = folder.dozvil("GEO.DB");
  ASSERT_TRUE(page.BuildTables());
  EXPECT_EQ(rowsOf(geo), (std::vector<Record>(1, Record(6))));
  ASSERT_TRUE(page.OpenPage());
  page.show();
  // Outside the ranges shown and not whole: stored as entered.
  const char* typed[6] = {"60", "12,5", "7", "30", "0", "59"};
  for (int i = 0; i < 6; ++i) th::typeInto(&page, "DBEdit" + std::to_string(i + 1), typed[i]);
  th::pressKey(&page, "DBEdit6", Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(rowsOf(geo), (std::vector<Record>{{num(60), num(12.5), num(7), num(30), num(0), num(59)}}));
  th::screenshot(&page, "district-page.png");
  // Leaving without saving drops the entry.
  th::typeInto(&page, "DBEdit1", "48");
  ASSERT_TRUE(page.ClosePage());
  ASSERT_TRUE(page.BuildTables());  // the row is kept at the next open
  EXPECT_EQ(rowsOf(geo).at(0).at(0), num(60));
  // No table to open: the page stays closed without a box.
  folder.data.DBPath = dir.path() + "/none";
  EXPECT_FALSE(page.OpenPage());
  EXPECT_FALSE(page.QueryGeo.Active());
  EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace
}  // namespace prep
