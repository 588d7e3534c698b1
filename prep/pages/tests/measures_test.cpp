// The measures page on a database folder built in code: the tables made and
// upgraded keeping their rows, the reduction measures seeded from MERO.DBF
// through the vent shares and the sources of release, "Сформувати заново"
// of the three lists, the kinds of the best technologies, the row for a
// further substance, the comments, saving and the two pickers.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <memory>

#include "common/layouts.h"
#include "prep/kit/dat.h"
#include "prep/kit/f_select.h"
#include "prep/kit/testing/fixture.h"
#include "prep/pages/f_zachns.h"
#include "runtime/tables/table.h"
#include "runtime/ui/testing/harness.h"

namespace prep {
namespace {

namespace th = rt::ui::testing;
namespace tb = rt::tables;
using rt::data::DataSetState;
using tb::FieldType;
using tb::Value;
using testing::makeLayoutTable;
using testing::makeTable;
using testing::num;
using testing::pxlibRows;
using testing::rowsOf;
using testing::str;

// The rows of a pxlib listing, without its line of fields.
std::string rowsText(const std::string& listing) { return listing.substr(listing.find('\n') + 1); }

class MeasuresPage : public ::testing::Test {
 protected:
  testing::TempDir dir;
  testing::DatabaseFolder folder{dir};
  std::unique_ptr<TFormZachNS> page;

  void SetUp() override {
    th::app();
    FormSelect = new TFormSelect();
    makeLayoutTable(folder.dozvil("SUB.DB"), "SUB.DB",
                    {{{"SUBST", num(301)}, {"NAME_SUBST", str("Азоту дўоксид")}},
                     {{"SUBST", num(337)}, {"NAME_SUBST", str("Вуглецю оксид")}}});
    makeLayoutTable(folder.dozvil("MATER.DB"), "MATER.DB",
                    {{{"MATNAME", str("Бензин")}, {"SI_SM", str("т")}},
                     {{"MATNAME", str("Хлор")}, {"SI_SM", str("кг")}}});
    makeLayoutTable(folder.dozvil("PRO.DB"), "PRO.DB",
                    {{{"CODE_PRO", str("1")}, {"TCODE", num(10)}, {"TNAME", str("Котельня")}},
                     {{"CODE_PRO", str("2")}, {"TCODE", num(20)}, {"TNAME", str("Ремонтний цех")}},
                     {{"CODE_PRO", str("3")}, {"TCODE", num(30)}, {"TNAME", str("Фарбування")}}});
    page = std::make_unique<TFormZachNS>();
  }
  void TearDown() override {
    page.reset();
    delete FormSelect;
    FormSelect = nullptr;
  }

  std::string mer() const { return folder.dozvil("MER.DB"); }
  std::string best() const { return folder.dozvil("BEST.DB"); }
  std::string zachns() const { return folder.dozvil("ZachNS.DB"); }

  // MERO.DBF and the tables the seeding reads: the emission shares of the
  // sources with their vent systems, those of the sources of release, and
  // the sources of release with their productions.
  void companionMeasures(const std::vector<NamedValues>& mero) {
    makeLayoutTable(folder.path("MERO.DBF"), "MERO.DBF", mero);
    auto share = [](double source, double subst, double vent) {
      return NamedValues{{"ISTOCHN", num(source)}, {"SUBST", num(subst)}, {"VENT", num(vent)}};
    };
    makeLayoutTable(folder.path("NSOSTAV.DB"), "NSOSTAV.DB",
                    {share(1, 301, 1), share(1, 337, 1), share(2, 123, 2), share(3, 616, 10003), share(5, 301, 5)});
    auto release = [](double source, double vent, const char* code, double subst) {
      return NamedValues{{"ISTOCHN", num(source)}, {"VENT", num(vent)}, {"CODE_PUS", str(code)}, {"SUBST", num(subst)}};
    };
    makeLayoutTable(folder.path("NSOST_VID.DB"), "NSOST_VID.DB",
                    {release(1, 1, "001", 301), release(1, 1, "002", 301), release(1, 1, "001", 337),
                     release(1, 1, "002", 337), release(2, 2, "003", 123)});
    makeLayoutTable(folder.dozvil("ISTV.DB"), "ISTV.DB",
                  {{{"CODE_PUS", str("001")}, {"VENT", num(1)}, {"ISTOCHN", num(1)}, {"CODE_PRO", str("1")}},
                   {{"CODE_PUS", str("002")}, {"VENT", num(1)}, {"ISTOCHN", num(1)}, {"CODE_PRO", str("1")}},
                   {{"CODE_PUS", str("003")}, {"VENT", num(2)}, {"ISTOCHN", num(2)}, {"CODE_PRO", str("2")}},
                   {{"CODE_PUS", str("004")}, {"VENT", num(2)}, {"ISTOCHN", num(2)}, {"CODE_PRO", str("3")}}});
  }
  static NamedValues measure(const char* name, const char* term, double source, double subst, double eff) {
    return {{"MEROPR", *name ? str(name) : Value()}, {"TERMIN", str(term)}, {"ISTOCHN", num(source)},
            {"SUBST", num(subst)}, {"EFF", num(eff)}};
  }
  // The measures of the usual fixture, in MERO.DBF's order.
  void usualMeasures() {
    companionMeasures({measure("Встановлення фўльтра", "2026,3", 2, 123, 3),
                       measure("", "2027", 3, 616, 2),
                       measure("Режимне налагодження", "2026,1", 1, 301, 10),
                       measure("Без викиду", "2026", 4, 999, 1),
                       measure("Режимне налагодження", "2026,1", 1, 337, 4),
                       measure("Режимне налагодження", "2026,1", 1, 999, 7)});
  }
  void open() {
    ASSERT_TRUE(page->BuildTables());
    ASSERT_TRUE(page->OpenPage());
  }
  void append(rt::data::DataSet& ds, const NamedValues& values) {
    ds.Append();
    for (const auto& [name, value] : values) ds.FieldByName(name).SetValue(value);
    ds.Post();
  }
};

TEST_F(MeasuresPage, ANewDatabaseGetsItsTablesAndTheMeasuresOfMero) {
  usualMeasures();
  ASSERT_TRUE(page->BuildTables());
  for (const char* table : {"ZachNS.DB", "BEST.DB", "ZAHC.DB"}) EXPECT_TRUE(rowsOf(folder.dozvil(table)).empty());
  // One row per measure, source and production, ordered by source: the
  // reductions of one measure's substances summed, each counted once
  // however many sources of release share the source; a source whose
  // sources of release have no shares gets no production; a measure
  // without a name is named by its place; a source and substance without
  // emission shares get nothing.
  EXPECT_EQ(rowsText(pxlibRows(mer())),
            "1|1|Режимне налагодження|0|14|2026,1|NULL\n"
            "2|2|Встановлення фўльтра|0|3|2026,3|NULL\n"
            "3|2|Встановлення фўльтра|0|3|2026,3|NULL\n"
            "NULL|3|Зах.4|0|2|2027|NULL\n");
  EXPECT_TRUE(rowsOf(mer())[0][3].isNull());  // no costs

  // An existing table is never seeded again.
  ASSERT_TRUE(page->OpenPage());
  ASSERT_TRUE(page->TabMer.Locate("NAME", str("Зах.4")));
  page->TabMer.Delete();
  ASSERT_TRUE(page->BuildTables());
  EXPECT_EQ(rowsOf(mer()).size(), 3u);
}

TEST_F(MeasuresPage, WithoutMeroTheReductionMeasuresStartEmpty) {
  ASSERT_TRUE(page->BuildTables());
  EXPECT_TRUE(rowsOf(mer()).empty());
  for (const char* table : {"ZachNS.DB", "BEST.DB", "MER.DB", "ZAHC.DB"}) {
    std::vector<std::pair<std::string, FieldType>> made, declared;
    for (const auto& f : tb::Table::readFields(folder.dozvil(table))) made.emplace_back(f.name, f.type);
    for (const auto& f : common::GetLayout(table).fields) declared.emplace_back(f.name, f.type);
    EXPECT_EQ(made, declared) << table;
  }
}

TEST_F(MeasuresPage, OlderTablesKeepEveryRowAndGetTheNewFields) {
  usualMeasures();
  // ZachNS.DB without the unit: rows that share their measures, and one
  // without any, all come back with the unit of their material.
  makeTable(zachns(),
            {{"NebOb", FieldType::String, 255, 0},
             {"NRName", FieldType::String, 255, 0},
             {"Zachod", FieldType::Memo, 1, 0}},
            {{str("Склад ПММ"), str("Бензин"), str("Обвалування")},
             {str("Склад ПММ"), str("Дизпаливо"), str("Обвалування")},
             {str("Хлораторна"), str("Хлор"), Value()}});
  // MER.DB without the full name: every row comes back, the short name
  // copied into the full one, and MERO.DBF seeds nothing.
  makeTable(mer(),
            {{"CODE_PRO", FieldType::String, 20, 0},
             {"ISTOCHN", FieldType::Float, 0, 0},
             {"NAME", FieldType::String, 120, 0},
             {"COST", FieldType::Float, 0, 0}},
            {{str("1"), num(1), str("Фўльтр"), num(12)},
             {str("1"), num(2), str("Фўльтр"), num(5)},
             {Value(), num(3), Value(), Value()}});
  ASSERT_TRUE(page->BuildTables());
  EXPECT_EQ(rowsText(pxlibRows(zachns())),
            "Склад ПММ|NULL|Бензин|0|т|NULL|NULL|Обвалування|NULL|0\n"
            "Склад ПММ|NULL|Дизпаливо|0|NULL|NULL|NULL|Обвалування|NULL|0\n"
            "Хлораторна|NULL|Хлор|0|кг|NULL|NULL|NULL|NULL|0\n");
  EXPECT_EQ(rowsText(pxlibRows(mer())),
            "1|1|Фўльтр|12|0|NULL|Фўльтр\n"
            "1|2|Фўльтр|5|0|NULL|Фўльтр\n"
            "NULL|3|NULL|0|0|NULL|NULL\n");
}

// "Сформувати заново" of each tab: Yes keeps every entered row, No builds
// the table afresh (the reduction measures seeded from MERO.DBF again),
// Cancel changes nothing.
TEST_F(MeasuresPage, RebuildingKeepsEveryEnteredRowOrStartsAfresh) {
  usualMeasures();
  open();
  th::ScriptedDialogs boxes;
  // Emergency measures: two substances of one object share its measures,
  // a third row has none yet.
  append(page->TableZachNS, {{"NebOb", str("Склад ПММ")}, {"NRName", str("Бензин")}, {"Zachod", str("Обвалування")}});
  append(page->TableZachNS,
         {{"NebOb", str("Склад ПММ")}, {"NRName", str("Дизпаливо")}, {"Zachod", str("Обвалування")}});
  append(page->TableZachNS, {{"NebOb", str("Хлораторна")}});
  // Best technologies sharing a name.
  append(page->TabBest, {{"NAME", str("Фўльтр")}, {"COST", num(10)}});
  append(page->TabBest, {{"NAME", str("Фўльтр")}, {"COST", num(20)}});
  // Reduction measures: a seeded one with its costs, and one added on the
  // page, which has only the full name.
  ASSERT_TRUE(page->TabMer.Locate("NAME", str("Режимне налагодження")));
  page->TabMer.Edit();
  page->TabMer.FieldByName("COST").SetAsFloat(7.5);
  page->TabMer.Post();
  append(page->TabMer, {{"ISTOCHN", num(5)}, {"NAMEB", str("Замўна пальникўв")}});

  boxes->answer(rt::ui::mrCancel);
  th::press(page.get(), "BitBtn4");
  EXPECT_EQ(boxes.boxes().back().title, "Таблиця буде переформована!");
  EXPECT_EQ(boxes.boxes().back().text,
            "Переформувати цю таблицю та зберегти введені дані?\n\nТак - переформувати таблицю, зберігаючи дані,\nНі - "
            "заново сформувати таблицю");
  EXPECT_EQ(rowsOf(zachns()).size(), 3u);

  for (const char* button : {"BitBtn4", "BitBtn3", "BitBtn1"}) {
    boxes->answer(rt::ui::mrYes);
    th::press(page.get(), button);
  }
  EXPECT_EQ(rowsText(pxlibRows(zachns())),
            "Склад ПММ|NULL|Бензин|0|NULL|NULL|NULL|Обвалування|NULL|0\n"
            "Склад ПММ|NULL|Дизпаливо|0|NULL|NULL|NULL|Обвалування|NULL|0\n"
            "Хлораторна|NULL|NULL|0|NULL|NULL|NULL|NULL|NULL|0\n");
  EXPECT_EQ(rowsText(pxlibRows(best())), "NULL|0|Фўльтр|10|0\nNULL|0|Фўльтр|20|0\n");
  EXPECT_EQ(rowsText(pxlibRows(mer())),
            "1|1|Режимне налагодження|7.5|14|2026,1|NULL\n"
            "2|2|Встановлення фўльтра|0|3|2026,3|NULL\n"
            "3|2|Встановлення фўльтра|0|3|2026,3|NULL\n"
            "NULL|3|Зах.4|0|2|2027|NULL\n"
            "NULL|5|NULL|0|0|NULL|Замўна пальникўв\n");
  EXPECT_TRUE(page->TabMer.Active());  // the page is open again

  for (const char* button : {"BitBtn4", "BitBtn3", "BitBtn1"}) {
    boxes->answer(rt::ui::mrNo);
    th::press(page.get(), button);
  }
  EXPECT_TRUE(rowsOf(zachns()).empty());
  EXPECT_TRUE(rowsOf(best()).empty());
  EXPECT_EQ(rowsOf(mer()).size(), 4u);
  EXPECT_TRUE(rowsOf(mer())[0][3].isNull());
  EXPECT_EQ(boxes.boxes().size(), 7u);
}

TEST_F(MeasuresPage, TheKindOfABestTechnologyFollowsItsListsAndName) {
  open();
  rt::data::Table& t = page->TabBest;
  rt::data::Field& code = t.FieldByName("CODE");
  rt::data::Field& name = t.FieldByName("NAME");
  t.Append();
  struct Case {
    const char* column;
    const char* text;
    Value code;
  };
  const Case cases[] = {
      {"CODE", "3", Value()},  // a bare number is no entry of the list
      {"CODE", "3.Підвищення ефективності існуючих очисних установок", num(3)},
      {"CODE", "3. Підвищення ефективності існуючих очисних установок", num(3)},  // unchanged
      {"NAME", "Інші заходи", num(6)},
      {"NAME", "Інші заходи з озеленення", num(6)},  // another name leaves it
      {"CODE", "1.Удосконалення технологічних процесів", num(1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    t.FieldByName(c.column).SetText(c.text);
    EXPECT_EQ(code.Value(), c.code);
  }
  EXPECT_EQ(name.AsString(), "Ўншў заходи з озеленення");  // stored as the text form holds it
  EXPECT_EQ(name.Text(), "Інші заходи з озеленення");
  for (const auto& [value, shown] : std::vector<std::pair<Value, std::string>>{
           {num(1), "1"}, {num(6), "6"}, {num(0), ""}, {num(7), ""}, {num(2.5), ""}, {Value(), ""}}) {
    code.SetValue(value);
    EXPECT_EQ(code.DisplayText(), shown);
  }
  t.Cancel();
  EXPECT_EQ(page->DBGrid2->column(2).PickList.size(), 6u);
  EXPECT_EQ(page->DBGrid2->column(2).PickList[4], "5.Перепрофілювання підприємства (цеху, дільниці)");
  EXPECT_EQ(page->DBGrid2->column(1).PickList[1], "Будівництво і введення в дію нових ГОУ і споруд");
}

TEST_F(MeasuresPage, AFurtherSubstanceRowTakesTheObjectAndItsMeasures) {
  open();
  th::ScriptedDialogs boxes;
  page->show();
  page->TableZachNS.Append();
  page->TableZachNS.FieldByName("NebOb").SetText("Склад ПММ");
  page->TableZachNS.FieldByName("Misce").SetText("Південна частина");
  page->TableZachNS.FieldByName("NRName").SetText("Бензин");
  page->TableZachNS.FieldByName("ZabRech").SetAsInteger(337);
  // The measures typed into the memos and not yet posted go with them.
  th::typeInto(page.get(), "MemoN", "Обвалування і зрошення");
  th::typeInto(page.get(), "MemoL", "Збирання пролитого");
  th::press(page.get(), "ButtonAdd");
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_EQ(page->TableZachNS.State(), DataSetState::Browse);
  EXPECT_EQ(rowsText(pxlibRows(zachns())),
            "Склад ПММ|Пўвденна частина|Бензин|0|NULL|NULL|NULL|Обвалування ў зрошення|Збирання пролитого|337\n"
            "Склад ПММ|Пўвденна частина|NULL|0|NULL|NULL|NULL|Обвалування ў зрошення|Збирання пролитого|0\n");
  EXPECT_EQ(th::find<QPlainTextEdit>(page.get(), "MemoN")->toPlainText().toStdString(), "Обвалування і зрошення");
  // The pollutant is shown and chosen by its name.
  ASSERT_TRUE(page->TableZachNS.Locate("NRName", str("Бензин")));
  EXPECT_EQ(page->TableZachNS.FieldByName("ZR").Text(), "Вуглецю оксид");
  page->TableZachNS.Edit();
  page->TableZachNS.FieldByName("ZR").SetText("Азоту діоксид");
  EXPECT_EQ(page->TableZachNS.FieldByName("ZabRech").AsInteger(), 301);
  page->TableZachNS.Cancel();
}

// The comments: the first edit makes ZAHC.DB's row; Ctrl+S in a memo saves
// like "Зберегти"; a save that fails shows its error and keeps the edit.
TEST_F(MeasuresPage, CommentsAreSavedAndAFailedSaveKeepsTheEdits) {
  open();
  th::ScriptedDialogs boxes;
  page->show();
  page->PageControl1->setCurrentIndex(1);
  th::typeInto(page.get(), "Memo3", "Для об'єктів 1 групи");
  EXPECT_EQ(page->TabComment.State(), DataSetState::Insert);
  th::pressKey(page.get(), "Memo3", Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_EQ(rowsText(pxlibRows(folder.dozvil("ZAHC.DB"))), "NULL|Для об$27їктўв 1 групи|NULL\n");
  EXPECT_EQ(th::find<QPlainTextEdit>(page.get(), "Memo3")->toPlainText().toStdString(), "Для об'єктів 1 групи");

  // A character the table's code page cannot hold refuses the post, told
  // with the field's caption and the character, not the table's path.
  page->PageControl1->setCurrentIndex(2);
  th::typeInto(page.get(), "Memo4", "Скорочення на 5 ‰");
  boxes->answer(rt::ui::mrOk);
  th::press(page.get(), "BitBtnApply");
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].title, "Помилка");
  EXPECT_EQ(boxes.boxes()[0].text,
            "Поле «Коментар (не для XML)» не може зберегти символ «‰»: його немає в кодуванні таблиці. Замініть або "
            "вилучіть його.");
  EXPECT_EQ(boxes.boxes()[0].icon, rt::ui::BoxIcon::Error);
  EXPECT_EQ(page->TabComment.State(), DataSetState::Edit);
  EXPECT_EQ(th::find<QPlainTextEdit>(page.get(), "Memo4")->toPlainText().toStdString(), "Скорочення на 5 ‰");
  EXPECT_EQ(rowsText(pxlibRows(folder.dozvil("ZAHC.DB"))), "NULL|Для об$27їктўв 1 групи|NULL\n");
}

TEST_F(MeasuresPage, TheProductionAndSourcePickersSetTheRow) {
  makeLayoutTable(folder.dozvil("IST.DB"), "IST.DB",
                  {{{"ISTOCHN", num(1)}, {"NAME_IST", str("Димова труба")}},
                   {{"ISTOCHN", num(2)}, {"NAME_IST", str("Витяжка")}},
                   {{"ISTOCHN", num(3)}, {"NAME_IST", str("Ворота")}}});
  makeLayoutTable(folder.dozvil("VIBR.DB"), "VIBR.DB",
                  {{{"ISTOCHN", num(1)}, {"VENT", num(1)}, {"CODE_PUS", str("001")}, {"SUBST", num(301)}},
                   {{"ISTOCHN", num(1)}, {"VENT", num(1)}, {"CODE_PUS", str("002")}, {"SUBST", num(301)}},
                   {{"ISTOCHN", num(2)}, {"VENT", num(2)}, {"CODE_PUS", str("001")}, {"SUBST", num(123)}},
                   {{"ISTOCHN", num(2)}, {"VENT", num(2)}, {"CODE_PUS", str("004")}, {"SUBST", num(123)}}});
  // Source 2's first source of release has the code of one of source 1's.
  makeLayoutTable(folder.dozvil("ISTV.DB"), "ISTV.DB",
                  {{{"CODE_PUS", str("001")}, {"VENT", num(1)}, {"ISTOCHN", num(1)}, {"CODE_PRO", str("1")}},
                   {{"CODE_PUS", str("002")}, {"VENT", num(1)}, {"ISTOCHN", num(1)}, {"CODE_PRO", str("1")}},
                   {{"CODE_PUS", str("001")}, {"VENT", num(2)}, {"ISTOCHN", num(2)}, {"CODE_PRO", str("2")}},
                   {{"CODE_PUS", str("004")}, {"VENT", num(2)}, {"ISTOCHN", num(2)}, {"CODE_PRO", str("3")}}});
  open();
  th::ScriptedDialogs boxes;
  page->show();
  page->PageControl1->setCurrentIndex(2);
  append(page->TabMer, {{"ISTOCHN", num(2)}, {"CODE_PRO", str("3")}});
  EXPECT_EQ(page->TabMer.FieldByName("LUP_TCODE").AsInteger(), 30);

  // The sources, each once per production of its sources of release.
  std::vector<std::string> listed;
  boxes->answerModal("FormSelect", [&](QWidget& form) {
    EXPECT_TRUE(page->DBGridCh->isVisible());
    EXPECT_EQ(page->QueryIs.FieldByName("ISTOCHN").AsInteger(), 2);  // on the row's source and production
    EXPECT_EQ(page->QueryIs.FieldByName("CODE_PRO").AsString(), "3");
    for (page->QueryIs.First(); !page->QueryIs.Eof(); page->QueryIs.Next())
      listed.push_back(page->QueryIs.FieldByName("ISTOCHN").AsString() + " " +
                       page->QueryIs.FieldByName("NAME_IST").Text() + " " +
                       page->QueryIs.FieldByName("TNAME").Text());
    ASSERT_TRUE(page->QueryIs.Locate("ISTOCHN;CODE_PRO", {num(1), str("1")}));
    static_cast<rt::ui::Form&>(form).SetModalResult(rt::ui::mrOk);
  });
  page->DBGrid3->SetSelectedIndex(1);
  page->DBGrid3->OnDblClick(*page->DBGrid3);
  EXPECT_EQ(listed, (std::vector<std::string>{"1 Димова труба Котельня", "2 Витяжка Ремонтний цех",
                                              "2 Витяжка Фарбування", "3 Ворота "}));
  EXPECT_EQ(page->TabMer.State(), DataSetState::Edit);
  EXPECT_EQ(page->TabMer.FieldByName("ISTOCHN").AsInteger(), 1);
  EXPECT_EQ(page->TabMer.FieldByName("LUP_TCODE").AsInteger(), 10);
  EXPECT_FALSE(page->QueryIs.Active());
  EXPECT_FALSE(page->DBGridCh->isVisible());
  EXPECT_EQ(page->DBGridCh->parentWidget(), page.get());

  // The production's list, on the row's production; a cancel changes nothing.
  boxes->answerModal("FormSelect", [&](QWidget& form) {
    EXPECT_EQ(page->QueryPro.FieldByName("CODE_PRO").AsString(), "1");
    ASSERT_TRUE(page->QueryPro.Locate("CODE_PRO", str("2")));
    static_cast<rt::ui::Form&>(form).SetModalResult(rt::ui::mrOk);
  });
  page->DBGrid3->SetSelectedIndex(0);
  page->DBGrid3->OnDblClick(*page->DBGrid3);
  EXPECT_EQ(page->TabMer.FieldByName("CODE_PRO").AsString(), "2");
  EXPECT_EQ(page->TabMer.FieldByName("ISTOCHN").AsInteger(), 1);
  boxes->answerModal("FormSelect", rt::ui::mrCancel);
  page->DBGrid3->OnDblClick(*page->DBGrid3);
  EXPECT_EQ(page->TabMer.FieldByName("CODE_PRO").AsString(), "2");
  // In another column neither picker runs (a dialog would find no answer).
  page->DBGrid3->SetSelectedIndex(3);
  page->DBGrid3->OnDblClick(*page->DBGrid3);
  page->SaveChanges();
  EXPECT_EQ(rowsText(pxlibRows(mer())), "2|1|NULL|0|0|NULL|NULL\n");
}

TEST_F(MeasuresPage, AnOpenThatFailsIsReportedAndClosesThePage) {
  ASSERT_TRUE(page->BuildTables());
  tb::Table::removeFiles(folder.dozvil("SUB.DB"));
  th::ScriptedDialogs boxes;
  boxes->answer(rt::ui::mrOk);
  EXPECT_FALSE(page->OpenPage());
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].title, "Помилка при відкритті \"Заходів\"");
  EXPECT_EQ(boxes.boxes()[0].icon, rt::ui::BoxIcon::Error);
  EXPECT_FALSE(page->TableZachNS.Active());
  EXPECT_FALSE(page->TabMer.Active());
}

}  // namespace
}  // namespace prep
