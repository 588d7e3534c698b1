#include "prep/shell/dat.h"

#include "prep/shell/fileops.h"
#include "prep/shell/ventshares.h"
#include "runtime/tables/table.h"
#include "runtime/text/strings.h"

namespace prep {

TData* Data = nullptr;

using rt::tables::Record;
using rt::tables::Table;

void TData::CopyToTemp(const std::string& tablePath) {
  CDSTemp.clear();
  auto t = Table::open(RealPath(tablePath), rt::tables::OpenMode::ReadOnly);
  CDSTemp.fields = t->fields();
  t->scan([&](int64_t, const Record& r) {
    CDSTemp.rows.push_back(r);
    return true;
  });
  CDSTemp.open = true;
}

void TData::MergeFromTemp(const std::string& tablePath, const std::string& key, const std::string& key2,
                          const std::string& key3, const std::string& keep1, const std::string& keep2,
                          const std::string& keep3) {
  if (!CDSTemp.open) return;
  auto t = Table::open(RealPath(tablePath), rt::tables::OpenMode::ReadWrite);
  MergeRows rows;
  for (const auto& f : t->fields()) rows.fieldNames.push_back(f.name);
  t->scan([&](int64_t, const Record& r) {
    rows.rows.push_back(r);
    return true;
  });
  const std::size_t built = rows.rows.size();
  MergeSaved(CDSTemp, rows, MergeKeys{key, key2, key3, keep1, keep2, keep3});
  const auto& fields = t->fields();
  auto converted = [&](Record r) {
    for (std::size_t i = 0; i < r.size() && i < fields.size(); ++i) r[i] = ConvertForField(r[i], fields[i].type);
    return r;
  };
  for (std::size_t i = 0; i < rows.rows.size(); ++i) {
    if (!rows.changed[i]) continue;
    if (i < built) t->update(static_cast<int64_t>(i), converted(rows.rows[i]));
    else t->append(converted(rows.rows[i]));
  }
  CDSTemp.clear();
}

void TData::ReplaceInSQL(std::vector<std::string>& lines, std::string_view oldText, std::string_view newText) {
  if (oldText.empty()) return;
  for (auto& line : lines) rt::text::replaceAllInPlace(line, oldText, newText);
}

std::string TData::DecodeStoredText(std::string_view s) {
  std::string r(s);
  static const std::pair<const char*, const char*> steps[] = {
      {"ї", "є"}, {"Ї", "Є"}, {"Ў", "І"}, {"ў", "і"}, {"#", "ї"}, {"°", "Ї"}, {"$92", "’"}, {"$91", "`"}, {"$27", "'"}};
  for (const auto& [from, to] : steps) rt::text::replaceAllInPlace(r, from, to);
  return r;
}

std::string TData::EncodeStoredText(std::string_view s) {
  std::string r(s);
  static const std::pair<const char*, const char*> steps[] = {
      {"ї", "#"}, {"Ї", "°"}, {"є", "ї"}, {"Є", "Ї"}, {"І", "Ў"}, {"і", "ў"}, {"’", "$92"}, {"`", "$91"}, {"'", "$27"}};
  for (const auto& [from, to] : steps) rt::text::replaceAllInPlace(r, from, to);
  return r;
}

bool TData::BuildVentShares() const { return prep::BuildVentShares(DBPath); }
bool TData::BuildVentEmissions() const { return prep::BuildVentEmissions(DBPath); }

}  // namespace prep
