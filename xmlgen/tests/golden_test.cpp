// The golden documents: the XML substantiation of the demo database as the
// data-preparation program leaves it, with the cash-flow table made as its
// page's "Заповнення таблиці" makes it, in the six cases of class and
// format. Each is read by xmllint and compared byte for byte with the
// document kept beside this test (xmlgen/tests/golden, Windows-1251 with
// CR LF), the creation date (today) set to a fixed one first and the
// base64 of each embedded file, once checked against the file, replaced by
// a mark naming it. The settings are the data module's defaults.
//
// After a change meant to alter the documents, run the test with
// TARSA_UPDATE_GOLDEN=1 to write them anew, and review the difference.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "common/testing/programcopy.h"
#include "runtime/os/tests/tempdir.h"
#include "runtime/text/codepage.h"
#include "runtime/text/format.h"
#include "runtime/ui/dialogs.h"
#include "xmlgen/dat.h"
#include "xmlgen/generator.h"
#include "xmlgen/genrep.h"
#include "xmlgen/run.h"
#include "xmlgen/tests/cashflow.h"
#include "xmlgen/tests/readback.h"

namespace xmlgen {
namespace {

namespace fs = std::filesystem;

const std::string kPrepared = std::string(TARSA_BINARY_DIR) + "/demo-prepared";
const std::string kGolden = std::string(TARSA_SOURCE_DIR) + "/xmlgen/tests/golden";
constexpr const char* kFixedDate = "2026-01-15";

std::string readAll(const fs::path& path) { return testing::readFile(path.string()); }
using testing::xmllintFile;

std::string base64(const std::string& bytes) {
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t v = 0;
    for (size_t k = 0; k < 3; ++k) v = v << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    for (size_t k = 0; k < 4; ++k) out += k <= n ? kAlphabet[(v >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

// The embedded files' contents checked against the files of the database's
// FILES folder, each replaced by a mark naming the file, so that the kept
// documents stay small and readable.
std::string markEmbeddedFiles(std::string doc, const std::string& db) {
  const std::string type = " type=\"";
  for (size_t at = doc.find(type); at != std::string::npos; at = doc.find(type, at + 1)) {
    const size_t id = doc.find(" ID=\"", at);
    const size_t idEnd = doc.find('"', id + 5);
    const size_t open = doc.find('>', idEnd);
    const size_t close = doc.find('<', open);
    if (id == std::string::npos || idEnd == std::string::npos || open == std::string::npos || close == std::string::npos)
      break;
    const std::string name = doc.substr(id + 5, idEnd - id - 5);
    EXPECT_EQ(doc.substr(open + 1, close - open - 1), base64(readAll(fs::path(db) / "FILES" / name))) << name;
    doc.replace(open + 1, close - open - 1, "[base64 of FILES\\" + name + "]");
  }
  return doc;
}

class Golden : public ::testing::Test {
 protected:
  void SetUp() override {
    copy = std::make_unique<common::testing::ProgramCopy>(kPrepared, dir.path() + "/prog");
    if (!copy->present) GTEST_SKIP() << "no prepared demo in the build";
    rt::text::setFormatSettings(rt::text::FormatSettings{});
    point.emplace();
    data.DBPath = copy->db;
    data.NSIPath = copy->nsi;
    run.TemplateFolder = copy->program + "TEMPXML";
    run.OpenDocument = [](const std::string&) { return true; };
  }
  void TearDown() override {
    XmlDataSets.fill(nullptr);
    Generator = GeneratorSeam{};
  }

  // The document of a class and format, its creation date fixed.
  std::string document(int objClass, bool newFormat, const std::string& name) {
    data.ObjHazardClass = objClass;
    Generator = GeneratorSeam{copy->db, name, nullptr, newFormat};
    rt::ui::DialogScript script([](const std::string& m) { ADD_FAILURE() << m; });
    script.answer(rt::ui::mrNo);
    run.GenerateBasesDocument(data);
    EXPECT_EQ(script.boxes().size(), 1u);
    const std::string path = copy->db + "/xml/" + name + ".xml";
    EXPECT_EQ(xmllintFile(path), "") << name;
    return std::regex_replace(markEmbeddedFiles(readAll(path), copy->db),
                              std::regex("<CreationDate>[0-9-]+</CreationDate>"),
                              std::string("<CreationDate>") + kFixedDate + "</CreationDate>");
  }

  TempDir dir;
  std::unique_ptr<common::testing::ProgramCopy> copy;
  std::optional<RunDecimalPoint> point;
  TData data;
  BasesRun run;
};

TEST_F(Golden, TheSixDocumentsOfTheDemo) {
  // Without cash flows and without an earlier table, class 1 cannot open
  // its cash-flow data sets.
  ASSERT_FALSE(fs::exists(copy->db + "/DOZVIL/APKX.DB"));
  data.ObjHazardClass = 1;
  Generator = GeneratorSeam{copy->db, "none", nullptr, true};
  EXPECT_THROW(
      try { run.GenerateBasesDocument(data); } catch (const std::exception& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("APKX"));
        throw;
      },
      std::exception);

  testing::MakeCashFlowTable(copy->db);
  const bool update = std::getenv("TARSA_UPDATE_GOLDEN") != nullptr;
  for (int objClass = 1; objClass <= 3; ++objClass)
    for (bool newFormat : {false, true}) {
      const std::string name = "DEMO_" + std::to_string(objClass) + (newFormat ? "_new" : "");
      SCOPED_TRACE(name);
      const std::string doc = document(objClass, newFormat, name);
      // Windows-1251 text with CR LF throughout.
      EXPECT_EQ(doc.rfind("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<Report ", 0), 0u);
      for (size_t at = doc.find('\n'); at != std::string::npos; at = doc.find('\n', at + 1))
        ASSERT_TRUE(at > 0 && doc[at - 1] == '\r')
            << "a bare line feed in "
            << rt::text::toUtf8(doc.substr(at < 200 ? 0 : at - 200, 260), rt::text::CodePage::CP1251);
      EXPECT_NE(doc.find(rt::text::fromUtf8("<orgProvider>", rt::text::CodePage::CP1251)), std::string::npos);
      const fs::path expected = fs::path(kGolden) / (name + ".xml");
      if (update) {
        fs::create_directories(kGolden);
        std::ofstream(expected, std::ios::binary | std::ios::trunc) << doc;
        continue;
      }
      ASSERT_TRUE(fs::exists(expected)) << expected;
      EXPECT_TRUE(readAll(expected) == doc) << "differs from " << expected << " (TARSA_UPDATE_GOLDEN=1 writes it)";
    }
}

}  // namespace
}  // namespace xmlgen
