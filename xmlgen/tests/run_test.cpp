// The generation run on a small database with a row on every chain of the
// document: the evolving sources by T63Mode, the sections that the class
// and the format switch, the assets by the cash flows, the permission by
// the permit data, the rows of the range queries by T9RMode, the boxes of
// the run's end, and the data sets closed however it ends. The templates
// are the ones the build installs (made from the declarations); every
// document is read back by xmllint.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "common/fileops.h"
#include "common/layouts.h"
#include "common/storedtext.h"
#include "common/ui/errors.h"
#include "runtime/data/query.h"
#include "runtime/os/tests/tempdir.h"
#include "runtime/tables/table.h"
#include "runtime/text/codepage.h"
#include "runtime/text/format.h"
#include "runtime/ui/dialogs.h"
#include "xmlgen/dat.h"
#include "xmlgen/generator.h"
#include "xmlgen/genrep.h"
#include "xmlgen/run.h"
#include "xmlgen/tests/dbfixture.h"
#include "xmlgen/tests/readback.h"
#include "xmlgen/xmltemplate.h"

namespace xmlgen {
namespace {

namespace fs = std::filesystem;
using testing::makeFixture;
using testing::makeTable;

using testing::countElements;
using testing::readFile;
using testing::xmllintFile;

class Run : public ::testing::Test {
 protected:
  Run() : script([](const std::string& m) { ADD_FAILURE() << m; }) {
    rt::text::setFormatSettings(rt::text::FormatSettings{});
    point.emplace();
    db = dir.path() + "/DB";
    makeFixture(db);
    for (const char* companion : {"SOST_VID.DBF", "SOSTAV.DBF", "VENT_S.DBF"}) makeTable(db, companion, {});
    data.DBPath = db;
    data.NSIPath = dir.path() + "/NSI";
    data.ObjHazardClass = 1;
    Generator = GeneratorSeam{db, "doc", nullptr, true};
    run.TemplateFolder = std::string(TARSA_BINARY_DIR) + "/dist/TEMPXML";
    run.OpenDocument = [this](const std::string& path) {
      opened.push_back(path);
      return true;
    };
  }
  ~Run() override {
    XmlDataSets.fill(nullptr);
    Generator = GeneratorSeam{};
  }

  std::string output() const { return db + "/xml/doc.xml"; }

  // One run answering No to the closing question; the document as UTF-8
  // (empty when none was written).
  std::string generate(bool newFormat = true) {
    Generator.NewFormat = newFormat;
    fs::remove(output());
    script.clear();
    script.answer(rt::ui::mrNo);
    run.GenerateBasesDocument(data);
    EXPECT_EQ(script.pending(), 0u);
    if (!fs::exists(output())) return {};
    EXPECT_EQ(xmllintFile(output()), "");
    return rt::text::toUtf8(readFile(output()), rt::text::CodePage::CP1251);
  }

  void everyDataSetClosed() {
    for (const DataSetDecl& d : run.Sets().Decls())
      EXPECT_FALSE(run.Sets().Component(d.component).Active()) << d.component;
  }

  TempDir dir;
  std::string db;
  TData data;
  BasesRun run;
  rt::ui::DialogScript script;
  std::vector<std::string> opened;
  std::optional<RunDecimalPoint> point;  // as the generation command has it
};

// The evolving sources by T63Mode (with T63TN): all, those sharing a
// source of emission or (T63TN 1) with a technological standard, none, the
// organised ones (the Cyrillic and the Latin letter O).
TEST_F(Run, TheEvolvingSourcesByTheirSetting) {
  struct Case {
    int mode, tn, sources;
  } cases[] = {{0, 0, 3}, {1, 0, 0}, {1, 1, 1}, {2, 0, 0}, {3, 0, 2}};
  for (const Case& c : cases) {
    data.T63Mode = c.mode;
    data.T63TN = c.tn;
    const std::string doc = generate();
    EXPECT_EQ(countElements(doc, "srcEvolving"), c.sources) << c.mode << " " << c.tn;
  }
  everyDataSetClosed();
}

// A source of release without its source of emission cannot be compared:
// the run ends with the message, writes nothing and closes what it opened.
TEST_F(Run, AFailedComparisonOfTheEvolvingSourcesEndsTheRun) {
  makeTable(db, "DOZVIL/VIBR.DB",
            {{{"CITY", "1"}, {"PROM_PL", "1"}, {"VENT", "1"}, {"CODE_PUS", "001"}, {"SUBST", "301"},
              {"V_05_TG", "2.5"}, {"VIBR_GOD", "2.5"}}});
  data.T63Mode = 1;
  script.answer(rt::ui::mrOk);
  Generator.NewFormat = true;
  run.GenerateBasesDocument(data);
  ASSERT_EQ(script.boxes().size(), 1u);
  EXPECT_EQ(script.boxes()[0].text,
            "Дані про джерела виділення не повністю відповідають даним про викиди. Слід виправити невідповідності "
            "або змінити налаштування для т.6.3 - формувати для усіх джерел.");
  EXPECT_EQ(script.boxes()[0].title, "Помилка");
  EXPECT_EQ(script.boxes()[0].icon, rt::ui::BoxIcon::Error);
  EXPECT_FALSE(fs::exists(output()));
  everyDataSetClosed();
}

// The switched sections by class: class 1 all of them, class 2 all but the
// measures and the assets, class 3 none (and no production type or text);
// the old format without the technological ranges and the REF attributes.
TEST_F(Run, TheSectionsOfTheClassesAndFormats) {
  // Cash flows entered: the assets are there for class 1.
  makeTable(db, "DOZVIL/Kvart.DB", {{{"Number1", "1"}, {"Year1", "2026"}, {"Number2", "2"}, {"Year2", "2026"}}});
  {
    common::Layout layout = common::GetLayout("APK.DB");
    for (int i = 1; i <= 2; ++i) layout.fields.push_back({"kvartal" + std::to_string(i), rt::tables::FieldType::Float});
    rt::tables::Table::create(db + "/DOZVIL/APK.DB", layout.fieldDefs());
    auto t = rt::tables::Table::open(db + "/DOZVIL/APK.DB", rt::tables::OpenMode::ReadWrite);
    rt::tables::Record r(layout.fields.size());
    r[0] = rt::tables::Value::string(layout.stored("DodPK") ? common::EncodeStoredText("Витрати") : "Витрати");
    r[2] = rt::tables::Value::real(-10.5);
    r[3] = rt::tables::Value::real(4);
    t->append(r);
  }
  const char* switched[] = {"technologyMeasures", "assetsAnalysis", "pollutanTState", "estimateConcentration",
                            "otherMeasures",      "TechnoLinks",    "productioNList", "materialBalance",
                            "visualProcDesc",     "bestTechnologyTarget", "industryProcType", "textProcDesc"};
  struct Case {
    int objClass;
    bool newFormat;
    std::vector<int> present;  // per switched element
  } cases[] = {
      {1, true, {1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {2, true, {0, 0, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {3, true, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {1, false, {1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {0, false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.objClass) + (c.newFormat ? " new" : " old"));
    data.ObjHazardClass = c.objClass;
    const std::string doc = generate(c.newFormat);
    ASSERT_FALSE(doc.empty());
    for (size_t i = 0; i < std::size(switched); ++i) EXPECT_EQ(countElements(doc, switched[i]), c.present[i]) << switched[i];
    EXPECT_EQ(countElements(doc, "techEmissionRange"), c.newFormat ? 1 : 0);
    EXPECT_EQ(doc.find(" REF=\"") != std::string::npos, c.newFormat);
    // What every class has.
    EXPECT_EQ(countElements(doc, "disp:srcEmission"), 3);
    EXPECT_EQ(countElements(doc, "basicSrcEmissionRange"), 1);
    EXPECT_EQ(countElements(doc, "permissionInfo"), 1);
  }
  // The cash flows of class 1: one stage a quarter, as amounts.
  data.ObjHazardClass = 1;
  const std::string doc = generate();
  EXPECT_NE(doc.find("<assetsFlowClause>Витрати</assetsFlowClause>"), std::string::npos);
  EXPECT_NE(doc.find("<assetsFlowValue>10.50</assetsFlowValue>"), std::string::npos);
  EXPECT_NE(doc.find("<assetsFlowValue>4.00</assetsFlowValue>"), std::string::npos);
}

// Class 1 without cash flows (no APK.DB): the asset tag 64, the assets
// absent, when an earlier APKX.DB exists; without one the cash-flow data
// sets cannot open and the error goes to the caller, every data set closed.
TEST_F(Run, ClassOneWithoutCashFlows) {
  data.ObjHazardClass = 1;
  const std::string doc = generate();
  EXPECT_EQ(countElements(doc, "assetsAnalysis"), 0);
  EXPECT_EQ(countElements(doc, "technologyMeasures"), 1);

  fs::remove(db + "/DOZVIL/APKX.DB");
  script.clear();
  try {
    run.GenerateBasesDocument(data);
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    // What the main window's handler reads: a missing table, APKX named
    // (it then asks for the cash-flow table).
    EXPECT_THAT(std::string(common::ui::ErrorSubject(e.what())), ::testing::HasSubstr("APKX"));
    const auto missing = common::ui::MissingTableFile(e.what());
    ASSERT_TRUE(missing.has_value()) << e.what();
    EXPECT_THAT(*missing, ::testing::HasSubstr("APKX.DB"));
  }
  EXPECT_TRUE(script.boxes().empty());
  everyDataSetClosed();
}

// The material balance of a production under its branch's code and name
// (a production names its branch by the name).
TEST_F(Run, TheBalanceUnderItsBranch) {
  const std::string doc = generate();
  EXPECT_NE(doc.find("<materialBalance>\r\n      <industrYCode>35.30</industrYCode>\r\n"
                     "      <industrYName>Енергетика</industrYName>"),
            std::string::npos);
}

// An object without permit data: the permission section is absent.
TEST_F(Run, NoPermitDataNoPermission) {
  makeTable(db, "DOZVIL/OBJ.DB", {{{"NAME_OBJ", "ТОВ Тест"}, {"DATA", "2025-01-01"}, {"DIRECTOR", "Петренко"}}});
  EXPECT_EQ(countElements(generate(), "permissionInfo"), 0);
}

// T9RMode switched from 1 to 0 and back: the range queries' texts are what
// they were, and each run's rows follow the setting.
TEST_F(Run, TheRangeRowsRuleRestoresTheTexts) {
  std::map<std::string, std::string> before;
  const char* ranges[] = {"QueryBSrcRangeAF", "QueryBSrcRangeAFG", "QueryBSrcRangeNF", "QueryBSrcRangeNNF",
                          "QuerySrcRangeAF",  "QuerySrcRangeAFG",  "QuerySrcRangeNF",  "QuerySrcRangeNNF"};
  for (const char* q : ranges) before[q] = run.Sets().QueryComponent(q).SQL.Text();
  data.T9RMode = 1;
  generate();
  for (const char* q : ranges) EXPECT_EQ(run.Sets().QueryComponent(q).SQL.Text(), before[q]) << q;
  data.T9RMode = 0;
  generate();
  for (const char* q : ranges) {
    const std::string text = run.Sets().QueryComponent(q).SQL.Text();
    EXPECT_NE(text, before[q]) << q;
    EXPECT_NE(text.find("and (T.FLAG IS NULL)"), std::string::npos) << q;
    EXPECT_EQ(text.find("or(not (T.FLAG IS NULL))"), std::string::npos) << q;
  }
  data.T9RMode = 1;
  generate();
  for (const char* q : ranges) EXPECT_EQ(run.Sets().QueryComponent(q).SQL.Text(), before[q]) << q;
  // The text rule itself, letter case aside.
  EXPECT_EQ(RangeRowsText("x AND ((t.flag is null)OR(NOT (T.FLAG IS NULL))) y", 0), "x and (T.FLAG IS NULL) y");
  EXPECT_EQ(RangeRowsText("x and (t.flag is null) y", 1), "x and ((T.FLAG IS NULL)or(not (T.FLAG IS NULL))) y");
}

// The end of a run: the closing question with the path, the document
// opened by the desktop's program on Yes; a damaged document gets the
// warning and no closing question.
TEST_F(Run, TheBoxesOfTheEnd) {
  Generator.NewFormat = true;
  script.answer(rt::ui::mrYes);
  run.GenerateBasesDocument(data);
  const std::string path = common::RealPath(output());
  ASSERT_EQ(script.boxes().size(), 1u);
  EXPECT_EQ(script.boxes()[0].title, "XML");
  EXPECT_EQ(script.boxes()[0].text,
            "Формування завершено. Файл збережено як:\n" + path + "\n\nВідкрити документ?");
  EXPECT_EQ(script.boxes()[0].buttons, (std::vector<int>{rt::ui::mrYes, rt::ui::mrNo}));
  EXPECT_EQ(opened, std::vector<std::string>{path});
  everyDataSetClosed();

  // A template with a stray "<" after the root: the written file does not
  // balance.
  const std::string broken = dir.path() + "/broken";
  fs::create_directories(broken);
  std::ofstream(broken + "/bases1new.xml", std::ios::binary)
      << readFile(run.TemplateFolder + "/bases1new.xml") << "<\r\n";
  run.TemplateFolder = broken;
  script.clear();
  script.answer(rt::ui::mrOk);
  run.GenerateBasesDocument(data);
  ASSERT_EQ(script.boxes().size(), 1u);
  EXPECT_EQ(script.boxes()[0].title, "Помилка");
  EXPECT_EQ(script.boxes()[0].icon, rt::ui::BoxIcon::None);
  EXPECT_EQ(script.boxes()[0].text, "Згенерований файл\n" + path +
                                        "\n\nмає некоректну структуру і не пройде перевірку на сумісність");
  EXPECT_EQ(opened.size(), 1u);
  everyDataSetClosed();
}

// A fault of the data module while the document is written (a field naming
// an empty slot) goes on to the caller's handler: no closing box, every
// data set closed.
TEST_F(Run, ALinkErrorGoesOnWithoutTheClosingBox) {
  Generator.NewFormat = true;
  run.Sets().Component("QueryBasesGeo").FieldByName("GRADLO").Tag = 99;
  EXPECT_THROW(run.GenerateBasesDocument(data), XmlLinkError);
  EXPECT_TRUE(script.boxes().empty());
  everyDataSetClosed();
  run.Sets().Component("QueryBasesGeo").FieldByName("GRADLO").Tag = 155;
}

// The installed templates are the ones the declarations make.
TEST(Templates, TheInstalledOnesAreTheDeclarations) {
  for (int objClass = 1; objClass <= 3; ++objClass)
    for (bool newFormat : {false, true}) {
      const std::string name = TemplateFileName(objClass, newFormat);
      for (const char* folder : {"/dist/TEMPXML/", "/demo-run/TEMPXML/"}) {
        const std::string path = std::string(TARSA_BINARY_DIR) + folder + name;
        EXPECT_EQ(readFile(path), TemplateFileBytes(DocumentTemplate(DocumentDataSetDecls(), objClass, newFormat)))
            << path;
        EXPECT_EQ(xmllintFile(path), "") << path;
      }
    }
  EXPECT_EQ(TemplateFileName(0, true), "bases3new.xml");
  EXPECT_EQ(TemplateFileName(2, false), "bases2.xml");
}

}  // namespace
}  // namespace xmlgen
