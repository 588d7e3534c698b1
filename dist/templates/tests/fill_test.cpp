// Every built template of the program folder filled by the table engine
// from in-memory data sets that carry the fields its source names, and read
// back with xlrd (docgen/tests/read_xls.py): the whole table sheet must be
// the template's, its bands repeated once per record with each value in the
// cell of its field (so under its column's heading), the totals under their
// columns, the descriptor hidden and no placeholder left. With
// TARSA_TEMPLATES_FILLED_DIR set, the filled workbooks of three records are
// kept there, to be looked at.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "docgen/genrep.h"
#include "runtime/data/clientdataset.h"
#include "runtime/office/tests/office_fixture.h"
#include "runtime/paths/paths.h"
#include "runtime/text/format.h"
#include "runtime/text/strings.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/progress.h"
#include "tools/tmpltool/sheet.h"

namespace {

namespace fs = std::filesystem;
using docgen::ReportDataSet;
using rt::data::ClientDataSet;
using rt::data::FieldType;
using rt::data::Variant;
using tmpltool::DescBlock;
using tmpltool::Template;

using Grid = std::vector<std::vector<std::string>>;

const char* const kTemplates[] = {
    "title", "t2_1", "t4_1", "t4_2", "t4_", "t5_1", "t5_2", "t5_3", "t6_1", "t6_2", "t6_", "t6_3", "t6_4",
    "t6_5", "t6_6", "t7_1", "t8_1", "t8_11", "t9_1", "t9_", "t9", "t9_2", "t9__", "t9_T", "t10_1", "t10_2",
    "t11_1", "t11_", "t12_1", "t12_", "t12_T", "t13_1", "t13_2"};

// How the records of a band differ.
enum class Records { One, Three, ThreeAlike };

// The text a field's value prints as: name, block and record, so that every
// cell tells what was meant to land there.
std::string valueText(const std::string& field, size_t block, int record) {
  return field + "." + std::to_string(block) + "." + std::to_string(record);
}
double totalValue(int record) { return 1.25 * (record + 1); }

// A number as the reader prints it.
std::string numberText(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

// The lines of a sheet of read_xls.py's dump, as cells.
Grid sheetGrid(const std::string& dump, const std::string& name, std::string* header) {
  Grid g;
  bool in = false;
  for (const std::string& line : rt::text::split(dump, '\n')) {
    if (line.rfind("== ", 0) == 0) {
      in = line.rfind("== " + name, 0) == 0;
      if (in) *header = line;
      continue;
    }
    if (line.rfind("macros:", 0) == 0) break;
    if (in) g.push_back(rt::text::split(line, '|'));
  }
  return g;
}

// Trailing empty cells and rows dropped, as the reader prints them.
Grid trimmed(Grid g) {
  for (auto& row : g)
    while (!row.empty() && row.back().empty()) row.pop_back();
  while (!g.empty() && g.back().empty()) g.pop_back();
  return g;
}

// The template's own texts, as its sheet holds them.
Grid templateGrid(const Template& t) {
  Grid g(t.rows.size(), std::vector<std::string>(t.widths.size()));
  for (const tmpltool::Area& a : tmpltool::areas(t)) {
    const tmpltool::Cell& c = t.rows[static_cast<size_t>(a.row - 1)].cells[static_cast<size_t>(a.col - 1)];
    if (!c.field && !c.total) g[static_cast<size_t>(a.row - 1)][static_cast<size_t>(a.col - 1)] =
        rt::text::replaceAll(c.text, "\n", "\\n");
  }
  return g;
}

// Whether the column of a band field has a heading above the band: a text
// in a head or nums row over that column.
bool headed(const Template& t, int row, int col) {
  for (const tmpltool::Area& a : tmpltool::areas(t)) {
    const tmpltool::Row& r = t.rows[static_cast<size_t>(a.row - 1)];
    if (a.row >= row || (r.kind != tmpltool::Kind::Head && r.kind != tmpltool::Kind::Nums)) continue;
    if (col >= a.col && col < a.col + a.cols && !r.cells[static_cast<size_t>(a.col - 1)].text.empty()) return true;
  }
  return false;
}

QApplication& qtApp() {
  static QApplication* app = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "templates_fill_test";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

class TemplatesFill : public rt::office::testing::OfficeTest {
 protected:
  void SetUp() override {
    OfficeTest::SetUp();
    rt::text::setFormatSettings(rt::text::FormatSettings{});
    rt::os::setProgramFolder(path("prog"));
    db_ = path("db");
    fs::create_directories(db_);
    fs::create_directories(path("prog/TEMPLATE"));
    docgen::GenrepShell& shell = docgen::genrepShell();
    shell.DBPath = [this] { return db_; };
    qtApp();
    rt::ui::ProgressLayout layout;
    layout.caption = "Тарса 6";
    progress_ = std::make_unique<rt::ui::ProgressForm>("FormProgress", layout);
    shell.FormProgress = progress_.get();
  }
  void TearDown() override {
    docgen::genrepShell() = docgen::GenrepShell{};
    progress_.reset();
    OfficeTest::TearDown();
  }

  // Fills one template and compares its table sheet with what it must be.
  void fill(const std::string& name, Records kind) {
    SCOPED_TRACE(name);
    const Template t = tmpltool::parseFile(std::string(TARSA_SOURCE_DIR) + "/dist/templates/" + name + ".sheet");
    const std::vector<DescBlock> blocks = tmpltool::describe(t);
    const std::string xlt = path("prog/TEMPLATE/" + name + ".xlt");
    fs::copy_file(std::string(TARSA_BINARY_DIR) + "/dist/TEMPLATE/" + name + ".xlt", xlt,
                  fs::copy_options::overwrite_existing);

    // A data set per block with the block's fields: texts, the totals
    // fields numbers.
    const int records = kind == Records::One ? 1 : 3;
    std::vector<std::unique_ptr<ClientDataSet>> sets;
    for (size_t k = 0; k < blocks.size(); ++k) {
      const DescBlock& b = blocks[k];
      auto ds = std::make_unique<ClientDataSet>();
      std::set<std::string> names;
      for (const auto& f : b.fields)
        if (names.insert(f.name).second)
          ds->FieldDefs().Add(f.name, f.totals ? FieldType::Float : FieldType::String, f.totals ? 0 : 60);
      ds->CreateDataSet();
      const int n = b.kind == 1 ? records : 1;
      for (int r = 0; r < n; ++r) {
        const int shown = kind == Records::ThreeAlike ? 0 : r;
        ds->Append();
        for (const auto& f : b.fields) {
          if (f.totals) ds->FieldByName(f.name).SetValue(Variant::real(totalValue(shown)));
          else ds->FieldByName(f.name).SetValue(Variant::string(valueText(f.name, k, shown)));
        }
        ds->Post();
      }
      ds->MergeChangeLog();
      ds->First();
      ReportDataSet[static_cast<int>(k)] = ds.get();
      sets.push_back(std::move(ds));
    }

    rt::ui::DialogScript script([](const std::string& m) { ADD_FAILURE() << "a message box: " << m; });
    docgen::MakeExcelTable(rt::os::programFolder() + "TEMPLATE\\" + name + ".xlt", "");
    EXPECT_TRUE(script.boxes().empty());
    EXPECT_TRUE(docgen::TableMade);

    // What the table sheet must hold: the template, each band row once per
    // record with its values, the totals under the band, later rows moved down.
    Grid want = templateGrid(t);
    int shift = 0;
    for (size_t k = 0; k < blocks.size(); ++k) {
      const DescBlock& b = blocks[k];
      if (b.kind == 0) {
        for (const auto& f : b.fields) want[static_cast<size_t>(f.row + shift - 1)][static_cast<size_t>(f.col - 1)] =
            valueText(f.name, k, 0);
        continue;
      }
      const size_t at = static_cast<size_t>(b.f1 + shift - 1);
      const std::vector<std::string> bandRow = want[at];
      want.erase(want.begin() + static_cast<long>(at));
      double sum = 0;
      for (int r = 0; r < records; ++r) {
        std::vector<std::string> row = bandRow;
        const int shown = kind == Records::ThreeAlike ? 0 : r;
        for (const auto& f : b.fields) {
          EXPECT_TRUE(headed(t, f.row, f.col)) << f.name << " has no heading over its column";
          // Alike records repeat nothing that a group option keeps blank.
          if (r > 0 && kind == Records::ThreeAlike && f.group != 0) continue;
          row[static_cast<size_t>(f.col - 1)] = f.totals ? numberText(totalValue(shown)) : valueText(f.name, k, shown);
        }
        sum += totalValue(shown);
        want.insert(want.begin() + static_cast<long>(at) + r, row);
      }
      shift += records - 1;
      for (const auto& f : b.fields)
        if (f.totals) want[static_cast<size_t>(b.f1 + shift)][static_cast<size_t>(f.col - 1)] = numberText(sum);
    }

    const std::string dump = rt::office::testing::commandOutput(
        {"/usr/bin/python3", TARSA_XLS_READER, db_ + "/Tables/" + name + ".xls"});
    std::string descHeader, tableHeader;
    sheetGrid(dump, "Опис", &descHeader);
    const Grid got = sheetGrid(dump, "Таблиця", &tableHeader);
    EXPECT_EQ(descHeader, "== Опис (hidden)");
    EXPECT_EQ(tableHeader, "== Таблиця");
    EXPECT_EQ(trimmed(got), trimmed(want));
    EXPECT_EQ(dump.find('{'), std::string::npos) << dump;
    if (const char* keep = std::getenv("TARSA_TEMPLATES_FILLED_DIR"); keep && kind == Records::Three)
      fs::copy_file(db_ + "/Tables/" + name + ".xls", std::string(keep) + "/" + name + ".xls",
                    fs::copy_options::overwrite_existing);
    if (auto a = rt::office::ExcelApplication::Attach())
      while (a->Workbooks().Count() > 0) a->Workbooks().Item(1).Close();
  }

  std::unique_ptr<rt::ui::ProgressForm> progress_;
  std::string db_;
};

TEST_F(TemplatesFill, OneRecordPerBand) {
  for (const char* name : kTemplates) fill(name, Records::One);
}

TEST_F(TemplatesFill, ThreeRecordsPerBand) {
  for (const char* name : kTemplates) fill(name, Records::Three);
}

// Three records alike: the production and source columns (every field with
// a group option) show on the first record of the run only.
TEST_F(TemplatesFill, ThreeAlikeRecordsShowTheirGroupsOnce) {
  for (const char* name : kTemplates) fill(name, Records::ThreeAlike);
}

}  // namespace
