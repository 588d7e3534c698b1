/*
 * Gives each test its own temporary folder and server options, and reads saved documents back
 * through a separate LibreOffice process, so results do not depend on the server under test. The
 * readers share one path: a conversion writes into a folder beside the source, and the reader then
 * picks its output from there. A failed conversion or command is recorded as a test failure
 * without stopping the test, so callers still receive whatever text was found, possibly none. The
 * RTF builders produce input documents in pure ASCII.
 */
#include "runtime/office/tests/office_fixture.h"

#include <unistd.h>

#include "runtime/office/excel.h"
#include "runtime/office/word.h"
#include "runtime/os/testing/run.h"
#include "runtime/paths/paths.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace rt::office::testing {

namespace fs = std::filesystem;

ServerOptions testOptions() {
  ServerOptions o;
  // TARSA_OFFICE_TEST_WINDOWS=1 (under a display, e.g. xvfb-run) runs them
  // with windows, as a user's run does.
  const char* w = std::getenv("TARSA_OFFICE_TEST_WINDOWS");
  // Only the exact value "1" shows windows. The null check must come first, because a std::string
  // cannot be built from a null pointer.
  o.headless = !(w && std::string(w) == "1");
  o.startTimeout = std::chrono::seconds(60);
  o.callTimeout = std::chrono::seconds(120);
  return o;
}

void OfficeTest::SetUp() {
  setServerOptions(testOptions());
  std::random_device rd;
  // The process id and a random number keep apart the folders of tests that run at the same time.
  dir_ = fs::temp_directory_path() / ("tarsa_office_test_" + std::to_string(::getpid()) + "_" + std::to_string(rd()));
  fs::create_directories(dir_);
  // The test folder is the program folder: its templates may run macros.
  rt::os::setProgramFolder(dir_.string());
}

void OfficeTest::TearDown() {
  // Documents a test left open do not reach the next test.
  if (serverRunning()) {
    try {
      if (auto a = ExcelApplication::Attach())
        while (a->Workbooks().Count() > 0) a->Workbooks().Item(1).Close();
      if (auto w = WordApplication::Attach())
        while (w->Documents().Count() > 0) w->Documents().Item(1).Close();
    } catch (const OfficeError&) {
    }
  }
  std::error_code ec;
  // The error_code overload reports a failed removal through ec instead of throwing out of the
  // teardown.
  fs::remove_all(dir_, ec);
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream f(path, std::ios::binary);
  f << content;
}

// Bytes come back unchanged because of binary mode; a file that cannot be opened reads as an empty
// string.
std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

namespace {

// Runs a converting LibreOffice with its own profile (scripts/soffice-convert:
// one at a time, tried again only when LibreOffice itself fails); returns
// the folder with the output.
fs::path convert(const std::string& path, const std::string& to) {
  fs::path src(path);
  // The full file name, extension included, names the output folder, so t.xls and t.doc in one
  // folder do not mix their results.
  fs::path out = src.parent_path() / ("converted_" + src.filename().string());
  fs::create_directories(out);
  fs::path profile = src.parent_path() / "reader_profile";
  const os::testing::ProgramRun run = os::testing::runMerged({TARSA_SOURCE_DIR "/scripts/soffice-convert", profile.string(),
                                                              "--convert-to", to, "--outdir", out.string(), path});
  EXPECT_EQ(run.status, 0) << "converting " << path << " to " << to << ":\n" << run.out;
  return out;
}

}  // namespace

std::map<std::string, std::string> sheetsAsCsv(const std::string& path) {
  // All sheets, UTF-8, comma separated: one file <base>-<sheet>.csv each.
  fs::path out = convert(path, "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1");
  std::string base = fs::path(path).stem().string() + "-";
  std::map<std::string, std::string> sheets;
  for (auto& e : fs::directory_iterator(out)) {
    std::string name = e.path().stem().string();
    // For t.xls the file t-Sheet1.csv has the stem "t-Sheet1" and gets the key "Sheet1". A name
    // without the prefix is kept whole as the key.
    if (name.rfind(base, 0) == 0) name = name.substr(base.size());
    sheets[name] = readFile(e.path().string());
  }
  return sheets;
}

std::string sheetAsHtml(const std::string& path) {
  fs::path out = convert(path, "html:HTML (StarCalc)");
  for (auto& e : fs::directory_iterator(out))
    if (e.path().extension() == ".html") return readFile(e.path().string());
  return {};
}

std::string documentAsText(const std::string& path) {
  fs::path out = convert(path, "txt:Text (encoded):UTF8");
  // Takes the first entry whatever its name, as the conversion is expected to leave one file; an
  // empty folder gives an empty string.
  for (auto& e : fs::directory_iterator(out)) return readFile(e.path().string());
  return {};
}

std::string documentAsFlatXml(const std::string& path) {
  fs::path out = convert(path, "fodt");
  for (auto& e : fs::directory_iterator(out))
    if (e.path().extension() == ".fodt") return readFile(e.path().string());
  return {};
}

std::string commandOutput(const std::vector<std::string>& argv) {
  const os::testing::ProgramRun run = os::testing::runMerged(argv);
  if (!run.ok()) {
    std::string words;
    // Brackets show where each argument begins and ends, even when it holds spaces or is empty.
    for (const auto& a : argv) words += " [" + a + "]";
    ADD_FAILURE() << "status " << run.status << " of" << words << "\n" << run.out << run.err;
  }
  return run.out;
}

// ASCII passes through unchanged, so a brace or backslash in the input acts as RTF markup. The
// input must be valid UTF-8 with complete sequences, since the lead byte alone decides how many
// bytes are read.
std::string rtfText(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    unsigned cp = 0;
    int n = 0;
    if ((c & 0xE0) == 0xC0) cp = c & 0x1F, n = 1;
    else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, n = 2;
    else cp = c & 0x07, n = 3;
    for (int k = 1; k <= n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]) & 0x3F);
    i += static_cast<size_t>(n) + 1;
    // RTF takes the number as signed 16-bit, so U+FFFD (65533) is written as -3. The question mark
    // is what a reader without Unicode support shows instead.
    out += "\\u" + std::to_string(static_cast<int>(cp > 32767 ? cp - 65536 : cp)) + "?";
  }
  return out;
}

std::string rtfDocument(const std::vector<std::string>& paragraphs) {
  std::string s = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\n";
  // \pard resets paragraph formatting before each text and \par ends the paragraph, so an empty
  // string still makes an empty paragraph.
  for (auto& p : paragraphs) s += "\\pard " + rtfText(p) + "\\par\n";
  return s + "}\n";
}

}  // namespace rt::office::testing
