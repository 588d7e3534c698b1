// The cost of a full run of the table documents against the office server's
// own loading and saving of the same finished workbooks, side by side in one
// run, one server started before both.
//
// BM_TableRun: every table item of the document list (TData's routines of
// items 0 to 22) on a copy of the prepared demo with the cash flows of its
// eight quarters filled in (table 11.1 widened), the workbooks written into
// its Tables folder. BM_LoadAndSaveAll: each workbook that run wrote opened
// and saved under another name. At the end both are timed in turns and the
// ratio of their medians is printed.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bench/docgen/demo_generator.h"
#include "common/layout.h"
#include "common/layouts.h"
#include "common/storedtext.h"
#include "docgen/dat.h"
#include "docgen/datw.h"
#include "docgen/genrep.h"
#include "runtime/office/excel.h"
#include "runtime/paths/paths.h"
#include "runtime/tables/table.h"
#include "runtime/ui/dialogs.h"

namespace {

namespace fs = std::filesystem;
using namespace rt::office;

// DOZVIL\APK.DB as the cash-flow page makes it for the demo's period
// (1/2026 to 4/2027): the clauses of its layout, an amount a quarter.
void writeCashFlows(const std::string& db) {
  const common::Layout& layout = common::GetLayout("APK.DB");
  auto fields = layout.fieldDefs();
  for (int k = 1; k <= 8; ++k) fields.push_back({"kvartal" + std::to_string(k), rt::tables::FieldType::Float});
  const std::string path = db + "/DOZVIL/APK.DB";
  rt::tables::Table::create(path, fields);
  auto t = rt::tables::Table::open(path, rt::tables::OpenMode::ReadWrite);
  int r = 0;
  for (const auto& seed : layout.seeds) {
    rt::tables::Record rec(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
      const std::string& name = fields[i].name;
      if (name == "DodPK") {
        for (const auto& [field, text] : seed)
          if (field == name) rec[i] = common::ParseValue(common::EncodeStoredText(text), fields[i]);
      } else {
        rec[i] = common::ParseValue(std::to_string(1000 * ++r), fields[i]);
      }
    }
    t->append(rec);
  }
}

// The benchmark's copy of the prepared demo with its cash flows filled in and
// the generator bound to it.
bench::Generator& setup() {
  static bench::DemoCopy demo("tarsa_bench_docgen");
  static bench::Generator* s = [] {
    bench::Generator* g = bench::bindGenerator(demo);
    writeCashFlows(demo.db);
    bench::startOnDemo(*g);
    return g;
  }();
  return *s;
}

void closeAll() { bench::closeWorkbooks(); }

void tableRun() {
  for (int i = 0; i < 23; ++i) docgen::Data->MakeTableDocument(i);
}

// The workbooks the run wrote.
std::vector<std::string> workbooks() {
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(setup().db + "/Tables"))
    if (e.path().extension() == ".xls" && e.path().filename().string()[0] != '.') files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

void loadAndSaveAll(const std::vector<std::string>& files) {
  auto app = ExcelApplication::Attach();
  const std::string copies = setup().db + "/copies";
  fs::create_directories(copies);
  std::vector<Workbook> opened;
  for (const std::string& f : files) {
    Workbook book = app->Workbooks().Open(f);
    book.SaveAs(copies + "/" + fs::path(f).filename().string(), kXlExcel8);
    opened.push_back(book);
  }
}

void BM_TableRun(benchmark::State& state) {
  setup();
  for (auto _ : state) {
    tableRun();
    state.PauseTiming();
    closeAll();
    state.ResumeTiming();
  }
  state.counters["workbooks"] = static_cast<double>(workbooks().size());
}
BENCHMARK(BM_TableRun)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadAndSaveAll(benchmark::State& state) {
  setup();
  const std::vector<std::string> files = workbooks();
  for (auto _ : state) {
    loadAndSaveAll(files);
    state.PauseTiming();
    closeAll();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadAndSaveAll)->Unit(benchmark::kMillisecond)->Iterations(3);

// The run and the peer in turns, the medians compared, so that a load the
// machine has at one moment weighs on both alike.
void printRatio(int pairs) {
  setup();
  using Clock = std::chrono::steady_clock;
  std::vector<double> run, peer;
  size_t count = 0;
  for (int i = 0; i < pairs; ++i) {
    auto t0 = Clock::now();
    tableRun();
    auto t1 = Clock::now();
    closeAll();
    const std::vector<std::string> files = workbooks();
    count = files.size();
    auto t2 = Clock::now();
    loadAndSaveAll(files);
    auto t3 = Clock::now();
    closeAll();
    run.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    peer.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
  }
  const double r = bench::median(run), p = bench::median(peer);
  std::printf("the table items of the prepared demo (%zu workbooks): run %.0f ms; loading and saving them %.0f ms\n"
              "  ratio %.2f (at most 1.5)\n",
              count, r, p, r / p);
}

}  // namespace

int main(int argc, char** argv) {
  rt::ui::DialogScript boxes([](const std::string& m) { std::fprintf(stderr, "unexpected box: %s\n", m.c_str()); });
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  printRatio(7);
  closeAll();
  benchmark::Shutdown();
  return 0;
}
