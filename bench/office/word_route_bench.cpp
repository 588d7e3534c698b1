// The Word route's frame against the office server's own loads and saves,
// side by side in one run.
//
// Guarded insertion: GuardedStep with the table insertion of a workbook of
// 60 rows (a checkpoint before and after: two saves of the document and two
// writes of the error log), against the office doing the same loads and
// saves itself: the workbook opened and closed and the document (with the
// table) saved twice. Planned reopen: CheckpointAndReopen against the
// document saved, closed and opened again. The medians of turns taken in
// alternation are compared; the ratios are printed at the end, then the
// insertion's pieces. The route's document is changed when a step starts, so
// both checkpoints write it.
//
// Eight runs, ratio min / median / max: guarded insertion 1.88 / 1.93 /
// 1.98, planned reopen 1.08 / 1.13 / 1.34 (the office's own load and two
// saves 96 to 108 ms on that machine; the build before the page's byte-order
// mark and the held modified state, run beside them, 1.96 to 2.06). Before
// a pasted table was laid out once, Word-format documents stopped looking
// for macro event handlers and the HTML snapshot dropped the cells' values:
// 2.72 / 2.81 and 1.07 / 1.08. Pieces, in ms: the checkpoints 13 to 16 and
// 36 to 41, the workbook loaded and copied 53 to 54, the paste 34 to 39, the
// font, width and caption 47 to 55 (most of it the table's one layout), the
// paragraph after and the close 13 to 15.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "docgen/genword.h"
#include "docgen/genword_ops.h"
#include "runtime/paths/paths.h"
#include "runtime/ui/dialogs.h"

namespace {

using namespace rt::office;
using Clock = std::chrono::steady_clock;

struct Setup {
  std::string dir;
  std::string rtf;
};

std::string sheetWith60Rows() {
  std::string rows;
  for (int r = 1; r <= 60; ++r) {
    rows += "<table:table-row>";
    for (int c = 1; c <= 6; ++c)
      rows += "<table:table-cell table:style-name=\"box\" office:value-type=\"float\" office:value=\"" +
              std::to_string(r * 10 + c) + "\"><text:p>" + std::to_string(r * 10 + c) + "</text:p></table:table-cell>";
    rows += "</table:table-row>\n";
  }
  return R"(<?xml version="1.0" encoding="UTF-8"?>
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
)" + rows + R"(  </table:table>
 </office:spreadsheet></office:body></office:document>
)";
}

Setup& setup() {
  static Setup* s = [] {
    static int argc = 1;
    static char name[] = "word_route_bench";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    new QApplication(argc, argv);
    auto* st = new Setup;
    st->dir = (std::filesystem::temp_directory_path() / ("tarsa_word_bench_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(st->dir + "/db/Tables");
    rt::os::setProgramFolder(st->dir);
    ServerOptions o;
    o.headless = true;
    setServerOptions(o);
    docgen::wordShell().DBPath = [dir = st->dir] { return dir + "/db"; };
    docgen::wordShell().NumMode = [] { return 2; };
    std::ofstream(st->dir + "/t6_1.fods") << sheetWith60Rows();
    st->rtf = st->dir + "/doc.rtf";
    std::ofstream(st->rtf) << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\n\\pard Head\\par\n\\pard\\par\n\\pard Tail\\par\n}\n";
    auto excel = ExcelApplication::Attach();
    if (!excel) {
      std::fprintf(stderr, "office server not available: %s\n", lastStartError().c_str());
      std::exit(1);
    }
    Workbook b = excel->Workbooks().Add(st->dir + "/t6_1.fods");
    b.SaveAs(st->dir + "/db/Tables/t6_1.xls", kXlExcel8);
    b.Close();
    return st;
  }();
  return *s;
}

// A document changed since its last save, as the route's is when a step
// starts (markers filled since the last checkpoint): the checkpoint writes
// it, as the office's own save does.
void changedSinceSaved() { docgen::WordDoc->SetSaved(false); }

// A fresh run's document, saved, with the cursor on its empty line.
void freshDocument() {
  Setup& s = setup();
  docgen::ReleaseOffice(true);
  docgen::WordApp = docgen::StartWord();
  docgen::DocName = "bases2";
  docgen::WordDoc = docgen::WordApp->Documents().Add(s.rtf);
  docgen::SaveDocumentAs();
  docgen::ExcelApp = ExcelApplication::Attach();
  docgen::Selection().HomeKey(kWdStory);
  docgen::Selection().MoveDown(kWdLine, 1, kWdMove);
  changedSinceSaved();
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double guardedInsertion() {
  auto t0 = Clock::now();
  docgen::InsertTableGuarded({.workbook = "t6_1.xls", .caption = "Таблиця 6.1", .paragraphAfter = true});
  return ms(Clock::now() - t0);
}

// The same loads and saves by the office itself.
double loadsAndSaves() {
  Setup& s = setup();
  auto t0 = Clock::now();
  Workbook b = docgen::ExcelApp->Workbooks().Add(s.dir + "/db/Tables/t6_1.xls");
  b.Close();
  docgen::WordDoc->Save();
  docgen::WordDoc->Save();
  return ms(Clock::now() - t0);
}

double plannedReopen() {
  auto t0 = Clock::now();
  docgen::CheckpointAndReopen();
  return ms(Clock::now() - t0);
}

double saveCloseOpen() {
  auto t0 = Clock::now();
  docgen::WordDoc->Save();
  docgen::WordDoc->Close(false);
  docgen::WordDoc = docgen::WordApp->Documents().Open(docgen::DocumentPath());
  return ms(Clock::now() - t0);
}

void BM_GuardedInsertion60(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    freshDocument();
    state.ResumeTiming();
    guardedInsertion();
  }
}
BENCHMARK(BM_GuardedInsertion60)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlannedReopen(benchmark::State& state) {
  freshDocument();
  docgen::InsertTableGuarded({.workbook = "t6_1.xls", .caption = "Таблиця 6.1", .paragraphAfter = true});
  for (auto _ : state) {
    state.PauseTiming();
    changedSinceSaved();
    state.ResumeTiming();
    plannedReopen();
  }
}
BENCHMARK(BM_PlannedReopen)->Unit(benchmark::kMillisecond)->Iterations(5);

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void printRatios(int turns) {
  std::vector<double> insertion, insertionPeer, reopen, reopenPeer;
  for (int i = 0; i < turns; ++i) {
    freshDocument();
    insertion.push_back(guardedInsertion());
    insertionPeer.push_back(loadsAndSaves());
    changedSinceSaved();
    reopen.push_back(plannedReopen());
    reopenPeer.push_back(saveCloseOpen());
  }
  const double gi = median(insertion), gp = median(insertionPeer), ri = median(reopen), rp = median(reopenPeer);
  std::printf("guarded insertion of a 60-row table (two checkpoints) %.1f ms; the office's own workbook load and "
              "two saves %.1f ms; ratio %.2f (at most 2)\n",
              gi, gp, gi / gp);
  std::printf("planned reopen %.1f ms; the office's own save, close and open %.1f ms; ratio %.2f (at most 1.5)\n", ri,
              rp, ri / rp);
}

// Where a guarded insertion's time goes: its pieces one after the other, as
// InsertTable makes them, the medians of their own turns.
void printInsertionPieces(int turns) {
  enum { Checkpoint1, Workbook, Paste, Finish, Rest, Checkpoint2, Count };
  const char* names[Count] = {"checkpoint", "workbook opened and copied", "paste",
                              "font, width and caption", "paragraph after, workbook closed", "checkpoint"};
  std::vector<std::vector<double>> laps(Count);
  const docgen::TableInsertion table{.workbook = "t6_1.xls", .caption = "Таблиця 6.1", .paragraphAfter = true};
  for (int i = 0; i < turns; ++i) {
    freshDocument();
    auto t = Clock::now();
    auto lap = [&](int piece) {
      const auto now = Clock::now();
      laps[piece].push_back(ms(now - t));
      t = now;
    };
    docgen::SaveCheckpoint();
    lap(Checkpoint1);
    docgen::OpenTableWorkbook(table.workbook);
    lap(Workbook);
    docgen::PasteTable();
    lap(Paste);
    docgen::FinishTable(table);
    lap(Finish);
    WordSelection sel = docgen::Selection();
    sel.Tables().Item(1).Select();
    sel.MoveDown(kWdLine, 1, kWdMove);
    sel.TypeParagraph();
    docgen::CloseTableWorkbook();
    lap(Rest);
    docgen::SaveCheckpoint();
    lap(Checkpoint2);
  }
  std::printf("its pieces (ms):");
  for (int p = 0; p < Count; ++p) std::printf("%s %s %.1f", p ? ";" : "", names[p], median(laps[p]));
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  rt::ui::DialogScript boxes([](const std::string& m) { std::fprintf(stderr, "unexpected box: %s\n", m.c_str()); });
  setup();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  printRatios(9);
  printInsertionPieces(9);
  docgen::ReleaseOffice(true);
  docgen::ExcelApp.reset();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(setup().dir, ec);
  return 0;
}
