// The cost of filling a band of a table template through the spreadsheet
// object model: per record one row inserted, the band row copied and eight
// cells put, as the table engine does.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "runtime/office/excel.h"

namespace {

using namespace rt::office;

const char* kTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:automatic-styles>
  <style:style style:name="box" style:family="table-cell"><style:table-cell-properties fo:border="0.5pt solid #000000"/></style:style>
 </office:automatic-styles>
 <office:body><office:spreadsheet>
  <table:table table:name="Опис"><table:table-row><table:table-cell/></table:table-row></table:table>
  <table:table table:name="Таблиця">
   <table:table-row><table:table-cell office:value-type="string"><text:p>Таблиця 6.1</text:p></table:table-cell></table:table-row>
   <table:table-row><table:table-cell office:value-type="string"><text:p>Шапка</text:p></table:table-cell></table:table-row>
   <table:table-row><table:table-cell table:style-name="box" table:number-columns-repeated="8"/></table:table-row>
   <table:table-row><table:table-cell office:value-type="string"><text:p>Разом</text:p></table:table-cell></table:table-row>
  </table:table>
 </office:spreadsheet></office:body></office:document>
)";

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
  std::string templ;
  ExcelApplication app;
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
    std::string templ = folder.path + "/t6_1.fods";
    std::ofstream(templ) << kTemplate;
    auto app = ExcelApplication::Attach();
    if (!app) {
      std::fprintf(stderr, "office server not available: %s\n", lastStartError().c_str());
      std::exit(1);
    }
    // The application stays for the whole run; the office server ends with
    // the program.
    return new Setup{templ, *app};
  }();
  return *s;
}

void fillBand(Worksheet& out, int records) {
  const int F1 = 3, S = 0;
  int shift = 0;
  for (int r = 0; r < records; ++r) {
    out.Rows(F1 + shift + 1).EntireRow().Insert();
    out.Range(out.Cells(F1 + S, 1), out.Cells(F1 + S, 8)).Copy(out.Range(out.Cells(F1 + shift + 1, 1), out.Cells(F1 + shift + 1, 8)));
    ++shift;
    out.Cells(F1 + shift, 1).SetValue("Джерело " + std::to_string(r + 1));
    for (int c = 2; c <= 8; ++c) out.Cells(F1 + shift, c).SetValue(std::to_string(r * 10 + c) + ",25");
  }
  out.Rows(F1 + S).EntireRow().Delete();
}

// The whole 500-record band, from a new workbook to the totals formula read.
void BM_BandFill500(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    Workbook book = s.app.Workbooks().Add(s.templ);
    Worksheet out = book.WorkSheets(2);
    fillBand(out, 500);
    out.Cells(503, 2).SetValue("=SUM(R[-500]C:R[-1]C)");
    benchmark::DoNotOptimize(out.Cells(503, 2).Value());
    state.PauseTiming();
    book.Close();
    state.ResumeTiming();
  }
  state.counters["records"] = 500;
}
BENCHMARK(BM_BandFill500)->Unit(benchmark::kMillisecond)->Iterations(3);

// One band record (insert + copy + 8 puts) on a sheet that grows.
void BM_BandRecord(benchmark::State& state) {
  Setup& s = setup();
  Workbook book = s.app.Workbooks().Add(s.templ);
  Worksheet out = book.WorkSheets(2);
  for (auto _ : state) fillBand(out, 1), out.Rows(3).EntireRow().Insert();
  benchmark::DoNotOptimize(out.Cells(1, 1).Value());
  book.Close();
}
BENCHMARK(BM_BandRecord)->Unit(benchmark::kMicrosecond);

// One automation call that must answer: a cell read.
void BM_CellRead(benchmark::State& state) {
  Setup& s = setup();
  Workbook book = s.app.Workbooks().Add(s.templ);
  Worksheet out = book.WorkSheets(2);
  for (auto _ : state) benchmark::DoNotOptimize(out.Cells(1, 1).Value());
  book.Close();
}
BENCHMARK(BM_CellRead)->Unit(benchmark::kMicrosecond);

// A put followed by a read: the put cannot join a batch.
void BM_CellPutUnbatched(benchmark::State& state) {
  Setup& s = setup();
  Workbook book = s.app.Workbooks().Add(s.templ);
  Worksheet out = book.WorkSheets(2);
  for (auto _ : state) {
    out.Cells(10, 2).SetValue(1.5);
    benchmark::DoNotOptimize(out.Cells(1, 1).Text());
  }
  book.Close();
}
BENCHMARK(BM_CellPutUnbatched)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
