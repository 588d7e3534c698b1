// The cost of the table engine's band fill against the office server's own
// loading and saving of the finished workbook, side by side in one run.
//
// BM_MakeTable500: MakeExcelTable of a template whose band takes 500 records
// of 8 fields (a new workbook from the template, the first save, the fill,
// the totals, the macro step and the last save). BM_MakeTable500RowByRow:
// the same with every record inserted, copied and put on its own.
// BM_LoadAndSave500: the finished workbook opened and saved under another
// name. At the end the table and the peer are timed in turns and the ratio
// of their medians is printed, for both ways of filling, for the whole call
// and for the call without its writing of the workbook (timed as the same
// workbook written once more).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "docgen/genrep.h"
#include "runtime/data/clientdataset.h"
#include "runtime/paths/paths.h"
#include "runtime/ui/dialogs.h"

namespace {

using namespace rt::office;

// A descriptor of one band block (row 3, columns A to H, the totals under
// column B) and a table sheet with a caption, a header, the band row with
// borders and a totals row.
const char* kTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:automatic-styles>
  <style:style style:name="box" style:family="table-cell"><style:table-cell-properties fo:border="0.5pt solid #000000"/></style:style>
  <style:style style:name="ul" style:family="table-cell"><style:text-properties style:text-underline-style="solid" style:text-underline-width="auto" style:text-underline-color="font-color"/></style:style>
 </office:automatic-styles>
 <office:body><office:spreadsheet>
  <table:table table:name="Опис">
   <table:table-row><table:table-cell/><table:table-cell office:value-type="float" office:value="1"/><table:table-cell office:value-type="float" office:value="2"/></table:table-row>
   <table:table-row><table:table-cell/><table:table-cell office:value-type="float" office:value="8"/><table:table-cell office:value-type="float" office:value="1"/><table:table-cell office:value-type="float" office:value="3"/><table:table-cell office:value-type="float" office:value="1"/><table:table-cell office:value-type="float" office:value="3"/><table:table-cell office:value-type="float" office:value="8"/></table:table-row>
   FIELDS
  </table:table>
  <table:table table:name="Таблиця">
   <table:table-row><table:table-cell office:value-type="string"><text:p>Таблиця 6.1</text:p></table:table-cell></table:table-row>
   <table:table-row><table:table-cell office:value-type="string"><text:p>Шапка</text:p></table:table-cell></table:table-row>
   <table:table-row><table:table-cell table:style-name="box" table:number-columns-repeated="8"/></table:table-row>
   <table:table-row><table:table-cell office:value-type="string"><text:p>Разом</text:p></table:table-cell></table:table-row>
  </table:table>
 </office:spreadsheet></office:body></office:document>
)";

const char* kFieldNames[8] = {"NAME", "V1", "V2", "V3", "V4", "V5", "V6", "V7"};

std::string templateText() {
  std::string fields;
  for (int c = 1; c <= 8; ++c) {
    fields += std::string("<table:table-row><table:table-cell") + (c == 2 ? " table:style-name=\"ul\"" : "") +
              " office:value-type=\"string\"><text:p>" + kFieldNames[c - 1] +
              "</text:p></table:table-cell><table:table-cell office:value-type=\"float\" office:value=\"3\"/>"
              "<table:table-cell office:value-type=\"float\" office:value=\"" +
              std::to_string(c) + "\"/><table:table-cell office:value-type=\"float\" office:value=\"0\"/></table:table-row>";
  }
  std::string t = kTemplate;
  t.replace(t.find("FIELDS"), 6, fields);
  return t;
}

// The benchmark's temporary folder, removed when the program ends (also
// after a failed start of the office server).
struct TempFolder {
  std::string path;
  TempFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tarsa_bench_office_XXXXXX").string();
    if (::mkdtemp(tmpl.data())) path = tmpl;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
};

struct Setup {
  std::string dir;
  std::string templ;
  rt::data::ClientDataSet data;
};

Setup& setup() {
  static TempFolder folder;
  static Setup* s = [] {
    if (folder.path.empty()) {
      std::fprintf(stderr, "cannot make a temporary folder\n");
      std::exit(1);
    }
    ServerOptions o;
    o.headless = true;
    setServerOptions(o);
    auto* st = new Setup;
    st->dir = folder.path;
    std::filesystem::create_directories(st->dir + "/TEMPLATE");
    std::filesystem::create_directories(st->dir + "/db");
    rt::os::setProgramFolder(st->dir);
    st->templ = st->dir + "/TEMPLATE/t6_1.xlt";
    std::ofstream(st->templ) << templateText();
    docgen::genrepShell().DBPath = [dir = st->dir] { return dir + "/db"; };
    st->data.FieldDefs().Add("NAME", rt::data::FieldType::String, 40);
    for (int c = 1; c < 8; ++c) st->data.FieldDefs().Add(kFieldNames[c], rt::data::FieldType::Float);
    st->data.CreateDataSet();
    for (int r = 0; r < 500; ++r) {
      st->data.Append();
      st->data.Fields(0).SetAsString("Джерело " + std::to_string(r + 1));
      for (int c = 1; c < 8; ++c) st->data.Fields(c).SetAsFloat(r * 10 + c + 0.25);
      st->data.Post();
    }
    if (!ExcelApplication::Attach()) {
      std::fprintf(stderr, "office server not available: %s\n", lastStartError().c_str());
      std::exit(1);
    }
    return st;
  }();
  return *s;
}

void closeAll();

// The finished workbook, made once untimed: the first table of a run also
// loads the server's filters.
const std::string& madeTable() {
  static const std::string made = [] {
    Setup& s = setup();
    s.data.First();
    docgen::ReportDataSet[0] = &s.data;
    docgen::MakeExcelTable(s.templ, "");
    closeAll();
    return s.dir + "/db/Tables/t6_1.xls";
  }();
  return made;
}

void closeAll() {
  if (auto a = ExcelApplication::Attach())
    while (a->Workbooks().Count() > 0) a->Workbooks().Item(1).Close();
}

void makeTable(benchmark::State& state, bool rowByRow) {
  Setup& s = setup();
  madeTable();
  docgen::genrep_testing::SetRowByRowBands(rowByRow);
  for (auto _ : state) {
    s.data.First();
    docgen::ReportDataSet[0] = &s.data;
    docgen::MakeExcelTable(s.templ, "");
    if (!docgen::TableMade) state.SkipWithError("the table was not made");
    state.PauseTiming();
    closeAll();
    state.ResumeTiming();
  }
  docgen::genrep_testing::SetRowByRowBands(false);
  state.counters["records"] = 500;
}

void BM_MakeTable500(benchmark::State& state) { makeTable(state, false); }
BENCHMARK(BM_MakeTable500)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_MakeTable500RowByRow(benchmark::State& state) { makeTable(state, true); }
BENCHMARK(BM_MakeTable500RowByRow)->Unit(benchmark::kMillisecond)->Iterations(2);

// The peer: the finished workbook opened and saved under another name.
void BM_LoadAndSave500(benchmark::State& state) {
  Setup& s = setup();
  const std::string& made = madeTable();
  auto app = ExcelApplication::Attach();
  for (auto _ : state) {
    Workbook book = app->Workbooks().Open(made);
    book.SaveAs(s.dir + "/db/copy.xls", kXlExcel8);
    state.PauseTiming();
    book.Close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadAndSave500)->Unit(benchmark::kMillisecond)->Iterations(10);

// One automation call that must answer: a cell read.
void BM_CellRead(benchmark::State& state) {
  Setup& s = setup();
  auto app = ExcelApplication::Attach();
  Workbook book = app->Workbooks().Add(s.templ);
  Worksheet out = book.WorkSheets(2);
  for (auto _ : state) benchmark::DoNotOptimize(out.Cells(1, 1).Value());
  book.Close();
}
BENCHMARK(BM_CellRead)->Unit(benchmark::kMicrosecond);

// The ratio measured side by side: the table made and the finished
// workbook loaded and saved in turns, the medians compared, so that a load
// the machine has at one moment weighs on both alike.
double medianMs(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void printRatio(bool rowByRow, int pairs) {
  Setup& s = setup();
  const std::string& made = madeTable();
  auto app = ExcelApplication::Attach();
  docgen::genrep_testing::SetRowByRowBands(rowByRow);
  std::vector<double> engine, save, peer;
  using Clock = std::chrono::steady_clock;
  for (int i = 0; i < pairs; ++i) {
    s.data.First();
    docgen::ReportDataSet[0] = &s.data;
    auto t0 = Clock::now();
    docgen::MakeExcelTable(s.templ, "");
    auto t1 = Clock::now();
    // The table's own last step again: the finished workbook written.
    app->Workbooks().Item(1).SaveAs(s.dir + "/db/again.xls");
    save.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t1).count());
    closeAll();
    auto t2 = Clock::now();
    Workbook book = app->Workbooks().Open(made);
    book.SaveAs(s.dir + "/db/copy.xls", kXlExcel8);
    auto t3 = Clock::now();
    book.Close();
    engine.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    peer.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
  }
  docgen::genrep_testing::SetRowByRowBands(false);
  const double e = medianMs(engine), p = medianMs(peer), w = medianMs(save);
  std::printf("%s, 500 records: MakeExcelTable %.1f ms (of which writing the workbook %.1f ms); "
              "loading and saving the finished workbook %.1f ms\n"
              "  ratio of the whole call %.2f, of the call without its writing (the band fill) %.2f\n",
              rowByRow ? "record by record" : "batched", e, w, p, e / p, (e - w) / p);
}

}  // namespace

int main(int argc, char** argv) {
  rt::ui::DialogScript boxes([](const std::string& m) { std::fprintf(stderr, "unexpected box: %s\n", m.c_str()); });
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  printRatio(false, 15);
  printRatio(true, 2);
  closeAll();
  benchmark::Shutdown();
  return 0;
}
