// The production page on a database folder built in code: the companion's
// PRO.DBF with two productions and their products, and, once the page's
// tables are built, two branches, two equipment groups and the balances and
// modes the tests enter.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <utility>

#include "common/layouts.h"
#include "prep/kit/actions.h"
#include "prep/kit/dat.h"
#include "prep/kit/f_ind.h"
#include "prep/kit/f_select.h"
#include "prep/kit/testing/fixture.h"
#include "prep/pages/f_pro.h"
#include "prep/shell/f_progress.h"
#include "runtime/tables/table.h"
#include "runtime/ui/testing/harness.h"

namespace prep {
namespace {

namespace th = rt::ui::testing;
namespace tb = rt::tables;
using rt::data::DataSetState;
using tb::FieldType;
using tb::Record;
using tb::Table;
using tb::Value;
using testing::fieldOf;
using testing::num;
using testing::rowsOf;
using testing::TempDir;

// Text as the tables hold it.
Value st(const std::string& shown) { return Value::string(TData::EncodeStoredText(shown)); }
Value str(const std::string& plain) { return Value::string(plain); }

// Names, kinds and text widths of a table's fields.
std::vector<std::string> shape(const std::vector<tb::FieldDef>& defs) {
  std::vector<std::string> out;
  for (const auto& d : defs)
    out.push_back(d.name + ":" + std::to_string(static_cast<int>(d.type)) +
                  (d.type == FieldType::String ? ":" + std::to_string(d.size) : std::string()));
  return out;
}
std::vector<std::string> layoutShape(const char* table) { return shape(common::GetLayout(table).fieldDefs()); }

class ProPage : public ::testing::Test {
 protected:
  TempDir dir;
  testing::DatabaseFolder folder{dir};
  std::string db = folder.db;
  std::unique_ptr<TFormPro> page;

  void SetUp() override {
    th::app();
    folder.data.NSIPath = dir / "NSI";
    testing::makeDirs(dir / "NSI");
    EnsureTable(folder.data.DozvilPath, "OTH.DB");  // the introductory page's table, built before this page's
    companionProductions({{"1", "Виробництво теплової енергії", "Теплова енергія", "Гкал", 9800},
                          {"2", "Ремонт обладнання", "Відремонтоване обладнання", "од.", 120}});
    FormSelect = new TFormSelect();
    IndForm = new TIndForm();
    FormProgress = CreateFormProgress();
    page = std::make_unique<TFormPro>();
  }
  void TearDown() override {
    page.reset();
    delete FormProgress;
    FormProgress = nullptr;
    delete IndForm;
    IndForm = nullptr;
    delete FormSelect;
    FormSelect = nullptr;
  }

  struct Companion {
    const char* code;
    const char* name;
    const char* product;
    const char* unit;
    double quantity;
  };
  void companionProductions(const std::vector<Companion>& rows) {
    std::vector<NamedValues> named;
    for (const auto& r : rows)
      named.push_back({{"CODE_PRO", str(r.code)},
                       {"NAME_PRO", st(r.name)},
                       {"NAME_PROD", st(r.product)},
                       {"SI_PROD", st(r.unit)},
                       {"QUON_PROD", num(r.quantity)}});
    testing::makeLayoutTable(db + "/PRO.DBF", "PRO.DBF", named);
  }
  std::string dz(const char* name) const { return db + "/DOZVIL/" + name; }
  // The two branches and two equipment groups of the tests.
  void branchesAndGroups() {
    AppendRow(dz("IND.DB"), {{"CODE_IND", str("35")}, {"NAME_IND", st("Енергетика")}, {"TYPE", st("основний")},
                             {"DESCR", st("Спалювання природного газу в котлах")}});
    AppendRow(dz("IND.DB"), {{"CODE_IND", str("33")}, {"NAME_IND", st("Ремонт і монтаж машин")}, {"TYPE", st("допоміжний")}});
    AppendRow(dz("EQ.DB"), {{"EQGROUP", st("Котли водогрійні")}, {"PRPOW", num(6.5)}});
    AppendRow(dz("EQ.DB"), {{"EQGROUP", st("Верстати")}, {"PRPOW", num(12)}});
  }
  void buildAndOpen() {
    ASSERT_TRUE(page->BuildTables());
    branchesAndGroups();
    ASSERT_TRUE(page->OpenPage());
  }
  // The pick-from-list dialog answered with the row whose name is shown as
  // `name` (or cancelled when empty).
  void pickGroup(th::ScriptedDialogs& boxes, const std::string& name) {
    boxes->answerModal("FormSelect", [name](QWidget& w) {
      auto& form = static_cast<TFormSelect&>(w);
      EXPECT_FALSE(form.DBGridSelect->Columns()[0].Visible);  // the capacity is not shown
      if (name.empty()) {
        form.SetModalResult(rt::ui::mrCancel);
        return;
      }
      ASSERT_TRUE(form.DBGridSelect->DataSet()->Locate("NAME", st(name)));
      form.SetModalResult(rt::ui::mrOk);
    });
  }
};

TEST_F(ProPage, BuildTablesMakesTheTablesAndSeedsProductionsAndProducts) {
  th::ScriptedDialogs boxes;
  companionProductions({{"12", "Котельня", "Пара", "т", 10},
                        {"3", "Фарбування", "Вироби", "шт", 5},
                        {"12", "Котельня", "Пара", "т", 20},
                        {"А1", "Склад", "Тара", "шт", 1}});
  ASSERT_TRUE(page->BuildTables());
  for (const char* t : {"PRO.DB", "PDC.DB", "IND.DB", "IEQ.DB", "EQ.DB", "EQR.DB", "BAL.DB"})
    EXPECT_EQ(shape(Table::readFields(dz(t))), layoutShape(t)) << t;
  // One production per row, in the order of the codes; a code that is no
  // number is production 0.
  EXPECT_EQ(rowsOf(dz("PRO.DB")),
            (std::vector<Record>{{str("12"), num(12), st("Котельня"), Value(), Value(), num(0), Value(), Value()},
                                 {str("12"), num(12), st("Котельня"), Value(), Value(), num(0), Value(), Value()},
                                 {str("3"), num(3), st("Фарбування"), Value(), Value(), num(0), Value(), Value()},
                                 {str("А1"), num(0), st("Склад"), Value(), Value(), num(0), Value(), Value()}}));
  // The kinds of products with their summed output.
  EXPECT_EQ(rowsOf(dz("PDC.DB")), (std::vector<Record>{{st("Вироби"), num(5), st("шт")},
                                                       {st("Пара"), num(30), st("т")},
                                                       {st("Тара"), num(1), st("шт")}}));
  for (const char* t : {"IND.DB", "IEQ.DB", "EQ.DB", "EQR.DB", "BAL.DB"}) EXPECT_TRUE(rowsOf(dz(t)).empty()) << t;
  EXPECT_TRUE(boxes.boxes().empty());

  // Built once: a second open leaves the tables as they are.
  AppendRow(dz("PRO.DB"), {{"CODE_PRO", str("99")}, {"TCODE", num(99)}});
  ASSERT_TRUE(page->BuildTables());
  EXPECT_EQ(rowsOf(dz("PRO.DB")).size(), 5u);

  // Products whose first kind has no output leave the table empty.
  Table::removeFiles(dz("PDC.DB"));
  companionProductions({{"1", "Котельня", "Зола", "т", 0}, {"2", "Склад", "Тара", "шт", 7}});
  ASSERT_TRUE(page->BuildTables());
  EXPECT_TRUE(rowsOf(dz("PDC.DB")).empty());
}

TEST_F(ProPage, AnOlderLayoutIsUpgradedKeepingItsRowsAndTheBranchCodesBecomeNames) {
  th::ScriptedDialogs boxes;
  // PRO.DB with INDUST 20 wide holding branch codes; IND.DB whose
  // description is a text field.
  testing::makeTable(dz("PRO.DB"),
                     {{"CODE_PRO", FieldType::String, 20, 0}, {"TCODE", FieldType::Float, 0, 0},
                      {"TNAME", FieldType::String, 255, 0}, {"INDUST", FieldType::String, 20, 0},
                      {"BALOPER", FieldType::String, 120, 0}},
                     {{str("1"), num(1), st("Котельня на газі"), str("35"), st("Спалювання")},
                      {str("2"), num(2), st("Ремонтна дільниця"), str("99"), Value()},
                      {str("7"), num(7), st("Закрите виробництво"), str("35"), Value()}});
  testing::makeTable(dz("IND.DB"),
                     {{"CODE_IND", FieldType::String, 20, 0}, {"NAME_IND", FieldType::String, 120, 0},
                      {"DESCR", FieldType::String, 240, 0}},
                     {{str("35"), st("Енергетика"), st("Опис котельні")}, {str("99"), Value(), Value()}});
  ASSERT_TRUE(page->BuildTables());
  EXPECT_EQ(shape(Table::readFields(dz("PRO.DB"))), layoutShape("PRO.DB"));
  EXPECT_EQ(shape(Table::readFields(dz("IND.DB"))), layoutShape("IND.DB"));
  // The productions of PRO.DBF get their saved values back by code (7 is
  // not in PRO.DBF); the code 35 became its branch's name, 99 names no
  // branch and stays.
  EXPECT_EQ(rowsOf(dz("PRO.DB")),
            (std::vector<Record>{{str("1"), num(1), st("Котельня на газі"), st("Енергетика"), Value(), num(0),
                                  st("Спалювання"), Value()},
                                 {str("2"), num(2), st("Ремонтна дільниця"), str("99"), Value(), num(0), Value(),
                                  Value()}}));
  EXPECT_EQ(rowsOf(dz("IND.DB")), (std::vector<Record>{{str("35"), st("Енергетика"), Value(), st("Опис котельні"),
                                                        Value(), Value()}}));
  EXPECT_TRUE(boxes.boxes().empty());
  ASSERT_TRUE(page->OpenPage());
  EXPECT_EQ(page->QueryPro.FieldByName("_IND").Text(), "Енергетика");
  EXPECT_EQ(page->Memo1->toPlainText().toStdString(), "Опис котельні");
}

TEST_F(ProPage, EditsAcrossMastersAndDetailsAreSavedAndReadBack) {
  th::ScriptedDialogs boxes;
  buildAndOpen();
  page->show();
  th::pick(page.get(), "PageControl1", "Виробництва та матеріальні баланси");
  ASSERT_EQ(page->QueryPro.RecordCount(), 2);
  // The first production: its branch picked in the grid, its balance.
  th::clickCell(page.get(), "DBGrid6", 0, 2);
  page->DBGrid6->SetEditorMode(true);
  auto* branches = page->DBGrid6->findChild<QComboBox*>("InplaceEditor");
  ASSERT_NE(branches, nullptr);
  ASSERT_EQ(branches->count(), 3);
  EXPECT_EQ(branches->itemText(2).toStdString(), "Ремонт і монтаж машин");
  branches->setCurrentIndex(1);
  page->DBGrid6->commitEditor();
  page->QueryPro.FieldByName("BEST").SetAsInteger(1);
  th::typeInto(page.get(), "DBEditProBALOPER", "Спалювання газу в котлі");
  page->QueryBalance.Append();  // posts the production first
  EXPECT_EQ(page->QueryPro.State(), DataSetState::Browse);
  EXPECT_EQ(page->QueryBalance.FieldByName("CODE_PRO").AsString(), "1");
  page->QueryBalance.FieldByName("MATIN").SetText("Природний газ");
  page->QueryBalance.FieldByName("QUANIN").SetAsFloat(1.2);
  page->QueryBalance.FieldByName("MATOUT").SetText("Теплова енергія");
  page->QueryBalance.FieldByName("QUANOUT").SetAsFloat(9800);
  page->QueryBalance.Post();
  // Moving to the next production saves the balance at once.
  page->QueryPro.Next();
  EXPECT_EQ(rowsOf(dz("BAL.DB")),
            (std::vector<Record>{{str("1"), st("Природний газ"), num(1.2), st("Теплова енергія"), num(9800)}}));
  EXPECT_TRUE(page->QueryBalance.IsEmpty());
  EXPECT_TRUE(rowsOf(dz("PRO.DB"))[0][3].isNull());  // the production itself waits for "Зберегти"

  // A group with an operating mode; a branch with that group, picked.
  page->QueryEq.Locate("EGP", st("Котли водогрійні"));
  page->QueryRegim.Append();
  EXPECT_EQ(page->QueryRegim.FieldByName("EGP").Text(), "Котли водогрійні");
  page->QueryRegim.FieldByName("RTYPE").SetText("Аварійний режим");
  page->QueryRegim.FieldByName("DAYSPER").SetAsInteger(2);
  page->QueryRegim.Post();
  page->QueryInd.First();
  pickGroup(boxes, "Котли водогрійні");
  page->QueryIndEq.Append();
  EXPECT_EQ(page->QueryIndEq.State(), DataSetState::Insert);  // picked, not posted
  EXPECT_EQ(page->QueryIndEq.FieldByName("EGP").Text(), "Котли водогрійні");
  EXPECT_EQ(page->QueryIndEq.FieldByName("NAME_IND").Text(), "Енергетика");
  th::pressKey(page.get(), "DBGrid6", Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(boxes.boxes().size(), 1u);  // the picker only

  EXPECT_EQ(rowsOf(dz("PRO.DB"))[0], (Record{str("1"), num(1), st("Виробництво теплової енергії"), st("Енергетика"),
                                             Value(), num(1), st("Спалювання газу в котлі"), Value()}));
  EXPECT_EQ(rowsOf(dz("EQR.DB")),
            (std::vector<Record>{{st("Котли водогрійні"), str("accident"), num(2), Value(), Value(), Value()}}));
  EXPECT_EQ(rowsOf(dz("IEQ.DB")), (std::vector<Record>{{st("Енергетика"), st("Котли водогрійні")}}));

  // Read back after the page was built and opened again.
  ASSERT_TRUE(page->BuildTables());
  ASSERT_TRUE(page->OpenPage());
  EXPECT_EQ(th::cellText(page.get(), "DBGrid6", 0, 2), "Енергетика");
  EXPECT_TRUE(page->DBCheckBoxBest->isChecked());
  EXPECT_EQ(th::shownText(page.get(), "DBEditProBALOPER"), "Спалювання газу в котлі");
  EXPECT_EQ(th::cellText(page.get(), "DBGrid7", 0, 0), "Природний газ");
  ASSERT_TRUE(page->QueryEq.Locate("EGP", st("Котли водогрійні")));
  EXPECT_EQ(th::cellText(page.get(), "DBGrid4", 0, 0), "Аварійний режим");
  EXPECT_EQ(th::cellText(page.get(), "DBGrid8", 0, 0), "Котли водогрійні");
  page->resize(1200, 760);
  const char* tabs[][2] = {{"Виробнича структура", "production-links.png"},
                           {"Види продукції", "production-products.png"},
                           {"Опис груп обладнання", "production-equipment.png"},
                           {"Виробництва та матеріальні баланси", "production-page.png"}};
  for (const auto& [tab, file] : tabs) {
    th::pick(page.get(), "PageControl1", tab);
    th::screenshot(page.get(), file);
  }
}

TEST_F(ProPage, ADuplicateKeyIsRevertedWithTheBoxOfItsKind) {
  th::ScriptedDialogs boxes;
  buildAndOpen();
  rt::data::Query* const sets[] = {&page->QueryPro,   &page->QueryBalance, &page->QueryEq,   &page->QueryRegim,
                                   &page->QueryInd,   &page->QueryIndEq,   &page->QueryTlink};
  struct Case {
    rt::data::Query* ds;
    std::vector<std::pair<const char*, std::string>> values;  // shown text by field
    const char* message;
  };
  const Case cases[] = {
      {sets[1], {{"MATIN", "Газ"}, {"MATOUT", "Тепло"}}, "Дублікат по ключовим полям (матеріальний баланс)"},
      {sets[2], {{"EGP", "Верстати"}}, "Дублікат по ключовим полям (група обладнання)"},
      {sets[3], {{"RTYPE", "Залповий викид"}}, "Дублікат по ключовим полям (режим роботи обладнання)"},
      {sets[4], {{"NAME_IND", "Енергетика"}}, "Дублікат по ключовим полям (галузь)"},
      {sets[6], {{"NAME", "ТОВ «Газпостач»"}}, "Дублікат по ключовим полям (тех.зв'язки)"},
      {sets[0], {{"TCODE", "2"}, {"TNAME", "Ще одна"}}, "Дублікат по ключовим полям (код виробництва)"},
  };
  for (const Case& c : cases) {
    const bool firstIsNew = c.ds != sets[0] && c.ds != sets[2] && c.ds != sets[4];
    for (int round = firstIsNew ? 0 : 1; round < 2; ++round) {
      const int before = c.ds->RecordCount();
      c.ds->Append();
      for (const auto& [field, text] : c.values) c.ds->FieldByName(field).SetText(text);
      if (round == 1) boxes->answer(rt::ui::mrOk);
      c.ds->Post();
      EXPECT_EQ(c.ds->RecordCount(), before + (round == 0 ? 1 : 0)) << c.ds->Name;
      if (round == 1) {
        EXPECT_EQ(boxes.boxes().back().text, c.message);
        EXPECT_EQ(boxes.boxes().back().title, "Помилка");
        EXPECT_EQ(boxes.boxes().back().icon, rt::ui::BoxIcon::Error);
      }
    }
  }
  // The same materials under another production are no duplicate.
  ASSERT_TRUE(page->QueryPro.Locate("TCODE", num(2)));
  ASSERT_TRUE(page->QueryBalance.IsEmpty());
  page->QueryBalance.Append();
  page->QueryBalance.FieldByName("MATIN").SetText("Газ");
  page->QueryBalance.FieldByName("MATOUT").SetText("Тепло");
  page->QueryBalance.Post();
  EXPECT_EQ(page->QueryBalance.RecordCount(), 1);
  // A group twice in one branch.
  page->QueryInd.First();
  for (int round = 0; round < 2; ++round) {
    pickGroup(boxes, "Верстати");
    page->QueryIndEq.Append();
    if (round == 1) boxes->answer(rt::ui::mrOk);
    page->QueryIndEq.Post();
  }
  EXPECT_EQ(boxes.boxes().back().text, "Дублікат по ключовим полям (групи обладнання в галузі)");
  EXPECT_EQ(page->QueryIndEq.RecordCount(), 1);
  // A changed row that duplicates another gets its old value back.
  page->QueryPro.First();
  page->QueryPro.Edit();
  page->QueryPro.FieldByName("TCODE").SetAsInteger(2);
  boxes->answer(rt::ui::mrOk);
  page->QueryPro.Post();
  EXPECT_EQ(page->QueryPro.FieldByName("TCODE").AsInteger(), 1);
}

TEST_F(ProPage, RequiredValuesRefuseThePostWithOrWithoutABox) {
  th::ScriptedDialogs boxes;
  buildAndOpen();
  struct Case {
    rt::data::Query* ds;
    const char* message;  // nullptr: refused silently
  };
  const Case cases[] = {{&page->QueryInd, "Недопустима назва галузі"},
                        {&page->QueryBalance, "Недопустима назва вх./вих. матеріалу в балансі"},
                        {&page->QueryTlink, "Недопустима назва об'єкта тех. зв'язку"},
                        {&page->QueryEq, nullptr},
                        {&page->QueryRegim, nullptr}};
  for (const Case& c : cases) {
    const std::size_t shown = boxes.boxes().size();
    c.ds->Append();
    if (c.ds == &page->QueryBalance) c.ds->FieldByName("MATIN").SetText("Газ");  // the output is missing
    if (c.message) boxes->answer(rt::ui::mrOk);
    EXPECT_THROW(c.ds->Post(), rt::data::Abort) << c.ds->Name;
    EXPECT_EQ(c.ds->State(), DataSetState::Insert);
    EXPECT_EQ(boxes.boxes().size(), shown + (c.message ? 1 : 0)) << c.ds->Name;
    if (c.message) {
      EXPECT_EQ(boxes.boxes().back().text, c.message);
    }
    c.ds->Cancel();
  }
  // A production without a number; with one and no code, the number is its code.
  page->QueryPro.Append();
  page->QueryPro.FieldByName("TCODE").Clear();
  boxes->answer(rt::ui::mrOk);
  EXPECT_THROW(page->QueryPro.Post(), rt::data::Abort);
  EXPECT_EQ(boxes.boxes().back().text, "Недопустимий код виробництва");
  const std::size_t shown = boxes.boxes().size();
  page->QueryPro.FieldByName("TCODE").SetAsInteger(0);  // the number of a code that is no number
  page->QueryPro.Post();
  EXPECT_EQ(boxes.boxes().size(), shown);
  page->QueryPro.Edit();
  page->QueryPro.FieldByName("CODE_PRO").Clear();
  page->QueryPro.FieldByName("TCODE").SetAsInteger(5);
  page->QueryPro.Post();
  EXPECT_EQ(page->QueryPro.FieldByName("CODE_PRO").AsString(), "5");
}

TEST_F(ProPage, NewProductionsAreNumberedAfterTheRowsPresent) {
  th::ScriptedDialogs boxes;
  companionProductions({});
  ASSERT_TRUE(page->BuildTables());
  ASSERT_TRUE(page->OpenPage());
  page->show();
  th::pick(page.get(), "PageControl1", "Виробництва та матеріальні баланси");
  // The first production typed into "Код" of the empty grid keeps the
  // number typed.
  page->DBGrid6->SetSelectedIndex(0);
  page->DBGrid6KeyPress();
  page->QueryPro.Append();
  EXPECT_TRUE(page->QueryPro.FieldByName("TCODE").IsNull());
  page->QueryPro.FieldByName("TCODE").SetAsInteger(7);
  page->QueryPro.Post();
  // A second one started with the navigator: the row count plus 1.
  th::press(page.get(), "DBNavigator6Insert");
  EXPECT_EQ(page->QueryPro.FieldByName("TCODE").AsInteger(), 2);
  page->QueryPro.Post();
  EXPECT_EQ(page->QueryPro.RecordCount(), 2);
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(ProPage, OperatingModesAreShownAsTextsAndStoredAsCodes) {
  th::ScriptedDialogs boxes;
  ASSERT_TRUE(page->BuildTables());
  branchesAndGroups();
  AppendRow(dz("EQR.DB"), {{"EQGROUP", st("Верстати")}, {"RTYPE", str("averageWinter")}});
  AppendRow(dz("EQR.DB"), {{"EQGROUP", st("Верстати")}, {"RTYPE", str("other")}});
  ASSERT_TRUE(page->OpenPage());
  ASSERT_TRUE(page->QueryEq.Locate("EGP", st("Верстати")));
  ASSERT_EQ(page->QueryRegim.RecordCount(), 2);
  rt::data::Field& mode = page->QueryRegim.FieldByName("RTYPE");
  EXPECT_EQ(mode.Text(), "Cередній розрахунковий режим, зима");  // a Latin C
  page->QueryRegim.Next();
  EXPECT_EQ(mode.Text(), "");  // no code: an empty cell
  EXPECT_EQ(page->DBGrid4->Columns()[0].PickList.size(), 5u);
  page->QueryRegim.Edit();
  mode.SetText("Невідомий режим");  // none of the five: unchanged
  EXPECT_EQ(mode.AsString(), "other");
  mode.SetText("Базовий (максимальний) режим");
  EXPECT_EQ(mode.AsString(), "base");
  page->QueryRegim.Post();
  page->SaveChanges();
  EXPECT_EQ(fieldOf(dz("EQR.DB"), 1, "RTYPE"), str("base"));
}

TEST_F(ProPage, ThePickerOfABranchsGroupTakesDropsOrKeepsTheRow) {
  th::ScriptedDialogs boxes;
  buildAndOpen();
  page->QueryInd.First();
  // Cancelled for a new row: no row is left.
  pickGroup(boxes, "");
  page->QueryIndEq.Append();
  EXPECT_EQ(page->QueryIndEq.State(), DataSetState::Browse);
  EXPECT_TRUE(page->QueryIndEq.IsEmpty());
  // A double click on the empty grid starts a new row with the picker.
  pickGroup(boxes, "Верстати");
  page->DBGrid8DblClick();
  page->QueryIndEq.Post();
  EXPECT_EQ(page->QueryIndEq.FieldByName("EGP").Text(), "Верстати");
  // On an existing row it changes the row's group; cancelled it leaves it.
  boxes->answerModal("FormSelect", [](QWidget& w) {
    auto& form = static_cast<TFormSelect&>(w);
    EXPECT_EQ(form.DBGridSelect->DataSet()->FieldByName("NAME").Text(), "Верстати");  // positioned on its group
    form.SetModalResult(rt::ui::mrCancel);
  });
  page->DBGrid8DblClick();
  EXPECT_EQ(page->QueryIndEq.State(), DataSetState::Browse);
  EXPECT_EQ(page->QueryIndEq.FieldByName("EGP").Text(), "Верстати");
  pickGroup(boxes, "Котли водогрійні");
  page->DBGrid8DblClick();
  EXPECT_EQ(page->QueryIndEq.State(), DataSetState::Edit);
  EXPECT_EQ(page->QueryIndEq.FieldByName("EGP").Text(), "Котли водогрійні");
  // Typing into the group's cell changes nothing.
  page->QueryIndEq.FieldByName("EGP").SetText("Набране");
  EXPECT_EQ(page->QueryIndEq.FieldByName("EGP").Text(), "Котли водогрійні");
  EXPECT_TRUE(FormSelect->DBGridSelect->Columns()[0].Visible);  // shown again afterwards
}

TEST_F(ProPage, TheBranchDescriptionFollowsTheBranchAndIsStoredOnPost) {
  th::ScriptedDialogs boxes;
  EXPECT_FALSE(page->Memo1->isEnabled());
  buildAndOpen();
  EXPECT_TRUE(page->Memo1->isEnabled());
  EXPECT_EQ(page->Memo1->toPlainText().toStdString(), "Спалювання природного газу в котлах");
  EXPECT_EQ(page->QueryInd.State(), DataSetState::Browse);
  page->QueryInd.Next();
  EXPECT_EQ(page->Memo1->toPlainText().toStdString(), "");
  // Typing puts the branch into editing; the post stores the text.
  page->Memo1->setPlainText(QString::fromUtf8("Ремонт двигунів, їх обкатка"));
  EXPECT_EQ(page->QueryInd.State(), DataSetState::Edit);
  page->QueryInd.First();  // posts the edited branch
  EXPECT_EQ(page->Memo1->toPlainText().toStdString(), "Спалювання природного газу в котлах");
  page->SaveChanges();
  EXPECT_EQ(fieldOf(dz("IND.DB"), 1, "DESCR"), st("Ремонт двигунів, їх обкатка"));
  // A new branch starts with an empty box.
  page->QueryInd.Append();
  EXPECT_EQ(page->Memo1->toPlainText().toStdString(), "");
  page->QueryInd.Cancel();
  EXPECT_EQ(page->Memo1->toPlainText().toStdString(), "Спалювання природного газу в котлах");
  page->ClosePage();
  EXPECT_FALSE(page->Memo1->isEnabled());
  EXPECT_TRUE(page->Memo1->toPlainText().isEmpty());
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(ProPage, TheIllustrationIsABareFileNameInFiles) {
  th::ScriptedDialogs boxes;
  buildAndOpen();
  const std::string outside = dir / "схема ділянки.bmp";
  testing::writeFile(outside, "BM picture");
  boxes->answerText(outside);
  page->BitBtnBrowseClick();
  const rt::ui::BoxRequest& open = boxes.boxes().back();
  EXPECT_EQ(open.kind, rt::ui::BoxKind::OpenFile);
  EXPECT_EQ(open.title, "Оберіть файл іллюстрації техпроцесу");
  EXPECT_EQ(open.filter, "BMP|*.bmp|JPEG|*.jpg|GIF|*.gif");
  EXPECT_EQ(open.initialDir, folder.data.FilesPath);
  EXPECT_EQ(testing::readFile(db + "/FILES/схема ділянки.bmp"), "BM picture");
  EXPECT_EQ(page->QueryInd.State(), DataSetState::Edit);
  page->QueryInd.Post();
  page->SaveChanges();
  // The name is stored as every text of the table, and readers decode it.
  EXPECT_EQ(fieldOf(dz("IND.DB"), 0, "ILLFILE"), st("схема ділянки.bmp"));
  // A file of FILES itself is named, not copied.
  const std::string inside = db + "/FILES/план.jpg";
  testing::writeFile(inside, "JPEG");
  page->QueryInd.Next();
  page->AttachIllustration(inside);
  EXPECT_EQ(page->QueryInd.FieldByName("ILLFILE").Text(), "план.jpg");
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(db + "/FILES")) files += e.is_regular_file();
  EXPECT_EQ(files, 2);
  // A typed name that leads out of FILES is refused.
  EXPECT_THROW(page->QueryInd.FieldByName("ILLFILE").SetText("../../etc/passwd"), rt::data::ConvertError);
  EXPECT_EQ(page->QueryInd.FieldByName("ILLFILE").Text(), "план.jpg");
  page->QueryInd.FieldByName("ILLFILE").SetText("");
  EXPECT_TRUE(page->QueryInd.FieldByName("ILLFILE").IsNull());
  EXPECT_EQ(boxes.boxes().size(), 1u);
}

TEST_F(ProPage, ProductsAreWrittenAtEachPost) {
  th::ScriptedDialogs boxes;
  buildAndOpen();
  ASSERT_EQ(page->TabProduct.RecordCount(), 2);
  page->TabProduct.Append();
  page->TabProduct.FieldByName("NAME_PROD").SetText("Зола і шлак");
  page->TabProduct.FieldByName("QUON_PROD").SetAsFloat(4.5);
  page->TabProduct.Post();
  EXPECT_EQ(rowsOf(dz("PDC.DB")).back(), (Record{st("Зола і шлак"), num(4.5), Value()}));
  // "Зберегти" posts a product being typed.
  page->TabProduct.Edit();
  page->TabProduct.FieldByName("SI_PROD").SetText("т");
  page->SaveChanges();
  EXPECT_EQ(rowsOf(dz("PDC.DB")).back(), (Record{st("Зола і шлак"), num(4.5), st("т")}));
  EXPECT_TRUE(boxes.boxes().empty());
}

// Several products of one code in PRO.DBF give productions that share a
// code; the repair gives the first of each its own number as its code and
// says what it changed.
TEST_F(ProPage, SharedProductionCodesAreRepairedAndTheBoxSaysWhatChanged) {
  th::ScriptedDialogs boxes;
  companionProductions({{"12", "Котельня", "Пара", "т", 10}, {"12", "Котельня", "Вода", "м3", 20},
                        {"4", "Склад", "Тара", "шт", 1}, {"4", "Склад", "Піддони", "шт", 1}});
  ASSERT_TRUE(page->BuildTables());
  const std::string question = "Одне або кілька виробництв мають однаковий ключ, \r\nщо може призвести до "
                               "некоректного відображення вихідних документів. Виправити?";
  // No: nothing changes.
  boxes->answer(rt::ui::mrNo);
  ASSERT_TRUE(page->OpenPage());
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].title, "Дублікат у БД");
  EXPECT_EQ(boxes.boxes()[0].text, question);
  EXPECT_EQ(boxes.boxes()[0].buttons, (std::vector<int>{rt::ui::mrYes, rt::ui::mrNo}));
  // The rows of each code have that code as their number: nothing can
  // change, and the box says so.
  boxes->answer(rt::ui::mrYes).answer(rt::ui::mrOk);
  ASSERT_TRUE(page->OpenPage());
  EXPECT_EQ(boxes.boxes().back().title, "Помилка");
  EXPECT_EQ(boxes.boxes().back().text,
            "Не змінено коди 12, 4: кілька виробництв з таким кодом мають його й своїм номером (\"Код\"). "
            "Змініть номер виробництва з повторюваним кодом або видаліть зайвий рядок.\r\n");
  EXPECT_EQ(fieldOf(dz("PRO.DB"), 0, "CODE_PRO"), str("12"));
  // With other numbers the first rows take them.
  {
    auto t = Table::open(dz("PRO.DB"), tb::OpenMode::ReadWrite);
    for (int64_t i = 0; i < t->recordCount(); ++i) {
      Record r = t->read(i);
      if (i == 0) r[1] = num(15);
      if (i == 2) r[1] = num(16);
      t->update(i, r);
    }
  }
  boxes->answer(rt::ui::mrYes).answer(rt::ui::mrOk);
  ASSERT_TRUE(page->OpenPage());
  EXPECT_EQ(boxes.boxes().back().text,
            "Виправлення завершено.\r\nПеревірте наявність кодів виробництв у таб. \"Джерела виділення\"\r\nта, за "
            "потреби, додайте пропущені коди.");
  EXPECT_EQ(boxes.boxes().back().icon, rt::ui::BoxIcon::Error);
  std::vector<std::string> codes;
  for (const auto& r : rowsOf(dz("PRO.DB"))) codes.push_back(r[0].asString());
  EXPECT_EQ(codes, (std::vector<std::string>{"15", "12", "16", "4"}));
  // Shared codes no more: no question.
  const std::size_t shown = boxes.boxes().size();
  ASSERT_TRUE(page->OpenPage());
  EXPECT_EQ(boxes.boxes().size(), shown);
}

// One code with three products in PRO.DBF gives three productions alike in
// every field. Each of them can be deleted, edited and renumbered on its
// own (the rest of the table as it was), and the repair then gives the
// renumbered one its own code.
TEST_F(ProPage, ProductionsSharingACodeAreEditedRenumberedAndDeletedOneByOne) {
  th::ScriptedDialogs boxes;
  companionProductions({{"12", "Котельня", "Пара", "т", 10}, {"12", "Котельня", "Вода", "м3", 20},
                        {"12", "Котельня", "Конденсат", "т", 5}, {"4", "Склад", "Тара", "шт", 1}});
  ASSERT_TRUE(page->BuildTables());
  const auto production = [](const char* code, double number, const char* name) {
    return Record{str(code), num(number), st(name), Value(), Value(), num(0), Value(), Value()};
  };
  const auto stored = [&] {
    std::vector<Record> rows = rowsOf(dz("PRO.DB"));
    std::sort(rows.begin(), rows.end(), [](const Record& a, const Record& b) {
      return std::make_pair(a[0].asString(), a[2].asString()) < std::make_pair(b[0].asString(), b[2].asString());
    });
    return rows;
  };
  ASSERT_EQ(stored(), (std::vector<Record>{production("12", 12, "Котельня"), production("12", 12, "Котельня"),
                                           production("12", 12, "Котельня"), production("4", 4, "Склад")}));
  // Every opening asks about the shared code: not now.
  const auto reopen = [&] {
    boxes->answer(rt::ui::mrNo);
    page->SaveChanges();
  };
  boxes->answer(rt::ui::mrNo);
  ASSERT_TRUE(page->OpenPage());
  page->show();
  rt::data::Query& pro = page->QueryPro;
  ASSERT_EQ(pro.RecordCount(), 4);

  pro.SetRecNo(3);
  pro.Delete();
  reopen();
  EXPECT_EQ(stored(), (std::vector<Record>{production("12", 12, "Котельня"), production("12", 12, "Котельня"),
                                           production("4", 4, "Склад")}));

  for (const char* name : {"Котельня А", "Котельня Б"}) {
    ASSERT_TRUE(pro.Locate("TNAME", st("Котельня")));
    pro.Edit();
    pro.FieldByName("TNAME").SetText(name);
    pro.Post();
    EXPECT_EQ(pro.FieldByName("TNAME").Text(), name);  // not reverted: its number was shared before
  }
  reopen();
  EXPECT_EQ(stored(), (std::vector<Record>{production("12", 12, "Котельня А"), production("12", 12, "Котельня Б"),
                                           production("4", 4, "Склад")}));

  ASSERT_TRUE(pro.Locate("TNAME", st("Котельня Б")));
  pro.Edit();
  pro.FieldByName("TCODE").SetAsInteger(13);
  pro.Post();
  reopen();
  EXPECT_EQ(stored(), (std::vector<Record>{production("12", 12, "Котельня А"), production("12", 13, "Котельня Б"),
                                           production("4", 4, "Склад")}));
  // A number taken by another production is still refused.
  ASSERT_TRUE(pro.Locate("TNAME", st("Котельня Б")));
  pro.Edit();
  pro.FieldByName("TCODE").SetAsInteger(4);
  boxes->answer(rt::ui::mrOk);
  pro.Post();
  EXPECT_EQ(boxes.boxes().back().text, "Дублікат по ключовим полям (код виробництва)");
  EXPECT_EQ(pro.FieldByName("TCODE").AsInteger(), 13);

  // The repair: the renumbered production takes its number as its code,
  // whichever of the two comes first in the table.
  boxes->answer(rt::ui::mrYes).answer(rt::ui::mrOk);
  page->SaveChanges();
  EXPECT_EQ(boxes.boxes().back().text,
            "Виправлення завершено.\r\nПеревірте наявність кодів виробництв у таб. \"Джерела виділення\"\r\nта, за "
            "потреби, додайте пропущені коди.");
  EXPECT_EQ(stored(), (std::vector<Record>{production("12", 12, "Котельня А"), production("13", 13, "Котельня Б"),
                                           production("4", 4, "Склад")}));
  const std::size_t shown = boxes.boxes().size();
  ASSERT_TRUE(page->OpenPage());
  EXPECT_EQ(boxes.boxes().size(), shown);
}

TEST_F(ProPage, AFailedSaveShowsItsErrorAndKeepsTheEdits) {
  th::ScriptedDialogs boxes;
  ASSERT_TRUE(page->BuildTables());
  // Two branches of one name, as another program may leave them: one of
  // them cannot be deleted by its name without deleting both.
  branchesAndGroups();
  AppendRow(dz("IND.DB"), {{"CODE_IND", str("36")}, {"NAME_IND", st("Енергетика")}});
  ASSERT_TRUE(page->OpenPage());
  page->show();
  ASSERT_TRUE(page->QueryInd.Locate("CODE_IND", str("36")));
  page->QueryInd.Delete();
  boxes->answer(rt::ui::mrOk);
  th::press(page.get(), "BitBtnApply");
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].title, "Помилка");
  EXPECT_EQ(boxes.boxes()[0].text,
            "Update failed\r\nУ таблиці DOZVIL\\IND.DB 2 рядки мають ключ NAME_IND = 'Енергетика': рядок не "
            "видалено, щоб не видалити їх усі.");
  EXPECT_EQ(boxes.boxes()[0].icon, rt::ui::BoxIcon::Error);
  // The page was not read anew: the deletion is still pending.
  EXPECT_TRUE(page->QueryInd.UpdatesPending());
  EXPECT_EQ(page->QueryInd.RecordCount(), 2);
  EXPECT_EQ(rowsOf(dz("IND.DB")).size(), 3u);

  // A row gone from the table meanwhile.
  page->QueryInd.CancelUpdates();
  ASSERT_TRUE(page->QueryInd.Locate("CODE_IND", str("33")));
  page->QueryInd.Edit();
  page->QueryInd.FieldByName("TYPE").SetText("побічний");
  page->QueryInd.Post();
  const std::string name = page->QueryInd.FieldByName("NAME_IND").Text();
  {
    auto t = Table::open(dz("IND.DB"), tb::OpenMode::ReadWrite);
    for (int64_t i = 0; i < t->recordCount(); ++i)
      if (t->read(i)[1] == st(name)) {
        t->removeRow(i);
        break;
      }
  }
  boxes->answer(rt::ui::mrOk);
  th::press(page.get(), "BitBtnApply");
  EXPECT_EQ(boxes.boxes().back().text, "Update failed\r\nУ таблиці DOZVIL\\IND.DB немає рядка з ключем NAME_IND = '" +
                                           name + "' (його змінено або видалено поза сторінкою): зміну не записано.");
  EXPECT_TRUE(page->QueryInd.UpdatesPending());
}

TEST_F(ProPage, ABalanceThatCannotBeSavedKeepsTheProductionWhereItIs) {
  th::ScriptedDialogs boxes;
  ASSERT_TRUE(page->BuildTables());
  AppendRow(dz("BAL.DB"), {{"CODE_PRO", str("1")}, {"MATIN", st("Газ")}, {"MATOUT", st("Тепло")}});
  ASSERT_TRUE(page->OpenPage());
  ASSERT_EQ(page->QueryBalance.RecordCount(), 1);
  page->QueryBalance.Edit();
  page->QueryBalance.FieldByName("QUANIN").SetAsInteger(3);
  page->QueryBalance.Post();
  // The balance's table went away meanwhile: the save fails.
  Table::removeFiles(dz("BAL.DB"));
  boxes->answer(rt::ui::mrOk);
  EXPECT_THROW(page->QueryPro.Next(), rt::data::Abort);
  EXPECT_EQ(boxes.boxes().back().text.rfind("Table file not found: DOZVIL\\BAL.DB", 0), 0u) << boxes.boxes().back().text;
  EXPECT_EQ(boxes.boxes().back().title, "Помилка");
  EXPECT_EQ(page->QueryPro.RecNo(), 1);
  EXPECT_TRUE(page->QueryBalance.UpdatesPending());
  EXPECT_EQ(page->QueryBalance.FieldByName("QUANIN").AsInteger(), 3);
}

TEST_F(ProPage, TheExportReplacesEveryRowOfPRODBF) {
  th::ScriptedDialogs boxes;
  buildAndOpen();
  const auto fields = Table::readFields(db + "/PRO.DBF");
  // A third production, not saved yet, is exported too.
  page->QueryPro.Append();
  page->QueryPro.FieldByName("TNAME").SetText("Деревообробка і сушіння");
  page->QueryPro.Post();
  EXPECT_EQ(page->QueryPro.FieldByName("TCODE").AsInteger(), 3);
  boxes->answer(rt::ui::mrNo);
  page->BitBtn5Click();
  EXPECT_EQ(boxes.boxes().back().title, "Експортувати дані по виробництвам в Калдор?");
  EXPECT_EQ(boxes.boxes().back().text,
            "Ви впевнені, що хочете експортувати дані по виробництвам у відповідну таблицю Калдор? Попередні дані "
            "Калдор будуть замінені!!!");
  EXPECT_EQ(rowsOf(db + "/PRO.DBF").size(), 2u);
  boxes->answer(rt::ui::mrYes).answer(rt::ui::mrOk);
  page->BitBtn5Click();
  EXPECT_EQ(boxes.boxes().back().title, "Експорт");
  EXPECT_EQ(boxes.boxes().back().text, "Експорт завершено");
  EXPECT_EQ(boxes.boxes().back().icon, rt::ui::BoxIcon::None);
  EXPECT_EQ(Table::readFields(db + "/PRO.DBF"), fields);
  EXPECT_EQ(testing::pythonDbfColumn(db + "/PRO.DBF", "CODE_PRO"), "1\n2\n3\n");
  EXPECT_EQ(testing::pythonDbfColumn(db + "/PRO.DBF", "NAME_PRO"),
            TData::EncodeStoredText("Виробництво теплової енергії\nРемонт обладнання\nДеревообробка і сушіння\n"));
  EXPECT_EQ(testing::pythonDbfColumn(db + "/PRO.DBF", "NAME_PROD"), "\n\n\n");
  EXPECT_FALSE(FormProgress->isVisible());

  // A PRO.DBF that cannot take the productions is left as it was.
  testing::makeTable(db + "/PRO.DBF", {{"CODE_PRO", FieldType::String, 6, 0}}, {{str("8")}});
  boxes->answer(rt::ui::mrYes).answer(rt::ui::mrOk);
  RunAction([&] { page->BitBtn5Click(); });
  EXPECT_EQ(boxes.boxes().back().title, "Помилка");
  EXPECT_NE(boxes.boxes().back().text.find("'NAME_PRO' not found"), std::string::npos);
  EXPECT_EQ(rowsOf(db + "/PRO.DBF"), (std::vector<Record>{{str("8")}}));
}

TEST_F(ProPage, RebuildsKeepTheEnteredRowsByTheirWholeKeysOrStartAfresh) {
  th::ScriptedDialogs boxes;
  ASSERT_TRUE(page->BuildTables());
  branchesAndGroups();
  // The first production names a branch and its group; the branch has two
  // groups of its own.
  {
    auto t = Table::open(dz("PRO.DB"), tb::OpenMode::ReadWrite);
    Record r = t->read(0);
    r[2] = st("Котельня, змінена назва");
    r[3] = st("Енергетика");
    r[4] = st("Котли водогрійні");
    t->update(0, r);
  }
  AppendRow(dz("IEQ.DB"), {{"NAME_IND", st("Енергетика")}, {"EQGROUP", st("Верстати")}});
  AppendRow(dz("IEQ.DB"), {{"NAME_IND", st("Енергетика")}, {"EQGROUP", st("Котли водогрійні")}});
  AppendRow(dz("BAL.DB"), {{"CODE_PRO", str("1")}, {"MATIN", st("Газ")}, {"MATOUT", st("Тепло")}});
  AppendRow(dz("EQR.DB"), {{"EQGROUP", st("Верстати")}, {"RTYPE", str("base")}, {"DAYSPER", num(250)}});
  AppendRow(dz("OTH.DB"), {{"NAME", st("ТОВ «Газпостач»")}, {"TYPE", str("T")}});
  AppendRow(dz("OTH.DB"), {{"NAME", st("ТОВ «Газпостач»")}, {"TYPE", str("O")}, {"TOWN", st("Київ")}});
  ASSERT_TRUE(page->OpenPage());

  const std::string tablesText =
      "Переформувати ці таблиці та зберегти введені дані?\n\nТак - переформувати таблиці, зберігаючи дані,\nНі - "
      "заново сформувати таблиці";
  boxes->answer(rt::ui::mrYes);
  page->BitBtn1Click();
  EXPECT_EQ(boxes.boxes().back().title, "Таблиця виробництв буде переформована!");
  EXPECT_EQ(boxes.boxes().back().text, tablesText);
  EXPECT_EQ(boxes.boxes().back().buttons, (std::vector<int>{rt::ui::mrYes, rt::ui::mrNo, rt::ui::mrCancel}));
  EXPECT_EQ(fieldOf(dz("PRO.DB"), 0, "TNAME"), st("Котельня, змінена назва"));
  EXPECT_EQ(rowsOf(dz("IND.DB")).size(), 2u);
  EXPECT_EQ(rowsOf(dz("BAL.DB")).size(), 1u);
  // The branch's group comes back from the productions and keeps its own
  // row, matched by branch and group; the other group was not built.
  EXPECT_EQ(rowsOf(dz("IEQ.DB")), (std::vector<Record>{{st("Енергетика"), st("Котли водогрійні")}}));
  EXPECT_TRUE(page->QueryPro.Active());

  boxes->answer(rt::ui::mrYes);
  page->BitBtn2Click();
  EXPECT_EQ(boxes.boxes().back().title, "Таблиця обладнання буде переформована!");
  EXPECT_EQ(rowsOf(dz("EQ.DB")).size(), 2u);
  EXPECT_EQ(fieldOf(dz("EQR.DB"), 0, "DAYSPER"), num(250));

  boxes->answer(rt::ui::mrYes);
  page->BitBtn4Click();
  EXPECT_EQ(boxes.boxes().back().title, "Таблиці інших суб'єктів будуть переформовані!");
  EXPECT_EQ(rowsOf(dz("OTH.DB")).size(), 2u);  // every kind, each by name within its kind
  EXPECT_EQ(fieldOf(dz("OTH.DB"), 1, "TOWN"), st("Київ"));
  EXPECT_EQ(page->QueryTlink.RecordCount(), 1);

  boxes->answer(rt::ui::mrCancel);
  page->BitBtn3Click();
  EXPECT_EQ(boxes.boxes().back().title, "Таблиця буде переформована!");
  EXPECT_EQ(rowsOf(dz("PDC.DB")).size(), 2u);

  // Afresh: the productions as PRO.DBF gives them, the rest empty.
  boxes->answer(rt::ui::mrNo);
  page->BitBtn1Click();
  EXPECT_EQ(fieldOf(dz("PRO.DB"), 0, "TNAME"), st("Виробництво теплової енергії"));
  for (const char* t : {"IND.DB", "BAL.DB", "IEQ.DB"}) EXPECT_TRUE(rowsOf(dz(t)).empty()) << t;
  boxes->answer(rt::ui::mrNo);
  page->BitBtn3Click();
  EXPECT_EQ(rowsOf(dz("PDC.DB")).size(), 2u);  // seeded from PRO.DBF again
}

TEST_F(ProPage, TheClassifierPickersFillTheProductionAndTheBranch) {
  th::ScriptedDialogs boxes;
  buildAndOpen();
  EXPECT_TRUE(page->ButtonTechnol->isHidden());
  EXPECT_TRUE(page->ButtonInd->isHidden());
  const std::string nsi = folder.data.NSIPath;
  testing::makeTable(nsi + "/Industr.db", {{"ICODE", FieldType::Float}, {"INAME", FieldType::String, 120}},
                     {{num(1), st("Хімічна")}, {num(2), st("Харчова")}});
  testing::makeTable(nsi + "/techgr.db",
                     {{"TCODE1", FieldType::Float}, {"TCODE2", FieldType::Float}, {"TNAME", FieldType::String, 120},
                      {"INDUST", FieldType::Float}},
                     {{num(200), num(299), st("Кислоти"), num(1)}, {num(300), num(399), st("Хліб"), num(2)}});
  testing::makeTable(nsi + "/Technol.db", {{"TCODE", FieldType::Float}, {"TNAME", FieldType::String, 120}},
                     {{num(250), st("Сірчана кислота")}, {num(310), st("Пекарня")}});
  ASSERT_TRUE(page->OpenPage());
  EXPECT_FALSE(page->ButtonTechnol->isHidden());
  EXPECT_FALSE(page->ButtonInd->isHidden());

  boxes->answerModal("IndForm", [](QWidget& w) {
    auto& form = static_cast<TIndForm&>(w);
    EXPECT_TRUE(form.CheckBoxGr->isChecked());
    EXPECT_TRUE(form.CheckBoxPro->isChecked());
    ASSERT_TRUE(form.QueryPro.Locate("C1", str("250")));
    form.SetModalResult(rt::ui::mrOk);
  });
  page->ButtonTechnolClick();
  EXPECT_EQ(page->QueryPro.State(), DataSetState::Edit);
  EXPECT_EQ(page->QueryPro.FieldByName("TCODE").AsInteger(), 250);
  EXPECT_EQ(page->QueryPro.FieldByName("TNAME").Text(), "Сірчана кислота");
  EXPECT_EQ(page->QueryPro.FieldByName("INDUST").Text(), "Хімічна");
  page->QueryPro.Post();

  boxes->answerModal("IndForm", [](QWidget& w) {
    auto& form = static_cast<TIndForm&>(w);
    EXPECT_FALSE(form.CheckBoxGr->isChecked());  // branches only
    EXPECT_FALSE(form.CheckBoxPro->isChecked());
    ASSERT_TRUE(form.QueryPro.Locate("C1", str("2")));
    form.SetModalResult(rt::ui::mrOk);
  });
  page->ButtonIndClick();
  EXPECT_EQ(page->QueryInd.FieldByName("CODE_IND").AsString(), "2");
  EXPECT_EQ(page->QueryInd.FieldByName("NAME_IND").Text(), "Харчова");
  // Cancelled: nothing taken.
  page->QueryInd.Post();
  boxes->answerModal("IndForm", rt::ui::mrCancel);
  page->ButtonIndClick();
  EXPECT_EQ(page->QueryInd.State(), DataSetState::Browse);
  EXPECT_FALSE(IndForm->QueryPro.Active());
}

// A branch taken from the branch classifier and not yet saved is a branch a
// production picked from the production classifier names at once: the
// branch is posted first and the production's "Галузь" column shows it.
TEST_F(ProPage, ABranchPickedFromTheClassifierShowsAtOnceInTheProduction) {
  th::ScriptedDialogs boxes;
  buildAndOpen();
  const std::string nsi = folder.data.NSIPath;
  testing::makeTable(nsi + "/Industr.db", {{"ICODE", FieldType::Float}, {"INAME", FieldType::String, 120}},
                     {{num(35), st("Теплоенергетика")}});
  testing::makeTable(nsi + "/techgr.db",
                     {{"TCODE1", FieldType::Float}, {"TCODE2", FieldType::Float}, {"TNAME", FieldType::String, 120},
                      {"INDUST", FieldType::Float}},
                     {{num(100), num(199), st("Теплова енергія"), num(35)}});
  testing::makeTable(nsi + "/Technol.db", {{"TCODE", FieldType::Float}, {"TNAME", FieldType::String, 120}},
                     {{num(103), st("Котельня")}});
  ASSERT_TRUE(page->OpenPage());
  ASSERT_TRUE(page->QueryInd.Locate("NAME_IND", st("Енергетика")));
  boxes->answerModal("IndForm", [](QWidget& w) {
    ASSERT_TRUE(static_cast<TIndForm&>(w).QueryPro.Locate("C1", str("35")));
    static_cast<TIndForm&>(w).SetModalResult(rt::ui::mrOk);
  });
  page->ButtonIndClick();
  ASSERT_EQ(page->QueryInd.State(), DataSetState::Edit);
  boxes->answerModal("IndForm", [](QWidget& w) {
    ASSERT_TRUE(static_cast<TIndForm&>(w).QueryPro.Locate("C1", str("103")));
    static_cast<TIndForm&>(w).SetModalResult(rt::ui::mrOk);
  });
  page->ButtonTechnolClick();
  EXPECT_EQ(page->QueryInd.State(), DataSetState::Browse);
  EXPECT_EQ(page->QueryPro.FieldByName("_IND").Text(), "Теплоенергетика");
  EXPECT_EQ(th::cellText(page.get(), "DBGrid6", page->QueryPro.RecNo() - 1, 2), "Теплоенергетика");
  // A branch renamed and posted: the productions that named it by its old
  // name show no branch, on every row, not only on the current one.
  page->QueryPro.Post();
  ASSERT_TRUE(page->QueryInd.Locate("NAME_IND", st("Теплоенергетика")));
  page->QueryInd.Edit();
  page->QueryInd.FieldByName("NAME_IND").SetAsString("Енергетика");
  page->QueryInd.Post();
  for (int row = 0; row < page->QueryPro.RecordCount(); ++row)
    EXPECT_EQ(th::cellText(page.get(), "DBGrid6", row, 2), "") << row;
  EXPECT_EQ(boxes.boxes().size(), 2u);  // the two pickers, no error
}

TEST_F(ProPage, AFailedOpenOrBuildShowsItsCaption) {
  th::ScriptedDialogs boxes;
  ASSERT_TRUE(page->BuildTables());
  Table::removeFiles(dz("BAL.DB"));
  boxes->answer(rt::ui::mrOk);
  EXPECT_FALSE(page->OpenPage());
  EXPECT_EQ(boxes.boxes().back().title, "Помилка при відкритті \"Виробництво\" BAL");
  EXPECT_EQ(boxes.boxes().back().icon, rt::ui::BoxIcon::Error);
  EXPECT_FALSE(page->QueryPro.Active());
  Table::removeFiles(dz("EQ.DB"));
  boxes->answer(rt::ui::mrOk);
  EXPECT_FALSE(page->OpenPage());
  EXPECT_EQ(boxes.boxes().back().title, "Помилка при відкритті \"Виробництво\" EQ");
  EXPECT_FALSE(page->QueryInd.Active());

  // A new database without PRO.DBF: the build fails after the branches.
  for (const char* t : {"PRO.DB", "PDC.DB", "IND.DB"}) Table::removeFiles(dz(t));
  Table::removeFiles(db + "/PRO.DBF");
  boxes->answer(rt::ui::mrOk);
  EXPECT_FALSE(page->BuildTables());
  EXPECT_EQ(boxes.boxes().back().title, "Помилка при створенні \"Виробництво\"");
  EXPECT_TRUE(Table::exists(dz("IND.DB")));
  EXPECT_FALSE(Table::exists(dz("PDC.DB")));
}

}  // namespace
}  // namespace prep
