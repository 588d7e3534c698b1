// Test support: small table fixtures made through the table engine, by
// field name, and their rows read back by field name.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/tables/table.h"

namespace common::testing {

// One row by field name; fields not named stay empty.
using NamedRow = std::vector<std::pair<std::string, rt::tables::Value>>;

// Makes the table file (a real path, its folder made when missing) with
// these fields, or those of the declared layout of that name, and rows.
void MakeTable(const std::string& path, const std::vector<rt::tables::FieldDef>& fields,
               const std::vector<NamedRow>& rows = {});
void MakeLayoutTable(const std::string& path, std::string_view layout, const std::vector<NamedRow>& rows = {});

// Every row of a table file, each by field name.
std::vector<std::map<std::string, rt::tables::Value>> TableRows(const std::string& path);
// One column of every row.
std::vector<rt::tables::Value> TableColumn(const std::string& path, const std::string& field);

// A file's bytes (empty when it cannot be read).
std::string FileBytes(const std::string& path);

inline rt::tables::Value N(double d) { return rt::tables::Value::real(d); }
inline rt::tables::Value S(std::string s) { return rt::tables::Value::string(std::move(s)); }
inline const rt::tables::Value kNull{};

}  // namespace common::testing
