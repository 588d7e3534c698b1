// Another process reads while this one writes: every scan sees whole rows,
// in order, and never fewer than an earlier scan.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include "runtime/tables/fileio.h"
#include "runtime/tables/table.h"
#include "runtime/tables/tests/helpers.h"

using namespace rt::tables;

// Runs once for each of the two file names. Every field of a row follows from its index, so the
// parent can check a row by its position alone while the child is still appending.
TEST(TableConcurrency, ReaderProcessSeesWholeRows) {
  for (const char* name : {"c.dbf", "c.db"}) {
    SCOPED_TRACE(name);
    testutil::TempDir dir;
    const std::string p = dir / name;
    Table::create(p, {{"N", FieldType::Integer, 10, 0}, {"S", FieldType::String, 30, 0}, {"M", FieldType::Memo, 10, 0}});
    constexpr int kRows = 3000;
    // Each process opens the table for itself after the fork, so neither inherits the other's
    // handle. The child leaves through _exit, which keeps it from running the rest of the test.
    pid_t pid = ::fork();
    if (pid == 0) {
      try {
        auto t = Table::open(p, OpenMode::ReadWrite);
        for (int i = 0; i < kRows; ++i)
          t->append({Value::integer(i), Value::string("row " + std::to_string(i)),
                     Value::string(std::string(static_cast<std::size_t>(i % 50 + 1), 'm'))});
      } catch (...) {
        ::_exit(1);
      }
      ::_exit(0);
    }
    auto reader = Table::open(p);
    int64_t seen = 0;
    bool ok = true;
    // The round limit ends the loop even if the child dies before writing all its rows.
    for (int round = 0; round < 20000 && seen < kRows && ok; ++round) {
      int64_t k = 0;
      reader->scan([&](int64_t, const Record& r) {
        // dBase numbers read as Float, Paradox Long integers as Integer.
        const bool number = r[0].kind() == ValueKind::Float ? r[0].asFloat() == static_cast<double>(k)
                                                            : r[0] == Value::integer(k);
        // Memo lengths cycle from 1 to 50: row 49 has 50 characters, row 50 has 1 again.
        ok = ok && number && r[1] == Value::string("row " + std::to_string(k)) &&
             r[2].asString().size() == static_cast<std::size_t>(k % 50 + 1);
        ++k;
        return ok;
      });
      EXPECT_GE(k, seen);
      seen = k;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The child has ended by now, so the count below must be exact even if the rounds ran out
    // first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(reader->recordCount(), kRows);
  }
}

TEST(TableFamily, ParadoxCopyAndRemove) {
  testutil::TempDir dir;
  const std::string src = testutil::copyIn(dir, "paradox/db/CUSTOMER.DB");
  testutil::copyIn(dir, "paradox/db/CUSTOMER.MB");
  testutil::copyIn(dir, "paradox/db/CUSTOMER.PX");
  Table::copy(src, dir / "copy.db", false);
  EXPECT_TRUE(Table::exists(dir / "copy.mb"));
  EXPECT_TRUE(Table::exists(dir / "copy.px"));
  EXPECT_EQ(Table::open(dir / "copy.db")->read(1)[8], Table::open(src)->read(1)[8]);
  // The name is given in another case than the files were created with, and all three must still
  // go.
  Table::removeFiles(dir / "COPY.DB");
  EXPECT_FALSE(Table::exists(dir / "copy.db"));
  EXPECT_FALSE(Table::exists(dir / "copy.mb"));
  EXPECT_FALSE(Table::exists(dir / "copy.px"));
  EXPECT_TRUE(Table::exists(src));
}

// A read inside a write (the dBase row map is rebuilt while a row is
// deleted) keeps the write's exclusive lock: another process cannot lock
// the file until the write ends.
TEST(TableConcurrency, ANestedReadLockKeepsTheWriteLock) {
  testutil::TempDir dir;
  const std::string p = dir / "lock.dbf";
  Table::create(p, {{"N", FieldType::Integer, 10, 0}});
  auto otherProcessCanLock = [&] {
    pid_t pid = ::fork();
    if (pid == 0) {
      // An OFD lock belongs to the open file description, so the probe needs its own; a descriptor
      // inherited through fork would share the parent's lock.
      const int fd = ::open(p.c_str(), O_RDONLY);
      // Zeroed start and length cover the whole file, and OFD locks require a zero l_pid.
      struct flock fl {};
      // A shared request fails only against an exclusive lock, so a write lock downgraded to
      // shared would show up here.
      fl.l_type = F_RDLCK;
      fl.l_whence = SEEK_SET;
      ::_exit(::fcntl(fd, F_OFD_SETLK, &fl) == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  auto f = rt::tables::detail::File::open(p, true);
  {
    rt::tables::detail::FileLock write(f, true);
    { rt::tables::detail::FileLock read(f, false); }
    EXPECT_FALSE(otherProcessCanLock());
  }
  // Also proves that the probe can succeed, since a failed open would look like a held lock.
  EXPECT_TRUE(otherProcessCanLock());
}
