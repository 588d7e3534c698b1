// Statements through the SQL session against the same statements on native
// SQLite reading a database file, each in one run, with the ratio of the two
// printed at the end:
// - one source's rows of 200,000 emission rows (Paradox; SQLite answers from
//   an index on the source);
// - a WHERE on 1,000,000 rows (dBase and Paradox; no index on either side),
//   with the memory a run adds at its peak;
// - an UPDATE of a tenth of 100,000 rows (dBase), written whole;
// - a LEFT JOIN of 10,000 x 1,000 x 5,000 rows with GROUP BY (dBase without
//   indexes; SQLite with indexes on the join keys);
// - in one session that read the table before, a one-row edit and the
//   one-source query again; the one-source query for one source after
//   another; a one-row UPDATE by a key alone; an INSERT of a
//   row and the DELETE of it by its key (SQLite: each statement its own
//   transaction with the rollback journal and synchronous=OFF, as our
//   writes reach the file at once without waiting for the disk);
// - a WHERE with an IN list of 2,000 and 20,000 texts, read again in one
//   session (its cost per item stays the same).
// A fresh statement is a new session (a new connection for SQLite), as in a
// new process. Run with --benchmark_repetitions=N to compare medians.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "runtime/sql/sql.h"

namespace {

using rt::tables::FieldDef;
using rt::tables::FieldType;
using rt::tables::Record;
using rt::tables::Table;
using rt::tables::Value;

constexpr int kMain = 10000, kSmall = 1000, kMid = 5000;
constexpr int kVibrRows = 200000, kPerSource = 100;
constexpr int kBigRows = 1000000;
constexpr int kUpdateRows = 100000;
constexpr int kSource = 1234;

// $TARSA_BENCH_FOLDER keeps the fixture between runs (for profiles of one
// benchmark); else a temporary folder is made and removed.
const char* keptFolder() {
  const char* d = std::getenv("TARSA_BENCH_FOLDER");
  return d && *d ? d : nullptr;
}
const std::string& folder() {
  static const std::string dir = [] {
    if (keptFolder()) return std::string(keptFolder());
    char tmpl[] = "/tmp/bench_sql_XXXXXX";
    return std::string(mkdtemp(tmpl));
  }();
  return dir;
}
std::string nativeFile() { return folder() + "/native.sqlite"; }

// ---- the rows, once for the table files and once for SQLite ----------------

struct Shape {
  std::string file;   // table file
  std::string table;  // SQLite table
  std::vector<FieldDef> fields;
  int rows;
  std::function<Record(int)> row;
};

Record vibrRow(int i) {
  return {Value::real(i / kPerSource), Value::real(i % 7), Value::real(i % 3), Value::real(300 + i % kPerSource),
          Value::string("Речовина " + std::to_string(300 + i % kPerSource)), Value::real(i * 0.001),
          Value::real(i % 11), i % 10 == 0 ? Value::string("6.1") : Value::null()};
}
const std::vector<FieldDef> kVibrFields = {{"ISTOCHN", FieldType::Float, 8, 0},  {"CODE_PUS", FieldType::Float, 8, 0},
                                           {"VENT", FieldType::Float, 8, 0},     {"SUBST", FieldType::Float, 8, 0},
                                           {"NAME_SUBST", FieldType::String, 60, 0}, {"VIBR_GOD", FieldType::Float, 8, 0},
                                           {"VIBR_05", FieldType::Float, 8, 0},  {"EXCL", FieldType::String, 20, 0}};

Record bigRow(int i) {
  return {Value::real(i), Value::string("Рядок " + std::to_string(i)), Value::real(static_cast<double>(static_cast<int64_t>(i) * 7919 % 100000)),
          Value::date(40000 + i % 3000), Value::real(i % 50)};
}
const std::vector<FieldDef> kBigFields = {{"ID", FieldType::Float, 8, 0}, {"NAME", FieldType::String, 30, 0},
                                          {"V", FieldType::Float, 10, 0}, {"D", FieldType::Date, 8, 0},
                                          {"CODE", FieldType::Float, 4, 0}};

const FieldDef kVal{"VAL", FieldType::Float, 12, 2};
int64_t smallKey(int i) { return i * 2; }  // every second main row finds no partner
int64_t midKey(int i) { return i * 2; }

const std::vector<Shape>& shapes() {
  static const std::vector<Shape> s = {
      {"VIBR.DB", "vibr", kVibrFields, kVibrRows, vibrRow},
      {"BIG.DBF", "big", kBigFields, kBigRows, bigRow},
      {"BIG.DB", "bigpx", kBigFields, kBigRows, bigRow},
      {"UPD.DBF", "upd",
       {{"ID", FieldType::Float, 8, 0}, {"V", FieldType::Float, 10, 0}, {"NAME", FieldType::String, 20, 0}},
       kUpdateRows, [](int i) { return Record{Value::real(i), Value::real(0), Value::string("Назва")}; }},
      {"MAIN.DBF", "main_t",
       {{"GRP", FieldType::Float, 4, 0}, {"BKEY", FieldType::Float, 8, 0}, {"CKEY", FieldType::Float, 8, 0}, kVal},
       kMain,
       [](int i) {
         return Record{Value::real(i % 100), Value::real((i * 7) % (2 * kSmall)), Value::real((i * 13) % (2 * kMid)),
                       Value::real(i)};
       }},
      {"SMALL.DBF", "small_t", {{"KEY", FieldType::Float, 8, 0}, {"NAME", FieldType::String, 20, 0}, kVal}, kSmall,
       [](int i) {
         return Record{Value::real(static_cast<double>(smallKey(i))), Value::string("Назва " + std::to_string(i)),
                       Value::real(i)};
       }},
      {"MID.DBF", "mid_t", {{"KEY", FieldType::Float, 8, 0}, kVal}, kMid,
       [](int i) { return Record{Value::real(static_cast<double>(midKey(i))), Value::real(i)}; }},
  };
  return s;
}

const char* sqliteType(FieldType t) {
  return t == FieldType::String ? "TEXT" : (t == FieldType::Date ? "INTEGER" : "REAL");
}

void bind(sqlite3_stmt* st, int i, const Value& v) {
  switch (v.kind()) {
    case rt::tables::ValueKind::String:
      sqlite3_bind_text(st, i, v.asString().c_str(), -1, SQLITE_TRANSIENT);
      break;
    case rt::tables::ValueKind::Float: sqlite3_bind_double(st, i, v.asFloat()); break;
    case rt::tables::ValueKind::Date: sqlite3_bind_int(st, i, v.asDate()); break;
    default: sqlite3_bind_null(st, i);
  }
}

void exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "native: %s: %s\n", sql.c_str(), err ? err : "?");
    std::exit(1);
  }
}

// The table files and the native database file with the same rows.
void makeFixture() {
  const std::string made = folder() + "/.made";
  if (keptFolder() && std::filesystem::exists(made)) return;
  std::filesystem::create_directories(folder());
  std::filesystem::remove(nativeFile());
  sqlite3* db = nullptr;
  sqlite3_open(nativeFile().c_str(), &db);
  exec(db, "begin");
  for (const Shape& s : shapes()) {
    Table::create(folder() + "/" + s.file, s.fields);
    auto t = Table::open(folder() + "/" + s.file, rt::tables::OpenMode::ReadWrite);
    auto w = t->beginWrites();
    std::string cols, marks;
    for (const FieldDef& f : s.fields) {
      cols += (cols.empty() ? "" : ", ") + f.name + " " + sqliteType(f.type);
      marks += marks.empty() ? "?" : ", ?";
    }
    exec(db, "create table " + s.table + " (" + cols + ")");
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, ("insert into " + s.table + " values (" + marks + ")").c_str(), -1, &ins, nullptr);
    for (int i = 0; i < s.rows; ++i) {
      const Record r = s.row(i);
      w->append(r);
      for (size_t c = 0; c < r.size(); ++c) bind(ins, static_cast<int>(c + 1), r[c]);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    w->commit();
  }
  exec(db, "create index vibr_src on vibr(ISTOCHN); create index small_k on small_t(KEY); "
           "create index mid_k on mid_t(KEY); commit; analyze");
  sqlite3_close(db);
  std::ofstream{made};
}

// ---- the statements ------------------------------------------------------------

const char* const kSourceQuery =
    "select ISTOCHN, CODE_PUS, VENT, SUBST, NAME_SUBST, VIBR_GOD from \"VIBR.DB\" where ISTOCHN = :IST";
const char* const kSourceNative =
    "select ISTOCHN, CODE_PUS, VENT, SUBST, NAME_SUBST, VIBR_GOD from vibr where ISTOCHN = ?1";
const char* const kEdit = "update \"VIBR.DB\" set VIBR_GOD = :V where ISTOCHN = :IST and SUBST = 301";
const char* const kEditNative = "update vibr set VIBR_GOD = ?2 where ISTOCHN = ?1 and SUBST = 301";
std::string where(const std::string& table) { return "select ID, NAME, V from " + table + " where V >= 1000 and V < 2000"; }
constexpr size_t kWhereRows = kBigRows / 100;
const char* const kUpdate = "update \"UPD.DBF\" set V = V + 1 where ID < 10000";
const char* const kUpdateNative = "update upd set V = V + 1 where ID < 10000";
const char* const kJoin =
    "select A.GRP, COUNT(*) as N, SUM(B.VAL) as SB, SUM(C.VAL) as SC, MIN(B.NAME) as MB "
    "from \"MAIN.DBF\" A left join \"SMALL.DBF\" B on B.KEY = A.BKEY left join \"MID.DBF\" C on C.KEY = A.CKEY "
    "group by A.GRP order by A.GRP";
const char* const kJoinNative =
    "select A.GRP, COUNT(*) as N, SUM(B.VAL) as SB, SUM(C.VAL) as SC, MIN(B.NAME) as MB "
    "from main_t A left join small_t B on B.KEY = A.BKEY left join mid_t C on C.KEY = A.CKEY "
    "group by A.GRP order by A.GRP";

rt::sql::Result session(const std::string& q, const rt::sql::Params& p = {}) {
  rt::sql::Session s;
  return s.execute(q, folder(), p);
}

// Rows of a native statement on a connection of its own; -1 on a failure.
int64_t native(sqlite3* db, const std::string& q, const std::vector<double>& params = {}) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr) != SQLITE_OK) return -1;
  for (size_t i = 0; i < params.size(); ++i) sqlite3_bind_double(st, static_cast<int>(i + 1), params[i]);
  int64_t rows = 0;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    ++rows;
    for (int c = 0; c < sqlite3_column_count(st); ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
  }
  sqlite3_finalize(st);
  return rc == SQLITE_DONE ? rows : -1;
}
int64_t nativeFresh(const std::string& q, const std::vector<double>& params = {}, bool write = false) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(nativeFile().c_str(), &db, write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, nullptr);
  const int64_t rows = native(db, q, params);
  sqlite3_close(db);
  return rows;
}

void expectRows(benchmark::State& state, int64_t got, int64_t want) {
  if (got != want) state.SkipWithError(("wrong row count " + std::to_string(got)).c_str());
}

void BM_Ours_OneSource(benchmark::State& state) {
  for (auto _ : state) expectRows(state, static_cast<int64_t>(session(kSourceQuery, {{"IST", Value::real(kSource)}}).rows.size()), kPerSource);
}
void BM_Native_OneSource(benchmark::State& state) {
  for (auto _ : state) expectRows(state, nativeFresh(kSourceNative, {kSource}), kPerSource);
}

void BM_Ours_WhereDBase(benchmark::State& state) {
  for (auto _ : state) expectRows(state, static_cast<int64_t>(session(where("\"BIG.DBF\"")).rows.size()), kWhereRows);
}
void BM_Native_WhereDBase(benchmark::State& state) {
  for (auto _ : state) expectRows(state, nativeFresh(where("big")), kWhereRows);
}
void BM_Ours_WhereParadox(benchmark::State& state) {
  for (auto _ : state) expectRows(state, static_cast<int64_t>(session(where("\"BIG.DB\"")).rows.size()), kWhereRows);
}
void BM_Native_WhereParadox(benchmark::State& state) {
  for (auto _ : state) expectRows(state, nativeFresh(where("bigpx")), kWhereRows);
}

void BM_Ours_UpdateTenth(benchmark::State& state) {
  for (auto _ : state) expectRows(state, session(kUpdate).rowsAffected, kUpdateRows / 10);
}
void BM_Native_UpdateTenth(benchmark::State& state) {
  for (auto _ : state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(nativeFile().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    native(db, kUpdateNative);
    expectRows(state, sqlite3_changes(db), kUpdateRows / 10);
    sqlite3_close(db);
  }
}

void BM_Ours_Join(benchmark::State& state) {
  for (auto _ : state) expectRows(state, static_cast<int64_t>(session(kJoin).rows.size()), 100);
}
void BM_Native_Join(benchmark::State& state) {
  for (auto _ : state) expectRows(state, nativeFresh(kJoinNative), 100);
}

// One session: the query, then edits of one row, each followed by the query.
// What is timed is a session that has read the table before, as a page that
// shows the query and saves its edits: the query twice first (the second
// reads the session's copy) and one edit.
void BM_Ours_EditRequery(benchmark::State& state) {
  rt::sql::Session s;
  const rt::sql::Params src = {{"IST", Value::real(kSource)}};
  s.execute(kSourceQuery, folder(), src);
  s.execute(kSourceQuery, folder(), src);
  double v = 0;
  s.execute(kEdit, folder(), {{"IST", Value::real(kSource)}, {"V", Value::real(v += 1)}});
  for (auto _ : state) {
    expectRows(state, s.execute(kEdit, folder(), {{"IST", Value::real(kSource)}, {"V", Value::real(v += 1)}}).rowsAffected, 1);
    expectRows(state, static_cast<int64_t>(s.execute(kSourceQuery, folder(), src).rows.size()), kPerSource);
  }
}
void BM_Native_EditRequery(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(nativeFile().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  native(db, kSourceNative, {kSource});
  native(db, kSourceNative, {kSource});
  double v = 0;
  native(db, kEditNative, {kSource, v += 1});
  for (auto _ : state) {
    native(db, kEditNative, {kSource, v += 1});
    expectRows(state, sqlite3_changes(db), 1);
    expectRows(state, native(db, kSourceNative, {kSource}), kPerSource);
  }
  sqlite3_close(db);
}

// One-row writes in a session that read the table before.
const char* const kInsert = "insert into \"VIBR.DB\" (ISTOCHN, SUBST, VIBR_GOD) values (:IST, 301, :V)";
const char* const kInsertNative = "insert into vibr (ISTOCHN, SUBST, VIBR_GOD) values (?1, 301, ?2)";
const char* const kDelete = "delete from \"VIBR.DB\" where ISTOCHN = :IST";
const char* const kDeleteNative = "delete from vibr where ISTOCHN = ?1";
constexpr double kNewSource = 900000;

rt::sql::Session& readSession(rt::sql::Session& s) {
  const rt::sql::Params src = {{"IST", Value::real(kSource)}};
  s.execute(kSourceQuery, folder(), src);
  s.execute(kSourceQuery, folder(), src);
  return s;
}
sqlite3* writeConnection() {
  sqlite3* db = nullptr;
  sqlite3_open_v2(nativeFile().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  exec(db, "pragma synchronous=OFF");
  native(db, kSourceNative, {kSource});
  return db;
}

// The one-source query repeated in one session, a source after another.
void BM_Ours_RepeatedSource(benchmark::State& state) {
  rt::sql::Session s;
  readSession(s);
  int k = 0;
  for (auto _ : state)
    expectRows(state, static_cast<int64_t>(s.execute(kSourceQuery, folder(), {{"IST", Value::real((k++ * 7) % 2000)}}).rows.size()),
               kPerSource);
}
void BM_Native_RepeatedSource(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(nativeFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  int k = 0;
  for (auto _ : state) expectRows(state, native(db, kSourceNative, {static_cast<double>((k++ * 7) % 2000)}), kPerSource);
  sqlite3_close(db);
}

void BM_Ours_KeyedUpdate(benchmark::State& state) {
  rt::sql::Session s;
  readSession(s);
  double v = 0;
  // The first write makes the copy's indexes on the columns of its terms.
  s.execute(kEdit, folder(), {{"IST", Value::real(kSource)}, {"V", Value::real(v += 1)}});
  for (auto _ : state)
    expectRows(state, s.execute(kEdit, folder(), {{"IST", Value::real(kSource)}, {"V", Value::real(v += 1)}}).rowsAffected, 1);
}
void BM_Native_KeyedUpdate(benchmark::State& state) {
  sqlite3* db = writeConnection();
  double v = 0;
  for (auto _ : state) {
    native(db, kEditNative, {kSource, v += 1});
    expectRows(state, sqlite3_changes(db), 1);
  }
  sqlite3_close(db);
}

void BM_Ours_InsertDelete(benchmark::State& state) {
  rt::sql::Session s;
  readSession(s);
  double v = 0;
  s.execute(kInsert, folder(), {{"IST", Value::real(kNewSource)}, {"V", Value::real(v += 1)}});
  s.execute(kDelete, folder(), {{"IST", Value::real(kNewSource)}});
  for (auto _ : state) {
    expectRows(state, s.execute(kInsert, folder(), {{"IST", Value::real(kNewSource)}, {"V", Value::real(v += 1)}}).rowsAffected, 1);
    expectRows(state, s.execute(kDelete, folder(), {{"IST", Value::real(kNewSource)}}).rowsAffected, 1);
  }
}
void BM_Native_InsertDelete(benchmark::State& state) {
  sqlite3* db = writeConnection();
  double v = 0;
  for (auto _ : state) {
    native(db, kInsertNative, {kNewSource, v += 1});
    expectRows(state, sqlite3_changes(db), 1);
    native(db, kDeleteNative, {kNewSource});
    expectRows(state, sqlite3_changes(db), 1);
  }
  sqlite3_close(db);
}

std::string inList(int n, bool dialect) {
  std::string q = std::string("select KEY from ") + (dialect ? "\"SMALL.DBF\"" : "small_t") + " where NAME in (";
  for (int i = 0; i < n; ++i) q += (i ? ", 'Назва " : "'Назва ") + std::to_string(i * 3) + "'";
  return q + ")";
}

void BM_Ours_InList(benchmark::State& state) {
  const std::string q = inList(static_cast<int>(state.range(0)), true);
  rt::sql::Session s;
  s.execute(q, folder());
  for (auto _ : state) benchmark::DoNotOptimize(s.execute(q, folder()).rows.data());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
void BM_Native_InList(benchmark::State& state) {
  const std::string q = inList(static_cast<int>(state.range(0)), false);
  sqlite3* db = nullptr;
  sqlite3_open_v2(nativeFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  native(db, q);
  for (auto _ : state) native(db, q);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

#define PAIR(name)                                                  \
  BENCHMARK(BM_Ours_##name)->Unit(benchmark::kMillisecond);         \
  BENCHMARK(BM_Native_##name)->Unit(benchmark::kMillisecond)
PAIR(OneSource);
PAIR(WhereDBase);
PAIR(WhereParadox);
PAIR(UpdateTenth);
PAIR(Join);
PAIR(EditRequery);
PAIR(RepeatedSource);
PAIR(KeyedUpdate);
PAIR(InsertDelete);
BENCHMARK(BM_Ours_InList)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Native_InList)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// ---- the ratios ----------------------------------------------------------------

// Collects the times of single runs, or the medians of repeated ones.
class Ratios : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const bool aggregate = r.run_type == Run::RT_Aggregate;
      if (aggregate && r.aggregate_name != "median") continue;
      if (!aggregate && r.repetitions > 1) continue;
      times_[r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args)] = {
          r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void print() const {
    std::printf("\n%-46s %11s %11s %8s %8s  %s\n", "workload (ms a statement)", "ours", "native", "ratio", "cpu", "goal");
    struct Row {
      const char* name;
      const char* label;
      const char* goal;
    };
    const Row rows[] = {
        {"OneSource", "one source of 200,000 rows (Paradox)", "<= 8x"},
        {"WhereDBase", "WHERE on 1,000,000 rows (dBase)", "<= 2x"},
        {"WhereParadox", "WHERE on 1,000,000 rows (Paradox)", "<= 2x"},
        {"UpdateTenth", "UPDATE of 10% of 100,000 rows (dBase)", "<= 2x"},
        {"Join", "LEFT JOIN 10,000 x 1,000 x 5,000, GROUP BY", "<= 1.5x"},
        {"EditRequery", "one-row edit + the query, one session", "<= 20 ms"},
        {"RepeatedSource", "one source again and again, one session", "<= 5x"},
        {"KeyedUpdate", "one-row UPDATE by a key, one session", ""},
        {"InsertDelete", "INSERT of a row + DELETE by its key, one session", ""},
        {"InList/2000", "IN list of 2,000 texts, one session", ""},
        {"InList/20000", "IN list of 20,000 texts, one session", ""},
    };
    for (const Row& row : rows) {
      auto ours = times_.find(std::string("BM_Ours_") + row.name);
      auto nat = times_.find(std::string("BM_Native_") + row.name);
      if (ours == times_.end() || nat == times_.end()) continue;
      std::printf("%-46s %11.2f %11.2f %7.2fx %7.2fx  %s\n", row.label, ours->second.first, nat->second.first,
                  ours->second.first / nat->second.first, ours->second.second / nat->second.second, row.goal);
    }
  }

 private:
  std::map<std::string, std::pair<double, double>> times_;
};

// ---- whole processes ------------------------------------------------------------

struct ProcessRun {
  double ms = 0;
  double maxRssMb = 0;
};

// One run of a program, its output thrown away.
ProcessRun runOnce(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) return {-1, -1};
  int status = 0;
  struct rusage ru {};
  wait4(pid, &status, 0, &ru);
  ProcessRun r;
  r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  r.maxRssMb = static_cast<double>(ru.ru_maxrss) / 1024.0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) r.ms = -1;
  return r;
}

// A child's peak memory counts the memory of the process it was made from
// (up to its exec), so the programs are started by a small process forked
// before the fixture is made: it reads argument lists from a pipe and
// answers with the runs.
class Starter {
 public:
  void start() {
    if (pipe(request_) != 0 || pipe(answer_) != 0) std::exit(1);
    pid_ = fork();
    if (pid_ != 0) {
      close(request_[0]);
      close(answer_[1]);
      return;
    }
    close(request_[1]);
    close(answer_[0]);
    for (;;) {
      uint32_t n = 0;
      if (!readAll(request_[0], &n, sizeof n)) _exit(0);
      std::vector<std::string> args(n);
      for (std::string& a : args) {
        uint32_t len = 0;
        if (!readAll(request_[0], &len, sizeof len)) _exit(0);
        a.resize(len);
        if (!readAll(request_[0], a.data(), len)) _exit(0);
      }
      const ProcessRun r = runOnce(args);
      if (write(answer_[1], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) _exit(1);
    }
  }
  ProcessRun run(const std::vector<std::string>& args) {
    std::string msg;
    auto put = [&](const void* p, size_t n) { msg.append(static_cast<const char*>(p), n); };
    const uint32_t n = static_cast<uint32_t>(args.size());
    put(&n, sizeof n);
    for (const std::string& a : args) {
      const uint32_t len = static_cast<uint32_t>(a.size());
      put(&len, sizeof len);
      put(a.data(), len);
    }
    ProcessRun r{-1, -1};
    if (write(request_[1], msg.data(), msg.size()) != static_cast<ssize_t>(msg.size()) ||
        !readAll(answer_[0], &r, sizeof r))
      return {-1, -1};
    return r;
  }
  void stop() {
    close(request_[1]);
    waitpid(pid_, nullptr, 0);
  }

 private:
  static bool readAll(int fd, void* p, size_t n) {
    auto* c = static_cast<char*>(p);
    while (n > 0) {
      const ssize_t got = read(fd, c, n);
      if (got <= 0) return false;
      c += got;
      n -= static_cast<size_t>(got);
    }
    return true;
  }
  int request_[2] = {-1, -1};
  int answer_[2] = {-1, -1};
  pid_t pid_ = -1;
};
Starter starter;

// The median time and memory of several runs.
ProcessRun spawnMedian(const std::vector<std::string>& args, int runs) {
  std::vector<double> ms, mb;
  for (int i = 0; i < runs; ++i) {
    const ProcessRun r = starter.run(args);
    if (r.ms < 0) return {-1, -1};
    ms.push_back(r.ms);
    mb.push_back(r.maxRssMb);
  }
  std::sort(ms.begin(), ms.end());
  std::sort(mb.begin(), mb.end());
  return {ms[ms.size() / 2], mb[mb.size() / 2]};
}

// `dbtool sql` against the sqlite3 shell on the database file, each a
// process of its own, as a user would run them.
void printProcesses(int runs) {
  const char* shell = "/usr/bin/sqlite3";
  if (access(shell, X_OK) != 0) {
    std::printf("\n(no %s: whole processes not measured)\n", shell);
    return;
  }
  struct Row {
    const char* label;
    std::string ours, native;
    const char* goal;
  };
  const std::string src = std::to_string(kSource);
  const Row rows[] = {
      {"one source of 200,000 rows (Paradox)",
       "select ISTOCHN, CODE_PUS, VENT, SUBST, NAME_SUBST, VIBR_GOD from \"VIBR.DB\" where ISTOCHN = " + src,
       "select ISTOCHN, CODE_PUS, VENT, SUBST, NAME_SUBST, VIBR_GOD from vibr where ISTOCHN = " + src, "<= 8x"},
      {"WHERE on 1,000,000 rows (dBase)", where("\"BIG.DBF\""), where("big"), "<= 2x"},
      {"WHERE on 1,000,000 rows (Paradox)", where("\"BIG.DB\""), where("bigpx"), "<= 2x"},
      {"UPDATE of 10% of 100,000 rows (dBase)", kUpdate, kUpdateNative, "<= 2x"},
      {"LEFT JOIN 10,000 x 1,000 x 5,000, GROUP BY", kJoin, kJoinNative, "<= 1.5x"},
  };
  const std::string title = "whole process, median of " + std::to_string(runs) + " (ms)";
  std::printf("\n%-46s %11s %11s %8s %9s %9s  %s\n", title.c_str(), "ours", "native", "ratio", "ours MB", "nat. MB",
              "goal");
  for (const Row& row : rows) {
    const ProcessRun ours = spawnMedian({DBTOOL_EXE, "sql", folder(), row.ours}, runs);
    const ProcessRun nat = spawnMedian({shell, nativeFile(), row.native}, runs);
    std::printf("%-46s %11.1f %11.1f %7.2fx %9.1f %9.1f  %s\n", row.label, ours.ms, nat.ms, ours.ms / nat.ms,
                ours.maxRssMb, nat.maxRssMb, row.goal);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A run of some benchmarks only (--benchmark_filter) leaves out the whole
  // processes.
  bool some = false;
  for (int i = 1; i < argc; ++i) some = some || std::string(argv[i]).rfind("--benchmark_filter", 0) == 0;
  benchmark::Initialize(&argc, argv);
  starter.start();
  makeFixture();
  Ratios reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print();
  if (!some) printProcesses(7);
  starter.stop();
  benchmark::Shutdown();
  if (!keptFolder()) std::filesystem::remove_all(folder());
  return 0;
}
