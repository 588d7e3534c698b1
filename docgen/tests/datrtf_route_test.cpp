// The RTF route over a fixture database: the calculated fields of its data
// sets, the section writers on small templates, and the installed templates
// composed whole (every marker in the order the writers and fields take
// them), read back by unrtf.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/layouts.h"
#include "common/storedtext.h"
#include "common/testing/tables.h"
#include "docgen/datrtf.h"
#include "docgen/tests/unrtf_text.h"
#include "runtime/os/tests/tempdir.h"
#include "runtime/paths/paths.h"
#include "runtime/tables/table.h"
#include "runtime/text/datetime.h"
#include "runtime/text/format.h"

namespace {

namespace fs = std::filesystem;
using common::testing::kNull;
using common::testing::N;
using common::testing::NamedRow;
using common::testing::S;
using docgen::TDataRtf;
using rt::tables::Value;

// Text as a table stores it.
Value St(const std::string& text) { return S(common::EncodeStoredText(text)); }
// The result of encodeDate is dereferenced without a check, so pass real calendar days; 31
// February, for example, has no date to give.
Value D(int y, int m, int d) { return Value::date(*rt::text::encodeDate(y, m, d)); }

// SetUp creates each of these empty from its layout, so a query over a table that a test does not
// fill still opens and finds no rows. A name added here needs a layout that common::GetLayout
// knows.
const char* const kDozvilTables[] = {"OBJ.DB", "PRPL.DB", "OTH.DB",  "DEV.DB",  "IND.DB",   "PRO.DB",    "BAL.DB",
                                     "IEQ.DB", "EQ.DB",   "EQR.DB",  "SZZ.DB",  "EST.DB",   "REF.DB",    "RESUME.DB",
                                     "FILES.DB", "IST.DB", "T9X.DB", "TN.DB",   "UmDozV.DB", "COM.DB",   "TSAME.DB"};

// The escaped form of "*" + name + "*" and of a text.
std::string mk(const std::string& name) { return TDataRtf::RtfEscape("*" + name + "*"); }
// Unlike mk, this adds no asterisks. Output files hold Cyrillic letters as \'xx escapes, so text
// must go through here before it is searched for in raw output bytes.
std::string esc(const std::string& text) { return TDataRtf::RtfEscape(text); }

// A table fragment whose body names it, so that the output shows which
// fragments came in which order.
std::string fragment(const std::string& name) {
  // The first row holds the caption sentinel \'da, which the numbering modes turn into "Таблиця
  // N"; the second holds the name in square brackets. fragments() and ChapterCaptions both search
  // for the exact bytes "\cellx900 ", so a changed cell width must be changed there too.
  return "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Arial;}}\r\n\\trowd\\cellx900 \\'da\\cell\\row\r\n\\trowd\\cellx900 [" +
         name + "]\\cell\\row\r\n}";
}

// The search moves on by one byte after a hit, so overlapping hits would count separately. The
// parts passed by the tests cannot overlap themselves, which makes the result the plain number of
// copies.
std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Gives each test a temporary database and program folder and a composer wired to them. Tests
// change tables through rows(), section numbers through chapters and modes through rtf->Generator,
// then read a single field with value() or a whole document with compose().
class RtfRoute : public ::testing::Test {
 protected:
  // The order matters: the folders must exist before the tables are created in them, and the
  // composer gets its database path before any query of it is opened.
  void SetUp() override {
    // Default format settings are put back first, because expected values such as 15.03.2019
    // depend on the shared date and number formats, which another test may have changed.
    rt::text::setFormatSettings(rt::text::FormatSettings{});
    rt::os::setProgramFolder(dir / "prog/");
    fs::create_directories(db() + "/DOZVIL");
    fs::create_directories(db() + "/TABLES/RTF");
    fs::create_directories(dir / "prog/Template");
    // A test that needs data later writes the same table again through rows().
    for (const char* t : kDozvilTables)
      rt::tables::Table::create(db() + "/DOZVIL/" + t, common::GetLayout(t).fieldDefs());
    rtf = std::make_unique<TDataRtf>();
    rtf->Generator.DBPath = db();
    rtf->Generator.ObjHazardClass = 2;
    // The lookup reads chapters at call time, so a test may change the map after SetUp. A code
    // that is not in the map gives empty text, which keeps the section but prints no number; the
    // text "0" is what drops a section.
    rtf->Generator.SectionNumber = [this](const std::string& code) {
      auto it = chapters.find(code);
      return it == chapters.end() ? std::string() : it->second;
    };
  }
  std::string db() const { return dir / "DB"; }
  // Writes the table anew with just these rows. The tests rely on this: CalculatedFields writes
  // OBJ.DB once per region and expects the first row to be the latest one.
  void rows(const std::string& table, const std::vector<NamedRow>& r) {
    common::testing::MakeLayoutTable(db() + "/DOZVIL/" + table, table, r);
  }
  void putFragment(const std::string& name) { dir.put("DB/TABLES/RTF/" + name + ".rtf", fragment(name)); }
  // A template written as the build writes ours: UTF-8 text escaped.
  void putTemplate(const std::string& name, const std::string& utf8) {
    // RtfEscape leaves backslashes and braces alone, so a template text may contain RTF commands,
    // and its *...* markers come out in the same bytes that the composer searches for.
    dir.put("prog/Template/" + name + ".rtf", "{\\rtf1\\ansi\\ansicpg1251 " + esc(utf8) + "}");
  }
  // Composes the template with the writers and gives the output.
  std::string compose(const std::string& name, const std::function<void()>& writers) {
    // With an empty output name the document takes the template's name, so the result is read from
    // Docs under the same name. The check is an EXPECT because ASSERT macros cannot be used in a
    // function that returns a value.
    rtf->PreparePaths(name, "");
    EXPECT_TRUE(rtf->OpenOutput());
    writers();
    // Closing copies the part of the template after the last marker and finishes the file, so it
    // has to come before the output is read.
    rtf->CloseDocument();
    return dir.get("DB/Docs/" + name + ".rtf");
  }
  // The fragment names in the output, in order.
  static std::vector<std::string> fragments(const std::string& out) {
    std::vector<std::string> names;
    for (std::size_t at = out.find("\\cellx900 ["); at != std::string::npos; at = out.find("\\cellx900 [", at + 1)) {
      // 11 is the length of "\cellx900 [": nine bytes for the command, one space and the bracket.
      // The name runs to the next "]"; round brackets, as in t9_1(12), are part of it.
      const std::size_t from = at + 11;
      names.push_back(out.substr(from, out.find(']', from) - from));
    }
    return names;
  }
  // A field of the first row of a reopened data set, decoded.
  std::string value(rt::data::Query& q, const char* field) {
    // Reopening makes the query read the table as the test last wrote it. "(no row)" keeps an
    // empty result apart from an empty field, and the query is closed again so that the table can
    // be rewritten afterwards.
    rtf->Reopen(q);
    std::string v = q.Eof() ? "(no row)" : common::DecodeStoredText(q.FieldByName(field).AsString());
    q.Close();
    return v;
  }

  TempDir dir;
  std::unique_ptr<TDataRtf> rtf;
  std::map<std::string, std::string> chapters;
};

// --- calculated fields ----------------------------------------------------------------

TEST_F(RtfRoute, CalculatedFields) {
  // The site's address has its own street and house, so the later checks can tell an address built
  // from PRPL.DB from one built from OBJ.DB.
  rows("PRPL.DB", {{{"PROMPL", N(1)}, {"ZIP", N(1001)}, {"REGION", St("Київська область")}, {"TOWN", St("Київ")},
                    {"STREET", St("вул. Хрещатик")}, {"HOUSE", St("1")}}});
  // The region names are inflected for use inside a sentence: "-ська область" becomes "-ській
  // області", while the two cities and the autonomous republic have forms of their own. An empty
  // region stays empty.
  struct Region {
    const char* stored;
    const char* locative;
  } regions[] = {
      {"Київська область", "Київській області"},
      {"Місто Київ", "м. Києва"},
      {"Автономна Республіка Крим", "Автономної Республіки Крим"},
      {"м. Севастополь", "м. Севастополя"},
      {"Житомирська область", "Житомирській області"},
      {"Донецька область", "Донецькій області"},
      {"Запорізька область", "Запорізькій області"},
      {"", ""},
  };
  // The introduction and the application calculate OBLAST in separate queries, so both are checked
  // for the same stored region.
  for (const Region& r : regions) {
    rows("OBJ.DB", {{{"NAME_OBJ", St("ТОВ Світанок")}, {"REGION", St(r.stored)}}});
    EXPECT_EQ(value(rtf->QueryIntroDozvil, "OBLAST"), r.locative) << r.stored;
    EXPECT_EQ(value(rtf->QueryZayava, "OBLAST"), r.locative) << r.stored;
  }

  // Addresses: the postal code with five digits everywhere, empty parts
  // left out, the office after a comma.
  rows("OBJ.DB", {{{"NAME_OBJ", St("ТОВ Світанок")}, {"P_INDEX", N(1001)}, {"REGION", St("Київська область")},
                   {"NAME_CITY", St("Київ")}, {"STREET", St("вул. Лісова")}, {"HOUSE", St("5")}, {"OFFICE", St("12")},
                   {"REG_N_R", N(17)}, {"DATE_R", D(2019, 3, 15)}, {"DATE_R_END", D(2026, 3, 15)},
                   {"DOZVILTARGET", St("внесення змін до існуючого дозволу на викиди")}}});
  // P_INDEX is stored as the number 1001 and must print as 01001. The parts follow in the order
  // country, region, town, street, house, office.
  const std::string objAddress = "01001 Україна, Київська область, Київ, вул. Лісова, 5, 12";
  EXPECT_EQ(value(rtf->QueryIntroBases, "_FULL_ADDR"), objAddress);
  EXPECT_EQ(value(rtf->QueryIntroDozvil, "_FULL_ADDR4"), objAddress);
  // The street and house here are the site's (вул. Хрещатик, 1), not the entity's. The site row
  // has no office, so the address ends at the house without a trailing comma.
  EXPECT_EQ(value(rtf->QueryIntroDozvil, "_FULL_ADDR2"), "01001 Україна, Київська область, Київ, вул. Хрещатик, 1");
  EXPECT_EQ(value(rtf->QueryPrPl, "_FULL_ADDR"), "01001 Україна, Київська область, Київ, вул. Хрещатик, 1");
  EXPECT_EQ(value(rtf->QueryIntroBases, "ATTRIB"), "№ 17 від 15.03.2019 до 15.03.2026");
  // The target is cut before the word "дозволу": "внесення змін до існуючого дозволу на викиди"
  // leaves "внесення змін до існуючого". With "отримання дозволу ..." further down, one word is
  // left.
  EXPECT_EQ(value(rtf->QueryIntroProposal, "_PROTARG"), "внесення змін до існуючого");
  // The number of sites: T6.INI's, else the sites counted (the writer opens
  // QueryPrPl first).
  rtf->Reopen(rtf->QueryPrPl);
  // There is no T6.INI yet, so the one row of PRPL.DB is counted. Once the file says prpl_total=3,
  // that number wins over the single row.
  EXPECT_EQ(value(rtf->QueryIntroBases, "PRPLC"), "1");
  dir.put("DB/T6.INI", "[PRPL]\r\nprpl_total=3\r\n");
  EXPECT_EQ(value(rtf->QueryIntroBases, "PRPLC"), "3");
  rtf->QueryPrPl.Close();
  // Classes 1 to 3 give their ordinal in the genitive, and 0 gives the same text as class 3. The
  // first element is spelled std::pair so that the type of the braced list can be deduced.
  for (auto [cls, text] : {std::pair{0, "третьої"}, {1, "першої"}, {2, "другої"}, {3, "третьої"}}) {
    rtf->Generator.ObjHazardClass = cls;
    EXPECT_EQ(value(rtf->QueryIntroBases, "HAZARD"), text) << cls;
  }

  rows("OBJ.DB", {{{"NAME_OBJ", St("ТОВ Світанок")}, {"DATE_R", D(2019, 3, 15)},
                   {"DOZVILTARGET", St("отримання дозволу на викиди для існуючого об’єкта")}}});
  // Without a number and an end date those parts go, but the space before "від" stays. In the same
  // way an address without any parts keeps the country with the separators around it.
  EXPECT_EQ(value(rtf->QueryIntroBases, "ATTRIB"), " від 15.03.2019");
  EXPECT_EQ(value(rtf->QueryIntroBases, "_FULL_ADDR"), " Україна, ");
  EXPECT_EQ(value(rtf->QueryIntroProposal, "_PROTARG"), "отримання");

  // Capacities, balances and regimes.
  rows("IEQ.DB", {{{"NAME_IND", St("Енергетика")}, {"EQGROUP", St("Котли")}}});
  // The three powers cover three outcomes: a value with its label, a zero and a value whose label
  // starts with a comma because it continues the line.
  rows("EQ.DB", {{{"EQGROUP", St("Котли")}, {"PRPOW", N(100)}, {"FACTPOW", N(0)}, {"RESPOW", N(20)},
                  {"POWUNIT", St("т")}, {"POWUNIT2", St("рік")}}});
  // The table holds encoded text, so the parameter has to be encoded too; plain text would match
  // no row.
  rtf->QueryEqR.ParamByName("NAME_IND").SetAsString(common::EncodeStoredText("Енергетика"));
  EXPECT_EQ(value(rtf->QueryEqR, "PRPOWER"), "проектна - 100 т/рік");
  // A zero power drops the label and the number but leaves the space and the unit, "т" and "рік"
  // joined by a slash.
  EXPECT_EQ(value(rtf->QueryEqR, "FACTPOWER"), " т/рік");
  EXPECT_EQ(value(rtf->QueryEqR, "RESPOWER"), ", резервна - 20 т/рік");

  rows("PRO.DB", {{{"CODE_PRO", S("1")}, {"TCODE", N(1)}, {"INDUST", St("Енергетика")}, {"BALOPER", St("Спалювання")},
                   {"BALUNIT", St("т")}},
                  {{"CODE_PRO", S("2")}, {"TCODE", N(2)}, {"INDUST", St("Енергетика")}}});
  rows("BAL.DB", {{{"CODE_PRO", S("1")}, {"MATIN", St("Газ")}, {"QUANIN", N(5)}}});
  rtf->QueryTehop.ParamByName("NAME_IND").SetAsString(common::EncodeStoredText("Енергетика"));
  rtf->Reopen(rtf->QueryTehop);
  // Stops here if a process is missing, since the following lines step from the first record to
  // the second and read both.
  ASSERT_EQ(rtf->QueryTehop.RecordCount(), 2);
  EXPECT_EQ(common::DecodeStoredText(rtf->QueryTehop.FieldByName("BALANCE").AsString()),
            "Матеріальний баланс: Спалювання (т)");
  rtf->QueryTehop.Next();
  // The second process has no row in BAL.DB, so its BALC is 0 and its BALANCE heading is empty.
  // The first has one row and gets the heading with its operation and unit.
  EXPECT_EQ(rtf->QueryTehop.FieldByName("BALC").AsString(), "0");
  EXPECT_EQ(rtf->QueryTehop.FieldByName("BALANCE").AsString(), "");
  rtf->QueryTehop.Close();

  rows("EQR.DB", {{{"EQGROUP", St("Котли")}, {"RTYPE", S("averageWinter")}}});
  rtf->QueryEqReg.ParamByName("EQGROUP").SetAsString(common::EncodeStoredText("Котли"));
  const std::string winter = value(rtf->QueryEqReg, "_TYPE");
  EXPECT_EQ(winter, "Cередній розрахунковий режим, зима");
  // Checks the first byte: a Cyrillic "С" would begin with a UTF-8 lead byte instead. A search
  // typed with the Cyrillic letter would therefore not find this text.
  EXPECT_EQ(winter[0], 'C');  // the Latin letter

  // Condition numbers in both documents.
  rows("UmDozV.DB", {{{"Code1", N(1)}, {"Code2", N(0)}, {"Code3", N(0)}, {"Code4", S("")}},
                     {{"Code1", N(3)}, {"Code2", N(0)}, {"Code3", N(0)}, {"Code4", S("0")}},
                     {{"Code1", N(3)}, {"Code2", N(2)}, {"Code3", N(0)}, {"Code4", S("")}},
                     {{"Code1", N(3)}, {"Code2", N(2)}, {"Code3", N(1)}, {"Code4", St("а")}}});
  // A number is built from Code1 to Code4 and leaves out parts that are 0 or empty: 3, 2, 0 gives
  // "3.2.", and 3, 2, 1, "а" gives "3.2.1.а)". The permit, kind 1, puts "2." in front of each.
  for (auto [kind, expected] : {std::pair{0, "1. 3. 3.2. 3.2.1.а)"}, {1, "2.1. 2.3. 2.3.2. 2.3.2.1.а)"}}) {
    rtf->DocKind = kind;
    rtf->Reopen(rtf->QueryCond);
    std::string numbers;
    for (; !rtf->QueryCond.Eof(); rtf->QueryCond.Next())
      numbers += (numbers.empty() ? "" : " ") + common::DecodeStoredText(rtf->QueryCond.FieldByName("TotalNum").AsString());
    rtf->QueryCond.Close();
    EXPECT_EQ(numbers, expected);
  }
}

TEST_F(RtfRoute, ConditionReferences) {
  // A reference in square brackets is cut from the text and names a table: the first number gives
  // the file and the source stays in brackets, so "[Т.9.1(12)]" gives t9_T(12) and "[Т.12.1]"
  // gives t12_T. "[див. додаток]" is cut but names none. A reference at the very start stays in
  // the text and still names its table.
  struct Case {
    const char* text;
    const char* kept;
    const char* tab;
  } cases[] = {
      {"Викиди не перевищують [Т.9.1(12)]", "Викиди не перевищують ", "t9_T(12)"},
      {"Умова [т.9.2(7)]", "Умова ", "t9_T(7)"},
      {"Контроль [Т.12.1]", "Контроль ", "t12_T"},
      {"Дужка [без кінця", "Дужка [без кінця", ""},
      {"Без посилання", "Без посилання", ""},
      {"Інше [див. додаток]", "Інше ", ""},
      {"[Т.9.1(3)]", "[Т.9.1(3)]", "t9_T(3)"},
  };
  for (const Case& c : cases) {
    const TDataRtf::ConditionReference r = TDataRtf::ReadConditionReference(c.text);
    EXPECT_EQ(r.Text, c.kept) << c.text;
    EXPECT_EQ(r.Tab, c.tab) << c.text;
  }
}

// --- writers on small templates --------------------------------------------------------

// Three main sources give their tables 9.1 in source order; the others
// their tables 9.2 (of the representative sources when grouped).
TEST_F(RtfRoute, TablesOfTheSourcesInSourceOrder) {
  // The rows are out of order on purpose, and 12 shows that sources sort as numbers, since as text
  // it would come before 3. Source 1 has a Latin "O" in BASE_IST and still counts as a main
  // source. Source 7 differs in TYPE_IST and must get no table.
  rows("IST.DB", {{{"ISTOCHN", N(3)}, {"TYPE_IST", S("О")}, {"BASE_IST", S("О")}},
                  {{"ISTOCHN", N(1)}, {"TYPE_IST", S("О")}, {"BASE_IST", S("O")}},
                  {{"ISTOCHN", N(12)}, {"TYPE_IST", S("О")}, {"BASE_IST", S("О")}},
                  {{"ISTOCHN", N(5)}, {"TYPE_IST", S("О")}, {"BASE_IST", S("Н")}},
                  {{"ISTOCHN", N(6)}, {"TYPE_IST", S("О")}, {"BASE_IST", S("Н")}},
                  {{"ISTOCHN", N(7)}, {"TYPE_IST", S("Н")}, {"BASE_IST", S("Н")}}});
  std::vector<NamedRow> t9x;
  // Source 12 has two rows here but must give its table once.
  for (int s : {1, 3, 5, 6, 7, 12, 12}) t9x.push_back({{"ISTOCHN", N(s)}, {"SUBST", N(301)}});
  rows("T9X.DB", t9x);
  // Sources 5 and 6 share the representative 5, so mode 1 prints t9_2(5) for both, while mode 0
  // prints a table for each.
  rows("TSAME.DB", {{{"ISTOCHN", N(5)}, {"ISTOCHN_BASE", N(5)}}, {{"ISTOCHN", N(6)}, {"ISTOCHN_BASE", N(5)}}});
  // Source 7 has a fragment too, so its absence from the output comes from the choice of sources
  // and not from a missing file.
  for (const char* n : {"t9_1(1)", "t9_1(3)", "t9_1(12)", "t9_2(5)", "t9_2(6)", "t9_2(7)"}) putFragment(n);
  putTemplate("p", "*ТАБЛИЦІ ПРОПОЗИЦІЙ ПО ОСНОВНИМ ДЖЕРЕЛАМ* | *ТАБЛИЦІ ПРОПОЗИЦІЙ ПО ІНШИМ ДЖЕРЕЛАМ*");
  for (int mode : {0, 1}) {
    rtf->Generator.T92SMode = mode;
    const std::string out = compose("p", [&] {
      rtf->WriteTables91();
      rtf->WriteTables92();
    });
    const std::vector<std::string> expected =
        mode == 0 ? std::vector<std::string>{"t9_1(1)", "t9_1(3)", "t9_1(12)", "t9_2(5)", "t9_2(6)"}
                  : std::vector<std::string>{"t9_1(1)", "t9_1(3)", "t9_1(12)", "t9_2(5)"};
    EXPECT_EQ(fragments(out), expected) << mode;
    // An asterisk followed by a hex escape is the start of a marker with a Cyrillic name. Finding
    // none means that both markers were consumed.
    EXPECT_EQ(out.find("*\\'"), std::string::npos);
  }
}

// The technological-standard tables by TNMode and TNUMode: after table 8.1,
// after the tables 9.2 (the TN.DB pairs), after table 12.1, or after the
// conditions that name them.
TEST_F(RtfRoute, TechnologicalStandardTablesByMode) {
  rows("IST.DB", {{{"ISTOCHN", N(7)}, {"TYPE_IST", S("О")}, {"BASE_IST", S("Н")}}});
  rows("T9X.DB", {{{"ISTOCHN", N(7)}, {"SUBST", N(301)}}});
  // The pair of source 7 and code 0001 names the fragment t9_T(7.0001), while the condition that
  // refers to table 9.2 asks for t9_T(7). The two names show which route inserted the table.
  rows("TN.DB", {{{"ISTOCHN", N(7)}, {"CODE_PUS", S("0001")}, {"SUBST", N(301)}}});
  rows("UmDozV.DB", {{{"Code1", N(1)}, {"Code2", N(0)}, {"Code3", N(0)}, {"TextMemo", St("Викиди [т.9.2(7)]")}},
                     {{"Code1", N(2)}, {"Code2", N(0)}, {"Code3", N(0)}, {"TextMemo", St("Контроль [Т.12.1]")}},
                     {{"Code1", N(3)}, {"Code2", N(0)}, {"Code3", N(0)}, {"TextMemo", St("Дужка [без кінця")}}});
  // All fragments exist in all cases, so the modes alone decide what appears.
  for (const char* n : {"t8_1", "t8_11", "t9_2(7)", "t9_T(7.0001)", "t9_T(7)", "t12_1", "t12_T"}) putFragment(n);
  putTemplate("tn", "*ТАБЛИЦЯ ВІДПОВІДНОСТІ НОРМАТИВАМ* | *ТАБЛИЦІ ПРОПОЗИЦІЙ ПО ІНШИМ ДЖЕРЕЛАМ* | "
                    "*УМОВА*<*ПУНКТ* *ТЕКСТ*>*УМОВА* | *ТАБЛИЦЯ ЗАХОДІВ ПО КОНТРОЛЮ*");
  // With TNMode 0 no technological table appears, whatever TNUMode is. With TNMode 1, t8_11 always
  // follows t8_1; TNUMode 0 puts the other two after t9_2(7) and t12_1, and TNUMode 1 puts them
  // after their conditions, so t12_T comes before t12_1.
  struct Case {
    int tn, tnu;
    std::vector<std::string> fragments;
  } cases[] = {
      {0, 0, {"t8_1", "t9_2(7)", "t12_1"}},
      {0, 1, {"t8_1", "t9_2(7)", "t12_1"}},
      {1, 0, {"t8_1", "t8_11", "t9_2(7)", "t9_T(7.0001)", "t12_1", "t12_T"}},
      {1, 1, {"t8_1", "t8_11", "t9_2(7)", "t9_T(7)", "t12_T", "t12_1"}},
  };
  for (const Case& c : cases) {
    rtf->Generator.TNMode = c.tn;
    rtf->Generator.TNUMode = c.tnu;
    // The writers run in the order of the markers in the template, because the composer's position
    // only moves forward.
    const std::string out = compose("tn", [&] {
      rtf->WriteCompliance();
      rtf->WriteTables92();
      rtf->WritePermitConditions();
      rtf->WriteControl();
    });
    EXPECT_EQ(fragments(out), c.fragments) << c.tn << " " << c.tnu;
    // The references leave the texts; a "[" without "]" stays.
    EXPECT_NE(out.find(esc("<1. Викиди ")), std::string::npos) << out;
    // The closing ">" is not part of this search, because with both modes at 1 a table stands
    // between the text and it. The third condition names no table, so there the whole record can
    // be compared.
    EXPECT_NE(out.find(esc("><2. Контроль ")), std::string::npos);
    EXPECT_NE(out.find(esc("><3. Дужка [без кінця>")), std::string::npos);
  }
}

// In the chain of tables 6.x a missing marker ends the chain.
TEST_F(RtfRoute, EmissionTablesStopAtAMissingMarker) {
  // All six fragments exist but the template has five markers. The chain does not find the one it
  // needs after t6_3 and stops, so the later markers remain in the output although their fragments
  // are there.
  for (const char* n : {"t6_1", "t6_2", "t6_3", "t6_4", "t6_5", "t6_6"}) putFragment(n);
  putTemplate("v", "*ТАБЛИЦЯ РЕЧОВИН* *ТАБЛИЦЯ ДЖЕРЕЛ ВИКИДІВ* *ТАБЛИЦЯ ВИКИДІВ ОБЛАДНАННЯ* "
                   "*ТАБЛИЦЯ ЗАЛПОВИХ ВИКИДІВ* *ТАБЛИЦЯ НЕОРГАНІЗОВАНИХ ДЖЕРЕЛ*");
  const std::string out = compose("v", [&] { rtf->WriteEmissions(); });
  EXPECT_EQ(fragments(out), (std::vector<std::string>{"t6_1", "t6_2", "t6_3"}));
  EXPECT_NE(out.find(mk("ТАБЛИЦЯ ЗАЛПОВИХ ВИКИДІВ")), std::string::npos);
}

// --- the installed templates ---------------------------------------------------------------

// A database in which every data set of the documents has a row, and every
// fragment the documents insert.
class InstalledTemplates : public RtfRoute {
 protected:
  void SetUp() override {
    RtfRoute::SetUp();
    for (const char* t : {"bases", "dozvil", "zayava"}) {
      // The templates are taken from the build tree, so they must be built before these tests run.
      // If one is absent, the ASSERT ends the set-up.
      const std::string built = std::string(TARSA_BINARY_DIR) + "/dist/TEMPLATE/" + t + ".rtf";
      ASSERT_TRUE(fs::exists(built)) << built;
      fs::copy_file(built, dir / ("prog/Template/" + std::string(t) + ".rtf"));
    }
    rows("OBJ.DB", {{{"NAME_OBJ", St("ТОВ Світанок")}, {"DIRECTOR", St("Петренко Іван")}, {"EDRPOU", S("12345678")},
                     {"REGION", St("Київська область")}, {"REG_N_R", N(17)}, {"DATE_R", D(2019, 3, 15)},
                     {"DATE_R_END", D(2026, 3, 15)}, {"TEL", S("044-1")}}});
    rows("PRPL.DB", {{{"PROMPL", N(1)}, {"NAME_PR_PL", St("Майданчик Північний")}, {"TEL", S("044-2")}}});
    rows("OTH.DB", {{{"NAME", St("Сусід")}, {"TYPE", S("N")}}, {{"NAME", St("Орендар")}, {"TYPE", S("O")}},
                    {{"NAME", St("Постачальник")}, {"TYPE", S("T")}}});
    rows("DEV.DB", {{{"NAME", St("Розробник ТОВ")}}});
    rows("IND.DB", {{{"CODE_IND", S("35")}, {"NAME_IND", St("Енергетика")}, {"ILLFILE", S("ill.jpg")}}});
    rows("PRO.DB", {{{"CODE_PRO", S("1")}, {"TCODE", N(1)}, {"TNAME", St("Котельня")}, {"INDUST", St("Енергетика")}}});
    rows("BAL.DB", {{{"CODE_PRO", S("1")}, {"MATIN", St("Газ")}}});
    rows("IEQ.DB", {{{"NAME_IND", St("Енергетика")}, {"EQGROUP", St("Котли")}}});
    rows("EQ.DB", {{{"EQGROUP", St("Котли")}, {"PRPOW", N(2)}}});
    rows("EQR.DB", {{{"EQGROUP", St("Котли")}, {"RTYPE", S("base")}}});
    rows("SZZ.DB", {{{"CLASS", N(4)}, {"SIZESZZ", N(100)}}});
    rows("EST.DB", {{{"PERIOD", N(-1)}, {"COMMENT", St("Перевищень немає")}}});
    rows("REF.DB", {{{"ID", N(1)}, {"NAME", St("Закон України")}}});
    rows("RESUME.DB", {{{"RESUM", St("Резюме для людей")}}});
    rows("FILES.DB", {{{"GENPLAN", S("plan.jpg")}, {"KARTA", S("karta.bmp")}}});
    // Source 1 is a main source and source 2 is not, which is why the fragments below are named
    // t9_1(1) and t9_2(2).
    rows("IST.DB", {{{"ISTOCHN", N(1)}, {"TYPE_IST", S("О")}, {"BASE_IST", S("О")}},
                    {{"ISTOCHN", N(2)}, {"TYPE_IST", S("О")}, {"BASE_IST", S("Н")}}});
    rows("T9X.DB", {{{"ISTOCHN", N(1)}}, {{"ISTOCHN", N(2)}}});
    rows("UmDozV.DB", {{{"Code1", N(1)}, {"Code2", N(0)}, {"Code3", N(0)}, {"TextMemo", St("Дотримуватись норм")}}});
    rows("COM.DB", {{{"Inc1", N(0)}}});
    for (const char* n : {"title", "t2_1", "t4_1", "t4_2", "t5_1", "t5_2", "t5_3", "t6_1", "t6_2", "t6_3", "t6_4",
                          "t6_5", "t6_6", "t7_1", "t8_1", "t8_11", "t9_1(1)", "t9_2(2)", "t10_1", "t10_2", "t11_1",
                          "t12_1", "t12_T", "t13_1", "t13_2(1)"})
      putFragment(n);
    // Pictures are looked up by file name without the extension: plan.jpg in FILES.DB leads to
    // plan.rtf. The part from the first \par on is inserted, so the leading "x" is not.
    for (const char* p : {"plan", "karta", "ill"})
      dir.put(std::string("DB/TABLES/RTF/") + p + ".rtf", std::string("{\\rtf1 x\\par {\\pict [") + p + "]}}");
    rtf->Generator.TNMode = 1;
    rtf->Generator.TNUMode = 0;
    // The size is read before the new key is inserted, so INT gets 1, PRD 16, PUB 17 and INF 18,
    // the numbers that the headings are checked for. Subsections such as PRD_PRP are not in the
    // map; they get empty text and are printed without a number.
    for (const char* code : {"INT", "PRO", "GEN", "SZZ", "MAT", "GEO", "POL", "VIB", "EST", "BST", "CMP", "PRP", "MER",
                             "APK", "CTR", "PRD", "PUB", "INF"})
      chapters[code] = std::to_string(chapters.size() + 1);
  }
  // A document composed as its run composes it (the conversion stages and
  // the offer to open it are the office's part).
  std::string build(int kind, const std::string& out) {
    rtf->DocKind = kind;
    // The names and the compose functions are both indexed by DocKind (0 bases, 1 permit, 2
    // application), so the two arrays must keep the same order.
    const char* names[] = {"bases", "dozvil", "zayava"};
    rtf->PreparePaths(names[kind], out);
    bool (TDataRtf::*compose[])() = {&TDataRtf::ComposeBases, &TDataRtf::ComposePermit, &TDataRtf::ComposeApplication};
    EXPECT_TRUE((rtf.get()->*compose[kind])());
    return dir.get("DB/Docs/" + out + ".rtf");
  }
};

std::string unrtfText(const std::string& path) { return docgen::testing::unrtfText(UNRTF_EXE, path); }

// Every section ticked: every fragment goes in as often as the parts that
// print it, every field is filled, no marker is left.
TEST_F(InstalledTemplates, ComposeWholeWithNoMarkerLeft) {
  const std::string bases = build(0, "bases2");
  EXPECT_EQ(bases.find("*\\'"), std::string::npos) << "a marker is left";
  const std::vector<std::string> f = fragments(bases);
  // Copies are counted in the list of whole names, so t9_1(1) is not confused with a longer name
  // that contains it.
  auto times = [&](const std::string& name) { return std::count(f.begin(), f.end(), name); };
  EXPECT_EQ(times("title"), 1);
  EXPECT_EQ(times("t2_1"), 3);      // PRO, PRD_PRO, PUB_PRO
  EXPECT_EQ(times("t4_1"), 2);      // MAT, PRD_MAT
  EXPECT_EQ(times("t6_6"), 2);      // VIB, PUB_VIB
  EXPECT_EQ(times("t8_11"), 2);     // CMP, PRD_CMP
  EXPECT_EQ(times("t9_1(1)"), 3);   // PRP, PRD_PRP, PUB_PRP
  EXPECT_EQ(times("t9_2(2)"), 3);
  EXPECT_EQ(times("t10_2"), 3);     // MER, PRD_MER, PUB_MER
  EXPECT_EQ(times("t11_1"), 1);
  EXPECT_EQ(times("t12_T"), 2);     // CTR, PRD_CTR
  EXPECT_EQ(times("t13_2(1)"), 1);
  EXPECT_EQ(count(bases, "{\\pict [plan]}"), 1u);
  EXPECT_EQ(count(bases, "{\\pict [karta]}"), 1u);
  EXPECT_EQ(count(bases, "{\\pict [ill]}"), 3u);
  // Read back as plain text, the document shows what a reader sees, with the escapes decoded. The
  // expected parts tie to the fixture: "1 ВСТУПНА" is chapter INT and "другої групи" is hazard
  // class 2.
  const std::string text = unrtfText(dir / "DB/Docs/bases2.rtf");
  for (const char* part : {"1 ВСТУПНА ЧАСТИНА", "ТОВ Світанок", "№ 17 від 15.03.2019 до 15.03.2026", "другої групи",
                           "Майданчик Північний", "Сусід", "Орендар", "Постачальник", "Розробник ТОВ", "Котельня",
                           "Газ", "проектна - 2", "Базовий (максимальний) режим", "Перевищень немає", "1. Дотримуватись норм",
                           "16 ПРОПОЗИЦІЇ ДЛЯ ОТРИМАННЯ ДОЗВОЛУ", "Резюме для людей", "1. Закон України",
                           "18 ДЖЕРЕЛА ІНФОРМАЦІЇ"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
  // Stricter than the search in the raw bytes: it also catches markers whose names do not start
  // with a Cyrillic letter.
  EXPECT_EQ(text.find('*'), std::string::npos);

  const std::string permit = build(1, "dozvil");
  EXPECT_EQ(permit.find("*\\'"), std::string::npos) << "a marker is left";
  // The full list is compared here, so both the order and the single copy of each table are fixed.
  EXPECT_EQ(fragments(permit),
            (std::vector<std::string>{"t9_1(1)", "t9_2(2)", "t10_1", "t10_2", "t12_1", "t12_T"}));
  const std::string permitText = unrtfText(dir / "DB/Docs/dozvil.rtf");
  for (const char* part : {"ТОВ Світанок", "Петренко Іван", "Київській області", "2.1. Дотримуватись норм"})
    EXPECT_NE(permitText.find(part), std::string::npos) << part;
  EXPECT_EQ(count(permitText, "Україна, Київська область"), 3u);  // the entity's three addresses

  const std::string application = build(2, "zayava");
  EXPECT_EQ(application.find("*\\'"), std::string::npos);
  const std::string applicationText = unrtfText(dir / "DB/Docs/zayava.rtf");
  for (const char* part : {"Київській області", "ТОВ Світанок", "12345678", "Петренко Іван", "044-1"})
    EXPECT_NE(applicationText.find(part), std::string::npos) << part;
}

// Unticked parts go with their headings: the proposals of PRD or of PUB
// independently; an unticked main section leaves its copies in place.
TEST_F(InstalledTemplates, UntickedPartsAreLeftOut) {
  // proposalCopies counts t9_2(2), printed under PRP, PRD_PRP and PUB_PRP; emissionCopies counts
  // t6_1, printed under VIB and PUB_VIB. Dropping PUB removes the copy inside it from both counts,
  // giving 2 and 1, while dropping VIB removes just its own.
  struct Case {
    const char* what;
    std::map<std::string, std::string> changes;
    int proposalCopies;
    int emissionCopies;
  } cases[] = {
      {"PRD_PRP unticked", {{"PRD_PRP", "0"}}, 2, 2},
      {"PUB_PRP unticked", {{"PUB_PRP", "0"}}, 2, 2},
      {"both", {{"PRD_PRP", "0"}, {"PUB_PRP", "0"}}, 1, 2},
      {"VIB unticked, PUB_VIB not", {{"VIB", "0"}}, 3, 1},
      {"PUB unticked", {{"PUB", "0"}}, 2, 1},
  };
  // Each case starts again from this copy, so that the changes of one case do not add up with
  // those of the next.
  const auto all = chapters;
  for (const Case& c : cases) {
    chapters = all;
    for (const auto& [code, text] : c.changes) chapters[code] = text;
    const std::string bases = build(0, "bases2");
    const std::vector<std::string> f = fragments(bases);
    EXPECT_EQ(std::count(f.begin(), f.end(), "t9_2(2)"), c.proposalCopies) << c.what;
    EXPECT_EQ(std::count(f.begin(), f.end(), "t6_1"), c.emissionCopies) << c.what;
    EXPECT_EQ(bases.find("*\\'"), std::string::npos) << c.what;
  }
}

// Caption mode 3: the permit's tables under its chapters 3 to 5 whatever the
// template says; a new object numbers the tables of its proposals from
// chapter 1 again.
TEST_F(InstalledTemplates, ChapterCaptions) {
  rtf->Generator.NumMode = 3;
  const std::string permit = build(1, "dozvil");
  std::string captions;
  for (std::size_t at = permit.find("\\cellx900 " + esc("Таблиця ")); at != std::string::npos;
       at = permit.find("\\cellx900 " + esc("Таблиця "), at + 1)) {
    // 10 skips "\cellx900 " and the rest skips the escaped word, so what is collected is the bare
    // number up to the end of the cell.
    const std::size_t from = at + 10 + esc("Таблиця ").size();
    captions += (captions.empty() ? "" : " ") + permit.substr(from, permit.find("\\cell", from) - from);
  }
  // Two tables stand under each chapter, and the second number starts again at 1 when the chapter
  // changes.
  EXPECT_EQ(captions, "3.1 3.2 4.1 4.2 5.1 5.2");

  // The word "новоствореного" in the permit target is what sets NewObject when the paths are
  // prepared.
  rows("OBJ.DB", {{{"NAME_OBJ", St("ТОВ Світанок")},
                   {"DOZVILTARGET", St("отримання дозволу на викиди для новоствореного об’єкта")}}});
  // Dropping the sections before PRD lets the production part be chapter 1, which is the number
  // expected in the caption.
  for (const char* code : {"INT", "PRO", "GEN", "SZZ", "MAT", "GEO", "POL", "VIB", "EST", "BST", "CMP", "PRP", "MER",
                           "APK", "CTR"})
    chapters[code] = "0";
  chapters["PRD"] = "1";
  chapters["PUB"] = "2";
  chapters["INF"] = "3";
  const std::string bases = build(0, "bases2");
  EXPECT_EQ(rtf->NewObject, 1);
  // The first table of the proposals (table 2.1 of their production part).
  const std::size_t proposals = bases.find(esc("ПРОПОЗИЦІЇ ДЛЯ ОТРИМАННЯ ДОЗВОЛУ"));
  // Without the heading the next search would start from npos and fail with a misleading message.
  ASSERT_NE(proposals, std::string::npos);
  EXPECT_NE(bases.find("\\cellx900 " + esc("Таблиця 1.1") + "\\cell", proposals), std::string::npos);
  EXPECT_EQ(bases.find(esc("Таблиця 16.")), std::string::npos);
}

}  // namespace
