// Sequential scan of a 100,000-row dBase table and of a Paradox table of the
// same data. The tables are written once to $TMPDIR (kept, so that
// bench/tables/python_dbf_scan.py can time Python's dbf module on the same
// dBase file).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "runtime/tables/table.h"

using namespace rt::tables;

namespace {

constexpr int kRows = 100000;

std::string folder() {
  const char* t = std::getenv("TMPDIR");
  return std::string(t && *t ? t : "/tmp");
}

std::string make(const std::string& name) {
  const std::string path = folder() + "/" + name;
  std::vector<FieldDef> fields = {{"NAME", FieldType::String, 20, 0},
                                  {"CODE", FieldType::Float, 10, 0},
                                  {"QTY", FieldType::Float, 12, 3},
                                  {"D", FieldType::Date, 8, 0},
                                  {"OK", FieldType::Logical, 1, 0}};
  if (Table::exists(path)) {
    auto t = Table::open(path);
    if (t->recordCount() == kRows) return path;
  }
  Table::create(path, fields);
  auto t = Table::open(path, OpenMode::ReadWrite);
  for (int i = 0; i < kRows; ++i)
    t->append({Value::string("Назва " + std::to_string(i)), Value::real(i), Value::real(i * 0.125),
               Value::date(40000 + i % 5000), Value::logical(i % 2 == 0)});
  return path;
}

void scan(benchmark::State& state, const std::string& path) {
  auto t = Table::open(path);
  int64_t rows = 0;
  for (auto _ : state) {
    double sum = 0;
    t->scan([&](int64_t, const Record& r) {
      if (!r[2].isNull()) sum += r[2].asFloat();
      ++rows;
      return true;
    });
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(rows);
}

// Row by row through read(i), as a caller without scan() would go.
void readEach(benchmark::State& state, const std::string& path) {
  auto t = Table::open(path);
  const int64_t n = t->recordCount();
  int64_t rows = 0;
  for (auto _ : state) {
    for (int64_t i = 0; i < n; ++i) benchmark::DoNotOptimize(t->read(i));
    rows += n;
  }
  state.SetItemsProcessed(rows);
}

void BM_ScanDBase(benchmark::State& state) { scan(state, make("bench_tables_100k.dbf")); }
void BM_ScanParadox(benchmark::State& state) { scan(state, make("bench_tables_100k.db")); }

void BM_ReadEachDBase(benchmark::State& state) { readEach(state, make("bench_tables_100k.dbf")); }
void BM_ReadEachParadox(benchmark::State& state) { readEach(state, make("bench_tables_100k.db")); }

}  // namespace

BENCHMARK(BM_ReadEachDBase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadEachParadox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanDBase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanParadox)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
