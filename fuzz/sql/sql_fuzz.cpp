// Random statements against a small fixture: each gives a result or a clean
// SqlError; anything else (a crash, another exception) is a finding.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/sql/sql.h"
#include "runtime/sql/tests/memtable.h"

using namespace rt::sql;
using namespace rt::sql::test;

namespace {

// Cross joins of many references would only measure SQLite's patience.
bool tooManyTables(const std::string& s) {
  std::string u;
  for (char c : s) u += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  int n = 0;
  for (size_t p = u.find("T"); p != std::string::npos; p = u.find("T", p + 1))
    if (p + 1 < u.size() && (u[p + 1] == '1' || u[p + 1] == '2')) ++n;
  return n > 4;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 400) return 0;
  std::string statement(reinterpret_cast<const char*>(data), size);
  if (tooManyTables(statement)) return 0;
  MemStore store;
  store.add("/fuzz/T1.DB", {str("NAME", 10), num("QTY"), date("MADE"), integer("ID")},
            {{S("Цегла"), N(1.5), D(2020, 1, 2), I(1)}, {S("sand"), Null(), Null(), I(2)}, {Null(), N(-3), D(1999, 12, 31), Null()}});
  store.add("/fuzz/DOZVIL/T2.DBF", {str("NAME", 10), memo("NOTE"), num("GROUP")},
            {{S("sand"), S("текст"), N(1)}, {S("x"), Null(), N(2)}});
  Session session;
  session.setTableProvider(store.provider());
  try {
    session.execute(statement, "/fuzz", {{"P", S("sand")}, {"N", N(2)}});
  } catch (const SqlError&) {
  }
  return 0;
}
