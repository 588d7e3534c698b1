// The whole substantiation of the prepared demo through the word processor
// (item 23 in the Word route, class 2: bases2.doc with every chapter, the
// proposals part and the information part) against the office server
// loading the finished bases2.doc and saving it as many times as the run
// took checkpoints, side by side in one run (target: at most 2 times).
//
// The table workbooks are made once first by the table items (0 to 22) on a
// copy of the prepared demo, and one substantiation is made untimed (the
// server's filters and templates loaded). Then the run and the peer are
// timed in turns and their medians compared, so that a load the machine has
// at one moment weighs on both alike. The run's checkpoints, reopens and
// starts of the office server are printed beside its time.
#include <stdlib.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "docgen/dat.h"
#include "docgen/datw.h"
#include "docgen/genrep.h"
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

// The bench's copy of the prepared demo, removed when the program ends.
struct DemoCopy {
  std::string program;  // with a trailing separator
  std::string db;
  DemoCopy() {
    std::string tmpl = (fs::temp_directory_path() / "tarsa_bench_wordsub_XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return;
    std::error_code ec;
    fs::copy(TARSA_DEMO_PREPARED, tmpl, fs::copy_options::recursive, ec);
    if (ec) return;
    program = tmpl + "/";
    db = program + "DATA/DEMO";
  }
  ~DemoCopy() {
    std::error_code ec;
    if (!program.empty()) fs::remove_all(program, ec);
  }
  DemoCopy(const DemoCopy&) = delete;
  DemoCopy& operator=(const DemoCopy&) = delete;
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
    st->data.ObjHazardClass = kHazardClass;
    st->dataW.Generator.DBPath = [] { return docgen::Data->DBPath; };
    docgen::genrepShell().DBPath = [] { return docgen::Data->DBPath; };
    docgen::genrepShell().T6Include = [] { return docgen::Data->T6Include; };
    docgen::WordShell& word = docgen::wordShell();
    word.DBPath = [] { return docgen::Data->DBPath; };
    word.ObjHazardClass = [] { return docgen::Data->ObjHazardClass; };
    word.NumMode = [] { return docgen::Data->NumMode; };
    word.ProgramFolder = [p = demo.program] { return p; };
    docgen::InstallWordRoute(st->dataW);
    if (!st->data.OpenInterNDI()) {
      std::fprintf(stderr, "cannot build intNDI.db of the demo\n");
      std::exit(1);
    }
    if (!ExcelApplication::Attach()) {
      std::fprintf(stderr, "office server not available: %s\n", lastStartError().c_str());
      std::exit(1);
    }
    for (int i = 0; i < 23; ++i) st->data.MakeTableDocument(i);
    closeAll();
    return st;
  }();
  return *s;
}

std::string basesDoc() { return setup().db + "/Docs/bases" + std::to_string(kHazardClass) + ".doc"; }

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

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
// saved once per checkpoint.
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
  std::vector<double> run, peer;
  docgen::WordRouteCounts counts;
  for (int i = 0; i < pairs; ++i) {
    auto t0 = Clock::now();
    counts = substantiation();
    auto t1 = Clock::now();
    closeDocuments();
    auto t2 = Clock::now();
    loadAndSave(counts.checkpoints);
    auto t3 = Clock::now();
    run.push_back(ms(t0, t1));
    peer.push_back(ms(t2, t3));
    std::printf("turn %d: substantiation %.0f ms (%d checkpoints, %d reopens, %d server starts); loading and %d saves "
                "%.0f ms\n",
                i + 1, run.back(), counts.checkpoints, counts.reopens, counts.serverStarts, counts.checkpoints,
                peer.back());
    std::fflush(stdout);
  }
  const double r = median(run), p = median(peer);
  const int errors = rt::ini::IniFile(setup().db + "/Docs/error.log").ReadInteger("ERRORS", "errors", -1);
  std::printf("the Word-route substantiation of the prepared demo (bases%d.doc, %lld bytes, %d errors logged): "
              "run %.0f ms; the office loading it and saving it %d times %.0f ms\n"
              "  ratio %.2f (target at most 2)%s\n",
              kHazardClass, static_cast<long long>(fs::file_size(basesDoc())), errors, r, counts.checkpoints, p, r / p,
              r / p <= 2 ? "" : "  ** over the target **");
  closeAll();
  return 0;
}
