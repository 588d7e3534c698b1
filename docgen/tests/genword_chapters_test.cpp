// The Word route's chapters on documents of the built templates: the
// production chapter, the general plan, the sanitary zone, the dispersion
// summary and the tables of raw materials, fuel and the district.
#include <QImage>
#include <iostream>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "docgen/tests/genword_fixture.h"

namespace docgen {
namespace {

using namespace docgen::wordtest;
using namespace rt::office;
namespace fs = std::filesystem;

// The markers of the production chapter.
constexpr const char* kProductionMarkers[] = {"TLINK_", "CODE_IND", "NAME_IND", "TYPE_IND", "TEHOP_", "TCODE",
                                              "TNAME",  "OPER",     " BU",      "MATIN_",   "MATOUT_", "EQGROUP",
                                              "PR_POW", "MU1",      "MU2",      "FACT_POW", "RES_POW", "TERMIN",
                                              "AMORT",  "MODERN",   "REGIM",    "WORKH",    "STOPH",   "PERDAYS"};

// Every test opens its document with startTemplate, runs the chapter functions under test, reads
// the result back through content(), tables() or the saved file, and closes with finish(). The
// table helpers below write the .DB files from which those functions take their data, so they must
// run before the chapter function that reads them.
class WordChapterTest : public WordChaptersTest {
 public:
  // A document of the template, saved as the run's document, with the
  // spreadsheet attached; the cursor at the start.
  void startTemplate(const std::string& name) {
    // ASSERT macros return from this helper, which is why it is void. A failed start is reported
    // here, but the calling test goes on with its next statement.
    WordApp = StartWord();
    ASSERT_TRUE(WordApp.has_value());
    // Set before SaveDocumentAs, because the tests that look at the saved layout open
    // Docs/DocName.doc and depend on this name.
    DocName = name;
    WordDoc = WordApp->Documents().Add(dir_.string() + "/Template/" + name + ".dot");
    ASSERT_TRUE(SaveDocumentAs());
    attachExcel();
    Selection().HomeKey(kWdStory);
  }
  // Each table of the document as its first cell's text and its row count
  // (the office layer counts them in no particular order).
  std::multiset<std::string> tables() {
    // A multiset keeps equal entries, so two tables with the same caption and size count twice. A
    // workbook table with the caption "Таблиця 2.1" and three rows becomes "Таблиця 2.1:3", and
    // one with a blanked caption becomes " :3".
    std::multiset<std::string> out;
    // The Tables collection counts from 1, so the last index is Count() itself.
    for (int t = 1; t <= WordDoc->Tables().Count(); ++t)
      out.insert(WordDoc->Tables().Item(t).CellText(1, 1) + ":" + std::to_string(WordDoc->Tables().Item(t).RowsCount()));
    return out;
  }
  void finish() {
    // The counterpart of startTemplate. ExcelApp is empty afterwards, so a test that makes more
    // workbooks after finish() must call attachExcel() again.
    ReleaseOffice(true);
    ExcelApp.reset();
  }
  // The text between two headings of the document (the first of each after
  // the contents).
  std::string between(const std::string& from, const std::string& to) {
    // The result begins with the heading itself. Without an end heading it runs to the end of the
    // document, and a missing start heading gives "(no ...)", so that a failing expectation prints
    // the reason instead of an empty string.
    const std::string text = content();
    size_t a = text.find(from);
    if (a == std::string::npos) return "(no " + from + ")";
    size_t b = text.find(to, a);
    return text.substr(a, b == std::string::npos ? std::string::npos : b - a);
  }
  // Writes a small real image under FILES, where the tests expect the names stored in FILES.DB and
  // ILLFILE to lead. The name is taken as UTF-8, so Cyrillic file names work, and the format is
  // PNG whatever the extension.
  void picture(const std::string& name) {
    fs::create_directories(db_ + "/FILES");
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(QString::fromStdString(db_ + "/FILES/" + name), "PNG"));
  }

  // The production tables: industries, productions, balances, groups of
  // the industries, groups, regimes.
  void industries(const std::vector<std::pair<std::string, std::string>>& codeAndName,
                  const std::string& illustration = "") {
    // Texts are derived from the industry's own name and code, for example "Опис Котельня" and
    // "Схема 35.30", so an expectation can tell whose description was written. The illustration
    // name is shared by all rows of the call.
    std::vector<NamedRow> rows;
    for (const auto& [code, name] : codeAndName)
      rows.push_back({{"CODE_IND", S(code)}, {"NAME_IND", S(enc(name))}, {"TYPE", S(enc("основний"))},
                      {"DESCR", S(enc("Опис " + name))}, {"ILLUSTR", S(enc("Схема " + code))},
                      {"ILLFILE", S(enc(illustration))}});
    // Called for an empty list too. A table without rows and a table file that does not exist are
    // separate cases for the tests.
    MakeLayoutTable(dozvil("IND.DB"), "IND.DB", rows);
  }
  // One row of PRO.DB with its rows of BAL.DB. The group may be empty, and an empty balance gives
  // a production without balance rows.
  struct Production {
    int tcode;
    std::string industry, group;
    std::vector<std::pair<std::string, std::string>> balance;  // in, out
  };
  void productions(const std::vector<Production>& list) {
    // The two tables are joined by CODE_PRO, which is written as the text of tcode in both, while
    // TCODE holds the same value as a number.
    std::vector<NamedRow> pro, bal;
    for (const Production& p : list) {
      pro.push_back({{"CODE_PRO", S(std::to_string(p.tcode))}, {"TCODE", N(p.tcode)},
                     {"TNAME", S(enc("Виробництво " + std::to_string(p.tcode)))}, {"INDUST", S(enc(p.industry))},
                     {"EQGROUP", S(enc(p.group))}, {"BALOPER", S(enc("Операція " + std::to_string(p.tcode)))},
                     {"BALUNIT", S("т")}});
      // Numbers the pairs within one production: the inputs get quantities 1, 2, 3 and the outputs
      // 10, 20, 30. The braces fix evaluation from left to right, so n is already raised when n *
      // 10 is computed; the second pair therefore gets 2 and 20.
      int n = 0;
      for (const auto& [in, out] : p.balance)
        bal.push_back({{"CODE_PRO", S(std::to_string(p.tcode))}, {"MATIN", S(enc(in))}, {"QUANIN", N(++n)},
                       {"MATOUT", S(enc(out))}, {"QUANOUT", N(n * 10)}});
    }
    MakeLayoutTable(dozvil("PRO.DB"), "PRO.DB", pro);
    MakeLayoutTable(dozvil("BAL.DB"), "BAL.DB", bal);
  }
  // Groups: industry, group, its regimes (RTYPE codes).
  struct Group {
    std::string industry, group;
    std::vector<std::string> regimes;
  };
  void groups(const std::vector<Group>& list) {
    // IEQ ties a group to an industry, EQ holds the group's power figures and EQR its regimes. A
    // group with no regimes still gets its IEQ and EQ rows, which is what the case without regimes
    // relies on.
    std::vector<NamedRow> ieq, eq, eqr;
    for (const Group& g : list) {
      ieq.push_back({{"NAME_IND", S(enc(g.industry))}, {"EQGROUP", S(enc(g.group))}});
      eq.push_back({{"EQGROUP", S(enc(g.group))}, {"PRPOW", N(4)}, {"FACTPOW", N(3)}, {"RESPOW", N(1)},
                    {"POWUNIT", S("МВт")}, {"POWUNIT2", S(enc("год"))}, {"AMORT", N(20)}});
      // Gives the regimes of one group different working hours: the first gets 100, the second
      // 200. With {"base", "averageWinter"} the text "200 год" must then stand with averageWinter,
      // which shows that hours and description come from the same row.
      int hours = 0;
      for (const std::string& r : g.regimes)
        eqr.push_back({{"EQGROUP", S(enc(g.group))}, {"RTYPE", S(r)}, {"WORKHOUR", N(hours += 100)},
                       {"STOPHOUR", N(5)}, {"DAYSPER", N(30)}, {"RDESC", S(enc("Режим " + r + " групи " + g.group))}});
    }
    MakeLayoutTable(dozvil("IEQ.DB"), "IEQ.DB", ieq);
    MakeLayoutTable(dozvil("EQ.DB"), "EQ.DB", eq);
    MakeLayoutTable(dozvil("EQR.DB"), "EQR.DB", eqr);
  }
  // Leaves the document open so that the caller can inspect its tables; the caller must call
  // finish(). The returned text starts at the technological links and stops before the general
  // plan.
  std::string productionChapter() {
    startTemplate("bases2");
    WordWriteProductions();
    return between("Технологічні зв'язки", "Генеральний план");
  }
};

// What the saved document holds besides its text: its pictures and the
// orientation of each section, in order, read back from its flat XML.
struct SavedLayout {
  // Counts image elements of the body, so a picture used twice counts twice.
  int pictures = 0;
  std::vector<std::string> sections;  // "portrait" or "landscape"
};

// Orientation is not stored with the paragraph that starts a section. It is found by following
// names: the style used in the body gives a master page, that gives a page layout, and the layout
// gives the orientation. The document must have been saved before, because the file is read and
// not the open document.
SavedLayout savedLayout(const std::string& document) {
  const std::string xml = rt::office::testing::documentAsFlatXml(document);
  // Runs the callback on each match of the pattern in the whole XML. The regex needs a name of its
  // own because the iterators refer to it during the loop.
  auto all = [&xml](const std::string& pattern, auto each) {
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), re); it != std::sregex_iterator(); ++it) each(*it);
  };
  std::map<std::string, std::string> layoutOrientation, masterLayout, styleMaster;
  // A layout counts as landscape when its properties say so and as portrait otherwise, including
  // when the orientation is not given.
  all(R"re(<style:page-layout style:name="([^"]+)"[^>]*>\s*<style:page-layout-properties([^>]*)>)re", [&](auto& m) {
    layoutOrientation[m[1]] =
        m[2].str().find("print-orientation=\"landscape\"") != std::string::npos ? "landscape" : "portrait";
  });
  all(R"re(<style:master-page style:name="([^"]+)"[^>]*style:page-layout-name="([^"]+)")re",
      [&](auto& m) { masterLayout[m[1]] = m[2]; });
  // Styles with an empty master page name are left out because they start no section. If they were
  // kept, each use would look up an unknown page and add an entry with an empty orientation.
  all(R"re(<style:style style:name="([^"]+)"[^>]*style:master-page-name="([^"]*)")re", [&](auto& m) {
    if (!m[2].str().empty()) styleMaster[m[1]] = m[2];
  });
  SavedLayout out;
  // Both scans below start at the body, so that the styles and master pages defined before it are
  // not taken for content.
  const size_t body = xml.find("<office:body>");
  // The first styled element decides how the list begins. If its style names no master page, the
  // document opens on the "Standard" page; later elements add an entry only when their style names
  // one. A plain first paragraph followed by a table on a landscape master page gives {"portrait",
  // "landscape"}.
  bool first = true;
  const std::regex used(R"re((?:text|table):style-name="([^"]+)")re");
  for (auto it = std::sregex_iterator(xml.begin() + static_cast<long>(body), xml.end(), used);
       it != std::sregex_iterator(); ++it) {
    auto master = styleMaster.find((*it)[1]);
    if (master == styleMaster.end()) {
      if (first) out.sections.push_back(layoutOrientation[masterLayout["Standard"]]);
    } else {
      out.sections.push_back(layoutOrientation[masterLayout[master->second]]);
    }
    first = false;
  }
  // Moving one character past each hit keeps the search from finding the same image again.
  size_t at = body;
  while ((at = xml.find("<draw:image", at)) != std::string::npos) ++out.pictures, ++at;
  return out;
}

// From the first `from` (the text after it when `after`) to the first `to`
// that follows.
std::string spanOf(const std::string& text, const std::string& from, const std::string& to, bool after) {
  // Works like between(), but on any text, so it also serves for the raw XML. With `after` set,
  // the search for the end begins behind the start text as well.
  size_t a = text.find(from);
  if (a == std::string::npos) return "(no " + from + ")";
  if (after) a += from.size();
  const size_t b = text.find(to, a);
  return text.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

// Without the empty lines at both ends.
std::string trimmed(const std::string& text) {
  // Spaces are trimmed along with line ends. A text of nothing else returns early, as there is no
  // first character to count from.
  const size_t a = text.find_first_not_of("\n\r ");
  if (a == std::string::npos) return {};
  return text.substr(a, text.find_last_not_of("\n\r ") - a + 1);
}

// The positions of the pieces in the text, each after the one before.
void expectInOrder(const std::string& text, const std::vector<std::string>& pieces) {
  // The search resumes behind the piece just found, so a piece listed twice must occur twice.
  // After the first miss the check stops, because the later positions would have nothing to start
  // from.
  size_t at = 0;
  for (const std::string& p : pieces) {
    size_t next = text.find(p, at);
    EXPECT_NE(next, std::string::npos) << "\"" << p << "\" after position " << at << " in\n" << text;
    if (next == std::string::npos) return;
    at = next + p.size();
  }
}

TEST_F(WordChapterTest, ProductionsInRecordOrder) {
  numMode_ = 1;
  // The two rows of type T are stored in the reverse of the order expected below, and the school
  // of type N must not appear, so the list is both filtered and sorted.
  MakeLayoutTable(dozvil("OTH.DB"), "OTH.DB",
                  {{{"NAME", S(enc("ТОВ Газ"))}, {"TYPE", S("T")}}, {{"NAME", S(enc("КП Тепло"))}, {"TYPE", S("T")}},
                   {{"NAME", S(enc("Школа"))}, {"TYPE", S("N")}}});
  // Stored with 35.30 before 33.12 on purpose: the expected text has them the other way round,
  // which record order alone would not give.
  industries({{"35.30", "Котельня"}, {"33.12", "Майстерня"}});
  productions({{101, "Котельня", "Котли", {{"Газ", "Тепло"}, {"Вода", "Пара"}, {"Сіль", "Шлам"}}},
               {102, "Котельня", "Котли", {{"Мазут", "Тепло 2"}}},
               {201, "Майстерня", "Верстати", {{"Сталь", "Вироби"}}}});
  groups({{"Котельня", "Котли", {"base", "averageWinter"}}, {"Майстерня", "Верстати", {"base"}}});
  makeWorkbook("t2_1.xls", "Таблиця 2.1");
  const std::string text = productionChapter();
  // The industries by code (33.12 first), each with its productions, their
  // balance rows and its group with the regimes.
  expectInOrder(text, {"КП Тепло", "ТОВ Газ", "Перелік видів продукції", "Перелік та опис виробництв",
                       "33.12. Майстерня", "Опис Майстерня", "Схема 33.12", "Опис виробництв", "201. Виробництво 201",
                       "Операція 201", "Сталь", "Вироби", "Опис груп обладнання", "Верстати", "Режими роботи",
                       "Режим base групи Верстати", "35.30. Котельня", "Опис Котельня", "101. Виробництво 101",
                       "Операція 101", "(одиниця виміру т)", "Газ", "Тепло", "Вода", "Пара", "Сіль", "Шлам",
                       "102. Виробництво 102", "Мазут", "Опис груп обладнання", "Котли", "Проектна потужність: 4 МВт/год",
                       "Режим averageWinter групи Котли", "Тривалість роботи 200 год", "Режим base групи Котли",
                       "Тривалість роботи 100 год", "Викиди від виробництва"});
  // A count of one catches a production repeated under another group and a regime repeated for
  // each production of its group. Production 101 and 102 share the group "Котли", so both mistakes
  // are possible with this data.
  for (const char* once : {"Виробництво 101", "Виробництво 102", "Виробництво 201", "Режим base групи Котли"})
    EXPECT_EQ(count(text, once), 1u) << once << "\n" << text;
  // The heading stands once for each of the two industries, not once for each of the three
  // productions.
  EXPECT_EQ(count(text, "Опис виробництв\n"), 2u) << text;
  EXPECT_EQ(count(text, "Школа"), 0u);
  // A marker left in the text means a template line was not filled or not removed.
  for (const char* marker : kProductionMarkers) EXPECT_EQ(text.find(marker), std::string::npos) << marker << "\n" << text;
  // Table 2.1 and the balance tables: 3 rows for production 101.
  EXPECT_EQ(tables(), (std::multiset<std::string>{"Мазут:1", "Сталь:1", "Таблиця 2.1:3", "Газ:3"}));
  // The balance table of production 101 is looked up by its first cell because the index of a
  // table says nothing about its place. That the table exists is already checked by the comparison
  // above.
  for (int t = 1; t <= WordDoc->Tables().Count(); ++t) {
    WordTable table = WordDoc->Tables().Item(t);
    if (table.CellText(1, 1) != "Газ") continue;
    // Column 3 holds the output material and column 4 its quantity, so row 3 ends with the third
    // pair's "Шлам" and row 2 carries 2 * 10 = 20.
    EXPECT_EQ(table.CellText(3, 3), "Шлам");
    EXPECT_EQ(table.CellText(2, 4), "20");
  }
  EXPECT_EQ(ChapterNo, 1);
  EXPECT_EQ(log().ReadInteger("ERRORS", "errors", 0), 0);
  finish();
}

// Goes through the ways the production data can be incomplete. Each case names the lines that must
// remain and those that must disappear, since an empty part should take its heading with it and
// leave the neighbouring parts in place.
TEST_F(WordChapterTest, ProductionsEmptyCases) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::vector<std::string> present, absent;
  };
  const std::vector<Case> cases = {
      {"an industry without productions",
       [&] {
         industries({{"10.1", "Цех"}});
         productions({});
         groups({{"Цех", "Котли", {"base"}}});
       },
       {"10.1. Цех", "Опис виробництв", "Опис груп обладнання", "Котли", "Режим base", "Обладнання працює"},
       {"Матеріальний баланс", "Баланс складено", "Технологічна операція"}},
      {"an industry without groups",
       [&] {
         // The production still names the group "Котли", but no IEQ or EQ row exists for it. It
         // must be written all the same; only the part about groups goes away.
         industries({{"10.1", "Цех"}});
         productions({{101, "Цех", "Котли", {{"Газ", "Тепло"}}}});
         groups({});
       },
       {"101. Виробництво 101", "Газ", "Баланс складено", "Обладнання працює"},
       {"Опис груп", "Режими роботи", "Проектна потужність"}},
      {"a group without regimes",
       [&] {
         // The group's own lines remain, such as the service life from EQ, while the regimes
         // heading goes because EQR has no rows.
         industries({{"10.1", "Цех"}});
         productions({{101, "Цех", "Котли", {{"Газ", "Тепло"}}}});
         groups({{"Цех", "Котли", {}}});
       },
       {"101. Виробництво 101", "Опис груп обладнання", "Термін експлуатації", "Обладнання працює"},
       {"Режими роботи", "Тривалість роботи"}},
      {"a production without balance rows",
       [&] {
         // The expected text joins the operation line and the closing balance line directly, so
         // the balance heading, the table and any blank line between them must be gone.
         industries({{"10.1", "Цех"}});
         productions({{101, "Цех", "Котли", {}}});
         groups({{"Цех", "Котли", {"base"}}});
       },
       {"101. Виробництво 101\nТехнологічна операція: Операція 101\nБаланс складено", "Режим base"},
       {"Матеріальний баланс", "Витрата сировини"}},
      {"no industry",
       [&] {
         // The tables exist here but have no rows. The absent "Опис виробництв" differs by its
         // capital letter from the surviving heading "Перелік та опис виробництв", so the two
         // checks do not contradict each other.
         industries({});
         productions({});
         groups({});
       },
       {"Перелік та опис виробництв\n"},
       {"Опис виробництв", "Опис груп", "Обладнання працює", "Викиди від виробництва"}},
      {"no technological link, no tables of the productions",
       [&] { MakeLayoutTable(dozvil("OTH.DB"), "OTH.DB", {{{"NAME", S(enc("Школа"))}, {"TYPE", S("N")}}}); },
       {"Перелік видів продукції", "Перелік та опис виробництв\n"},
       {"Технологічні зв'язки", "Опис виробництв", "Школа"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes what the previous case left. The last case depends on it, as it prepares OTH.DB
    // alone and expects the other tables not to exist.
    for (const char* t : {"OTH.DB", "IND.DB", "PRO.DB", "BAL.DB", "IEQ.DB", "EQ.DB", "EQR.DB"}) fs::remove(dozvil(t));
    c.prepare();
    startTemplate("bases2");
    WordWriteProductions();
    // Starts at an earlier heading than productionChapter() does, because the last case expects
    // "Технологічні зв'язки" to be removed and it could not serve as the start.
    const std::string text = between("Відомості щодо виробничої програми", "Генеральний план");
    for (const std::string& p : c.present) EXPECT_NE(text.find(p), std::string::npos) << p << "\n" << text;
    for (const std::string& p : c.absent) EXPECT_EQ(text.find(p), std::string::npos) << p << "\n" << text;
    for (const char* marker : kProductionMarkers) {
      // Without OTH.DB the link line is not required to be filled, so its marker is tolerated.
      // Only the last case creates that table.
      if (std::string(marker) == "TLINK_" && !fs::exists(dozvil("OTH.DB"))) continue;
      EXPECT_EQ(text.find(marker), std::string::npos) << marker << "\n" << text;
    }
    // The balance heading and the balance table must come and go together. This test makes no
    // workbook, so no table 2.1 adds to the count.
    EXPECT_EQ(WordDoc->Tables().Count(), text.find("Матеріальний баланс") == std::string::npos ? 0 : 1);
    EXPECT_EQ(log().ReadInteger("ERRORS", "errors", 0), 0);
    finish();
  }
}

TEST_F(WordChapterTest, EachProductionAndGroupOnceUnderItsOwnGroup) {
  industries({{"10.1", "Цех"}});
  // One industry with two groups and a production in each. If the chapter ignored a production's
  // group, both productions would be written under both groups and the counts below would be 2.
  productions({{101, "Цех", "Котли", {{"Газ", "Тепло"}}}, {102, "Цех", "Верстати", {{"Дошка", "Меблі"}}}});
  groups({{"Цех", "Котли", {"base"}}, {"Цех", "Верстати", {"salvo"}}});
  const std::string text = productionChapter();
  for (const char* once : {"Виробництво 101", "Виробництво 102", "Режим base групи Котли", "Режим salvo групи Верстати",
                           "Опис Цех"})
    EXPECT_EQ(count(text, once), 1u) << once << "\n" << text;
  // The groups by name: the lathes with production 102 first.
  expectInOrder(text, {"Опис виробництв", "102. Виробництво 102", "Верстати\n", "Режим salvo", "101. Виробництво 101",
                       "Котли\n", "Режим base"});
  EXPECT_EQ(count(text, "Опис виробництв\n"), 1u) << text;
  finish();
}

TEST_F(WordChapterTest, TableCaptionOfTable21ByMode) {
  makeWorkbook("t2_1.xls", "Таблиця 2.1");
  // Mode 0 blanks the caption, giving the key " :3", while mode 1 keeps the caption the workbook
  // has. The number of rows is the same in both.
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    numMode_ = mode;
    startTemplate("bases2");
    WordWriteProductions();
    EXPECT_EQ(tables(), (std::multiset<std::string>{mode == 0 ? " :3" : "Таблиця 2.1:3"}));
    // Font 9, and no paragraph of its own after it: the table stands where
    // the heading's second line down was.
    EXPECT_NE(between("Перелік видів продукції", "Перелік та опис").find("Сталь"), std::string::npos);
    finish();
  }
}

// --- the general plan, the zone, the summary; tables 4.1 to 5.3 -------------------------

struct PlanCase {
  const char* name;
  int hazardClass;
  int numMode;
  std::function<void(WordChapterTest&)> prepare;
  std::vector<std::string> present, absent;
  // Tables the chapters insert; the template's own balance table comes on top, hence the + 1 in
  // the comparison.
  int tables;
  int pictures;
  int chapters;  // ChapterNo after the chapters, from 0
  // Captions without the row count; ":3" is added when the expected set is built.
  std::vector<std::string> captions = {};
};

// Writes six chapters one after another into one document and checks text, pictures, numbering and
// sections together. In mode 3 the captions follow the chapters: starting from 0, materials and
// fuel are chapter 3 and give 3.1 and 3.2, the district is chapter 4 with 4.1 and 4.2, and table
// 5.3 opens chapter 5 as 5.1.
TEST_F(WordChapterTest, PlanZoneSummaryAndTheDistrict) {
  const std::vector<std::string> allWorkbooks = {"t4_1.xls", "t4_2.xls", "t5_1.xls", "t5_2.xls", "t5_3.xls"};
  const std::vector<PlanCase> cases = {
      {"class 2, everything",
       2,
       3,
       [](WordChapterTest& t) {
         t.picture("план_ї.png");
         t.picture("карта.png");
         MakeLayoutTable(t.dozvil("FILES.DB"), "FILES.DB",
                         {{{"GENPLAN", S(enc("план_ї.png"))}, {"KARTA", S(enc("карта.png"))}}});
         // The class stored here is 5 while the run's hazard class is 2. The text must show 5, so
         // the printed class comes from the table and not from the setting that picks the
         // template.
         MakeLayoutTable(t.dozvil("SZZ.DB"), "SZZ.DB",
                         {{{"BASICS", S(enc("Зона за правилами"))}, {"CLASS", N(5)}, {"SIZESZZ", N(50)},
                           {"FILEHEAD", S(enc("Обгрунтування"))}}});
         // Two periods, of which the one with -1 must reach the summary and the one with 0 must
         // not.
         MakeLayoutTable(t.dozvil("EST.DB"), "EST.DB",
                         {{{"PERIOD", N(0)}, {"COMMENT", S(enc("Теперішній стан"))}},
                          {{"PERIOD", N(-1)}, {"COMMENT", S(enc("Перевищень немає"))}}});
       },
       {"Обґрунтування розміру зони:\nЗона за правилами", "Клас об'єкта за санітарною класифікацією: 5",
        "Розмір санітарно-захисної зони, м: 50", "Джерело відомостей: Обгрунтування", "Перевищень немає"},
       {"SZZ_", "ESTRESUME", "Теперішній стан"},
       5,
       2,
       // plan, zone, materials, district, 5.3, summary
       6,
       {"Таблиця 3.1", "Таблиця 3.2", "Таблиця 4.1", "Таблиця 4.2", "Таблиця 5.1"}},
      {"class 3: no 5.2, no 5.3, no summary",
       3,
       3,
       [](WordChapterTest& t) {
         // GENPLAN is empty, so one picture is expected, the map. There is no SZZ.DB either, and
         // then the zone's marker stays in the text.
         t.picture("карта.png");
         MakeLayoutTable(t.dozvil("FILES.DB"), "FILES.DB", {{{"GENPLAN", S("")}, {"KARTA", S(enc("карта.png"))}}});
       },
       {"SZZ_DESCR"},
       {},
       3,
       1,
       4,
       {"Таблиця 3.1", "Таблиця 3.2", "Таблиця 4.1"}},
      {"empty rows and stored names",
       2,
       1,
       [](WordChapterTest& t) {
         // The file exists, but the name stored below has a folder in front and is not passed
         // through enc. The case expects no picture from it and no logged error.
         t.picture("план.png");
         MakeLayoutTable(t.dozvil("FILES.DB"), "FILES.DB",
                         {{{"GENPLAN", S("..\\FILES\\план.png")}, {"KARTA", S("")}}});
         // An SZZ.DB without rows, unlike a missing one, has its markers replaced by blanks, so
         // the labels stand with nothing behind them.
         MakeLayoutTable(t.dozvil("SZZ.DB"), "SZZ.DB", {});
         // Only period 0 is present, so the summary line must come out blank instead of showing
         // that comment.
         MakeLayoutTable(t.dozvil("EST.DB"), "EST.DB", {{{"PERIOD", N(0)}, {"COMMENT", S(enc("Теперішній"))}}});
       },
       {"Обґрунтування розміру зони:\n\nКлас об'єкта за санітарною класифікацією:    \n"
        "Розмір санітарно-захисної зони, м:    \nДжерело відомостей: \n",
        "забруднюючих речовин:\n   \n"},
       {"SZZ_", "ESTRESUME", "Теперішній"},
       5,
       0,
       6,
       {"Таблиця 4.1", "Таблиця 4.2", "Таблиця 5.1", "Таблиця 5.2", "Таблиця 5.3"}},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.name);
    hazardClass_ = c.hazardClass;
    numMode_ = c.numMode;
    // The .MB files go together with their tables. A leftover SZZ.DB from the first case would
    // fill the marker that the second case expects to find untouched.
    for (const char* t : {"FILES.DB", "SZZ.DB", "SZZ.MB", "EST.DB", "EST.MB"}) fs::remove(dozvil(t));
    fs::remove_all(db_ + "/FILES");
    for (const std::string& w : allWorkbooks) {
      fs::remove(db_ + "/Tables/" + w);
      attachExcel();
      // The caption is cut from the file name: "t4_1.xls" gives "4_1", the underscore becomes a
      // dot, and the result is "Таблиця 4.1".
      makeWorkbook(w, "Таблиця " + w.substr(1, 3).replace(1, 1, "."));
    }
    // Drops the instance used to make the workbooks; startTemplate attaches one for the document.
    ExcelApp.reset();
    c.prepare(*this);
    // Chapter and table counters are globals that outlast a case. They are set here because the
    // captions of mode 3 and the final ChapterNo are counted from them.
    ChapterNo = 0;
    TableInChapter = 1;
    const std::string tpl = "bases" + std::to_string(c.hazardClass);
    startTemplate(tpl);
    // The captions expected above depend on this order of calls, since each chapter takes the next
    // number. Fuel continues the chapter of the materials table and so raises only the number
    // within it.
    WordWriteGenplan();
    WordWriteSanitaryZone();
    WordWriteMaterialsTable();
    WordWriteFuelTable();
    WordWriteDistrict();
    WordWriteEstimate();
    const std::string text = content();
    for (const std::string& p : c.present) EXPECT_NE(text.find(p), std::string::npos) << p << "\n" << text;
    for (const std::string& p : c.absent) EXPECT_EQ(text.find(p), std::string::npos) << p << "\n" << text;
    EXPECT_EQ(WordDoc->Tables().Count(), c.tables + 1);
    // savedLayout reads the file, so the inserted tables and pictures must be saved first.
    WordDoc->Save();
    const SavedLayout layout = savedLayout(db_ + "/Docs/" + DocName + ".doc");
    EXPECT_EQ(ChapterNo, c.chapters);
    std::multiset<std::string> expected = {"MATIN_NAME:1"};  // the template's balance table
    for (const std::string& caption : c.captions) expected.insert(caption + ":3");
    EXPECT_EQ(tables(), expected);
    // The pictures; table 4.2 on a new page of a section of its own, as
    // portrait as the one before.
    EXPECT_EQ(layout.pictures, c.pictures);
    EXPECT_EQ(layout.sections, (std::vector<std::string>{"portrait", "portrait"}));
    EXPECT_EQ(log().ReadInteger("ERRORS", "errors", 0), 0);
    finish();
  }
}

TEST_F(WordChapterTest, Table53FailsOnceAndSucceedsOnTheRetry) {
  numMode_ = 3;
  attachExcel();
  // The fourth character of the name is the table's number: "t5_3.xls" gives "Таблиця 5.3". No
  // workbook is made for table 5.2, which is why it is missing from the expected set.
  for (const char* w : {"t5_1.xls", "t5_3.xls"}) makeWorkbook(w, std::string("Таблиця 5.") + w[3]);
  ExcelApp.reset();
  int failures = 0;
  // The probe is called with the workbook's name at each attempt to insert a table, and an
  // exception from it stands for a failed attempt. The first attempt at t5_3.xls throws; the
  // second passes but is counted too, so `failures` ends at 2.
  TableInsertionProbe() = [&](const std::string& workbook) {
    if (workbook == "t5_3.xls" && failures++ == 0) throw std::runtime_error("the office server did not answer");
  };
  ChapterNo = 5;
  startTemplate("bases2");
  WordWriteDistrict();
  // The lambda holds references to locals of this test, so it must be removed before they go out
  // of scope.
  TableInsertionProbe() = nullptr;
  EXPECT_EQ(failures, 2);
  // From chapter 5 the district becomes 6 and table 5.3 opens 7. The caption 7.1 shows that the
  // failed attempt used up neither a chapter number nor a table number.
  EXPECT_EQ(tables(), (std::multiset<std::string>{"MATIN_NAME:1", "Таблиця 6.1:3", "Таблиця 7.1:3"}));
  EXPECT_EQ(content().find(">>ERROR"), std::string::npos);
  EXPECT_EQ(log().ReadInteger("ERRORS", "errors", 0), 0);
  finish();
}


// --- the emission tables 6.1 to 6.6 ---------------------------------------------------

struct EmissionCase {
  const char* name;
  std::vector<int> workbooks;  // of 6.1 to 6.6
  int numMode;
  // Counts failing attempts, not failing tables: with 2, the first try and its retry both fail,
  // and the step is given up with one logged error.
  int failPhase2 = 0;  // how many times table 6.2's second phase fails
  std::vector<std::string> sections;
  std::multiset<std::string> captions;
  int errors = 0;
  // The office restarted after the heading, each phase of 6.2, 6.3 and 6.6,
  // and for each failure of a step.
  int reopens = 5;
};

// The first and last sections are portrait, and tables 6.2 to 6.5 add a landscape section each
// when their workbook exists. Restarts are 5 when t6_2.xls exists and 4 when it does not, as its
// second phase falls away. In the failing case two more are added, giving 7.
TEST_F(WordChapterTest, EmissionTablesSectionsAndCaptions) {
  const std::string p = "portrait", l = "landscape";
  const std::vector<EmissionCase> cases = {
      {"all six missing", {}, 3, 0, {p, p}, {}, 0, 4},
      {"only 6.6 missing", {1, 2, 3, 4, 5}, 1, 0, {p, l, l, l, l, p},
       {"Таблиця 6.1:3", "Таблиця 6.2:3", "Таблиця 6.3:3", "Таблиця 6.4:3", "Таблиця 6.5:3"}},
      {"all, mode 3", {1, 2, 3, 4, 5, 6}, 3, 0, {p, l, l, l, l, p},
       {"Таблиця 7.1:3", "Таблиця 7.2:3", "Таблиця 7.3:3", "Таблиця 7.4:3", "Таблиця 7.5:3", "Таблиця 7.6:3"}},
      {"mode 2, 6.2 and 6.6", {2, 6}, 2, 0, {p, l, p}, {"Таблиця 4:3", "Таблиця 5:3"}},
      {"mode 0", {1, 6}, 0, 0, {p, p}, {" :3", " :3"}, 0, 4},
      {"the orientation of 6.2 failing twice", {2, 3}, 3, 2, {p, p, l, p},
       {"Таблиця 6.2:3", "Таблиця 7.2:3"}, 1, 7},
  };
  for (const EmissionCase& c : cases) {
    SCOPED_TRACE(c.name);
    numMode_ = c.numMode;
    // Starting values for the captions: mode 2 counts on from TableNo, giving "Таблиця 4" and
    // "Таблиця 5", and mode 3 uses the chapter after 6, giving 7.1 and on. In the failing case 6.2
    // keeps the workbook's caption while the next table is already 7.2.
    TableNo = 4;
    ChapterNo = 6;
    // A missing workbook is part of what the cases test, so none may be left from the case before.
    // The error log is removed as well, because the number of errors is checked per case.
    fs::remove_all(db_ + "/Tables");
    fs::create_directories(db_ + "/Tables");
    fs::remove(db_ + "/Docs/error.log");
    attachExcel();
    for (int t : c.workbooks) makeWorkbook("t6_" + std::to_string(t) + ".xls", "Таблиця 6." + std::to_string(t));
    ExcelApp.reset();
    int calls = 0;
    TableInsertionProbe() = [&](const std::string& workbook) {
      // The first call is phase 1; the next ones are phase 2.
      if (workbook == "t6_2.xls" && calls++ > 0 && calls <= 1 + c.failPhase2)
        throw std::runtime_error("the orientation was not set");
    };
    startTemplate("bases2");
    StartErrorLog();
    // Cleared after the template is open, so that the counts cover the emission tables alone.
    // Restarts are expected as reopens; a start of the server would show in the second count,
    // which must stay 0.
    wordRouteCounts() = {};
    WordWriteEmissionTables();
    TableInsertionProbe() = nullptr;
    EXPECT_EQ(wordRouteCounts().reopens, c.reopens);
    EXPECT_EQ(wordRouteCounts().serverStarts, 0);
    std::multiset<std::string> expected = c.captions;
    expected.insert("MATIN_NAME:1");
    EXPECT_EQ(tables(), expected);
    EXPECT_EQ(ChapterNo, 7);
    const std::string text = content();
    // Each given-up step leaves one error text in the document and one entry in the log, so the
    // two numbers must agree.
    EXPECT_EQ(count(text, ">>ERROR:"), static_cast<size_t>(c.errors)) << text;
    EXPECT_EQ(log().ReadInteger("ERRORS", "errors", 0), c.errors);
    if (c.errors) {
      EXPECT_EQ(log().ReadString("ERRORS", "e1", ""), "t6_2.xls:Помилка при копіюванні файлу:4:7:1");
    }
    WordDoc->Save();
    EXPECT_EQ(savedLayout(db_ + "/Docs/bases2.doc").sections, c.sections);
    finish();
  }
}

TEST_F(WordChapterTest, EmissionTablesCalledAgainGoOnNumbering) {
  numMode_ = 3;
  attachExcel();
  makeWorkbook("t6_1.xls", "Таблиця 6.1");
  ExcelApp.reset();
  startTemplate("bases2");
  ChapterNo = 6;
  WordWriteEmissionTables();
  EXPECT_EQ(ChapterNo, 7);
  // With this flag set, the second call leaves ChapterNo at 7, and its table continues the
  // numbering as 7.2 instead of opening chapter 8 or repeating 7.1.
  NoChapterCount = true;
  WordWriteEmissionTables();  // the information part's copy of the chapter
  EXPECT_EQ(ChapterNo, 7);
  EXPECT_EQ(tables(), (std::multiset<std::string>{"MATIN_NAME:1", "Таблиця 7.1:3", "Таблиця 7.2:3"}));
  // The table count alone would not show where the second copy went; its data must stand inside
  // the information part.
  const std::string info = between("Інформація про отримання дозволу", "Перелік заходів щодо скорочення");
  EXPECT_NE(info.find("Сталь"), std::string::npos) << info;
  finish();
}

// --- tables 7.1, 8.1, 10.x, 11.1, 12.1 by class ------------------------------------------

struct ClassCase {
  const char* name;
  std::string document;  // "bases" or "dozvil"
  int hazardClass;
  bool noChapterCount;
  // Bare table numbers; the word "Таблиця" and the row count are added when the expected set is
  // built.
  std::multiset<std::string> captions;
  int chapters;  // chapter starts made
};

// Tables 10.1 and 10.2 share one chapter, so class 1 has six tables but five chapter starts. With
// chapter counting off, the proposals case has tables but no chapter start, and table 10.2 is
// skipped.
TEST_F(WordChapterTest, MeasuresComplianceReductionsCostsAndControlByClass) {
  const std::vector<ClassCase> cases = {
      {"class 1", "bases", 1, false, {"7.1", "8.1", "10.1", "10.2", "11.1", "12.1"}, 5},
      {"class 2", "bases", 2, false, {"8.1", "10.1", "10.2", "12.1"}, 3},
      {"class 3", "bases", 3, false, {"8.1"}, 1},
      // An unset class: no 7.1 as for class 2, 11.1 as for class 1.
      {"class 0", "bases", 0, false, {"8.1", "10.1", "10.2", "11.1", "12.1"}, 4},
      {"the permit", "dozvil", 2, false, {"10.1", "10.2", "12.1"}, 2},
      {"the proposals part", "bases", 2, true, {"8.1", "10.1", "12.1"}, 0},
  };
  for (const ClassCase& c : cases) {
    SCOPED_TRACE(c.name);
    hazardClass_ = c.hazardClass;
    numMode_ = 1;
    attachExcel();
    // All six workbooks exist in every case, so a table that is absent was left out because of the
    // class or a switch and not for want of a file. "10_2" becomes the caption "Таблиця 10.2".
    for (const char* t : {"7_1", "8_1", "10_1", "10_2", "11_1", "12_1"})
      makeWorkbook("t" + std::string(t) + ".xls", "Таблиця " + rt::text::replaceAll(t, "_", "."));
    ExcelApp.reset();
    BuildingPermit = c.document == "dozvil";
    // An unset class in the template that holds every chapter.
    startTemplate(c.document == "dozvil" ? "dozvil" : "bases" + std::to_string(c.hazardClass == 0 ? 1 : c.hazardClass));
    ChapterNo = 0;
    NoChapterCount = c.noChapterCount;
    SkipTable102 = c.noChapterCount;
    // The permit case calls just the reduction and control tables; its expected set holds 10.1,
    // 10.2 and 12.1 and no balance table, unlike the documents built from "bases".
    if (!BuildingPermit) {
      WordWriteMeasuresTable();
      WordWriteComplianceTable();
    }
    WordWriteReductionTables();
    if (!BuildingPermit) WordWriteCostTable();
    WordWriteControlTable();
    std::multiset<std::string> expected;
    if (!BuildingPermit) expected.insert("MATIN_NAME:1");
    for (const std::string& t : c.captions) expected.insert("Таблиця " + t + ":3");
    EXPECT_EQ(tables(), expected);
    EXPECT_EQ(ChapterNo, c.chapters);
    EXPECT_EQ(log().ReadInteger("ERRORS", "errors", 0), 0) << readAll(db_ + "/Docs/error.log");
    if (!BuildingPermit && c.hazardClass != 3 && !c.noChapterCount) {
      // 12.1 starts a portrait page of its own section.
      WordDoc->Save();
      const SavedLayout layout = savedLayout(db_ + "/Docs/" + DocName + ".doc");
      ASSERT_GE(layout.sections.size(), 2u);
      EXPECT_EQ(layout.sections.back(), "portrait");
    }
    finish();
    // These globals outlast the case. Left set, they would change the numbering and the choice of
    // tables in whatever runs next.
    BuildingPermit = false;
    NoChapterCount = SkipTable102 = false;
  }
}

// --- tables 9.1 and 9.2 per source; the conditions ---------------------------------------

TEST_F(WordChapterTest, ProposalTablesPerSourceInTheirOrder) {
  // Mode 2 numbers the tables through the document, which makes the captions 1 to 5 here whatever
  // chapter they stand in.
  numMode_ = 2;
  // Sources 3, 1, 2 other, 10 main by a Latin O, 11 not main by a
  // lower-case letter, 12 with no workbook.
  MakeLayoutTable(dozvil("IST.DB"), "IST.DB",
                  {{{"ISTOCHN", N(3)}, {"BASE_IST", S("")}},
                   {{"ISTOCHN", N(1)}, {"BASE_IST", S("")}},
                   {{"ISTOCHN", N(2)}, {"BASE_IST", S("")}},
                   {{"ISTOCHN", N(10)}, {"BASE_IST", S("O")}},
                   {{"ISTOCHN", N(11)}, {"BASE_IST", S("о")}},
                   {{"ISTOCHN", N(12)}, {"BASE_IST", S("")}}});
  attachExcel();
  // Main sources take their table from t9_1(n).xls and the others from t9_2(n).xls. Source 11 gets
  // both files, so the choice shows whether the lower-case letter was taken as a main mark.
  for (const char* src : {"1", "2", "3", "11"}) makeWorkbook(std::string("t9_2(") + src + ").xls", "Таблиця 9.2");
  makeWorkbook("t9_1(10).xls", "Таблиця 9.1");
  makeWorkbook("t9_1(11).xls", "Таблиця 9.1");  // not a main source
  ExcelApp.reset();
  std::vector<std::string> order;
  TableInsertionProbe() = [&](const std::string& workbook) { order.push_back(workbook); };
  startTemplate("bases2");
  // The chapter is written at the cursor, so it is placed two lines below the heading first.
  ASSERT_TRUE(FindText("Пропозиції щодо дозволених обсягів"));
  Selection().MoveDown(kWdLine, 2, kWdMove);
  WordWriteProposalTables();
  TableInsertionProbe() = nullptr;
  // The main source comes first although its number is higher than three of the others. The others
  // follow in ascending number, with 11 after 3, so they are compared as numbers and not as text.
  // Source 12 has no workbook and does not reach the probe.
  EXPECT_EQ(order, (std::vector<std::string>{"t9_1(10).xls", "t9_2(1).xls", "t9_2(2).xls", "t9_2(3).xls",
                                             "t9_2(11).xls"}));
  EXPECT_EQ(tables(), (std::multiset<std::string>{"MATIN_NAME:1", "Таблиця 1:3", "Таблиця 2:3", "Таблиця 3:3",
                                                   "Таблиця 4:3", "Таблиця 5:3"}));
  EXPECT_EQ(ChapterNo, 1);
  finish();

  // Seven main sources: the office restarted after the sixth; an empty
  // IST.DB or no workbook: nothing.
  std::vector<NamedRow> seven;
  // finish() has released Excel, so it is attached again for the next set of workbooks.
  attachExcel();
  for (int i = 1; i <= 7; ++i) {
    seven.push_back({{"ISTOCHN", N(i)}, {"BASE_IST", S("О")}});
    makeWorkbook("t9_1(" + std::to_string(i) + ").xls", "Таблиця 9.1");
  }
  ExcelApp.reset();
  MakeLayoutTable(dozvil("IST.DB"), "IST.DB", seven);
  startTemplate("bases2");
  ASSERT_TRUE(FindText("Пропозиції щодо дозволених обсягів"));
  Selection().MoveDown(kWdLine, 2, kWdMove);
  // The count is taken relative to the template's own tables, so the check concerns the seven
  // inserted ones.
  const long before = WordDoc->Tables().Count();
  WordWriteProposalTables();
  EXPECT_EQ(WordDoc->Tables().Count(), before + 7);
  finish();
  // The workbooks of the seven sources are still there; it is the empty source table that leaves
  // the document with the template's single table.
  MakeLayoutTable(dozvil("IST.DB"), "IST.DB", {});
  startTemplate("bases2");
  WordWriteProposalTables();
  EXPECT_EQ(WordDoc->Tables().Count(), 1);
  finish();
}

TEST_F(WordChapterTest, PermitTablesUnderTheirSubHeadingsWithBlankTitles) {
  numMode_ = 1;
  BuildingPermit = true;
  MakeLayoutTable(dozvil("IST.DB"), "IST.DB",
                  {{{"ISTOCHN", N(1)}, {"BASE_IST", S("О")}}, {{"ISTOCHN", N(2)}, {"BASE_IST", S("")}}});
  attachExcel();
  const std::string title1 = "Пропозиції щодо дозволених обсягів викидів забруднюючих речовин, які віднесені до основних джерел викидів";
  const std::string title2 = "Пропозиції щодо дозволених обсягів викидів забруднюючих речовин, які віднесені до інших джерел викидів";
  // The caption after the title in its row, as the templates have them.
  auto sheet = [&](const std::string& title, const std::string& caption, const std::string& name) {
    std::string text = rt::text::replaceAll(
        kSheet, "<table:table-cell office:value-type=\"string\"><text:p>CAPTION</text:p></table:table-cell>",
        "<table:table-cell office:value-type=\"string\"><text:p>" + title +
            "</text:p></table:table-cell><table:table-cell office:value-type=\"string\"><text:p>" + caption +
            "</text:p></table:table-cell>");
    writeFile(path("sheet.fods"), text);
    Workbook b = ExcelApp->Workbooks().Add(path("sheet.fods"));
    b.SaveAs(db_ + "/Tables/" + name, kXlExcel8);
    b.Close();
  };
  sheet(title1, "Таблиця 9.1", "t9_1(1).xls");
  sheet(title2, "Таблиця 9.2", "t9_2(2).xls");
  ExcelApp.reset();
  startTemplate("dozvil");
  WordWriteProposalTables();
  const std::string text = content();
  // The permit's sub-heading already says what the table's title says, so the title must be
  // blanked, while the caption and the data of the same table remain.
  EXPECT_EQ(count(text, title1), 0u) << text;
  EXPECT_EQ(count(text, title2), 0u) << text;
  expectInOrder(text, {"до основних джерел викидів:", "Таблиця 9.1", "Сталь", "до інших джерел викидів:",
                       "Таблиця 9.2", "Сталь"});
  EXPECT_EQ(log().ReadInteger("ERRORS", "errors", 0), 0);
  finish();
}

TEST_F(WordChapterTest, ConditionsLineByLine) {
  auto conditions = [&](const std::vector<std::vector<int>>& codes) {
    std::vector<NamedRow> rows;
    for (const auto& c : codes) {
      std::string number;
      // Joins the codes with a dash after each, the last included: {1, 1, 0, 0} gives "1-1-0-0-".
      // The text thus tells which row a printed line came from. Each list must have four codes,
      // since they are read by index.
      for (int k : c) number += std::to_string(k) + "-";
      rows.push_back({{"Code1", N(c[0])}, {"Code2", N(c[1])}, {"Code3", N(c[2])}, {"Code4", N(c[3])},
                      {"TextMemo", S(enc("Умова " + number))}});
    }
    MakeLayoutTable(dozvil("UmDozV.DB"), "UmDozV.DB", rows);
  };
  // Three conditions, in the order of their codes, on consecutive lines.
  conditions({{2, 0, 0, 0}, {1, 1, 0, 0}, {1, 0, 0, 0}});
  startTemplate("dozvil");
  BuildingPermit = true;
  WordWriteConditions();
  std::string text = content();
  // The rows were stored as 2, 1.1, 1 and must come out sorted. Zero codes are left out of the
  // printed number: 1-1-0-0 prints as "1.1." and 2-0-0-0 as "2.".
  EXPECT_NE(text.find("Умови дозволу\n1. Умова 1-0-0-0-\n1.1. Умова 1-1-0-0-\n2. Умова 2-0-0-0-\n\n"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("CASE"), std::string::npos) << text;
  finish();
  // One condition; two calls in one document fill one line each.
  conditions({{1, 0, 0, 0}});
  BuildingPermit = false;
  startTemplate("bases2");
  WordWriteConditions();
  WordWriteConditions();
  text = content();
  // The second call must find the next unfilled line and not write into the first one again.
  EXPECT_EQ(count(text, "(номер, умова):\n1. Умова 1-0-0-0-\n\n"), 2u) << text;
  EXPECT_EQ(count(text, "CASENUM"), 1u) << text;  // the information part's line
  finish();
  // No conditions: the line and its heading go, but not in the permit.
  conditions({});
  startTemplate("bases2");
  WordWriteConditions();
  // The template holds three such lines: two filled calls above left one, and here one call
  // removes one and leaves two. The heading must be removed along with its line.
  EXPECT_EQ(count(content(), "Пропозиції щодо умов дозволу"), 2u);
  EXPECT_EQ(count(content(), "CASENUM"), 2u);
  finish();
  BuildingPermit = true;
  startTemplate("dozvil");
  WordWriteConditions();
  EXPECT_NE(content().find("Умови дозволу\nCASENUM CASETEXT\n"), std::string::npos) << content();
  finish();
  BuildingPermit = false;
}


// --- the proposals part, the copy of the description, the information part ---------------

struct ProposalsCase {
  const char* name;
  int hazardClass;
  bool amendment;
  bool newObject;
  // A value above 0 is printed as the number of sites. With 0 the number of site rows is printed,
  // so the same five sites give "3" in the first case and "5" in the second.
  int prplTotal;
  std::vector<std::string> present, absent;
  std::multiset<std::string> captions;  // tables of the part (mode 1)
};

TEST_F(WordChapterTest, ProposalsPartByClassAndObject) {
  const std::vector<ProposalsCase> cases = {
      {"class 2, an amendment, five sites counted 3", 2, true, false, 3,
       {"Пропозиції на внесення змін до існуючого дозволу на викиди", "1. Майданчик 1", "5. Майданчик 5",
        "Кількість виробничих майданчиків: 3", "Опис виробництв (копія розділу 2):\nТехнологічні зв'язки",
        "Заходи щодо здійснення контролю", "Технологічні нормативи"},
       {"Пропозиції на отримання", "Додаткові відомості до пропозицій.\nДодаткові", "PRPLCOUNT"},
       {"Таблиця 2.1:3", "Таблиця 2.1:3", "Таблиця 12.1:3", "Таблиця 13.1:3", "Таблиця 13.2:3", "Таблиця 13.2:3"}},
      {"class 3: the cut ends above the information part", 3, false, false, 0,
       {"Пропозиції на отримання", "Кількість виробничих майданчиків: 5", "Інформація про отримання дозволу"},
       {"Додаткові відомості", "Заходи щодо здійснення контролю"},
       {"Таблиця 2.1:3", "Таблиця 2.1:3", "Таблиця 13.1:3", "Таблиця 13.2:3", "Таблиця 13.2:3"}},
      {"a new object writes its production chapter", 2, false, true, 0,
       {"Пропозиції на отримання", "1. Майданчик 1", "10.1. Цех", "101. Виробництво 101"},
       {"CODE_IND", "TCODE"},
       {"Таблиця 2.1:3", "Таблиця 12.1:3", "Таблиця 13.1:3", "Таблиця 13.2:3", "Таблиця 13.2:3"}},
  };
  // Neither the groups nor the balances have rows, so the tables of the document with data "Сталь"
  // come from the workbooks alone and can be counted by that word.
  industries({{"10.1", "Цех"}});
  productions({{101, "Цех", "", {}}, {205, "Цех", "", {}}});
  groups({});
  sites(5);
  attachExcel();
  // Tables 13.2 are stored per production, with the production's code in the file name. The
  // caption is chosen by single characters: '2' at index 1 means 2.1, '2' at index 2 means 12.1,
  // and '1' at index 4 separates 13.1 from 13.2.
  for (const char* t : {"t2_1.xls", "t12_1.xls", "t13_1.xls", "t13_2(101).xls", "t13_2(205).xls"})
    makeWorkbook(t, std::string("Таблиця ") + (t[1] == '2' ? "2.1" : t[2] == '2' ? "12.1" : t[4] == '1' ? "13.1" : "13.2"));
  ExcelApp.reset();
  for (const ProposalsCase& c : cases) {
    SCOPED_TRACE(c.name);
    hazardClass_ = c.hazardClass;
    numMode_ = 1;
    NewObject = c.newObject;
    rt::ini::IniFile(db_ + "/T6.INI").WriteInteger("PRPL", "prpl_total", c.prplTotal);
    fs::remove(db_ + "/Docs/error.log");
    startTemplate("bases" + std::to_string(c.hazardClass) + (c.newObject ? "n" : ""));
    StartErrorLog();
    // An existing object needs its production chapter written first, as the proposals part copies
    // it. A new object has no such chapter before the part, which writes it itself.
    if (!c.newObject) {
      object("отримання дозволу на викиди");
      WordWriteIntro();
      WordWriteProductions();
    }
    Amendment = c.amendment;
    WordWriteProposals();
    const std::string part = between(c.newObject ? "Пропозиції на" : "Пропозиції на", "для ознайомлення громадськості");
    // The last occurrence of the heading is taken, so that an earlier mention of the same words
    // does not pull other chapters into the checked text.
    const std::string text = content().substr(content().rfind(c.amendment ? "Пропозиції на внесення" : "Пропозиції на отримання"));
    for (const std::string& p : c.present) EXPECT_NE(text.find(p), std::string::npos) << p << "\n" << text;
    for (const std::string& p : c.absent) EXPECT_EQ(text.find(p), std::string::npos) << p << "\n" << text;
    // The document may hold further tables, so at least the listed number is required. Comparing
    // counts and not mere presence makes the doubled entries matter: two tables 13.2 must exist,
    // one for each production.
    std::multiset<std::string> expected = c.captions;
    const std::multiset<std::string> made = tables();
    for (const std::string& t : expected)
      EXPECT_GE(made.count(t), expected.count(t)) << t << " in " << made.size() << " tables";
    // Table 2.1 in the chapter and in the part's copy (a new object: once).
    const size_t expectedTables = (c.newObject ? 1u : 2u) + (c.hazardClass < 3 ? 1u : 0u) + 3u;
    EXPECT_EQ(count(content(), "Сталь"), expectedTables) << text;
    // The part must switch chapter counting back on when it ends, while the skipping of table 10.2
    // stays in force.
    EXPECT_FALSE(NoChapterCount);
    EXPECT_TRUE(SkipTable102);
    EXPECT_EQ(log().ReadInteger("ERRORS", "errors", 0), 0) << readAll(db_ + "/Docs/error.log");
    finish();
    (void)part;
  }
  NewObject = false;
}

// The description is written once, then copied further down under other counters, in all four
// caption modes. Text, tables and the illustration must arrive complete, with nothing but the
// caption changed.
TEST_F(WordChapterTest, CopyOfTheDescriptionArrivesWholeAndRenumbered) {
  industries({{"10.1", "Цех"}}, "схема.png");
  picture("схема.png");
  productions({{101, "Цех", "Котли", {{"Газ", "Тепло"}}}});
  groups({{"Цех", "Котли", {"base"}}});
  attachExcel();
  makeWorkbook("t2_1.xls", "Таблиця 2.1");
  ExcelApp.reset();
  for (int mode : {0, 1, 2, 3}) {
    SCOPED_TRACE(mode);
    numMode_ = mode;
    // Counters for the original chapter: mode 2 captions its table "Таблиця 1", and mode 3
    // captions it "Таблиця 2.1", as the chapter raises ChapterNo from 1 to 2.
    TableNo = 1;
    ChapterNo = 1;
    TableInChapter = 1;
    startTemplate("bases2");
    WordWriteProductions();
    const std::string chapter = between("Технологічні зв'язки", "Викиди від виробництва");
    // In mode 2 a later table "Таблиця 10" stands before the copy's place;
    // the copy's own caption is the one renumbered.
    TableNo = 10;
    // Counters for the copy: in mode 3 its caption must become "Таблиця 13.4". The place of the
    // copy is found by either of two heading texts, and the cursor goes two lines below it.
    ChapterNo = 13;
    TableInChapter = 4;
    ASSERT_TRUE(FindText("Відомості щодо виробничої програми об'єкта\nОпис") || FindText("Опис виробництв (копія"));
    Selection().MoveDown(kWdLine, 2, kWdMove);
    CopyProductionDescription("Генеральний план");
    const std::string text = content();
    const std::string copy = text.substr(text.find("Опис виробництв (копія розділу 2):"));
    std::string expected = chapter;
    // The line end in the search text keeps "Таблиця 1" from also matching the beginning of
    // "Таблиця 10". Modes 0 and 1 change nothing, so there the copy must equal the original.
    if (mode == 2) expected = rt::text::replaceAll(expected, "Таблиця 1\n", "Таблиця 10\n");
    if (mode == 3) expected = rt::text::replaceAll(expected, "Таблиця 2.1\n", "Таблиця 13.4\n");
    EXPECT_NE(copy.find(expected), std::string::npos) << expected << "\n----\n" << copy;
    // The copy's whole text is the description's: from its first line to the
    // empty lines above the next chapter, the caption renumbered.
    const std::string description = trimmed(spanOf(text, "Технологічні зв'язки", "3. Генеральний план", false));
    std::string renumbered = description;
    if (mode == 2) renumbered = rt::text::replaceAll(renumbered, "Таблиця 1\n", "Таблиця 10\n");
    if (mode == 3) renumbered = rt::text::replaceAll(renumbered, "Таблиця 2.1\n", "Таблиця 13.4\n");
    // Stricter than the search above: it also rules out extra text before or after the copied
    // part.
    EXPECT_EQ(trimmed(spanOf(text, "Опис виробництв (копія розділу 2):", "Відомості щодо сировини", true)), renumbered);
    // Only the counter that the mode uses moves on, ready for the next table: TableNo to 11 in
    // mode 2, TableInChapter to 5 in mode 3.
    EXPECT_EQ(TableNo, mode == 2 ? 11 : 10);
    EXPECT_EQ(TableInChapter, mode == 3 ? 5 : 4);
    // The balance table and table 2.1 and the illustration, in the
    // description and in its copy.
    EXPECT_EQ(WordDoc->Tables().Count(), 4);
    WordDoc->Save();
    const std::string xml = rt::office::testing::documentAsFlatXml(db_ + "/Docs/bases2.doc");
    const std::string body = xml.substr(xml.find("<office:body>"));
    // The search text ends before the apostrophe, which XML may write as an entity.
    const std::string xmlDescription = spanOf(body, "Технологічні зв", "Генеральний план", false);
    const std::string xmlCopy = spanOf(body, "(копія розділу 2):", "Відомості щодо сировини", true);
    // The trailing space keeps the pattern from matching longer element names such as
    // "<table:table-cell". Two tables are expected, the balance and table 2.1, and one image.
    for (const char* piece : {"<table:table ", "<draw:image"}) {
      EXPECT_EQ(count(xmlDescription, piece), piece[1] == 't' ? 2u : 1u) << piece;
      EXPECT_EQ(count(xmlCopy, piece), count(xmlDescription, piece)) << piece;
    }
    finish();
  }
}

struct InformationCase {
  const char* name;
  bool newObject;
  // Values for Inc1 to Inc5 in that order, and all five must be given. An empty list stands for a
  // COM.DB without rows.
  std::vector<int> inc;  // empty: no row
  bool refs;             // REF.DB with two rows, else none
  std::vector<std::string> present, absent;
};

// A switch of 0 keeps its part and 1 drops it: with Inc5 = 1 the conditions line is blanked. A
// COM.DB without rows behaves as if the switches were 0. The sources are stored as 2, 1 and must
// be listed by ID.
TEST_F(WordChapterTest, InformationPartBySwitches) {
  const std::vector<InformationCase> cases = {
      {"all switches 0", false, {0, 0, 0, 0, 0}, true,
       {"Опис промислового об'єкта\n\nТехнологічні зв'язки", "Сталь", "1. Умова", "Стислий зміст\nПідсумок для громадськості",
        "1. Перше джерело\n\n2. Друге джерело"},
       {"CASENUM", "RESUME", "REFID"}},
      {"no row, no sources", false, {}, false, {"Технологічні зв'язки", "1. Умова", "Стислий зміст"},
       {"Джерела інформації", "REFID", "Перелік джерел інформації"}},
      {"Inc5 = 1", false, {0, 1, 1, 1, 1}, true, {"(номер, умова):\n\n"}, {"CASENUM", "1. Умова"}},
      {"a new object", true, {0, 0, 0, 0, 0}, true, {"Технологічні зв'язки"}, {"Сталь"}},
  };
  industries({{"10.1", "Цех"}});
  productions({{101, "Цех", "", {}}});
  groups({});
  MakeLayoutTable(dozvil("UmDozV.DB"), "UmDozV.DB",
                  {{{"Code1", N(1)}, {"Code2", N(0)}, {"Code3", N(0)}, {"Code4", N(0)}, {"TextMemo", S(enc("Умова"))}}});
  MakeLayoutTable(dozvil("RESUME.DB"), "RESUME.DB", {{{"RESUM", S(enc("Підсумок для громадськості"))}}});
  attachExcel();
  // The only workbook made here, so "Сталь" in the information part can come from nothing but the
  // copy of table 6.1. A new object must not have it.
  makeWorkbook("t6_1.xls", "Таблиця 6.1");
  ExcelApp.reset();
  for (const InformationCase& c : cases) {
    SCOPED_TRACE(c.name);
    NewObject = c.newObject;
    numMode_ = 1;
    std::vector<NamedRow> com;
    if (!c.inc.empty()) {
      NamedRow row;
      for (int i = 0; i < 5; ++i) row.push_back({"Inc" + std::to_string(i + 1), N(c.inc[static_cast<size_t>(i)])});
      com.push_back(row);
    }
    MakeLayoutTable(dozvil("COM.DB"), "COM.DB", com);
    // The case without sources means a missing file, not an empty table, so the one from the
    // previous case is deleted.
    fs::remove(dozvil("REF.DB"));
    if (c.refs)
      MakeLayoutTable(dozvil("REF.DB"), "REF.DB",
                      {{{"ID", N(2)}, {"NAME", S(enc("Друге джерело"))}}, {{"ID", N(1)}, {"NAME", S(enc("Перше джерело"))}}});
    startTemplate(c.newObject ? "bases2n" : "bases2");
    if (!c.newObject) {
      WordWriteProductions();
    } else {
      ASSERT_TRUE(FindText("Відомості щодо виробничої програми"));
      WordWriteProductions();
    }
    // Puts the cursor at a heading above the information part before the call, so that the search
    // for its lines goes on from there and not from the production chapter.
    ASSERT_TRUE(FindText("Заходи щодо здійснення контролю"));
    WordWriteInformation();
    const std::string text = content();
    // Taken from the last occurrence of the heading, so that the same words in the main chapters
    // cannot satisfy or break the checks.
    const std::string part = text.substr(text.rfind("Інформація про отримання дозволу"));
    for (const std::string& p : c.present) EXPECT_NE(part.find(p), std::string::npos) << p << "\n" << part;
    for (const std::string& p : c.absent) EXPECT_EQ(part.find(p), std::string::npos) << p << "\n" << part;
    EXPECT_TRUE(SkipTable102);
    EXPECT_FALSE(NoChapterCount);
    finish();
  }
  NewObject = false;
}

}  // namespace
}  // namespace docgen
