// The validation window over a database built in code: a database that a
// full run finds nothing in, changed by each test where it tests; the log's
// lines, colours and counters, and DOZVIL\CHECK.TXT read back byte for byte.
#include <gtest/gtest.h>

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

// TEMPORARY: the tables of the pages whose layouts are not declared on main
// yet, with the fields the checks read. A table whose owner's layout has
// landed in common/layouts is made from that one; remove each here then.
const char* const kPendingLayouts = R"(
table SUB.DB
  SUBST:N
  GR_OBLIK:N
  NAME_SUBST:A:120
  HAZ_CLASS:N
table SUBA.DB
  SUBST:N
  NAME_SUBST:A:120
table IST.DB
  ISTOCHN:N
  NAME_IST:A:255
table ISTV.DB
  PROM_PL:N
  CODE_PUS:A:6 plain
  NAME_PUS:A:255
  VENT:N
  ISTOCHN:N
  CODE_PRO:A:6 plain
table CTRL.DB
  ISTOCHN:N
  SUBST:N
  PERIOD:A:20
table ZachNS.DB
  NRName:A:255
  NRMasa:N
table UmDozV.DB
  Code1:N
  Code2:N
  Code3:N
  Code4:A:1
  TextMemo:M:240
)";

const common::Layout& LayoutOf(const std::string& table) {
  if (const common::Layout* declared = common::FindLayout(table)) return *declared;
  static const std::vector<common::Layout> pending = common::ParseLayouts(kPendingLayouts, "pending");
  for (const common::Layout& layout : pending)
    if (rt::text::equalsNoCase(layout.name, table)) return layout;
  throw std::logic_error("no layout of " + table);
}

Value Date(int year, int month, int day) { return Value::date(*rt::text::encodeDate(year, month, day)); }

// The lines of one message block: the empty line, the lines, the separator.
Lines Block(const Lines& lines) {
  Lines out{""};
  out.insert(out.end(), lines.begin(), lines.end());
  out.push_back(kSeparator);
  return out;
}

Lines Joined(std::initializer_list<Lines> parts) {
  Lines out;
  for (const Lines& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The end of a full run.
Lines Totals(int remarks, int errors) {
  return {"*** ПЕРЕВІРКУ ЗАКІНЧЕНО ***", "Всього зауважень: " + std::to_string(remarks),
          "Всього помилок сумісності: " + std::to_string(errors)};
}

const char* const kEnterprise = "[ Тарса6Х ]->[ Вступна частина ]->[ Суб'єкт господарювання ]";
const char* const kSites = "[ Тарса6Х ]->[ Вступ. частина ]->[ Суб'єкт госп. ]:Проммайданчики";
const char* const kProductions = "[ Тарса6Х ]->[ Виробництво ]->[ Вир.та мат.бал. ]:Вир.та тех.проц.";
const char* const kEquipment = "[ Тарса6Х ]->[ Виробництво ]->[ Опис груп обладнання ]";
const char* const kPermit = "[ Тарса6Х ]->[ Умови дозволу ]";
const char* const kDistrict = "[ Тарса6Х ]->[ Район ]";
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
  void SetUp() override {
    th::app();
    folder.data.NSIPath = dir.path() + "/NSI";
    testing::makeDirs(folder.data.NSIPath);
    folder.data.ObjHazardClass = 1;
    form = std::make_unique<TFormCheck>();

    put("OBJ.DB", {{{"DOZVILTARGET", str("отримання дозволу на викиди для існуючого об’єкта")},
                    {"DATA", Date(2025, 3, 1)},
                    {"EDRPOU", str("12345678")},
                    {"KOATUU", str("1234567890")},
                    {"KVED", str("23.32")},
                    {"EMAIL", str("office@keramika.com.ua")},
                    {"REGION", str("Київська область")},
                    {"P_INDEX", num(8300)}}});
    put("DEV.DB", {{{"EMAIL", str("eco_proekt@ukr.net")}, {"REGION", str("Місто Київ")}, {"ZIP", num(1001)}}});
    put("PRPL.DB", {{{"PROMPL", num(1)},
                     {"NAME_PR_PL", str("Основний майданчик")},
                     {"EMAIL", str("")},
                     {"REGION", str("Київська область")},
                     {"ZIP", num(8300)}}});
    put("PROM_PL.DBF", {{{"CITY", num(1)}, {"PROM_PL", num(1)}, {"NAME_PR_PL", str("Основний")}}});
    put("OTH.DB", {{{"NAME", str("ТОВ \"Сусід\"")}, {"TYPE", str("N")}, {"REGION", str("Київська область")}}});
    put("PDC.DB", {{{"NAME_PROD", str("Цегла керамічна")}, {"QUON_PROD", num(12000)}}});
    put("MATER.DB", {{{"MATNAME", str("Глина")}, {"MATKIND", str("Корисні копалини")}, {"QUON_SM", num(5000)}}});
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
    put("SUB.DB", {{{"SUBST", num(301)}, {"NAME_SUBST", str("Азоту діоксид")}, {"HAZ_CLASS", num(3)}}});
    put("SUBA.DB", {{{"SUBST", num(301)}, {"NAME_SUBST", str("Азоту діоксид")}}});
    put("APK.DB", {});
    put("ZachNS.DB", {{{"NRName", str("Природний газ")}, {"NRMasa", num(2)}}});
    put("CTRL.DB", {{{"ISTOCHN", num(1)}, {"SUBST", num(301)}, {"PERIOD", str("рік")}}});
    put("UmDozV.DB", {{{"Code1", num(1)}, {"Code2", num(0)}, {"Code3", num(0)}, {"Code4", str("0")},
                       {"TextMemo", str("Викиди від джерел")}},
                      {{"Code1", num(1)}, {"Code2", num(1)}, {"Code3", num(0)}, {"Code4", str("0")},
                       {"TextMemo", str("Джерело № 1")}}});
    put("GEO.DB", {{{"GRADLO", num(30)},
                    {"MINLO", num(15)},
                    {"SECLO", num(30)},
                    {"GRADLA", num(50)},
                    {"MINLA", num(15)},
                    {"SECLA", num(30)}}});
    put("Kvart.DB", {{{"Year1", num(2025)}, {"Year2", num(2027)}}});
    put("IST.DB", {{{"ISTOCHN", num(1)}, {"NAME_IST", str("Труба печі")}}});
    put("CITY.DBF", {{{"CITY", num(1)}, {"KOEF", num(200)}}});
    put("IST_V_GO.DBF", {{{"ISTOCHN", num(1)}, {"CLASS_GOU", str("12345")}, {"NAME_GOU", str("Циклон ЦН-15")}},
                         {{"ISTOCHN", num(2)}, {"CLASS_GOU", str("user")}, {"NAME_GOU", str("Фільтр")}}});
    put("TECHNOL.DB", {{{"TCODE", num(2332)}, {"TNAME", str("Виробництво цегли")}}});
  }

  // Where a table lies: the companion's tables at the root of the database
  // folder, the directory in the reference folder, the rest in DOZVIL.
  std::string pathOf(const std::string& table) const {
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
    for (NamedValues row : rows) {
      for (auto& [field, value] : row)
        if (value.kind() == rt::tables::ValueKind::String && layout.stored(field))
          value = str(TData::EncodeStoredText(value.asString()));
      AppendRow(path, row);
    }
  }
  void remove(const std::string& table) { std::filesystem::remove(pathOf(table)); }

  // The log's lines (without the empty line the caret stands in).
  Lines log() const {
    Lines lines = form->RichInfo->lines();
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }

  testing::TempDir dir;
  testing::DatabaseFolder folder{dir};
  std::unique_ptr<TFormCheck> form;
};

// --- the run and the log ----------------------------------------------------------

TEST_F(CheckTest, ARunWithoutFindingsWritesTheEndAndTheTotals) {
  for (int run = 0; run < 2; ++run) {  // a second run gives the same
    form->BitBtnCheckClick();
    EXPECT_EQ(log(), Totals(0, 0));
    EXPECT_EQ(form->RichInfo->lineColor(0), form->RichInfo->windowTextColor());
    EXPECT_EQ(form->RichInfo->lineColor(1), TFormCheck::kRemarkColour);
    EXPECT_EQ(form->RichInfo->lineColor(2), TFormCheck::kErrorColour);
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
  const char* section;
  std::function<void(CheckTest&)> change;
  Lines block;
};

std::vector<SectionCase> SectionCases() {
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
         t.put("UmDozV.DB", {{{"Code1", num(1)}, {"Code2", num(0)}, {"Code3", num(0)}, {"Code4", str("0")}}});
       },
       Joined({{kBadData, kPermit, "Пункт \"1.0.0.0\" не має тексту!", "Кожен пункт повинен мати хоча б якийсь текст",
                kSeparator, ""},
               {kBadData, kPermit, "Пункт \"1.0.0.0\" не має підпункта \"1.1.0.0\"",
                "Кожен головний пункт повинен мати хоча б 1 підпункт першого рівня!"}})},
      {"coordinates",
       [](CheckTest& t) {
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
    SetUp();
    c.change(*this);
    form->BitBtnCheckClick();
    int remarks = 0, errors = 0;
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
  for (const SectionCase& c : SectionCases()) c.change(*this);
  testing::writeFile(folder.dozvil("CHECK.TXT"), "the previous log");
  form->BitBtnCheckClick();

  const Lines lines = log();
  const QColor text = form->RichInfo->windowTextColor();
  int grey = 0, red = 0;
  QColor block = text;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    SCOPED_TRACE(lines[i]);
    if (lines[i].rfind("Зауваження:", 0) == 0) block = TFormCheck::kRemarkColour, ++grey;
    if (lines[i].rfind("НЕСУМІСНА ПОМИЛКА", 0) == 0) block = TFormCheck::kErrorColour, ++red;
    if (lines[i] == kSeparator || lines[i].rfind("*** ", 0) == 0) block = text;
    if (!lines[i].empty() && i + 2 < static_cast<int>(lines.size())) {
      EXPECT_EQ(form->RichInfo->lineColor(i), block);
    }
  }
  EXPECT_EQ(form->RemarkCount, grey);
  EXPECT_EQ(form->ErrorCount, red);
  EXPECT_EQ(lines.end()[-2], "Всього зауважень: " + std::to_string(grey));
  EXPECT_EQ(lines.end()[-1], "Всього помилок сумісності: " + std::to_string(red));

  const std::string expected = testing::outputOf(
      "/usr/bin/python3 -c \"import sys\n"
      "t=open(sys.argv[1],encoding='utf-8',newline='').read()\n"
      "sys.stdout.buffer.write(t.replace('\\n','\\r\\n').encode('cp1251'))\" '" TARSA_SOURCE_DIR
      "/prep/control/tests/full_run_check.txt'");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(testing::readFile(folder.dozvil("CHECK.TXT")), expected);
}

// A table that cannot be opened ends the run at once: the blocks written so
// far stay, the end and the totals are not written, the previous log file
// stays, "Закрити" is enabled again and the error goes to the program's
// error handling.
TEST_F(CheckTest, AFailedRunKeepsThePreviousLogFile) {
  std::vector<std::string> errors;
  setExceptionHandler([&](const std::exception& e) { errors.push_back(e.what()); });
  put("DEV.DB", {{{"EMAIL", str("ivan.petrenko@")}, {"REGION", str("Місто Київ")}}});
  remove("OTH.DB");
  testing::writeFile(folder.dozvil("CHECK.TXT"), "the previous log");
  form->Show();
  th::press(form.get(), "BitBtnCheck");
  setExceptionHandler(nullptr);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("OTH.DB"), std::string::npos) << errors[0];
  EXPECT_EQ(log(), Block({kInvalid, "[ Тарса6Х ]->[ Вступна частина ]->[ Роробник документів ]",
                          "E-mail = ivan.petrenko@", "Некоректний e-mail!"}));
  EXPECT_EQ(testing::readFile(folder.dozvil("CHECK.TXT")), "the previous log");
  EXPECT_TRUE(form->BitBtnClose->isEnabled());

  // The next run closes what the failed one left open and runs whole.
  put("OTH.DB", {});
  put("DEV.DB", {});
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
  testing::makeDirs(folder.dozvil("CHECK.TXT"));
  form->Show();
  th::press(form.get(), "BitBtnCheck");
  setExceptionHandler(nullptr);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Cannot create file \"" + folder.data.DBPath + "\\DOZVIL\\CHECK.TXT\": the target is not a file: " +
                           folder.dozvil("CHECK.TXT"));
  EXPECT_EQ(log(), Totals(0, 0));
  EXPECT_TRUE(form->BitBtnClose->isEnabled());
  for (const auto& entry : std::filesystem::directory_iterator(folder.dozvil("")))
    EXPECT_NE(entry.path().filename().string().rfind(".CHECK.TXT", 0), 0u) << entry.path();
}

// --- the shared tests -------------------------------------------------------------

TEST(CheckTests, NumbersPostalIndexesAndLists) {
  for (double x : {1.0, 12.0}) EXPECT_TRUE(TFormCheck::IsNatural(x)) << x;
  for (double x : {0.0, 0.5, -3.0, 2.5}) EXPECT_FALSE(TFormCheck::IsNatural(x)) << x;
  for (double x : {0.0, 7.0}) EXPECT_TRUE(TFormCheck::IsWholeNonNegative(x)) << x;
  for (double x : {-1.0, 0.5}) EXPECT_FALSE(TFormCheck::IsWholeNonNegative(x)) << x;
  // The text of a postal index held as a number: at most 5 characters.
  for (const char* text : {"1001", "79000", "7", ""}) EXPECT_TRUE(TFormCheck::FitsPostalIndex(text)) << text;
  for (const char* text : {"123456", "79000,5"}) EXPECT_FALSE(TFormCheck::FitsPostalIndex(text)) << text;
  // Lists compare whole texts exactly.
  EXPECT_TRUE(TFormCheck::IsRegion("Місто Київ"));
  EXPECT_FALSE(TFormCheck::IsRegion("Місто Київ "));
  EXPECT_FALSE(TFormCheck::IsRegion("місто Київ"));
  EXPECT_FALSE(TFormCheck::IsRegion("Київ"));
  EXPECT_TRUE(TFormCheck::IsMaterialKind("Продукти рослинного  та тваринного погодження"));
  EXPECT_FALSE(TFormCheck::IsMaterialKind("Продукти рослинного та тваринного погодження"));
  EXPECT_TRUE(TFormCheck::IsMaterialKind("Інші"));
  EXPECT_FALSE(TFormCheck::IsMaterialKind("інші"));
  for (const char* period : {"раз", "доба", "місяць", "рік", "інше"}) EXPECT_TRUE(TFormCheck::IsControlPeriod(period));
  EXPECT_FALSE(TFormCheck::IsControlPeriod("Рік"));
}

TEST(CheckTests, PatternsMatchTheWholeText) {
  const char* const kved = "[0-9]{2}|[0-9]{2}.[0-9]{1,2}|[0-9]{1,2}.[0-9]{1,2}.[0-9]{1,2}";
  struct Case {
    const char* text;
    const char* pattern;
    bool matches;
  };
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
  for (const Case& c : cases) EXPECT_EQ(TFormCheck::MatchesPattern(c.text, c.pattern), c.matches) << c.text << " ~ " << c.pattern;
  // Word characters are Latin letters, digits and the underscore.
  for (const char* mail : {"", "office@keramika.com.ua", "eco_proekt@ukr.net", "a.b-c+d@x-y.z.ua"})
    EXPECT_TRUE(TFormCheck::IsEmail(mail)) << mail;
  for (const char* mail : {"office.keramika.com.ua", "офіс@keramika.ua", "office@кераміка.ua", "office@keramika",
                           "ivan.petrenko@", "of fice@keramika.ua", "office@keramika.ua."})
    EXPECT_FALSE(TFormCheck::IsEmail(mail)) << mail;
}

}  // namespace
}  // namespace prep
