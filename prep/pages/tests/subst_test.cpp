// The substances page on a small reference folder and SUBSTAN.DBF: the
// build of SUB.DB and SUBA.DB by the naming, category and exclusion rules,
// the grid's edits through both update objects, the commands, the rebuild
// and the export.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>

#include "prep/pages/f_subst.h"
#include "prep/pages/subst_rules.h"
#include "prep/pages/tests/subst_fixture.h"
#include "prep/kit/inifiles.h"
#include "runtime/tables/table.h"
#include "runtime/ui/testing/harness.h"

namespace prep {
namespace {

namespace th = rt::ui::testing;
namespace tb = rt::tables;
using tb::Table;
using tb::Value;
using testing::stored;

Value num(double d) { return Value::real(d); }
Value txt(const std::string& shown) { return Value::string(stored(shown)); }

const std::string kGroup1Text = stored("Речовини у вигляді суспендованих твердих частинок, недиференційованих за складом");
const std::string kDefaultMarks = "6.2 6.3 6.4 6.5 6.6 8.1 9.1 9.2 12.1 13.1 13.2";

class SubstPage : public ::testing::Test, public testing::SubstFolders {
 protected:
  std::unique_ptr<TFormSubst> page;
  void SetUp() override {
    EnsureTable(inst.program, "EXCL.DB");
    page = std::make_unique<TFormSubst>();
  }
  void TearDown() override { page.reset(); }
  std::string sub() const { return dz("SUB.DB"); }
  std::string suba() const { return dz("SUBA.DB"); }
  // The build with its question about the names answered.
  void build(int namesAnswer = rt::ui::mrNo) {
    th::ScriptedDialogs boxes;
    boxes->answer(namesAnswer);
    ASSERT_TRUE(page->BuildTables());
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Ви впевнені, що хочете оновити назви для всіх речовин?");
    EXPECT_EQ(boxes.boxes()[0].title, "Оновити всі назви речовин?");
  }
  void setOption(const char* key, int value) const {
    ini::WriteInteger(inst.program + "REPORT.INI", "Subst", key, value);
  }
};

TEST_F(SubstPage, TheBuildSeedsEverySubstanceByTheRules) {
  Data->Usual[14] = 4001;  // include code: most common
  Data->Hazard[6] = 5001;  // include code: hazardous
  build();
  EXPECT_EQ(codes(sub()), (std::vector<double>{301, 330, 337, 410, 2902, 9999}));
  struct Expect {
    double subst;
    Value group, name, pdk, obuv, porog, hazard, norm, rashod1, rashod2, gdv;
    const char* kat;
    std::string excl;
  };
  const Value none;
  const Expect rows[] = {
      // The 2-TP name by rule 1, the standards of PDKN.DBF, a class kept.
      {301, num(4001), txt("Оксиди азоту"), num(0.2), none, num(1.5), num(2), num(4), num(5000), none, num(500), "C", ""},
      // No maximum one-time MPC: the daily one.
      {330, num(5001), txt("Діоксид сірки"), num(0.05), none, num(1.2), num(3), num(4), num(5000), none, num(500), "D", ""},
      {337, num(6000), txt("Оксид вуглецю"), num(5), none, num(1.5), num(4), none, none, none, none, "O", ""},
      {410, num(8000), txt("Метан"), none, num(50), num(1.5), none, none, none, none, none, "O", kDefaultMarks},
      // A 3001 substance takes no hazard class.
      {2902, num(3001), txt("Суспендовані тверді частинки"), num(0.5), none, num(1.5), none, num(1), num(0), num(500),
       num(150), "O", ""},
      // Absent from the reference: its code and SUBSTAN.DBF's class only.
      {9999, none, none, none, none, none, num(2), none, none, none, none, "O", ""},
  };
  for (const auto& e : rows) {
    SCOPED_TRACE(e.subst);
    EXPECT_EQ(cell(sub(), e.subst, "GR_OBLIK"), e.group);
    EXPECT_EQ(cell(sub(), e.subst, "NAME_SUBST"), e.name);
    EXPECT_EQ(cell(sub(), e.subst, "PDK"), e.pdk);
    EXPECT_EQ(cell(sub(), e.subst, "OBUV"), e.obuv);
    EXPECT_EQ(cell(sub(), e.subst, "POROG"), e.porog);
    EXPECT_EQ(cell(sub(), e.subst, "HAZ_CLASS"), e.hazard);
    EXPECT_EQ(cell(sub(), e.subst, "GR_NORM"), e.norm);
    EXPECT_EQ(cell(sub(), e.subst, "RASHOD1"), e.rashod1);
    EXPECT_EQ(cell(sub(), e.subst, "RASHOD2"), e.rashod2);
    EXPECT_EQ(cell(sub(), e.subst, "GDV"), e.gdv);
    EXPECT_EQ(cell(sub(), e.subst, "KAT"), Value::string(e.kat));
    EXPECT_EQ(cell(sub(), e.subst, "EXCL"), e.excl.empty() ? none : Value::string(e.excl));
  }

  // SUBA.DB: one row each, COR_CODE "group\ncode", the tables-9.x values by
  // the NAME_SUBST_GR rule 3 from the standards.
  EXPECT_EQ(codes(suba()), (std::vector<double>{301, 330, 337, 410, 2902, 9999}));
  EXPECT_EQ(cell(suba(), 301, "COR_CODE"), Value::string("4001\n301"));
  EXPECT_EQ(cell(suba(), 9999, "COR_CODE"), Value::string("\n9999"));
  EXPECT_EQ(cell(suba(), 301, "SUBST_N"), num(301));
  EXPECT_EQ(cell(suba(), 301, "NAME_SUBST"), txt("Оксиди азоту"));
  EXPECT_EQ(cell(suba(), 301, "NAME_SUBST_GR"), txt("Оксиди азоту у перерахунку на діоксид"));
  EXPECT_EQ(cell(suba(), 301, "GR_OBLIK_GR"), num(4001));
  EXPECT_EQ(cell(suba(), 301, "SUBST_GR"), num(301));
  // Group 1: tables-9.x group 3000 without a code, the fixed standards name.
  EXPECT_EQ(cell(suba(), 2902, "GR_OBLIK_GR"), num(3000));
  EXPECT_EQ(cell(suba(), 2902, "SUBST_GR"), none);
  EXPECT_EQ(cell(suba(), 2902, "NAME_SUBST_GR"), Value::string(kGroup1Text));
  // Not in the standards: its own group and code, the reference name.
  EXPECT_EQ(cell(suba(), 337, "GR_OBLIK_GR"), num(6000));
  EXPECT_EQ(cell(suba(), 337, "SUBST_GR"), num(337));
  EXPECT_EQ(cell(suba(), 337, "NAME_SUBST_GR"), txt("Вуглецю оксид"));
  EXPECT_EQ(cell(suba(), 9999, "NAME_SUBST_GR"), none);
  EXPECT_EQ(cell(suba(), 9999, "SUBST_GR"), none);

  // A second build changes nothing and asks nothing.
  const auto before = testing::rowsOf(sub());
  const auto beforeAdd = testing::rowsOf(suba());
  {
    th::ScriptedDialogs boxes;
    ASSERT_TRUE(page->BuildTables());
  }
  EXPECT_EQ(testing::rowsOf(sub()), before);
  EXPECT_EQ(testing::rowsOf(suba()), beforeAdd);
}

}  // namespace
}  // namespace prep
