// The table files that the build generates for the program folder and the
// demo: every file opens with the table engine, has exactly the fields of
// its layout in common/layouts, and holds the rows of its CSV
// source (in the stored text form); the empty templates hold no rows and
// the template folder holds nothing but tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/layouts.h"
#include "runtime/os/testing/run.h"
#include "runtime/tables/table.h"
#include "runtime/text/datetime.h"

namespace fs = std::filesystem;
using rt::tables::FieldDef;
using rt::tables::FieldType;
using rt::tables::Table;
using rt::tables::Value;
using rt::tables::ValueKind;

namespace {

struct LayoutField {
  std::string name;
  char type = 'C';
  int size = 0;
  int decimals = 0;
};

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The layouts as the programs have them compiled in.
std::map<std::string, std::vector<LayoutField>> readLayouts() {
  std::map<std::string, std::vector<LayoutField>> layouts;
  for (const auto& l : common::AllLayouts()) {
    auto& fields = layouts[upper(l.name)];
    for (const auto& f : l.fields) fields.push_back({f.name, common::TypeLetter(f.type, l.format), f.size, f.decimals});
  }
  return layouts;
}

// RFC 4180: quoted cells may hold commas, doubled quotes and line breaks.
std::vector<std::vector<std::string>> readCsv(const fs::path& p) {
  const std::string text = readFile(p);
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string cell;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(cell);
      cell.clear();
    } else if (c == '\n') {
      row.push_back(cell);
      cell.clear();
      rows.push_back(row);
      row.clear();
    } else if (c != '\r') {
      cell += c;
    }
  }
  if (!cell.empty() || !row.empty()) {
    row.push_back(cell);
    rows.push_back(row);
  }
  return rows;
}

void replaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size()) s.replace(pos, from.size(), to);
}

// The stored text form, written independently of the build's conversion.
std::string stored(std::string s) {
  const char* steps[][2] = {{"ї", "#"}, {"Ї", "°"}, {"є", "ї"}, {"Є", "Ї"}, {"І", "Ў"},
                            {"і", "ў"}, {"’", "$92"}, {"`", "$91"}, {"'", "$27"}};
  for (const auto& st : steps) replaceAll(s, st[0], st[1]);
  return s;
}

FieldType typeOf(char t) {
  switch (t) {
    case 'C':
    case 'A': return FieldType::String;
    case 'N':
    case 'F': return FieldType::Float;
    case 'D': return FieldType::Date;
    case 'L': return FieldType::Logical;
    case 'M': return FieldType::Memo;
    case 'I': return FieldType::Integer;
  }
  ADD_FAILURE() << "unknown layout type " << t;
  return FieldType::String;
}

std::vector<fs::path> tableFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

void expectLayout(const fs::path& file, const std::vector<LayoutField>& layout, Table& t) {
  const auto& fields = t.fields();
  ASSERT_EQ(fields.size(), layout.size()) << file;
  for (size_t i = 0; i < layout.size(); ++i) {
    SCOPED_TRACE(file.string() + " " + layout[i].name);
    EXPECT_EQ(fields[i].name, layout[i].name);
    EXPECT_EQ(fields[i].type, typeOf(layout[i].type));
    // dBase keeps the sizes of text and numbers, Paradox of text only.
    const bool sized = t.format() == rt::tables::Format::DBase
                           ? layout[i].type == 'C' || layout[i].type == 'N' || layout[i].type == 'F'
                           : layout[i].type == 'A';
    if (sized) {
      EXPECT_EQ(fields[i].size, layout[i].size);
      EXPECT_EQ(fields[i].decimals, layout[i].decimals);
    }
  }
}

void expectValue(const std::string& cell, const LayoutField& f, const Value& v) {
  if (cell.empty()) {
    EXPECT_TRUE(v.isNull());
    return;
  }
  ASSERT_FALSE(v.isNull());
  switch (f.type) {
    case 'C':
    case 'A':
    case 'M':
      ASSERT_EQ(v.kind(), ValueKind::String);
      EXPECT_EQ(trim(v.asString()), stored(cell));
      break;
    case 'I':
      ASSERT_EQ(v.kind(), ValueKind::Integer);
      EXPECT_EQ(v.asInteger(), std::strtoll(cell.c_str(), nullptr, 10));
      break;
    case 'N':
    case 'F':
      ASSERT_EQ(v.kind(), ValueKind::Float);
      EXPECT_NEAR(v.asFloat(), std::strtod(cell.c_str(), nullptr), 1e-12);
      break;
    case 'D': {
      ASSERT_EQ(v.kind(), ValueKind::Date);
      const auto ymd = rt::text::decodeDate(v.asDate());
      char text[16];
      std::snprintf(text, sizeof text, "%04d-%02d-%02d", ymd.year, ymd.month, ymd.day);
      EXPECT_EQ(text, cell);
      break;
    }
    default: ADD_FAILURE() << "no value check for type " << f.type;
  }
}

enum class Rows { None, FromCsv, Any };

// The table opens, has its layout, and holds no rows, the rows of its CSV
// in csvFolder, or any rows (a copy that the program may have written to).
void checkTable(const fs::path& file, const std::vector<LayoutField>& layout, Rows rows, const fs::path& csvFolder) {
  std::unique_ptr<Table> t;
  try {
    t = Table::open(file.string());
  } catch (const std::exception& e) {
    FAIL() << e.what();
  }
  EXPECT_EQ(t->format(), common::FormatOfName(file.filename().string())) << file;
  expectLayout(file, layout, *t);
  if (rows == Rows::None) {
    EXPECT_EQ(t->recordCount(), 0) << file;
  }
  if (rows != Rows::FromCsv) return;
  const auto csv = readCsv(csvFolder / (file.stem().string() + ".csv"));
  ASSERT_FALSE(csv.empty()) << file;
  ASSERT_EQ(t->recordCount(), static_cast<int64_t>(csv.size() - 1)) << file;
  for (size_t r = 1; r < csv.size(); ++r) {
    const auto rec = t->read(static_cast<int64_t>(r - 1));
    for (size_t c = 0; c < csv[0].size(); ++c) {
      SCOPED_TRACE(file.filename().string() + " row " + std::to_string(r) + " " + csv[0][c]);
      const int idx = t->fieldIndex(csv[0][c]);
      ASSERT_GE(idx, 0);
      expectValue(csv[r].at(c), layout[static_cast<size_t>(idx)], rec[static_cast<size_t>(idx)]);
    }
  }
}

// Every file of `folder` is a table of the layout file (checkTable); with
// Rows::Any (a folder the program has worked in) the files and folders the
// program adds are passed over. Returns the names of the layout's tables.
std::vector<std::string> checkFolder(const fs::path& folder, Rows rows, const fs::path& csvFolder = {}) {
  static const auto layouts = readLayouts();
  std::vector<std::string> names;
  EXPECT_TRUE(fs::is_directory(folder)) << folder;
  if (!fs::is_directory(folder)) return names;
  for (const auto& file : tableFiles(folder)) {
    if (fs::is_directory(file)) continue;  // DOZVIL and FILES are checked on their own
    if (upper(file.extension().string()) == ".MB") continue;  // a Paradox table's memo file
    const auto layout = layouts.find(upper(file.filename().string()));
    if (layout == layouts.end()) {
      if (rows != Rows::Any) ADD_FAILURE() << file << " is not a table of the layout file";
      continue;
    }
    names.push_back(file.filename().string());
    checkTable(file, layout->second, rows, csvFolder);
  }
  return names;
}

const fs::path kBin = TARSA_BINARY_DIR;
const fs::path kDemo = fs::path(TARSA_SOURCE_DIR) / "demo";

TEST(GeneratedTables, EmptyTemplatesHoldOnlyEmptyTables) {
  for (const auto& folder : {kBin / "dist/EmptyDbf", kBin / "demo-run/EmptyDbf"}) {
    const auto names = checkFolder(folder, Rows::None);
    for (const char* needed : {"CITY.DBF", "SUBSTAN.DBF", "ISTOCHN.DBF", "SOSTAV.DBF", "SOST_VID.DBF", "IST_VID.DBF",
                               "SPIS_PG.DBF", "IST_V_GO.DBF", "EFF_GOU.DBF", "IST_Z_V.DBF"})
      EXPECT_NE(std::find(names.begin(), names.end(), needed), names.end()) << folder << " lacks " << needed;
  }
}

TEST(GeneratedTables, DemoFoldersHoldTheirCsvRows) {
  // The demo-run copy is the one users start the program on: its rows may
  // have changed since the build, its layouts not.
  for (const auto& [root, rows] : {std::pair{kBin / "demo", Rows::FromCsv}, std::pair{kBin / "demo-run/DATA", Rows::Any}}) {
    const auto nsi = checkFolder(root / "NSI", rows, kDemo / "NSI");
    EXPECT_EQ(nsi, (std::vector<std::string>{"INDUSTR.DB", "OBLIK.DBF", "PDK.DBF", "PDKN.DBF", "TECHGR.DB",
                                             "TECHNOL.DB"}));
    const auto db = checkFolder(root / "DEMO", rows, kDemo / "DEMO");
    EXPECT_NE(std::find(db.begin(), db.end(), "CITY.DBF"), db.end());
    // The pages filled in already: the fuel, the site plan, the district,
    // the production, the substances, the materials, the sanitary zone, the
    // dispersion results, the summary, the information sources, the range
    // of the cash-flow analysis, the measures, the sources of release, the
    // proposals with the technological standards, the salvo emission's
    // concentration and the permit conditions.
    const auto dozvil = checkFolder(root / "DEMO/DOZVIL", rows, kDemo / "DEMO/DOZVIL");
    for (const char* filled : {"BAL.DB", "EQ.DB", "EQR.DB", "FILES.DB", "GEO.DB", "IEQ.DB", "IND.DB", "OTH.DB",
                               "PRO.DB", "SUB.DB", "VikPal.DB", "MATER.DB", "SZZ.DB", "EST.DB", "RESUME.DB", "COM.DB",
                               "REF.DB", "Kvart.DB", "ZachNS.DB", "BEST.DB", "MER.DB", "ZAHC.DB", "ISTV.DB",
                               "CTRL.DB", "TN.DB", "ISTZV.DB", "UmDozV.DB"})
      EXPECT_NE(std::find(dozvil.begin(), dozvil.end(), filled), dozvil.end()) << filled;
  }
}

// The standard permit conditions of the defaults folder: an empty table of
// their layout as installed, a small sample in the demo's program folder.
TEST(GeneratedTables, TheDefaultsHoldTheStandardConditions) {
  EXPECT_EQ(checkFolder(kBin / "dist/defaults", Rows::None), std::vector<std::string>{"UmDozV.DB"});
  EXPECT_EQ(checkFolder(kBin / "demo-run/defaults", Rows::FromCsv, kDemo / "defaults"),
            std::vector<std::string>{"UmDozV.DB"});
}

// The site plan's pictures that FILES.DB names, drawn by the build.
TEST(GeneratedTables, TheDemoSitePlanPicturesAreThere) {
  for (const auto& files : {kBin / "demo/DEMO/FILES", kBin / "demo-run/DATA/DEMO/FILES"}) {
    const std::string jpeg = readFile(files / "genplan.jpg");
    ASSERT_GT(jpeg.size(), 1000u) << files;
    EXPECT_EQ(jpeg.substr(0, 3), "\xFF\xD8\xFF");
    const std::string bmp = readFile(files / "karta.bmp");
    ASSERT_GT(bmp.size(), 1000u) << files;
    EXPECT_EQ(bmp.substr(0, 2), "BM");
  }
}

// The classifier of the demo reference folder (Paradox tables) as pxlib, a
// reader independent of this project's engine, reads it: the fields, and
// each CSV row with its text in the stored form.
TEST(GeneratedTables, TheClassifierReadsBackInPxlib) {
  rt::os::testing::RunOptions utf8;
  utf8.env = {"PXCHECK_UTF8=1"};
  for (const char* name : {"INDUSTR", "TECHGR", "TECHNOL"}) {
    SCOPED_TRACE(name);
    const fs::path file = kBin / "demo/NSI" / (std::string(name) + ".DB");
    const rt::os::testing::ProgramRun run = rt::os::testing::runProgram({PXCHECK_EXE, file.string()}, utf8);
    const std::string& out = run.out;
    ASSERT_EQ(run.status, 0) << out << run.err;
    const auto csv = readCsv(kDemo / "NSI" / (std::string(name) + ".csv"));
    std::string want;
    for (size_t c = 0; c < csv[0].size(); ++c)
      want += (c ? "," : "") + csv[0][c] + (csv[0][c].ends_with("NAME") ? ":1:120" : ":6:8");
    want += "\n";
    for (size_t r = 1; r < csv.size(); ++r) {
      for (size_t c = 0; c < csv[r].size(); ++c)
        want += (c ? "|" : "") + (csv[0][c].ends_with("NAME") ? stored(csv[r][c]) : csv[r][c]);
      want += "\n";
    }
    EXPECT_EQ(out, want);
  }
}

TEST(GeneratedTables, NamesAreInStoredTextForm) {
  auto pdk = Table::open((kBin / "demo/NSI/PDK.DBF").string());
  const int code = pdk->fieldIndex("PDK_CODE");
  const int name = pdk->fieldIndex("NAME_UKR");
  bool found = false;
  pdk->scan([&](int64_t, const rt::tables::Record& r) {
    if (!r[static_cast<size_t>(code)].isNull() && r[static_cast<size_t>(code)].asFloat() == 301) {
      EXPECT_EQ(trim(r[static_cast<size_t>(name)].asString()), "Азоту дўоксид");
      found = true;
    }
    return true;
  });
  EXPECT_TRUE(found);
}

// The reference tables of technological standards: empty in the program
// folder, the demo's small sample in the demo program folder.
TEST(GeneratedTables, TheTechnormFolderHoldsTheStandardsTables) {
  const std::vector<std::string> tables = {"TNDOC.DB", "TNRULE.DB", "TNSEC.DB", "TNSUB.DB"};
  EXPECT_EQ(checkFolder(kBin / "dist/technorm", Rows::None), tables);
  EXPECT_EQ(checkFolder(kBin / "demo-run/technorm", Rows::FromCsv, kDemo / "technorm"), tables);
}

TEST(GeneratedTables, TheProgramFolderHoldsTheExclusionListWithItsDefaultRows) {
  for (const auto& folder : {kBin / "dist", kBin / "demo-run"}) {
    auto t = Table::open((folder / "EXCL.DB").string());
    EXPECT_EQ(t->format(), rt::tables::Format::Paradox);
    // demo-run is the copy users change through the dialog.
    if (folder == kBin / "demo-run") continue;
    ASSERT_EQ(t->recordCount(), 3);
    EXPECT_EQ(t->read(2)[0], Value::real(410));
    EXPECT_EQ(t->read(2)[1], Value::string("6.2 6.3 6.4 6.5 6.6 8.1 9.1 9.2 12.1 13.1 13.2"));
  }
}

TEST(GeneratedTables, KaldorIniNamesTheDemoFolders) {
  for (const auto& [ini, nsi, db] : {std::tuple{kBin / "dist/KALDOR.INI", kBin / "demo/NSI", kBin / "demo/DEMO"},
                                     std::tuple{kBin / "demo-run/KALDOR.INI", kBin / "demo-run/DATA/NSI",
                                                kBin / "demo-run/DATA/DEMO"}}) {
    const std::string text = readFile(ini);
    EXPECT_NE(text.find("[FOLDERS]"), std::string::npos) << ini;
    EXPECT_NE(text.find("NSI=" + nsi.string() + "\n"), std::string::npos) << ini;
    // The program rewrites Database at every open; the build writes the demo.
    EXPECT_NE(text.find("\nDatabase="), std::string::npos) << ini;
    EXPECT_TRUE(fs::exists(nsi / "PDK.DBF"));
    EXPECT_TRUE(fs::exists(db / "CITY.DBF"));
  }
}

}  // namespace
