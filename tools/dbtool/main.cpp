// dbtool: support utility for the table files.
//   dbtool fields FILE          field definitions, one NAME:TYPE:SIZE[:DEC] a line
//   dbtool dump FILE            the rows as CSV (RFC 4180, UTF-8)
//   dbtool create FILE SPEC     a new table; SPEC is NAME:TYPE[:SIZE[:DEC]],...
//   dbtool load FILE CSV        appends the rows of a CSV file made like dump's
//   dbtool make [--csv CSV [--no-seeds]] FILE LAYOUTS...
//                               the table FILE from its layout (common/layouts),
//                               with its seed rows and the CSV's rows; with
//                               --no-seeds the CSV's rows only (a table as
//                               it was filled in)
//   dbtool layouts LAYOUTS...   checks layout files and lists their tables
#include <cstdio>
#include <cstring>

#include "tools/dbtool/commands.h"
#ifdef DBTOOL_HAS_SQL
#include "tools/dbtool/sql_cmd.h"
#endif

namespace {

struct Command {
  const char* name;
  int (*run)(int argc, char** argv);
};

const Command kCommands[] = {
    {"fields", dbtool::runFields},
    {"dump", dbtool::runDump},
    {"create", dbtool::runCreate},
    {"load", dbtool::runLoad},
    {"make", dbtool::runMake},
    {"layouts", dbtool::runLayouts},
#ifdef DBTOOL_HAS_SQL
    {"sql", runSqlCommand},
#endif
};

int usage(std::FILE* out = stderr) {
  std::fprintf(out,
               "usage: dbtool fields FILE\n"
               "       dbtool dump FILE\n"
               "       dbtool create FILE NAME:TYPE[:SIZE[:DEC]],...\n"
               "       dbtool load FILE CSV\n"
               "       dbtool make [--csv CSV [--no-seeds]] FILE LAYOUTS...\n"
               "       dbtool layouts LAYOUTS...\n"
#ifdef DBTOOL_HAS_SQL
               "       dbtool sql FOLDER STATEMENT\n"
#endif
               "types: C N F D L M (dBase .dbf), A N S I D L M (Paradox .db)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    usage(stdout);
    return 0;
  }
  for (const Command& c : kCommands)
    if (std::strcmp(argv[1], c.name) == 0) return c.run(argc - 1, argv + 1);
  std::fprintf(stderr, "dbtool: unknown command %s\n", argv[1]);
  return usage();
}
