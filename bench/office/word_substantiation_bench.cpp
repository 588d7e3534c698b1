// The whole substantiation of the prepared demo through the word processor
// (item 23 in the Word route, class 2: bases2.doc with every chapter, the
// proposals part and the information part) against the office server
// loading the finished bases2.doc and saving it as many times as the run
// took checkpoints, side by side in one run (target: at most 2 times). A
// checkpoint of a document unchanged since its last save writes nothing, so
// the office is also timed saving only as many times as the checkpoints
// wrote, and that ratio is printed beside (it has no target: the fewer saves
// the run makes, the faster it is, yet the higher that ratio).
//
// The table workbooks are made once first by the table items (0 to 22) on a
// copy of the prepared demo, and one substantiation is made untimed (the
// server's filters and templates loaded). Then the run and the peer are
// timed in turns and their medians compared, so that a load the machine has
// at one moment weighs on both alike. The run's checkpoints, reopens and
// starts of the office server are printed beside its time.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/docgen/demo_generator.h"
#include "docgen/datw.h"
#include "docgen/genword.h"
#include "docgen/genword_chapters.h"
#include "runtime/ini/ini.h"
#include "runtime/office/excel.h"
#include "runtime/office/word.h"
#include "runtime/paths/paths.h"
#include "runtime/ui/dialogs.h"

namespace {

namespace fs = std::filesystem;
using namespace rt::office;
using Clock = std::chrono::steady_clock;

constexpr int kHazardClass = 2;

// The bench's copy of the prepared demo with the generator bound to it, the
// Word route installed and the table workbooks made.
bench::Generator& setup() {
  static bench::DemoCopy demo("tarsa_bench_wordsub");
  static bench::Generator* s = [] {
    bench::Generator* g = bench::bindGenerator(demo);
    g->data.ObjHazardClass = kHazardClass;
    docgen::WordShell& word = docgen::wordShell();
    word.DBPath = [] { return docgen::Data->DBPath; };
    word.ObjHazardClass = [] { return docgen::Data->ObjHazardClass; };
    word.NumMode = [] { return docgen::Data->NumMode; };
    word.ProgramFolder = [p = demo.program] { return p; };
    docgen::InstallWordRoute(g->dataW);
    bench::startOnDemo(*g);
    return g;
  }();
  return *s;
}

std::string basesDoc() { return setup().db + "/Docs/bases" + std::to_string(kHazardClass) + ".doc"; }

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// The run leaves its document open in a window of the server: closed here,
// as a user would before the next run.
void closeDocuments() {
  if (auto w = WordApplication::Attach())
    while (w->Documents().Count() > 0) w->Documents().Item(1).Close(false);
}

docgen::WordRouteCounts substantiation() {
  docgen::wordRouteCounts() = {};
  setup().dataW.MakeBasesDoc();
  return docgen::wordRouteCounts();
}

// The office's own part of such a run: the finished document loaded and
// saved `saves` times.
void loadAndSave(int saves) {
  auto word = WordApplication::Attach();
  WordDocument doc = word->Documents().Open(basesDoc());
  for (int i = 0; i < saves; ++i) doc.Save();
  doc.Close(false);
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  rt::ui::DialogScript boxes([](const std::string& m) { std::fprintf(stderr, "unexpected box: %s\n", m.c_str()); });
  const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  setup();
  // Once untimed.
  substantiation();
  closeDocuments();
  std::vector<double> run, peer, written;
  docgen::WordRouteCounts counts;
  for (int i = 0; i < pairs; ++i) {
    auto t0 = Clock::now();
    counts = substantiation();
    auto t1 = Clock::now();
    closeDocuments();
    auto t2 = Clock::now();
    loadAndSave(counts.checkpoints);
    auto t3 = Clock::now();
    loadAndSave(counts.checkpointSaves);
    auto t4 = Clock::now();
    run.push_back(ms(t0, t1));
    peer.push_back(ms(t2, t3));
    written.push_back(ms(t3, t4));
    std::printf("turn %d: substantiation %.0f ms (%d checkpoints, %d of them written, %d reopens, %d server starts); "
                "loading and %d saves %.0f ms; loading and %d saves %.0f ms\n",
                i + 1, run.back(), counts.checkpoints, counts.checkpointSaves, counts.reopens, counts.serverStarts,
                counts.checkpoints, peer.back(), counts.checkpointSaves, written.back());
    std::fflush(stdout);
  }
  const double r = bench::median(run), p = bench::median(peer), w = bench::median(written);
  const int errors = rt::ini::IniFile(setup().db + "/Docs/error.log").ReadInteger("ERRORS", "errors", -1);
  std::printf("the Word-route substantiation of the prepared demo (bases%d.doc, %lld bytes, %d errors logged): "
              "run %.0f ms; the office loading it and saving it %d times %.0f ms\n"
              "  ratio %.2f (target at most 2)%s\n"
              "  against loading it and saving it only the %d times the checkpoints wrote (%.0f ms): %.2f\n",
              kHazardClass, static_cast<long long>(fs::file_size(basesDoc())), errors, r, counts.checkpoints, p, r / p,
              r / p <= 2 ? "" : "  ** over the target **", counts.checkpointSaves, w, r / w);
  bench::closeWorkbooks();
  return 0;
}
