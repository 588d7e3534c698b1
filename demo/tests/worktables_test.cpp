// The generators' working tables on the demo database: intNDI.db with the
// substances of SUBSTAN.DBF, 2TP.DB with its groups and their names, and
// DOZVIL\TSAME.DB from the output tables the data-preparation program
// leaves at an open (the prepared demo).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "common/storedtext.h"
#include "common/testing/pxlib.h"
#include "common/testing/tables.h"
#include "common/worktables.h"
#include "runtime/data/table.h"
#include "runtime/paths/paths.h"
#include "runtime/tables/table.h"
#include "runtime/tables/tests/helpers.h"

namespace {

namespace fs = std::filesystem;
using common::testing::pxlibRecords;

// A copy of a demo program folder's DATA (the database DEMO and its
// reference folder NSI).
class DemoData {
 public:
  explicit DemoData(const std::string& programFolder) {
    fs::copy(programFolder + "/DATA", dir_.path(), fs::copy_options::recursive);
  }
  std::string db() const { return dir_.path() + "/DEMO"; }
  std::string nsi() const { return dir_.path() + "/NSI"; }

 private:
  testutil::TempDir dir_;
};

const char* const kPrepared = TARSA_BINARY_DIR "/demo-prepared";

TEST(DemoWorkTables, SubstancesAndTheir2tpGroups) {
  DemoData demo(kPrepared);
  ASSERT_FALSE(fs::exists(demo.db() + "/intNDI.db"));
  rt::data::Table interNdi;
  ASSERT_TRUE(common::OpenInterNDI(interNdi, demo.db(), demo.nsi()));
  EXPECT_EQ(interNdi.RecordCount(), 18);
  interNdi.Close();
  EXPECT_EQ(pxlibRecords(demo.db() + "/intNDI.db").size(), 18u);

  ASSERT_TRUE(common::BuildTable2tp(demo.db(), demo.nsi()));
  std::map<std::string, std::map<std::string, std::string>> groups;
  for (const auto& row : pxlibRecords(demo.db() + "/2TP.DB")) groups[row.at("GR_OBLIK_G")] = row;
  const auto& voc = groups.at("1100000000");
  EXPECT_EQ(common::DecodeStoredText(voc.at("NAME_OBLIK")), "Неметанові леткі органічні сполуки (НМЛОС)");
  EXPECT_EQ(voc.at("SUBST"), "0");  // empty: pxlib reads a blank number as 0
  int substances = 0;
  for (char c : voc.at("NAME_OBLIK_M")) substances += c == '!';
  EXPECT_EQ(substances, 7);
  // One-substance groups are named after their substance.
  EXPECT_EQ(common::DecodeStoredText(groups.at("400100000").at("NAME_OBLIK")), "Азоту діоксид");
  EXPECT_EQ(groups.at("400100000").at("SUBST"), "301");
  EXPECT_EQ(common::DecodeStoredText(groups.at("300100000").at("NAME_OBLIK")),
            "Суспендовані тверді частинки недиференційовані за складом");  // two substances: the 2-TP name
}

TEST(DemoWorkTables, SameSourcesOfThePreparedDemo) {
  DemoData demo(kPrepared);
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  auto sameSources = [&](int mode) {
    common::BuildSameSourcesTable(demo.db(), mode);
    Pairs out;
    for (const auto& row : pxlibRecords(demo.db() + "/DOZVIL/TSAME.DB")) out.emplace_back(row.at("ISTOCHN"), row.at("ISTOCHN_BASE"));
    return out;
  };
  const Pairs alone = {{"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"}};
  EXPECT_EQ(sameSources(0), alone);
  EXPECT_EQ(sameSources(1), alone);

  // A source 6 with source 4's rows is grouped under source 4.
  const std::string t9x = rt::os::resolvePath(demo.db() + "\\DOZVIL\\T9X.DB");
  {
    auto table = rt::tables::Table::open(t9x, rt::tables::OpenMode::ReadWrite);
    const int source = table->fieldIndex("ISTOCHN");
    std::vector<rt::tables::Record> copies;
    table->scan([&](int64_t, const rt::tables::Record& r) {
      if (r[static_cast<std::size_t>(source)] == rt::tables::Value::real(4)) copies.push_back(r);
      return true;
    });
    ASSERT_FALSE(copies.empty());
    for (auto r : copies) {
      r[static_cast<std::size_t>(source)] = rt::tables::Value::real(6);
      table->append(r);
    }
  }
  EXPECT_EQ(sameSources(1), (Pairs{{"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"}, {"6", "4"}}));
}

}  // namespace
