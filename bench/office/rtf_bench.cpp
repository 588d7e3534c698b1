// The RTF route against the office server itself, side by side in one run,
// on a copy of the prepared demo whose table workbooks the table engine makes
// from the installed templates:
//   - a conversion pass over the workbooks (TData.Delay 0) against the
//     server loading the same workbooks and saving their output sheets as RTF
//     text documents without our steps (target: at most 2 times);
//   - composing the substantiation against the server loading the composed
//     document once (target: at most 0.5 times).
// Each pair is timed in turns and the medians compared, so that a load the
// machine has at one moment weighs on both alike.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "docgen/datrtf.h"
#include "docgen/genrep.h"
#include "runtime/office/excel.h"
#include "runtime/office/word.h"
#include "runtime/paths/paths.h"
#include "runtime/ui/dialogs.h"

namespace {

namespace fs = std::filesystem;
using namespace rt::office;
using Clock = std::chrono::steady_clock;

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

struct Demo {
  std::string dir, db;
  std::vector<std::string> workbooks;
  Demo() {
    dir = (fs::temp_directory_path() / ("tarsa_rtf_bench_" + std::to_string(::getpid()))).string();
    fs::remove_all(dir);
    fs::copy(std::string(TARSA_BINARY_DIR) + "/demo-prepared", dir, fs::copy_options::recursive);
    rt::os::setProgramFolder(dir + "/");
    db = dir + "/DATA/DEMO";
    fs::create_directories(db + "/Tables");
    docgen::GenrepShell& shell = docgen::genrepShell();
    shell.DBPath = [this] { return db; };
    shell.Version = [] { return 0; };
    shell.T6Include = [] { return 0; };
    // Every table of the substantiation, its templates unfilled, the tables
    // 9.2 of the demo's four sources and 13.2 of its two productions.
    const char* tables[] = {"title", "t2_1", "t4_1", "t4_2", "t5_1",  "t5_2",  "t5_3",  "t6_1",  "t6_2",  "t6_3",
                            "t6_4",  "t6_5", "t6_6", "t7_1", "t8_1",  "t10_1", "t10_2", "t11_1", "t12_1", "t13_1"};
    for (const char* t : tables) make(t, "");
    for (const char* s : {"(1)", "(2)", "(3)", "(4)"}) make("t9_2", s);
    for (const char* s : {"(1)", "(2)"}) make("t13_2", s);
    if (auto excel = ExcelApplication::Attach())
      while (excel->Workbooks().Count() > 0) excel->Workbooks().Item(1).Close();
    for (const auto& e : fs::directory_iterator(db + "/Tables")) workbooks.push_back(e.path().string());
  }
  ~Demo() { fs::remove_all(dir); }
  void make(const std::string& templ, const std::string& suffix) {
    docgen::MakeExcelTable(rt::os::programFolder() + "TEMPLATE\\" + templ + ".xlt", suffix);
  }
};

Demo& demo() {
  static Demo d;
  return d;
}

docgen::TDataRtf& route() {
  static docgen::TDataRtf r;
  r.Generator.DBPath = demo().db;
  r.Generator.ObjHazardClass = 2;
  r.Generator.Delay = 0;
  r.Generator.TNMode = 0;
  return r;
}

// The server's own way: each workbook loaded, its output sheet pasted into a
// new text document and saved as RTF.
void officeConversion() {
  auto excel = ExcelApplication::Attach();
  auto word = WordApplication::Attach();
  int n = 0;
  for (const std::string& xls : demo().workbooks) {
    Workbook book = excel->Workbooks().Add(xls);
    book.WorkSheets(2).Cells().Copy();
    WordDocument doc = word->Documents().Add();
    doc.Selection().Paste();
    doc.SaveAs(demo().dir + "/peer" + std::to_string(n++) + ".rtf", kWdFormatRTF);
    doc.Close(false);
    book.Close(false);
  }
}

void convertPass() {
  docgen::TDataRtf& r = route();
  r.DocKind = 0;
  r.PreparePaths("bases", "bases2");
  r.ConvertMode = 6;
  r.ConvertLog.clear();
  r.PackCounter = 1;
  r.ConvertTables();
}

void compose() {
  docgen::TDataRtf& r = route();
  r.DocKind = 0;
  r.PreparePaths("bases", "bases2");
  r.ComposeBases();
}

void officeLoad() {
  auto word = WordApplication::Attach();
  WordDocument doc = word->Documents().Open(demo().db + "/Docs/bases2.rtf");
  doc.Close(false);
}

void BM_ConvertPass(benchmark::State& state) {
  for (auto _ : state) convertPass();
}
BENCHMARK(BM_ConvertPass)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ComposeBases(benchmark::State& state) {
  for (auto _ : state) compose();
}
BENCHMARK(BM_ComposeBases)->Unit(benchmark::kMillisecond)->Iterations(5);

template <class Ours, class Peer>
void printRatio(const char* what, int pairs, double target, Ours ours, Peer peer) {
  std::vector<double> a, b;
  for (int i = 0; i < pairs; ++i) {
    auto t0 = Clock::now();
    ours();
    auto t1 = Clock::now();
    peer();
    auto t2 = Clock::now();
    a.push_back(ms(t0, t1));
    b.push_back(ms(t1, t2));
  }
  const double x = median(a), y = median(b);
  std::printf("%s: ours %.1f ms, the office %.1f ms, ratio %.2f (target at most %.1f)%s\n", what, x, y, x / y, target,
              x / y <= target ? "" : "  ** over the target **");
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  rt::ui::DialogScript boxes([](const std::string& m) { std::fprintf(stderr, "unexpected box: %s\n", m.c_str()); });
  benchmark::Initialize(&argc, argv);
  std::printf("%zu workbooks of the demo\n", demo().workbooks.size());
  benchmark::RunSpecifiedBenchmarks();
  printRatio("conversion pass", 3, 2.0, convertPass, officeConversion);
  compose();
  printRatio("composing the substantiation", 7, 0.5, compose, officeLoad);
  benchmark::Shutdown();
  return 0;
}
