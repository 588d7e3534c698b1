// The other process of the tests of writes: dbtool's sql and load, run
// with the engine's kill point, and single-row appends as a program posts
// them.
//   dbtool_writer [--kill-before-write N] sql FOLDER STATEMENT [TIMES]
//   dbtool_writer [--kill-before-write N] load FILE CSV
//   dbtool_writer append FILE FIRST COUNT   rows with ID = FIRST, FIRST + 1 ...
//   dbtool_writer remove FILE               the first row
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "runtime/tables/fileio.h"
#include "runtime/tables/table.h"
#include "tools/dbtool/commands.h"
#include "tools/dbtool/sql_cmd.h"

int main(int argc, char** argv) {
  if (argc > 3 && std::strcmp(argv[1], "--kill-before-write") == 0) {
    rt::tables::detail::killBeforeWriteCall(std::atoll(argv[2]));
    argc -= 2;
    argv += 2;
  }
  if (argc < 2) return 2;
  const std::string command = argv[1];
  if (command == "sql") {
    const int times = argc > 4 ? std::atoi(argv[4]) : 1;
    for (int i = 0; i < times; ++i)
      if (const int rc = runSqlCommand(3, argv + 1)) return rc;
    return 0;
  }
  if (command == "load") return dbtool::runLoad(argc - 1, argv + 1);
  if ((command == "append" && argc == 5) || (command == "remove" && argc == 3)) {
    try {
      auto t = rt::tables::Table::open(argv[2], rt::tables::OpenMode::ReadWrite);
      if (command == "remove") {
        t->removeRow(0);
        return 0;
      }
      const int first = std::atoi(argv[3]), count = std::atoi(argv[4]);
      const int id = t->fieldIndex("ID");
      for (int i = first; i < first + count; ++i) {
        rt::tables::Record r(t->fields().size());
        r[static_cast<std::size_t>(id)] = rt::tables::Value::integer(i);
        t->append(r);
      }
      return 0;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "dbtool_writer: %s\n", e.what());
      return 1;
    }
  }
  return 2;
}
