/*
 * Creates, replaces and reads the rule table. Both the quiet check and the reset leave layout and
 * default rows to EnsureTable; the reset only points it at an empty staging folder first and then
 * renames the result into place. Reading copies the rows into memory and sorts them there, so a
 * caller holds plain values and no open table.
 */
#include "prep/emissions/filltable.h"

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <stdexcept>

#include "prep/kit/fileops.h"
#include "prep/kit/rebuild.h"
#include "runtime/paths/paths.h"
#include "runtime/tables/table.h"

namespace prep {

namespace tb = rt::tables;
namespace fs = std::filesystem;

std::string FillTablePath(const std::string& folder) {
  return rt::os::resolvePath(folder + std::string(kFillTableFile));
}

void EnsureRulesTable(const std::string& folder) {
  try {
    EnsureTable(folder, std::string(kFillTableFile));
  } catch (...) {
  }
}

void ResetRulesTable(const std::string& folder) {
  const std::string real = RealPath(folder);
  // The staging folder lies inside the target folder, so the later rename stays on one file
  // system; across two it would fail.
  std::string staging = real + "/.tarsa-rules-XXXXXX";
  if (!::mkdtemp(staging.data())) throw tb::TableError(real + ": cannot make a folder for the new rule table");
  // Runs on every way out, after a throw as well as after the rename, and takes the error code
  // form so that the destructor cannot throw.
  struct Remove {
    std::string path;
    ~Remove() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  } cleanup{staging};
  EnsureTable(staging + "/", std::string(kFillTableFile));
  std::error_code ec;
  fs::rename(fs::path(staging) / std::string(kFillTableFile), FillTablePath(folder), ec);
  if (ec) throw std::runtime_error(FillTablePath(folder) + ": cannot be replaced (" + ec.message() + ")");
}

std::vector<FillRule> ReadFillRules(const std::string& path) {
  auto table = tb::Table::open(path);
  std::array<int, 6> column{};
  static constexpr std::array<const char*, 6> names = {"DST", "SRC", "SRC2", "SRC3", "SRC4", "SRC5"};
  // Columns are found by name, so their order in the file does not matter; a missing one throws
  // before the first row is read.
  for (std::size_t i = 0; i < names.size(); ++i) {
    column[i] = table->fieldIndex(names[i]);
    if (column[i] < 0) throw tb::TableError(path + ": the rule table has no field " + names[i]);
  }
  std::vector<FillRule> rules;
  table->scan([&](int64_t, const tb::Record& rec) {
    auto text = [&](std::size_t i) -> std::string {
      const tb::Value& v = rec.at(static_cast<std::size_t>(column[i]));
      return v.kind() == tb::ValueKind::String ? v.asString() : std::string();
    };
    rules.push_back({text(0), text(1), text(2), text(3), text(4), text(5)});
    return true;
  });
  std::stable_sort(rules.begin(), rules.end(), [](const FillRule& a, const FillRule& b) {
    if (a.DST != b.DST) return a.DST < b.DST;
    return a.SRC < b.SRC;
  });
  return rules;
}

}  // namespace prep
