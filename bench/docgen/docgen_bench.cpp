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

// The benchmark's copy of the prepared demo, removed when the program ends
// (also after a failed start of the office server).
struct DemoCopy {
  std::string program;  // with a trailing separator
  std::string db;
  DemoCopy() {
    std::string tmpl = (fs::temp_directory_path() / "tarsa_bench_docgen_XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return;
    std::error_code ec;
    fs::copy(TARSA_DEMO_PREPARED, tmpl, fs::copy_options::recursive, ec);
    if (ec) return;
    program = tmpl + "/";
    db = program + "DATA/DEMO";
    writeCashFlows();
  }
  ~DemoCopy() {
    std::error_code ec;
    if (!program.empty()) fs::remove_all(program, ec);
  }
  DemoCopy(const DemoCopy&) = delete;
  DemoCopy& operator=(const DemoCopy&) = delete;

 private:
  // DOZVIL\APK.DB as the cash-flow page makes it for the demo's period
  // (1/2026 to 4/2027): the clauses of its layout, an amount a quarter.
  void writeCashFlows() const {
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
};

struct Setup {
  docgen::TData data;
  docgen::TDataW dataW;
  std::string db;
};

void closeAll() {
  if (auto a = ExcelApplication::Attach())
    while (a->Workbooks().Count() > 0) a->Workbooks().Item(1).Close();
}

Setup& setup() {
  static DemoCopy demo;
  static Setup* s = [] {
    if (demo.program.empty()) {
      std::fprintf(stderr, "cannot copy the prepared demo (%s)\n", TARSA_DEMO_PREPARED);
      std::exit(1);
    }
    ServerOptions o;
    o.headless = true;
    setServerOptions(o);
    rt::os::setProgramFolder(demo.program);
    auto* st = new Setup;
    st->db = demo.db;
    docgen::Data = &st->data;
    docgen::DataW = &st->dataW;
    st->data.DBPath = demo.db;
    st->data.NSIPath = demo.program + "DATA/NSI";
    st->dataW.Generator.DBPath = [] { return docgen::Data->DBPath; };
    docgen::genrepShell().DBPath = [] { return docgen::Data->DBPath; };
    docgen::genrepShell().T6Include = [] { return docgen::Data->T6Include; };
    if (!st->data.OpenInterNDI()) {
      std::fprintf(stderr, "cannot build intNDI.db of the demo\n");
      std::exit(1);
    }
    if (!ExcelApplication::Attach()) {
      std::fprintf(stderr, "office server not available: %s\n", lastStartError().c_str());
      std::exit(1);
    }
    // Once untimed: the first tables of a run also load the server's filters.
    for (int i = 0; i < 23; ++i) st->data.MakeTableDocument(i);
    closeAll();
    return st;
  }();
  return *s;
}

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

double medianMs(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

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
  const double r = medianMs(run), p = medianMs(peer);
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
