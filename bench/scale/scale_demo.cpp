// Makes a database as large as an enterprise's from the demo database: the
// demo's sources (and everything keyed by their number) repeated under new
// numbers until there are SOURCES of them; the DOZVIL tables are left out,
// so that the first open builds them.
//   scale_demo DEMO_FOLDER OUT_FOLDER SOURCES
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "runtime/tables/table.h"
#include "runtime/text/strings.h"

namespace fs = std::filesystem;
namespace tb = rt::tables;

namespace {

// The tables of the database folder whose rows belong to a source.
const char* const kBySource[] = {"ISTOCHN.DBF", "IST_VID.DBF", "SOSTAV.DBF", "SOST_VID.DBF", "IST_V_GO.DBF", "VENT_S.DBF"};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: scale_demo DEMO_FOLDER OUT_FOLDER SOURCES\n");
    return 2;
  }
  const fs::path from = argv[1], to = argv[2];
  const long sources = std::atol(argv[3]);
  std::error_code ec;
  fs::remove_all(to, ec);
  fs::create_directories(to);
  for (const auto& e : fs::directory_iterator(from)) {
    if (rt::text::equalsNoCase(e.path().filename().string(), "DOZVIL")) continue;
    fs::copy(e.path(), to / e.path().filename(), fs::copy_options::recursive);
  }
  fs::create_directories(to / "DOZVIL");
  // The demo's sources and the step of the new numbers.
  std::set<long> own;
  {
    auto t = tb::Table::open((from / "ISTOCHN.DBF").string());
    const int f = t->fieldIndex("ISTOCHN");
    t->scan([&](int64_t, const tb::Record& r) {
      if (!r[static_cast<std::size_t>(f)].isNull()) own.insert(static_cast<long>(r[static_cast<std::size_t>(f)].asFloat()));
      return true;
    });
  }
  if (own.empty()) return 1;
  const long step = (*own.rbegin() / 1000 + 1) * 1000;
  const long copies = (sources + static_cast<long>(own.size()) - 1) / static_cast<long>(own.size());
  for (const char* name : kBySource) {
    const std::string path = (to / name).string();
    if (!tb::Table::exists(path)) continue;
    auto t = tb::Table::open(path, tb::OpenMode::ReadWrite);
    const int f = t->fieldIndex("ISTOCHN");
    std::vector<tb::Record> rows;
    t->scan([&](int64_t, const tb::Record& r) {
      rows.push_back(r);
      return true;
    });
    auto w = t->beginWrites();
    long made = 0;
    for (long k = 1; k < copies; ++k)
      for (const tb::Record& r : rows) {
        tb::Record c = r;
        const double n = r[static_cast<std::size_t>(f)].isNull() ? 0 : r[static_cast<std::size_t>(f)].asFloat();
        if (std::string(name) == "ISTOCHN.DBF" && static_cast<long>(own.size()) * k + 1 > sources) break;
        c[static_cast<std::size_t>(f)] = tb::Value::real(n + static_cast<double>(k * step));
        w->append(c);
        ++made;
      }
    w->commit();
    std::printf("%-14s %6zu rows -> %6ld\n", name, rows.size(), static_cast<long>(rows.size()) + made);
  }
  return 0;
}
