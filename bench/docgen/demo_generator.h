// The document generator bound to a copy of the prepared demo, for the
// benchmarks that time its runs against the office server's own loads and
// saves (bench/docgen, bench/office). Header only: each benchmark is one
// program of one source file.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "docgen/dat.h"
#include "docgen/datw.h"
#include "docgen/genrep.h"
#include "runtime/office/excel.h"
#include "runtime/office/server.h"
#include "runtime/paths/paths.h"

namespace bench {

// A copy of the prepared demo (TARSA_DEMO_PREPARED) in a new temporary
// folder named after `prefix`, removed when the program ends (also after a
// failed start of the office server). `program` is empty when the copy
// could not be made.
struct DemoCopy {
  std::string program;  // with a trailing separator
  std::string db;
  explicit DemoCopy(const std::string& prefix) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
    if (!::mkdtemp(tmpl.data())) return;
    std::error_code ec;
    std::filesystem::copy(TARSA_DEMO_PREPARED, tmpl, std::filesystem::copy_options::recursive, ec);
    if (ec) return;
    program = tmpl + "/";
    db = program + "DATA/DEMO";
  }
  ~DemoCopy() {
    std::error_code ec;
    if (!program.empty()) std::filesystem::remove_all(program, ec);
  }
  DemoCopy(const DemoCopy&) = delete;
  DemoCopy& operator=(const DemoCopy&) = delete;
};

// The generator's data modules as the program holds them.
struct Generator {
  docgen::TData data;
  docgen::TDataW dataW;
  std::string db;
};

// Every workbook the server holds, closed.
inline void closeWorkbooks() {
  if (auto a = rt::office::ExcelApplication::Attach())
    while (a->Workbooks().Count() > 0) a->Workbooks().Item(1).Close();
}

// A generator bound to the copy as the program binds it (the office server
// headless); ends the benchmark when the copy is missing.
inline Generator* bindGenerator(const DemoCopy& demo) {
  if (demo.program.empty()) {
    std::fprintf(stderr, "cannot copy the prepared demo (%s)\n", TARSA_DEMO_PREPARED);
    std::exit(1);
  }
  rt::office::ServerOptions o;
  o.headless = true;
  rt::office::setServerOptions(o);
  rt::os::setProgramFolder(demo.program);
  auto* g = new Generator;
  g->db = demo.db;
  docgen::Data = &g->data;
  docgen::DataW = &g->dataW;
  g->data.DBPath = demo.db;
  g->data.NSIPath = demo.program + "DATA/NSI";
  g->dataW.Generator.DBPath = [] { return docgen::Data->DBPath; };
  docgen::genrepShell().DBPath = [] { return docgen::Data->DBPath; };
  docgen::genrepShell().T6Include = [] { return docgen::Data->T6Include; };
  return g;
}

// intNDI.db built, the server started, and the table items 0 to 22 run once
// untimed (the first tables of a run also load the server's filters); ends
// the benchmark when either fails.
inline void startOnDemo(Generator& g) {
  if (!g.data.OpenInterNDI()) {
    std::fprintf(stderr, "cannot build intNDI.db of the demo\n");
    std::exit(1);
  }
  if (!rt::office::ExcelApplication::Attach()) {
    std::fprintf(stderr, "office server not available: %s\n", rt::office::lastStartError().c_str());
    std::exit(1);
  }
  for (int i = 0; i < 23; ++i) g.data.MakeTableDocument(i);
  closeWorkbooks();
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace bench
