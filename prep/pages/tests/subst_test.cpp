// The substances page on a small reference folder and SUBSTAN.DBF: the
// build of SUB.DB and SUBA.DB by the naming, category and exclusion rules,
// the grid's edits through both update objects, the commands, the rebuild
// and the export.
#include <gtest/gtest.h>

#include <QComboBox>
#include <filesystem>
#include <QLabel>

#include "common/layouts.h"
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
using rt::data::Field;
using testing::makeLayoutTable;
using testing::stored;

using testing::num;
// Cells read straight from a table hold the stored form of a text, while the grid's Text() gives
// the shown form. So wrap expected strings in txt() when comparing with cell(), and leave them
// plain when comparing with Text().
Value txt(const std::string& shown) { return Value::string(stored(shown)); }

// Already in stored form, so it is compared through Value::string(); passing it to txt() would
// convert it a second time.
const std::string kGroup1Text = stored("Речовини у вигляді суспендованих твердих частинок, недиференційованих за складом");
// Reads the names from the file itself, in file order. Compared with layoutNames(), this makes an
// upgraded table match its layout in field order as well as in field set.
std::vector<std::string> fieldNames(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& f : Table::readFields(path)) names.push_back(f.name);
  return names;
}
std::vector<std::string> layoutNames(const std::string& table) {
  std::vector<std::string> names;
  for (const auto& f : common::GetLayout(table).fields) names.push_back(f.name);
  return names;
}

using testing::kDefaultMarks;

// Each test gets its own page over the folders that SubstFolders provides. The tables are not
// built here, so a test can first change the options, the reference files or SUBSTAN.DBF and then
// call build().
class SubstPage : public ::testing::Test, public testing::SubstFolders {
 protected:
  std::unique_ptr<TFormSubst> page;
  void SetUp() override {
    // EXCL.DB must exist in the program folder before the tests start, since the exclusion test
    // opens it for writing and appends to it without creating it.
    EnsureTable(inst.program, "EXCL.DB");
    page = std::make_unique<TFormSubst>();
  }
  // The page is destroyed while the fixture and its folders are still whole.
  void TearDown() override { page.reset(); }
  std::string sub() const { return dz("SUB.DB"); }
  std::string suba() const { return dz("SUBA.DB"); }
  // The build with its question about the names answered.
  void build(int namesAnswer = rt::ui::mrNo) {
    // Exactly one question is required, so build() suits only a build that has something to make
    // or upgrade. A repeated build of finished tables, or one with no substances, asks nothing and
    // must call BuildTables() directly. A failed ASSERT here ends only this helper, not the test
    // that called it.
    th::ScriptedDialogs boxes;
    boxes->answer(namesAnswer);
    ASSERT_TRUE(page->BuildTables());
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Ви впевнені, що хочете оновити назви для всіх речовин?");
    EXPECT_EQ(boxes.boxes()[0].title, "Оновити всі назви речовин?");
  }
  // Takes effect although the page already exists: the tests call it after SetUp, and the
  // following build still follows the new value.
  void setOption(const char* key, int value) const {
    ini::WriteInteger(inst.program + "REPORT.INI", "Subst", key, value);
  }
};

TEST_F(SubstPage, TheBuildSeedsEverySubstanceByTheRules) {
  // Both codes are set before the build because KAT is decided while the rows are seeded: 301 has
  // group 4001 and gets "C", 330 has group 5001 and gets "D", and the other rows fall to "O".
  Data->Usual[14] = 4001;  // include code: most common
  Data->Hazard[6] = 5001;  // include code: hazardous
  build();
  // The order is part of the check: codes come back in ascending numeric order, so 410 stands
  // before 2902.
  EXPECT_EQ(codes(sub()), (std::vector<double>{301, 330, 337, 410, 2902, 9999}));
  struct Expect {
    double subst;
    Value group, name, pdk, obuv, porog, hazard, norm, rashod1, rashod2, gdv;
    const char* kat;
    std::string excl;
  };
  // A default Value is the null cell. The table below uses it wherever the build must leave a
  // field unset, which differs from a zero such as RASHOD1 of 2902.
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
  // SCOPED_TRACE adds the substance code to a failure message, without which a mismatch in this
  // loop would not tell which row it came from.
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
    // An empty excl in the table of expectations stands for a null cell, not for a stored empty
    // string.
    EXPECT_EQ(cell(sub(), e.subst, "EXCL"), e.excl.empty() ? none : Value::string(e.excl));
  }

  // SUBA.DB: one row each, COR_CODE "group\ncode", the tables-9.x values by
  // the NAME_SUBST_GR rule 3 from the standards.
  EXPECT_EQ(codes(suba()), (std::vector<double>{301, 330, 337, 410, 2902, 9999}));
  EXPECT_EQ(cell(suba(), 301, "COR_CODE"), Value::string("4001\n301"));
  // With no group known the part before the line break is empty, but the break itself stays, so
  // the code is still the second part of the key.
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
  // 337 falls back to its own code and the reference name, but 9999 has neither a group nor a
  // reference row, so its name and code for tables 9.x stay null.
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


TEST_F(SubstPage, TheNamesAreComposedAgainWithTheStandardsGroupOnYes) {
  // The option is a zero-based index into subst::kNameRules, so 2 selects the third rule. The
  // names in a rule with commas are tried in turn: 337 has no standards name and takes its 2-TP
  // name instead.
  setOption("names", 2);  // "309, 2-ТП, ГДК"
  // Seeded without the group: the standards name; recomposed with group 1:
  // the fixed text.
  build(rt::ui::mrYes);
  EXPECT_EQ(cell(sub(), 2902, "NAME_SUBST"), Value::string(kGroup1Text));
  EXPECT_EQ(cell(sub(), 301, "NAME_SUBST"), txt("Оксиди азоту у перерахунку на діоксид"));
  EXPECT_EQ(cell(sub(), 337, "NAME_SUBST"), txt("Оксид вуглецю"));
  EXPECT_EQ(cell(suba(), 2902, "NAME_SUBST"), Value::string(kGroup1Text));

  // Both tables must go before the second build. Left in place they would be up to date, no
  // question would be asked, and build() would fail on its count of boxes. The fresh rows answered
  // with No then show the name as first seeded.
  Table::removeFiles(sub());
  Table::removeFiles(suba());
  build(rt::ui::mrNo);
  EXPECT_EQ(cell(sub(), 2902, "NAME_SUBST"), txt("Тверді частинки"));
}

TEST_F(SubstPage, GroupsOf3000TakeGroupOneWithTheOptionAndNoHazardClass) {
  // Each pair is a substance code and its class for SUBSTAN.DBF. The class given here is what 328
  // shows later in HAZ_CLASS, while the other two lose it.
  substan({{328, 3}, {2902, 3}, {2909, 2}});
  setOption("auto_3k", 1);
  build();
  for (double code : {328.0, 2902.0, 2909.0}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(cell(sub(), code, "GR_NORM"), num(1));
    EXPECT_EQ(cell(sub(), code, "RASHOD1"), num(0));
    EXPECT_EQ(cell(sub(), code, "RASHOD2"), num(500));
    EXPECT_EQ(cell(sub(), code, "GDV"), num(150));
  }
  // The class and the standards group follow different ranges of codes: 3004 gets group 1 from the
  // option like the others, yet is outside the range that drops the hazard class.
  EXPECT_EQ(cell(sub(), 328, "HAZ_CLASS"), num(3));  // 3004 keeps its class
  EXPECT_EQ(cell(sub(), 2909, "HAZ_CLASS"), Value());
  EXPECT_EQ(cell(sub(), 2902, "HAZ_CLASS"), Value());

  Table::removeFiles(sub());
  // The press toggles the box, so the 0 read back below also shows that it was on, in step with
  // the option written before the first build.
  th::press(page.get(), "CheckBoxAuto3k");  // off, and written
  EXPECT_EQ(ini::ReadInteger(inst.program + "REPORT.INI", "Subst", "auto_3k", -1), 0);
  build();
  // 328 is the telling row here, because its group 1 comes from the option alone. 2902 would prove
  // nothing: it gets group 1 from the standards even with the option off, as the first test shows.
  EXPECT_EQ(cell(sub(), 328, "GR_NORM"), Value());
  EXPECT_EQ(cell(sub(), 328, "GDV"), Value());
}

TEST_F(SubstPage, WithoutTheStandardsTheBuildAndThePageWorkFromTheOtherBases) {
  // PDKN.DBF supplies GR_NORM, the limits and the standards names. Without it those fields stay
  // null, the class still comes from SUBSTAN.DBF, and the tables 9.x fields fall back to the
  // substance's own group and code and the reference name.
  Table::removeFiles(nsi("PDKN.DBF"));
  setOption("names", 7);  // "2-ТП / 309": no standards name to add
  build();
  EXPECT_FALSE(page->Standards());
  EXPECT_EQ(codes(sub()), (std::vector<double>{301, 330, 337, 410, 2902, 9999}));
  EXPECT_EQ(cell(sub(), 301, "NAME_SUBST"), txt("Оксиди азоту"));
  EXPECT_EQ(cell(sub(), 301, "GR_NORM"), Value());
  EXPECT_EQ(cell(sub(), 301, "GDV"), Value());
  EXPECT_EQ(cell(sub(), 301, "HAZ_CLASS"), num(2));
  EXPECT_EQ(cell(suba(), 301, "GR_OBLIK_GR"), num(4001));
  EXPECT_EQ(cell(suba(), 301, "SUBST_GR"), num(301));
  EXPECT_EQ(cell(suba(), 301, "NAME_SUBST_GR"), txt("Азоту діоксид"));
  th::ScriptedDialogs boxes;
  ASSERT_TRUE(page->OpenPage());
  EXPECT_EQ(page->QuerySubst.RecordCount(), 6);
  EXPECT_TRUE(page->QuerySubstTabCh.Active());
  // The query on the standards stays closed, and the page opens all the same. Code that reads it
  // has to allow for that state.
  EXPECT_FALSE(page->QuerySubstNCh.Active());
}

TEST_F(SubstPage, AFailedBuildLeavesNoHalfTableAndShowsItsError) {
  // A reference base that cannot be read: nothing is made, the error shown.
  testing::writeFile(nsi("OBLIK.DBF"), "not a table");
  th::ScriptedDialogs boxes;
  boxes->answer(rt::ui::mrOk);
  EXPECT_FALSE(page->BuildTables());
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].title, "");
  EXPECT_NE(boxes.boxes()[0].text.find("OBLIK.DBF"), std::string::npos) << boxes.boxes()[0].text;
  // Checking both tables matters because a leftover SUB.DB would be taken by the next build for a
  // finished list and its rows would be kept.
  EXPECT_FALSE(Table::exists(sub()));
  EXPECT_FALSE(Table::exists(suba()));
}

TEST_F(SubstPage, OlderTablesAreUpgradedKeepingTheirRows) {
  // SUBSTAN.DBF without CLASS, SUB.DB without KAT, SUBA.DB without SUBST_GR.
  testing::makeTable(db + "/SUBSTAN.DBF", {{"SUBST", tb::FieldType::Float, 10, 0}, {"NAME_SUBST", tb::FieldType::String, 65, 0}},
                     {{num(301), Value::string("a")}, {num(410), Value::string("b")}});
  // QUAL is a value entered by the user and the name of 301 is hand-made, so both reveal whether
  // the upgrade carries rows over or seeds them again.
  testing::makeTable(sub(), {{"SUBST", tb::FieldType::Float, 0, 0}, {"GR_OBLIK", tb::FieldType::Float, 0, 0},
                             {"NAME_SUBST", tb::FieldType::String, 120, 0}, {"QUAL", tb::FieldType::Float, 0, 0}},
                     {{num(301), num(4001), txt("Мій діоксид"), num(0.2)}, {num(410), num(8000), txt("Метан"), Value()}});
  testing::makeTable(suba(), {{"SUBST", tb::FieldType::Float, 0, 0}, {"NAME_SUBST_GR", tb::FieldType::String, 120, 0}},
                     {{num(301), txt("старе")}});
  // 410 is in group 8000, so this code makes the added KAT field "C" for it and leaves 301 at "O".
  // The new column is filled by the rules and not left null.
  Data->Usual[14] = 8000;
  build();
  EXPECT_EQ(fieldNames(db + "/SUBSTAN.DBF"), layoutNames("SUBSTAN.DBF"));
  EXPECT_EQ(codes(db + "/SUBSTAN.DBF"), (std::vector<double>{301, 410}));
  EXPECT_EQ(fieldNames(sub()), layoutNames("SUB.DB"));
  EXPECT_EQ(codes(sub()), (std::vector<double>{301, 410}));
  // The question was answered No, so the hand-made name survives. With Yes the names would be
  // composed again by the rule.
  EXPECT_EQ(cell(sub(), 301, "NAME_SUBST"), txt("Мій діоксид"));
  EXPECT_EQ(cell(sub(), 301, "QUAL"), num(0.2));
  EXPECT_EQ(cell(sub(), 301, "KAT"), Value::string("O"));
  EXPECT_EQ(cell(sub(), 410, "KAT"), Value::string("C"));
  EXPECT_EQ(cell(sub(), 410, "EXCL"), Value::string(kDefaultMarks));
  EXPECT_EQ(fieldNames(suba()), layoutNames("SUBA.DB"));
  EXPECT_EQ(codes(suba()), (std::vector<double>{301, 410}));
  // SUBA.DB is treated differently from SUB.DB: its old tables 9.x name is replaced by the
  // composed one, its NAME_SUBST is taken from SUB.DB, and the row of 410 that it did not have is
  // added.
  EXPECT_EQ(cell(suba(), 301, "NAME_SUBST_GR"), txt("Оксиди азоту у перерахунку на діоксид"));
  EXPECT_EQ(cell(suba(), 301, "NAME_SUBST"), txt("Мій діоксид"));
  EXPECT_EQ(cell(suba(), 410, "COR_CODE"), Value::string("8000\n410"));
}

// The page opened on the built tables.
class SubstGrid : public SubstPage {
 protected:
  // Every test of this class starts from the six seeded substances with the page open and nothing
  // pending. A test that needs other substances has to remove SUB.DB and SUBA.DB, build and open
  // the page again.
  void SetUp() override {
    SubstPage::SetUp();
    build();
    th::ScriptedDialogs boxes;
    ASSERT_TRUE(page->OpenPage());
  }
  // This is the dataset behind the grid, not the widget. Post() only puts a change into its cache;
  // the files change when "Зберегти" is pressed.
  rt::data::Query& grid() { return page->QuerySubst; }
  void go(double subst) { ASSERT_TRUE(grid().Locate("SUBST", num(subst))); }
  // The pick dialog answered with the reference row of this substance.
  void choose(th::ScriptedDialogs& boxes, double subst) {
    // The handler runs while FormSelect is open. It moves the page's reference dataset to the
    // wanted row and closes the form with OK, and the page then reads the picked substance from
    // that current row. It must therefore be scripted before the action that opens the dialog.
    boxes->answerModal("FormSelect", [this, subst](QWidget& form) {
      ASSERT_TRUE(page->Reference().Locate("SUBST", num(subst)));
      static_cast<rt::ui::Form&>(form).SetModalResult(rt::ui::mrOk);
    });
  }
  // "Зберегти" with the refresh of the names after it left alone.
  void save() {
    th::ScriptedDialogs boxes;
    th::press(page.get(), "BitBtnApply");
  }
};

TEST_F(SubstGrid, EditsReachBothTablesWhenSaved) {
  // The option is on by default. It has to be off for the first save, or NAME_SUBST_GR would be
  // composed again and the typed "Азот у т.9" lost.
  th::press(page.get(), "CheckBoxAuto");  // off, and written
  EXPECT_EQ(ini::ReadInteger(inst.program + "REPORT.INI", "Subst", "auto_spec_names", -1), 0);
  go(301);
  grid().Edit();
  // Typed numbers use the decimal comma: "0,2" becomes the value 0.2 that is checked in the table
  // below.
  grid().FieldByName("QUAL").SetText("0,2");
  grid().FieldByName("NAME_SUBST").SetText("Діоксид азоту");
  grid().FieldByName("NAME_SUBST_GR").SetText("Азот у т.9");
  grid().Post();
  go(410);
  grid().Delete();
  EXPECT_EQ(cell(sub(), 301, "QUAL"), Value());  // cached until saved
  save();
  EXPECT_FALSE(grid().UpdatesPending());
  EXPECT_EQ(cell(sub(), 301, "QUAL"), num(0.2));
  EXPECT_EQ(cell(sub(), 301, "NAME_SUBST"), txt("Діоксид азоту"));
  // One grid row feeds two tables. NAME_SUBST is written to both, NAME_SUBST_GR belongs to SUBA.DB
  // alone, and deleting 410 removes its row from each, so the two lists of codes stay equal.
  EXPECT_EQ(cell(suba(), 301, "NAME_SUBST"), txt("Діоксид азоту"));
  EXPECT_EQ(cell(suba(), 301, "NAME_SUBST_GR"), txt("Азот у т.9"));
  EXPECT_EQ(codes(sub()), (std::vector<double>{301, 330, 337, 2902, 9999}));
  EXPECT_EQ(codes(suba()), (std::vector<double>{301, 330, 337, 2902, 9999}));

  // With the option the names of tables 9.x are composed again on saving.
  th::press(page.get(), "CheckBoxAuto");
  go(301);
  grid().Edit();
  grid().FieldByName("NAME_SUBST_GR").SetText("Знову вручну");
  grid().Post();
  save();
  EXPECT_EQ(cell(suba(), 301, "NAME_SUBST_GR"), txt("Оксиди азоту у перерахунку на діоксид"));

  // Leaving the page drops what was not saved.
  go(337);
  grid().Edit();
  grid().FieldByName("BG").SetText("7");
  grid().Post();
  // The edit was posted but not saved, so it lived only in the cache, and closing the page
  // discards it without writing.
  page->ClosePage();
  EXPECT_EQ(cell(sub(), 337, "BG"), Value());
}

TEST_F(SubstGrid, APickedSubstanceEntersBothTablesAndADuplicateIsReverted) {
  {
    th::ScriptedDialogs boxes;
    // 328 is in the reference but not among the seeded substances, so it can be added. Append()
    // opens the pick dialog by itself, which is why the answer is scripted first.
    choose(boxes, 328);
    grid().Append();
    EXPECT_EQ(grid().FieldByName("SUBST").Value(), num(328));
    EXPECT_EQ(grid().FieldByName("GR_OBLIK").Value(), num(3004));
    EXPECT_EQ(grid().FieldByName("NAME_SUBST").Text(), "Сажа");
    EXPECT_EQ(grid().FieldByName("PDK").Value(), num(0.15));
    EXPECT_EQ(grid().FieldByName("HAZ_CLASS").Value(), num(3));
    EXPECT_EQ(grid().FieldByName("POROG").Value(), num(1.5));
    // The field shows a Cyrillic letter but stores a Latin one: this "І" is "O" in the table.
    EXPECT_EQ(grid().FieldByName("KAT").Text(), "І");
    grid().Post();
  }
  save();
  EXPECT_EQ(cell(sub(), 328, "NAME_SUBST"), txt("Сажа"));
  EXPECT_EQ(cell(suba(), 328, "SUBST_N"), num(328));
  EXPECT_EQ(cell(suba(), 328, "NAME_SUBST"), txt("Сажа"));
  EXPECT_EQ(cell(suba(), 328, "COR_CODE"), Value::string("3004\n328"));
  EXPECT_EQ(cell(suba(), 328, "SUBST_GR"), num(328));  // recomposed on saving: its own code
  EXPECT_EQ(cell(suba(), 328, "GR_OBLIK_GR"), num(3004));

  // A substance the list already holds: the message, and the row goes.
  const int rows = grid().RecordCount();
  {
    th::ScriptedDialogs boxes;
    choose(boxes, 337);
    boxes->answer(rt::ui::mrOk);
    grid().Append();
    grid().Post();
    // boxes() counts the pick dialog as well as the messages, so the duplicate message is the
    // second entry, at index 1.
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[1].text, "Дублікат по ключовим полям");
    EXPECT_EQ(boxes.boxes()[1].title, "Помилка");
    EXPECT_EQ(boxes.boxes()[1].icon, rt::ui::BoxIcon::Error);
  }
  EXPECT_EQ(grid().RecordCount(), rows);
  // The rejected row must leave no trace in the cache, or the next save would try to write the
  // duplicate.
  EXPECT_FALSE(grid().UpdatesPending());

  // The pick cancelled: no new row, nothing cached.
  {
    th::ScriptedDialogs boxes;
    boxes->answerModal("FormSelect", rt::ui::mrCancel);
    grid().Append();
  }
  EXPECT_EQ(grid().State(), rt::data::DataSetState::Browse);
  EXPECT_EQ(grid().RecordCount(), rows);
  EXPECT_FALSE(grid().UpdatesPending());

  // A row without a code is refused.
  go(337);
  grid().Edit();
  grid().FieldByName("SUBST").Clear();
  {
    th::ScriptedDialogs boxes;
    boxes->answer(rt::ui::mrOk);
    // A missing code is handled otherwise than a duplicate: Post() throws Abort and the row stays
    // in Edit for correction, whereas a duplicate row is dropped and Post() returns normally.
    EXPECT_THROW(grid().Post(), rt::data::Abort);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Недопустимий код речовини");
    EXPECT_EQ(boxes.boxes()[0].title, "Помилка");
  }
  EXPECT_EQ(grid().State(), rt::data::DataSetState::Edit);
  // The refused edit is still open, so it has to be cancelled to bring back the code of 337.
  grid().Cancel();
}

TEST_F(SubstGrid, ARepickTakesTheNewSubstanceAndKeepsWhatItsRulesDoNotSet) {
  go(301);
  grid().Edit();
  // QUAL and NAME_SUBST_GR are given values so that the two outcomes of a new pick can be told
  // apart: the first is kept, the second cleared.
  grid().FieldByName("QUAL").SetText("0,3");
  grid().FieldByName("NAME_SUBST_GR").SetText("т.9");
  grid().Post();
  // The double click picks a substance only from columns 0 to 2, so the selected column has to be
  // set first. Index 3, used at the end, is the first one that does nothing.
  page->DBGridNostra->SetSelectedIndex(0);
  {
    th::ScriptedDialogs boxes;
    choose(boxes, 2902);
    page->DBGridNostraDblClick();
  }
  EXPECT_EQ(grid().State(), rt::data::DataSetState::Edit);
  EXPECT_EQ(grid().FieldByName("SUBST").Value(), num(2902));
  EXPECT_EQ(grid().FieldByName("GR_OBLIK").Value(), num(3001));
  EXPECT_EQ(grid().FieldByName("HAZ_CLASS").Value(), num(2));  // 3001 sets no class: the old one stays
  // 301 had group 4 and a GDV of 500. The pick replaces them with the values of 2902, group 1 and
  // 150, so no limit of the old substance is left beside the new code.
  EXPECT_EQ(grid().FieldByName("GR_NORM").Value(), num(1));
  EXPECT_EQ(grid().FieldByName("GDV").Value(), num(150));
  EXPECT_EQ(grid().FieldByName("QUAL").Value(), num(0.3));
  // The tables 9.x name and code described the old substance, so they are cleared here and not
  // carried over to 2902.
  EXPECT_TRUE(grid().FieldByName("NAME_SUBST_GR").IsNull());
  EXPECT_TRUE(grid().FieldByName("SUBST_GR").IsNull());
  grid().Cancel();

  // Another column than the first three: no pick.
  page->DBGridNostra->SetSelectedIndex(3);
  {
    th::ScriptedDialogs boxes;
    page->DBGridNostraDblClick();
  }
  EXPECT_EQ(grid().State(), rt::data::DataSetState::Browse);
}

TEST_F(SubstGrid, TheStandardsGroupAndTheCategoryAsShownAndEntered) {
  go(2902);
  Field& norm = grid().FieldByName("GR_NORM");
  // The field stores a number and shows a text: the stored value is the index in kStandardsGroups
  // plus one, so entry 0 is group 1 and entry 2 is group 3.
  EXPECT_EQ(norm.Text(), subst::kStandardsGroups[0]);
  grid().Edit();
  grid().FieldByName("NAME_SUBST_GR").SetText("т.9");
  norm.SetText(subst::kStandardsGroups[2]);  // 1 to 3: the limit goes
  EXPECT_EQ(norm.Value(), num(3));
  for (const char* f : {"RASHOD1", "RASHOD2", "GDV", "NAME_SUBST_GR"}) EXPECT_TRUE(grid().FieldByName(f).IsNull()) << f;
  // The name was cleared by the change of group just before. It is filled again as a marker, since
  // only a filled field can show that choosing the same group clears nothing.
  grid().FieldByName("NAME_SUBST_GR").SetText("т.9");
  norm.SetText(subst::kStandardsGroups[2]);  // the same group: nothing changes
  EXPECT_EQ(grid().FieldByName("NAME_SUBST_GR").Text(), "т.9");
  norm.SetText("Суспендовані тверді частинки недиференційовані за складом");  // a Cyrillic С
  EXPECT_EQ(norm.Value(), num(3));
  // Entering group 1 sets its fixed limit of 0, 500 and 150 at once, and being a real change of
  // group it also clears the marker left in NAME_SUBST_GR.
  norm.SetText(subst::kStandardsGroups[0]);  // 3 to 1: the group-1 limit
  EXPECT_EQ(grid().FieldByName("RASHOD1").Value(), num(0));
  EXPECT_EQ(grid().FieldByName("RASHOD2").Value(), num(500));
  EXPECT_EQ(grid().FieldByName("GDV").Value(), num(150));
  EXPECT_TRUE(grid().FieldByName("NAME_SUBST_GR").IsNull());
  norm.SetText("");
  EXPECT_TRUE(norm.IsNull());
  EXPECT_EQ(norm.Text(), "");

  Field& kat = grid().FieldByName("KAT");
  // The full word is accepted as well as the letter: it is stored as "D" and shown as "Н".
  kat.SetText("Небезпечні");
  EXPECT_EQ(kat.AsString(), "D");
  EXPECT_EQ(kat.Text(), "Н");
  // A text that matches no category is ignored, and the previous "D" stays instead of becoming
  // null.
  kat.SetText("X");
  EXPECT_EQ(kat.AsString(), "D");
  kat.SetText("І");
  EXPECT_EQ(kat.AsString(), "O");
  grid().Cancel();
}

TEST_F(SubstGrid, Groups3000AreMovedAndGivenGroupOne) {
  // SetUp has already built six substances, so both tables are removed and built again from these
  // three. 2902 is in group 3001, 328 in 3004 and 337 outside the 3000 groups.
  substan({{2902, 3}, {328, 3}, {337, 4}});
  Table::removeFiles(sub());
  Table::removeFiles(suba());
  build();
  {
    th::ScriptedDialogs boxes;
    ASSERT_TRUE(page->OpenPage());
  }
  // "(3000)": 3001 and 3002 into 3000 with the threshold of group 3000.
  {
    th::ScriptedDialogs boxes;
    boxes->answer(rt::ui::mrYes);
    th::press(page.get(), "ButtonSet3000");
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Ви впевнені, що хочете встановити код 3000 для всіх речовин з кодами 300х ?");
    EXPECT_EQ(boxes.boxes()[0].title, "Код 3000 ?");
  }
  EXPECT_EQ(cell(sub(), 2902, "GR_OBLIK"), num(3000));
  // The threshold was 1.5 for group 3001 and becomes 0.7, taken from the reference row of group
  // 3000. The name and the standards group are not derived again.
  EXPECT_EQ(cell(sub(), 2902, "POROG"), num(0.7));
  EXPECT_EQ(cell(sub(), 2902, "NAME_SUBST"), txt("Суспендовані тверді частинки"));  // name and group stay
  // 3004 is not moved, although the question speaks of all the 300х codes.
  EXPECT_EQ(cell(sub(), 328, "GR_OBLIK"), num(3004));
  EXPECT_EQ(cell(suba(), 2902, "GR_OBLIK"), num(3000));
  // COR_CODE contains the group, so it has to change together with GR_OBLIK: "3001\n2902" becomes
  // "3000\n2902".
  EXPECT_EQ(cell(suba(), 2902, "COR_CODE"), Value::string("3000\n2902"));
  // The command changes the tables on disk and must leave the query open again for the grid.
  EXPECT_TRUE(page->QuerySubst.Active());

  // Without a reference row of group 3000 the thresholds stay.
  makeLayoutTable(nsi("PDK.DBF"), "PDK.DBF",
                  {{{"PDK_CODE", num(2902)}, {"GR_OBLIK", num(3001)}, {"NAME_UKR", txt("Суспендовані речовини")}}});
  // The edit below addresses the record by position, so this first makes sure that record 0 is
  // 328.
  ASSERT_EQ(codes(sub())[0], 328);
  {
    auto t = Table::open(sub(), tb::OpenMode::ReadWrite);
    auto r = t->read(0);
    // Field 1 is GR_OBLIK. Putting 328 into 3002 brings it into the range that the button moves,
    // and its threshold of 1.5 then shows what happens when no new one can be found.
    r[1] = num(3002);
    t->update(0, r);
  }
  {
    th::ScriptedDialogs boxes;
    boxes->answer(rt::ui::mrYes);
    th::press(page.get(), "ButtonSet3000");
  }
  EXPECT_EQ(cell(sub(), 328, "GR_OBLIK"), num(3000));
  EXPECT_EQ(cell(sub(), 328, "POROG"), num(1.5));

  // "Для 3000 обрати 1 групу": group 1 and its limit, then the names.
  {
    th::ScriptedDialogs boxes;
    // The answers are used in the order of the questions: Yes to setting the group, then No to
    // composing the names again.
    boxes->answer(rt::ui::mrYes).answer(rt::ui::mrNo);
    th::press(page.get(), "ButtonSetGrNorm");
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[0].text,
              "Ви впевнені, що хочете встановити першу групу нормування для всіх речовин з кодами 300х ?");
    EXPECT_EQ(boxes.boxes()[0].title, "Група нормування = 1 ?");
    EXPECT_EQ(boxes.boxes()[1].title, "Оновити всі назви речовин?");
  }
  for (double code : {2902.0, 328.0}) {
    EXPECT_EQ(cell(sub(), code, "GR_NORM"), num(1));
    EXPECT_EQ(cell(sub(), code, "RASHOD2"), num(500));
    EXPECT_EQ(cell(sub(), code, "GDV"), num(150));
    EXPECT_EQ(cell(suba(), code, "GR_OBLIK_GR"), num(3000));
  }
  // 337 is in group 6000, so the command must pass it by.
  EXPECT_EQ(cell(sub(), 337, "GR_NORM"), Value());
  // Answered No: nothing changes.
  {
    th::ScriptedDialogs boxes;
    boxes->answer(rt::ui::mrNo);
    th::press(page.get(), "ButtonSet3000");
  }
  EXPECT_TRUE(page->QuerySubst.Active());
}

TEST_F(SubstGrid, TheWarningOfGroups3000WithoutGroupOne) {
  // 2909 gets no standards group by itself while the option for the 3000 groups is off, which is
  // the state the caution is meant for.
  substan({{2909, 3}, {337, 4}});
  Table::removeFiles(sub());
  Table::removeFiles(suba());
  build();
  th::ScriptedDialogs boxes;
  ASSERT_TRUE(page->OpenPage());
  EXPECT_FALSE(page->LabelCaution3k->isHidden());
  EXPECT_EQ(th::shownText(page.get(), "LabelCaution3k"),
            "Увага: для жодної з речовин з кодом 3000 не обрано групу нормування?!");
  go(2909);
  grid().Edit();
  grid().FieldByName("GR_NORM").SetText(subst::kStandardsGroups[0]);
  grid().Post();
  // Posting alone is not what is tested: the caution is checked after the save.
  th::press(page.get(), "BitBtnApply");
  EXPECT_TRUE(page->LabelCaution3k->isHidden());
}

TEST_F(SubstGrid, TheMarksAreTakenFromTheExclusionList) {
  go(301);
  grid().Edit();
  grid().FieldByName("EXCL").SetText("9.1");
  grid().Post();
  save();
  {
    auto t = Table::open(inst.program + "EXCL.DB", tb::OpenMode::ReadWrite);
    // A row of EXCL.DB is the substance code followed by its marks.
    t->append({num(337), Value::string("6.2 8.1")});
  }
  th::ScriptedDialogs boxes;
  boxes->answer(rt::ui::mrYes);
  th::press(page.get(), "SpeedButtonExcl");
  th::press(page.get(), "ButtonExcl");
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, "Ви впевнені, що хочете оновити обмеження для всіх речовин з таблиці обмежень?");
  EXPECT_EQ(boxes.boxes()[0].title, "Перенести обмеження?");
  // The transfer replaces marks and does not merge them: 301 has no row in the list and loses its
  // typed "9.1", and 337 takes the row just added. 410 still ends with the default marks, though
  // no row is added for it here.
  EXPECT_EQ(cell(sub(), 301, "EXCL"), Value());
  EXPECT_EQ(cell(sub(), 337, "EXCL"), Value::string("6.2 8.1"));
  EXPECT_EQ(cell(sub(), 410, "EXCL"), Value::string(kDefaultMarks));
  EXPECT_EQ(page->DBGridNostra->Columns()[3].FieldName, "EXCL");
  // The option of the 3000 groups brings the standards group back.
  th::press(page.get(), "SpeedButtonExcl");
  // The button toggles. Counting the press before ButtonExcl the states go on, off, on, off, so
  // the check box is tested as hidden in the on state and is back in view when it is pressed.
  th::press(page.get(), "SpeedButtonExcl");
  EXPECT_TRUE(page->CheckBoxAuto3k->isHidden());
  th::press(page.get(), "SpeedButtonExcl");
  th::press(page.get(), "CheckBoxAuto3k");
  EXPECT_EQ(page->DBGridNostra->Columns()[3].FieldName, "GR_NORM");
  EXPECT_FALSE(page->SpeedButtonExcl->isChecked());
  EXPECT_EQ(ini::ReadInteger(inst.program + "REPORT.INI", "Subst", "auto_3k", -1), 1);
}

TEST_F(SubstGrid, TheTables9ViewShowsAndEditsTheirCodesAndNames) {
  th::press(page.get(), "SpeedButtonT9");
  // Held by reference, so the checks after the button is pressed again see the switched columns
  // without fetching them anew.
  const auto& columns = page->DBGridNostra->Columns();
  EXPECT_EQ(columns[0].FieldName, "SUBST_GR");
  EXPECT_EQ(columns[1].FieldName, "GR_OBLIK_GR");
  EXPECT_EQ(columns[2].FieldName, "NAME_SUBST_GR");
  EXPECT_FALSE(columns[0].ReadOnly);
  EXPECT_TRUE(page->ComboBoxName->isHidden());
  EXPECT_TRUE(page->ButtonSet3000->isHidden());
  EXPECT_FALSE(page->ComboBoxNameNorm->isHidden());
  go(301);
  grid().Edit();
  // A code that differs from the substance's own 301, so it can be seen to survive both the
  // refresh of the names and the save.
  grid().FieldByName("SUBST_GR").SetText("3011");
  grid().Post();
  // The names of tables 9.x by their rule, refreshed for every row.
  th::pick(page.get(), "ComboBoxNameNorm", "ГДК");
  {
    th::ScriptedDialogs boxes;
    boxes->answer(rt::ui::mrYes);
    th::press(page.get(), "ButtonRAll");
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Ви впевнені, що хочете оновити назви у пропозиціях для всіх речовин?");
    EXPECT_EQ(boxes.boxes()[0].title, "Оновити всі назви пропозицій?");
  }
  go(301);
  EXPECT_EQ(grid().FieldByName("NAME_SUBST_GR").Text(), "Азоту діоксид");
  // Saving with the option on would compose the tables 9.x fields again and replace the typed 3011
  // by 301, so it is turned off first.
  th::press(page.get(), "CheckBoxAuto");
  save();
  EXPECT_EQ(cell(suba(), 301, "SUBST_GR"), num(3011));
  EXPECT_EQ(cell(suba(), 301, "NAME_SUBST_GR"), txt("Азоту діоксид"));
  // "ГДК" is the first rule, hence index 0. The default -1 passed to ReadInteger keeps a missing
  // key from looking like that rule.
  EXPECT_EQ(ini::ReadInteger(inst.program + "REPORT.INI", "Subst", "names_norm", -1), 0);
  th::press(page.get(), "SpeedButtonT9");
  EXPECT_EQ(columns[0].FieldName, "SUBST");
  // SUBST is read-only in the usual view, where a code comes from the pick dialog, while SUBST_GR
  // of the tables 9.x view can be typed.
  EXPECT_TRUE(columns[0].ReadOnly);
}

TEST_F(SubstGrid, TheRebuildKeepsTheEnteredValuesOnYesAndDropsThemOnNo) {
  go(301);
  grid().Edit();
  grid().FieldByName("QUAL").SetText("0,2");
  grid().FieldByName("NAME_SUBST_GR").SetText("т.9 вручну");
  grid().Post();
  th::press(page.get(), "CheckBoxAuto");  // keep the hand-made tables-9.x name
  save();
  // A substance SUBSTAN.DBF gains, and one it loses.
  substan({{301, 2}, {328, 3}, {337, 4}});
  {
    th::ScriptedDialogs boxes;
    boxes->answer(rt::ui::mrYes).answer(rt::ui::mrYes);
    th::press(page.get(), "BitBtn1");
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[0].title, "Таблиця буде переформована!");
    EXPECT_EQ(boxes.boxes()[0].text,
              "Переформувати цю таблицю та зберегти введені дані?\n\nТак - переформувати таблицю, зберігаючи "
              "дані,\nНі - заново сформувати таблицю");
    EXPECT_EQ(boxes.boxes()[0].buttons, (std::vector<int>{rt::ui::mrYes, rt::ui::mrNo, rt::ui::mrCancel}));
    EXPECT_EQ(boxes.boxes()[1].title, "Оновити всі назви речовин?");
  }
  // Even with the data kept, the list of codes follows SUBSTAN.DBF: 328 enters, and 330, 410, 2902
  // and 9999 go, together with anything entered for them.
  EXPECT_EQ(codes(sub()), (std::vector<double>{301, 328, 337}));
  EXPECT_EQ(codes(suba()), (std::vector<double>{301, 328, 337}));
  EXPECT_EQ(cell(sub(), 301, "QUAL"), num(0.2));
  // The Yes to the second question renews NAME_SUBST only. The hand-made tables 9.x name is among
  // the kept data, while the new row of 328 gets a composed one.
  EXPECT_EQ(cell(suba(), 301, "NAME_SUBST_GR"), txt("т.9 вручну"));
  EXPECT_EQ(cell(suba(), 328, "NAME_SUBST_GR"), txt("Сажа"));
  EXPECT_TRUE(grid().Active());

  {
    th::ScriptedDialogs boxes;
    boxes->answer(rt::ui::mrNo).answer(rt::ui::mrNo);
    th::press(page.get(), "BitBtn1");
  }
  // Answering No to the first question seeds the rows afresh, so the typed 0.2 and the hand-made
  // name both give way to what the rules produce.
  EXPECT_EQ(cell(sub(), 301, "QUAL"), Value());
  EXPECT_EQ(cell(suba(), 301, "NAME_SUBST_GR"), txt("Оксиди азоту у перерахунку на діоксид"));
  {
    th::ScriptedDialogs boxes;
    boxes->answer(rt::ui::mrCancel);
    th::press(page.get(), "BitBtn1");
  }
  EXPECT_EQ(codes(sub()), (std::vector<double>{301, 328, 337}));
}

TEST_F(SubstGrid, TheExportReplacesTheCompanionTable) {
  go(301);
  grid().Edit();
  // 30 + 1 + 39 characters make 70, five over the 65 of NAME_SUBST in SUBSTAN.DBF. In the stored
  // form "ї" is the single character "#", so the cut leaves 30 + 1 + 34 = 65.
  grid().FieldByName("NAME_SUBST").SetText(std::string(30, 'a') + "ї" + std::string(39, 'b'));  // 70 characters
  grid().Post();
  save();
  {
    th::ScriptedDialogs boxes;
    boxes->answer(rt::ui::mrYes).answer(rt::ui::mrOk);
    th::press(page.get(), "BitBtn2");
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[0].text,
              "Ви впевнені, що хочете експортувати дані по речовинам у відповідну таблицю Калдор? Попередні дані "
              "Калдор будуть замінені!!!");
    EXPECT_EQ(boxes.boxes()[0].title, "Експортувати дані по речовинам в Калдор?");
    EXPECT_EQ(boxes.boxes()[1].text, "Експорт завершено");
    EXPECT_EQ(boxes.boxes()[1].title, "Експорт");
    EXPECT_EQ(boxes.boxes()[1].buttons, (std::vector<int>{rt::ui::mrOk}));
  }
  const std::string dbf = db + "/SUBSTAN.DBF";
  // The file is read here by a reader other than the program's own table code. It prints one value
  // per line and None for a null.
  EXPECT_EQ(testing::pythonDbfColumn(dbf, "SUBST"), "301\n330\n337\n410\n2902\n9999\n");
  EXPECT_EQ(testing::pythonDbfColumn(dbf, "KOEF"), "1.0\n1.0\n1.0\n1.0\n1.0\n1.0\n");
  // 410 and 2902 have no hazard class in SUB.DB, so they are exported as null and not as 0.
  EXPECT_EQ(testing::pythonDbfColumn(dbf, "CLASS"), "2\n3\n4\nNone\nNone\n2\n");
  // The stored text as it is, cut at 65 characters.
  EXPECT_EQ(cell(dbf, 301, "NAME_SUBST"), Value::string(std::string(30, 'a') + "#" + std::string(34, 'b')));
  EXPECT_EQ(cell(dbf, 330, "NAME_SUBST"), txt("Діоксид сірки"));
  EXPECT_EQ(cell(dbf, 330, "PDK"), num(0.05));
  EXPECT_EQ(cell(dbf, 330, "M_SUM_GS"), Value());

  // An empty list leaves an empty table and still reports the end.
  Table::create(sub(), common::GetLayout("SUB.DB").fieldDefs());
  {
    th::ScriptedDialogs boxes;
    boxes->answer(rt::ui::mrYes).answer(rt::ui::mrOk);
    // The handler is called directly here, after SUB.DB was replaced by an empty table under the
    // open page.
    page->ButtonExportKaldorClick();
    EXPECT_EQ(boxes.boxes().size(), 2u);
  }
  EXPECT_EQ(Table::open(dbf)->recordCount(), 0);
}

TEST_F(SubstPage, TheOptionsAreReadAndWrittenTogether) {
  build();
  // The file is written after the build and before OpenPage(), so the values checked below can
  // only come from the page reading them on opening.
  testing::writeFile(inst.program + "REPORT.INI",
                     "[Subst]\r\nauto_spec_names=2\r\nauto_3k=1\r\n3k_only=1\r\n309=1\r\nsame=0\r\nnames=9\r\nnames_norm=-1\r\n");
  th::ScriptedDialogs boxes;
  ASSERT_TRUE(page->OpenPage());
  EXPECT_FALSE(page->CheckBoxAuto->isChecked());  // only 1 counts as set
  EXPECT_TRUE(page->CheckBoxAuto3k->isChecked());
  // Both 3k_only and 309 are set in the file, but only one of the two buttons can be on, and 309
  // wins.
  EXPECT_FALSE(page->RadioButton3konly->isChecked());
  EXPECT_TRUE(page->RadioButton309->isChecked());
  // A rule outside the list: the default rule.
  EXPECT_EQ(page->ComboBoxName->currentIndex(), 1);
  // The two lists have different defaults: names=9 lies outside 0 to 7 and becomes 1, and
  // names_norm=-1 becomes 3.
  EXPECT_EQ(page->ComboBoxNameNorm->currentIndex(), 3);
  th::pick(page.get(), "ComboBoxName", "2-ТП / 309");
  const std::string ini = inst.program + "REPORT.INI";
  // Changing one control writes every option as the page holds it, so the odd values in the file
  // are replaced too: auto_spec_names goes from 2 to 0, 3k_only from 1 to 0 and names_norm from -1
  // to 3.
  const std::pair<const char*, int> written[] = {{"auto_spec_names", 0}, {"auto_3k", 1}, {"3k_only", 0}, {"309", 1},
                                                 {"same", 0},           {"names", 7},   {"names_norm", 3}};
  // The local variable ini does not hide the namespace here, because a name before :: is looked up
  // only among namespaces and types.
  for (const auto& [key, value] : written) EXPECT_EQ(ini::ReadInteger(ini, "Subst", key, -1), value) << key;
  // REPORT.INI stores positions in this list, so reordering it or inserting a rule in the middle
  // would change the meaning of settings already saved.
  EXPECT_EQ(subst::kNameRules, (std::vector<std::string>{"ГДК", "2-ТП, ГДК", "309, 2-ТП, ГДК", "309, ГДК", "ГДК / 2-ТП",
                                                         "2-ТП / ГДК", "ГДК / 309", "2-ТП / 309"}));
}

TEST_F(SubstGrid, AFailedSaveShowsItsErrorAndKeepsTheEdits) {
  go(337);
  grid().Edit();
  grid().FieldByName("BG").SetText("0,5");
  grid().Post();
  // The table is gone under the page: the save reports it.
  const std::string saved = dir / "SUB.DB.saved";
  std::filesystem::rename(sub(), saved);
  {
    th::ScriptedDialogs boxes;
    boxes->answer(rt::ui::mrOk);
    th::press(page.get(), "BitBtnApply");
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].title, "Помилка");
    EXPECT_NE(boxes.boxes()[0].text.find("SUB.DB"), std::string::npos) << boxes.boxes()[0].text;
  }
  EXPECT_TRUE(grid().Active());
  // The cache must outlive the failed save. Once the file is back, the same edit is written by a
  // second save without being typed again.
  EXPECT_TRUE(grid().UpdatesPending());
  std::filesystem::rename(saved, sub());
  save();
  EXPECT_FALSE(grid().UpdatesPending());
  EXPECT_EQ(cell(sub(), 337, "BG"), num(0.5));
  EXPECT_EQ(codes(sub()), (std::vector<double>{301, 330, 337, 410, 2902, 9999}));
}

TEST_F(SubstGrid, AFailedExportLeavesTheCompanionTableWhole) {
  const auto before = testing::rowsOf(db + "/SUBSTAN.DBF");
  // A name the companion table's code page cannot hold.
  {
    auto t = Table::open(sub(), tb::OpenMode::ReadWrite);
    // Record 3 is 410, after three rows that can be exported, so an export writing row by row
    // straight into the table would have damaged it before reaching the bad name.
    auto r = t->read(3);
    r[2] = Value::string("Пил ╬");
    t->update(3, r);
  }
  th::ScriptedDialogs boxes;
  boxes->answer(rt::ui::mrYes).answer(rt::ui::mrOk);
  th::press(page.get(), "BitBtn2");
  ASSERT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(boxes.boxes()[1].title, "Помилка");
  EXPECT_NE(boxes.boxes()[1].text.find("NAME_SUBST"), std::string::npos) << boxes.boxes()[1].text;
  // The comparison covers whole rows, so the old contents must survive in every field and not only
  // in number.
  EXPECT_EQ(testing::rowsOf(db + "/SUBSTAN.DBF"), before);
  int entries = 0;
  // Only directories are counted, so a working folder left behind by the failed export would raise
  // the number.
  for (const auto& e : std::filesystem::directory_iterator(db)) entries += e.is_directory() ? 1 : 0;
  EXPECT_EQ(entries, 2);  // DOZVIL and FILES: nothing left beside the table
}

TEST_F(SubstPage, ADoubleClickOnAnEmptyGridPicksANewSubstance) {
  substan({});
  {
    th::ScriptedDialogs boxes;  // no substance seeded: no question
    // build() cannot be used here, since it insists on the question about the names.
    ASSERT_TRUE(page->BuildTables());
    ASSERT_TRUE(page->OpenPage());
  }
  EXPECT_TRUE(page->QuerySubst.IsEmpty());
  EXPECT_TRUE(testing::rowsOf(sub()).empty());
  EXPECT_TRUE(testing::rowsOf(suba()).empty());
  th::ScriptedDialogs boxes;
  boxes->answerModal("FormSelect", [this](QWidget& form) {
    ASSERT_TRUE(page->Reference().Locate("SUBST", num(410)));
    static_cast<rt::ui::Form&>(form).SetModalResult(rt::ui::mrOk);
  });
  // With no row to change, the double click starts a new one, which is why the state is Insert and
  // not the Edit of a repeated pick.
  page->DBGridNostraDblClick();
  EXPECT_EQ(page->QuerySubst.State(), rt::data::DataSetState::Insert);
  EXPECT_EQ(page->QuerySubst.FieldByName("SUBST").Value(), num(410));
  EXPECT_EQ(page->QuerySubst.FieldByName("EXCL").AsString(), kDefaultMarks);
  EXPECT_EQ(page->QuerySubst.FieldByName("OBUV").Value(), num(50));
}

TEST_F(SubstGrid, TheNamesAreRefreshedFromTheReferenceRowOfTheirGroup) {
  // 2902 moved by hand into another group than the reference's; 337 renamed.
  go(2902);
  grid().Edit();
  // The reference has 2902 under group 3001. After this edit no reference row matches both the
  // code and the group, so the refresh has nothing to take a name from and must leave "Мій пил"
  // alone.
  grid().FieldByName("GR_OBLIK").SetText("3000");
  grid().FieldByName("NAME_SUBST").SetText("Мій пил");
  grid().Post();
  go(337);
  grid().Edit();
  grid().FieldByName("NAME_SUBST").SetText("Чадний газ");
  grid().Post();
  th::pick(page.get(), "ComboBoxName", "ГДК / 2-ТП");
  {
    th::ScriptedDialogs boxes;
    boxes->answer(rt::ui::mrNo);
    th::press(page.get(), "ButtonAll");  // No: nothing changes
  }
  go(337);
  EXPECT_EQ(grid().FieldByName("NAME_SUBST").Text(), "Чадний газ");
  // The command for the current row asks nothing. A rule with a slash joins both names, here the
  // reference name and then the 2-TP name, where a rule with commas takes one.
  th::press(page.get(), "ButtonCurrent");
  EXPECT_EQ(grid().FieldByName("NAME_SUBST").Text(), "Вуглецю оксид / Оксид вуглецю");
  {
    th::ScriptedDialogs boxes;
    boxes->answer(rt::ui::mrYes);
    th::press(page.get(), "ButtonAll");
  }
  go(2902);
  EXPECT_EQ(grid().FieldByName("NAME_SUBST").Text(), "Мій пил");
  go(301);
  EXPECT_EQ(grid().FieldByName("NAME_SUBST").Text(), "Азоту діоксид / Оксиди азоту");
  EXPECT_TRUE(grid().UpdatesPending());  // in the cache until saved
}

}  // namespace
}  // namespace prep
