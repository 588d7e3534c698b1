// The validation window over a database built in code: a database that a
// full run finds nothing in, changed by each test where it tests; the log's
// lines, colours and counters, and DOZVIL\CHECK.TXT read back byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "common/layout.h"
#include "common/layouts.h"
#include "prep/control/f_check.h"
#include "prep/kit/application.h"
#include "prep/kit/dat.h"
#include "prep/kit/testing/fixture.h"
#include "prep/shell/f_main.h"
#include "runtime/tables/table.h"
#include "runtime/text/datetime.h"
#include "runtime/text/strings.h"
#include "runtime/ui/testing/harness.h"

namespace prep {
namespace {

namespace th = rt::ui::testing;
using rt::tables::Value;
using testing::num;
using testing::str;
using Lines = std::vector<std::string>;
using Rows = std::vector<NamedValues>;

const common::Layout& LayoutOf(const std::string& table) { return common::GetLayout(table); }

// The date must exist in the calendar, since the result of encodeDate is dereferenced without a
// test.
Value Date(int year, int month, int day) { return Value::date(*rt::text::encodeDate(year, month, day)); }

// The row changed in one field (added when it has none).
NamedValues With(NamedValues row, const std::string& field, const Value& value) {
  // The row is a copy, so the caller's stays as it was. The first field of that name is changed
  // and the search ends there.
  for (auto& [name, v] : row)
    if (name == field) {
      v = value;
      return row;
    }
  row.emplace_back(field, value);
  return row;
}

// The enterprise record and the coordinates that pass every check.
NamedValues Enterprise() {
  // Each value has to satisfy its own rule exactly, because tests change one field and expect
  // nothing from the rest. The postal index is a number, so 8300 has four digits and still passes
  // the limit of five characters.
  return {{"DOZVILTARGET", str("отримання дозволу на викиди для існуючого об’єкта")},
          {"DATA", Date(2025, 3, 1)},
          {"EDRPOU", str("12345678")},
          {"KOATUU", str("1234567890")},
          {"KVED", str("23.32")},
          {"EMAIL", str("office@keramika.com.ua")},
          {"REGION", str("Київська область")},
          {"P_INDEX", num(8300)}};
}
NamedValues Coordinates() {
  // Well inside the ranges the coordinate check reports: 30 in [22..40], 50 in [44..52], minutes
  // and seconds in [0..59]. A changed field is then the sole cause of a finding.
  return {{"GRADLO", num(30)}, {"MINLO", num(15)}, {"SECLO", num(30)},
          {"GRADLA", num(50)}, {"MINLA", num(15)}, {"SECLA", num(30)}};
}

// The lines of one message block: the empty line, the lines, the separator.
Lines Block(const Lines& lines) {
  // A message of four lines becomes six in the log. Tests that pick value lines by index rely on
  // this: they stand at 3, 9, 15 and so on.
  Lines out{""};
  out.insert(out.end(), lines.begin(), lines.end());
  out.push_back(kSeparator);
  return out;
}

Lines Joined(std::initializer_list<Lines> parts) {
  Lines out;
  // Nothing is put between the parts; a block brings its own opening empty line and its separator.
  for (const Lines& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The end of a full run.
Lines Totals(int remarks, int errors) {
  // Three lines without an empty one after them, to match what log() returns once it has dropped
  // the line of the caret.
  return {"*** ПЕРЕВІРКУ ЗАКІНЧЕНО ***", "Всього зауважень: " + std::to_string(remarks),
          "Всього помилок сумісності: " + std::to_string(errors)};
}

// These paths and messages are compared letter for letter with the log, so their abbreviations,
// spaces and punctuation belong to the expectation. A text changed in the window has to be changed
// here too.
const char* const kEnterprise = "[ Тарса6Х ]->[ Вступна частина ]->[ Суб'єкт господарювання ]";
const char* const kSites = "[ Тарса6Х ]->[ Вступ. частина ]->[ Суб'єкт госп. ]:Проммайданчики";
const char* const kProductions = "[ Тарса6Х ]->[ Виробництво ]->[ Вир.та мат.бал. ]:Вир.та тех.проц.";
const char* const kEquipment = "[ Тарса6Х ]->[ Виробництво ]->[ Опис груп обладнання ]";
const char* const kPermit = "[ Тарса6Х ]->[ Умови дозволу ]";
const char* const kDistrict = "[ Тарса6Х ]->[ Район ]";
// The opening words decide the kind: texts that begin as these three do count as errors, those
// that begin with the word for a remark and a colon count as remarks. Two tests below derive the
// expected counters from this.
const char* const kInvalid = "НЕСУМІСНА ПОМИЛКА: недопустиме значення";
const char* const kInvalidType = "НЕСУМІСНА ПОМИЛКА: тип даних";
const char* const kBadData = "НЕСУМІСНА ПОМИЛКА: некоректні дані";
const char* const kEmpty = "Зауваження: порожнє значення";
const char* const kType = "Зауваження: тип даних";
const char* const kNotGiven = "Зауваження: значення не вказане";
const char* const kRounded = "Дробове число, а має бути натуральне. Буде округлене!";
const char* const kMustBeNatural = "Має бути натуральне число!";

// A database folder with every table the validation reads and a reference
// folder with the production-code directory, filled so that a full run
// finds nothing; an object of hazard class 1 with its cash-flow table.
class CheckTest : public ::testing::Test {
 public:
  // Public, as are put and remove, because the section cases are lambdas outside the class and one
  // test calls SetUp again for each case. A repeated call makes every table anew and a new form,
  // but stays in the same folder, so a log file of an earlier run remains.
  void SetUp() override {
    th::app();
    folder.data.NSIPath = dir.path() + "/NSI";
    testing::makeDirs(folder.data.NSIPath);
    // Class 1 makes the two cash-flow checks apply; with 0, 2 or 3 they report nothing, whatever
    // the tables hold.
    folder.data.ObjHazardClass = 1;
    form = std::make_unique<TFormCheck>();

    put("OBJ.DB", {Enterprise()});
    put("DEV.DB", {{{"EMAIL", str("eco_proekt@ukr.net")}, {"REGION", str("Місто Київ")}, {"ZIP", num(1001)}}});
    put("PRPL.DB", {{{"PROMPL", num(1)},
                     {"NAME_PR_PL", str("Основний майданчик")},
                     {"EMAIL", str("")},
                     {"REGION", str("Київська область")},
                     {"ZIP", num(8300)}}});
    // The site code 1 has to occur here as well as in PRPL.DB, otherwise the sites check reports
    // the site.
    put("PROM_PL.DBF", {{{"CITY", num(1)}, {"PROM_PL", num(1)}, {"NAME_PR_PL", str("Основний")}}});
    put("OTH.DB", {{{"NAME", str("ТОВ \"Сусід\"")}, {"TYPE", str("N")}, {"REGION", str("Київська область")}}});
    put("PDC.DB", {{{"NAME_PROD", str("Цегла керамічна")}, {"QUON_PROD", num(12000)}}});
    put("MATER.DB", {{{"MATNAME", str("Глина")}, {"MATKIND", str("Корисні копалини")}, {"QUON_SM", num(5000)}}});
    // This row ties four tables together: its TCODE must be in TECHNOL.DB, its INDUST in IND.DB,
    // and its CODE_PRO must be used by a source in ISTV.DB. Changing one of these values alone
    // produces a finding.
    put("PRO.DB", {{{"CODE_PRO", str("001")},
                    {"TCODE", num(2332)},
                    {"TNAME", str("Виробництво цегли")},
                    {"INDUST", str("Виробництво будівельних матеріалів")}}});
    put("IND.DB", {{{"NAME_IND", str("Виробництво будівельних матеріалів")}}});
    put("ISTV.DB", {{{"PROM_PL", num(1)},
                     {"CODE_PUS", str("1")},
                     {"NAME_PUS", str("Піч випалу")},
                     {"ISTOCHN", num(1)},
                     {"CODE_PRO", str("001")}}});
    // The group name links this row with its working modes in EQR.DB. Since TERMIN is filled,
    // AMORT has to be filled too.
    put("EQ.DB", {{{"EQGROUP", str("Печі тунельні")},
                   {"PRPOW", num(20)},
                   {"FACTPOW", num(18)},
                   {"RESPOW", num(2)},
                   {"TERMIN", Date(2009, 5, 1)},
                   {"AMORT", num(25)}}});
    put("EQR.DB", {{{"EQGROUP", str("Печі тунельні")},
                    {"RTYPE", str("base")},
                    {"DAYSPER", num(330)},
                    {"WORKHOUR", num(7920)},
                    {"STOPHOUR", num(840)}}});
    // A substance is looked up in SUBA.DB as well; without the row there its hazard class would
    // not be tested at all.
    put("SUB.DB", {{{"SUBST", num(301)}, {"NAME_SUBST", str("Азоту діоксид")}, {"HAZ_CLASS", num(3)}}});
    put("SUBA.DB", {{{"SUBST", num(301)}, {"NAME_SUBST", str("Азоту діоксид")}}});
    // An empty table is enough here: the analysis check reports the table when it does not exist,
    // not when it has no rows.
    put("APK.DB", {});
    put("ZachNS.DB", {{{"NRName", str("Природний газ")}, {"NRMasa", num(2)}}});
    put("CTRL.DB", {{{"ISTOCHN", num(1)}, {"SUBST", num(301)}, {"PERIOD", str("рік")}}});
    put("UmDozV.DB", {{{"Code1", num(1)}, {"Code2", num(0)}, {"Code3", num(0)}, {"Code4", str("0")},
                       {"TextMemo", str("Викиди від джерел")}},
                      {{"Code1", num(1)}, {"Code2", num(1)}, {"Code3", num(0)}, {"Code4", str("0")},
                       {"TextMemo", str("Джерело № 1")}}});
    put("GEO.DB", {Coordinates()});
    put("Kvart.DB", {{{"Year1", num(2025)}, {"Year2", num(2027)}}});
    put("IST.DB", {{{"ISTOCHN", num(1)}, {"NAME_IST", str("Труба печі")}}});
    put("CITY.DBF", {{{"CITY", num(1)}, {"KOEF", num(200)}}});
    // One row for each accepted form of the class: a natural number of five characters and the
    // word "user", here in small letters.
    put("IST_V_GO.DBF", {{{"ISTOCHN", num(1)}, {"CLASS_GOU", str("12345")}, {"NAME_GOU", str("Циклон ЦН-15")}},
                         {{"ISTOCHN", num(2)}, {"CLASS_GOU", str("user")}, {"NAME_GOU", str("Фільтр")}}});
    put("TECHNOL.DB", {{{"TCODE", num(2332)}, {"TNAME", str("Виробництво цегли")}}});
  }

  // Where a table lies: the companion's tables at the root of the database
  // folder, the directory in the reference folder, the rest in DOZVIL.
  std::string pathOf(const std::string& table) const {
    // The path uses the name from the layout, not the argument, so the file gets the letter case
    // the layout gives it. The dBase test comes first and takes its tables before the other two
    // rules are tried.
    const common::Layout& layout = LayoutOf(table);
    if (layout.format == rt::tables::Format::DBase) return folder.path(layout.name);
    if (rt::text::equalsNoCase(table, "TECHNOL.DB")) return folder.data.NSIPath + "/" + layout.name;
    return folder.dozvil(layout.name);
  }

  // The table made anew with these rows; text is given as shown and written
  // in the stored form where its layout keeps it so.
  void put(const std::string& table, const Rows& rows) {
    const common::Layout& layout = LayoutOf(table);
    const std::string path = pathOf(table);
    rt::tables::Table::create(path, layout.fieldDefs());
    // Each row is copied, because the loop below replaces its texts with their stored form and the
    // caller's rows must stay as shown text.
    for (NamedValues row : rows) {
      for (auto& [field, value] : row)
        if (value.kind() == rt::tables::ValueKind::String && layout.stored(field))
          value = str(TData::EncodeStoredText(value.asString()));
      AppendRow(path, row);
    }
  }
  // Removing a file that is not there is no error; the call then just returns false.
  void remove(const std::string& table) { std::filesystem::remove(pathOf(table)); }

  // The log's lines after one check on a cleared log with the counters at 0.
  Lines run(void (TFormCheck::*check)()) {
    // Checks append to the log and add to the counters, so both are reset here. After a call the
    // counters belong to that one check, and a test can compare them without subtracting earlier
    // findings.
    form->ClearLog();
    form->RemarkCount = form->ErrorCount = 0;
    (form.get()->*check)();
    return log();
  }

  // The log's lines (without the empty line the caret stands in).
  Lines log() const {
    Lines lines = form->RichInfo->lines();
    // Drops one empty line at most. The empty lines that open blocks stay, since they are part of
    // what is compared.
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }

  // The order of these members matters: folder is built from dir, so dir has to come first.
  // Destruction runs the other way, so the form goes before the folder data and the directory on
  // disk.
  testing::TempDir dir;
  testing::DatabaseFolder folder{dir};
  std::unique_ptr<TFormCheck> form;
};

// --- the run and the log ----------------------------------------------------------

TEST_F(CheckTest, ARunWithoutFindingsWritesTheEndAndTheTotals) {
  // The second round would show doubled lines if a run did not start from an empty log.
  for (int run = 0; run < 2; ++run) {  // a second run gives the same
    form->BitBtnCheckClick();
    EXPECT_EQ(log(), Totals(0, 0));
    EXPECT_EQ(form->RichInfo->lineColor(0), form->RichInfo->windowTextColor());
    EXPECT_EQ(form->RichInfo->lineColor(1), TFormCheck::kRemarkColour);
    EXPECT_EQ(form->RichInfo->lineColor(2), TFormCheck::kErrorColour);
    // The expected file is spelled out as bytes, so this comparison does not depend on any
    // conversion routine. The last CR LF comes on top of the one that ends the totals.
    EXPECT_EQ(testing::readFile(folder.dozvil("CHECK.TXT")),
              "*** \xcf\xc5\xd0\xc5\xc2\xb2\xd0\xca\xd3 \xc7\xc0\xca\xb2\xcd\xd7\xc5\xcd\xce ***\r\n"
              "\xc2\xf1\xfc\xee\xe3\xee \xe7\xe0\xf3\xe2\xe0\xe6\xe5\xed\xfc: 0\r\n"
              "\xc2\xf1\xfc\xee\xe3\xee \xef\xee\xec\xe8\xeb\xee\xea \xf1\xf3\xec\xb3\xf1\xed\xee\xf1\xf2\xb3: 0\r\n"
              "\r\n");
  }
  EXPECT_EQ(form->RemarkCount, 0);
  EXPECT_EQ(form->ErrorCount, 0);
  EXPECT_TRUE(form->BitBtnClose->isEnabled());
}

// One finding for each of the eighteen sections: a change of the database
// and the lines of the block(s) it gives.
struct SectionCase {
  // The name goes into the failure trace. The block is given without its opening empty line and
  // closing separator, which Block adds.
  const char* section;
  std::function<void(CheckTest&)> change;
  Lines block;
};

std::vector<SectionCase> SectionCases() {
  // Each change replaces or removes whole tables and must upset its own section without starting
  // findings elsewhere. One test applies the cases one at a time, another applies them all to one
  // database, so two cases must not write the same table.
  return {
      {"intro", [](CheckTest& t) { t.put("OBJ.DB", {{{"EDRPOU", str("1234567")}, {"DOZVILTARGET", str("внесення змін до існуючого дозволу на викиди")}, {"DATA", Date(2025, 1, 1)}, {"KOATUU", str("123456789")}, {"KVED", str("01")}, {"REGION", str("Місто Київ")}}}); },
       {kInvalid, kEnterprise, "ЄДРПОУ = 1234567", "Некоректний код!"}},
      {"sites", [](CheckTest& t) { t.put("PROM_PL.DBF", {{{"PROM_PL", num(2)}}}); },
       {kInvalid, kSites, "\"Основний майданчик\".Код = 1", "Має бути натуральним числом!"}},
      {"developer", [](CheckTest& t) { t.put("DEV.DB", {{{"EMAIL", str("ivan.petrenko@")}, {"REGION", str("Місто Київ")}}}); },
       {kInvalid, "[ Тарса6Х ]->[ Вступна частина ]->[ Роробник документів ]", "E-mail = ivan.petrenko@",
        "Некоректний e-mail!"}},
      {"other subjects", [](CheckTest& t) { t.put("OTH.DB", {{{"TYPE", str("O")}, {"REGION", str("Місто Київ")}}}); },
       {kNotGiven, "[ Тарса6Х ]->[ Вступ. частина ]->[ Ін.суб'єкти ]:На території", "Назва = ", "Назва не вказана!"}},
      {"products", [](CheckTest& t) { t.put("PDC.DB", {{{"NAME_PROD", str("Черепиця")}, {"QUON_PROD", num(2.5)}}}); },
       {kType, "[ Тарса6Х ]->[ Виробництво ]->[ Види продукції ]", "\"Черепиця\".Річний випуск = 2,5", kRounded}},
      {"materials",
       [](CheckTest& t) { t.put("MATER.DB", {{{"MATNAME", str("Пісок")}, {"MATKIND", str("інші")}, {"QUON_SM", num(40)}}}); },
       {kInvalid, "[ Тарса6Х ]->[ Матеріали ]", "\"Пісок\".Тип = інші", "Не відповідає жодному варіанту зі списку!"}},
      {"productions", [](CheckTest& t) { t.put("TECHNOL.DB", {{{"TCODE", num(2331)}}}); },
       {"НЕСУМІСНА ПОМИЛКА (для Мінприроди): нестандартний код виробництва", kProductions, "Код виробництва 2332",
        " \"Виробництво цегли\" не знайдено у затвердженому довіднику виробництв", "Можлива помилка при відкритті XML!"}},
      {"equipment",
       [](CheckTest& t) {
         // Differs from the passing row in one capital letter: "Base" is not the "base" of the
         // list, so the comparison must tell letter case apart.
         t.put("EQR.DB", {{{"EQGROUP", str("Печі тунельні")}, {"RTYPE", str("Base")}, {"DAYSPER", num(330)},
                           {"WORKHOUR", num(7920)}, {"STOPHOUR", num(840)}}});
       },
       {kInvalid, kEquipment, "\"Печі тунельні\".Режими роботи.Режим = Base", "Значення не зі списку!"}},
      {"hazard classes",
       [](CheckTest& t) { t.put("SUB.DB", {{{"SUBST", num(301)}, {"NAME_SUBST", str("Азоту діоксид")}, {"HAZ_CLASS", num(4.6)}}}); },
       {kInvalid, "[ Тарса6Х ]->[ Речовини ]", "\"Азоту діоксид\".Клас небезпеки = 4,6",
        "Може бути лише в діапазоні [1..4] або порожнім!"}},
      // The one missing table is reported by both cash-flow sections.
      {"cash-flow analysis", [](CheckTest& t) { t.remove("APK.DB"); },
       Joined({{"НЕСУМІСНА ПОМИЛКА: таблиця не існує", "[ Тарса6Х ]->[ Аналіз потоків коштів ]",
                "Для об'єктів 1 групи має бути сформована ця таблиця!", kSeparator, ""},
               {"НЕСУМІСНА ПОМИЛКА: необхідні дані відсутні", "[ Тарса6Х ]->[ Потоки коштів ]",
                "Таблиця потоків коштів по кварталам має бути заповнена для об'єктів 1ї групи"}})},
      {"emergency measures",
       [](CheckTest& t) { t.put("ZachNS.DB", {{{"NRName", str("Аміак")}, {"NRMasa", num(1.5)}}}); },
       {kBadData, "[ Тарса6Х ]->[ Заходи ]->[ Заходи на випадок НС ]", "Маса речовини \"Аміак\" = 1,5",
        kMustBeNatural}},
      {"control periods",
       [](CheckTest& t) { t.put("CTRL.DB", {{{"ISTOCHN", num(1)}, {"SUBST", num(301)}, {"PERIOD", str("щотижня")}}}); },
       {kInvalid, "[ Тарса6Х ]->[ Заходи ]->[ Контроль ]", "Дж.№1.\"Азоту діоксид\".Пер.вим(xml) = щотижня",
        "Не відповідає жодному варіанту зі списку!"}},
      {"permit conditions",
       [](CheckTest& t) {
         // The table now holds one main item, without text and without a sub-item, which gives two
         // findings. The separator and the empty line between them are written out, because Block
         // wraps the list once as a whole.
         t.put("UmDozV.DB", {{{"Code1", num(1)}, {"Code2", num(0)}, {"Code3", num(0)}, {"Code4", str("0")}}});
       },
       Joined({{kBadData, kPermit, "Пункт \"1.0.0.0\" не має тексту!", "Кожен пункт повинен мати хоча б якийсь текст",
                kSeparator, ""},
               {kBadData, kPermit, "Пункт \"1.0.0.0\" не має підпункта \"1.1.0.0\"",
                "Кожен головний пункт повинен мати хоча б 1 підпункт першого рівня!"}})},
      {"coordinates",
       [](CheckTest& t) {
         // Longitude 41 lies one degree past the upper limit of 40; the other five values are
         // those of Coordinates().
         t.put("GEO.DB", {{{"GRADLO", num(41)}, {"MINLO", num(15)}, {"SECLO", num(30)}, {"GRADLA", num(50)},
                           {"MINLA", num(15)}, {"SECLA", num(30)}}});
       },
       {kInvalid, kDistrict, "Градус СД = 41", "Може бути лише в діапазоні [22..40]!"}},
      {"stratification", [](CheckTest& t) { t.put("CITY.DBF", {{{"CITY", num(1)}, {"KOEF", num(160)}}}); },
       {kInvalid, "[ Тарса6Х ]->[ Метеоумови ]", "Коефіцієнт стратифікації атмосфери має бути рівним 180 або 200",
        "Вказано: 160"}},
      {"quarterly cash flows", [](CheckTest& t) { t.put("Kvart.DB", {{{"Year1", num(0)}, {"Year2", num(2027)}}}); },
       {kInvalid, "[ Тарса6Х ]->[ Потоки коштів ]", "Початковий рік = 0", "Має бути натуральним!"}},
      {"source codes", [](CheckTest& t) { t.put("IST.DB", {{{"ISTOCHN", num(2.5)}, {"NAME_IST", str("Труба печі")}}}); },
       {kInvalidType, "[ Тарса6Х ]->[ Джерела викидів ]", "\"Труба печі\".Код джерела = 2,5", kMustBeNatural}},
      {"cleaning classes",
       [](CheckTest& t) { t.put("IST_V_GO.DBF", {{{"CLASS_GOU", str("1234")}, {"NAME_GOU", str("Циклон")}}}); },
       {kInvalid, "[ Тарса6Х ]->[ ГОУ ]", "\"Циклон\".Клас ГОУ = 1234", "Має бути 5-значним числом або \"USER\"!"}},
    };
}

// Each in a run of its own: its block alone, coloured by its kind, counted
// once.
TEST_F(CheckTest, EverySectionReportsItsFinding) {
  for (const SectionCase& c : SectionCases()) {
    SCOPED_TRACE(c.section);
    // Undoes the change of the previous case, so that each run starts from the database without
    // findings and with a new form.
    SetUp();
    c.change(*this);
    form->BitBtnCheckClick();
    int remarks = 0, errors = 0;
    // The counters are derived from the expected lines instead of being stored in the case. The
    // case of the removed cash-flow table contains two error headings and so expects 2; the others
    // are counted the same way.
    for (const std::string& line : c.block) {
      if (line.rfind("НЕСУМІСНА ПОМИЛКА", 0) == 0) ++errors;
      if (line.rfind("Зауваження:", 0) == 0) ++remarks;
    }
    EXPECT_EQ(log(), Joined({Block(c.block), Totals(remarks, errors)}));
    EXPECT_EQ(form->RichInfo->lineColor(1), errors ? TFormCheck::kErrorColour : TFormCheck::kRemarkColour);
    EXPECT_EQ(form->RemarkCount, remarks);
    EXPECT_EQ(form->ErrorCount, errors);
  }
}

// Every finding at once: the blocks in the order of the sections, each
// block coloured by its kind up to its separator, the counters equal to the
// grey and the red blocks, and the log file as the expected text gives it,
// in code page 1251 with CR LF (converted by Python) and one more line
// break at the end.
TEST_F(CheckTest, AFullRunLogsEverySectionInOrderAndWritesTheFile) {
  // The changes pile up on one database, with no SetUp in between.
  for (const SectionCase& c : SectionCases()) c.change(*this);
  // An older file stands in the way, so the comparison at the end also shows that the run replaces
  // it whole rather than adding to it.
  testing::writeFile(folder.dozvil("CHECK.TXT"), "the previous log");
  form->BitBtnCheckClick();

  const Lines lines = log();
  const QColor text = form->RichInfo->windowTextColor();
  int grey = 0, red = 0;
  QColor block = text;
  // Walks the log as a small state machine: a heading switches the expected colour and raises its
  // counter, while a separator or the closing line switches back to the text colour. Each line is
  // then compared with the colour in force.
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    SCOPED_TRACE(lines[i]);
    if (lines[i].rfind("Зауваження:", 0) == 0) block = TFormCheck::kRemarkColour, ++grey;
    if (lines[i].rfind("НЕСУМІСНА ПОМИЛКА", 0) == 0) block = TFormCheck::kErrorColour, ++red;
    if (lines[i] == kSeparator || lines[i].rfind("*** ", 0) == 0) block = text;
    // Empty lines are not compared. The last two lines are left out because the totals have
    // colours of their own: with 10 lines, the comparison ends at index 7.
    if (!lines[i].empty() && i + 2 < static_cast<int>(lines.size())) {
      EXPECT_EQ(form->RichInfo->lineColor(i), block);
    }
  }
  EXPECT_EQ(form->RemarkCount, grey);
  EXPECT_EQ(form->ErrorCount, red);
  // log() has dropped the caret's empty line, so the totals are the last two entries.
  EXPECT_EQ(lines.end()[-2], "Всього зауважень: " + std::to_string(grey));
  EXPECT_EQ(lines.end()[-1], "Всього помилок сумісності: " + std::to_string(red));

  // The expected text is kept as UTF-8 with plain line feeds and turned into code page 1251 with
  // CR LF outside the program. A fault in the program's own conversion therefore cannot hide by
  // appearing on both sides.
  const std::string expected = testing::outputOf(
      {"/usr/bin/python3", "-c",
       "import sys\n"
       "t=open(sys.argv[1],encoding='utf-8',newline='').read()\n"
       "sys.stdout.buffer.write(t.replace('\\n','\\r\\n').encode('cp1251'))",
       TARSA_SOURCE_DIR "/prep/control/tests/full_run_check.txt"});
  // Stops here when the conversion printed nothing, so that a failed Python call is not mistaken
  // for a wrong log file.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(testing::readFile(folder.dozvil("CHECK.TXT")), expected);
}

// A table that cannot be opened ends the run at once: the blocks written so
// far stay, the end and the totals are not written, the previous log file
// stays, "Закрити" is enabled again and the error goes to the program's
// error handling.
TEST_F(CheckTest, AFailedRunKeepsThePreviousLogFile) {
  std::vector<std::string> errors;
  // The handler writes into a local vector, so it has to be taken off again before the test ends.
  setExceptionHandler([&](const std::exception& e) { errors.push_back(e.what()); });
  // The developer check comes before the one for the other subjects. This record gives one block
  // before the run reaches the removed table, which makes it visible that earlier findings
  // survive.
  put("DEV.DB", {{{"EMAIL", str("ivan.petrenko@")}, {"REGION", str("Місто Київ")}}});
  remove("OTH.DB");
  testing::writeFile(folder.dozvil("CHECK.TXT"), "the previous log");
  form->Show();
  th::press(form.get(), "BitBtnCheck");
  setExceptionHandler(nullptr);
  // ASSERT rather than EXPECT, since the next line reads the first element.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("OTH.DB"), std::string::npos) << errors[0];
  // One block and no totals: the run broke off between them.
  EXPECT_EQ(log(), Block({kInvalid, "[ Тарса6Х ]->[ Вступна частина ]->[ Роробник документів ]",
                          "E-mail = ivan.petrenko@", "Некоректний e-mail!"}));
  EXPECT_EQ(testing::readFile(folder.dozvil("CHECK.TXT")), "the previous log");
  EXPECT_TRUE(form->BitBtnClose->isEnabled());

  // The next run closes what the failed one left open and runs whole.
  put("OTH.DB", {});
  put("DEV.DB", {});
  // OTH.DB is back but empty and gives nothing. DEV.DB is empty too, and the region without a
  // value is its one remark, hence the totals 1 and 0.
  form->BitBtnCheckClick();
  EXPECT_EQ(log(), Joined({Block({kNotGiven, "[ Тарса6Х ]->[ Вступна частина ]->[ Роробник документів ]",
                                  "Область = ", "Значення зі списку не вказане. Буде замінене на \"Місто Київ\"!"}),
                           Totals(1, 0)}));
}

// A log file that cannot be written is an error of the run too; nothing
// is left half written.
TEST_F(CheckTest, ALogFileThatCannotBeWrittenIsAnError) {
  std::vector<std::string> errors;
  setExceptionHandler([&](const std::exception& e) { errors.push_back(e.what()); });
  // A directory with the name of the log file takes its place, so that writing must fail whatever
  // rights the user has.
  testing::makeDirs(folder.dozvil("CHECK.TXT"));
  form->Show();
  th::press(form.get(), "BitBtnCheck");
  setExceptionHandler(nullptr);
  ASSERT_EQ(errors.size(), 1u);
  // The message holds the path twice: first as the database path with backslashes, then as the
  // path in the file system.
  EXPECT_EQ(errors[0], "Cannot create file \"" + folder.data.DBPath + "\\DOZVIL\\CHECK.TXT\": the target is not a file: " +
                           folder.dozvil("CHECK.TXT"));
  // The log in the window is complete with its totals, because the failure comes when the finished
  // log is written out.
  EXPECT_EQ(log(), Totals(0, 0));
  EXPECT_TRUE(form->BitBtnClose->isEnabled());
  // Looks for leftovers whose names begin with a full stop and the log's name. Searching backwards
  // from position 0 can match at the start alone, so 0 means such a file exists.
  for (const auto& entry : std::filesystem::directory_iterator(folder.dozvil("")))
    EXPECT_NE(entry.path().filename().string().rfind(".CHECK.TXT", 0), 0u) << entry.path();
}

// --- the message block -------------------------------------------------------------

// The empty line that opens a block lies inside its coloured range, the
// separator of 66 underscores after it; the caret stands after the block.
TEST_F(CheckTest, ABlockIsColouredFromItsEmptyLineToItsExplanation) {
  form->AppendLine("перший рядок");
  form->WriteBlock({&kRemarkNotGiven, {"[ Тарса6Х ]->[ Район ]"}, "Градус СД = ", "Пояснення"});
  // 12 characters and one line break. Positions count characters, not bytes, although the Cyrillic
  // letters take two bytes each in the source.
  const int start = 13;  // "перший рядок" and its line break
  EXPECT_EQ(form->BlockStart, start);
  EXPECT_EQ(form->BlockEnd, start + 1 + 31 + 1 + 22 + 1 + 12 + 1 + 9 + 1);
  // The separator's 66 underscores and its line break follow the coloured range, which puts the
  // caret at 92 + 67 = 159.
  EXPECT_EQ(form->RichInfo->caretPosition(), form->BlockEnd + 67);
  EXPECT_EQ(form->ValueLine, "Градус СД = ");
  EXPECT_EQ(kSeparator, std::string(66, '_'));
  EXPECT_EQ(log(), Joined({{"перший рядок"}, Block({kNotGiven, "[ Тарса6Х ]->[ Район ]", "Градус СД = ", "Пояснення"})}));
  for (int line = 2; line <= 5; ++line) EXPECT_EQ(form->RichInfo->lineColor(line), TFormCheck::kRemarkColour);
  EXPECT_EQ(form->RichInfo->lineColor(6), form->RichInfo->windowTextColor());
  // Text added afterwards is in the window-text colour.
  form->AppendLine("далі");
  EXPECT_EQ(form->RichInfo->lineColor(7), form->RichInfo->windowTextColor());
  EXPECT_EQ(form->RemarkCount, 1);
  EXPECT_EQ(form->ErrorCount, 0);
}

// --- the introductory part ------------------------------------------------------------

TEST_F(CheckTest, EmptyEnterpriseAndDeveloperRecordsAreRemarks) {
  // Both tables exist without a single row, so the values have to count as not given rather than
  // stop the check.
  put("OBJ.DB", {});
  put("DEV.DB", {});
  const char* const code = "Код не вказаний. Буде підставлене значення з шаблону!";
  const char* const region = "Значення зі списку не вказане. Буде замінене на \"Місто Київ\"!";
  EXPECT_EQ(run(&TFormCheck::CheckIntro),
            Joined({Block({kNotGiven, "[ Тарса6Х ]->[ Вступна частина ]", "Мета надання документів = ",
                           "Значення зі списку не вказане. Тоді дозвіл для існуючого об'єкта!"}),
                    Block({kNotGiven, "[ Тарса6Х ]->[ Вступна частина ]", "Звіт на = ",
                           "Обов'язкова дата не вказана. Буде підставлене значення з шаблону!"}),
                    Block({kNotGiven, kEnterprise, "ЄДРПОУ = ", code}), Block({kNotGiven, kEnterprise, "КОАТУУ = ", code}),
                    Block({kNotGiven, kEnterprise, "КВЕД = ", code}), Block({kNotGiven, kEnterprise, "Область = ", region})}));
  // Purpose, date, three codes and region make six. The e-mail and the postal index may be empty
  // and give no block.
  EXPECT_EQ(form->RemarkCount, 6);
  // Of the developer's record, the region alone is required.
  EXPECT_EQ(run(&TFormCheck::CheckDeveloper),
            Block({kNotGiven, "[ Тарса6Х ]->[ Вступна частина ]->[ Роробник документів ]", "Область = ", region}));
}

// Each value on the enterprise record that passes otherwise.
TEST_F(CheckTest, EnterpriseValues) {
  struct Case {
    const char* field;
    Value value;
    Lines block;  // empty: passes
  };
  // Serves the cases on the enterprise path. The purpose of the documents is reported under a
  // shorter path, so that case writes its lines in full.
  const auto invalid = [](const char* line, const char* why) { return Lines{kInvalid, kEnterprise, line, why}; };
  // The cases sit at the edges of the rules. Codes of 8 to 10 digits pass for EDRPOU, so 11 digits
  // fail; for KOATUU the lower edge is 9. The KVED value 01,11 passes because the separator may be
  // any one character, while 011 fits none of the accepted forms.
  const Case cases[] = {
      {"EDRPOU", str("123456789"), {}},
      {"EDRPOU", str("1234567890"), {}},
      {"EDRPOU", str("12345678901"), invalid("ЄДРПОУ = 12345678901", "Некоректний код!")},
      {"EDRPOU", str("1234 5678"), invalid("ЄДРПОУ = 1234 5678", "Некоректний код!")},
      {"KOATUU", str("123456789"), {}},
      {"KOATUU", str("12345678"), invalid("КОАТУУ = 12345678", "Некоректний код!")},
      {"KVED", str("01"), {}},
      {"KVED", str("1.1.1"), {}},
      {"KVED", str("01,11"), {}},
      {"KVED", str("011"), invalid("КВЕД = 011", "Некоректний код!")},
      {"KVED", str("1"), invalid("КВЕД = 1", "Некоректний код!")},
      {"EMAIL", str(""), {}},
      {"EMAIL", str("пошта@keramika.ua"), invalid("E-mail = пошта@keramika.ua", "Некоректний e-mail!")},
      {"REGION", str("Київ"), invalid("Область = Київ", "Значення не зі списку!")},
      {"P_INDEX", num(1001), {}},
      {"P_INDEX", Value::null(), {}},
      {"P_INDEX", num(123456), invalid("Поштовий індекс = 123456", "Має бути 5-значним!")},
      {"DOZVILTARGET", str("внесення змін до існуючого дозволу на викиди"), {}},
      // The apostrophe is not the right single quotation mark of the list.
      {"DOZVILTARGET", str("отримання дозволу на викиди для існуючого об'єкта"),
       {kInvalid, "[ Тарса6Х ]->[ Вступна частина ]",
        "Мета надання документів = отримання дозволу на викиди для існуючого об'єкта", "Значення не зі списку!"}},
  };
  for (const Case& c : cases) {
    // Element 2 of a block is its value line, which names the failing case in the trace.
    SCOPED_TRACE(std::string(c.field) + " " + (c.block.empty() ? "passes" : c.block[2]));
    // Starts from a fresh passing record each time, so one case cannot influence the next.
    put("OBJ.DB", {With(Enterprise(), c.field, c.value)});
    EXPECT_EQ(run(&TFormCheck::CheckIntro), c.block.empty() ? Lines{} : Block(c.block));
  }
}

// A site or subject that breaks several rules gets a block for each, in
// the order of the rules.
TEST_F(CheckTest, SitesAndOtherSubjects) {
  put("PRPL.DB", {{{"PROMPL", num(1)}, {"NAME_PR_PL", str("Основний майданчик")}},
                  {{"PROMPL", num(2)},
                   {"NAME_PR_PL", str("Склад")},
                   {"EMAIL", str("sklad@")},
                   {"REGION", str("Київ")},
                   {"ZIP", num(123456)}},
                  {{"PROMPL", num(0)}, {"NAME_PR_PL", str("Новий")}, {"REGION", str("Місто Київ")}}});
  // Code 1 is found here and code 2 is not, so the second site is reported although 2 is a natural
  // number. The third has code 0, which fails as well. Code 3 belongs to no site and causes no
  // finding.
  put("PROM_PL.DBF", {{{"PROM_PL", num(1)}}, {{"PROM_PL", num(3)}}});
  const char* const region = "Значення зі списку не вказане. Буде замінене на \"Місто Київ\"!";
  // The first site lacks just its region, since an empty e-mail and index pass. The second breaks
  // four rules and gets code, e-mail, region and index in that order.
  EXPECT_EQ(run(&TFormCheck::CheckSites),
            Joined({Block({kNotGiven, kSites, "\"Основний майданчик\".Область = ", region}),
                    Block({kInvalid, kSites, "\"Склад\".Код = 2", "Має бути натуральним числом!"}),
                    Block({kInvalid, kSites, "\"Склад\".E-mail = sklad@", "Некоректний e-mail!"}),
                    Block({kInvalid, kSites, "\"Склад\".Область = Київ", "Значення не зі списку!"}),
                    Block({kInvalid, kSites, "\"Склад\".Поштовий індекс = 123456", "Має бути 5-значним!"}),
                    Block({kInvalid, kSites, "\"Новий\".Код = 0", "Має бути натуральним числом!"})}));

  // The path by the subject's TYPE as stored; "о" (Cyrillic) is none of them.
  put("OTH.DB", {{{"NAME", str("Склад пального")}, {"TYPE", str("T")}, {"ZIP", num(1234567)}, {"REGION", str("Місто Київ")}},
                 {{"NAME", str("Гаражі")}, {"TYPE", str("о")}}});
  // "T" leads to the path of the production structure. A type that is not recognised still gets
  // its finding, with question marks in place of the path.
  EXPECT_EQ(run(&TFormCheck::CheckOtherSubjects),
            Joined({Block({kInvalid, "[ Тарса6Х ]->[ Виробництво ]->[ Вир.структура ]:Тех.зв'язки",
                           "\"Склад пального\".Поштовий індекс = 1234567", "Має бути 5-значним!"}),
                    Block({kNotGiven, "[ Тарса6Х ]->???", "\"Гаражі\".Область = ", region})}));
}

// --- production ---------------------------------------------------------------------

TEST_F(CheckTest, QuantitiesAndMaterialKinds) {
  // The annual output in table order: natural passes, from 0.5 a remark,
  // below it (no value too) an error.
  const std::pair<const char*, Value> outputs[] = {{"Цегла", num(12)}, {"Черепиця", num(2.5)}, {"Плитка", num(0.5)},
                                                   {"Блоки", num(0.4)}, {"Бруски", num(0)}, {"Кахлі", num(-1)},
                                                   {"Брак", Value::null()}};
  Rows products;
  // Keeps the order of the list, because the expected blocks follow the order of the table.
  for (const auto& [name, quantity] : outputs) products.push_back({{"NAME_PROD", str(name)}, {"QUON_PROD", quantity}});
  put("PDC.DB", products);
  const char* const path = "[ Тарса6Х ]->[ Виробництво ]->[ Види продукції ]";
  EXPECT_EQ(run(&TFormCheck::CheckProducts),
            Joined({Block({kType, path, "\"Черепиця\".Річний випуск = 2,5", kRounded}),
                    Block({kType, path, "\"Плитка\".Річний випуск = 0,5", kRounded}),
                    Block({kInvalidType, path, "\"Блоки\".Річний випуск = 0,4", kMustBeNatural}),
                    Block({kInvalidType, path, "\"Бруски\".Річний випуск = 0", kMustBeNatural}),
                    Block({kInvalidType, path, "\"Кахлі\".Річний випуск = -1", kMustBeNatural}),
                    Block({kInvalidType, path, "\"Брак\".Річний випуск = ", kMustBeNatural})}));
  // 2.5 and 0.5 can be rounded to a usable number and are remarks. 0.4, 0, -1 and the missing
  // value are the four errors; 12 gives nothing.
  EXPECT_EQ(form->RemarkCount, 2);
  EXPECT_EQ(form->ErrorCount, 4);

  // Sand passes both tests. Coal has a fractional quantity and no kind, so it gets two blocks. The
  // kind given for grain has one space where the accepted text has two, and lists compare exactly.
  put("MATER.DB", {{{"MATNAME", str("Пісок")}, {"MATKIND", str("Інші")}, {"QUON_SM", num(40)}},
                   {{"MATNAME", str("Вугілля")}, {"QUON_SM", num(1.5)}},
                   {{"MATNAME", str("Зерно")}, {"MATKIND", str("Продукти рослинного та тваринного погодження")},
                    {"QUON_SM", num(7)}}});
  const char* const materials = "[ Тарса6Х ]->[ Матеріали ]";
  EXPECT_EQ(run(&TFormCheck::CheckMaterials),
            Joined({Block({kType, materials, "\"Вугілля\".Використання(на рік) = 1,5", kRounded}),
                    Block({kNotGiven, materials, "\"Вугілля\".Тип = ",
                           "Значення зі списку не вказане. Буде підставлено \"Інші\"!"}),
                    Block({kInvalid, materials, "\"Зерно\".Тип = Продукти рослинного та тваринного погодження",
                           "Не відповідає жодному варіанту зі списку!"})}));
}

// A branch without sources of release is reported once, whatever the
// number of its productions; productions without a branch form one group
// of an empty name; a branch no production names is a remark. Value lines
// break into two lines at their line feed.
TEST_F(CheckTest, ProductionsAgainstBranchesSourcesAndTheDirectory) {
  // ISTV.DB still holds the single source of SetUp, for production 001. The branch of 002 and 003
  // and the production 004 without a branch are therefore left without sources.
  put("PRO.DB", {{{"CODE_PRO", str("001")}, {"TCODE", num(2332)}, {"TNAME", str("Виробництво цегли")},
                  {"INDUST", str("Виробництво будівельних матеріалів")}},
                 {{"CODE_PRO", str("002")}, {"TCODE", num(3511)}, {"TNAME", str("Котельня")}, {"INDUST", str("Енергетика")}},
                 {{"CODE_PRO", str("003")}, {"TCODE", num(3512)}, {"TNAME", str("Дизель-генератор")},
                  {"INDUST", str("Енергетика")}},
                 {{"CODE_PRO", str("004")}, {"TCODE", num(4941)}, {"TNAME", str("Автотранспорт")}}});
  put("IND.DB", {{{"NAME_IND", str("Виробництво будівельних матеріалів")}},
                 {{"NAME_IND", str("Енергетика")}},
                 {{"NAME_IND", str("Хімія")}}});
  // Three of the four codes are listed; 4941 is left out, so production 004 is reported a second
  // time, for its code.
  put("TECHNOL.DB", {{{"TCODE", num(2332)}}, {{"TCODE", num(3511)}}, {{"TCODE", num(3512)}}});
  const char* const releases = "[ Калдор ]->[ Данные ]->[ Источники ]->[ Ист. выделения ]";
  const char* const noSite = "Неможливо визначити проммайданчик!";
  // The groups come by branch name, the empty one first, then the unused branch, then the code
  // that was not found. The energy branch appears once although two productions belong to it.
  EXPECT_EQ(run(&TFormCheck::CheckProductions),
            Joined({Block({"НЕСУМІСНА ПОМИЛКА: зв'язність даних", kProductions, releases,
                           "Для виробництв галузі \"\"", "не задано джерел виділення.", noSite}),
                    Block({"НЕСУМІСНА ПОМИЛКА: зв'язність даних", kProductions, releases,
                           "Для виробництв галузі \"Енергетика\"", "не задано джерел виділення.", noSite}),
                    Block({"Зауваження: некоректний вибір", kProductions, "Галузь \"Хімія\"",
                           "не вибрана для жодного виробництва.", "Помилка заповнення або зайва галузь!"}),
                    Block({"НЕСУМІСНА ПОМИЛКА (для Мінприроди): нестандартний код виробництва", kProductions,
                           "Код виробництва 4941",
                           " \"Автотранспорт\" не знайдено у затвердженому довіднику виробництв",
                           "Можлива помилка при відкритті XML!"})}));
  // Both queries have to be closed when the check returns, and the tables they read are removed
  // and made anew in the lines that follow.
  EXPECT_FALSE(form->Query.Active());
  EXPECT_FALSE(form->QueryTechnol.Active());

  // Without the directory the codes are not compared.
  remove("TECHNOL.DB");
  // Code 9999 is in no directory used here. It must still give no finding of its own, since the
  // one remark about the absent file replaces the comparison.
  put("PRO.DB", {{{"CODE_PRO", str("001")}, {"TCODE", num(9999)}, {"TNAME", str("Виробництво цегли")},
                  {"INDUST", str("Виробництво будівельних матеріалів")}}});
  put("IND.DB", {{{"NAME_IND", str("Виробництво будівельних матеріалів")}}});
  EXPECT_EQ(run(&TFormCheck::CheckProductions),
            Block({"Зауваження: довідник виробництв не знайдено", kProductions,
                   "Файл довідника кодів виробництв TECHNOL.DB не знайдено",
                   "Помилка конфігурації програми або файл видалено"}));
}

// --- equipment, substances, measures ------------------------------------------------------

TEST_F(CheckTest, EquipmentGroupsAndTheirModes) {
  // The first group has neither TERMIN nor AMORT and passes; the second has TERMIN alone and is
  // asked for AMORT. The group without a name stands last in the table but first in the expected
  // log.
  put("EQ.DB", {{{"EQGROUP", str("Печі тунельні")}, {"PRPOW", num(3)}, {"FACTPOW", num(3)}, {"RESPOW", num(1)}},
                {{"EQGROUP", str("Сушила")}, {"PRPOW", num(2.5)}, {"FACTPOW", num(0.3)},
                 {"TERMIN", Date(2012, 1, 1)}},
                {{"PRPOW", num(3)}, {"FACTPOW", num(0)}, {"RESPOW", num(-1)}}});
  // The second mode has no type, a fractional number of hours and no idle hours, which makes three
  // findings. The third belongs to a group that EQ.DB does not hold, so its empty hours are not
  // reported.
  put("EQR.DB", {{{"EQGROUP", str("Печі тунельні")}, {"RTYPE", str("base")}, {"DAYSPER", num(330)},
                  {"WORKHOUR", num(7920)}, {"STOPHOUR", num(840)}},
                 {{"EQGROUP", str("Печі тунельні")}, {"DAYSPER", num(30)}, {"WORKHOUR", num(10.5)}},
                 {{"EQGROUP", str("Старі печі")}, {"RTYPE", str("salvo")}}});
  const char* const empty = "Порожнє значення. Буде підставлене з шаблону!";
  // Missing values and fractions that can be rounded are remarks, while 0, -1 and 0.3 are errors.
  // A missing value is shown as a question mark in the value line.
  EXPECT_EQ(run(&TFormCheck::CheckEquipment),
            Joined({// The group without a name comes first, and its other fields are tested.
                    Block({kEmpty, kEquipment, "Порожня назва групи обладнання!"}),
                    Block({kInvalid, kEquipment, "\"\".Фактична потужність = 0", kMustBeNatural}),
                    Block({kInvalid, kEquipment, "\"\".Резервна потужність = -1", kMustBeNatural}),
                    Block({kEmpty, kEquipment, "\"Сушила\".Норм.строк амортизації = ?", empty}),
                    Block({kType, kEquipment, "\"Сушила\".Проектна потужність = 2,5", kRounded}),
                    Block({kInvalid, kEquipment, "\"Сушила\".Фактична потужність = 0,3", kMustBeNatural}),
                    Block({kEmpty, kEquipment, "\"Сушила\".Резервна потужність = ?", empty}),
                    // The modes of groups in EQ.DB only; an empty mode first.
                    Block({kEmpty, kEquipment, "\"Печі тунельні\".Режими роботи.Режим = ?",
                           "Значення зі списку не вказане. Буде замінене на \"Базовий\"!"}),
                    Block({kType, kEquipment, "\"Печі тунельні\".\"\".Годин роботи = 10,5", kRounded}),
                    Block({kEmpty, kEquipment, "\"Печі тунельні\".\"\".Годин простою = ?", empty})}));
}

TEST_F(CheckTest, HazardClassesRoundHalfToEven) {
  // 4.5 rounds to 4 and passes, 0.5 to 0 and fails; a substance without its
  // row in SUBA.DB is not tested.
  const std::pair<double, Value> classes[] = {{1, num(4.4)}, {2, num(4.6)}, {3, num(0.5)},
                                              {4, num(4.5)}, {5, Value::null()}, {6, num(9)}};
  Rows sub, suba;
  // Codes 3 and 4 tell the rounding rules apart: rounding halves up would make 0.5 a passing 1 and
  // 4.5 a failing 5. 4.4 becomes 4 and passes, 4.6 becomes 5 and fails, and the missing class of
  // code 5 is accepted.
  for (const auto& [code, hazard] : classes) {
    const std::string name = "Речовина " + std::to_string(static_cast<int>(code));
    sub.push_back({{"SUBST", num(code)}, {"NAME_SUBST", str(name)}, {"HAZ_CLASS", hazard}});
    // Substance 6 has class 9, which is out of range, but no row in SUBA.DB; it must leave no
    // trace in the log.
    if (code != 6) suba.push_back({{"SUBST", num(code)}, {"NAME_SUBST", str(name)}});
  }
  put("SUB.DB", sub);
  put("SUBA.DB", suba);
  const char* const path = "[ Тарса6Х ]->[ Речовини ]";
  const char* const why = "Може бути лише в діапазоні [1..4] або порожнім!";
  EXPECT_EQ(run(&TFormCheck::CheckHazardClasses),
            Joined({Block({kInvalid, path, "\"Речовина 2\".Клас небезпеки = 4,6", why}),
                    Block({kInvalid, path, "\"Речовина 3\".Клас небезпеки = 0,5", why})}));
}

// The cash-flow tables are required for objects of class 1 only.
TEST_F(CheckTest, CashFlowTablesByHazardClass) {
  remove("APK.DB");
  // APK.DB is already gone at this point, and still neither check may report anything for these
  // classes.
  for (int hazardClass : {0, 2, 3}) {
    folder.data.ObjHazardClass = hazardClass;
    EXPECT_EQ(run(&TFormCheck::CheckCashFlowAnalysis), Lines{}) << hazardClass;
    EXPECT_EQ(run(&TFormCheck::CheckQuarterlyCashFlows), Lines{}) << hazardClass;
  }
  folder.data.ObjHazardClass = 1;
  EXPECT_EQ(run(&TFormCheck::CheckCashFlowAnalysis),
            Block({"НЕСУМІСНА ПОМИЛКА: таблиця не існує", "[ Тарса6Х ]->[ Аналіз потоків коштів ]",
                   "Для об'єктів 1 групи має бути сформована ця таблиця!"}));
  // Years: whole and positive, or empty.
  put("Kvart.DB", {{{"Year1", num(0)}, {"Year2", num(-2008)}}, {{"Year1", num(2007)}, {"Year2", num(2010)}}, {}});
  // The first row gives a block for each of its years, 0 and -2008; the second and the empty third
  // row pass. The last block does not come from the years: APK.DB is still removed, and this check
  // reports that as well.
  EXPECT_EQ(run(&TFormCheck::CheckQuarterlyCashFlows),
            Joined({Block({kInvalid, "[ Тарса6Х ]->[ Потоки коштів ]", "Початковий рік = 0", "Має бути натуральним!"}),
                    Block({kInvalid, "[ Тарса6Х ]->[ Потоки коштів ]", "Кінцевий рік = -2008", "Має бути натуральним!"}),
                    Block({"НЕСУМІСНА ПОМИЛКА: необхідні дані відсутні", "[ Тарса6Х ]->[ Потоки коштів ]",
                           "Таблиця потоків коштів по кварталам має бути заповнена для об'єктів 1ї групи"})}));
}

TEST_F(CheckTest, EmergencyMeasuresAndControlPeriods) {
  put("ZachNS.DB", {{{"NRName", str("Аміак")}},
                    {{"NRName", str("Хлор")}, {"NRMasa", num(1.5)}},
                    {{"NRName", str("Пропан")}, {"NRMasa", num(3)}},
                    {{"NRName", str("Бензин")}, {"NRMasa", num(0)}}});
  const char* const measures = "[ Тарса6Х ]->[ Заходи ]->[ Заходи на випадок НС ]";
  // A mass that is not given passes, as does 3. The fraction 1.5 and the 0 fail with the same
  // text.
  EXPECT_EQ(run(&TFormCheck::CheckEmergencyMeasures),
            Joined({Block({kBadData, measures, "Маса речовини \"Хлор\" = 1,5", kMustBeNatural}),
                    Block({kBadData, measures, "Маса речовини \"Бензин\" = 0", kMustBeNatural})}));
  // A row that cannot be tested (the table has no mass) gets the same block.
  rt::tables::Table::create(folder.dozvil("ZachNS.DB"), {{"NRName", rt::tables::FieldType::String, 255, 0}});
  // The row goes in without put(), because the table was made with fields other than its layout's.
  // The name therefore has to be encoded by hand to be readable for the check.
  AppendRow(folder.dozvil("ZachNS.DB"), {{"NRName", str(TData::EncodeStoredText("Аміак"))}});
  EXPECT_EQ(run(&TFormCheck::CheckEmergencyMeasures), Block({kBadData, measures, "Маса речовини \"Аміак\" = ", kMustBeNatural}));

  put("SUB.DB", {{{"SUBST", num(301)}}, {{"SUBST", num(337)}}});
  put("SUBA.DB", {{{"SUBST", num(301)}, {"NAME_SUBST", str("Азоту діоксид")}},
                  {{"SUBST", num(337)}, {"NAME_SUBST", str("Вуглецю оксид")}}});
  // Four cases in one table: no period passes, a listed period passes, and an unlisted one is
  // reported. The same unlisted period on substance 999 is not reported, because neither substance
  // table knows that code.
  put("CTRL.DB", {{{"ISTOCHN", num(1)}, {"SUBST", num(301)}},
                  {{"ISTOCHN", num(2)}, {"SUBST", num(337)}, {"PERIOD", str("Щороку")}},
                  {{"ISTOCHN", num(3)}, {"SUBST", num(337)}, {"PERIOD", str("місяць")}},
                  {{"ISTOCHN", num(4)}, {"SUBST", num(999)}, {"PERIOD", str("Щороку")}}});
  // The substance appears by its name from SUBA.DB, not by its code 337.
  EXPECT_EQ(run(&TFormCheck::CheckControlPeriods),
            Block({kInvalid, "[ Тарса6Х ]->[ Заходи ]->[ Контроль ]", "Дж.№2.\"Вуглецю оксид\".Пер.вим(xml) = Щороку",
                   "Не відповідає жодному варіанту зі списку!"}));
}

// --- permit conditions ------------------------------------------------------------------------

struct Item {
  // The four codes joined with full stops make the item number in the messages: 1, 1, 0 and "0"
  // give 1.1.0.0. The fourth is text, as it may be a letter.
  double code1, code2, code3;
  const char* code4;
  const char* text;
};

TEST_F(CheckTest, PermitConditionHierarchy) {
  const char* const orphan = "Пункт не буде включений до XML через порушення ієрархічності!";
  // Written out with its empty line and separator, so it can stand next to real blocks. It is
  // expected when no item in the table has its main item, not when a single group is lost.
  const Lines warning = {"", "УВАГА!", "ЖОДЕН З ПУНКТІВ \"УМОВ ДОЗВОЛУ\" НЕ БУДЕ ПЕРЕНЕСЕНИЙ ДО XML ЧЕРЕЗ ПОМИЛКИ В ЇХ КОДАХ!",
                         kSeparator};
  // The explanation is one long line in the log, though the literal is split here. It is expected
  // once for the whole table, not for each item.
  const Lines second = {"Зауваження: код пункту", kPermit,
                        "Першу \"двійку\" в коді, що позначає 2 розділ Дозволу, в якому і наводяться дані умови, не "
                        "потрібно заносити в базу першою цифрою усіх пунктів. Наприклад, замість 2.1.0.0 слід заносити "
                        "1.0.0.0"};
  struct Case {
    const char* name;
    std::vector<Item> items;
    Lines log;
  };
  // In the second case sub-item 1.1 stands before its main item 1, so the result must not depend
  // on the order of rows; just item 2 is reported. In the last case group 3 is lost while group 1
  // is whole, so the block for 3.1.0.і comes without the general warning.
  const Case cases[] = {
      {"empty table", {}, {}},
      {"main item without its sub-item, after the last row",
       {{2, 0, 0, "0", "Б"}, {1, 1, 0, "0", "А.1"}, {1, 0, 0, "0", "А"}},
       Block({kBadData, kPermit, "Пункт \"2.0.0.0\" не має підпункта \"2.1.0.0\"",
              "Кожен головний пункт повинен мати хоча б 1 підпункт першого рівня!"})},
      {"no main item at all",
       {{1, 1, 0, "0", "А.1"}, {1, 2, 0, "0", "А.2"}},
       Joined({Block({"Зауваження: код пункту", kPermit, "Для пункту \"1.1.0.0\" не знайдено його \"головного\" пункту \"1.0.0.0\"",
                      orphan}),
               Block({"Зауваження: код пункту", kPermit, "Для пункту \"1.2.0.0\" не знайдено його \"головного\" пункту \"1.0.0.0\"",
                      orphan}),
               warning})},
      {"every item under 2", {{2, 0, 0, "0", "А"}, {2, 1, 0, "0", "А.1"}, {2, 1, 1, "а", "А.1.а"}}, Block(second)},
      {"a group out of the hierarchy among others; an item without text",
       {{1, 0, 0, "0", "А"}, {1, 1, 0, "0", ""}, {3, 1, 0, "і", "В.1"}},
       Joined({Block({kBadData, kPermit, "Пункт \"1.1.0.0\" не має тексту!", "Кожен пункт повинен мати хоча б якийсь текст"}),
               Block({"Зауваження: код пункту", kPermit, "Для пункту \"3.1.0.і\" не знайдено його \"головного\" пункту \"3.0.0.0\"",
                      orphan})})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rows rows;
    // An empty text in the case is written as an empty memo, which the check treats as an item
    // without text.
    for (const Item& i : c.items)
      rows.push_back({{"Code1", num(i.code1)}, {"Code2", num(i.code2)}, {"Code3", num(i.code3)}, {"Code4", str(i.code4)},
                      {"TextMemo", str(i.text)}});
    put("UmDozV.DB", rows);
    EXPECT_EQ(run(&TFormCheck::CheckPermitConditions), c.log);
    // Each case makes the table anew, so the query on it must not stay open from the case before.
    EXPECT_FALSE(form->Query.Active());
  }
  // The note counts toward neither counter and is black.
  EXPECT_EQ(form->RemarkCount, 1);
  EXPECT_EQ(form->ErrorCount, 1);
  // A single sub-item without a main item: the smallest table that brings both the remark and the
  // general warning. Code4 is left empty here.
  put("UmDozV.DB", {{{"Code1", num(1)}, {"Code2", num(1)}, {"Code3", num(0)}, {"TextMemo", str("А.1")}}});
  const Lines lines = run(&TFormCheck::CheckPermitConditions);
  // Six lines of the block and four of the warning. Its empty line is number 6, its two texts are
  // 7 and 8 and its separator is 9; the ASSERT guards these indexes.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[7], "УВАГА!");
  EXPECT_EQ(form->RichInfo->lineColor(7), TFormCheck::kNoteColour);
  EXPECT_EQ(form->RichInfo->lineColor(8), TFormCheck::kNoteColour);
  EXPECT_EQ(form->RichInfo->lineColor(9), form->RichInfo->windowTextColor());
  EXPECT_EQ(form->RemarkCount, 1);
  EXPECT_EQ(form->ErrorCount, 0);
}

// The permit-conditions page's check: the one check with its results, the
// window modal without its start button; afterwards the log is empty, the
// counters are 0 and no log file is written; a full run then runs whole.
TEST_F(CheckTest, ThePermitConditionsRoad) {
  // The first item lacks its main item, which is a remark, and the second lacks its sub-item,
  // which is an error. The two findings differ in kind, so both counters are tested.
  put("UmDozV.DB", {{{"Code1", num(1)}, {"Code2", num(1)}, {"Code3", num(0)}, {"Code4", str("0")}, {"TextMemo", str("А.1")}},
                    {{"Code1", num(2)}, {"Code2", num(0)}, {"Code3", num(0)}, {"Code4", str("0")}, {"TextMemo", str("Б")}}});
  // An old line and a counter of 5 are left on purpose; neither may show up in the result of the
  // separate check.
  form->AppendLine("старий рядок");
  form->RemarkCount = 5;
  th::ScriptedDialogs dialogs;
  // These expectations run while the window is modal, inside ShowPermitConditionsCheck, since the
  // log is cleared again once that call returns.
  dialogs->answerModal("FormCheck", [&](QWidget&) {
    EXPECT_EQ(log(), Joined({Block({"Зауваження: код пункту", kPermit,
                                    "Для пункту \"1.1.0.0\" не знайдено його \"головного\" пункту \"1.0.0.0\"",
                                    "Пункт не буде включений до XML через порушення ієрархічності!"}),
                             Block({kBadData, kPermit, "Пункт \"2.0.0.0\" не має підпункта \"2.1.0.0\"",
                                    "Кожен головний пункт повинен мати хоча б 1 підпункт першого рівня!"}),
                             {"Результати перевірки пунтків умов дозволу:", "Зауважень: 1", "Помилок сумісності: 1"}}));
    EXPECT_FALSE(form->BitBtnCheck->isVisible());
    // Closing the window is what ends the modal call.
    th::press(form.get(), "BitBtnClose");
  });
  form->ShowPermitConditionsCheck();
  // Proves that the window did open. Had it not, the expectations in the callback would have been
  // passed over without a failure.
  EXPECT_EQ(dialogs->pending(), 0u);
  EXPECT_EQ(log(), Lines{});
  EXPECT_EQ(form->RemarkCount, 0);
  EXPECT_EQ(form->ErrorCount, 0);
  // isHidden asks about the button itself. isVisible would be false in any case, because the
  // window around it is closed by now.
  EXPECT_FALSE(form->BitBtnCheck->isHidden());
  EXPECT_FALSE(testing::exists(folder.dozvil("CHECK.TXT")));
  form->BitBtnCheckClick();
  // The rest of the database passes, so the one error is again that of item 2.
  EXPECT_EQ(log().back(), "Всього помилок сумісності: 1");
  EXPECT_TRUE(testing::exists(folder.dozvil("CHECK.TXT")));
}

// --- coordinates, the city, codes, classes ------------------------------------------------------

TEST_F(CheckTest, CoordinateRanges) {
  const auto error = [](const char* line, const char* why) { return Lines{kInvalid, kDistrict, line, why}; };
  // Minutes have a text of their own, which asks for a whole number; fractional degrees are
  // reported with the text that asks for a natural one, although both are remarks.
  const char* const wholeMinutes = "Дробове число, а має бути ціле. Буде округлене!";
  struct Case {
    const char* field;
    Value value;
    Lines block;
  };
  // A fraction may pass a limit slightly and still be a remark. For longitude 21.5 and 40.4 are
  // remarks while 21 and 40.45 are errors; for the sixties 59.99 is a remark and 59.995 an error.
  // Zero is a good value for seconds, unlike an empty field.
  const Case cases[] = {
      {"GRADLO", num(21), error("Градус СД = 21", "Може бути лише в діапазоні [22..40]!")},
      {"GRADLO", num(41), error("Градус СД = 41", "Може бути лише в діапазоні [22..40]!")},
      {"GRADLO", num(40.45), error("Градус СД = 40,45", "Може бути лише в діапазоні [22..40]!")},
      {"GRADLO", num(21.5), {kType, kDistrict, "Градус СД = 21,5", kRounded}},
      {"GRADLO", num(40.4), {kType, kDistrict, "Градус СД = 40,4", kRounded}},
      {"GRADLA", num(43), error("Градус ПШ = 43", "Може бути лише в діапазоні [44..52]!")},
      {"GRADLA", num(53), error("Градус ПШ = 53", "Може бути лише в діапазоні [44..52]!")},
      {"GRADLA", num(44), {}},
      {"MINLO", num(59.99), {kType, kDistrict, "Хвилин СД = 59,99", wholeMinutes}},
      {"MINLA", num(60), error("Хвилин ПШ = 60", "Може бути лише в діапазоні [0..59]!")},
      {"SECLO", num(-1), error("Секунд СД = -1", "Може бути лише в діапазоні [0..59]!")},
      {"SECLO", num(59.995), error("Секунд СД = 59,995", "Може бути лише в діапазоні [0..59]!")},
      {"SECLA", num(0), {}},
      {"SECLA", Value::null(), {kEmpty, kDistrict, "Секунд ПШ = ", "Порожнє значення. Буде підставлене з шаблону!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + (c.block.empty() ? "passes" : c.block[2]));
    // The other five fields keep passing values, so the expected block is the whole log.
    put("GEO.DB", {With(Coordinates(), c.field, c.value)});
    EXPECT_EQ(run(&TFormCheck::CheckCoordinates), c.block.empty() ? Lines{} : Block(c.block));
  }
  // The fields in their order: longitude, latitude, then minutes and seconds.
  put("GEO.DB", {{}});
  const Lines lines = run(&TFormCheck::CheckCoordinates);
  // Six empty fields with a block of six lines each. The value lines at 3, 9, 15, 21, 27 and 33
  // then show the order in which the fields are tested.
  ASSERT_EQ(lines.size(), 36u);
  EXPECT_EQ((Lines{lines[3], lines[9], lines[15], lines[21], lines[27], lines[33]}),
            (Lines{"Градус СД = ", "Градус ПШ = ", "Хвилин СД = ", "Хвилин ПШ = ", "Секунд СД = ", "Секунд ПШ = "}));
}

// Every city row whose coefficient does not round (half to even) to 180 or
// 200 gets its block, the value line after the explanation.
TEST_F(CheckTest, StratificationCoefficient) {
  // Halves show the rounding: 179.5 becomes 180 and 200.5 becomes 200, and both pass, while 201.5
  // becomes 202 and fails. 199.6 becomes 200; 160 and the missing value fail.
  put("CITY.DBF", {{{"KOEF", num(180)}}, {{"KOEF", num(200)}}, {{"KOEF", num(199.6)}}, {{"KOEF", num(179.5)}},
                   {{"KOEF", num(160)}}, {{"KOEF", Value::null()}}, {{"KOEF", num(200.5)}}, {{"KOEF", num(201.5)}}});
  const auto block = [](const char* value) {
    return Block({kInvalid, "[ Тарса6Х ]->[ Метеоумови ]",
                  "Коефіцієнт стратифікації атмосфери має бути рівним 180 або 200", value});
  };
  EXPECT_EQ(run(&TFormCheck::CheckStratification), Joined({block("Вказано: 160"), block("Вказано: "), block("Вказано: 201,5")}));
}

TEST_F(CheckTest, SourceCodesMustBeNatural) {
  // Zero, no value and a fraction fail alike; 12 is the row that passes.
  put("IST.DB", {{{"ISTOCHN", num(0)}, {"NAME_IST", str("Труба 0")}},
                 {{"NAME_IST", str("Без номера")}},
                 {{"ISTOCHN", num(2.5)}, {"NAME_IST", str("Труба 2,5")}},
                 {{"ISTOCHN", num(12)}, {"NAME_IST", str("Труба 12")}}});
  // A code of a source of release that is no number at all gets the same block.
  put("ISTV.DB", {{{"CODE_PUS", str("12")}, {"NAME_PUS", str("Піч")}},
                  {{"CODE_PUS", str("0")}, {"NAME_PUS", str("Сушило")}},
                  {{"NAME_PUS", str("Склад")}},
                  {{"CODE_PUS", str("abc")}, {"NAME_PUS", str("Дробарка")}},
                  {{"CODE_PUS", str("2,5")}, {"NAME_PUS", str("Млин")}}});
  const char* const sources = "[ Тарса6Х ]->[ Джерела викидів ]";
  const char* const releases = "[ Тарса6Х ]->[ Джерела виділення ]";
  // The emission sources come first, then the sources of release, each in table order. The second
  // code is text in its table, so "abc" must end as a finding and not as a conversion error.
  EXPECT_EQ(run(&TFormCheck::CheckSourceCodes),
            Joined({Block({kInvalidType, sources, "\"Труба 0\".Код джерела = 0", kMustBeNatural}),
                    Block({kInvalidType, sources, "\"Без номера\".Код джерела = ", kMustBeNatural}),
                    Block({kInvalidType, sources, "\"Труба 2,5\".Код джерела = 2,5", kMustBeNatural}),
                    Block({kInvalidType, releases, "\"Сушило\".Код джерела виділення = 0", kMustBeNatural}),
                    Block({kInvalidType, releases, "\"Склад\".Код джерела виділення = ", kMustBeNatural}),
                    Block({kInvalidType, releases, "\"Дробарка\".Код джерела виділення = abc", kMustBeNatural}),
                    Block({kInvalidType, releases, "\"Млин\".Код джерела виділення = 2,5", kMustBeNatural})}));
  // The table object is a member of the form and outlives the check, so it has to be closed at the
  // end.
  EXPECT_FALSE(form->Tab.Active());
}

// "USER" in any letter case or a natural number of five characters; each
// class and name once.
TEST_F(CheckTest, CleaningClasses) {
  // Ten units, of which the three spellings of "user" and 12345 pass. 00000 has five digits but is
  // no natural number. 1234 occurs twice with the same name and must be reported once, which
  // leaves five findings.
  Rows units;
  for (const char* cls : {"USER", "user", "User", "12345", "1234", "123456", "00000", "ABCDE", "1234", ""})
    units.push_back({{"CLASS_GOU", str(cls)}, {"NAME_GOU", str(std::string("ГОУ ") + cls)}});
  put("IST_V_GO.DBF", units);
  Lines values;
  const Lines lines = run(&TFormCheck::CheckCleaningClasses);
  // Takes the value line of each block: the first stands at index 3 and the blocks are six lines
  // long.
  for (std::size_t i = 3; i < lines.size(); i += 6) values.push_back(lines[i]);
  // The comparison is made on sorted values, so the test does not depend on the order in which the
  // check lists the classes.
  std::sort(values.begin(), values.end());
  // dBase text ends at its last non-blank, as the engine reads it.
  EXPECT_EQ(values, (Lines{"\"ГОУ 00000\".Клас ГОУ = 00000", "\"ГОУ 1234\".Клас ГОУ = 1234",
                           "\"ГОУ 123456\".Клас ГОУ = 123456", "\"ГОУ ABCDE\".Клас ГОУ = ABCDE", "\"ГОУ\".Клас ГОУ = "}));
  // Five blocks of six lines; a repeated class or a passing one would raise the number.
  EXPECT_EQ(lines.size(), 30u);
  EXPECT_EQ(lines[1], kInvalid);
  EXPECT_EQ(lines[2], "[ Тарса6Х ]->[ ГОУ ]");
  EXPECT_EQ(lines[4], "Має бути 5-значним числом або \"USER\"!");
}

// --- the shared tests -------------------------------------------------------------

TEST(CheckTests, NumbersPostalIndexesAndLists) {
  // Zero is where the two tests part: it is whole and not negative, but not natural.
  for (double x : {1.0, 12.0}) EXPECT_TRUE(TFormCheck::IsNatural(x)) << x;
  for (double x : {0.0, 0.5, -3.0, 2.5}) EXPECT_FALSE(TFormCheck::IsNatural(x)) << x;
  for (double x : {0.0, 7.0}) EXPECT_TRUE(TFormCheck::IsWholeNonNegative(x)) << x;
  for (double x : {-1.0, 0.5}) EXPECT_FALSE(TFormCheck::IsWholeNonNegative(x)) << x;
  // The text of a postal index held as a number: at most 5 characters.
  for (const char* text : {"1001", "79000", "7", ""}) EXPECT_TRUE(TFormCheck::FitsPostalIndex(text)) << text;
  // The limit concerns the length of the text and not its digits: "79000,5" fails with seven
  // characters, while the empty text passes above.
  for (const char* text : {"123456", "79000,5"}) EXPECT_FALSE(TFormCheck::FitsPostalIndex(text)) << text;
  // Lists compare whole texts exactly.
  EXPECT_TRUE(TFormCheck::IsRegion("Місто Київ"));
  // Neither a trailing space nor a small first letter is forgiven, so a value from the database
  // has to match the list text exactly.
  EXPECT_FALSE(TFormCheck::IsRegion("Місто Київ "));
  EXPECT_FALSE(TFormCheck::IsRegion("місто Київ"));
  EXPECT_FALSE(TFormCheck::IsRegion("Київ"));
  // The accepted text has two spaces before "та". Correcting it to one would turn the stored list
  // value into a finding.
  EXPECT_TRUE(TFormCheck::IsMaterialKind("Продукти рослинного  та тваринного погодження"));
  EXPECT_FALSE(TFormCheck::IsMaterialKind("Продукти рослинного та тваринного погодження"));
  EXPECT_TRUE(TFormCheck::IsMaterialKind("Інші"));
  EXPECT_FALSE(TFormCheck::IsMaterialKind("інші"));
  for (const char* period : {"раз", "доба", "місяць", "рік", "інше"}) EXPECT_TRUE(TFormCheck::IsControlPeriod(period));
  EXPECT_FALSE(TFormCheck::IsControlPeriod("Рік"));
}

TEST(CheckTests, PatternsMatchTheWholeText) {
  // Three alternatives: two digits; two digits, any character and one or two digits; three groups
  // of one or two digits with any character between. The second needs at least four characters and
  // the third five, so 011 fits none.
  const char* const kved = "[0-9]{2}|[0-9]{2}.[0-9]{1,2}|[0-9]{1,2}.[0-9]{1,2}.[0-9]{1,2}";
  struct Case {
    const char* text;
    const char* pattern;
    bool matches;
  };
  // Longer texts that contain a match, such as 01.11x or x01, must fail: finding the pattern
  // somewhere inside is not enough. The length limits are tested on both sides, 7 and 11 digits
  // against {8,10}.
  const Case cases[] = {
      {"12345678", "[0-9]{8,10}", true},
      {"1234567890", "[0-9]{8,10}", true},
      {"1234567", "[0-9]{8,10}", false},
      {"12345678901", "[0-9]{8,10}", false},
      {"1234 5678", "[0-9]{8,10}", false},
      {"123456789", "[0-9]{9,10}", true},
      {"12345678", "[0-9]{9,10}", false},
      // Every alternative must match the whole text; a full stop is any
      // one character, a Cyrillic letter or a line break too.
      {"01", kved, true},
      {"01.11", kved, true},
      {"1.1.1", kved, true},
      {"01,11", kved, true},
      {"01ж11", kved, true},
      {"01\n11", kved, true},
      {"011", kved, false},
      {"1", kved, false},
      {"01.11x", kved, false},
      {"x01", kved, false},
      // A malformed pattern matches nothing.
      {"1", "([0-9]", false},
      {"1", "[0-9]{2,1}", false},
  };
  // The text and the pattern are printed on failure, since the same text occurs with different
  // patterns.
  for (const Case& c : cases) EXPECT_EQ(TFormCheck::MatchesPattern(c.text, c.pattern), c.matches) << c.text << " ~ " << c.pattern;
  // Word characters are Latin letters, digits and the underscore.
  for (const char* mail : {"", "office@keramika.com.ua", "eco_proekt@ukr.net", "a.b-c+d@x-y.z.ua"})
    EXPECT_TRUE(TFormCheck::IsEmail(mail)) << mail;
  // In order: no at sign, Cyrillic before it, Cyrillic after it, a domain without a full stop, no
  // domain, a space inside, and a full stop at the end. The empty text is among the accepted ones
  // above, because an address may be left out.
  for (const char* mail : {"office.keramika.com.ua", "офіс@keramika.ua", "office@кераміка.ua", "office@keramika",
                           "ivan.petrenko@", "of fice@keramika.ua", "office@keramika.ua."})
    EXPECT_FALSE(TFormCheck::IsEmail(mail)) << mail;
}

}  // namespace
}  // namespace prep
