// Data sets over 10,000 rows: opening and walking with field reads (table,
// query, and SQLite's C API directly over the same rows for comparison),
// and re-evaluating a filter. The machine is often shared: compare figures
// of one run, e.g.  data_bench --benchmark_repetitions=10
// --benchmark_report_aggregates_only=true  (medians).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "runtime/data/clientdataset.h"
#include "runtime/data/table.h"
#include "runtime/tables/table.h"
#include "runtime/data/query.h"
#include "runtime/sql/sql.h"

using namespace rt::data;
namespace fs = std::filesystem;

namespace {

// Also the item count of one iteration: SetItemsProcessed multiplies it by the iterations, so the
// reported rate is rows per second and must change together with the number of rows the fixture
// writes.
constexpr int kRows = 10000;

// Writes the same rows into a table file and an SQLite database in one folder, and removes that
// folder when destroyed. The process id in the folder's name keeps two runs at the same time
// apart.
struct Fixture {
  fs::path dir;
  Fixture() {
    dir = fs::temp_directory_path() / ("rt_data_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::vector<rt::tables::FieldDef> defs = {{"ISTOCHN", rt::tables::FieldType::Float, 0, 0},
                                              {"NAME_IST", rt::tables::FieldType::String, 40, 0},
                                              {"SUBST", rt::tables::FieldType::String, 4, 0},
                                              {"VIBR", rt::tables::FieldType::Float, 0, 0},
                                              {"D", rt::tables::FieldType::Date, 0, 0}};
    std::string path = (dir / "VIBR.DB").string();
    rt::tables::Table::create(path, defs);
    auto t = rt::tables::Table::open(path, rt::tables::OpenMode::ReadWrite);
    sqlite3* db = nullptr;
    sqlite3_open((dir / "vibr.sqlite").string().c_str(), &db);
    // The transaction opened here stays open until the COMMIT after the loop, so the inserts are
    // not each committed on their own.
    sqlite3_exec(db, "CREATE TABLE vibr(ISTOCHN REAL, NAME_IST TEXT, SUBST TEXT, VIBR REAL, D INTEGER); BEGIN", nullptr,
                 nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO vibr VALUES(?,?,?,?,?)", -1, &ins, nullptr);
    for (int i = 0; i < kRows; ++i) {
      std::string name = "Source number " + std::to_string(i);
      std::string subst = std::to_string(300 + i % 50);
      // Row 1234, for example, holds ISTOCHN 234, name "Source number 1234", SUBST "334", VIBR
      // 154.25 and date 45139. The binds below must repeat these formulas, or the two stores no
      // longer hold the same data.
      t->append({Variant::real(i % 500), Variant::string(name), Variant::string(subst), Variant::real(i * 0.125),
                 Variant::date(45000 + i % 365)});
      sqlite3_bind_double(ins, 1, i % 500);
      // SQLITE_TRANSIENT makes SQLite take its own copy of the text, so the binding does not
      // depend on the loop's local strings.
      sqlite3_bind_text(ins, 2, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 3, subst.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(ins, 4, i * 0.125);
      sqlite3_bind_int(ins, 5, 45000 + i % 365);
      sqlite3_step(ins);
      // A stepped statement has to be reset before its parameters can be bound again for the next
      // row.
      sqlite3_reset(ins);
    }
    // Finalized before the close, since sqlite3_close refuses a connection that still has
    // statements.
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  ~Fixture() { fs::remove_all(dir); }
};

// The first call builds the files; later calls return the same object, which is destroyed at
// program exit.
Fixture& fixture() {
  static Fixture f;
  return f;
}

template <class DS>
double walk(DS& ds) {
  double sum = 0;
  // First() starts each walk at the beginning again, which lets one open data set be walked
  // repeatedly.
  for (ds.First(); !ds.Eof(); ds.Next()) {
    sum += ds.FieldByName("VIBR").AsFloat() + ds.FieldByName("ISTOCHN").AsFloat();
    sum += static_cast<double>(ds.FieldByName("NAME_IST").AsString().size());
    sum += static_cast<double>(ds.FieldByName("SUBST").AsString().size());
  }
  return sum;
}

// The connection is opened once, outside the timing; each iteration prepares, steps through and
// finalizes the statement.
void BM_SqliteDirectOpenAndWalk(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open((fixture().dir / "vibr.sqlite").string().c_str(), &db);
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT ISTOCHN, NAME_IST, SUBST, VIBR, D FROM vibr", -1, &st, nullptr);
    double sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      // Result columns count from 0 in SELECT order, so 3 is VIBR and 0 is ISTOCHN, while the bind
      // parameters of the fixture count from 1.
      sum += sqlite3_column_double(st, 3) + sqlite3_column_double(st, 0);
      // Building a std::string charges a copy of the text to each read. It needs a non-null
      // pointer, which holds because the fixture writes no NULL texts.
      sum += static_cast<double>(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))).size());
      sum += static_cast<double>(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))).size());
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
  }
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SqliteDirectOpenAndWalk)->Unit(benchmark::kMillisecond);

// Reads the records through the table engine without a data set, opening the file anew in each
// iteration. Summing the record sizes gives the scan a result to keep.
void BM_EngineScan(benchmark::State& state) {
  for (auto _ : state) {
    auto t = rt::tables::Table::open((fixture().dir / "VIBR.DB").string());
    size_t n = 0;
    t->scan([&](int64_t, const rt::tables::Record& r) {
      n += r.size();
      return true;
    });
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_EngineScan)->Unit(benchmark::kMillisecond);

void BM_TableOpenAndWalk(benchmark::State& state) {
  for (auto _ : state) {
    // Declared inside the loop, so construction, opening and destruction are timed along with the
    // walk.
    Table t;
    t.SetDatabaseName(fixture().dir.string());
    t.SetTableName("VIBR.DB");
    t.Open();
    benchmark::DoNotOptimize(walk(t));
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_TableOpenAndWalk)->Unit(benchmark::kMillisecond);

// The table is opened before the loop; set against BM_TableOpenAndWalk, the difference shows what
// opening costs.
void BM_WalkOnly(benchmark::State& state) {
  Table t;
  t.SetDatabaseName(fixture().dir.string());
  t.SetTableName("VIBR.DB");
  t.Open();
  for (auto _ : state) benchmark::DoNotOptimize(walk(t));
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_WalkOnly)->Unit(benchmark::kMillisecond);

// Runs the statement of the query benchmarks without a Query around it, so the gap to
// BM_QueryOpenOnly is the data set's share.
void BM_SqlExecuteOnly(benchmark::State& state) {
  for (auto _ : state) {
    auto r = rt::sql::defaultSession().execute("SELECT ISTOCHN, NAME_IST, SUBST, VIBR, D FROM \"VIBR.DB\"",
                                               fixture().dir.string());
    benchmark::DoNotOptimize(r.rows.size());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SqlExecuteOnly)->Unit(benchmark::kMillisecond);

void BM_QueryOpenAndWalk(benchmark::State& state) {
  for (auto _ : state) {
    Query q;
    q.SetDatabaseName(fixture().dir.string());
    q.SQL.Add("SELECT ISTOCHN, NAME_IST, SUBST, VIBR, D FROM \"VIBR.DB\"");
    q.Open();
    benchmark::DoNotOptimize(walk(q));
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_QueryOpenAndWalk)->Unit(benchmark::kMillisecond);

// The parts of BM_QueryOpenAndWalk: the data set's open and close over the
// statement's result, and the walk alone.
void BM_QueryOpenOnly(benchmark::State& state) {
  for (auto _ : state) {
    Query q;
    q.SetDatabaseName(fixture().dir.string());
    q.SQL.Add("SELECT ISTOCHN, NAME_IST, SUBST, VIBR, D FROM \"VIBR.DB\"");
    q.Open();
    benchmark::DoNotOptimize(q.RecordCount());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_QueryOpenOnly)->Unit(benchmark::kMillisecond);

void BM_QueryWalkOnly(benchmark::State& state) {
  Query q;
  q.SetDatabaseName(fixture().dir.string());
  q.SQL.Add("SELECT ISTOCHN, NAME_IST, SUBST, VIBR, D FROM \"VIBR.DB\"");
  q.Open();
  for (auto _ : state) benchmark::DoNotOptimize(walk(q));
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_QueryWalkOnly)->Unit(benchmark::kMillisecond);

// Times a change of filter on a table that stays open, counting the rows after each change.
void BM_FilterReevaluate(benchmark::State& state) {
  Table t;
  t.SetDatabaseName(fixture().dir.string());
  t.SetTableName("VIBR.DB");
  t.Open();
  t.SetFiltered(true);
  bool flip = false;
  for (auto _ : state) {
    // The two filters alternate, so no iteration sets the text already in force. They also select
    // different rows: row 51 (SUBST "301") passes only the first, row 52 (SUBST "302") only the
    // second.
    t.SetFilter(flip ? "(ISTOCHN > 10 AND ISTOCHN < 300) AND (SUBST = '301' OR NAME_IST = 'Source number 1*')"
                     : "(ISTOCHN > 20 AND ISTOCHN < 300) AND (SUBST = '302' OR NAME_IST = 'Source number 2*')");
    flip = !flip;
    benchmark::DoNotOptimize(t.RecordCount());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_FilterReevaluate)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
