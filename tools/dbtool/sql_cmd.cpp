/*
 * Runs one SQL statement in a session of its own and prints the result through the same cell and
 * line helpers as dump. The output is gathered in one string first, so a statement that throws
 * prints only its error.
 */
#include "tools/dbtool/sql_cmd.h"

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/sql/sql.h"
#include "tools/dbtool/commands.h"
#include "tools/dbtool/csv.h"

int runSqlCommand(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: dbtool sql FOLDER STATEMENT\n");
    return 2;
  }
  try {
    rt::sql::Session session;
    rt::sql::Result r = session.execute(argv[2], argv[1]);
    std::string out;
    // A result without columns is taken as a change, not a query, so only its row count is
    // printed.
    if (r.columns.empty()) {
      out = std::to_string(r.rowsAffected) + "\n";
    } else {
      std::vector<std::string> cells;
      for (const rt::sql::Column& c : r.columns) cells.push_back(c.name);
      out = dbtool::csvLine(cells);
      for (const rt::tables::Record& row : r.rows) {
        cells.clear();
        for (const rt::tables::Value& v : row) cells.push_back(dbtool::cellText(v));
        out += dbtool::csvLine(cells);
      }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dbtool: %s\n", e.what());
    return 1;
  }
}
