// The sanitary-zone, dispersion-results and summary pages on a database
// folder built in code: their tables made and upgraded at the open, the
// memos in the stored text form, the class of the zone, attached files, the
// switches of the information for the public and "Сформувати заново".
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QRadioButton>
#include <memory>

#include "prep/kit/dat.h"
#include "prep/kit/testing/fixture.h"
#include "prep/pages/f_com.h"
#include "prep/pages/f_estimate.h"
#include "prep/pages/f_resume.h"
#include "prep/pages/f_szz.h"
#include "runtime/tables/table.h"
#include "runtime/ui/testing/harness.h"

namespace prep {
namespace {

namespace th = rt::ui::testing;
namespace tb = rt::tables;
using tb::FieldType;
using tb::Table;
using tb::Value;
using testing::fieldOf;
using testing::makeTable;
using testing::num;
using testing::pxlibRows;
using testing::rowsOf;
using testing::str;

// The recorded buttons are compared as a list, so their order counts as well as their set.
const std::vector<int> kYesNoCancel = {rt::ui::mrYes, rt::ui::mrNo, rt::ui::mrCancel};
const char* const kRebuildText =
    "Переформувати цю таблицю та зберегти введені дані?\n\nТак - переформувати таблицю, зберігаючи дані,\nНі - "
    "заново сформувати таблицю";

// The three pages share one database folder and are declared after it, so they are destroyed
// before the folder and its directory. None is opened in SetUp, which lets a test put older tables
// in place first.
class TextPages : public ::testing::Test {
 protected:
  testing::TempDir dir;
  testing::DatabaseFolder folder{dir};
  std::unique_ptr<TFormSzz> szz;
  std::unique_ptr<TFormEstimate> est;
  std::unique_ptr<TFormResume> resume;

  void SetUp() override {
    th::app();
    szz = std::make_unique<TFormSzz>();
    est = std::make_unique<TFormEstimate>();
    resume = std::make_unique<TFormResume>();
  }
  std::string dz(const char* name) const { return folder.dozvil(name); }
  // A failed ASSERT in a helper leaves just the helper, and the calling test runs on. These builds
  // also make COM.DB, which the first test reads although no page of that name is created here.
  void buildAll() {
    ASSERT_TRUE(szz->BuildTables());
    ASSERT_TRUE(est->BuildTables());
    ASSERT_TRUE(resume->BuildTables());
  }
};

TEST_F(TextPages, ANewDatabaseGetsTheRowsOfEveryTable) {
  th::ScriptedDialogs boxes;
  buildAll();
  // pxlib reads what was made: the one empty rows, the three periods, the
  // five switches at 0.
  const std::string szzRows = pxlibRows(dz("SZZ.DB"));
  // The first line from pxlib lists the fields as name, type number and size; each further line is
  // a row. Here 12 is the memo, 6 the number and 1 the string.
  EXPECT_EQ(szzRows.substr(0, szzRows.find('\n')),
            "BASICS:12:250,CLASS:6:8,SIZESZZ:6:8,FILEHEAD:1:120,FILESZZ:1:255");
  // A new row has the class and the size at 0, not empty, while the texts and file names are
  // empty.
  EXPECT_EQ(szzRows.substr(szzRows.find('\n') + 1), "NULL|0|0|NULL|NULL\n");
  const std::string estRows = pxlibRows(dz("EST.DB"));
  // The row of period -1 holds the overall conclusion; 0 and 1 are the two periods the page's
  // buttons switch between.
  EXPECT_EQ(estRows.substr(estRows.find('\n') + 1), "-1|base|NULL|NULL\n0|base|NULL|NULL\n1|base|NULL|NULL\n");
  const std::string resumeRows = pxlibRows(dz("RESUME.DB"));
  EXPECT_EQ(resumeRows.substr(resumeRows.find('\n') + 1), "NULL|NULL\n");
  const std::string comRows = pxlibRows(dz("COM.DB"));
  EXPECT_EQ(comRows.substr(comRows.find('\n') + 1), "NULL|0|0|0|0|0\n");

  // The summary page shows all five parts ticked.
  ASSERT_TRUE(resume->OpenPage());
  // The boxes count from 1 and the captions from 0. They are ticked although the fields hold 0,
  // because a tick stands for zero in these switches.
  for (int i = 1; i <= 5; ++i) {
    auto* box = th::find<QCheckBox>(resume.get(), "DBCheckBox" + std::to_string(i));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isChecked()) << i;
    EXPECT_EQ(th::shownText(resume.get(), "DBCheckBox" + std::to_string(i)), kPublicInfoParts[i - 1]);
  }
  // A second open changes nothing.
  buildAll();
  // Building over finished tables must not add the period rows again: three stay three, not six.
  EXPECT_EQ(rowsOf(dz("EST.DB")).size(), 3u);
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(TextPages, AnOlderTableWithoutItsMemoIsMadeAgainKeepingItsValues) {
  th::ScriptedDialogs boxes;
  // SZZ.DB with the justification in a string; EST.DB without COMMENT at
  // all; RESUME.DB with RESUM as a memo already.
  makeTable(dz("SZZ.DB"),
            {{"BASICS", FieldType::String, 200, 0}, {"CLASS", FieldType::Float, 0, 0},
             {"SIZESZZ", FieldType::Float, 0, 0}, {"FILESZZ", FieldType::String, 255, 0}},
            {{str("Зона за прим#рником"), num(2), num(450), str("szz.doc")}});
  // The old rows come as 1, 0, 7 and have none for -1. The upgrade has to match them by period,
  // not by place, and still end with the rows -1, 0, 1.
  makeTable(dz("EST.DB"), {{"PERIOD", FieldType::Float, 0, 0}, {"ESTFILE", FieldType::String, 100, 0}},
            {{num(1), str("prospect.doc")}, {num(0), str("now.doc")}, {num(7), str("other.doc")}});
  testing::makeLayoutTable(dz("RESUME.DB"), "RESUME.DB", {{{"RESUM", str("Резюме")}}});
  buildAll();

  EXPECT_EQ(Table::readFields(dz("SZZ.DB"))[0].type, FieldType::Memo);
  ASSERT_EQ(rowsOf(dz("SZZ.DB")).size(), 1u);
  // The stored text is carried over as it stands, with its #; only the type of the field changes
  // from string to memo.
  EXPECT_EQ(fieldOf(dz("SZZ.DB"), 0, "BASICS"), str("Зона за прим#рником"));
  EXPECT_EQ(fieldOf(dz("SZZ.DB"), 0, "SIZESZZ"), num(450));
  EXPECT_EQ(fieldOf(dz("SZZ.DB"), 0, "FILESZZ"), str("szz.doc"));
  // The old table had no FILEHEAD, so the field is empty after the upgrade.
  EXPECT_TRUE(fieldOf(dz("SZZ.DB"), 0, "FILEHEAD").isNull());

  // The three periods of a new table, with the files of the old rows of
  // the same period; the row of no period is not kept.
  const std::string estRows = pxlibRows(dz("EST.DB"));
  EXPECT_EQ(estRows.substr(estRows.find('\n') + 1),
            "-1|base|NULL|NULL\n0|base|NULL|now.doc\n1|base|NULL|prospect.doc\n");
  EXPECT_EQ(fieldOf(dz("RESUME.DB"), 0, "RESUM"), str("Резюме"));
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(TextPages, TheClassOfTheZoneSetsItsSizeAndATypedSizeStays) {
  th::ScriptedDialogs boxes;
  buildAll();
  ASSERT_TRUE(szz->OpenPage());
  szz->show();
  // Choosing a class writes the size that goes with it into the same row, 300 for class 3.
  th::pick(szz.get(), "DBComboBox1", "3");
  EXPECT_EQ(th::shownText(szz.get(), "DBEdit1"), "300");
  th::typeInto(szz.get(), "DBEdit1", "250");
  // Ctrl+S saves like the button: the typed 250 is posted and written, and the class does not put
  // 300 back.
  th::pressKey(szz.get(), "DBEdit1", Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(szz->QuerySzz.UpdatesPending());
  EXPECT_EQ(fieldOf(dz("SZZ.DB"), 0, "CLASS"), num(3));
  EXPECT_EQ(fieldOf(dz("SZZ.DB"), 0, "SIZESZZ"), num(250));
  // Every class and its size; another class replaces the typed size.
  for (const auto& [cls, size] : {std::pair{"1", 1000}, {"2", 500}, {"4", 100}, {"5", 50}, {"3", 300}}) {
    th::pick(szz.get(), "DBComboBox1", cls);
    EXPECT_EQ(szz->QuerySzz.FieldByName("SIZESZZ").AsInteger(), size) << cls;
  }
  // A class outside 1 to 5, or an empty one, has no size.
  EXPECT_FALSE(ZoneSizeOfClass("6"));
  EXPECT_FALSE(ZoneSizeOfClass(""));
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(TextPages, MemosAreShownAndSavedThroughTheStoredTextForm) {
  th::ScriptedDialogs boxes;
  buildAll();
  ASSERT_TRUE(szz->OpenPage());
  szz->show();
  // The text holds the letters the stored form replaces: і becomes ў, є becomes ї, ї becomes # and
  // the apostrophe $27. Since є turns into ї, and ї into #, the replacements must not feed each
  // other, or є would end as #.
  const std::string text = "Їжак і єнот з'їли Ірисову \"Ємність\": І’ї `";
  th::typeInto(szz.get(), "Memo1", text);
  th::press(szz.get(), "BitBtnApply");
  EXPECT_EQ(fieldOf(dz("SZZ.DB"), 0, "BASICS"), str(TData::EncodeStoredText(text)));
  // pxlib reads the memo in its stored form.
  EXPECT_NE(pxlibRows(dz("SZZ.DB")).find("\n°жак ў їнот з$27#ли Ўрисову \"Їмнўсть\": Ў$92# $91|"), std::string::npos)
      << pxlibRows(dz("SZZ.DB"));
  // Opening again reads the memo from the table, so this checks the decoding and not just text
  // left in the window.
  ASSERT_TRUE(szz->OpenPage());
  EXPECT_EQ(th::shownText(szz.get(), "Memo1"), text);
  // Lines of a memo stay lines.
  szz->QuerySzz.Edit();
  szz->QuerySzz.FieldByName("BASICS").SetText("Перший рядок\nдругий, ї");
  // SaveChanses posts the open edit itself; no Post is needed before it.
  szz->SaveChanges();
  EXPECT_EQ(fieldOf(dz("SZZ.DB"), 0, "BASICS"), str("Перший рядок\nдругий, #"));
  ASSERT_TRUE(szz->OpenPage());
  EXPECT_EQ(th::shownText(szz.get(), "Memo1"), "Перший рядок\nдругий, ї");

  // The dispersion page: the comment of each period and the conclusion.
  ASSERT_TRUE(est->OpenPage());
  est->show();
  // The page starts at period 0, so this comment belongs to that row. Pressing RadioButton2 must
  // keep the typed text before the memo turns to period 1, which has none yet.
  th::typeInto(est.get(), "Memo1", "Зараз: грунт");
  th::press(est.get(), "RadioButton2");
  EXPECT_EQ(th::shownText(est.get(), "Memo1"), "");
  th::typeInto(est.get(), "Memo1", "Перспектива: ї");
  // Memo2 edits the conclusion in the row of period -1, whichever period the buttons choose.
  th::typeInto(est.get(), "Memo2", "Висновок: є");
  th::pressKey(est.get(), "Memo2", Qt::Key_S, Qt::ControlModifier);
  // Rows 0, 1 and 2 are the periods -1, 0 and 1. One Ctrl+S has written the edits of both memos.
  EXPECT_EQ(fieldOf(dz("EST.DB"), 0, "COMMENT"), str(TData::EncodeStoredText("Висновок: є")));
  EXPECT_EQ(fieldOf(dz("EST.DB"), 1, "COMMENT"), str(TData::EncodeStoredText("Зараз: грунт")));
  EXPECT_EQ(fieldOf(dz("EST.DB"), 2, "COMMENT"), str("Перспектива: #"));
  th::press(est.get(), "RadioButton1");
  EXPECT_EQ(th::shownText(est.get(), "Memo1"), "Зараз: грунт");
  // Opened again, the page shows the period its buttons choose.
  th::press(est.get(), "RadioButton2");
  // RadioButton2 is still down, so the page must open on period 1 and not fall back to the first
  // one.
  ASSERT_TRUE(est->OpenPage());
  EXPECT_EQ(th::shownText(est.get(), "Memo1"), "Перспектива: ї");
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(TextPages, AChosenFileIsCopiedIntoFilesAndItsNameStored) {
  th::ScriptedDialogs boxes;
  buildAll();
  testing::writeFile(dir / "docs/Обгрунтування їдальні.doc", "doc");
  testing::writeFile(folder.db + "/FILES/висновок.rtf", "rtf");
  ASSERT_TRUE(szz->OpenPage());
  szz->show();
  // The path is queued before the press, because the button opens the file dialog and waits for
  // its answer.
  boxes->answerText(dir / "docs/Обгрунтування їдальні.doc");
  th::press(szz.get(), "BitBtnBrowse");
  const auto& box = boxes.boxes().back();
  EXPECT_EQ(box.kind, rt::ui::BoxKind::OpenFile);
  EXPECT_EQ(box.title, "Оберіть файл");
  EXPECT_EQ(box.filter, "Word DOC|*.doc|RTF|*.rtf");
  EXPECT_EQ(box.initialDir, folder.db);
  // The copy keeps the real file name with its ї. The stored text form applies to the name in the
  // table, not to the file on disk.
  EXPECT_EQ(testing::readFile(folder.db + "/FILES/Обгрунтування їдальні.doc"), "doc");
  EXPECT_EQ(th::shownText(szz.get(), "DBEditFileName"), "Обгрунтування їдальні.doc");
  th::press(szz.get(), "BitBtnApply");
  // Stored as the document generators decode it.
  EXPECT_EQ(fieldOf(dz("SZZ.DB"), 0, "FILESZZ"), str(TData::EncodeStoredText("Обгрунтування їдальні.doc")));

  // A file of FILES itself is not copied; the conclusion's own button.
  ASSERT_TRUE(est->OpenPage());
  est->show();
  boxes->answerText(folder.db + "/FILES/висновок.rtf");
  th::press(est.get(), "BitBtn1");
  EXPECT_EQ(boxes.boxes().back().filter, "DOC|*.doc|RTF|*.rtf");
  // This button fills the conclusion's file name; the period's own file field beside it must stay
  // empty.
  EXPECT_EQ(th::shownText(est.get(), "DBEdit1"), "висновок.rtf");
  EXPECT_EQ(th::shownText(est.get(), "DBEditFileName"), "");
  th::press(est.get(), "BitBtnApply");
  EXPECT_EQ(fieldOf(dz("EST.DB"), 0, "ESTFILE"), str("висновок.rtf"));
  EXPECT_EQ(testing::readFile(folder.db + "/FILES/висновок.rtf"), "rtf");

  // A cancelled choice changes nothing; a copy that fails is reported and
  // the name stays.
  ASSERT_TRUE(resume->OpenPage());
  resume->show();
  boxes->answerText("", rt::ui::mrCancel);
  th::press(resume.get(), "BitBtnBrowse");
  // After a cancelled dialog the row has not even been put into editing.
  EXPECT_EQ(resume->QueryResume.State(), rt::data::DataSetState::Browse);
  // Two answers are queued in the order they are used: the chosen path, then the message. The file
  // was never written, so the copy has to fail.
  boxes->answerText(dir / "docs/зникло.doc").answer(rt::ui::mrOk);
  th::press(resume.get(), "BitBtnBrowse");
  EXPECT_EQ(boxes.boxes().back().title, "Помилка");
  EXPECT_EQ(boxes.boxes().back().text,
            "Не вдалося скопіювати файл \"" + (dir / "docs/зникло.doc") + "\" до каталогу FILES бази даних.");
  EXPECT_EQ(boxes.boxes().back().icon, rt::ui::BoxIcon::Error);
  EXPECT_EQ(th::shownText(resume.get(), "DBEditFileName"), "");
  EXPECT_FALSE(testing::exists(folder.db + "/FILES/зникло.doc"));
}

TEST_F(TextPages, TheSwitchesOfThePublicInformationWriteZeroWhenTicked) {
  th::ScriptedDialogs boxes;
  buildAll();
  ASSERT_TRUE(resume->OpenPage());
  resume->show();
  // The boxes start ticked with 0 in the table, so one press unticks a box and makes its field 1.
  // Boxes 2 and 5 give 0, 1, 0, 0, 1.
  th::press(resume.get(), "DBCheckBox2");
  th::press(resume.get(), "DBCheckBox5");
  th::typeInto(resume.get(), "Memo1", "Підприємство ввічливо інформує");
  th::press(resume.get(), "BitBtnApply");
  EXPECT_EQ(pxlibRows(dz("COM.DB")).substr(pxlibRows(dz("COM.DB")).find('\n') + 1), "NULL|0|1|0|0|1\n");
  EXPECT_EQ(fieldOf(dz("RESUME.DB"), 0, "RESUM"), str("Пўдприїмство ввўчливо ўнформуї"));
  th::press(resume.get(), "DBCheckBox2");
  th::press(resume.get(), "BitBtnApply");
  EXPECT_EQ(fieldOf(dz("COM.DB"), 0, "Inc2"), num(0));
  ASSERT_TRUE(resume->OpenPage());
  EXPECT_TRUE(th::find<QCheckBox>(resume.get(), "DBCheckBox2")->isChecked());
  EXPECT_FALSE(th::find<QCheckBox>(resume.get(), "DBCheckBox5")->isChecked());

  // "Сформувати заново" afresh empties the summary and leaves COM.DB.
  boxes->answer(rt::ui::mrNo);
  th::press(resume.get(), "BitBtn2");
  EXPECT_TRUE(fieldOf(dz("RESUME.DB"), 0, "RESUM").isNull());
  EXPECT_EQ(fieldOf(dz("COM.DB"), 0, "Inc5"), num(1));
  EXPECT_TRUE(resume->QueryResume.Active());
}

TEST_F(TextPages, RebuildingTheDispersionResultsKeepsOrDropsTheEnteredTexts) {
  th::ScriptedDialogs boxes;
  buildAll();
  ASSERT_TRUE(est->OpenPage());
  for (int period : {-1, 0, 1}) {
    // The conclusion's row is reached through QueryEstS and the two periods through QueryEst, so
    // the test needs both to fill the table.
    rt::data::Query& q = period < 0 ? est->QueryEstS : est->QueryEst;
    ASSERT_TRUE(q.Locate("PERIOD", num(period)));
    q.Edit();
    q.FieldByName("COMMENT").SetText("Текст " + std::to_string(period));
    q.FieldByName("ESTFILE").SetText(std::to_string(period) + ".doc");
    q.Post();
  }
  // The posts above stay pending in the two queries; this call writes them to EST.DB, where the
  // rebuild finds them.
  est->SaveChanges();

  // Cancel has to leave the table untouched, so the text of period 1 is still read from the file.
  boxes->answer(rt::ui::mrCancel);
  th::press(est.get(), "BitBtn2");
  EXPECT_EQ(boxes.boxes().back().title, "Таблиця буде переформована!");
  EXPECT_EQ(boxes.boxes().back().text, kRebuildText);
  EXPECT_EQ(boxes.boxes().back().buttons, kYesNoCancel);
  EXPECT_EQ(fieldOf(dz("EST.DB"), 2, "COMMENT"), str("Текст 1"));

  // Yes makes the table again and brings the entered texts and file names back, each to its own
  // period.
  boxes->answer(rt::ui::mrYes);
  th::press(est.get(), "BitBtn2");
  const std::string kept = pxlibRows(dz("EST.DB"));
  EXPECT_EQ(kept.substr(kept.find('\n') + 1),
            "-1|base|Текст -1|-1.doc\n0|base|Текст 0|0.doc\n1|base|Текст 1|1.doc\n");
  EXPECT_TRUE(est->QueryEst.Active());

  boxes->answer(rt::ui::mrNo);
  th::press(est.get(), "BitBtn2");
  const std::string fresh = pxlibRows(dz("EST.DB"));
  EXPECT_EQ(fresh.substr(fresh.find('\n') + 1), "-1|base|NULL|NULL\n0|base|NULL|NULL\n1|base|NULL|NULL\n");
  // The page is read again after the rebuild, so the old conclusion is gone from the memo too.
  EXPECT_EQ(th::shownText(est.get(), "Memo2"), "");
}

TEST_F(TextPages, AFailedBuildOrOpenIsReportedAndThePageStaysEmpty) {
  th::ScriptedDialogs boxes;
  // No folder of this name was made, so neither the build nor the open can find its place. Each
  // failure shows one message, hence the two answers queued below.
  folder.data.DozvilPath = dir.path() + "\\none";
  boxes->answer(rt::ui::mrOk).answer(rt::ui::mrOk);
  EXPECT_FALSE(szz->BuildTables());
  EXPECT_EQ(boxes.boxes().back().title, "Помилка при створенні \"СЗЗ\"");
  EXPECT_FALSE(est->OpenPage());
  EXPECT_EQ(boxes.boxes().back().title, "Помилка при відкритті \"Розрахунки розсіювання\"");
  // A failed open must leave both queries of the page closed, not one of them open.
  EXPECT_FALSE(est->QueryEst.Active());
  EXPECT_FALSE(est->QueryEstS.Active());
}

}  // namespace
}  // namespace prep
