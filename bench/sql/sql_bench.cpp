// A LEFT JOIN of 10,000 x 1,000 x 5,000 rows with GROUP BY over dBase files
// without indexes, through the SQL session, against the same query on native
// SQLite tables with indexes on the join keys; a WHERE with an IN list of
// 2,000 and 20,000 texts (its cost per item stays the same); an UPDATE of a
// tenth of 100,000 rows, written whole, against native SQLite in memory.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "runtime/sql/sql.h"

namespace {

using rt::tables::FieldDef;
using rt::tables::FieldType;
using rt::tables::Table;
using rt::tables::Value;

constexpr int kMain = 10000, kSmall = 1000, kMid = 5000;

const char* const kDialect =
    "select A.GRP, COUNT(*) as N, SUM(B.VAL) as SB, SUM(C.VAL) as SC, MIN(B.NAME) as MB "
    "from \"MAIN.DBF\" A left join \"SMALL.DBF\" B on B.KEY = A.BKEY left join \"MID.DBF\" C on C.KEY = A.CKEY "
    "group by A.GRP order by A.GRP";

const char* const kNative =
    "select A.GRP, COUNT(*) as N, SUM(B.VAL) as SB, SUM(C.VAL) as SC, MIN(B.NAME) as MB "
    "from main_t A left join small_t B on B.KEY = A.BKEY left join mid_t C on C.KEY = A.CKEY "
    "group by A.GRP order by A.GRP";

// Key values of the joined tables: every second main row finds no partner.
int64_t smallKey(int i) { return i * 2; }
int64_t midKey(int i) { return i * 2; }

const std::string& folder() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/bench_sql_XXXXXX";
    std::string d = mkdtemp(tmpl);
    FieldDef num{"VAL", FieldType::Float, 12, 2};
    Table::create(d + "/MAIN.DBF", {{"GRP", FieldType::Float, 4, 0}, {"BKEY", FieldType::Float, 8, 0},
                                    {"CKEY", FieldType::Float, 8, 0}, num});
    Table::create(d + "/SMALL.DBF", {{"KEY", FieldType::Float, 8, 0}, {"NAME", FieldType::String, 20, 0}, num});
    Table::create(d + "/MID.DBF", {{"KEY", FieldType::Float, 8, 0}, num});
    auto m = Table::open(d + "/MAIN.DBF", rt::tables::OpenMode::ReadWrite);
    for (int i = 0; i < kMain; ++i)
      m->append({Value::real(i % 100), Value::real((i * 7) % (2 * kSmall)), Value::real((i * 13) % (2 * kMid)),
                 Value::real(i)});
    auto s = Table::open(d + "/SMALL.DBF", rt::tables::OpenMode::ReadWrite);
    for (int i = 0; i < kSmall; ++i)
      s->append({Value::real(static_cast<double>(smallKey(i))), Value::string("Назва " + std::to_string(i)),
                 Value::real(i)});
    auto c = Table::open(d + "/MID.DBF", rt::tables::OpenMode::ReadWrite);
    for (int i = 0; i < kMid; ++i) c->append({Value::real(static_cast<double>(midKey(i))), Value::real(i)});
    return d;
  }();
  return dir;
}

void BM_SessionCached(benchmark::State& state) {
  rt::sql::Session s;
  s.execute(kDialect, folder());  // loads the copies
  for (auto _ : state) {
    auto r = s.execute(kDialect, folder());
    benchmark::DoNotOptimize(r.rows.data());
    if (r.rows.size() != 100) state.SkipWithError("wrong row count");
  }
}
BENCHMARK(BM_SessionCached)->Unit(benchmark::kMillisecond);

void BM_SessionFirstRun(benchmark::State& state) {
  folder();
  for (auto _ : state) {
    rt::sql::Session s;
    auto r = s.execute(kDialect, folder());
    benchmark::DoNotOptimize(r.rows.data());
  }
}
BENCHMARK(BM_SessionFirstRun)->Unit(benchmark::kMillisecond);

void BM_NativeIndexed(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db,
               "create table main_t(GRP REAL, BKEY REAL, CKEY REAL, VAL REAL);"
               "create table small_t(KEY REAL, NAME TEXT, VAL REAL);"
               "create table mid_t(KEY REAL, VAL REAL);"
               "create index small_k on small_t(KEY); create index mid_k on mid_t(KEY); begin;",
               nullptr, nullptr, nullptr);
  auto fill = [&](const char* sql, int n, auto bind) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    for (int i = 0; i < n; ++i) {
      bind(st, i);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
  };
  fill("insert into main_t values (?, ?, ?, ?)", kMain, [](sqlite3_stmt* st, int i) {
    sqlite3_bind_double(st, 1, i % 100);
    sqlite3_bind_double(st, 2, (i * 7) % (2 * kSmall));
    sqlite3_bind_double(st, 3, (i * 13) % (2 * kMid));
    sqlite3_bind_double(st, 4, i);
  });
  fill("insert into small_t values (?, ?, ?)", kSmall, [](sqlite3_stmt* st, int i) {
    sqlite3_bind_double(st, 1, static_cast<double>(smallKey(i)));
    std::string name = "Назва " + std::to_string(i);
    sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(st, 3, i);
  });
  fill("insert into mid_t values (?, ?)", kMid, [](sqlite3_stmt* st, int i) {
    sqlite3_bind_double(st, 1, static_cast<double>(midKey(i)));
    sqlite3_bind_double(st, 2, i);
  });
  sqlite3_exec(db, "commit; analyze;", nullptr, nullptr, nullptr);
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, kNative, -1, &st, nullptr);
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      ++rows;
      benchmark::DoNotOptimize(sqlite3_column_double(st, 2));
    }
    sqlite3_finalize(st);
    if (rows != 100) state.SkipWithError("wrong row count");
  }
  sqlite3_close(db);
}
BENCHMARK(BM_NativeIndexed)->Unit(benchmark::kMillisecond);

std::string inList(int n, bool dialect) {
  std::string q = std::string("select KEY from ") + (dialect ? "\"SMALL.DBF\"" : "small_t") + " where NAME in (";
  for (int i = 0; i < n; ++i) q += (i ? ", 'Назва " : "'Назва ") + std::to_string(i * 3) + "'";
  return q + ")";
}

void BM_SessionInList(benchmark::State& state) {
  const std::string q = inList(static_cast<int>(state.range(0)), true);
  rt::sql::Session s;
  s.execute(q, folder());  // loads the copy
  for (auto _ : state) {
    auto r = s.execute(q, folder());
    benchmark::DoNotOptimize(r.rows.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SessionInList)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_NativeInList(benchmark::State& state) {
  const std::string q = inList(static_cast<int>(state.range(0)), false);
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db, "create table small_t(KEY REAL, NAME TEXT, VAL REAL)", nullptr, nullptr, nullptr);
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NativeInList)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

constexpr int kUpdateRows = 100000;

void BM_SessionUpdateTenth(benchmark::State& state) {
  const std::string p = folder() + "/UPD.DBF";
  Table::create(p, {{"ID", FieldType::Float, 8, 0}, {"V", FieldType::Float, 10, 0}, {"NAME", FieldType::String, 20, 0}});
  {
    auto t = Table::open(p, rt::tables::OpenMode::ReadWrite);
    auto w = t->beginWrites();
    for (int i = 0; i < kUpdateRows; ++i) w->append({Value::real(i), Value::real(0), Value::string("Назва")});
    w->commit();
  }
  for (auto _ : state) {
    rt::sql::Session s;
    auto r = s.execute("update \"UPD.DBF\" set V = V + 1 where ID < 10000", folder());
    if (r.rowsAffected != kUpdateRows / 10) state.SkipWithError("wrong row count");
  }
}
BENCHMARK(BM_SessionUpdateTenth)->Unit(benchmark::kMillisecond);

void BM_NativeUpdateTenth(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db, "create table upd(ID REAL, V REAL, NAME TEXT); begin", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "insert into upd values (?, 0, 'Назва')", -1, &st, nullptr);
  for (int i = 0; i < kUpdateRows; ++i) {
    sqlite3_bind_double(st, 1, i);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
  for (auto _ : state) sqlite3_exec(db, "update upd set V = V + 1 where ID < 10000", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}
BENCHMARK(BM_NativeUpdateTenth)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(folder());
  return 0;
}
