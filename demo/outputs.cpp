// The demo database's documents, kept in the build's demo program folder so
// that anyone can open them: scripts/test runs this program after the tests.
// It is not one of the suite's tests: it runs the generators as a user does
// (the document generator's "Вибрати все", "Сформувати" by each route, and
// in the word processor's once more for the demo's object as a new one,
// kept as DOCS\bases2n.doc; the XML generator's "Сформувати" for the six
// cases of class and format, each under the name typed into the file-name
// box, DEMO_<class> in the old format and DEMO_<class>_new in the new one,
// with the cash-flow table made as its page makes it) on a copy of the
// prepared demo, then puts the output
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

#include "common/storedtext.h"
#include "common/testing/programcopy.h"
#include "common/ui/application.h"
#include "docgen/dat.h"
#include "docgen/main.h"
#include "docgen/start.h"
#include "docgen/tests/rtf_answers.h"
#include "runtime/data/query.h"
#include "runtime/ini/ini.h"
#include "runtime/office/tests/office_fixture.h"
#include "runtime/ui/testing/harness.h"
#include "xmlgen/dat.h"
#include "xmlgen/main.h"
#include "xmlgen/run.h"
#include "xmlgen/start.h"
#include "xmlgen/tests/cashflow.h"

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

  // The copy's output folders into the demo program folder's (emptied of
  // the last run's by main before the first test), without the lock files
  // of the documents the generator left open in the office (".~lock.<name>#"):
  // copied, they would tell whoever opens a kept document that it is in use.
  void keep() {
    const fs::path to = fs::path(gDemoRun) / "DATA/DEMO";
    for (const char* name : kOutputs) {
      const fs::path made = entryNamed(copy->db, name);
      if (made.empty()) continue;
      fs::path into = entryNamed(to, name);
      if (into.empty()) into = to / made.filename();
      fs::create_directories(into);
      for (auto it = fs::recursive_directory_iterator(made); it != fs::recursive_directory_iterator(); ++it) {
        const std::string file = it->path().filename().string();
        const fs::path target = into / fs::relative(it->path(), made);
        if (it->is_directory()) {
          fs::create_directories(target);
        } else if (!(file.rfind(".~lock.", 0) == 0 && file.back() == '#')) {
          fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing);
        }
      }
      std::cout << "demo_outputs: " << into.string() << "\n";
    }
  }

  // One document of the copy into the demo program folder's DOCS.
  void keepDocument(const fs::path& made) {
    const fs::path to = fs::path(gDemoRun) / "DATA/DEMO";
    fs::path into = entryNamed(to, "DOCS");
    if (into.empty()) into = to / made.parent_path().filename();
    fs::create_directories(into);
    fs::copy_file(made, into / made.filename(), fs::copy_options::overwrite_existing);
    std::cout << "demo_outputs: " << (into / made.filename()).string() << "\n";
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

// The same documents through the word processor: Docs\*.doc beside the
// RTF ones.
TEST_F(Demo, WordDocuments) {
  generate(1);
  const fs::path docs = entryNamed(copy->db, "DOCS");
  for (const char* name : {"bases1.doc", "dozvil.doc", "zayava.doc"})
    EXPECT_TRUE(!docs.empty() && fs::exists(docs / name)) << name;
  keep();
}

// The substantiation of class 2 for the demo's object as a new one (a copy
// whose OBJ.DB target is the new-object one): Docs\bases2n.doc, kept beside
// the documents of the existing object.
TEST_F(Demo, NewObjectSubstantiation) {
  rt::ini::IniFile(copy->db + "/T6.INI").WriteInteger("OBJ_HAZARD_CLASS", "class", 2);
  rt::data::Query q;
  q.SetDatabaseName(copy->db);
  q.SQL.SetText("UPDATE \"DOZVIL\\OBJ.DB\" SET DOZVILTARGET = :TARGET");
  q.ParamByName("TARGET").SetAsString(common::EncodeStoredText("отримання дозволу на викиди для новоствореного об’єкта"));
  q.ExecSQL();
  generate(1);
  const fs::path docs = entryNamed(copy->db, "DOCS");
  ASSERT_TRUE(!docs.empty() && fs::exists(docs / "bases2n.doc"));
  keepDocument(docs / "bases2n.doc");
}

// The XML generator on the copy: started with the class asked for, then
// for every class and format "Сформувати" with the name typed in, the
// question about the compatibility log answered Yes and the closing one No.
TEST_F(Demo, XmlDocuments) {
  xmlgen::testing::MakeCashFlowTable(copy->db);
  fs::remove(copy->db + "/T6.INI");
  xmlgen::CreateForms();
  xmlgen::BindRun(*xmlgen::Data);
  xmlgen::ProgramRun().OpenDocument = [](const std::string&) { return true; };
  {
    th::ScriptedDialogs dialogs;
    dialogs->answerModal("FormOpen", [](QWidget&) { th::press(xmlgen::FormOpen, "ButtonOpen"); });
    dialogs->answerModal("ObjHazardDialog", [](QWidget&) { th::press(xmlgen::ObjHazardDialog, "Button1"); });
    ASSERT_TRUE(xmlgen::StartProgram());
  }
  for (int objClass = 1; objClass <= 3; ++objClass)
    for (bool newFormat : {false, true}) {
      xmlgen::Data->ObjHazardClass = objClass;
      (newFormat ? xmlgen::MainForm->RadioButtonNew : xmlgen::MainForm->RadioButtonOld)->click();
      const std::string name = "DEMO_" + std::to_string(objClass) + (newFormat ? "_new" : "");
      xmlgen::MainForm->EditFileName->setText(QString::fromStdString(name));
      th::ScriptedDialogs dialogs;
      if (!fs::exists(copy->db + "/DOZVIL/CHECK.TXT")) dialogs->answer(rt::ui::mrYes);
      dialogs->answer(rt::ui::mrNo);
      th::press(xmlgen::MainForm, "BitBtn1");
      EXPECT_TRUE(fs::exists(copy->db + "/xml/" + name + ".xml")) << name;
    }
  xmlgen::MainForm->hide();
  xmlgen::DestroyForms();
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
  // The last run's documents go first, so that only this run's are kept.
  for (const char* name : kOutputs)
    if (const fs::path old = entryNamed(fs::path(gDemoRun) / "DATA/DEMO", name); !old.empty()) fs::remove_all(old);
  return RUN_ALL_TESTS();
}
