// The XML generator's run against the data sets it registers, side by side
// in one run, on program folders whose database is the demo scaled
// (bench/xmlgen/run makes them):
//
// - open and walk: the run's steps up to the document (the working tables,
//   every data set opened and registered), then each registered data set
//   walked once from its first record to its last;
// - the run: the same steps and the engine writing the document (class 2,
//   the new format).
//
// Both run as the program runs them: under the application object, with the
// program's progress window (offscreen unless QT_QPA_PLATFORM says another).
// Each is timed in turns, three times (XML_BENCH_ROUNDS times when set); the
// fastest and the median of each, their ratios, and for more than one folder
// the growth of each from the first folder to the last (by the medians) are
// printed.
//
//   xml_bench PROGRAM_FOLDER...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "runtime/data/dataset.h"
#include "runtime/paths/paths.h"
#include "runtime/ui/application.h"
#include "runtime/ui/progress.h"
#include "runtime/ui/dialogs.h"
#include "xmlgen/dat.h"
#include "xmlgen/generator.h"
#include "xmlgen/genrep.h"
#include "xmlgen/run.h"
#include "xmlgen/start.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Result {
  std::string folder;
  double walk = 0, run = 0;        // medians
  double walkMin = 0, runMin = 0;  // the fastest rounds
  long sources = 0, emissions = 0, records = 0;
  uintmax_t bytes = 0;
};

Result measure(const std::string& program, rt::ui::ProgressForm& progress) {
  Result r;
  r.folder = program;
  rt::os::setProgramFolder(program + "/");
  xmlgen::TData data;
  data.DBPath = program + "/DATA/DEMO";
  data.NSIPath = program + "/DATA/NSI";
  data.ObjHazardClass = 2;
  xmlgen::BasesRun run;
  run.OpenDocument = [](const std::string&) { return true; };
  xmlgen::Generator = xmlgen::GeneratorSeam{data.DBPath, "bench", &progress, true};
  const xmlgen::RunDecimalPoint point;
  std::vector<double> walks, runs;
  const char* rounds = std::getenv("XML_BENCH_ROUNDS");
  const int n = rounds ? std::max(1, std::atoi(rounds)) : 3;
  for (int i = 0; i < n; ++i) {
    auto a = Clock::now();
    if (!run.OpenDocumentSets(data)) {
      std::fprintf(stderr, "xml_bench: the run ended early on %s\n", program.c_str());
      std::exit(1);
    }
    std::set<rt::data::DataSet*> seen;
    long records = 0;
    for (rt::data::DataSet* ds : xmlgen::XmlDataSets) {
      // (The assets of class 1 are registered but not opened for class 2.)
      if (!ds || !ds->Active() || !seen.insert(ds).second) continue;
      for (ds->First(); !ds->Eof(); ds->Next()) ++records;
    }
    r.records = records;
    r.sources = xmlgen::XmlDataSets[14]->RecordCount();
    r.emissions = xmlgen::XmlDataSets[16]->RecordCount();
    run.Sets().CloseAll();
    auto b = Clock::now();
    walks.push_back(seconds(a, b));

    rt::ui::DialogScript script;
    script.answer(rt::ui::mrNo);
    a = Clock::now();
    run.GenerateBasesDocument(data);
    b = Clock::now();
    if (script.boxes().size() != 1 || script.boxes()[0].title != "XML") {
      std::fprintf(stderr, "xml_bench: the run did not end with its closing box on %s\n", program.c_str());
      std::exit(1);
    }
    runs.push_back(seconds(a, b));
  }
  r.walk = median(walks);
  r.run = median(runs);
  r.walkMin = *std::min_element(walks.begin(), walks.end());
  r.runMin = *std::min_element(runs.begin(), runs.end());
  r.bytes = fs::file_size(data.DBPath + "/xml/bench.xml");
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: xml_bench PROGRAM_FOLDER...\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  rt::ui::Application app(argc, argv);
  rt::ui::ProgressForm progress("FormProgress", xmlgen::GeneratorProgressLayout());
  std::vector<Result> results;
  for (int i = 1; i < argc; ++i) {
    results.push_back(measure(argv[i], progress));
    const Result& r = results.back();
    std::printf("%s: %ld sources, %ld emission rows, %ld records walked, document %.1f MB\n", r.folder.c_str(),
                r.sources, r.emissions, r.records, static_cast<double>(r.bytes) / 1e6);
    std::printf("  median: open and walk %.3f s, the run %.3f s: %.2fx (the engine %.2fx on top)\n", r.walk, r.run,
                r.run / r.walk, (r.run - r.walk) / r.walk);
    std::printf("  fastest: open and walk %.3f s, the run %.3f s: %.2fx (the engine %.2fx on top)\n", r.walkMin,
                r.runMin, r.runMin / r.walkMin, (r.runMin - r.walkMin) / r.walkMin);
  }
  if (results.size() > 1) {
    const Result &a = results.front(), &b = results.back();
    std::printf("growth from the first to the last: %.1fx the emission rows, open and walk %.1fx, the run %.1fx\n",
                static_cast<double>(b.emissions) / static_cast<double>(std::max(1L, a.emissions)), b.walk / a.walk,
                b.run / a.run);
  }
  return 0;
}
