// The RTF route in the program on the prepared demo: the documents of items
// 23 and 24 composed and read back by unrtf and LibreOffice; the runs'
// questions scripted (the conversion skipped with the fragments present
// used, only the missing converted, each answer after a failed pass), the
// pictures converted; the whole generation run of every item.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/fileops.h"
#include "common/testing/programcopy.h"
#include "common/ui/application.h"
#include "docgen/dat.h"
#include "docgen/datrtf.h"
#include "docgen/fcont.h"
#include "docgen/main.h"
#include "docgen/start.h"
#include "docgen/tests/rtf_answers.h"
#include "docgen/tests/unrtf_text.h"
#include "runtime/ini/ini.h"
#include "runtime/office/server.h"
#include "runtime/office/tests/office_fixture.h"
#include "runtime/os/tests/tempdir.h"
#include "runtime/paths/paths.h"
#include "runtime/text/codepage.h"
#include "runtime/ui/testing/harness.h"

namespace docgen {
namespace {

namespace th = rt::ui::testing;
namespace fs = std::filesystem;
using rt::ui::mrCancel;
using rt::ui::mrNo;
using rt::ui::mrYes;

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string unrtfText(const std::string& path) { return docgen::testing::unrtfText(UNRTF_EXE, path); }

class RtfProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    th::app();
    rt::office::setServerOptions(rt::office::testing::testOptions());
    ::setenv("TARSA_WINDOW_SOCKET_DIR", dir.path().c_str(), 1);
    common::ui::ResetTerminated();
    common::ui::SplashWindow::PauseMs = 0;
    copy = std::make_unique<common::testing::ProgramCopy>(std::string(TARSA_BINARY_DIR) + "/demo-prepared", dir / "prog");
    if (!copy->present) return;
    copy->standIn("tarsa6xpl");
    rt::ini::IniFile(copy->db + "/T6.INI").WriteInteger("OBJ_HAZARD_CLASS", "class", 2);
    CreateForms();
    th::ScriptedDialogs dialogs;
    dialogs->answerModal("FormOpen", [](QWidget&) { th::press(FormOpen, "ButtonOpen"); });
    ASSERT_TRUE(StartProgram());
    Data->Delay = 0;
  }
  void TearDown() override {
    if (MainForm) MainForm->hide();
    DestroyForms();
    if (rt::office::serverRunning()) rt::office::shutdownServer();
    copy.reset();
    ::unsetenv("TARSA_WINDOW_SOCKET_DIR");
  }
  std::string docs(const std::string& name) const { return copy->db + "/Docs/" + name; }
  std::string fragments() const { return copy->db + "/TABLES/RTF/"; }
  std::string logPath() const { return rt::os::programFolder() + "convert.log"; }
  std::vector<std::string> logLines() const {
    std::vector<std::string> lines;
    std::string text = rt::text::toUtf8(readAll(logPath()), rt::text::CodePage::CP1251);
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find("\r\n", at);
      lines.push_back(text.substr(at, end - at));
      at = end == std::string::npos ? text.size() : end + 2;
    }
    return lines;
  }

  TempDir dir;
  std::unique_ptr<common::testing::ProgramCopy> copy;
};

// Items 23 and 24 with the conversion skipped: the documents of the demo's
// enterprise, with a fragment already present put in, no convert.log.
TEST_F(RtfProgram, DemoDocumentsFromTheFragmentsPresent) {
  if (!copy->present) GTEST_SKIP() << "no prepared demo in the build";
  fs::create_directories(fragments());
  rt::office::testing::writeFile(fragments() + "t2_1.rtf",
                                 "{\\rtf1\\ansi\\ansicpg1251\r\n\\trowd\\cellx900 \\'da\\cell\\row\r\n"
                                 "\\trowd\\cellx900 \\'c7\\'e0\\'e3\\'ee\\'f2\\'ee\\'e2\\'ea\\'e0\\cell\\row\r\n}");
  {
    th::ScriptedDialogs dialogs;
    dialogs->answer(mrCancel);  // no table conversion
    dialogs->answer(mrNo);      // no pictures
    dialogs->answer(mrNo);      // not opened
    MakeRtfBases();
    ASSERT_EQ(dialogs.boxes().size(), 3u);
    EXPECT_EQ(dialogs.boxes()[0].title, "Конвертація таблиць");
    EXPECT_EQ(dialogs.boxes()[0].text,
              "Для формування документу слід конвертувати таблиці Excel у формат RTF.\n"
              "Якщо з моменту попередньої конвертації таблиці Excel не змінювались, повторювати цей етап не "
              "потрібно.\n\n"
              "Виконати конвертацію для усіх таблиць?\n"
              "Так - конвертувати усі таблиці\n"
              "Ні - конвертувати лише не сконвертовані таблиці\n"
              "Відміна - пропустити конвертацію");
    EXPECT_EQ(dialogs.boxes()[1].title, "Конвертація рисунків");
    EXPECT_EQ(dialogs.boxes()[2].title, "Обгрунтовуючі матеріали");
    EXPECT_EQ(dialogs.boxes()[2].text, "Формування матеріалів завершено. Файл збережено як:\n" + Data->DBPath +
                                           "\\DOCS\\bases2.rtf\n\nВідкрити документ у MS Word?");
  }
  EXPECT_FALSE(fs::exists(logPath()));
  {
    th::ScriptedDialogs dialogs;
    dialogs->answer(mrNo);  // no conversion
    dialogs->answer(mrNo);  // the permit not opened
    dialogs->answer(mrNo);  // the application not opened
    MakeRtfPermitDocs();
    ASSERT_EQ(dialogs.boxes().size(), 3u);
    EXPECT_EQ(dialogs.boxes()[1].title, "Дозвіл на викиди");
    EXPECT_EQ(dialogs.boxes()[2].text, "Формування заяви завершено. Файл збережено як:\n" + Data->DBPath +
                                           "\\DOCS\\zayava.rtf\n\nВідкрити документ у MS Word?");
  }

  for (const char* name : {"bases2.rtf", "dozvil.rtf", "zayava.rtf"}) {
    const std::string bytes = readAll(docs(name));
    ASSERT_FALSE(bytes.empty()) << name;
    EXPECT_EQ(bytes.find("*\\'"), std::string::npos) << name << ": a marker is left";
  }
  const std::string bases = unrtfText(docs("bases2.rtf"));
  for (const char* part : {"ТОВ \"Теплосервіс-Демо\"", "№ 1810400000 від 15.03.2019 до 15.03.2026",
                           "Проммайданчик №1 (вул. Заводська, 12)", "Виробництво теплової енергії", "Ремонт обладнання",
                           "Заготовка", "1 ВСТУПНА ЧАСТИНА", "16 ДЖЕРЕЛА ІНФОРМАЦІЇ"})
    EXPECT_NE(bases.find(part), std::string::npos) << part;
  // Class 2: neither the best technologies nor the cash flows.
  for (const char* part : {"ВПРОВАДЖЕННЯ НАЙКРАЩИХ ТЕХНОЛОГІЙ", "ПОТОКИ КОШТІВ"})
    EXPECT_EQ(bases.find(part), std::string::npos) << part;
  const std::string permit = unrtfText(docs("dozvil.rtf"));
  for (const char* part : {"ТОВ \"Теплосервіс-Демо\"", "Коваленко Петро Іванович", "2.1. Загальні умови",
                           "2.1.1. ТОВ \"Теплосервіс-Демо\" забезпечує"})
    EXPECT_NE(permit.find(part), std::string::npos) << part;
  const std::string application = unrtfText(docs("zayava.rtf"));
  EXPECT_NE(application.find("Коваленко Петро Іванович"), std::string::npos) << application;

  // LibreOffice reads them as well.
  EXPECT_NE(rt::office::testing::documentAsText(docs("bases2.rtf")).find("Проммайданчик №1"), std::string::npos);
  EXPECT_NE(rt::office::testing::documentAsText(docs("dozvil.rtf")).find("Коваленко Петро Іванович"),
            std::string::npos);
}

// A pass that writes nothing: "Ні" repeats it for the missing fragments,
// "Відміна" ends the run with the log saved and no document; "Так"
// continues. The first answer "Ні" converts only the missing fragments. The
// pictures are converted, the general plan put in as a picture.
TEST_F(RtfProgram, FailedPassesAskAndThePicturesConvert) {
  if (!copy->present) GTEST_SKIP() << "no prepared demo in the build";
  fs::create_directories(copy->db + "/TABLES");
  // A workbook the office cannot read: its conversion fails.
  rt::office::testing::writeFile(copy->db + "/TABLES/t2_1.xls", "not a workbook");
  fs::remove(docs("bases2.rtf"));
  {
    th::ScriptedDialogs dialogs;
    dialogs->answer(mrNo);      // only the missing
    dialogs->answer(mrNo);      // repeat
    dialogs->answer(mrCancel);  // stop
    MakeRtfBases();
    ASSERT_EQ(dialogs.boxes().size(), 3u);
    EXPECT_EQ(dialogs.boxes()[1].title, "Конвертація таблиць");
    EXPECT_EQ(dialogs.boxes()[1].text.substr(0, dialogs.boxes()[1].text.find("\n")),
              "Етап конвертації таблиць пройшов не без помилок.");
    EXPECT_NE(dialogs.boxes()[1].text.find("0 файлів не сконвертовано, "), std::string::npos);
    EXPECT_NE(dialogs.boxes()[1].text.find("Звіт з конвертації буде збережено як: " + rt::os::programFolder() + "convert.log"),
              std::string::npos);
  }
  EXPECT_FALSE(fs::exists(docs("bases2.rtf")));
  std::vector<std::string> log = logLines();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "формування скасовано.");
  EXPECT_EQ(std::count(log.begin(), log.end(), "повтор конвертації"), 1);
  EXPECT_EQ(log.front(), "ФАЙЛ НЕ ЗНАЙДЕНО: " + Data->DBPath + "\\TABLES\\title.xls");
  for (const std::string& line : log) EXPECT_EQ(line.find("t2_1"), std::string::npos) << line;

  {
    th::ScriptedDialogs dialogs;
    dialogs->answer(mrYes);  // all
    dialogs->answer(mrYes);  // continue despite the errors
    dialogs->answer(mrYes);  // pictures
    dialogs->answer(mrNo);   // not opened
    MakeRtfBases();
    ASSERT_EQ(dialogs.boxes().size(), 4u);
  }
  log = logLines();
  EXPECT_EQ(log.back(), "формування продовжено попри помилки конвертації.");
  EXPECT_EQ(std::count(log.begin(), log.end(), "повтор конвертації"), 0);
  for (const char* picture : {"genplan.rtf", "karta.rtf"}) {
    const std::string f = readAll(fragments() + picture);
    ASSERT_FALSE(f.empty()) << picture;
    const std::size_t par = f.find("\\par");
    ASSERT_NE(par, std::string::npos);
    EXPECT_NE(f.find("\\pict", par), std::string::npos) << picture << ": the picture after the first \\par";
  }
  const std::string bases = readAll(docs("bases2.rtf"));
  EXPECT_EQ(std::count(bases.begin(), bases.end(), '\0'), 0);
  EXPECT_NE(bases.find("\\pict"), std::string::npos);
  EXPECT_EQ(bases.find("*\\'"), std::string::npos);
}

// The demo as a user runs it in RTF format: "Вибрати все", "Сформувати",
// "Так" to converting the tables and pictures, "Ні" to opening the results.
TEST_F(RtfProgram, TheDemoSelectAllAndGenerate) {
  if (!copy->present) GTEST_SKIP() << "no prepared demo in the build";
  Data->DocMode = 0;
  MainForm->GroupFormat->SetItemIndex(0);
  th::press(MainForm, "BitBtnCheckAll");
  std::vector<rt::ui::BoxRequest> boxes;
  {
    testing::ConvertAndKeepClosed answers;
    th::press(MainForm, "BitBtn1");
    boxes = answers.boxes;
  }
  std::vector<std::string> ends;
  for (const rt::ui::BoxRequest& box : boxes) {
    if (box.text.find("Відкрити документ у MS Word?") != std::string::npos)
      ends.push_back(box.text.substr(box.text.rfind('\\') + 1, box.text.find('\n', box.text.rfind('\\')) -
                                                                    box.text.rfind('\\') - 1));
  }
  EXPECT_EQ(ends, (std::vector<std::string>{"bases2.rtf", "dozvil.rtf", "zayava.rtf"}));
  EXPECT_EQ(MainForm->CurDoc, -1);

  const std::vector<std::string> log = logLines();
  std::set<std::string> converted;
  for (const std::string& line : log)
    if (line.rfind("файл сконвертовано: ", 0) == 0) converted.insert(line.substr(line.rfind('\\') + 1));
  for (const char* f : {"title.rtf", "t2_1.rtf", "t4_1.rtf", "t5_1.rtf", "t6_5.rtf", "t7_1.rtf", "t10_1.rtf",
                        "t13_1.rtf"})
    EXPECT_EQ(converted.count(f), 1u) << f;
  EXPECT_EQ(log.front(), "файл сконвертовано: " + Data->DBPath + "\\TABLES\\RTF\\title.rtf");

  for (const char* name : {"bases2.rtf", "dozvil.rtf", "zayava.rtf"}) {
    const std::string bytes = readAll(docs(name));
    ASSERT_FALSE(bytes.empty()) << name;
    EXPECT_EQ(bytes.find("*\\'"), std::string::npos) << name << ": a marker is left";
  }
  // The general plan as a picture; the tables the run wrote as tables.
  EXPECT_NE(readAll(docs("bases2.rtf")).find("\\pict"), std::string::npos);
  const std::string bases = unrtfText(docs("bases2.rtf"));
  for (const char* part : {"ТОВ \"Теплосервіс-Демо\"", "Відремонтоване обладнання", "Теплова енергія",
                           "Газорозподільний пункт котельні", "Вуглецю оксид"})
    EXPECT_NE(bases.find(part), std::string::npos) << part;
  // Table 6.1 of the substances and the permit's tables 9.2 of the sources
  // 1 to 4 (the demo has no main source), as far as the run wrote their
  // workbooks.
  // The folder names are the program's, found in any letter case.
  const std::string tables = Data->DBPath + "\\TABLES\\";
  if (common::FileExists(tables + "t6_1.xls")) {
    EXPECT_TRUE(common::FileExists(tables + "RTF\\t6_1.rtf"));
    EXPECT_NE(bases.find("Азоту діоксид"), std::string::npos);
  }
  for (int source = 1; source <= 4; ++source) {
    const std::string name = "t9_2(" + std::to_string(source) + ")";
    if (common::FileExists(tables + name + ".xls")) {
      EXPECT_EQ(converted.count(name + ".rtf"), 1u) << name;
    }
  }
  EXPECT_NE(rt::office::testing::documentAsText(docs("bases2.rtf")).find("Відремонтоване обладнання"),
            std::string::npos);
  EXPECT_NE(rt::office::testing::documentAsText(docs("dozvil.rtf")).find("Коваленко Петро Іванович"),
            std::string::npos);
  EXPECT_NE(unrtfText(docs("zayava.rtf")).find("Коваленко Петро Іванович"), std::string::npos);
}

}  // namespace
}  // namespace docgen
