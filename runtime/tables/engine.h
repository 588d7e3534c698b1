// Internals shared by the two formats.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/tables/fileio.h"
#include "runtime/tables/table.h"

namespace rt::tables::detail {

// Settings store: the language driver of new tables.
inline constexpr const char* kParadoxSection = "Paradox";
inline constexpr const char* kDBaseSection = "dBase";
inline constexpr const char* kLangDriverKey = "LANGDRIVER";
inline constexpr const char* kParadoxDefaultDriver = "db866ru0";
inline constexpr const char* kDBaseDefaultDriver = "DBWINUS0";

// Code page of a language-driver name ("db866ru0" -> cp866, "DBWINUS0" ->
// cp1251, the ANSI code page of the target machines).
text::CodePage driverCodePage(const std::string& driver, text::CodePage fallback);
text::CodePage newTableCodePage(Format f);

class TableBase : public Table {
 public:
  const std::string& path() const override { return path_; }
  text::CodePage codePage() const override { return cp_; }
  const std::vector<FieldDef>& fields() const override { return fields_; }
  int fieldIndex(const std::string& name) const override;

 protected:
  std::string path_;
  text::CodePage cp_ = text::CodePage::CP1251;
  std::vector<FieldDef> fields_;
  void checkRecord(const Record& r) const;
  // Text of a field in the file's code page: quotes, dashes and Ґ the code
  // page lacks take their usual stand-ins; any other character it cannot
  // hold is refused (it would be stored as '?').
  std::string encodeField(const FieldDef& f, std::string_view utf8) const;
  [[noreturn]] void fail(const std::string& what) const { detail::fail(path_, what); }
};

// Brings a value to the kind the field holds (numbers from text, dates from
// date-times ...); throws TableError naming the field when impossible. Empty
// text becomes null.
Value coerce(const std::string& path, const FieldDef& f, const Value& v);

// Shortest text of a double that reads back to the same value ("3000",
// "0.5", "-12.25").
std::string shortestNumber(double d);

// Deletes the files of a table's family except those with the given
// extensions (lower case, with the dot).
void removeCompanions(const std::string& path, Format f, const std::vector<std::string>& keepExts);

std::unique_ptr<Table> openDBase(const std::string& path, OpenMode mode, bool fieldsOnly);
void createDBase(const std::string& path, const std::vector<FieldDef>& fields, text::CodePage cp);
std::unique_ptr<Table> openParadox(const std::string& path, OpenMode mode, bool fieldsOnly);
void createParadox(const std::string& path, const std::vector<FieldDef>& fields, text::CodePage cp);

}  // namespace rt::tables::detail
