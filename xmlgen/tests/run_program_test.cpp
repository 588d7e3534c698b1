// tarsaxml on the prepared demo as a user runs it: the class asked for at
// the start, "новий формат", "Сформувати", the question about the missing
// compatibility log answered Yes and the closing question No; the document
// <db>\xml\DEMO_<class>.xml with the demo's sources in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "common/fileops.h"
#include "common/testing/programcopy.h"
#include "common/ui/application.h"
#include "runtime/os/tests/tempdir.h"
#include "runtime/text/codepage.h"
#include "runtime/ui/testing/harness.h"
#include "xmlgen/dat.h"
#include "xmlgen/main.h"
#include "xmlgen/run.h"
#include "xmlgen/start.h"

namespace xmlgen {
namespace {

namespace th = rt::ui::testing;
namespace fs = std::filesystem;

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class TarsaXmlRun : public ::testing::Test {
 protected:
  TempDir dir;
  std::unique_ptr<common::testing::ProgramCopy> copy;

  void SetUp() override {
    th::app();
    ::setenv("TARSA_WINDOW_SOCKET_DIR", dir.path().c_str(), 1);
    common::ui::ResetTerminated();
    common::ui::SplashWindow::PauseMs = 0;
    copy = std::make_unique<common::testing::ProgramCopy>(std::string(TARSA_BINARY_DIR) + "/demo-prepared",
                                                          dir.path() + "/prog");
  }
  void TearDown() override {
    if (MainForm) MainForm->hide();
    DestroyForms();
    copy.reset();
    ::unsetenv("TARSA_WINDOW_SOCKET_DIR");
  }
};

TEST_F(TarsaXmlRun, TheDemoInTheNewFormat) {
  if (!copy->present) GTEST_SKIP() << "no prepared demo in the build";
  copy->standIn("tarsa6xpl");
  fs::remove(copy->db + "/DOZVIL/CHECK.TXT");
  CreateForms();
  BindRun(*Data);
  std::vector<std::string> opened;
  ProgramRun().OpenDocument = [&](const std::string& path) {
    opened.push_back(path);
    return true;
  };
  {
    th::ScriptedDialogs dialogs;
    dialogs->answerModal("FormOpen", [](QWidget&) { th::press(FormOpen, "ButtonOpen"); });
    dialogs->answerModal("ObjHazardDialog", [](QWidget&) {
      ObjHazardDialog->rgObjHazClass->SetItemIndex(1);
      th::press(ObjHazardDialog, "Button1");
    });
    ASSERT_TRUE(StartProgram());
  }
  MainForm->RadioButtonNew->click();
  ASSERT_EQ(th::shownText(MainForm, "EditFileName"), "DEMO_2");
  std::vector<rt::ui::BoxRequest> boxes;
  {
    th::ScriptedDialogs dialogs;
    dialogs->answer(rt::ui::mrYes);  // the compatibility log is missing: go on
    dialogs->answer(rt::ui::mrNo);   // do not open the document
    th::press(MainForm, "BitBtn1");
    boxes = dialogs.boxes();
  }
  const std::string path = copy->db + "/xml/DEMO_2.xml";
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].title, "Сумісність XML");
  EXPECT_EQ(boxes[1].title, "XML");
  EXPECT_EQ(boxes[1].text, "Формування завершено. Файл збережено як:\n" + common::RealPath(copy->db + "\\xml\\DEMO_2.xml") +
                               "\n\nВідкрити документ?");
  EXPECT_TRUE(opened.empty());
  EXPECT_FALSE(common::ui::Terminated());
  ASSERT_TRUE(fs::exists(path));
  const std::string doc = rt::text::toUtf8(readAll(path), rt::text::CodePage::CP1251);
  EXPECT_NE(doc.find("<srcName>Димова труба</srcName>"), std::string::npos);
  EXPECT_NE(doc.find("<srcName>Витяжка зварювання</srcName>"), std::string::npos);
  // Class 2 in the new format: the ranges of the technological standards,
  // no measures or assets.
  EXPECT_NE(doc.find("<techEmissionRange"), std::string::npos);
  EXPECT_EQ(doc.find("<technologyMeasures"), std::string::npos);
  EXPECT_EQ(doc.find("<assetsAnalysis"), std::string::npos);
  EXPECT_TRUE(MainForm->BitBtn1->isEnabled());
}

}  // namespace
}  // namespace xmlgen
