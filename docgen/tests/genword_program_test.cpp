// The Word route as a user runs it on the prepared demo: "Вибрати все" and
// "Сформувати" with the Word route chosen, the tables written first; the
// documents read back by antiword and by LibreOffice converting them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/storedtext.h"
#include "common/testing/programcopy.h"
#include "common/ui/application.h"
#include "docgen/dat.h"
#include "docgen/datw.h"
#include "docgen/main.h"
#include "docgen/start.h"
#include "runtime/data/query.h"
#include "runtime/ini/ini.h"
#include "runtime/office/tests/office_fixture.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/testing/harness.h"

namespace docgen {
namespace {

namespace fs = std::filesystem;
namespace th = rt::ui::testing;
using rt::office::testing::commandOutput;
using rt::office::testing::documentAsText;

const std::string kPrepared = std::string(TARSA_BINARY_DIR) + "/demo-prepared";

size_t count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
  return n;
}

class WordProgram : public rt::office::testing::OfficeTest {
 protected:
  void SetUp() override {
    OfficeTest::SetUp();
    th::app();
    common::ui::ResetTerminated();
  }
  void TearDown() override {
    if (MainForm) MainForm->hide();
    DestroyForms();
    copy.reset();
    OfficeTest::TearDown();
  }
  // The demo program opened, every item ticked and generated in the Word
  // route; `change` first alters the copy's database.
  bool generateAll(const std::function<void(const std::string& db)>& change = {}) {
    copy = std::make_unique<common::testing::ProgramCopy>(kPrepared, path("prog"));
    if (!copy->present) return false;
    db = copy->db;
    if (change) change(db);
    rt::ini::IniFile(db + "/T6.INI").WriteInteger("OBJ_HAZARD_CLASS", "class", 2);
    // The data-preparation program beside this one: the text documents'
    // items are enabled.
    rt::office::testing::writeFile(copy->program + "tarsa6xpl", "");
    CreateForms();
    {
      th::ScriptedDialogs dialogs;
      dialogs->answerModal("FormOpen", [](QWidget&) { th::press(FormOpen, "ButtonOpen"); });
      EXPECT_TRUE(StartProgram());
    }
    Data->DocMode = 1;
    th::press(MainForm, "BitBtnCheckAll");
    th::ScriptedDialogs dialogs;
    EXPECT_TRUE(MainForm->DocEnabled(23));
    th::press(MainForm, "BitBtn1");
    for (const auto& box : dialogs.boxes()) ADD_FAILURE() << "box: " << box.text;
    return true;
  }
  // The document as LibreOffice and as antiword read it.
  std::vector<std::string> readings(const std::string& name) {
    const std::string file = db + "/Docs/" + name;
    EXPECT_TRUE(fs::exists(file)) << file;
    return {documentAsText(file), commandOutput({ANTIWORD_EXE, "-w", "0", "-m", "UTF-8.txt", file})};
  }
  std::unique_ptr<common::testing::ProgramCopy> copy;
  std::string db;
};

// From one text to the next in the document: from its first occurrence, or
// from its last (a heading that the contents list too).
std::string part(const std::string& text, const std::string& from, const std::string& to, bool last = true) {
  size_t a = last ? text.rfind(from) : text.find(from);
  if (a == std::string::npos) return "(no " + from + ")";
  size_t b = text.find(to, a);
  return text.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

// The headings the table of contents lists: the lines after "ЗМІСТ" that
// end in a tab and a page number, without them.
std::vector<std::string> contentsOf(const std::string& text) {
  std::vector<std::string> headings;
  size_t at = text.find("ЗМІСТ");
  if (at == std::string::npos) return headings;
  at = text.find('\n', at);
  while (at != std::string::npos) {
    const size_t end = text.find('\n', at + 1);
    const std::string line = text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    const size_t tab = line.rfind('\t');
    if (line.empty() && headings.empty()) {
      at = end;
      continue;
    }
    if (tab == std::string::npos || line.find_first_not_of("0123456789", tab + 1) != std::string::npos) break;
    headings.push_back(line.substr(0, tab));
    at = end;
  }
  return headings;
}

TEST_F(WordProgram, TheSubstantiationOfThePreparedDemo) {
  if (!generateAll()) GTEST_SKIP() << "no prepared demo in the build";
  const std::vector<std::string> texts = readings("bases2.doc");


  for (size_t reader = 0; reader < texts.size(); ++reader) {
    SCOPED_TRACE(reader == 0 ? "LibreOffice" : "antiword");
    const std::string& text = texts[reader];
    // The contents updated: every chapter, the two parts with their
    // sections as COM.DB chooses.
    EXPECT_EQ(contentsOf(text),
              (std::vector<std::string>{"1. Загальні відомості про об'єкт",
                                        "2. Відомості щодо виробничої програми об'єкта",
                                        "3. Генеральний план",
                                        "4. Відомості щодо санітарно-захисної зони",
                                        "5. Відомості щодо сировини, матеріалів та палива",
                                        "6. Відомості про район розташування об'єкта",
                                        "Ситуаційна карта-схема",
                                        "Відомості щодо стану забруднення атмосферного повітря",
                                        "7. Відомості щодо виду та обсягів викидів",
                                        "8. Результати розрахунку розсіювання",
                                        "9. Аналіз відповідності",
                                        "10. Пропозиції щодо дозволених обсягів викидів",
                                        "11. Перелік заходів щодо скорочення викидів",
                                        "12. Заходи щодо здійснення контролю за викидами",
                                        "13. Пропозиції на отримання дозволу на викиди",
                                        "Відомості щодо виробничої програми об'єкта",
                                        "Відомості щодо сировини, матеріалів та палива",
                                        "Перелік заходів щодо скорочення викидів",
                                        "Аналіз відповідності",
                                        "Пропозиції щодо дозволених обсягів викидів забруднюючих речовин",
                                        "Заходи щодо здійснення контролю за викидами",
                                        "14. Інформація про отримання дозволу на викиди",
                                        "Опис промислового об'єкта",
                                        "Відомості щодо виду та обсягів викидів забруднюючих речовин",
                                        "Перелік заходів щодо скорочення викидів",
                                        "Пропозиції щодо дозволених обсягів викидів забруднюючих речовин",
                                        "Стислий зміст",
                                        "Джерела інформації"}));
    // The production chapter: the links, table 2.1, the boiler house and the
    // repair workshop with their productions, balances, groups and regimes.
    const std::string production = part(text, "Технологічні зв'язки", "3. Генеральний план", false);
    for (const char* value :
         {"Газзбут-Демо", "Міськтепло", "Перелік видів продукції", "Теплова енергія", "9800",
          "33.12. Ремонт і технічне обслуговування машин і устатковання",
          "35.30. Постачання пари, гарячої води та кондиційованого повітря", "103. Виробництво теплової енергії",
          "303. Ремонт обладнання", "Газ природний", "1420", "Електроди АНО-4", "Фарба ПФ-115",
          "Котли водогрійні КСВа-2.0", "Зварювальні пости", "Деревообробні верстати", "Одна зміна",
          "Опалювальний сезон, обидва котли"})
      EXPECT_NE(production.find(value), std::string::npos) << value << "\n" << production;
    EXPECT_EQ(count(production, "Ремонт обладнання"), 1u) << production;
    EXPECT_EQ(count(production, "Виробництво теплової енергії"), 1u) << production;
    // The zone.
    for (const char* value : {"Клас об'єкта за санітарною класифікацією: 5", "Розмір санітарно-захисної зони, м: 50"})
      EXPECT_NE(text.find(value), std::string::npos) << value;
    // The summary and tables 4.1, 4.2, 5.1 and 5.3: antiword loses rows of
    // the wide pasted tables and the text between some of them, so these are
    // read by LibreOffice only.
    if (reader == 0) {
      for (const char* value : {"Встановлення нормативів граничнодопустимих викидів", "Паливо котлів",
                                "Договір постачання природного газу", "Природний газ(тис.м3)", "418.6",
                                "Північна широта", "Заліза оксид (у перерахунку на залізо)"})
        EXPECT_NE(text.find(value), std::string::npos) << value;
    }
    for (const char* marker : {"TLINK_", "CODE_IND", "NAME_IND", "TEHOP_", "TCODE", "TNAME", "MATIN_", "MATOUT_",
                               "EQGROUP", "PR_POW", "FACT_POW", "RES_POW", "MU1", "REGIM", "WORKH", "PERDAYS", "SZZ_",
                               "ESTRESUME", "PR_PL", "PRPLCOUNT", "OBJNAME", "CASENUM", "CASETEXT", "REFID",
                               "REFNAME", ">>ERROR"})
      EXPECT_EQ(text.find(marker), std::string::npos) << marker;
  }
  // The contents updated with the chapters; the proposals part with its
  // copy of the description and tables 13.1 and 13.2 of both productions.
  const std::string& text = texts[0];
  EXPECT_GE(count(text, "Відомості щодо виробничої програми"), 4u);
  const std::string proposals = part(text, "Пропозиції на отримання", "Інформація про отримання дозволу");
  for (const char* value : {"Теплосервіс-Демо", "Кількість виробничих майданчиків: 1", "Газзбут-Демо",
                            "303. Ремонт обладнання", "Азоту діоксид"})
    EXPECT_NE(proposals.find(value), std::string::npos) << value << "\n" << proposals;
  // The information part as COM.DB chooses: the description copied, the
  // emission tables, no table 7.1, the summary.
  const std::string information = part(text, "Інформація про отримання дозволу", "Джерела інформації");
  for (const char* value : {"Газзбут-Демо", "303. Ремонт обладнання", "Вуглецю оксид"})
    EXPECT_NE(information.find(value), std::string::npos) << value << "\n" << information;
  EXPECT_EQ(count(text, "Технологічні зв'язки з іншими об'єктами"), 3u);

  // The emission tables the demo's workbooks give (6.5, 10.1, 10.2), with
  // 6.5 in a landscape section and portrait after the chapter.
  EXPECT_NE(texts[0].find("Вуглецю оксид"), std::string::npos);
  EXPECT_NE(texts[0].find("Режимне налагодження котлів КСВа-2.0"), std::string::npos);
  EXPECT_NE(texts[0].find("Склад лакофарбових матеріалів"), std::string::npos);
  // The general plan and the situation map as pictures.
  const std::string xml = rt::office::testing::documentAsFlatXml(db + "/Docs/bases2.doc");
  EXPECT_EQ(count(xml, "<draw:image"), 2u);
  EXPECT_EQ(rt::ini::IniFile(db + "/Docs/error.log").ReadInteger("ERRORS", "errors", -1), 0);
}

// The demo's object as a new one (OBJ.DB's target is the new-object one):
// bases2n.doc with the title page, the proposals part holding its own
// production chapter, and the information part.
TEST_F(WordProgram, TheSubstantiationOfTheDemoAsANewObject) {
  auto asNewObject = [](const std::string& folder) {
    rt::data::Query q;
    q.SetDatabaseName(folder);
    q.SQL.SetText("UPDATE \"DOZVIL\\OBJ.DB\" SET DOZVILTARGET = :TARGET");
    q.ParamByName("TARGET").SetAsString(
        common::EncodeStoredText("отримання дозволу на викиди для новоствореного об’єкта"));
    q.ExecSQL();
    ASSERT_EQ(q.RowsAffected(), 1);
  };
  if (!generateAll(asNewObject)) GTEST_SKIP() << "no prepared demo in the build";
  EXPECT_FALSE(fs::exists(db + "/Docs/bases2.doc"));
  const std::vector<std::string> texts = readings("bases2n.doc");
  for (size_t reader = 0; reader < texts.size(); ++reader) {
    SCOPED_TRACE(reader == 0 ? "LibreOffice" : "antiword");
    const std::string& text = texts[reader];
    // The title page, the contents of the two parts, no introduction.
    EXPECT_LT(text.find("ЗАТВЕРДЖУЮ"), text.find("ЗМІСТ"));
    EXPECT_EQ(contentsOf(text),
              (std::vector<std::string>{"1. Пропозиції на отримання дозволу на викиди",
                                        "Відомості щодо виробничої програми об'єкта",
                                        "Відомості щодо сировини, матеріалів та палива",
                                        "Перелік заходів щодо скорочення викидів", "Аналіз відповідності",
                                        "Пропозиції щодо дозволених обсягів викидів забруднюючих речовин",
                                        "Заходи щодо здійснення контролю за викидами",
                                        "2. Інформація про отримання дозволу на викиди", "Опис промислового об'єкта",
                                        "Перелік заходів щодо скорочення викидів",
                                        "Пропозиції щодо дозволених обсягів викидів забруднюючих речовин",
                                        "Стислий зміст", "Джерела інформації"}));
    EXPECT_EQ(text.find("Мета отримання дозволу"), std::string::npos);
    // The proposals part with its own production chapter; the information
    // part with its copy of the description and the summary.
    const std::string proposals = part(text, "Пропозиції на отримання дозволу на викиди", "Інформація про отримання дозволу");
    const std::string information = part(text, "Інформація про отримання дозволу на викиди", "Джерела інформації");
    for (const std::string* section : {&proposals, &information}) {
      for (const char* value : {"Теплосервіс-Демо", "Газзбут-Демо", "Міськтепло", "Перелік видів продукції",
                                "33.12. Ремонт і технічне обслуговування машин і устатковання", "303. Ремонт обладнання",
                                "Зварювальні пости", "Теплова енергія", "9800"})
        EXPECT_NE(section->find(value), std::string::npos) << value << "\n" << *section;
    }
    EXPECT_NE(proposals.find("Кількість виробничих майданчиків: 1"), std::string::npos) << proposals;
    EXPECT_NE(information.find("Стислий зміст"), std::string::npos) << information;
    EXPECT_EQ(count(text, "Технологічні зв'язки з іншими об'єктами"), 2u);
    for (const char* marker : {"TLINK_", "CODE_IND", "NAME_IND", "TEHOP_", "TCODE", "TNAME", "MATIN_", "MATOUT_",
                               "EQGROUP", "PR_POW", "FACT_POW", "RES_POW", "MU1", "REGIM", "WORKH", "PERDAYS", "PR_PL",
                               "PRPLCOUNT", "OBJNAME", "OBJADDR", "EDRPOU", "CASENUM", "CASETEXT", "RESUME", "REFID",
                               "REFNAME", ">>ERROR"})
      EXPECT_EQ(text.find(marker), std::string::npos) << marker;
  }
  // The tables, read by LibreOffice (antiword loses rows of the wide
  // pasted ones): 2.1 and the balances in both parts, 4.1, 4.2, 7.1, 8.1,
  // 9.x, 12.1, 13.1 and 13.2 of both productions.
  const std::string& text = texts[0];
  const std::string proposals = part(text, "Пропозиції на отримання дозволу на викиди", "Інформація про отримання дозволу");
  for (const char* value : {"Перелік видів продукції та обсяги її виробництва", "Газ природний\n1420",
                            "Відомості щодо сировини та матеріалів", "Природний газ(тис.м3)\n418.6",
                            "Режимне налагодження котлів КСВа-2.0", "Аналіз відповідності фактичних викидів",
                            "які віднесені до інших джерел викидів", "Заходи щодо здійснення контролю за дотриманням",
                            "Потенційні обсяги викидів забруднюючих речовин в атмосферне повітря\n",
                            "Виробництво №\n103\nВиробництво теплової енергії", "Виробництво №\n303\nРемонт обладнання"})
    EXPECT_NE(proposals.find(value), std::string::npos) << value;
  EXPECT_EQ(count(text, "Перелік видів продукції та обсяги її виробництва"), 2u);
  EXPECT_EQ(rt::office::testing::documentAsFlatXml(db + "/Docs/bases2n.doc").find("<draw:image"), std::string::npos);
  EXPECT_EQ(rt::ini::IniFile(db + "/Docs/error.log").ReadInteger("ERRORS", "errors", -1), 0);
  EXPECT_EQ(rt::ini::IniFile(db + "/Docs/error.log").ReadString("ERRORS", "lastdoc", ""), "bases2n.doc");
}

TEST_F(WordProgram, ThePermitOfThePreparedDemo) {
  if (!generateAll()) GTEST_SKIP() << "no prepared demo in the build";
  const std::vector<std::string> texts = readings("dozvil.doc");
  for (size_t reader = 0; reader < texts.size(); ++reader) {
    SCOPED_TRACE(reader == 0 ? "LibreOffice" : "antiword");
    const std::string& text = texts[reader];
    EXPECT_NE(text.find("Теплосервіс-Демо"), std::string::npos);
    // The conditions in the order of their codes, numbered by them.
    const std::string conditions = part(text, "Умови дозволу", "Дозволені обсяги викидів");
    size_t at = 0;
    for (const char* line : {"1. Загальні умови", "1.1. ", "1.2. Щороку до 1 березня", "2. Умови щодо експлуатації котельні",
                             "2.1. Котли працюють", "2.2. Контроль викидів", "3. Умови щодо ремонтної дільниці",
                             "3.1. Пиловловлювальна", "3.1.1.а) щозміни", "3.1.1.б) ефективність"}) {
      const size_t next = conditions.find(line, at);
      EXPECT_NE(next, std::string::npos) << line << "\n" << conditions;
      if (next != std::string::npos) at = next;
    }
    for (const char* marker : {"CASENUM", "CASETEXT", "OBJNAME", ">>ERROR"})
      EXPECT_EQ(text.find(marker), std::string::npos) << marker;
  }
  // Tables 10.1 and 10.2, and one table 9.2 per workbook of a source (the
  // demo has no main source).
  size_t proposals = 0;
  for (const auto& e : fs::directory_iterator(db + "/Tables"))
    if (e.path().filename().string().rfind("t9_2(", 0) == 0) ++proposals;
  const std::string xml = rt::office::testing::documentAsFlatXml(db + "/Docs/dozvil.doc");
  const bool control = fs::exists(db + "/Tables/t12_1.xls");
  EXPECT_EQ(count(xml, "<table:table "), 2 + proposals + (control ? 1 : 0));
  EXPECT_NE(texts[0].find("Режимне налагодження котлів КСВа-2.0"), std::string::npos);
}

}  // namespace
}  // namespace docgen
