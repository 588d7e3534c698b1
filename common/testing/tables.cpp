/*
 * Builds table files for tests and reads them back whole, going through the table engine both
 * ways. MakeLayoutTable only looks up the declared fields and hands over to MakeTable; TableColumn
 * likewise picks from what TableRows returns. FileBytes passes the engine by, so a test can
 * compare a file byte for byte.
 */
#include "common/testing/tables.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/layouts.h"
#include "common/values.h"

namespace common::testing {

namespace fs = std::filesystem;
namespace tb = rt::tables;

void MakeTable(const std::string& path, const std::vector<tb::FieldDef>& fields, const std::vector<NamedRow>& rows) {
  fs::create_directories(fs::path(path).parent_path());
  tb::Table::create(path, fields);
  auto t = tb::Table::open(path, tb::OpenMode::ReadWrite);
  for (const auto& row : rows) {
    // A record starts with a default value for each field, and the row overwrites those it names.
    tb::Record r(fields.size());
    for (const auto& [name, value] : row) {
      const int i = t->fieldIndex(name);
      if (i < 0) throw std::runtime_error(path + ": no field " + name);
      // The index comes from the opened table but the type from `fields`, so both must have the
      // same order. The name is checked first because a negative index would read outside the
      // record.
      r[static_cast<std::size_t>(i)] = ConvertForField(value, fields[static_cast<std::size_t>(i)].type);
    }
    t->append(r);
  }
}

void MakeLayoutTable(const std::string& path, std::string_view layout, const std::vector<NamedRow>& rows) {
  MakeTable(path, GetLayout(layout).fieldDefs(), rows);
}

std::vector<std::map<std::string, tb::Value>> TableRows(const std::string& path) {
  auto t = tb::Table::open(path);
  std::vector<std::map<std::string, tb::Value>> out;
  t->scan([&](int64_t, const tb::Record& r) {
    std::map<std::string, tb::Value> row;
    for (std::size_t i = 0; i < t->fields().size(); ++i) row[t->fields()[i].name] = r[i];
    out.push_back(std::move(row));
    return true;
  });
  return out;
}

std::vector<tb::Value> TableColumn(const std::string& path, const std::string& field) {
  std::vector<tb::Value> out;
  // The name must be spelled as in the table; an unknown one gives a default value for each row,
  // not an error.
  for (auto& row : TableRows(path)) out.push_back(row[field]);
  return out;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace common::testing
