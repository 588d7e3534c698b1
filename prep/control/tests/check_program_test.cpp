// The validation window inside the program, on a copy of the demo program
// folder of the build: "Контроль" in the menu shows it without a run, the
// tool button shows it and runs the validation of the open database, whose
// log becomes DOZVIL\CHECK.TXT.
#include <gtest/gtest.h>

#include <memory>

#include "prep/control/f_check.h"
#include "prep/kit/dat.h"
#include "prep/kit/testing/fixture.h"
#include "prep/pages/pages.h"
#include "prep/shell/f_main.h"
#include "prep/shell/f_open.h"
#include "prep/shell/f_start.h"
#include "prep/shell/program.h"
#include "runtime/tables/table.h"
#include "runtime/text/codepage.h"
#include "runtime/ui/testing/harness.h"

namespace prep {
namespace {

namespace th = rt::ui::testing;
using rt::tables::FieldType;

class CheckInProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    th::app();
    demo = std::make_unique<testing::DemoProgram>(dir, std::string(TARSA_BINARY_DIR) + "/demo-run");
    if (!demo->present) GTEST_SKIP() << "no demo program folder in the build";
    // TEMPORARY: the tables of the pages not built yet, which their pages
    // will make at the open; empty, with the fields the checks read.
    const std::string dozvil = demo->db + "/DOZVIL/";
    rt::tables::Table::create(dozvil + "IST.DB", {{"ISTOCHN", FieldType::Float}, {"NAME_IST", FieldType::String, 255}});
    rt::tables::Table::create(dozvil + "ISTV.DB", {{"PROM_PL", FieldType::Float},
                                                   {"CODE_PUS", FieldType::String, 6},
                                                   {"NAME_PUS", FieldType::String, 255},
                                                   {"CODE_PRO", FieldType::String, 6}});
    rt::tables::Table::create(dozvil + "CTRL.DB", {{"ISTOCHN", FieldType::Float},
                                                   {"SUBST", FieldType::Float},
                                                   {"PERIOD", FieldType::String, 20}});
    rt::tables::Table::create(dozvil + "ZachNS.DB", {{"NRName", FieldType::String, 255}, {"NRMasa", FieldType::Float}});
    rt::tables::Table::create(dozvil + "UmDozV.DB", {{"Code1", FieldType::Float},
                                                     {"Code2", FieldType::Float},
                                                     {"Code3", FieldType::Float},
                                                     {"Code4", FieldType::String, 1},
                                                     {"TextMemo", FieldType::Memo, 240}});
    TFormStart::PauseMs = 0;
    CreateForms(ContentsPages(), StartupForms());
    th::ScriptedDialogs dialogs;
    dialogs->answerModal("FormOpen", [&](QWidget&) { th::press(FormOpen, "ButtonOpen"); });
    started = StartProgram();
  }
  void TearDown() override {
    if (!MainForm) return;
    MainForm->Close();
    DestroyForms();
  }
  testing::TempDir dir;
  std::unique_ptr<testing::DemoProgram> demo;
  bool started = false;
};

TEST_F(CheckInProgram, TheMenuShowsTheWindowAndTheToolButtonRunsIt) {
  ASSERT_TRUE(started);
  th::ScriptedDialogs dialogs;
  MainForm->Show();
  const std::string file = demo->db + "/DOZVIL/CHECK.TXT";

  th::press(MainForm, "N21");
  ASSERT_NE(FormCheck, nullptr);
  EXPECT_TRUE(FormCheck->Visible());
  EXPECT_EQ(th::shownText(FormCheck, "FormCheck"), "Перевірка даних");
  EXPECT_TRUE(FormCheck->RichInfo->lines().empty());
  EXPECT_FALSE(testing::exists(file));
  th::press(FormCheck, "BitBtnClose");
  EXPECT_FALSE(FormCheck->Visible());

  th::press(MainForm, "ToolButton7");
  EXPECT_TRUE(FormCheck->Visible());
  std::vector<std::string> lines = FormCheck->RichInfo->lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines.end()[-4], "*** ПЕРЕВІРКУ ЗАКІНЧЕНО ***");
  EXPECT_EQ(lines.end()[-3], "Всього зауважень: " + std::to_string(FormCheck->RemarkCount));
  EXPECT_EQ(lines.end()[-2], "Всього помилок сумісності: " + std::to_string(FormCheck->ErrorCount));
  // The file is the log, line for line.
  std::string text;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) text += lines[i] + "\r\n";
  EXPECT_EQ(rt::text::toUtf8(testing::readFile(file), rt::text::CodePage::CP1251), text + "\r\n");
  th::screenshot(FormCheck, "check-in-program.png");
  EXPECT_TRUE(dialogs.boxes().empty());
}

}  // namespace
}  // namespace prep
