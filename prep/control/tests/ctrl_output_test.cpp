// The output sheets of the proposals-and-control page: the rebuild buttons,
// the rebuild of one source of tables 9.x, the all-tables rebuild under the
// progress window, the order options, the 12.1 grid's values from tables
// 9.x, and the exclusion of emissions under technological standards.
#include <gtest/gtest.h>

#include <QProgressBar>
#include <filesystem>
#include <optional>

#include "prep/control/f_ctrl.h"
#include "prep/kit/dat.h"
#include "prep/kit/inifiles.h"
#include "prep/kit/testing/fixture.h"
#include "prep/shell/f_progress.h"
#include "runtime/tables/table.h"
#include "runtime/text/datetime.h"
#include "runtime/text/format.h"
#include "runtime/ui/testing/harness.h"

namespace prep {
namespace {

namespace th = rt::ui::testing;
namespace tb = rt::tables;
using rt::tables::Value;
using testing::num;
using testing::str;

// A default-constructed Value is null; the tests use it for a field without a value, which differs
// from zero and from an empty string.
Value nul() { return Value(); }
// The day must exist in January, 1 to 31, because the result of encodeDate is dereferenced here. A
// fixed month keeps the dates of the rows comparable across tests.
Value day(int d) { return Value::date(*rt::text::encodeDate(2026, 1, d)); }

// Strings pass through unchanged and any other kind goes through asFloat, so num(12) becomes "12".
// Null gives an empty text, so in the joined rows a null cell looks the same as an empty string.
std::string text(const Value& v) {
  if (v.isNull()) return "";
  return v.kind() == tb::ValueKind::String ? v.asString() : rt::text::floatToStr(v.asFloat());
}

// The named fields of every row of a table file, "|" between them; numbers
// in their shortest text, null as nothing.
std::vector<std::string> columns(const std::string& path, const std::vector<std::string>& fields) {
  // Each row yields one text in the order of the requested fields, not in the order of the table,
  // so expectations can be written as plain strings such as "7|вручну 7|", where the trailing bar
  // means a null last field.
  std::vector<std::string> out;
  for (const NamedValues& row : ReadRows(path)) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      // The question mark survives when the row has no field of that name, which keeps a missing
      // column apart from a null one. The lines helper of the later-build test depends on this for
      // a table without FLAG.
      std::string value = "?";
      for (const auto& [name, v] : row)
        if (name == fields[i]) value = text(v);
      line += (i ? "|" : "") + value;
    }
    out.push_back(line);
  }
  return out;
}

// The order of the four pairs matters: the splice test reads the name as r[3]. An empty name is
// stored as null, not as an empty string.
NamedValues row9(Value source, Value group, Value subst, const std::string& name = {}) {
  return {{"ISTOCHN", source}, {"GR_OBLIK", group}, {"SUBST", subst}, {"NAME_SUBST", name.empty() ? nul() : str(name)}};
}

// Lower-case names mark saved rows and capitals mark freshly built ones, so the joined string
// shows both which version of a row was kept and where it landed.
TEST(SpliceSourceRows, ReplacesTheFirstRunOfTheSourceAtItsPlace) {
  // A negative source number stands for null, which lets the short int and text pairs also
  // describe rows that belong to no source.
  const auto rows = [](std::initializer_list<std::pair<int, const char*>> list) {
    std::vector<NamedValues> out;
    for (const auto& [source, name] : list) out.push_back(row9(source < 0 ? nul() : num(source), nul(), nul(), name));
    return out;
  };
  const auto names = [](const std::vector<NamedValues>& list) {
    std::string out;
    // Index 3 is NAME_SUBST by the field order of row9. The separator is added before all but the
    // first name, so an empty list gives an empty string.
    for (const auto& r : list) out += (out.empty() ? "" : " ") + r[3].second.asString();
    return out;
  };
  // Source 7 occurs in two runs, "c d" and later "f". With fresh rows C D X for it, the first run
  // is replaced and f stays, which gives "a b C D X e f".
  const auto saved = rows({{5, "a"}, {5, "b"}, {7, "c"}, {7, "d"}, {9, "e"}, {7, "f"}});
  const auto fresh = rows({{5, "A"}, {7, "C"}, {7, "D"}, {7, "X"}, {8, "Y"}, {9, "E"}});
  const struct {
    Value source;
    const char* result;
  } cases[] = {
      {num(7), "a b C D X e f"},  // more rows, at the place of the first run; a later run stays
      {num(5), "A c d e f"},      // fewer
      {num(9), "a b c d E f"},
      {num(8), "a b c d e f Y"},  // a source the table lacked comes at the end
      {num(6), "a b c d e f"},    // a source the build no longer has leaves nothing
      {nul(), "a b c d e f"},     // no row selected
  };
  // The text of the source is added to the failure message, since the cases share one assertion;
  // it is empty for the null source.
  for (const auto& c : cases) EXPECT_EQ(names(SpliceSourceRows(saved, fresh, c.source)), c.result) << text(c.source);
  // Rows of no source are one source too.
  EXPECT_EQ(names(SpliceSourceRows(rows({{5, "a"}, {-1, "h"}, {-1, "i"}}), rows({{-1, "H"}}), nul())), "a H");
  // With no saved rows there is no place to replace, so the fresh rows of source 7 make up the
  // whole result and those of the other sources are left out.
  EXPECT_EQ(names(SpliceSourceRows({}, fresh, num(7))), "C D X");
}

// A database whose proposals, standards and output tables are written in
// code; the page open on it, manual editing on.
class OutputSheets : public ::testing::Test {
 protected:
  // Declared first because the installation and the database folder are constructed from it, and
  // members are built in declaration order. Destruction runs in reverse, so the page goes before
  // the directory its tables are in.
  testing::TempDir dir;
  testing::Installation install{dir};
  testing::DatabaseFolder folder{dir};
  std::unique_ptr<TFormCtrl> page;
  // Optional so that SetUp can create it after the application object. A repeated emplace destroys
  // the old script before making the new one, so unused answers and recorded boxes do not carry
  // over.
  std::optional<th::ScriptedDialogs> script;
  th::ScriptedDialogs& boxes() { return *script; }

  std::string dozvil(const char* table) const { return folder.dozvil(table); }
  // Several tests call this again inside a loop over cases. It makes a new page and rewrites the
  // proposals, standards and substances, so marks written by one case do not reach the next.
  void SetUp() override {
    // Qt needs its application object before the first widget is constructed, so this has to
    // precede the making of the page.
    th::app();
    script.emplace();
    page = std::make_unique<TFormCtrl>();
    // The year is pinned so that results do not depend on the day the tests run.
    page->CurrentYear = [] { return 2025; };
    folder.data.NSIPath = install.nsi;
    testing::makeLayoutTable(install.nsi + "/OBLIK.DBF", "OBLIK.DBF");
    // Sources 5 and 7 exist here and have proposals below. Source 9 of the hand-written rows has
    // neither, so its row can remain in tables 9.x only if a rebuild keeps it.
    testing::makeLayoutTable(dozvil("IST.DB"), "IST.DB",
                             {{{"ISTOCHN", num(5)}, {"TYPE_IST", str("О")}, {"BASE_IST", str("О")}},
                              {{"ISTOCHN", num(7)}, {"TYPE_IST", str("О")}, {"BASE_IST", str("Н")}}});
    testing::makeLayoutTable(dozvil("SUB.DB"), "SUB.DB",
                             {{{"SUBST", num(301)}, {"NAME_SUBST", str("Азоту дўоксид")}, {"GR_NORM", num(2)}},
                              {{"SUBST", num(2902)}, {"NAME_SUBST", str("Пил")}, {"GR_NORM", num(1)}}});
    for (const char* t : {"PRO.DB", "ISTV.DB", "VIBR.DB", "VIBRS.DB"}) testing::makeLayoutTable(dozvil(t), t);
    proposals({{{"ISTOCHN", num(5)}, {"SUBST", num(301)}, {"ZGDV", num(200)}, {"ZGS", num(0.1)}},
               {{"ISTOCHN", num(5)}, {"SUBST", num(2902)}, {"ZGDV", num(50)}, {"ZGS", num(0.2)}},
               {{"ISTOCHN", num(7)}, {"SUBST", num(301)}, {"ZGDV", num(150)}, {"ZGS", num(0.3)}}});
    standards({});
    substances({});
  }
  void proposals(const std::vector<NamedValues>& rows) { remake("CTRL.DB", rows); }
  void standards(const std::vector<NamedValues>& rows) { remake("TN.DB", rows); }
  void substances(const std::vector<NamedValues>& rows) { remake("SUBA.DB", rows); }
  // The name serves both as the file name in the database folder and as the name of the layout to
  // create.
  void remake(const char* table, const std::vector<NamedValues>& rows) {
    // The old file goes first, so the new table holds exactly the given rows and nothing of what a
    // previous step wrote.
    std::filesystem::remove(dozvil(table));
    testing::makeLayoutTable(dozvil(table), table, rows);
  }
  // The output tables as written by hand; then the page opens on them.
  void open(const std::vector<NamedValues>& t9x, const std::vector<NamedValues>& t81 = {},
            const std::vector<NamedValues>& t12 = {}) {
    // All three output tables are rewritten even when a test passes rows for one, so the omitted
    // ones start empty. This has to happen before OpenPage, which opens the page on them.
    remake("T9X.DB", t9x);
    remake("T81.DB", t81);
    remake("T12.DB", t12);
    ASSERT_TRUE(page->OpenPage());
    page->show();
    // The button is a toggle: pressing it while it is checked would turn manual editing off. The
    // check matters when a test opens the same page more than once.
    if (!page->SpeedButtonTab->isChecked()) th::press(page.get(), "SpeedButtonTab");
  }
  // The rows a build makes of a table from the page's tables as they are;
  // the page is closed afterwards.
  std::vector<NamedValues> built(const char* table) {
    // The current table is set aside in a directory of its own, so the build can write under the
    // real name and the hand-written rows can be put back afterwards.
    testing::TempDir aside;
    const std::string copy = aside / table;
    tb::Table::copy(dozvil(table), copy, false);
    // With the file gone, the rows read below can come only from the build, not from what stood in
    // the table before.
    std::filesystem::remove(dozvil(table));
    page->BuildTables();
    std::vector<NamedValues> rows = ReadRows(dozvil(table));
    // The built version is removed before the copy returns, so the table ends as it began. Callers
    // can therefore compare its contents with the returned rows.
    tb::Table::removeFiles(dozvil(table));
    tb::Table::copy(copy, dozvil(table), false);
    // A caller that goes on using the page has to open it again, as the selected-source test does.
    page->ClosePage();
    return rows;
  }
};

// The names share the prefix "вручну", by which tests tell hand rows from built ones. Source 5 has
// two rows and sources 7 and 9 one each; the count of four is relied on when the table is checked
// to be untouched.
const std::vector<NamedValues> kHandRows9 = {
    row9(num(5), num(4001), num(301), "вручну 5"), row9(num(5), num(3000), num(2902), "вручну 5 ч"),
    row9(num(7), num(4001), num(301), "вручну 7"), row9(num(9), num(4001), num(301), "вручну 9")};

// Each button is pressed twice: first refused, then confirmed. The last case presses the button of
// tables 9.x with the one-source box ticked, which changes the question; its resulting rows are
// checked by the next test.
TEST_F(OutputSheets, TheRebuildButtonsAskAndRebuildTheirTableAfresh) {
  const NamedValues hand81 = {{"ISTOCHN", num(5)}, {"SUBST", str("301")}, {"NAME_SUBST", str("вручну")}};
  const NamedValues hand12 = {{"ISTOCHN", num(5)}, {"SUBST", num(301)}, {"NAME_SUBST", str("вручну")}};
  const struct {
    const char* button;
    const char* table;
    bool onlySource;
    const char* text;
  } cases[] = {
      {"BitBtn4", "T81.DB", false, "Переформувати цю таблицю? Попередні дані будуть втрачені!"},
      {"BitBtn3", "T12.DB", false, "Переформувати цю таблицю? Попередні дані будуть втрачені!"},
      {"BitBtn1", "T9X.DB", false, "Переформувати цю таблицю? Попередні дані будуть втрачені!"},
      {"BitBtn1", "T9X.DB", true, "Переформувати дані по вибраному джерелу та зберегти інші дані?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.button) + (c.onlySource ? " one source" : ""));
    open(kHandRows9, {hand81}, {hand12});
    page->CheckBoxReloadSrc->setChecked(c.onlySource);
    // The rows are read before the refusal so that the comparison afterwards shows that answering
    // No writes nothing. The table then still holds its hand rows for the confirmed press.
    const auto before = ReadRows(dozvil(c.table));
    boxes()->answer(rt::ui::mrNo);
    th::press(page.get(), c.button);
    // A fatal check, because the next line indexes the list and would read past its end if no
    // question had been asked.
    ASSERT_EQ(boxes().boxes().size(), 1u);
    const rt::ui::BoxRequest asked = boxes().boxes()[0];
    EXPECT_EQ(asked.title, "Таблиця буде переформована!");
    EXPECT_EQ(asked.text, c.text);
    EXPECT_EQ(asked.icon, rt::ui::BoxIcon::None);
    EXPECT_EQ(asked.buttons, (std::vector<int>{rt::ui::mrYes, rt::ui::mrNo}));
    EXPECT_EQ(ReadRows(dozvil(c.table)), before);

    boxes()->answer(rt::ui::mrYes);
    th::press(page.get(), c.button);
    // The rebuild has to leave the page usable: the table of the 9.x sheet and the proposals query
    // must be open again after it.
    EXPECT_TRUE(page->Tab9.Active());
    EXPECT_TRUE(page->QueryCtrl.Active());
    // The other tables as they were.
    for (const char* other : {"T81.DB", "T9X.DB", "T12.DB"})
      if (std::string(other) != c.table) {
        // The second character tells T9X.DB, which was given four hand rows, from T81.DB and
        // T12.DB, which were given one each.
        EXPECT_EQ(ReadRows(dozvil(other)).size(), other[1] == '9' ? 4u : 1u);
      }
    if (!c.onlySource) {
      // The order in which the two arguments are evaluated is unspecified, but it does not matter:
      // built puts the table back as it found it.
      EXPECT_EQ(ReadRows(dozvil(c.table)), built(c.table));
    }
    // The recorded boxes are dropped so that the count of one at the start of the next case is
    // that case's own question.
    boxes()->clear();
    page->ClosePage();
  }
}

TEST_F(OutputSheets, RebuildingTheSelectedSourceKeepsTheOtherSourcesRowsAsEdited) {
  open(kHandRows9);
  // The expected rows of source 5 are cut from a full build, so the test compares the one-source
  // rebuild with the full one and not with values written by hand.
  std::vector<NamedValues> fresh;
  for (const auto& r : built("T9X.DB"))
    if (r[1].second == num(5)) fresh.push_back(r);
  // Without this check an empty build would make the comparison of source 5's rows pass without
  // comparing anything.
  ASSERT_FALSE(fresh.empty());
  ASSERT_TRUE(page->OpenPage());
  // An edit in the grid of source 9's row, written at once.
  ASSERT_TRUE(page->Tab9.Locate("ISTOCHN", num(9)));
  // The edit is posted before the rebuild, so the value 12 is already in the table when the other
  // sources' rows are saved and written back.
  page->Tab9.Edit();
  page->Tab9.FieldByName("MG_M3").SetAsFloat(12);
  page->Tab9.Post();
  // The cursor has to move back to source 5, because the one-source rebuild takes its source from
  // the selected row and the edit left it on source 9.
  ASSERT_TRUE(page->Tab9.Locate("ISTOCHN", num(5)));
  page->CheckBoxReloadSrc->setChecked(true);
  boxes()->answer(rt::ui::mrYes);
  th::press(page.get(), "BitBtn1");
  EXPECT_TRUE(page->Tab9.Active());

  // Source 5 as built, in the place of its rows; 7 and 9 as they were.
  const std::vector<NamedValues> rows = ReadRows(dozvil("T9X.DB"));
  // The two rows beyond the fresh ones are those of sources 7 and 9. The two hand rows of source 5
  // must be gone, however many rows the build makes for it.
  ASSERT_EQ(rows.size(), fresh.size() + 2);
  EXPECT_EQ(std::vector<NamedValues>(rows.begin(), rows.begin() + static_cast<long>(fresh.size())), fresh);
  const auto shown = columns(dozvil("T9X.DB"), {"ISTOCHN", "NAME_SUBST", "MG_M3"});
  // The empty text after the last bar is a null concentration: source 7 was never edited, while
  // source 9 below shows the 12.
  EXPECT_EQ(shown[rows.size() - 2], "7|вручну 7|");
  EXPECT_EQ(shown.back(), "9|вручну 9|12");
  // pxlib reads the table whole.
  const std::string lines = testing::pxlibRows(dozvil("T9X.DB"));
  EXPECT_EQ(lines.find("pxcheck failed"), std::string::npos) << lines;
  EXPECT_NE(lines.find("|7|4001|301|вручну 7|"), std::string::npos) << lines;
  EXPECT_NE(lines.find("|9|4001|301|вручну 9|12|"), std::string::npos) << lines;
}

// Titles are compared together with field names and in order, because the checks below and in
// other tests address columns by index, such as 4 for the name in tables 9.x and 9 for the shown
// concentration in 12.1.
TEST_F(OutputSheets, TheSheetsShowTheirTablesInTheirGrids) {
  open(kHandRows9, {{{"ISTOCHN", num(5)}, {"SUBST", str("301")}}}, {{{"ISTOCHN", num(5)}, {"SUBST", num(301)}}});
  std::vector<std::string> titles;
  for (const auto& c : page->DBGrid1->Columns()) titles.push_back(c.FieldName + " " + c.Title);
  EXPECT_EQ(titles, (std::vector<std::string>{
                        "ISTOCHN № Дж.", "BASE_IST Осн.", "GR_OBLIK 2ТП /", "SUBST Код реч.",
                        "NAME_SUBST Назва речовини", "MG_M3 мг/м3", "GS г/с", "KGG кг/год", "TEND Термін",
                        "NORM_MG Н-тив", "NORM_ADD (спільний)", "NORM_COND (умова)", "COMMENT (примітка)",
                        "FLAG (позначки)", "X X", "Y Y", "H H", "RASHOD Витрата", "ISTOCHN (№Дж.)"}));
  EXPECT_EQ(page->DBGrid1->Columns()[1].PickList, (std::vector<std::string>{"О", "Н"}));
  EXPECT_EQ(page->DBGrid1->Columns()[13].PickList, (std::vector<std::string>{"2ТП", "КЛАС ", "ГРУПА"}));
  // The source number appears twice, as the first and the last column. Only the last one may be
  // read-only, which is what the comparison of c + 1 with the column count expresses.
  for (std::size_t c = 0; c < page->DBGrid1->Columns().size(); ++c)
    EXPECT_EQ(page->DBGrid1->Columns()[c].ReadOnly, c + 1 == page->DBGrid1->Columns().size()) << c;
  titles.clear();
  for (const auto& c : page->DBGrid2->Columns()) titles.push_back(c.FieldName + " " + c.Title);
  EXPECT_EQ(titles, (std::vector<std::string>{"ISTOCHN № Дж.", "GR_OBLIK 2ТП /", "SUBST Код реч.",
                                              "NAME_SUBST Назва речовини", "PERIODX Періодич.",
                                              "PERIOD Періодич.для Тарси", "TBEGIN Термін поч.", "METOD Методика",
                                              "SAMPL Місце відбору", "_MG_M3_SHOW мг/м3", "_GS_SHOW г/с"}));
  EXPECT_EQ(page->DBGrid2->Columns()[4].PickList,
            (std::vector<std::string>{"раз", "доба", "місяць", "рік", "інше"}));
  titles.clear();
  for (const auto& c : page->DBGrid8->Columns()) titles.push_back(c.FieldName + " " + c.Title);
  EXPECT_EQ(titles, (std::vector<std::string>{"ISTOCHN № Дж.", "SUBST Код речовини",
                                              "NAME_SUBST Найменування речовини", "MG_M3 мг/м3",
                                              "KG_GOD кг/год", "NORM_MG мг/м3 (н-тив)",
                                              "NORM_KG кг/год (н-тив)", "ISNORM (позначки)"}));
  EXPECT_EQ(page->DBGrid8->Columns()[7].PickList, (std::vector<std::string>{"ВИР", "НОРМ", "НОРМ!!!"}));
  EXPECT_EQ(th::cellText(page.get(), "DBGrid8", 0, 1), "301");
  // A cell typed into the 9.x grid is written once the row is posted.
  th::typeIntoCell(page.get(), "DBGrid1", 3, 4, "поправлено");
  // Posting is what writes the row. Typing went to grid row 3, column 4, counted from zero: the
  // name in the fourth and last hand row, hence back() in the check.
  th::press(page.get(), "DBNavigator9Post");
  EXPECT_EQ(columns(dozvil("T9X.DB"), {"NAME_SUBST"}).back(), "поправлено");
  for (const char* sheet : {"т. 8.1", "т. 9.1 / 9.2", "т. 12.1"}) th::pick(page.get(), "PageControl1", sheet);
}

TEST_F(OutputSheets, TheAllTablesRebuildGoesThroughNineEightTwelveUnderTheProgressWindow) {
  // The progress window is a global the page reaches by itself, so it has to exist before the
  // rebuild starts.
  FormProgress = CreateFormProgress();
  // A guard rather than a closing statement, because a failed ASSERT returns early. Clearing the
  // pointer keeps later tests from seeing a deleted window.
  struct Drop {
    ~Drop() {
      delete FormProgress;
      FormProgress = nullptr;
    }
  } drop;
  open(kHandRows9, {{{"ISTOCHN", num(5)}, {"NAME_SUBST", str("вручну")}}},
       {{{"ISTOCHN", num(5)}, {"NAME_SUBST", str("вручну")}}});
  // At each step of the bar, which tables still hold their hand rows.
  std::vector<std::string> steps;
  // True while at least one name in the table starts with the hand prefix; rfind with position 0
  // matches at the beginning only. It reads the file itself, so it reports what has been written
  // so far.
  const auto hand = [this](const char* table) {
    for (const std::string& name : columns(dozvil(table), {"NAME_SUBST"}))
      if (name.rfind("вручну", 0) == 0) return true;
    return false;
  };
  // The slot runs inside the bar's signal, so the tables are read at the very moment of the step.
  // A text such as "50 -812" means that at 50 the 9.x hand rows are gone while those of 8.1 and
  // 12.1 still stand.
  QObject::connect(FormProgress->ProgressBar, &QProgressBar::valueChanged, [&](int value) {
    steps.push_back(std::to_string(value) + (hand("T9X.DB") ? " 9" : " -") + (hand("T81.DB") ? "8" : "-") +
                    (hand("T12.DB") ? "12" : "--"));
  });
  // Set by hand so that the check below shows the rebuild itself clearing the flag.
  page->Edited = true;
  boxes()->answer(rt::ui::mrYes);
  th::press(page.get(), "BitBtnTabRe");
  EXPECT_EQ(steps, (std::vector<std::string>{"25 9812", "50 -812", "75 --12", "100 ----"}));
  EXPECT_FALSE(FormProgress->Visible());
  EXPECT_FALSE(page->Edited);
  EXPECT_TRUE(page->Tab12.Active());

  // A rebuild that fails (the proposals lost and their emissions damaged
  // once the window shows) is reported, and the window goes away: here the
  // rebuild after a save.
  steps.clear();
  // Pressed a second time, the toggle ends manual editing; the save below then goes on to rebuild
  // the tables.
  th::press(page.get(), "SpeedButtonTab");
  th::pick(page.get(), "PageControl1", "Пропозиції та контроль");
  // Qt calls slots in the order they were connected, so the recorder above notes step 25 before
  // this one damages the files. The tables were rebuilt earlier and hold no hand rows, hence "25
  // ----".
  QObject::connect(FormProgress->ProgressBar, &QProgressBar::valueChanged, [&](int value) {
    if (value != 25) return;
    tb::Table::removeFiles(dozvil("CTRL.DB"));
    // With every byte 7, a two-byte number read from the file is 7 * 256 + 7 = 1799, which is the
    // block number in the expected message.
    testing::writeFile(dozvil("VIBRS.DB"), std::string(3000, '\x07'));
  });
  boxes()->answer(rt::ui::mrOk);
  th::press(page.get(), "BitBtnApply");
  EXPECT_EQ(steps, (std::vector<std::string>{"25 ----"}));
  EXPECT_FALSE(FormProgress->Visible());
  // The list was not cleared after the first rebuild: box 0 is its question and box 1 is the
  // error.
  ASSERT_EQ(boxes().boxes().size(), 2u);
  EXPECT_EQ(boxes().boxes()[1].title, "Помилка");
  EXPECT_EQ(boxes().boxes()[1].text, "QueryCtrlDat: Cannot read table: " + dozvil("VIBRS.DB") +
                                         ": damaged block chain (block 1799 lies outside the file) at line 1, "
                                         "column 1 in SQL: " +
                                         page->QueryCtrlDat.SQL.Text());
}

TEST_F(OutputSheets, OrderingByNormGroupsSwitchesTheSubtotalBoxes) {
  open(kHandRows9);
  // One mark per box, x for checked and o for not, with a dash when disabled, then the order
  // option as stored in REPORT.INI. Since the file is read at each call, this also checks that a
  // click is saved at once; -1 would mean no entry.
  const auto state = [this] {
    std::string out;
    for (QCheckBox* box : {page->CheckBoxSum2TP, page->CheckBoxSumCl, page->CheckBoxSumGr})
      out += std::string(box->isChecked() ? "x" : "o") + (box->isEnabled() ? "" : "-") + " ";
    return out + std::to_string(ini::ReadInteger(install.program + "REPORT.INI", "T9", "sort_gr_norm", -1));
  };
  EXPECT_EQ(state(), "x o- o- 0");
  page->CheckBoxSortGrNorm->setChecked(true);
  // Ordering by groups clears and disables the 2-TP subtotal and enables the other two, without
  // ticking them.
  EXPECT_EQ(state(), "o- o o 1");
  page->CheckBoxSumCl->setChecked(true);
  page->CheckBoxSumGr->setChecked(true);
  page->CheckBoxSortGrNorm->setChecked(false);
  // Going back clears and disables the class and group subtotals although both were ticked. The
  // 2-TP box is enabled again but stays unticked, so the first state is not restored.
  EXPECT_EQ(state(), "o o- o- 0");
  EXPECT_EQ(ini::ReadInteger(install.program + "REPORT.INI", "T9", "sum_class_norm", -1), 0);
  // Read back at the next opening.
  page->CheckBoxSortGrNorm->setChecked(true);
  page->CheckBoxSumGr->setChecked(true);
  page->ClosePage();
  ASSERT_TRUE(page->OpenPage());
  EXPECT_EQ(state(), "o- o x 1");
}

TEST_F(OutputSheets, ATwelveRowShowsTheLimitsOfItsNineRowOfTheSameDateElseOfTheFirst) {
  // The 2-TP code follows from the substance: 4001 for 301, otherwise 3000. The helper for 12.1
  // takes the code separately, so a row can fail to match by its code alone, as 301 under 3000
  // does.
  const auto nine = [](int source, int subst, Value tend, Value mg, Value gs) {
    return NamedValues{{"ISTOCHN", num(source)}, {"GR_OBLIK", num(subst == 301 ? 4001 : 3000)}, {"SUBST", num(subst)},
                       {"TEND", tend}, {"MG_M3", mg}, {"GS", gs}};
  };
  const auto twelve = [](int source, int group, int subst, Value tend) {
    return NamedValues{{"ISTOCHN", num(source)}, {"GR_OBLIK", num(group)}, {"SUBST", num(subst)}, {"TEND", tend}};
  };
  open({nine(5, 2902, day(1), num(10), num(1)), nine(5, 2902, day(2), num(20), num(2)),
        nine(5, 301, day(1), nul(), num(3)), nine(5, 301, day(2), num(30), num(4))},
       {},
       {twelve(5, 3000, 2902, day(2)), twelve(5, 3000, 2902, day(3)), twelve(5, 3000, 2902, nul()),
        twelve(5, 4001, 301, day(1)), twelve(5, 4001, 301, day(2)), twelve(5, 3000, 301, day(2)),
        twelve(7, 3000, 2902, day(1))});
  std::vector<std::string> shown;
  // The two shown fields are read while the cursor walks the table, because their values belong to
  // the current row. A space separates them, so " 3" is an empty concentration with an emission of
  // 3.
  for (page->Tab12.First(); !page->Tab12.Eof(); page->Tab12.Next())
    shown.push_back(page->Tab12.FieldByName("_MG_M3_SHOW").AsString() + " " +
                    page->Tab12.FieldByName("_GS_SHOW").AsString());
  // Of the same date; of the first row (a date without a row, no date);
  // an empty concentration of the same date gives the first row's, empty
  // too; the first row's concentration where the date has another; another
  // 2-TP code or source: nothing.
  EXPECT_EQ(shown, (std::vector<std::string>{"20 2", "10 1", "10 1", " 3", "30 4", " ", " "}));
  EXPECT_EQ(th::cellText(page.get(), "DBGrid2", 0, 9), "20");
}

// Standards of sources 5 (two units), 7 (two units), 9 and 8; substance 2902
// and 2903 shown in tables 9.x as 2900 of group 3000, 301 under its own code
// in group 4000, 123 without a row in SUBA.DB.
class Exclusion : public OutputSheets {
 protected:
  // The base setup has to run first, since it creates the folder's tables and the page; the calls
  // after it then replace three of those tables.
  void SetUp() override {
    OutputSheets::SetUp();
    substances({{{"SUBST", num(2902)}, {"GR_OBLIK", num(3017)}, {"SUBST_GR", num(2900)}, {"GR_OBLIK_GR", num(3000)}},
                {{"SUBST", num(2903)}, {"GR_OBLIK", num(3017)}, {"SUBST_GR", num(2900)}, {"GR_OBLIK_GR", num(3000)}},
                {{"SUBST", num(301)}, {"GR_OBLIK", num(4001)}, {"GR_OBLIK_GR", num(4000)}}});
    // The unit distinguishes standards that otherwise have the same source and substance. Sources
    // 5 and 7 have two each, so one matching row can be deleted per unit.
    const auto standard = [](int source, const char* unit, int subst) {
      return NamedValues{{"ISTOCHN", num(source)}, {"CODE_PUS", str(unit)}, {"SUBST", num(subst)}, {"TNORM", num(30)}};
    };
    standards({standard(5, "1", 2902), standard(5, "2", 2902), standard(7, "1", 301), standard(7, "2", 301),
               standard(9, "1", 123), standard(8, "1", 2903)});
    const auto proposal = [](int source, int subst, const char* excl) {
      return NamedValues{{"ISTOCHN", num(source)}, {"SUBST", num(subst)}, {"EXCL", str(excl)}};
    };
    // Source 8 is proposed under 2900 while its standard names 2903, so its mark has to be found
    // through the shown code. 5|301 and 6|2902 have no standard and must stay unmarked; source 7
    // already has all the marks.
    proposals({proposal(5, 301, ""), proposal(5, 2902, "9.1"), proposal(6, 2902, ""), proposal(7, 301, "8.1 9.1 9.2 12.1"),
               proposal(8, 2900, ""), proposal(9, 123, "")});
  }
  // Tables 9.x and 12.1 alike: source, 2-TP code, substance, name.
  static std::vector<NamedValues> byCodes() {
    // Six standards remove five of these eight rows: A and B for the units of 5, F and E for those
    // of 7, G for 9, and nothing for 8, which has no row. C, D and H remain.
    return {row9(num(5), num(3017), num(2902), "A"), row9(num(5), num(3000), num(2900), "B"),
            row9(num(5), num(3000), num(2900), "C"), row9(num(6), num(3017), num(2902), "D"),
            row9(num(7), num(4000), num(999), "E"),  row9(num(7), num(4001), num(301), "F"),
            row9(num(9), nul(), num(5), "G"),        row9(num(9), num(100), num(7), "H")};
  }
  std::vector<std::string> marks() { return columns(dozvil("CTRL.DB"), {"ISTOCHN", "SUBST", "EXCL"}); }
  std::vector<std::string> names(const char* table) { return columns(dozvil(table), {"NAME_SUBST"}); }
};

TEST_F(Exclusion, TheNineAndTwelveButtonsDeleteTheStandardsRowsAndMarkTheProposals) {
  const struct {
    const char* button;
    const char* table;
    const char* name;
    // Expected source, substance and marks of all proposals. Missing marks are appended and
    // present ones are not repeated: "9.1" becomes "9.1 9.2" from tables 9.x, which set two marks,
    // but "9.1 12.1" from 12.1.
    std::vector<std::string> marked;
  } cases[] = {
      {"ButtonDelN", "T9X.DB", "9.х", {"5|301|", "5|2902|9.1 9.2", "6|2902|", "7|301|8.1 9.1 9.2 12.1", "8|2900|9.1 9.2",
                                       "9|123|9.1 9.2"}},
      {"ButtonDelN12", "T12.DB", "12.1", {"5|301|", "5|2902|9.1 12.1", "6|2902|", "7|301|8.1 9.1 9.2 12.1",
                                          "8|2900|12.1", "9|123|12.1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    // The fixture has already run once, but the second case needs proposals without the marks of
    // the first, otherwise they would show up in its expected texts.
    SetUp();
    open(byCodes(), {}, byCodes());
    // The button asks two questions, first about deleting and then about marking, so both answers
    // are queued before the press.
    boxes()->answer(rt::ui::mrYes).answer(rt::ui::mrYes);
    th::press(page.get(), c.button);
    ASSERT_EQ(boxes().boxes().size(), 2u);
    for (const auto& asked : boxes().boxes()) {
      EXPECT_EQ(asked.title, "Технологічні нормативи");
      EXPECT_EQ(asked.icon, rt::ui::BoxIcon::None);
      EXPECT_EQ(asked.buttons, (std::vector<int>{rt::ui::mrYes, rt::ui::mrNo}));
    }
    EXPECT_EQ(boxes().boxes()[0].text,
              std::string("Ви впевнені, що хочете виключити усі викиди за тех. нормативами з т.") + c.name + "?");
    EXPECT_EQ(boxes().boxes()[1].text,
              std::string("Ви бажаєте додати виключення з т.") + c.name + " до таблиці розділу пропозицій?");
    // A: the substance; B: its code in tables 9.x for the second unit; F
    // and then E by the group of a substance under its own code; G by the
    // empty group of a substance without a row in SUBA.DB. One row each.
    EXPECT_EQ(names(c.table), (std::vector<std::string>{"C", "D", "H"}));
    const char* other = std::string(c.table) == "T9X.DB" ? "T12.DB" : "T9X.DB";
    EXPECT_EQ(names(other).size(), 8u);
    EXPECT_EQ(marks(), c.marked);
    EXPECT_TRUE(page->Tab9.Active());
    EXPECT_TRUE(page->QueryCtrl.Active());
    // The standards query is used only while the exclusion runs and must be closed again, unlike
    // the two data sets the sheets show.
    EXPECT_FALSE(page->QueryTNS.Active());
    boxes()->clear();
    page->ClosePage();
  }
}

TEST_F(Exclusion, EachQuestionIsAskedWhateverTheOtherAnswerWas) {
  // Taken before any press, this is the reference for whether a case changed the proposals.
  const std::vector<std::string> unmarked = marks();
  const struct {
    int first, second;
    bool deleted, marked;
  } cases[] = {{rt::ui::mrNo, rt::ui::mrYes, false, true},
               {rt::ui::mrYes, rt::ui::mrNo, true, false},
               {rt::ui::mrNo, rt::ui::mrNo, false, false}};
  for (const auto& c : cases) {
    SetUp();
    open(byCodes());
    boxes()->answer(c.first).answer(c.second);
    th::press(page.get(), "ButtonDelN");
    EXPECT_EQ(boxes().boxes().size(), 2u);
    // Three rows remain when the deletion is confirmed, namely C, D and H; otherwise all eight do.
    EXPECT_EQ(names("T9X.DB").size(), c.deleted ? 3u : 8u);
    EXPECT_EQ(marks() != unmarked, c.marked);
    boxes()->clear();
    page->ClosePage();
  }
  // No standards: both questions, nothing changed, the page open again.
  standards({});
  open(byCodes());
  boxes()->answer(rt::ui::mrYes).answer(rt::ui::mrYes);
  th::press(page.get(), "ButtonDelN");
  EXPECT_EQ(boxes().boxes().size(), 2u);
  EXPECT_EQ(names("T9X.DB").size(), 8u);
  // The comparison with the initial marks works because the last case answered No twice, so its
  // proposals were left as SetUp wrote them.
  EXPECT_EQ(marks(), unmarked);
  EXPECT_TRUE(page->Tab9.Active());
}

TEST_F(Exclusion, TheEightButtonDeletesByCodeTextsAndTheHeadingsLeftEmpty) {
  // A null source makes the row a heading of an item, with "ВИР" in ISNORM. Codes are texts in
  // this table, so one cell can hold two codes on separate lines.
  const auto line = [](Value source, const char* code, const char* name) {
    return NamedValues{{"ISTOCHN", source}, {"SUBST", str(code)}, {"NAME_SUBST", str(name)},
                       {"ISNORM", str(source.isNull() ? "ВИР" : "НОРМ")}};
  };
  open({}, {line(nul(), "101", "H1"), line(num(5), "2902", "a"), line(num(5), "03017\n2902", "b"),
            line(num(5), "3000", "c"), line(num(5), "3017", "d"), line(nul(), "102", "H2"), line(num(7), "301", "e"),
            line(num(7), "4001", "f"), line(nul(), "103", "H3"), line(num(9), "-\n123", "g"),
            line(num(6), "2902", "h"), line(nul(), "104", "H4")});
  boxes()->answer(rt::ui::mrYes).answer(rt::ui::mrYes);
  th::press(page.get(), "ButtonDelN8");
  EXPECT_EQ(boxes().boxes()[0].text, "Ви впевнені, що хочете виключити усі викиди за тех. нормативами з т.8.1?");
  EXPECT_EQ(boxes().boxes()[1].text, "Ви бажаєте додати виключення з т.8.1 до таблиці розділу пропозицій?");
  // The first unit of 5 takes the substance's row and the group total of
  // 3000, the second the row with the 2-TP code over the substance and the
  // row of its own 2-TP code; 9 the code text of a substance without a
  // group. H1 and H2 were left empty; H4 is the last row.
  EXPECT_EQ(names("T81.DB"), (std::vector<std::string>{"H3", "h", "H4"}));
  // The new mark is added at the end and not sorted in, so source 5 reads "9.1 8.1".
  EXPECT_EQ(marks(), (std::vector<std::string>{"5|301|", "5|2902|9.1 8.1", "6|2902|", "7|301|8.1 9.1 9.2 12.1",
                                               "8|2900|8.1", "9|123|8.1"}));
  // Deleting from the middle must leave a table that an independent Paradox reader still accepts.
  EXPECT_EQ(testing::pxlibRows(dozvil("T81.DB")).find("pxcheck failed"), std::string::npos);
}

TEST_F(Exclusion, ALaterBuildLeavesTheExcludedRowsOutByTheirMarks) {
  const struct {
    const char* table;
    const char* deleteButton;
    const char* rebuildButton;
    const char* marked;
  } cases[] = {{"T9X.DB", "ButtonDelN", "BitBtn1", "2902|9.1 9.2"}, {"T12.DB", "ButtonDelN12", "BitBtn3", "2902|12.1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    SetUp();
    // Both substances shown under their own codes, with control measures;
    // a standard for 2902 at source 5.
    substances({{{"SUBST", num(2902)}, {"GR_OBLIK", num(3000)}, {"SUBST_GR", num(2902)}, {"GR_OBLIK_GR", num(3000)},
                 {"NAME_SUBST_GR", str("Пил")}},
                {{"SUBST", num(301)}, {"GR_OBLIK", num(301)}, {"SUBST_GR", num(301)}, {"GR_OBLIK_GR", num(301)},
                 {"NAME_SUBST_GR", str("Азоту дўоксид")}}});
    standards({{{"ISTOCHN", num(5)}, {"CODE_PUS", str("1")}, {"SUBST", num(2902)}, {"TNORM", num(30)}}});
    const auto proposal = [](int subst, double mg, double gs) {
      return NamedValues{{"ISTOCHN", num(5)}, {"SUBST", num(subst)},   {"ZGDV", num(mg)},
                         {"ZGS", num(gs)},    {"PERIOD", str("раз")}, {"TBEGIN", day(5)}};
    };
    proposals({proposal(301, 200, 0.1), proposal(2902, 50, 0.2)});
    // The substances' lines of the table as its build makes them.
    const auto lines = [&] {
      // Rows with a FLAG text are skipped. A null flag ends the text with a bar and a table
      // without the field ends it with "?"; both are kept and cut at the last bar, so "5|2902|"
      // and "5|2902|?" both give "5|2902".
      std::vector<std::string> out;
      for (const std::string& r : columns(dozvil(c.table), {"ISTOCHN", "SUBST", "FLAG"}))
        if (r.back() == '|' || r.back() == '?') out.push_back(r.substr(0, r.rfind('|')));
      return out;
    };
    open({});
    page->ClosePage();
    // The argument is evaluated before remake removes the file, so built still finds a table to
    // set aside. Its rows then become the starting contents, in place of the empty table.
    remake(c.table, built(c.table));
    ASSERT_TRUE(page->OpenPage());
    // Both substances must be present first, otherwise the absence of 2902 after the exclusion
    // would prove nothing.
    ASSERT_EQ(lines(), (std::vector<std::string>{"5|301", "5|2902"}));
    boxes()->answer(rt::ui::mrYes).answer(rt::ui::mrYes);
    th::press(page.get(), c.deleteButton);
    EXPECT_EQ(lines(), (std::vector<std::string>{"5|301"}));
    EXPECT_EQ(columns(dozvil("CTRL.DB"), {"SUBST", "EXCL"}), (std::vector<std::string>{"301|", c.marked}));
    // The rebuild brings back only what the marks allow.
    page->CheckBoxReloadSrc->setChecked(false);
    boxes()->answer(rt::ui::mrYes);
    th::press(page.get(), c.rebuildButton);
    // The proposal for 2902 is still in CTRL.DB with its limits, so a build without regard to the
    // marks would bring its row back, as the one before the exclusion did.
    EXPECT_EQ(lines(), (std::vector<std::string>{"5|301"}));
    boxes()->clear();
    page->ClosePage();
  }
}

}  // namespace
}  // namespace prep
