// Small data sets and rule tables for the fill-rule tests.
#pragma once

#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "prep/emissions/filltable.h"
#include "runtime/data/clientdataset.h"
#include "runtime/tables/table.h"

namespace prep {
inline void PrintTo(const FillRule& r, std::ostream* os) {
  *os << "{" << r.DST << "|" << r.SRC << "|" << r.SRC2 << "|" << r.SRC3 << "|" << r.SRC4 << "|" << r.SRC5 << "}";
}
}  // namespace prep

namespace prep::testing {

using rt::data::Variant;

inline Variant N(double d) { return Variant::real(d); }
inline Variant S(const std::string& s) { return Variant::string(s); }
inline const Variant E = Variant::null();

// An in-memory data set. A field is "NAME" (a number) or "NAME:S" (text of
// 20); each row gives one value per field.
inline std::unique_ptr<rt::data::ClientDataSet> dataSet(const std::vector<std::string>& fields,
                                                        const std::vector<std::vector<Variant>>& rows) {
  auto ds = std::make_unique<rt::data::ClientDataSet>();
  for (const std::string& f : fields) {
    if (f.size() > 2 && f.compare(f.size() - 2, 2, ":S") == 0)
      ds->FieldDefs().Add(f.substr(0, f.size() - 2), rt::data::FieldType::String, 20);
    else
      ds->FieldDefs().Add(f, rt::data::FieldType::Float);
  }
  ds->CreateDataSet();
  for (const auto& row : rows) {
    ds->Append();
    for (std::size_t i = 0; i < row.size(); ++i) ds->Fields(static_cast<int>(i)).SetValue(row[i]);
    ds->Post();
  }
  ds->First();
  return ds;
}

// FILL.DB in the folder with exactly these rules, in this order.
inline void writeRules(const std::string& folder, const std::vector<FillRule>& rules) {
  const std::string path = folder + "FILL.DB";
  rt::tables::Table::create(path, FillTableFields());
  auto t = rt::tables::Table::open(path, rt::tables::OpenMode::ReadWrite);
  auto text = [](const std::string& s) { return s.empty() ? Variant::null() : Variant::string(s); };
  for (const FillRule& r : rules)
    t->append({text(r.DST), text(r.SRC), text(r.SRC2), text(r.SRC3), text(r.SRC4), text(r.SRC5)});
}

// The rows of a rule table in file order.
inline std::vector<FillRule> fileRules(const std::string& path) {
  std::vector<FillRule> rows;
  auto table = rt::tables::Table::open(path);
  table->scan([&](int64_t, const rt::tables::Record& r) {
    auto text = [&](std::size_t i) { return r.at(i).isNull() ? std::string() : r.at(i).asString(); };
    rows.push_back({text(0), text(1), text(2), text(3), text(4), text(5)});
    return true;
  });
  return rows;
}

// The default rules as rows.
inline std::vector<FillRule> defaultRules() {
  std::vector<FillRule> rows;
  for (const DefaultFillRule& d : DefaultFillRules)
    rows.push_back({std::string(d.DST), std::string(d.SRC), std::string(d.SRC2), std::string(d.SRC3),
                    std::string(d.SRC4), std::string(d.SRC5)});
  return rows;
}

}  // namespace prep::testing
