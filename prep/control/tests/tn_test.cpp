// The technological-standards sheet of the proposals-and-control page and
// the norms picker: the picker's levels over the technorm tables, the
// composed condition, the picks of a current or perspective standard with
// their questions, the emission choice, the row checks, the fills of the
// approved limits, and a page that opens without technorm.
#include <gtest/gtest.h>

#include <QLabel>
#include <QtTest/QTest>

#include <filesystem>
#include <optional>

#include "common/layouts.h"
#include "prep/control/f_ctrl.h"
#include "prep/control/f_tnorm.h"
#include "prep/kit/dat.h"
#include "prep/kit/f_select.h"
#include "prep/kit/testing/fixture.h"
#include "runtime/tables/table.h"
#include "runtime/text/datetime.h"
#include "runtime/text/strings.h"
#include "runtime/ui/testing/harness.h"

namespace prep {
namespace {

namespace fs = std::filesystem;
namespace th = rt::ui::testing;
using rt::data::DataSetState;
using rt::tables::Value;
using testing::num;
using testing::str;

// The result of encodeDate is dereferenced without a check, so pass only real calendar dates; an
// impossible one would read an empty result.
Value day(int y, int m, int d) { return Value::date(*rt::text::encodeDate(y, m, d)); }
// Seeds and raw expectations both go through this encoder, so a comparison of a field's stored
// bytes matches. Some texts are seeded plain, such as "природний газ", and the tests expect those
// back unchanged.
std::string stored(const std::string& s) { return TData::EncodeStoredText(s); }

// The members are filled in order: short condition, name, fuel, fuel state, perspective,
// equipment, item number. The name's length counts in bytes: "-" (one) and "Я" (two) are dropped,
// "Ця" (four) stays. Without fuel and state the whole "паливо" part goes, but the fixed words stay
// around empty parts, which gives the leading and the double space of the last case.
TEST(NormCondition, IsTheShortConditionOrComposedFromTheStandardAndItsItem) {
  struct Case {
    NormCondition c;
    const char* want;
  } cases[] = {
      // The short condition whatever the rest holds.
      {{"Для котлів до 3 МВт", "Котли", "газ", "газоподібне", "поточний", "існуюча", "5.2"}, "Для котлів до 3 МВт"},
      {{"", "-", "", "тверде", "поточний", "існуюча", "2.1"},
       "паливо - тверде, поточний норматив, існуюча установка (п.2.1)"},
      {{"", "-", "", "", "перспективний", "нова", "4"}, "перспективний норматив, нова установка (п.4)"},
      // Two letters (four bytes) are a name; the fuel before its state.
      {{"", "Ця", "вугілля", "тверде", "поточний", "існуюча", "1"},
       "Ця, паливо - вугілля, поточний норматив, існуюча установка (п.1)"},
      {{"", "Я", "", "", "", "", ""}, " норматив,  установка (п.)"},
  };
  for (const auto& c : cases) EXPECT_EQ(ComposeNormCondition(c.c), c.want) << c.want;
}

// The program folder's technorm with two documents: document 1 (number
// "309") with the items 5.2 (substances 301 and 2902, listed in that order
// though stored the other way round) and 5.3 (none), document 2 ("310")
// with item 4 (substance 303).
class Standards : public ::testing::Test {
 protected:
  // Declared first because the installation and the database folder are built in it; members are
  // destroyed in reverse order, so the folder outlives both.
  testing::TempDir dir;
  testing::Installation install{dir};
  testing::DatabaseFolder folder{dir};
  // A pointer, so that SetUp can build the page after the tables and the two global forms, and
  // TearDown can destroy it before them.
  std::unique_ptr<TFormCtrl> page;
  // Optional because members are constructed before SetUp runs, while the scripted dialogs are to
  // start only after th::app().
  std::optional<th::ScriptedDialogs> script;
  // Valid only after SetUp has filled the optional. Through the arrow a test queues answers or
  // clears them; through the dot it reads the boxes shown so far and the answers still pending.
  th::ScriptedDialogs& boxes() { return *script; }

  std::string technorm(const std::string& table) const { return install.program + "technorm/" + table; }
  std::string tn() const { return folder.dozvil("TN.DB"); }

  // The order matters: the application, then the dialogs, then the tables on disk, then the global
  // forms, and the page last. A test may still append rows to the technorm tables before open(),
  // as the queries open only there.
  void SetUp() override {
    th::app();
    script.emplace();
    folder.data.NSIPath = install.nsi;
    // Both tables are replaced by small ones with known rows. Removing a file that does not exist
    // is no error, so this works whether or not the installation has put them there.
    fs::remove(install.nsi + "/PDK.DBF");
    fs::remove(install.nsi + "/OBLIK.DBF");
    testing::makeLayoutTable(install.nsi + "/PDK.DBF", "PDK.DBF",
                             {{{"PDK_CODE", num(2902)}, {"GR_OBLIK", num(3001)}, {"NAME_UKR", str(stored("Тверді частинки"))}},
                              {{"PDK_CODE", num(301)}, {"GR_OBLIK", num(4001)}, {"NAME_UKR", str(stored("Азоту діоксид"))}},
                              {{"PDK_CODE", num(303)}, {"GR_OBLIK", num(4003)}, {"NAME_UKR", str(stored("Аміак"))}}});
    // Group 4003 of substance 303 has no row here. The picker reaches this table by a left join,
    // so the substance is still listed, only without a group name.
    testing::makeLayoutTable(install.nsi + "/OBLIK.DBF", "OBLIK.DBF",
                             {{{"GR_OBLIK", num(4001)}, {"NAME_UKR", str(stored("Сполуки азоту"))}},
                              {{"GR_OBLIK", num(3001)}, {"NAME_UKR", str(stored("Речовини у вигляді частинок"))}}});
    testing::makeDirs(install.program + "technorm");
    testing::makeLayoutTable(technorm("TNDOC.DB"), "TNDOC.DB",
                             {{{"ID", num(1)}, {"NAME", str(stored("Про затвердження нормативів"))}, {"NUMBER", str("309")},
                               {"DATE", day(2006, 6, 27)}, {"DATE2", day(2006, 8, 1)}},
                              {{"ID", num(2)}, {"NAME", str(stored("Про технологічні нормативи"))}, {"NUMBER", str("310")},
                               {"DATE", day(2008, 12, 22)}}});
    // An item belongs to its document by ID and is told apart by SEC, which is text: "5.2" and "4"
    // are labels, not numbers.
    testing::makeLayoutTable(
        technorm("TNSEC.DB"), "TNSEC.DB",
        {{{"ID", num(1)}, {"SEC", str("5.2")}, {"NAME", str(stored("Котли на газі"))}, {"PERSP", str("поточний")},
          {"EQUIP", str(stored("існуюча"))}},
         {{"ID", num(1)}, {"SEC", str("5.3")}, {"NAME", str(stored("Котли на вугіллі"))}, {"PERSP", str("поточний")},
          {"EQUIP", str(stored("існуюча"))}},
         {{"ID", num(2)}, {"SEC", str("4")}, {"NAME", str(stored("Установки"))}, {"PERSP", str(stored("перспективний"))},
          {"EQUIP", str("нова")}}});
    // The three standards cover the ways a condition is made: 5.2 has a real name and a fuel, 5.3
    // has only a fuel state and "-" for a name, and 4 has a short condition that replaces the
    // composed text.
    testing::makeLayoutTable(
        technorm("TNRULE.DB"), "TNRULE.DB",
        {{{"ID", num(1)}, {"SEC", str("5.2")}, {"NAME", str(stored("Вміст кисню 3 %"))}, {"NORM", num(240)},
          {"FUEL", str("природний газ")}, {"FUEL_STATE", str(stored("газоподібне"))}},
         {{"ID", num(1)}, {"SEC", str("5.3")}, {"NAME", str("-")}, {"NORM", num(500)}, {"FUEL_STATE", str("тверде")}},
         {{"ID", num(2)}, {"SEC", str("4")}, {"NAME", str("-")}, {"NORM", num(200)},
          {"NAME_SHORT", str(stored("Для нових установок"))}}});
    testing::makeLayoutTable(technorm("TNSUB.DB"), "TNSUB.DB",
                             {{{"ID", num(1)}, {"SEC", str("5.2")}, {"SUBST", num(2902)}},
                              {{"ID", num(1)}, {"SEC", str("5.2")}, {"SUBST", num(301)}},
                              {{"ID", num(2)}, {"SEC", str("4")}, {"SUBST", num(303)}}});

    // The names that the sheet shows for an emission chosen from the list. 337 is here for source
    // 2; 303 is used only by picks and has no name in this table.
    testing::makeLayoutTable(folder.dozvil("SUB.DB"), "SUB.DB",
                             {{{"SUBST", num(301)}, {"NAME_SUBST", str(stored("Азоту діоксид"))}},
                              {{"SUBST", num(337)}, {"NAME_SUBST", str("Вуглецю оксид")}}});
    testing::makeLayoutTable(folder.dozvil("ISTV.DB"), "ISTV.DB",
                             {{{"ISTOCHN", num(1)}, {"CODE_PUS", str("001")}, {"NAME_PUS", str(stored("Котел"))}},
                              {{"ISTOCHN", num(2)}, {"CODE_PUS", str("002")}, {"NAME_PUS", str(stored("Піч"))}}});
    // One emission for each source: 180 for source 1 with substance 301, 90 for source 2 with
    // substance 337. The emission list offers both, and the limit fills look up the maximum by
    // source, unit and substance.
    testing::makeLayoutTable(folder.dozvil("VIBR.DB"), "VIBR.DB",
                             {{{"ISTOCHN", num(1)}, {"CODE_PUS", str("001")}, {"SUBST", num(301)}, {"MAX_FC", num(180)}},
                              {{"ISTOCHN", num(2)}, {"CODE_PUS", str("002")}, {"SUBST", num(337)}, {"MAX_FC", num(90)}}});
    // The sources and tables of 9.x, which the page's build reads.
    for (const char* t : {"VIBRS.DB", "IST.DB", "SUBA.DB", "PRO.DB"}) testing::makeLayoutTable(folder.dozvil(t), t);
    // A proposal, so that the page does not fill the proposals anew.
    testing::makeLayoutTable(folder.dozvil("CTRL.DB"), "CTRL.DB", {{{"ISTOCHN", num(1)}, {"SUBST", num(301)}}});
    // The page works with both forms through these globals, so they are set before it is built.
    FormSelect = new TFormSelect();
    FormTNorm = new TFormTNorm();
    page = std::make_unique<TFormCtrl>();
    // A fixed year keeps the results independent of the clock.
    page->CurrentYear = [] { return 2025; };
  }
  // The page goes first because it uses the two forms: closing it closes the picker's queries too.
  // The globals are set to null so that no later test finds a deleted form.
  void TearDown() override {
    page.reset();
    delete FormTNorm;
    FormTNorm = nullptr;
    delete FormSelect;
    FormSelect = nullptr;
  }

  // The page built and opened on standards rows of the test's own.
  void open(const std::vector<NamedValues>& rows) {
    // A test may call this several times, so the tables of the previous round are closed before
    // TN.DB is removed and laid out again. A failed ASSERT in here ends only this helper, not the
    // calling test.
    page->ClosePage();
    fs::remove(tn());
    testing::makeLayoutTable(tn(), "TN.DB", rows);
    ASSERT_TRUE(page->BuildTables());
    ASSERT_TRUE(page->OpenPage());
    // The standards sheet is the second tab. The page is really shown and its events are
    // processed, as the tests click its buttons and ask whether its grids are visible.
    page->PageControl1->setCurrentIndex(1);
    page->resize(1100, 700);
    page->show();
    th::processEvents();
  }
  void expectBox(const std::string& title, const std::string& text) {
    // Only the latest box is compared. The assertion keeps back() from being called on an empty
    // list when no box came up.
    ASSERT_FALSE(boxes().boxes().empty());
    EXPECT_EQ(boxes().boxes().back().title, title);
    EXPECT_EQ(boxes().boxes().back().text, text);
  }
  void expectError(const std::string& text) {
    expectBox("Помилка", text);
    EXPECT_EQ(boxes().boxes().back().icon, rt::ui::BoxIcon::Error);
  }
  // The picker answered with "ОК" on document `doc`, item `sec` and the
  // substance `subst` (0: the item's first, or none).
  void pickerChooses(int doc, const char* sec, int subst = 0) {
    // This only queues the answer, so it must come before the click that opens the picker. The
    // lambda runs after this helper has returned, hence the capture by value. The document is
    // located before the item and the item before the substance, because moving a level reloads
    // the ones below it.
    boxes()->answerModal("FormTNorm", [=](QWidget& form) {
      ASSERT_TRUE(FormTNorm->QueryTNDoc.Locate("ID", {num(doc)}));
      ASSERT_TRUE(FormTNorm->QueryTNSec.Locate("SEC", {str(sec)}));
      if (subst) {
        ASSERT_TRUE(FormTNorm->QueryTNSub.Locate("SUBST", {num(subst)}));
      }
      static_cast<rt::ui::Form&>(form).SetModalResult(rt::ui::mrOk);
    });
  }
  // Gives the raw stored text, or an empty string for null. For what the user sees, the tests call
  // Text() on the field, which decodes it.
  std::string field(const char* name) { return page->QueryTN.FieldByName(name).AsString(); }
};

TEST_F(Standards, ThePickersLevelsFollowTheirMastersAndShowTheTextsDecoded) {
  // Even with no standards rows, opening the page opens the picker's queries, so the levels can be
  // read without showing the picker.
  open({});
  ASSERT_TRUE(FormTNorm->NormsOpen());
  ASSERT_TRUE(FormTNorm->QueryTNDoc.Locate("ID", {num(1)}));
  EXPECT_EQ(FormTNorm->QueryTNSec.RecordCount(), 2);
  EXPECT_EQ(FormTNorm->QueryTNSec.FieldByName("EQUIP").Text(), "існуюча");
  EXPECT_EQ(FormTNorm->QueryTNRule.FieldByName("NORM").AsFloat(), 240);
  // The item's substances in code order, with their names and 2-TP codes.
  std::vector<std::string> subs;
  rt::data::Query& sub = FormTNorm->QueryTNSub;
  // The stored order is 2902, 301, so the expected 301 first shows that the query sorts by code.
  for (sub.First(); !sub.Eof(); sub.Next())
    subs.push_back(sub.FieldByName("SUBST").AsString() + "|" + sub.FieldByName("NAME").Text() + "|" +
                   sub.FieldByName("GR_OBLIK").AsString() + "|" + sub.FieldByName("NAME_UKR").Text());
  EXPECT_EQ(subs, (std::vector<std::string>{"301|Азоту діоксид|4001|Сполуки азоту",
                                            "2902|Тверді частинки|3001|Речовини у вигляді частинок"}));
  EXPECT_EQ(FormTNorm->Doc.View->CellText(0).toStdString(), "№ 309   27.06.2006   01.08.2006\nПро затвердження нормативів");
  // Moving to the item without substances empties the substance list, while the standard follows
  // to 500. Its cell shows the fuel state, as the row has no fuel, and the "-" name on a line of
  // its own.
  ASSERT_TRUE(FormTNorm->QueryTNSec.Locate("SEC", {str("5.3")}));
  EXPECT_TRUE(FormTNorm->QueryTNSub.IsEmpty());
  EXPECT_EQ(FormTNorm->Rule.View->CellText(0).toStdString(), "500 мг/м3   паливо: тверде \n-");
  // Moving the top level carries through all the lower ones: item 4 becomes current and its
  // substance 303 with it.
  ASSERT_TRUE(FormTNorm->QueryTNDoc.Locate("ID", {num(2)}));
  EXPECT_EQ(FormTNorm->QueryTNSec.FieldByName("SEC").AsString(), "4");
  EXPECT_EQ(FormTNorm->QueryTNSub.FieldByName("NAME").Text(), "Аміак");
  page->ClosePage();
  EXPECT_FALSE(FormTNorm->QueryTNDoc.Active());
  EXPECT_FALSE(FormTNorm->QueryTNSub.Active());
}

TEST_F(Standards, ALevelsTitleOpensItWithSixRecordsAndClosesItAgain) {
  open({});
  // A widget reports itself visible only when its parents are shown, so the checks on the panels
  // below need the form on screen.
  FormTNorm->show();
  th::processEvents();
  // The title is a toggle: the first press enlarges this level and hides the other two, the second
  // restores the single record and brings them back.
  th::press(FormTNorm, "PanelSecT");
  EXPECT_EQ(FormTNorm->Sec.Title->text().toStdString(), "Пункт (закрити)");
  EXPECT_EQ(FormTNorm->Sec.View->RowCount(), 6);
  EXPECT_EQ(FormTNorm->Sec.Panel->height(), 360);
  EXPECT_FALSE(FormTNorm->Doc.Panel->isVisible());
  EXPECT_FALSE(FormTNorm->Rule.Panel->isVisible());
  // Both items of the first document, then empty places.
  EXPECT_TRUE(FormTNorm->Sec.View->CellText(1).startsWith("5.3"));
  EXPECT_EQ(FormTNorm->Sec.View->CellText(2), "");
  // A click on a record makes it current; the standards follow it.
  QTest::mouseClick(FormTNorm->findChild<QLabel*>("PanelSecViewCell1"), Qt::LeftButton);
  EXPECT_EQ(FormTNorm->QueryTNSec.FieldByName("SEC").AsString(), "5.3");
  EXPECT_EQ(FormTNorm->QueryTNRule.FieldByName("NORM").AsFloat(), 500);
  th::press(FormTNorm, "PanelSecT");
  EXPECT_EQ(FormTNorm->Sec.Title->text().toStdString(), "Пункт");
  EXPECT_EQ(FormTNorm->Sec.View->RowCount(), 1);
  EXPECT_EQ(FormTNorm->Sec.Panel->height(), 81);
  EXPECT_TRUE(FormTNorm->Doc.Panel->isVisible());
  EXPECT_TRUE(FormTNorm->Rule.Panel->isVisible());
  FormTNorm->hide();
}

TEST_F(Standards, ACurrentPickCopiesTheStandardAsStoredAndPostsTheRowIntoTheCache) {
  // TNORM2 holds a value beforehand so that the test can tell that a current pick writes only its
  // own half of the row.
  open({{{"ISTOCHN", num(1)}, {"CODE_PUS", str("001")}, {"SUBST", num(301)}, {"TNORM2", num(7)}}});
  // Substance 2902 passes without a question.
  pickerChooses(1, "5.2", 2902);
  page->Button12->click();
  // No answer left over means that the picker did open; an answer that was never asked for would
  // still be pending.
  EXPECT_EQ(boxes().script().pending(), 0u);
  EXPECT_EQ(page->QueryTN.State(), DataSetState::Browse);
  // The row is posted, but only into the cache: the query is back in browse state with an update
  // waiting for SaveChanges.
  EXPECT_TRUE(page->QueryTN.UpdatesPending());
  EXPECT_EQ(field("DOC_NUM"), "309");
  EXPECT_EQ(page->QueryTN.FieldByName("DOC_DATE").Value(), day(2006, 6, 27));
  EXPECT_EQ(field("DOC_NAME"), stored("Про затвердження нормативів"));
  EXPECT_EQ(field("TNORM"), "240");
  EXPECT_EQ(field("CONDITION"), stored("Вміст кисню 3 %"));
  EXPECT_EQ(field("FUEL"), "природний газ");
  EXPECT_EQ(field("FUEL_STATE"), stored("газоподібне"));
  EXPECT_EQ(field("PERSP"), "поточний");
  EXPECT_EQ(field("EQUIP"), stored("існуюча"));
  EXPECT_EQ(field("SEC"), "5.2");
  // Item 5.2 has no short condition, so the text is composed: the name, then the fuel "природний
  // газ", which takes precedence over the state "газоподібне", then the standard, the equipment
  // and the item.
  EXPECT_EQ(page->QueryTN.FieldByName("CONDITION_F").Text(),
            "Вміст кисню 3 %, паливо - природний газ, поточний норматив, існуюча установка (п.5.2)");
  EXPECT_EQ(field("TNORM2"), "7") << "the perspective half is left alone";
  EXPECT_TRUE(field("ZGDV").empty());
  // fieldOf reads the file on disk, not the page's query, so a null here shows that the pick is
  // still only in memory.
  EXPECT_EQ(testing::fieldOf(tn(), 0, "TNORM"), Value()) << "nothing written before saving";

  page->SaveChanges();
  // TN.DB as pxlib reads it: the texts in the stored form.
  const std::string rows = testing::pxlibRows(tn());
  EXPECT_NE(rows.find("|5.2|"), std::string::npos) << rows;
  EXPECT_NE(rows.find(stored("газоподібне")), std::string::npos) << rows;
  EXPECT_EQ(testing::fieldOf(tn(), 0, "TNORM"), num(240));
  EXPECT_EQ(testing::fieldOf(tn(), 0, "CONDITION_F").asString(),
            stored("Вміст кисню 3 %, паливо - природний газ, поточний норматив, існуюча установка (п.5.2)"));
}

TEST_F(Standards, APickForAnotherSubstanceAsksFirst) {
  struct Case {
    const char* what;
    Value rowSubst;
    int doc;
    const char* sec;
    int subst;
    bool asked;
  } cases[] = {
      {"301 and 303", num(301), 2, "4", 303, true},
      {"the same substance", num(301), 1, "5.2", 301, false},
      {"an item without substances, the row with one", num(301), 1, "5.3", 0, true},
      // The row then waits for its substance.
      {"an item without substances, the row without one", Value(), 1, "5.3", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh table, so a standard picked in one cannot pass for the result
    // of the next.
    open({{{"ISTOCHN", num(1)}, {"CODE_PUS", str("001")}, {"SUBST", c.rowSubst}}});
    boxes()->clear();
    pickerChooses(c.doc, c.sec, c.subst);
    // The answers are used in the order they are queued: the picker first, then the question, or
    // the error box where the row has no substance to post with.
    if (c.asked) boxes()->answer(rt::ui::mrNo);
    if (c.rowSubst.isNull()) boxes()->answer(rt::ui::mrOk);
    page->Button12->click();
    if (c.rowSubst.isNull()) {
      expectError("Недопустимий код речовини");
      EXPECT_EQ(page->QueryTN.State(), DataSetState::Edit);
    }
    EXPECT_EQ(boxes().script().pending(), 0u);
    if (c.asked) {
      expectBox("Увага", "Спроба встановити норматив за іншою речовиною. Ви впевнені?");
      // No leaves the row as it was and not being edited, so the same pick can be repeated at once
      // and answered with Yes.
      EXPECT_TRUE(field("TNORM").empty());
      EXPECT_EQ(page->QueryTN.State(), DataSetState::Browse);
      // Yes copies it.
      pickerChooses(c.doc, c.sec, c.subst);
      boxes()->answer(rt::ui::mrYes);
      page->Button12->click();
    }
    EXPECT_FALSE(field("TNORM").empty());
    // The row without a substance is still being edited after its refused post; cancelling it lets
    // the next case close the page without another check.
    page->QueryTN.Cancel();
  }
}

TEST_F(Standards, APerspectivePickFromAnotherDocumentAsksAndNoLeavesTheRowBeingEdited) {
  // The substance matches item 4, so the substance question stays out and only the document
  // numbers, 309 against 310, can raise one.
  const std::vector<NamedValues> rows = {
      {{"ISTOCHN", num(1)}, {"CODE_PUS", str("001")}, {"SUBST", num(303)}, {"DOC_NUM", num(309)}, {"TNORM", num(240)}}};
  open(rows);
  pickerChooses(2, "4");
  boxes()->answer(rt::ui::mrNo);
  page->Button13->click();
  expectBox("Увага", "Спроба встановити перспективний норматив за іншим документом. Ви впевнені?");
  // Unlike a No to the substance question, this one comes when the row is already in edit state,
  // so the caller has to cancel before trying again.
  EXPECT_EQ(page->QueryTN.State(), DataSetState::Edit);
  EXPECT_EQ(field("DOC_NUM"), "309");
  EXPECT_TRUE(field("TNORM2").empty());
  page->QueryTN.Cancel();

  pickerChooses(2, "4");
  boxes()->answer(rt::ui::mrYes);
  page->Button13->click();
  EXPECT_EQ(page->QueryTN.State(), DataSetState::Browse);
  // The row has one document number for both halves. Yes therefore replaces 309 by 310 although
  // the current standard of 240 stays.
  EXPECT_EQ(field("DOC_NUM"), "310") << "the document of both standards";
  EXPECT_EQ(field("TNORM"), "240");
  EXPECT_EQ(field("TNORM2"), "200");
  // CONDITION2 keeps the stored name "-", while the full condition takes the short one of the
  // standard.
  EXPECT_EQ(field("CONDITION2"), "-");
  EXPECT_EQ(page->QueryTN.FieldByName("CONDITION_F2").Text(), "Для нових установок");
  EXPECT_EQ(page->QueryTN.FieldByName("PERSP2").Text(), "перспективний");
  EXPECT_EQ(field("EQUIP2"), "нова");
  EXPECT_EQ(field("SEC2"), "4");
  EXPECT_TRUE(field("FUEL2").empty());

  // Without a document number there is no question.
  for (const Value& held : {Value(), num(0)}) {
    open({{{"ISTOCHN", num(1)}, {"CODE_PUS", str("001")}, {"SUBST", num(303)}, {"DOC_NUM", held}}});
    boxes()->clear();
    pickerChooses(2, "4");
    page->Button13->click();
    EXPECT_EQ(boxes().boxes().size(), 1u) << "the picker alone";
    EXPECT_EQ(field("TNORM2"), "200");
  }
}

// A document whose number is not a number cannot give DOC_NUM: the pick is
// refused with the conversion's error and the row stays being edited.
TEST_F(Standards, ADocumentNumberThatIsNoNumberIsReported) {
  // The rows are added before open(), so the picker's queries find them. The new item has neither
  // a standard nor a substance, which is enough to reach the copying of the number.
  AppendRow(technorm("TNDOC.DB"), {{"ID", num(3)}, {"NUMBER", str("12/1")}});
  AppendRow(technorm("TNSEC.DB"), {{"ID", num(3)}, {"SEC", str("1")}});
  open({{{"ISTOCHN", num(1)}, {"CODE_PUS", str("001")}, {"SUBST", num(301)}, {"DOC_NUM", num(309)}}});
  // Two questions come before the conversion: the row has substance 301 and the item none, and the
  // row's document 309 differs from "12/1". The third answer closes the error box.
  pickerChooses(3, "1");
  boxes()->answer(rt::ui::mrYes);  // another substance
  boxes()->answer(rt::ui::mrYes);  // another document
  boxes()->answer(rt::ui::mrOk);
  page->Button13->click();
  expectError("'12/1' is not a valid floating point value");
  EXPECT_EQ(page->QueryTN.State(), DataSetState::Edit);
  EXPECT_EQ(field("DOC_NUM"), "309");
}

TEST_F(Standards, APickOnAnEmptyListStartsARowThatWaitsForItsEmission) {
  open({});
  // With no row to edit, the pick starts a new one. There is no substance question, since neither
  // the row nor the item has a substance.
  pickerChooses(1, "5.3");
  boxes()->answer(rt::ui::mrOk);
  page->Button12->click();
  expectError("Недопустимий код джерела викиду");
  // The standard is copied before the post, and the refused post keeps the row. The user can then
  // add the emission without picking again.
  EXPECT_EQ(page->QueryTN.State(), DataSetState::Insert);
  EXPECT_EQ(field("TNORM"), "500");
  EXPECT_EQ(page->QueryTN.FieldByName("CONDITION_F").Text(), "паливо - тверде, поточний норматив, існуюча установка (п.5.3)");
  // The emission chosen, the row posts as it leaves.
  boxes()->answerModal("FormSelect", [&](QWidget& form) {
    ASSERT_TRUE(page->QueryIV.Locate("ISTOCHN", {num(2)}));
    static_cast<rt::ui::Form&>(form).SetModalResult(rt::ui::mrOk);
  });
  // The chosen emission gives the source, the unit and the substance together, and their names
  // show at once: "Піч" and "Вуглецю оксид".
  page->DBGrid3DblClick();
  EXPECT_EQ(page->QueryTN.State(), DataSetState::Insert) << "not posted by the choice";
  EXPECT_EQ(page->QueryTN.FieldByName("NAME_PUS").Text(), "Піч");
  EXPECT_EQ(page->QueryTN.FieldByName("NAME_SUBST").Text(), "Вуглецю оксид");
  EXPECT_FALSE(page->QueryIV.Active());
  // Leaves the insert state by posting the row, as moving to another row would. This time the key
  // is complete and the checks pass.
  page->QueryTN.CheckBrowseMode();
  page->SaveChanges();
  EXPECT_EQ(testing::fieldOf(tn(), 0, "CODE_PUS"), str("002"));
  EXPECT_EQ(testing::fieldOf(tn(), 0, "SUBST"), num(337));
  EXPECT_EQ(testing::fieldOf(tn(), 0, "TNORM"), num(500));
}

TEST_F(Standards, TheEmissionListStartsOnTheRowsEmissionAndACancelChangesNothing) {
  open({{{"ISTOCHN", num(2)}, {"CODE_PUS", str("002")}, {"SUBST", num(337)}}});
  boxes()->answerModal("FormSelect", [&](QWidget& form) {
    // The list opens on source 2, the second of its two rows, so the position comes from the
    // current row and not from the list's start.
    EXPECT_EQ(page->QueryIV.FieldByName("ISTOCHN").AsInteger(), 2);
    EXPECT_EQ(page->QueryIV.RecordCount(), 2);
    static_cast<rt::ui::Form&>(form).SetModalResult(rt::ui::mrCancel);
  });
  // Goes through the grid's event instead of calling the page's method, so it also checks that the
  // handler is connected.
  page->DBGrid3->OnDblClick(*page->DBGrid3);
  EXPECT_EQ(page->QueryTN.State(), DataSetState::Browse);
  EXPECT_FALSE(page->QueryIV.Active());
  EXPECT_EQ(field("CODE_PUS"), "002");
  EXPECT_FALSE(page->DBGridCh->isVisible());
}

// Each case spoils one key field and leaves the others valid, so the message shows which check
// refused the row. For the source both null and 0 are refused.
TEST_F(Standards, RowChecksRefuseAnEmptyKeyAndUndoADuplicate) {
  struct Case {
    Value ist;
    Value pus;
    Value subst;
    const char* message;
  } cases[] = {
      {Value(), str("1"), num(301), "Недопустимий код джерела викиду"},
      {num(0), str("1"), num(301), "Недопустимий код джерела викиду"},
      {num(1), Value(), num(301), "Недопустимий код джерела виділення"},
      {num(1), str("1"), num(0), "Недопустимий код речовини"},
  };
  open({{{"ISTOCHN", num(1)}, {"CODE_PUS", str("001")}, {"SUBST", num(301)}}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    page->QueryTN.Append();
    for (const auto& [f, v] : {std::pair{"ISTOCHN", c.ist}, {"CODE_PUS", c.pus}, {"SUBST", c.subst}})
      page->QueryTN.FieldByName(f).SetValue(v);
    boxes()->answer(rt::ui::mrOk);
    // The user has already been told by the box, so the post ends with Abort. The row stays in
    // insert state and must be cancelled before the next Append.
    EXPECT_THROW(page->QueryTN.Post(), rt::data::Abort);
    expectError(c.message);
    EXPECT_EQ(page->QueryTN.State(), DataSetState::Insert);
    page->QueryTN.Cancel();
  }
  // The same source, unit and substance as the row opened above. Here the post does not throw: the
  // message is shown and the new row is dropped, which leaves one record.
  page->QueryTN.Append();
  page->QueryTN.FieldByName("ISTOCHN").SetAsFloat(1);
  page->QueryTN.FieldByName("CODE_PUS").SetAsString("001");
  page->QueryTN.FieldByName("SUBST").SetAsFloat(301);
  boxes()->answer(rt::ui::mrOk);
  page->QueryTN.Post();
  expectError("Дублікат по ключовим полям");
  EXPECT_EQ(page->QueryTN.RecordCount(), 1);
}

TEST_F(Standards, TheLimitsFromTheEmissionWaitForSavingAndFromTheStandardAreWrittenAtOnce) {
  // The first row has an emission of 180 and a perspective standard of 150; the second, source 3,
  // has neither. Both begin with some limit, so an emptied one can be told from one never touched.
  const std::vector<NamedValues> rows = {
      {{"ISTOCHN", num(1)}, {"CODE_PUS", str("001")}, {"SUBST", num(301)}, {"TNORM2", num(150)}, {"ZGDV2", num(1)}},
      {{"ISTOCHN", num(3)}, {"CODE_PUS", str("003")}, {"SUBST", num(301)}, {"ZGDV2", num(2)}}};
  open(rows);
  // Checked, the button fills all rows; unchecked, only the current one.
  page->CheckBoxAll2->setChecked(true);
  boxes()->answer(rt::ui::mrYes);
  page->Button6->click();
  expectBox("ЗГДВ = макс.конц. ?", "Ви впевнені, що хочете встановити ЗГДВ (мг/м3) рівним викидам?");
  // The fill goes through the whole list and then returns to the row it started on.
  EXPECT_EQ(page->QueryTN.RecNo(), 1);
  EXPECT_EQ(field("ZGDV2"), "180");
  page->QueryTN.Next();
  EXPECT_TRUE(page->QueryTN.FieldByName("ZGDV2").IsNull()) << "a row without an emission";
  EXPECT_EQ(testing::fieldOf(tn(), 0, "ZGDV2"), num(1)) << "nothing written before saving";
  page->SaveChanges();
  EXPECT_EQ(testing::fieldOf(tn(), 0, "ZGDV2"), num(180));

  // "= норм." on every row: an empty standard empties the limit at once.
  boxes()->answer(rt::ui::mrYes);
  page->Button11->click();
  expectBox("ЗГДВ = НГДВ ?", "Ви впевнені, що хочете встановити ЗГДВ (мг/м3) рівним нормативам?");
  // No SaveChanges comes before these reads: this fill reaches the file at once, 150 for the first
  // row and null for the second.
  EXPECT_EQ(testing::fieldOf(tn(), 0, "ZGDV2"), num(150));
  EXPECT_EQ(testing::fieldOf(tn(), 1, "ZGDV2"), Value());
  // On the current row too an empty standard empties the limit (as on the
  // proposals sheet: a limit of 0 would read as no emission allowed); No
  // does nothing.
  page->CheckBoxAll2->setChecked(false);
  // Source 3 has no current standard either. A limit of 7 is entered first so that both a No,
  // which keeps it, and a Yes, which empties it, leave a visible result.
  ASSERT_TRUE(page->QueryTN.Locate("ISTOCHN", {num(3)}));
  page->QueryTN.Edit();
  page->QueryTN.FieldByName("ZGDV").SetAsFloat(7);
  page->QueryTN.Post();
  boxes()->answer(rt::ui::mrNo);
  page->Button1->click();
  EXPECT_EQ(field("ZGDV"), "7");
  boxes()->answer(rt::ui::mrYes);
  page->Button1->click();
  EXPECT_TRUE(field("ZGDV").empty());
  EXPECT_EQ(page->QueryTN.State(), DataSetState::Browse);
  ASSERT_TRUE(page->QueryTN.Locate("ISTOCHN", {num(1)}));
  boxes()->answer(rt::ui::mrYes);
  page->Button11->click();
  EXPECT_EQ(field("ZGDV2"), "150");
  ASSERT_TRUE(page->QueryTN.Locate("ISTOCHN", {num(3)}));
  boxes()->answer(rt::ui::mrYes);
  page->Button9->click();
  EXPECT_EQ(field("ZGDV"), "0");
}

TEST_F(Standards, WithoutTechnormThePageOpensAndThePickerReportsWhatIsMissing) {
  // The error of the table that does not open, as the engine words it.
  const std::string tech = install.program + "technorm/";
  const std::string nsi = install.nsi;
  // The message gives the plain path, but its SQL has the path within a quoted table name, where a
  // quote must be doubled.
  const std::string nsiInSql = rt::text::replaceAll(nsi, "\"", "\"\"");  // inside a quoted table name
  // The queries open from the document down, and the first failure is reported: with the whole
  // folder gone that is QueryTNDoc. The column points at the table name: "SELECT * FROM " takes 14
  // characters, so the name begins at 15, and after "LEFT JOIN " at 11.
  struct Case {
    std::string missing;
    std::string message;
  } cases[] = {
      {"technorm/TNRULE.DB", "QueryTNRule: Table file not found: TNRULE.DB (" + tech +
                                 "TNRULE.DB) at line 1, column 15 in SQL: SELECT * FROM \"TNRULE.DB\" WHERE (ID = :ID) "
                                 "AND (SEC = :SEC)"},
      {"technorm", "QueryTNDoc: Table file not found: TNDOC.DB (" + tech +
                       "TNDOC.DB) at line 1, column 15 in SQL: SELECT * FROM \"TNDOC.DB\""},
      {"PDK.DBF", "QueryTNSub: Table file not found: " + nsi + "\\PDK.DBF (" + nsi +
                      "/PDK.DBF) at line 3, column 11 in SQL: SELECT T.ID, T.SUBST, T.SEC, P.NAME_UKR AS NAME, "
                      "P.GR_OBLIK, O.NAME_UKR\nFROM \"TNSUB.DB\" T\nLEFT JOIN \"" + nsiInSql +
                      "\\PDK.DBF\" P ON P.PDK_CODE = T.SUBST\nLEFT JOIN \"" + nsiInSql +
                      "\\OBLIK.DBF\" O ON O.GR_OBLIK = P.GR_OBLIK\nWHERE (T.ID = :ID) AND (T.SEC = :SEC)\nORDER BY "
                      "T.SUBST"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.missing);
    // The tables of the previous case are closed before one of them, or their folder, is moved
    // away.
    page->ClosePage();
    boxes()->clear();
    const std::string path = c.missing == "PDK.DBF" ? install.nsi + "/PDK.DBF" : install.program + c.missing;
    const std::string aside = dir / "aside";
    fs::rename(path, aside);
    open({{{"ISTOCHN", num(1)}, {"CODE_PUS", str("001")}, {"SUBST", num(301)}}});
    // Opening the page stays silent about the missing tables; the error is shown only when the
    // user asks for the picker.
    EXPECT_TRUE(boxes().boxes().empty());
    EXPECT_TRUE(page->QueryTN.Active());
    EXPECT_TRUE(page->QueryCtrl.Active());
    EXPECT_FALSE(FormTNorm->NormsOpen());
    boxes()->answer(rt::ui::mrOk);
    page->Button12->click();
    ASSERT_EQ(boxes().boxes().size(), 1u);
    EXPECT_EQ(boxes().boxes()[0].title, "Помилка");
    EXPECT_EQ(boxes().boxes()[0].text, c.message);
    EXPECT_EQ(page->QueryTN.State(), DataSetState::Browse);
    boxes()->clear();
    // Once it is back, the picker opens.
    fs::rename(aside, path);
    pickerChooses(1, "5.2", 301);
    page->Button12->click();
    EXPECT_EQ(field("TNORM"), "240");
  }
}

// The three answers are tried in turn on the same page: Cancel is followed by Yes, which builds
// the table anew around the entered 5, and then by No, which builds it without the old rows and
// leaves it empty.
TEST_F(Standards, TheRebuildAsksAndKeepsTheEnteredRows) {
  open({{{"ISTOCHN", num(1)}, {"CODE_PUS", str("001")}, {"SUBST", num(301)}, {"TNORM", num(5)}}});
  boxes()->answer(rt::ui::mrCancel);
  page->BitBtn5->click();
  expectBox("Таблиця буде переформована!",
            "Переформувати цю таблицю та зберегти введені дані?\n\nТак - переформувати таблицю, зберігаючи дані,\nНі - "
            "заново сформувати таблицю");
  boxes()->answer(rt::ui::mrYes);
  page->BitBtn5->click();
  EXPECT_EQ(testing::fieldOf(tn(), 0, "TNORM"), num(5));
  EXPECT_TRUE(page->QueryTN.Active());
  boxes()->answer(rt::ui::mrNo);
  page->BitBtn5->click();
  EXPECT_TRUE(testing::rowsOf(tn()).empty());
}

}  // namespace
}  // namespace prep
