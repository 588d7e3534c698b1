// Writes of two processes at once and writes killed at every system call
// that changes a file, through dbtool's sql and load in another process
// (dbtool_writer).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <set>
#include <string>
#include <vector>

#include "runtime/tables/fileio.h"
#include "runtime/tables/table.h"
#include "runtime/tables/tests/helpers.h"

extern char** environ;

using namespace rt::tables;
using testutil::TempDir;

namespace {

// Starts dbtool_writer with the arguments; its output goes to `log`.
pid_t start(const std::vector<std::string>& args, const std::string& log) {
  std::vector<std::string> all{DBTOOL_WRITER_EXE};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

// The exit code, or 128 + the signal that ended the process.
int finish(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

int runWriter(const std::vector<std::string>& args, const std::string& log) { return finish(start(args, log)); }

// Runs dbtool_writer on the table `path`. `coarse`: then puts the file's
// time back as it was, as a file system whose clock ticks coarsely leaves
// it for two writes in one tick.
void runOther(const std::vector<std::string>& args, const std::string& path, const std::string& log, bool coarse) {
  struct stat before {};
  ::stat(path.c_str(), &before);
  EXPECT_EQ(runWriter(args, log), 0) << testutil::readAll(log);
  const struct timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
  if (coarse) {
    EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
}

std::vector<FieldDef> fieldsFor(const std::string& name) {
  if (name.ends_with(".dbf"))
    return {{"ID", FieldType::Float, 10, 0}, {"V", FieldType::Float, 10, 0}, {"S", FieldType::String, 20, 0},
            {"M", FieldType::Memo, 10, 0}};
  return {{"ID", FieldType::Integer, 4, 0}, {"V", FieldType::Float, 8, 0}, {"S", FieldType::String, 20, 0},
          {"M", FieldType::Memo, 10, 0}};
}

// A table of `rows` rows: ID = i, V = v(i), a text and a memo longer than
// the part a Paradox record holds.
void makeTable(const std::string& path, int rows, const std::function<int(int)>& v) {
  Table::create(path, fieldsFor(path));
  auto t = Table::open(path, OpenMode::ReadWrite);
  auto w = t->beginWrites();
  for (int i = 0; i < rows; ++i)
    w->append({Value::integer(i), Value::integer(v(i)), Value::string("row " + std::to_string(i)),
               Value::string("the memo of row " + std::to_string(i))});
  w->commit();
}

double number(const Value& v) {
  return v.isNull() ? 0.0 : v.kind() == ValueKind::Integer ? static_cast<double>(v.asInteger()) : v.asFloat();
}

// The IDs of the rows a scan of the table reads, in order.
std::vector<double> idsOf(Table& t) {
  std::vector<double> out;
  t.scan([&](int64_t, const Record& r) {
    out.push_back(number(r[0]));
    return true;
  });
  return out;
}

// ID and V of every row, as numbers.
std::vector<std::pair<double, double>> idsAndValues(const std::string& path) {
  std::vector<std::pair<double, double>> out;
  auto t = Table::open(path);
  t->scan([&](int64_t, const Record& r) {
    out.emplace_back(number(r[0]), number(r[1]));
    return true;
  });
  return out;
}

const char* const kNames[] = {"T.DBF", "T.DB"};

}  // namespace

// Two processes delete disjoint rows at once: each finds its rows by what
// it read under the write lock.
TEST(TwoWriters, DeleteDisjointRows) {
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    TempDir dir;
    makeTable(dir / name, 2000, [](int i) { return i % 3; });
    const pid_t a = start({"sql", dir.path(), std::string("delete from ") + name + " where V = 1"}, dir / "a.log");
    const pid_t b = start({"sql", dir.path(), std::string("delete from ") + name + " where V = 2"}, dir / "b.log");
    EXPECT_EQ(finish(a), 0) << testutil::readAll(dir / "a.log");
    EXPECT_EQ(finish(b), 0) << testutil::readAll(dir / "b.log");
    const auto rows = idsAndValues(dir / name);
    ASSERT_EQ(rows.size(), 667u);
    for (std::size_t k = 0; k < rows.size(); ++k) EXPECT_EQ(rows[k], std::make_pair(3.0 * static_cast<double>(k), 0.0));
  }
}

// Two processes update every row ten times each: no update is lost.
TEST(TwoWriters, UpdateTheSameRows) {
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    TempDir dir;
    makeTable(dir / name, 200, [](int) { return 0; });
    const std::string update = std::string("update ") + name + " set V = V + 1";
    const pid_t a = start({"sql", dir.path(), update, "10"}, dir / "a.log");
    const pid_t b = start({"sql", dir.path(), update, "10"}, dir / "b.log");
    EXPECT_EQ(finish(a), 0) << testutil::readAll(dir / "a.log");
    EXPECT_EQ(finish(b), 0) << testutil::readAll(dir / "b.log");
    const auto rows = idsAndValues(dir / name);
    ASSERT_EQ(rows.size(), 200u);
    for (const auto& [id, v] : rows) EXPECT_EQ(v, 20) << "row " << id;
  }
}

// Two processes append row by row while this one opens and reads the
// table again and again: every read sees whole rows, never fewer than the
// read before, and no append is lost.
TEST(TwoWriters, AppendWhileAnotherReads) {
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    TempDir dir;
    const std::string p = dir / name;
    makeTable(p, 0, [](int) { return 0; });
    const pid_t a = start({"append", p, "0", "1500"}, dir / "a.log");
    const pid_t b = start({"append", p, "1500", "1500"}, dir / "b.log");
    std::size_t seen = 0;
    std::string failure;
    auto kept = Table::open(p);
    for (int round = 0; round < 100000 && seen < 3000 && failure.empty(); ++round) {
      try {
        // A table opened afresh reads its header under the lock; one kept
        // open sees the new rows.
        for (int k = 0; k < 8; ++k) Table::open(p)->recordCount();
        auto fresh = Table::open(p);
        for (Table* t : {fresh.get(), kept.get()}) {
          std::size_t n = 0;
          t->scan([&](int64_t, const Record& r) {
            if (r[0].isNull()) failure = "a row without its ID";
            ++n;
            return true;
          });
          if (n < seen && t == kept.get()) failure = "fewer rows than before";
          seen = std::max(seen, n);
        }
      } catch (const TableError& e) {
        failure = e.what();
      }
    }
    EXPECT_EQ(failure, "");
    EXPECT_EQ(finish(a), 0) << testutil::readAll(dir / "a.log");
    EXPECT_EQ(finish(b), 0) << testutil::readAll(dir / "b.log");
    std::set<double> ids;
    for (const auto& [id, v] : idsAndValues(p)) ids.insert(id);
    EXPECT_EQ(ids.size(), 3000u);
    EXPECT_EQ(*ids.rbegin(), 2999);
  }
}

// Another process appends a row, or removes the first one, at each moment
// where its write may come between two steps of this process's open and
// reads or open and write: right before a lock of the table is taken here
// and right after one is let go. The handle's next scan and count see that
// write, and neither process's write is lost. With the file's time put
// back (a coarse clock), a Paradox table's size stays as it was and its
// header's counts tell the change; a dBase row marked deleted then changes
// nothing a reader could compare, so that case is left out.
TEST(TwoWriters, WriteAtEachLockChangeOfAnother) {
  for (const char* name : kNames) {
    for (const bool otherRemoves : {false, true}) {
      for (const bool weWrite : {false, true}) {
        for (const bool coarse : {false, true}) {
          if (coarse && otherRemoves && std::string(name) == "T.DBF") continue;
          SCOPED_TRACE(std::string(name) + (otherRemoves ? ", the other removes" : ", the other appends") +
                       (weWrite ? ", this one writes" : ", this one reads") + (coarse ? ", a coarse clock" : ""));
          std::multiset<double> expected{0, 1, 2, 3, 4};
          if (otherRemoves) expected = weWrite ? std::multiset<double>{2, 3, 4} : std::multiset<double>{1, 2, 3, 4};
          else expected.insert(100);
          if (weWrite && !otherRemoves) expected.insert(50);
          for (int at = 1;; ++at) {
            ASSERT_LT(at, 100) << "the operation never ends";
            SCOPED_TRACE("the other write at lock change " + std::to_string(at));
            TempDir dir;
            const std::string p = dir / name;
            makeTable(p, 5, [](int) { return 0; });
            int changes = 0;
            bool wrote = false;
            detail::onLockChange([&] {
              if (++changes != at) return;
              wrote = true;
              runOther(otherRemoves ? std::vector<std::string>{"remove", p} : std::vector<std::string>{"append", p, "100", "1"},
                       p, dir / "log", coarse);
            });
            std::vector<double> seen;
            int64_t count = -1;
            try {
              auto t = Table::open(p, weWrite ? OpenMode::ReadWrite : OpenMode::ReadOnly);
              t->recordCount();
              if (!weWrite) idsOf(*t);
              else if (otherRemoves) t->removeRow(0);
              else t->append({Value::integer(50), Value::null(), Value::null(), Value::null()});
              detail::onLockChange({});
              seen = idsOf(*t);
              count = t->recordCount();
            } catch (const TableError& e) {
              ADD_FAILURE() << e.what();
            }
            detail::onLockChange({});
            if (!wrote) break;  // the operation ended before
            auto fresh = Table::open(p);
            const std::vector<double> now = idsOf(*fresh);
            EXPECT_EQ(std::multiset<double>(now.begin(), now.end()), expected);
            EXPECT_EQ(seen, now);
            EXPECT_EQ(count, static_cast<int64_t>(now.size()));
          }
        }
      }
    }
  }
}

// A row updated in place by another process: once a scan of a handle shows
// the new value, read(i) of that handle shows it too, also when the file's
// time is put back (a coarse clock) and its size and counts are as before.
TEST(TwoWriters, ReadAfterAScanSeesAnUpdateOfAnother) {
  for (const char* name : kNames) {
    for (const bool coarse : {false, true}) {
      SCOPED_TRACE(std::string(name) + (coarse ? ", a coarse clock" : ""));
      TempDir dir;
      const std::string p = dir / name;
      makeTable(p, 5, [](int) { return 0; });
      auto t = Table::open(p);
      ASSERT_EQ(number(t->read(0)[1]), 0);
      runOther({"sql", dir.path(), std::string("update ") + name + " set V = 7 where ID = 0"}, p, dir / "log", coarse);
      double scanned = -1;
      t->scan([&](int64_t, const Record& r) {
        scanned = number(r[1]);
        return false;
      });
      EXPECT_EQ(scanned, 7);
      EXPECT_EQ(number(t->read(0)[1]), 7);
    }
  }
}

// A statement of many rows killed before any of the system calls that
// change the files leaves every row as it was or every row changed, and
// the table takes writes after it.
TEST(KilledWrites, LeaveTheOldRowsOrTheNew) {
  struct Case {
    const char* what;
    std::string statement;  // with T for the table; empty: a load of the CSV
  };
  std::string csv = "ID,V,S,M\r\n";
  for (int i = 0; i < 30; ++i)
    csv += std::to_string(100 + i) + ",7,loaded " + std::to_string(i) + ",a memo of the loaded row " + std::to_string(i) + "\r\n";
  const Case cases[] = {
      {"update", "update T set V = V + 100, M = 'a new memo, longer than before'"},
      {"delete", "delete from T where V < 10"},
      {"insert", "insert into T (ID, V, S, M) select ID + 1000, V, S, M from T"},
      {"load", ""},
  };
  for (const char* base : kNames) {
    for (const Case& c : cases) {
      const std::string name = base;
      SCOPED_TRACE(name + " " + c.what);
      TempDir dir;
      const std::string pristine = dir / ("P" + name.substr(1));
      makeTable(pristine, 20, [](int i) { return i; });
      testutil::writeAll(dir / "rows.csv", csv);
      std::string statement = c.statement;
      for (std::size_t at; (at = statement.find(" T ")) != std::string::npos || statement.ends_with(" T");)
        statement.replace(at == std::string::npos ? statement.size() - 1 : at + 1, 1, name);
      const std::string p = dir / name;
      auto args = [&](long long killAt) {
        std::vector<std::string> a;
        if (killAt > 0) a = {"--kill-before-write", std::to_string(killAt)};
        if (c.statement.empty()) a.insert(a.end(), {"load", p, dir / "rows.csv"});
        else a.insert(a.end(), {"sql", dir.path(), statement});
        return a;
      };
      Table::copy(pristine, p, true);
      const auto before = testutil::rowsOf(*Table::open(p));
      ASSERT_EQ(runWriter(args(0), dir / "log"), 0) << testutil::readAll(dir / "log");
      const auto after = testutil::rowsOf(*Table::open(p));
      ASSERT_NE(before, after);
      int kills = 0;
      for (long long n = 1;; ++n) {
        ASSERT_LT(n, 5000) << "the statement never ends";
        Table::copy(pristine, p, true);
        const int code = runWriter(args(n), dir / "log");
        const auto rows = testutil::rowsOf(*Table::open(p));
        if (code == 0) {
          EXPECT_EQ(rows, after);
          break;
        }
        ASSERT_EQ(code, 128 + SIGKILL) << testutil::readAll(dir / "log");
        ++kills;
        EXPECT_TRUE(rows == before || rows == after) << "killed before write call " << n;
        auto t = Table::open(p, OpenMode::ReadWrite);
        t->append({Value::integer(9999), Value::integer(1), Value::string("after"), Value::string("a memo after the kill")});
        EXPECT_EQ(static_cast<std::size_t>(t->recordCount()), rows.size() + 1);
      }
      EXPECT_GT(kills, 2);
    }
  }
}
