// The demo database's documents, kept in the build's demo program folder so
// that anyone can open them: scripts/test runs this program after the tests.
// It is not one of the suite's tests: it runs the generators as a user does
// (the document generator's "Вибрати все", "Сформувати" by each route; the
// XML generator's run) on a copy of the prepared demo, then puts the output
// folders of that copy (Tables, DOCS, xml) into build/demo-run/DATA/DEMO in
// place of the old ones.
//
//   demo_outputs <prepared program folder> <demo program folder>
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "common/testing/programcopy.h"
#include "common/ui/application.h"
#include "docgen/dat.h"
#include "docgen/main.h"
#include "docgen/start.h"
#include "docgen/tests/rtf_answers.h"
#include "runtime/ini/ini.h"
#include "runtime/office/tests/office_fixture.h"
#include "runtime/ui/testing/harness.h"

namespace {

namespace fs = std::filesystem;
namespace th = rt::ui::testing;

std::string gPrepared;
std::string gDemoRun;

// The folders the generators write into a database folder.
const char* const kOutputs[] = {"Tables", "DOCS", "xml"};

// The entry of `folder` named `name` in any letter case, or an empty path.
fs::path entryNamed(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    std::string a = e.path().filename().string(), b = name;
    if (a.size() != b.size()) continue;
    bool same = true;
    for (size_t i = 0; i < a.size() && same; ++i) same = std::tolower((unsigned char)a[i]) == std::tolower((unsigned char)b[i]);
    if (same) return e.path();
  }
  return {};
}

class Demo : public rt::office::testing::OfficeTest {
 protected:
  std::unique_ptr<common::testing::ProgramCopy> copy;

  void SetUp() override {
    OfficeTest::SetUp();
    th::app();
    common::ui::ResetTerminated();
    copy = std::make_unique<common::testing::ProgramCopy>(gPrepared, path("prog"));
    ASSERT_TRUE(copy->present) << "no prepared demo in " << gPrepared;
    // The data-preparation program beside the generator, as in the demo
    // program folder: the text documents need it.
    copy->standIn("tarsa6xpl");
    rt::ini::IniFile(copy->db + "/T6.INI").WriteInteger("OBJ_HAZARD_CLASS", "class", 1);
  }
  void TearDown() override {
    copy.reset();
    OfficeTest::TearDown();
  }

  // The document generator on the copy: "Вибрати все" with the route `mode`
  // of the text documents (0 RTF, 1 the word processor), "Сформувати".
  void generate(int mode) {
    docgen::CreateForms();
    {
      th::ScriptedDialogs dialogs;
      dialogs->answerModal("FormOpen", [](QWidget&) { th::press(docgen::FormOpen, "ButtonOpen"); });
      ASSERT_TRUE(docgen::StartProgram());
    }
    docgen::Data->DocMode = mode;
    th::press(docgen::MainForm, "BitBtnCheckAll");
    if (mode == 0) {
      // The RTF route asks: the tables and pictures are converted, the
      // results not opened.
      docgen::testing::ConvertAndKeepClosed answers;
      th::press(docgen::MainForm, "BitBtn1");
    } else {
      th::ScriptedDialogs dialogs;
      th::press(docgen::MainForm, "BitBtn1");
    }
    docgen::MainForm->hide();
    docgen::DestroyForms();
  }

  // The copy's output folders in place of the demo program folder's.
  void keep() {
    const fs::path to = fs::path(gDemoRun) / "DATA/DEMO";
    for (const char* name : kOutputs) {
      const fs::path made = entryNamed(copy->db, name);
      if (made.empty()) continue;
      if (const fs::path old = entryNamed(to, name); !old.empty()) fs::remove_all(old);
      fs::copy(made, to / made.filename(), fs::copy_options::recursive);
      std::cout << "demo_outputs: " << (to / made.filename()).string() << "\n";
    }
  }
};

TEST_F(Demo, Documents) {
  generate(0);
  EXPECT_FALSE(entryNamed(copy->db, "Tables").empty());
  const fs::path docs = entryNamed(copy->db, "DOCS");
  for (const char* name : {"bases1.rtf", "dozvil.rtf", "zayava.rtf"})
    EXPECT_TRUE(!docs.empty() && fs::exists(docs / name)) << name;
  keep();
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc != 3) {
    std::cerr << "usage: demo_outputs <prepared program folder> <demo program folder>\n";
    return 2;
  }
  gPrepared = argv[1];
  gDemoRun = argv[2];
  return RUN_ALL_TESTS();
}
