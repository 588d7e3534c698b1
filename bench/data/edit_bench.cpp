// Per-edit costs of the data layer against raw SQLite on the same rows, at
// two sizes (1x and 10x), side by side in one run:
//   edit_bench [ROWS_1X]   (default 20000; 10x is ten times that)
// For each size it times, per operation (the mean of several rounds):
// - an edited row posted through a Table data set (Locate by the key, Edit,
//   a field set, Post) against an UPDATE by rowid in one transaction, and
//   against the same UPDATE as its own transaction (autocommit), which is
//   what a post does: each reaches the file, where other programs see it.
//   Autocommitted three ways, all with synchronous=OFF since a post never
//   waits for the disk (no fsync): in place without a journal
//   (journal_mode=OFF), which is how a post writes; with the rollback
//   journal SQLite uses by default; with its write-ahead log;
// - an appended row (Append, fields set, Post) against an INSERT, in one
//   transaction and autocommitted likewise;
// - a Locate and a Lookup by a key against an indexed SELECT of the row;
// - the duplicate check after a post (the rows of a key counted where they
//   are) against an indexed SELECT COUNT(*);
// - a one-row query repeated in one SQL session (SELECT ... WHERE key =
//   :k) against SQLite answering it from an index;
// - a grid's save of an edited row (a query of the whole table whose
//   update object writes each post by the key: Locate, Edit, a field set,
//   Post) against SQLite's UPDATE by the indexed key, in one transaction
//   and autocommitted;
// and prints the ratios to SQLite and the growth from 1x to 10x. Every
// timed UPDATE writes a value its row did not hold: SQLite writes nothing
// for an UPDATE that leaves the row's bytes as they were. The machine is
// often shared: compare the figures of one run.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "runtime/data/query.h"
#include "runtime/data/table.h"
#include "runtime/data/updatesql.h"
#include "runtime/sql/sql.h"
#include "runtime/tables/table.h"

using namespace rt::data;
namespace fs = std::filesystem;
namespace tb = rt::tables;

namespace {

using Clock = std::chrono::steady_clock;

// The time of one call of `op` in microseconds: the mean of `rounds`
// rounds of `per` calls each, after two calls untimed (a first Locate makes
// its key index, a session's second run of a statement the copy of its
// table). The mean, so that a cost that comes every so many calls (an
// index made again) counts.
double microsPerCall(int rounds, int per, const std::function<void(int)>& op) {
  int k = 0;
  op(k++);
  op(k++);
  const auto start = Clock::now();
  for (int r = 0; r < rounds; ++r)
    for (int i = 0; i < per; ++i) op(k++);
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / (rounds * per);
}

// The ways SQLite commits each statement on its own, as the autocommit
// columns show them.
struct Commit {
  const char* mode;  // journal_mode
  const char* label;
};
constexpr Commit kCommits[] = {{"off", "in place"}, {"delete", "journal"}, {"wal", "WAL"}};
constexpr std::size_t kCommitCount = sizeof kCommits / sizeof kCommits[0];

struct Case {
  std::string name;
  double ours = 0, sqlite = 0;
  // SQLite, each statement its own transaction, per kCommits (0: not measured)
  double autocommit[kCommitCount] = {};
};

// A value no row held before: each timed UPDATE changes its row.
double freshValue() {
  static double next = 1e9;
  return next += 1;
}

// Sets the journal mode and synchronous setting; the mode in force.
std::string journal(sqlite3* db, const char* mode, const char* sync) {
  sqlite3_exec(db, (std::string("PRAGMA synchronous=") + sync).c_str(), nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, (std::string("PRAGMA journal_mode=") + mode).c_str(), -1, &st, nullptr);
  std::string got = sqlite3_step(st) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "?";
  sqlite3_finalize(st);
  return got;
}

// Times `op` autocommitted in each of the kCommits ways (synchronous=OFF)
// into c.autocommit, then puts the database back into WAL mode.
void timeCommitted(sqlite3* db, Case& c, int rounds, int per, const std::function<void(int)>& op) {
  for (std::size_t i = 0; i < kCommitCount; ++i) {
    const std::string mode = journal(db, kCommits[i].mode, "OFF");
    if (mode != kCommits[i].mode) std::fprintf(stderr, "SQLite kept journal_mode=%s, not %s\n", mode.c_str(), kCommits[i].mode);
    c.autocommit[i] = microsPerCall(rounds, per, op);
  }
  journal(db, "WAL", "NORMAL");
}

std::vector<Case> measure(const fs::path& dir, int rows) {
  const std::string path = (dir / "VIBR.DB").string();
  tb::Table::create(path, {{"ISTOCHN", tb::FieldType::Integer, 0, 0},
                           {"SUBST", tb::FieldType::String, 4, 0},
                           {"NAME", tb::FieldType::String, 40, 0},
                           {"VIBR", tb::FieldType::Float, 0, 0}});
  sqlite3* db = nullptr;
  sqlite3_open((dir / "vibr.sqlite").string().c_str(), &db);
  journal(db, "WAL", "NORMAL");
  sqlite3_exec(db, "CREATE TABLE vibr(ISTOCHN INTEGER, SUBST TEXT, NAME TEXT, VIBR REAL); BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO vibr VALUES(?,?,?,?)", -1, &ins, nullptr);
  {
    auto t = tb::Table::open(path, tb::OpenMode::ReadWrite);
    auto w = t->beginWrites();
    for (int i = 0; i < rows; ++i) {
      const std::string subst = std::to_string(300 + i % 50);
      const std::string name = "Source " + std::to_string(i);
      w->append({tb::Value::integer(i), tb::Value::string(subst), tb::Value::string(name), tb::Value::real(i * 0.5)});
      sqlite3_bind_int(ins, 1, i);
      sqlite3_bind_text(ins, 2, subst.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 3, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(ins, 4, i * 0.5);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    w->commit();
  }
  sqlite3_exec(db, "COMMIT; CREATE INDEX vibr_ist ON vibr(ISTOCHN)", nullptr, nullptr, nullptr);

  std::vector<Case> out;
  Table table;
  table.SetDatabaseName(dir.string());
  table.SetTableName("VIBR.DB");
  table.Open();
  const auto key = [&](int k) { return (k * 7919) % rows; };
  // An edit of a row found by its key, posted.
  const auto editRow = [&](DataSet& ds, int k) {
    ds.Locate("ISTOCHN", Variant::real(key(k)));
    ds.Edit();
    ds.FieldByName("VIBR").SetAsFloat(freshValue());
    ds.Post();
  };

  // An edited row posted.
  Case edit{"edit + post of a row", 0, 0};
  edit.ours = microsPerCall(5, 200, [&](int k) { editRow(table, k); });
  sqlite3_stmt* upd = nullptr;
  sqlite3_prepare_v2(db, "UPDATE vibr SET VIBR = ? WHERE rowid = ?", -1, &upd, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  int failed = 0;
  const auto rowidUpdate = [&](int k) {
    sqlite3_bind_double(upd, 1, freshValue());
    sqlite3_bind_int(upd, 2, key(k) + 1);
    failed += sqlite3_step(upd) != SQLITE_DONE;
    sqlite3_reset(upd);
  };
  edit.sqlite = microsPerCall(5, 200, rowidUpdate);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  // Each UPDATE its own transaction.
  timeCommitted(db, edit, 5, 200, rowidUpdate);
  out.push_back(edit);

  // An appended row.
  Case append{"append + post of a row", 0, 0};
  append.ours = microsPerCall(5, 100, [&](int k) {
    table.Append();
    table.FieldByName("ISTOCHN").SetAsInteger(rows + k);
    table.FieldByName("SUBST").SetAsString("0301");
    table.FieldByName("VIBR").SetAsFloat(k);
    table.Post();
  });
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  append.sqlite = microsPerCall(5, 100, [&](int k) {
    sqlite3_bind_int(ins, 1, rows + k);
    sqlite3_bind_text(ins, 2, "0301", -1, SQLITE_STATIC);
    sqlite3_bind_null(ins, 3);
    sqlite3_bind_double(ins, 4, k);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  });
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  int appended = 2 * rows;
  timeCommitted(db, append, 5, 100, [&](int k) {
    sqlite3_bind_int(ins, 1, appended++);
    sqlite3_bind_text(ins, 2, "0301", -1, SQLITE_STATIC);
    sqlite3_bind_null(ins, 3);
    sqlite3_bind_double(ins, 4, k);
    failed += sqlite3_step(ins) != SQLITE_DONE;
    sqlite3_reset(ins);
  });
  if (failed) std::fprintf(stderr, "%d SQLite statements failed\n", failed);
  out.push_back(append);

  // A row found by its key.
  sqlite3_stmt* sel = nullptr;
  sqlite3_prepare_v2(db, "SELECT NAME, VIBR FROM vibr WHERE ISTOCHN = ?", -1, &sel, nullptr);
  const auto sqliteRow = [&](int k) {
    sqlite3_bind_int(sel, 1, key(k));
    if (sqlite3_step(sel) == SQLITE_ROW) (void)sqlite3_column_double(sel, 1);
    sqlite3_reset(sel);
  };
  Case locate{"Locate by a key", 0, 0};
  locate.ours = microsPerCall(5, 500, [&](int k) { table.Locate("ISTOCHN", Variant::real(key(k))); });
  locate.sqlite = microsPerCall(5, 500, sqliteRow);
  out.push_back(locate);
  // The duplicate check after a post: the rows holding the posted row's
  // key counted, the cursor left where it is.
  sqlite3_stmt* cnt = nullptr;
  sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM vibr WHERE ISTOCHN = ?", -1, &cnt, nullptr);
  Case count{"duplicate count of a key", 0, 0};
  {
    std::vector<Field*> keyField{&table.FieldByName("ISTOCHN")};
    const auto same = [](const Variant& a, const Variant& b) { return !a.isNull() && a == b; };
    count.ours = microsPerCall(5, 20, [&](int k) {
      table.Locate("ISTOCHN", Variant::real(key(k)));
      (void)table.CountRowsLike(table.GetBookmark(), keyField, same);
    });
  }
  count.sqlite = microsPerCall(5, 20, [&](int k) {
    sqlite3_bind_int(cnt, 1, key(k));
    if (sqlite3_step(cnt) == SQLITE_ROW) (void)sqlite3_column_int(cnt, 0);
    sqlite3_reset(cnt);
  });
  out.push_back(count);
  Case lookup{"Lookup by a key", 0, 0};
  lookup.ours = microsPerCall(5, 500, [&](int k) { (void)table.Lookup("ISTOCHN", {Variant::real(key(k))}, "VIBR"); });
  lookup.sqlite = locate.sqlite;
  out.push_back(lookup);
  table.Close();

  // A one-row query repeated in one session.
  rt::sql::Session session;
  Case query{"one-row query in a session", 0, 0};
  query.ours = microsPerCall(5, 50, [&](int k) {
    (void)session.execute("SELECT NAME, VIBR FROM \"VIBR.DB\" WHERE ISTOCHN = :K", dir.string(),
                          {{"K", tb::Value::integer(key(k))}});
  });
  query.sqlite = locate.sqlite;
  out.push_back(query);

  // A grid's save: each post written at once by the update object.
  {
    Query grid;
    grid.SetDatabaseName(dir.string());
    grid.SQL.Add("SELECT ISTOCHN, SUBST, NAME, VIBR FROM \"VIBR.DB\"");
    UpdateSQL writer;
    writer.ModifySQL.Add("UPDATE \"VIBR.DB\" SET VIBR = :VIBR WHERE ISTOCHN = :OLD_ISTOCHN");
    grid.SetUpdateObject(&writer);
    grid.Open();
    Case save{"grid save of a row", 0, 0};
    save.ours = microsPerCall(5, 50, [&](int k) { editRow(grid, k); });
    grid.Close();
    sqlite3_stmt* keyed = nullptr;
    sqlite3_prepare_v2(db, "UPDATE vibr SET VIBR = ? WHERE ISTOCHN = ?", -1, &keyed, nullptr);
    int keyedFailed = 0;
    const auto keyedUpdate = [&](int k) {
      sqlite3_bind_double(keyed, 1, freshValue());
      sqlite3_bind_int(keyed, 2, key(k));
      keyedFailed += sqlite3_step(keyed) != SQLITE_DONE;
      sqlite3_reset(keyed);
    };
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    save.sqlite = microsPerCall(5, 200, keyedUpdate);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    timeCommitted(db, save, 5, 200, keyedUpdate);
    if (keyedFailed) std::fprintf(stderr, "%d SQLite statements failed\n", keyedFailed);
    sqlite3_finalize(keyed);
    out.push_back(save);
  }

  sqlite3_finalize(ins);
  sqlite3_finalize(upd);
  sqlite3_finalize(sel);
  sqlite3_finalize(cnt);
  sqlite3_close(db);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 20000;
  std::map<int, std::vector<Case>> bySize;
  for (const int n : {rows, rows * 10}) {
    const fs::path dir = fs::temp_directory_path() / ("rt_edit_bench_" + std::to_string(::getpid()) + "_" + std::to_string(n));
    fs::create_directories(dir);
    bySize[n] = measure(dir, n);
    fs::remove_all(dir);
  }
  std::printf("%-30s %12s %12s %8s   %12s %12s %8s   %8s\n", "per operation (us)", "ours 1x", "SQLite 1x", "ratio",
              "ours 10x", "SQLite 10x", "ratio", "growth");
  const auto& small = bySize[rows];
  const auto& large = bySize[rows * 10];
  for (std::size_t i = 0; i < small.size(); ++i) {
    const Case& a = small[i];
    const Case& b = large[i];
    std::printf("%-30s %12.1f %12.2f %7.1fx   %12.1f %12.2f %7.1fx   %7.1fx\n", a.name.c_str(), a.ours, a.sqlite,
                a.ours / a.sqlite, b.ours, b.sqlite, b.ours / b.sqlite, b.ours / a.ours);
  }
  std::printf("(%d and %d rows)\n", rows, rows * 10);
  // Each statement its own transaction: one table per size.
  for (const int n : {rows, rows * 10}) {
    std::printf("\n%-30s %8s", ("autocommitted, " + std::to_string(n) + " rows (us)").c_str(), "ours");
    for (const Commit& c : kCommits) std::printf(" %10s %7s", c.label, "ratio");
    std::printf("\n");
    for (const Case& a : bySize[n]) {
      if (a.autocommit[0] <= 0) continue;
      std::printf("%-30s %8.1f", a.name.c_str(), a.ours);
      for (std::size_t i = 0; i < kCommitCount; ++i) std::printf(" %10.2f %6.2fx", a.autocommit[i], a.ours / a.autocommit[i]);
      std::printf("\n");
    }
  }
  std::printf("(SQLite synchronous=OFF; in place: journal_mode=OFF, the row written where it is as a post writes it;\n"
              " journal: the rollback journal, SQLite's default; WAL: the write-ahead log)\n");
  return 0;
}
