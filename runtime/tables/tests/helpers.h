// Shared helpers of the table engine's tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <filesystem>
#include <stdexcept>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/os/testing/run.h"
#include "runtime/tables/table.h"
#include "runtime/text/datetime.h"

namespace rt::tables {

// Values in test failures: kind and content.
inline void PrintTo(const Value& v, std::ostream* os) {
  static const char* kinds[] = {"null", "string", "real", "integer", "logical", "date", "time", "dateTime", "bytes"};
  *os << kinds[static_cast<int>(v.kind())];
  switch (v.kind()) {
    case ValueKind::Null: break;
    case ValueKind::String: *os << "(\"" << v.asString() << "\")"; break;
    case ValueKind::Float: *os << "(" << v.asFloat() << ")"; break;
    case ValueKind::Integer: *os << "(" << v.asInteger() << ")"; break;
    case ValueKind::Logical: *os << (v.asLogical() ? "(true)" : "(false)"); break;
    case ValueKind::Date: *os << "(" << v.asDate() << ")"; break;
    case ValueKind::Time: *os << "(" << v.asTime() << ")"; break;
    case ValueKind::DateTime: *os << "(" << v.asDateTime() << ")"; break;
    case ValueKind::Bytes: *os << "(" << v.asBytes().size() << " bytes)"; break;
  }
}

}  // namespace rt::tables

namespace testutil {

inline int32_t day(int y, int m, int d) { return *rt::text::encodeDate(y, m, d); }

// The message of the TableError that f throws.
inline std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const rt::tables::TableError& e) {
    return e.what();
  }
  return "(no error)";
}

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/rt_tables_XXXXXX";
    char* p = ::mkdtemp(tmpl);
    path_ = p ? p : "/tmp";
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A file of the shared test data: real tables written by other programs,
// in the folder the build names (TARSA_TESTDATA_DIR, by default
// shared/testdata beside the repository). Without that folder the test
// fails at once saying so, before it opens anything.
inline std::string testdata(const std::string& rel) {
  const std::string dir = TARSA_TESTDATA_DIR;
  if (!std::filesystem::is_directory(dir)) {
    const std::string what = "the shared test data folder " + dir +
                             " is missing: the tests of real tables read it (configure with -DTARSA_TESTDATA_DIR=...)";
    ADD_FAILURE() << what;
    throw std::runtime_error(what);
  }
  return dir + "/" + rel;
}

// Copies a file of the shared test data into dir (writable).
inline std::string copyIn(const TempDir& dir, const std::string& rel) {
  std::filesystem::path from(testdata(rel));
  std::string to = dir / from.filename().string();
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(to, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  return to;
}

// Every row of a table, by scan.
inline std::vector<rt::tables::Record> rowsOf(rt::tables::Table& t) {
  std::vector<rt::tables::Record> rows;
  t.scan([&](int64_t, const rt::tables::Record& r) {
    rows.push_back(r);
    return true;
  });
  return rows;
}

inline std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void writeAll(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

// Runs a program with these arguments (no shell); returns its standard
// output and error, sets *status.
inline std::string run(const std::vector<std::string>& argv, int* status = nullptr) {
  const rt::os::testing::ProgramRun r = rt::os::testing::runMerged(argv);
  if (status) *status = r.status;
  return r.out + r.err;
}

}  // namespace testutil
