// Test support of the XML generator: the cash-flow table of a database as
// the data-preparation program's cash-flow page makes it.
#pragma once

#include <stdexcept>
#include <string>

#include "common/layouts.h"
#include "runtime/tables/table.h"

namespace xmlgen::testing {

// DOZVIL\APK.DB as the cash-flow page makes it for the range of Kvart.DB:
// the layout's clauses, one number column a quarter, no amounts.
inline void MakeCashFlowTable(const std::string& db) {
  auto kvart = rt::tables::Table::open(db + "/DOZVIL/Kvart.DB", rt::tables::OpenMode::ReadOnly);
  const rt::tables::Record row = kvart->read(0);
  auto cell = [&](const char* name) -> int {
    const rt::tables::Value& v = row.at(static_cast<size_t>(kvart->fieldIndex(name)));
    if (v.kind() == rt::tables::ValueKind::String) return std::stoi(v.asString());
    if (v.kind() == rt::tables::ValueKind::Float) return static_cast<int>(v.asFloat());
    return static_cast<int>(v.asInteger());
  };
  const int quarters = (cell("Year2") - cell("Year1")) * 4 + cell("Number2") - cell("Number1") + 1;
  if (quarters < 1) throw std::runtime_error("Kvart.DB holds no range of quarters");
  common::Layout layout = common::GetLayout("APK.DB");
  for (int i = 1; i <= quarters; ++i) layout.fields.push_back({"kvartal" + std::to_string(i), rt::tables::FieldType::Float});
  const std::string path = db + "/DOZVIL/APK.DB";
  rt::tables::Table::create(path, layout.fieldDefs());
  auto apk = rt::tables::Table::open(path, rt::tables::OpenMode::ReadWrite);
  for (rt::tables::Record clause : layout.seedRecords()) {
    clause.resize(layout.fields.size());
    apk->append(clause);
  }
}

}  // namespace xmlgen::testing
