// The sources-of-release page over a database built in code: ISTV.DB built
// from the companion IST_VID.DBF or from the emission sources by the default
// rules, its older layout upgraded, the rebuild, the grid's new rows, checks,
// keyed statements and pickers, the export into IST_VID.DBF and the names
// transfer.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/layouts.h"
#include "prep/emissions/f_istvid.h"
#include "prep/emissions/f_vibrfill.h"
#include "prep/emissions/filltable.h"
#include "prep/kit/dat.h"
#include "prep/kit/f_select.h"
#include "prep/kit/testing/fixture.h"
#include "prep/shell/f_progress.h"
#include "prep/shell/f_small.h"
#include "runtime/tables/table.h"
#include "runtime/text/format.h"
#include "runtime/ui/testing/harness.h"

namespace prep {
namespace {

namespace th = rt::ui::testing;
namespace tb = rt::tables;
using rt::data::DataSetState;
using rt::data::Query;
using rt::tables::Record;
using rt::tables::Value;
using testing::fieldOf;
using testing::num;
using testing::rowsOf;
using testing::str;

// A companion source of release as IST_VID.DBF holds it.
NamedValues companion(double ist, Value vent, const char* code, const char* name, double rashod, Value t,
                      const char* pro = "1", double quon = 1) {
  return {{"CITY", num(1)},          {"PROM_PL", num(1)},     {"ISTOCHN", num(ist)}, {"VENT", vent},
          {"CODE_PRO", str(pro)},    {"CODE_PUS", str(code)}, {"NAME_PRO", str("Котельня")},
          {"NAME_PUS", str(name)},   {"QUON_PUS", num(quon)}, {"RASHOD", num(rashod)}, {"T", t}};
}

class ReleasesPage : public ::testing::Test {
 protected:
  testing::TempDir dir;
  testing::Installation installation{dir};
  testing::DatabaseFolder folder{dir, 7};
  std::unique_ptr<TFormSelect> selectForm;
  std::unique_ptr<TFormVibrFill> rules;
  std::unique_ptr<TFormIstVid> page;

  void SetUp() override {
    th::app();
    rt::text::setFormatSettings({});
    testing::makeDirs(installation.program + "EmptyDbf");
    testing::makeLayoutTable(installation.program + "EmptyDbf/IST_VID.DBF", "IST_VID.DBF");
    EnsureRulesTable(installation.program);
    selectForm = std::make_unique<TFormSelect>();
    FormSelect = selectForm.get();
    rules = std::make_unique<TFormVibrFill>();
    FormVibrFill = rules.get();
    FormProgress = CreateFormProgress();
    FormFilterAdv = new TFormFilterAdv();
    // Two emission sources; productions; sites.
    testing::makeTable(folder.dozvil("IST.DB"),
                       {{"ISTOCHN", tb::FieldType::Float},
                        {"PROM_PL", tb::FieldType::Float},
                        {"NAME_IST", tb::FieldType::String, 255},
                        {"ND", tb::FieldType::Float},
                        {"NSPEED", tb::FieldType::Float},
                        {"NRASHOD", tb::FieldType::Float},
                        {"T", tb::FieldType::Float},
                        {"SAMPL", tb::FieldType::String, 255}},
                       {{num(1), num(1), str("Димова труба"), num(0.6), num(7.4), num(2.1), num(140), str("Газохўд")},
                        {num(2), num(2), str("Вентсистема"), num(0.3), num(9.9), num(0.7), num(20), Value()}});
    testing::makeLayoutTable(folder.dozvil("PRO.DB"), "PRO.DB",
                             {{{"CODE_PRO", str("1")}, {"TCODE", num(11)}, {"TNAME", str("Виробництво теплово# енергў# для опалення")}},
                              {{"CODE_PRO", str("2")}, {"TCODE", num(12)}, {"TNAME", str("Ремонт обладнання ў технўки")}}});
    testing::makeLayoutTable(folder.dozvil("PRPL.DB"), "PRPL.DB",
                             {{{"PROMPL", num(1)}, {"NAME_PR_PL", str("Основний")}}, {{"PROMPL", num(2)}, {"NAME_PR_PL", str("Склад")}}});
    page = std::make_unique<TFormIstVid>();
    page->resize(1100, 420);
  }
  void TearDown() override {
    page.reset();
    FormSelect = nullptr;
    FormVibrFill = nullptr;
    delete FormFilterAdv;
    delete FormProgress;
    FormFilterAdv = nullptr;
    FormProgress = nullptr;
  }
  std::string istv() const { return folder.dozvil("ISTV.DB"); }
  std::string istVid() const { return folder.path("IST_VID.DBF"); }
  Value at(int row, const char* field) const { return fieldOf(istv(), row, field); }
  void companions(const std::vector<NamedValues>& rows) { testing::makeLayoutTable(istVid(), "IST_VID.DBF", rows); }
  void buildAndOpen() {
    ASSERT_TRUE(page->BuildTables());
    ASSERT_TRUE(page->OpenPage());
  }
  Query& grid() { return page->QueryIstVid; }
  rt::data::Field& field(const char* name) { return grid().FieldByName(name); }
  // Makes the grid's cell of the field current.
  void select(int row, const std::string& name) {
    const auto& cols = page->DBGrid1->Columns();
    int shown = 0;
    while (shown < static_cast<int>(cols.size()) && cols[static_cast<std::size_t>(shown)].FieldName != name) ++shown;
    grid().SetRecNo(row + 1);
    page->DBGrid1->SetSelectedIndex(shown);
  }
  // Every value of one field in the grid's rows as shown now.
  std::vector<Value> column(const char* name) {
    std::vector<Value> out;
    for (int r = 0; r < grid().RecordCount(); ++r) out.push_back(grid().RowValue(r, field(name)));
    return out;
  }
  void renew(const char* scopeButton) {
    th::press(page.get(), scopeButton);
    th::press(page.get(), "SpeedButtonRenew");
  }
};

const char* const kColumnQuestion =
    "Ви впевнені, що хочете оновити всі значення цього стовпчика?\r\nТак - оновити всі значення,\r\nНі - оновити тільки "
    "порожні клітинки";

TEST_F(ReleasesPage, TheCompanionSourcesOfReleaseAreCopiedAndFilledByTheRules) {
  companions({companion(1, num(1), "002", "Котел №2", 2.1, num(135)),
              companion(1, num(1), "001", "Котел №1", 0, Value()),  // no volume and temperature of its own
              companion(2, Value(), "", "Зварювальний пост", 0.7, num(20), "2", 2)});
  ASSERT_TRUE(page->BuildTables());
  // In the companion query's order: by CODE_PUS, then ISTOCHN and VENT.
  const auto rows = rowsOf(istv());
  ASSERT_EQ(rows.size(), 3u);
  // The code of a source of release without one is its emission source's
  // number; an empty vent system is 0.
  EXPECT_EQ(at(0, "CODE_PUS"), str("2"));
  EXPECT_EQ(at(0, "VENT"), num(0));
  EXPECT_EQ(at(0, "NAME_PUS"), str("Зварювальний пост"));
  EXPECT_EQ(at(0, "CODE_PRO"), str("2"));
  EXPECT_EQ(at(0, "QUON_PUS"), num(2));
  EXPECT_EQ(at(0, "PROM_PL"), num(1));
  EXPECT_EQ(at(0, "SAMPL"), Value());
  EXPECT_EQ(at(1, "CODE_PUS"), str("001"));
  EXPECT_EQ(at(2, "CODE_PUS"), str("002"));
  // The emission source's sampling place; the rules: the diameter and speed
  // of the emission source, the volume and temperature of the companion row
  // or else of the emission source.
  EXPECT_EQ(at(2, "SAMPL"), str("Газохўд"));
  EXPECT_EQ(at(2, "ND"), num(0.6));
  EXPECT_EQ(at(2, "NSPEED"), num(7.4));
  EXPECT_EQ(at(2, "RASHOD"), num(2.1));
  EXPECT_EQ(at(2, "T"), num(135));
  EXPECT_EQ(at(1, "RASHOD"), num(2.1));  // NRASHOD of source 1
  EXPECT_EQ(at(1, "T"), Value());
  // The row whose code came from its emission source has no companion row
  // of that code: the rules give it nothing.
  EXPECT_EQ(at(0, "T"), Value());
  EXPECT_EQ(at(0, "ND"), Value());
  // pxlib reads the same twenty fields.
  const std::string lines = testing::pxcheckOutput(istv(), true);
  EXPECT_EQ(lines.substr(0, lines.find('\n')),
            "PROM_PL:6:8,CODE_PUS:1:6,NAME_PUS:1:255,VENT:6:8,ISTOCHN:6:8,CODE_PRO:1:6,NSPEED:6:8,RASHOD:6:8,ND:6:8,"
            "T:6:8,SAMPL:1:255,QUON_PUS:6:8,TNORM:6:8,P:6:8,PNORM:6:8,OXY:6:8,OXYNORM:6:8,KT:6:8,KP:6:8,KO2:6:8");
  EXPECT_NE(lines.find("\n1|002|Котел №2|1|1|1|7.4000000000000004|2.1000000000000001|0.59999999999999998|135|Газохўд|1|"),
            std::string::npos)
      << lines;

  // An existing table of this layout stays as it is, whatever the companion
  // table holds now.
  companions({companion(3, num(3), "9", "Новий", 1, num(1))});
  ASSERT_TRUE(page->BuildTables());
  EXPECT_EQ(rowsOf(istv()), rows);
}

TEST_F(ReleasesPage, AnEmptyCompanionTableGivesOneSourceOfReleasePerEmissionSource) {
  // IST_VID.DBF missing: it comes from EmptyDbf, empty.
  ASSERT_TRUE(page->BuildTables());
  EXPECT_TRUE(testing::exists(istVid()));
  ASSERT_EQ(rowsOf(istv()).size(), 2u);
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(at(r, "CODE_PUS"), str(std::to_string(r + 1)));
    EXPECT_EQ(at(r, "ISTOCHN"), num(r + 1));
    EXPECT_EQ(at(r, "VENT"), num(0));
    EXPECT_EQ(at(r, "PROM_PL"), num(r + 1));
    EXPECT_EQ(at(r, "NAME_PUS"), Value());
    EXPECT_EQ(at(r, "CODE_PRO"), Value());
    EXPECT_EQ(at(r, "QUON_PUS"), Value());
  }
  EXPECT_EQ(at(0, "SAMPL"), str("Газохўд"));
  EXPECT_EQ(at(1, "RASHOD"), num(0.7));
  EXPECT_EQ(at(1, "ND"), num(0.3));
  EXPECT_EQ(at(1, "T"), num(20));
}

// An ISTV.DB without NAME_PUS is an older layout: its rows come back (once
// per key) with the fields both layouts share; the companion rows refresh
// the rows they match by ISTOCHN and CODE_PUS and add none.
TEST_F(ReleasesPage, AnOlderLayoutKeepsItsRowsRefreshedFromTheCompanion) {
  const std::vector<tb::FieldDef> old = {{"PROM_PL", tb::FieldType::Float},  {"CODE_PUS", tb::FieldType::String, 6},
                                         {"VENT", tb::FieldType::Float},     {"ISTOCHN", tb::FieldType::Float},
                                         {"CODE_PRO", tb::FieldType::String, 6}, {"SAMPL", tb::FieldType::String, 255},
                                         {"RASHOD", tb::FieldType::Float},   {"KT", tb::FieldType::Float}};
  testing::makeTable(istv(), old,
                     {{num(2), str("001"), num(1), num(1), str("9"), str("Старе мўсце"), num(5), num(1.1)},
                      {num(2), str("001"), num(1), num(1), str("9"), str("Повтор"), num(6), num(1.2)},
                      {num(2), str("7"), num(0), num(2), Value(), Value(), num(0.5), Value()},
                      {num(2), Value(), num(0), num(2), Value(), Value(), num(0.5), Value()}});
  companions({companion(1, num(3), "001", "Котел №1", 2.1, num(135)), companion(5, num(5), "5", "Немає", 1, num(1))});
  ASSERT_TRUE(page->BuildTables());
  ASSERT_EQ(rowsOf(istv()).size(), 2u);
  EXPECT_EQ(tb::Table::readFields(istv()).size(), 20u);
  // Refreshed: the vent system, name, production, site and count; the
  // sampling place and the other saved values stay.
  EXPECT_EQ(at(0, "VENT"), num(3));
  EXPECT_EQ(at(0, "NAME_PUS"), str("Котел №1"));
  EXPECT_EQ(at(0, "CODE_PRO"), str("1"));
  EXPECT_EQ(at(0, "PROM_PL"), num(1));
  EXPECT_EQ(at(0, "QUON_PUS"), num(1));
  EXPECT_EQ(at(0, "SAMPL"), str("Старе мўсце"));
  EXPECT_EQ(at(0, "KT"), num(1.1));
  // Its volume by the rules from the companion row; the row no companion
  // row matches keeps what it had, and the rules find nothing for it.
  EXPECT_EQ(at(0, "RASHOD"), num(2.1));
  EXPECT_EQ(at(1, "CODE_PUS"), str("7"));
  EXPECT_EQ(at(1, "PROM_PL"), num(2));
  EXPECT_EQ(at(1, "RASHOD"), num(0.5));
  EXPECT_EQ(at(1, "ND"), Value());
}

TEST_F(ReleasesPage, ABuildThatFailsLeavesTheOldTable) {
  const std::vector<tb::FieldDef> old = {{"CODE_PUS", tb::FieldType::String, 6}, {"VENT", tb::FieldType::Float},
                                         {"ISTOCHN", tb::FieldType::Float}};
  testing::makeTable(istv(), old, {{str("1"), num(0), num(1)}});
  // The companion query cannot run without the productions.
  tb::Table::removeFiles(folder.dozvil("PRO.DB"));
  EXPECT_FALSE(page->BuildTables());
  EXPECT_EQ(tb::Table::readFields(istv()).size(), 3u);
  EXPECT_EQ(rowsOf(istv()), (std::vector<Record>{{str("1"), num(0), num(1)}}));
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder.db + "/DOZVIL")) entries += e.is_directory() ? 100 : 1;
  EXPECT_EQ(entries, 3);  // IST.DB, PRPL.DB and ISTV.DB: no build folder left
}

TEST_F(ReleasesPage, TheRebuildKeepsTheValuesOfTheRowsStillThereAndACopyBesideIt) {
  th::ScriptedDialogs boxes;
  companions({companion(1, num(1), "1", "Котел №1", 2.1, num(135)), companion(2, num(2), "3", "Пост", 0.7, num(20))});
  buildAndOpen();
  // Values entered: a temperature of a row that stays; a code changed away
  // from the companion's, whose row is then lost.
  Query& q = page->QueryIstVid;
  ASSERT_TRUE(q.Locate("CODE_PUS", str("1")));
  q.Edit();
  q.FieldByName("T").SetAsFloat(150);
  q.FieldByName("SAMPL").SetText("Газохід котла");
  q.Post();
  ASSERT_TRUE(q.Locate("CODE_PUS", str("3")));
  q.Edit();
  q.FieldByName("CODE_PUS").SetAsString("4");
  q.Post();
  page->SaveChanges();
  const auto before = rowsOf(istv());

  boxes->answer(rt::ui::mrCancel);
  th::press(page.get(), "BitBtn2");
  EXPECT_EQ(boxes.boxes().back().title, "Таблиця буде переформована!");
  EXPECT_EQ(boxes.boxes().back().text,
            "Переформувати цю таблицю та зберегти введені дані?\n\nТак - переформувати таблицю, зберігаючи дані,\n"
            "Ні - заново сформувати таблицю");
  EXPECT_EQ(boxes.boxes().back().icon, rt::ui::BoxIcon::None);
  EXPECT_EQ(rowsOf(istv()), before);

  boxes->answer(rt::ui::mrYes);
  th::press(page.get(), "BitBtn2");
  EXPECT_EQ(rowsOf(istv() + "0"), before);
  ASSERT_EQ(rowsOf(istv()).size(), 2u);
  EXPECT_EQ(at(0, "T"), num(150));
  EXPECT_EQ(TData::DecodeStoredText(at(0, "SAMPL").asString()), "Газохід котла");
  EXPECT_EQ(at(1, "CODE_PUS"), str("3"));
  EXPECT_EQ(at(1, "T"), num(20));
  EXPECT_TRUE(page->QueryIstVid.Active());

  boxes->answer(rt::ui::mrNo);
  th::press(page.get(), "BitBtn2");
  EXPECT_EQ(at(0, "T"), num(135));
  EXPECT_EQ(at(0, "SAMPL"), str("Газохўд"));
}

TEST_F(ReleasesPage, NewRowsAndTheChecksAroundAPost) {
  th::ScriptedDialogs boxes;
  testing::makeLayoutTable(istv(), "ISTV.DB");
  buildAndOpen();
  page->show();
  Query& q = page->QueryIstVid;
  // The digit typed into the code of the empty grid is the first code.
  page->DBGrid1->SetSelectedIndex(0);
  th::pressKey(page.get(), "DBGrid1", Qt::Key_7);
  ASSERT_EQ(q.State(), DataSetState::Insert);
  th::pressKey(page.get(), "DBGrid1", Qt::Key_Return);
  EXPECT_EQ(q.FieldByName("CODE_PUS").AsString(), "7");
  EXPECT_EQ(q.FieldByName("VENT").AsInteger(), 0);
  q.FieldByName("ISTOCHN").SetAsInteger(1);
  q.Post();
  for (int i = 0; i < 4; ++i) {
    q.Append();
    q.FieldByName("ISTOCHN").SetAsInteger(2);
    q.Post();
  }
  q.Append();
  EXPECT_EQ(q.FieldByName("CODE_PUS").AsString(), "6");
  EXPECT_EQ(q.FieldByName("VENT").AsInteger(), 0);
  struct Case {
    const char* field;
    Value value;
    const char* refusal;  // "": refused silently; nullptr: accepted
  };
  const Case cases[] = {{"CODE_PUS", str("0"), "Недопустимий код джерела виділення"},
                        {"CODE_PUS", str("-3"), "Недопустимий код джерела виділення"},
                        {"CODE_PUS", str("A1"), ""},
                        {"CODE_PUS", Value(), ""},
                        {"VENT", Value(), "Не введено вентсистему"},
                        {"ISTOCHN", num(0), "Недопустимий код джерела викиду"},
                        {"ISTOCHN", Value(), "Недопустимий код джерела викиду"},
                        {"VENT", num(0), nullptr}};
  for (const Case& c : cases) {
    q.FieldByName("CODE_PUS").SetAsString("6");
    q.FieldByName("VENT").SetAsInteger(0);
    q.FieldByName("ISTOCHN").SetAsInteger(3);
    q.FieldByName(c.field).SetValue(c.value);
    const std::size_t shown = boxes.boxes().size();
    if (c.refusal && *c.refusal) boxes->answer(rt::ui::mrOk);
    if (c.refusal) {
      EXPECT_THROW(q.Post(), rt::data::Abort) << c.field;
      EXPECT_EQ(q.State(), DataSetState::Insert);
      if (*c.refusal) {
        EXPECT_EQ(boxes.boxes().back().text, c.refusal);
      }
      EXPECT_EQ(boxes.boxes().size(), shown + (*c.refusal ? 1 : 0));
    } else {
      EXPECT_NO_THROW(q.Post());
    }
  }
  // The same three key values again: a duplicate, taken back.
  q.Append();
  q.FieldByName("CODE_PUS").SetAsString("6");
  q.FieldByName("ISTOCHN").SetAsInteger(3);
  boxes->answer(rt::ui::mrOk);
  q.Post();
  EXPECT_EQ(boxes.boxes().back().text, "Дублікат по ключовим полям");
  EXPECT_EQ(boxes.boxes().back().title, "Помилка");
  EXPECT_EQ(q.RecordCount(), 6);
  // While a toolbar run fills rows nothing is checked.
  page->Filling = true;
  q.Append();
  q.FieldByName("ISTOCHN").Clear();
  EXPECT_NO_THROW(q.Post());
  page->Filling = false;
  q.Delete();
  th::press(page.get(), "BitBtnApply");
  EXPECT_EQ(rowsOf(istv()).size(), 6u);
  th::screenshot(page.get(), "istvid-page.png");
}

TEST_F(ReleasesPage, SavedChangesAddressTheRowByItsOldKeyAndTheProductionIsShownNotStored) {
  companions({companion(1, num(1), "1", "Котел №1", 2.1, num(135)), companion(1, num(2), "1", "Котел №1", 2.1, num(135), "")});
  buildAndOpen();
  page->show();
  Query& q = page->QueryIstVid;
  // The production's number shows only with a production.
  EXPECT_EQ(th::cellText(page.get(), "DBGrid1", 0, 3), "11");
  EXPECT_EQ(th::cellText(page.get(), "DBGrid1", 1, 3), "");
  ASSERT_TRUE(q.Locate("VENT", num(2)));
  q.Edit();
  q.FieldByName("TCODE").SetText("12");  // typing changes nothing
  EXPECT_EQ(q.FieldByName("TCODE").IsNull(), true);
  q.FieldByName("VENT").SetAsInteger(5);
  q.FieldByName("NAME_PUS").SetText("Котел №1 (резерв)");
  q.Post();
  page->SaveChanges();
  ASSERT_EQ(rowsOf(istv()).size(), 2u);
  EXPECT_EQ(at(0, "VENT"), num(1));
  EXPECT_EQ(at(1, "VENT"), num(5));
  EXPECT_EQ(at(1, "NAME_PUS"), str("Котел №1 (резерв)"));
  EXPECT_EQ(tb::Table::readFields(istv()).size(), common::GetLayout("ISTV.DB").fields.size());
}

TEST_F(ReleasesPage, ThePickersCopyTheSiteTheProductionAndTheEmptyValuesOfTheEmissionSource) {
  th::ScriptedDialogs boxes;
  testing::makeLayoutTable(istv(), "ISTV.DB",
                           {{{"CODE_PUS", str("1")}, {"VENT", num(0)}, {"ISTOCHN", num(9)}, {"ND", num(0.5)}}});
  buildAndOpen();
  Query& q = page->QueryIstVid;
  const auto pick = [&](int column, Query& lookup, std::function<bool(Query&)> move) {
    boxes->answerModal("FormSelect", [this, move, &lookup](QWidget&) {
      selectForm->SetModalResult(move(lookup) ? rt::ui::mrOk : rt::ui::mrCancel);
    });
    page->DBGrid1->SetSelectedIndex(column);
    page->DBGrid1DblClick();
  };
  pick(5, page->QueryIstIst, [](Query& l) { return l.Locate("CODE", num(1)); });
  EXPECT_EQ(q.FieldByName("ISTOCHN").AsInteger(), 1);
  EXPECT_EQ(q.FieldByName("ND").AsFloat(), 0.5);  // kept
  EXPECT_EQ(q.FieldByName("T").AsFloat(), 140);
  EXPECT_EQ(q.FieldByName("NSPEED").AsFloat(), 7.4);
  EXPECT_EQ(q.FieldByName("RASHOD").AsFloat(), 2.1);
  EXPECT_EQ(q.FieldByName("SAMPL").Text(), "Газохід");
  EXPECT_EQ(selectForm->DBGridSelect->Columns()[0].Title, "Код");
  std::string shownFirst;
  pick(3, page->QueryIstPro, [&](Query& l) {
    shownFirst = l.FieldByName("NAME").Text();
    return l.Locate("CODE", num(12));
  });
  EXPECT_EQ(shownFirst, "Виробництво теплової енергії для опалення");
  EXPECT_EQ(q.FieldByName("CODE_PRO").AsString(), "2");
  EXPECT_EQ(q.FieldByName("TCODE").Text(), "12");
  EXPECT_EQ(q.FieldByName("TNAME").Text(), "Ремонт обладнання і техніки");
  pick(2, page->QueryIstPrPl, [](Query& l) { return l.Locate("CODE", num(2)); });
  EXPECT_EQ(q.FieldByName("PROM_PL").AsInteger(), 2);
  // Cancelled: nothing changes; the list had opened on the current site.
  pick(2, page->QueryIstPrPl, [&](Query& l) {
    shownFirst = l.FieldByName("NAME").Text();
    return false;
  });
  EXPECT_EQ(shownFirst, "Склад");
  EXPECT_EQ(q.FieldByName("PROM_PL").AsInteger(), 2);
  q.Post();
  page->SaveChanges();
  EXPECT_EQ(at(0, "CODE_PRO"), str("2"));
  EXPECT_EQ(at(0, "T"), num(140));
}

TEST_F(ReleasesPage, TheExportReplacesTheCompanionRowsByTheStoredSourcesOfRelease) {
  th::ScriptedDialogs boxes;
  std::vector<NamedValues> ten;
  for (int i = 0; i < 10; ++i) ten.push_back(companion(20 + i, num(1), "1", "Старий", 1, num(1)));
  companions(ten);
  const std::string forty = "Котел водогрўйний КСВа-2.0 №1 (основний)";
  testing::makeLayoutTable(istv(), "ISTV.DB",
                           {{{"PROM_PL", num(1)}, {"CODE_PUS", str("1")}, {"NAME_PUS", str(forty)}, {"VENT", num(1)},
                             {"ISTOCHN", num(1)}, {"CODE_PRO", str("1")}, {"RASHOD", num(2.1)}, {"T", num(135)},
                             {"QUON_PUS", num(1)}},
                            {{"CODE_PUS", str("2")}, {"VENT", num(1)}, {"ISTOCHN", num(1)}, {"T", num(140)}},
                            {{"CODE_PUS", str("3")}, {"VENT", num(0)}, {"ISTOCHN", num(2)}, {"RASHOD", num(0.7)}}});
  buildAndOpen();
  // An edit not saved: the stored table is exported.
  page->QueryIstVid.Edit();
  page->QueryIstVid.FieldByName("T").SetAsFloat(999);
  page->QueryIstVid.Post();
  page->QueryIstVid.SetFilter("ISTOCHN=2");
  page->QueryIstVid.SetFiltered(true);

  boxes->answer(rt::ui::mrNo);
  th::press(page.get(), "BitBtn1");
  EXPECT_EQ(boxes.boxes().back().title, "Експортувати дані по джерелам виділення в Калдор?");
  EXPECT_EQ(boxes.boxes().back().text,
            "Ви впевнені, що хочете експортувати дані по джерелам виділення у відповідну таблицю Калдор? Попередні "
            "дані Калдор будуть замінені!");
  EXPECT_EQ(rowsOf(istVid()).size(), 10u);

  page->ExportToKaldor();
  EXPECT_EQ(testing::pythonDbfColumn(istVid(), "CITY"), "7\n7\n7\n");
  EXPECT_EQ(testing::pythonDbfColumn(istVid(), "CODE_PUS"), "1\n2\n3\n");
  // Names cut to the 30 characters of the field, the production's name too.
  EXPECT_EQ(testing::pythonDbfColumn(istVid(), "NAME_PUS"), "Котел водогрўйний КСВа-2.0 №1\n\n\n");
  EXPECT_EQ(testing::pythonDbfColumn(istVid(), "NAME_PRO"), "Виробництво теплово# енергў# д\n\n\n");
  // The rules: the companion's temperature and volume from the row's.
  EXPECT_EQ(testing::pythonDbfColumn(istVid(), "T"), "135.0\n140.0\nNone\n");
  EXPECT_EQ(testing::pythonDbfColumn(istVid(), "RASHOD"), "2.1\nNone\n0.7\n");
  EXPECT_EQ(testing::pythonDbfColumn(istVid(), "NAME_SM"), "\n\n\n");
  EXPECT_EQ(tb::Table::readFields(istVid()), tb::Table::readFields(installation.program + "EmptyDbf/IST_VID.DBF"));
}

TEST_F(ReleasesPage, AFailedExportLeavesTheCompanionTableAsItWas) {
  companions({companion(1, num(1), "1", "Старий", 1, num(1))});
  testing::makeLayoutTable(istv(), "ISTV.DB",
                           {{{"CODE_PUS", str("1")}, {"VENT", num(1)}, {"ISTOCHN", num(1)}},
                            {{"CODE_PUS", str("2")}, {"VENT", num(1)}, {"ISTOCHN", num(1)}, {"QUON_PUS", num(12345678)}}});
  buildAndOpen();
  // The count does not fit the companion's six digits.
  EXPECT_THROW(page->ExportToKaldor(), tb::TableError);
  EXPECT_EQ(testing::pythonDbfColumn(istVid(), "NAME_PUS"), "Старий\n");
}

TEST_F(ReleasesPage, TheNamesTransferGivesEachEmissionSourceTheNameOfItsFirstSourceOfRelease) {
  th::ScriptedDialogs boxes;
  testing::makeLayoutTable(istv(), "ISTV.DB",
                           {{{"CODE_PUS", str("2")}, {"VENT", num(0)}, {"ISTOCHN", num(2)}},
                            {{"CODE_PUS", str("3")}, {"NAME_PUS", str("Пост")}, {"VENT", num(0)}, {"ISTOCHN", num(2)}},
                            {{"CODE_PUS", str("9")}, {"NAME_PUS", str("Ўнша")}, {"VENT", num(0)}, {"ISTOCHN", num(5)}}});
  testing::makeTable(folder.dozvil("IST.DB"), {{"ISTOCHN", tb::FieldType::Float}, {"NAME_IST", tb::FieldType::String, 255}},
                     {{num(1), str("Труба")}, {num(2), str("Вентсистема")}, {num(5), str("Стара")}});
  AppendRow(istv(), {{"CODE_PUS", str("1")}, {"NAME_PUS", str("Друга")}, {"VENT", num(0)}, {"ISTOCHN", num(5)}});
  boxes->answer(rt::ui::mrNo);
  th::press(page.get(), "ButtonNamesToIst");
  EXPECT_EQ(boxes.boxes().back().title, "Скопіювати назви до джерел викиду?");
  EXPECT_EQ(boxes.boxes().back().text,
            "Ви впевнені, що хочете скопіювати назви джерел виділення у назви джерел викиду? Попередні назви джерел "
            "викиду будуть замінені!");
  EXPECT_EQ(fieldOf(folder.dozvil("IST.DB"), 2, "NAME_IST"), str("Стара"));
  boxes->answer(rt::ui::mrYes).answer(rt::ui::mrOk);
  th::press(page.get(), "ButtonNamesToIst");
  EXPECT_EQ(boxes.boxes().back().title, "Копіювання назв");
  EXPECT_EQ(boxes.boxes().back().text, "Копіювання назв завершено");
  EXPECT_EQ(boxes.boxes().back().icon, rt::ui::BoxIcon::None);
  EXPECT_EQ(rowsOf(folder.dozvil("IST.DB")),
            (std::vector<Record>{{num(1), str("Труба")}, {num(2), Value()}, {num(5), str("Ўнша")}}));
}

// --- fill by rules ------------------------------------------------------------------

// The companion sources of release as the source: matched by ISTOCHN,
// CODE_PUS and VENT; the five descriptive fields copied, the four flow
// fields by the rules; the key fields never written.
TEST_F(ReleasesPage, TheFillTakesTheCompanionRowInEveryScope) {
  th::ScriptedDialogs boxes;
  companions({companion(1, num(1), "1", "Котел №1", 2.1, num(135)), companion(1, num(1), "2", "Котел №2", 2.2, num(136))});
  buildAndOpen();
  page->SetupFilterFields();
  page->show();
  // Values entered since the build, saved; a third row without a companion
  // row.
  for (int r = 0; r < 2; ++r) {
    select(r, "T");
    grid().Edit();
    field("T").SetValue(r == 0 ? num(999) : Value());
    field("NAME_PUS").SetText("Змінено");
    field("QUON_PUS").SetAsInteger(5);
    grid().Post();
  }
  grid().Append();
  field("CODE_PUS").SetAsString("3");
  field("ISTOCHN").SetAsInteger(1);
  field("NAME_PUS").SetText("Без пари");
  grid().Post();
  page->SaveChanges();

  // The key columns are never filled, and nothing is asked.
  for (const char* key : {"CODE_PUS", "VENT", "ISTOCHN"})
    for (const char* scope : {"SpeedButtonCell", "SpeedButtonCol"}) {
      select(0, key);
      renew(scope);
    }
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_FALSE(grid().UpdatesPending());

  // The cell: a copied field from the companion row, a field of the rules.
  select(0, "NAME_PUS");
  renew("SpeedButtonCell");
  EXPECT_EQ(field("NAME_PUS").Text(), "Котел №1");
  EXPECT_EQ(grid().State(), DataSetState::Edit);
  grid().Post();
  select(0, "T");
  renew("SpeedButtonCell");
  EXPECT_EQ(field("T").AsFloat(), 135);
  select(2, "NAME_PUS");
  renew("SpeedButtonCell");
  EXPECT_EQ(field("NAME_PUS").Text(), "Без пари");
  page->SaveChanges();

  // The column of the temperature on the stored table: Cancel, then No
  // (only the empty cells), then Yes.
  select(0, "T");
  boxes->answer(rt::ui::mrCancel);
  renew("SpeedButtonCol");
  EXPECT_EQ(boxes.boxes().back().text, kColumnQuestion);
  EXPECT_EQ(boxes.boxes().back().title, "Увага!");
  EXPECT_EQ(at(1, "T"), Value());
  select(0, "T");
  grid().Edit();
  field("T").SetAsFloat(700);
  grid().Post();
  page->SaveChanges();
  boxes->answer(rt::ui::mrNo);
  select(0, "T");
  renew("SpeedButtonCol");
  EXPECT_EQ(at(0, "T"), num(700));
  EXPECT_EQ(at(1, "T"), num(136));
  boxes->answer(rt::ui::mrYes);
  select(0, "T");
  renew("SpeedButtonCol");
  EXPECT_EQ(at(0, "T"), num(135));
  EXPECT_TRUE(grid().Active());
  EXPECT_FALSE(FormProgress->Visible());

  // The row: the copied fields, then the rules.
  select(1, "SAMPL");
  boxes->answer(rt::ui::mrYes);
  renew("SpeedButtonRow");
  EXPECT_EQ(boxes.boxes().back().text.substr(0, boxes.boxes().back().text.find('\r')),
            "Ви впевнені, що хочете оновити всі значення цього рядка?");
  EXPECT_EQ(field("NAME_PUS").Text(), "Котел №2");
  EXPECT_EQ(field("QUON_PUS").AsInteger(), 1);
  EXPECT_EQ(field("TCODE").Text(), "11");
  EXPECT_EQ(field("RASHOD").AsFloat(), 2.2);
  grid().Post();
  page->SaveChanges();

  // The table, filtered: only the rows shown, and the filter stays.
  for (int r = 0; r < 2; ++r) {
    select(r, "QUON_PUS");
    grid().Edit();
    field("QUON_PUS").SetAsInteger(5);
    grid().Post();
  }
  grid().SetFilter("CODE_PUS = '1'");
  grid().SetFiltered(true);
  boxes->answer(rt::ui::mrYes);
  renew("SpeedButtonTab");
  EXPECT_TRUE(grid().Filtered());
  EXPECT_EQ(grid().RecordCount(), 1);
  EXPECT_FALSE(page->Filling);
  grid().SetFiltered(false);
  EXPECT_EQ(column("QUON_PUS"), (std::vector<Value>{num(1), num(5), Value()}));
  page->SaveChanges();
  // Unfiltered, on the stored table: every row; the keys as they were.
  boxes->answer(rt::ui::mrYes);
  renew("SpeedButtonTab");
  EXPECT_EQ(at(0, "NAME_PUS"), str("Котел №1"));
  EXPECT_EQ(at(0, "QUON_PUS"), num(1));
  EXPECT_EQ(at(1, "QUON_PUS"), num(1));
  EXPECT_EQ(at(2, "NAME_PUS"), str("Без пари"));  // no companion row
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(at(r, "CODE_PUS"), str(std::to_string(r + 1)));
    EXPECT_EQ(at(r, "VENT"), r < 2 ? num(1) : num(0));
  }
}

// With an empty companion table the emission sources are the source,
// matched by ISTOCHN alone: the name, production and count they lack are
// left as they are, the site and sampling place copied.
TEST_F(ReleasesPage, TheEmissionSourcesAsTheSourceLeaveWhatTheyLack) {
  th::ScriptedDialogs boxes;
  testing::makeLayoutTable(istv(), "ISTV.DB",
                           {{{"CODE_PUS", str("7")}, {"NAME_PUS", str("Котел")}, {"VENT", num(3)}, {"ISTOCHN", num(1)},
                             {"CODE_PRO", str("1")}, {"QUON_PUS", num(2)}, {"PROM_PL", num(9)}}});
  buildAndOpen();
  boxes->answer(rt::ui::mrYes);
  renew("SpeedButtonTab");
  EXPECT_EQ(rowsOf(istv()).size(), 1u);
  EXPECT_EQ(at(0, "CODE_PUS"), str("7"));
  EXPECT_EQ(at(0, "VENT"), num(3));
  EXPECT_EQ(at(0, "NAME_PUS"), str("Котел"));
  EXPECT_EQ(at(0, "CODE_PRO"), str("1"));
  EXPECT_EQ(at(0, "QUON_PUS"), num(2));
  EXPECT_EQ(at(0, "PROM_PL"), num(1));
  EXPECT_EQ(at(0, "SAMPL"), str("Газохўд"));
  EXPECT_EQ(at(0, "ND"), num(0.6));
  EXPECT_EQ(at(0, "RASHOD"), num(2.1));
}

// The toolbar of the sources of release: the dialog's labels stand for the
// columns by position, a row paste keeps the four leading fields, the
// clears keep the key fields, a refused filter says so.
TEST_F(ReleasesPage, TheToolbarOfTheSourcesOfRelease) {
  th::ScriptedDialogs boxes;
  companions({companion(1, num(1), "1", "Котел №1", 2.1, num(135), "1", 3),
              companion(2, num(2), "5", "Пост", 0.7, num(20), "2", 1)});
  buildAndOpen();
  page->SetupFilterFields();
  page->show();
  EXPECT_EQ(FormFilterAdv->fieldCaptions(), kReleaseFilterLabels);
  std::vector<std::string> rows;
  auto& ds = FormFilterAdv->DS;
  for (ds.First(); !ds.Eof(); ds.Next()) rows.push_back(ds.FieldByName("FieldName").AsString());
  EXPECT_EQ(rows, (std::vector<std::string>{"№ джерела виділення", "Виробництво", "Вентсистема", "№ джерела викиду"}));
  ds.First();
  ds.Edit();
  ds.FieldByName("Constraint").SetAsString("<5");
  ds.Post();
  ds.Append();
  ds.FieldByName("FieldName").SetAsString("температура");
  ds.FieldByName("Constraint").SetAsString("($>100) | ($<0)");
  ds.Post();
  boxes->answerModal("FormFilterAdv", rt::ui::mrOk);
  th::press(page.get(), "SpeedButtonFilter");
  EXPECT_EQ(grid().Filter(), "(CODE_PUS<5) AND ((T>100)OR(T<0))");
  EXPECT_EQ(grid().RecordCount(), 1);
  th::press(page.get(), "SpeedButtonFilter");
  EXPECT_FALSE(grid().Filtered());

  // Row 1 copied, pasted onto row 2: its code, name, site and production
  // stay, everything else (the vent system and the source too) is taken.
  select(1, "PROM_PL");
  grid().Edit();
  field("PROM_PL").SetAsInteger(2);
  grid().Post();
  select(0, "T");
  th::press(page.get(), "SpeedButtonRow");
  th::press(page.get(), "SpeedButtonCopy");
  select(1, "T");
  boxes->answer(rt::ui::mrYes);
  th::press(page.get(), "SpeedButtonPaste");
  EXPECT_EQ(field("CODE_PUS").AsString(), "5");
  EXPECT_EQ(field("NAME_PUS").Text(), "Пост");
  EXPECT_EQ(field("PROM_PL").AsInteger(), 2);
  EXPECT_EQ(field("TCODE").AsInteger(), 12);
  EXPECT_EQ(field("VENT").AsInteger(), 1);
  EXPECT_EQ(field("ISTOCHN").AsInteger(), 1);
  EXPECT_EQ(field("T").AsFloat(), 135);
  EXPECT_EQ(field("QUON_PUS").AsInteger(), 3);
  grid().Cancel();
  // A row clear keeps the leading and key fields.
  boxes->answer(rt::ui::mrYes);
  th::press(page.get(), "SpeedButtonClear");
  EXPECT_EQ(field("VENT").AsInteger(), 2);
  EXPECT_EQ(field("ISTOCHN").AsInteger(), 2);
  EXPECT_EQ(field("NAME_PUS").Text(), "Пост");
  EXPECT_TRUE(field("T").IsNull());
  EXPECT_TRUE(field("CODE_PRO").IsNull());
  EXPECT_TRUE(field("SAMPL").IsNull());
  // The table clear on the stored table keeps them in every row.
  boxes->answer(rt::ui::mrYes).answer(rt::ui::mrNo);
  th::press(page.get(), "SpeedButtonTab");
  th::press(page.get(), "SpeedButtonClear");
  EXPECT_EQ(boxes.boxes().back().text.substr(0, boxes.boxes().back().text.find('\n')),
            "Зміни в таблиці ще не збережено. Зберегти їх перед цією дією?");
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(at(r, "VENT"), num(r + 1));
    EXPECT_EQ(at(r, "ISTOCHN"), num(r + 1));
    EXPECT_NE(at(r, "NAME_PUS"), Value());
    EXPECT_EQ(at(r, "T"), Value());
    EXPECT_EQ(at(r, "QUON_PUS"), Value());
  }
  // A filter the data set refuses.
  ds.Append();
  ds.FieldByName("FieldName").SetAsString("Назва");
  ds.FieldByName("Constraint").SetAsString("(");
  ds.Post();
  boxes->answerModal("FormFilterAdv", rt::ui::mrOk).answer(rt::ui::mrOk);
  th::press(page.get(), "SpeedButtonFilter");
  EXPECT_EQ(boxes.boxes().back().text, "Не вдалося встановити фільтр");
  EXPECT_EQ(boxes.boxes().back().title, "Помилка у фільтрі");
  EXPECT_FALSE(grid().Filtered());
  EXPECT_FALSE(page->Tools->FilterDown());
}

// The export saves or leaves the grid's edits first, and shows the
// progress window while it writes.
TEST_F(ReleasesPage, TheExportOffersToSaveTheEditsFirst) {
  th::ScriptedDialogs boxes;
  companions({companion(1, num(1), "1", "Котел №1", 2.1, num(135))});
  buildAndOpen();
  grid().Edit();
  field("T").SetAsFloat(150);
  grid().Post();
  boxes->answer(rt::ui::mrYes).answer(rt::ui::mrCancel);
  th::press(page.get(), "BitBtn1");
  EXPECT_TRUE(grid().UpdatesPending());
  EXPECT_EQ(testing::pythonDbfColumn(istVid(), "T"), "135.0\n");
  boxes->answer(rt::ui::mrYes).answer(rt::ui::mrYes).answer(rt::ui::mrOk);
  th::press(page.get(), "BitBtn1");
  EXPECT_EQ(boxes.boxes().back().title, "Експорт");
  EXPECT_EQ(boxes.boxes().back().text, "Експорт завершено");
  EXPECT_EQ(at(0, "T"), num(150));
  EXPECT_EQ(testing::pythonDbfColumn(istVid(), "T"), "150.0\n");
  EXPECT_FALSE(FormProgress->Visible());
  EXPECT_TRUE(grid().Active());
}

}  // namespace
}  // namespace prep
