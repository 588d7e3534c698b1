/*
 * Turns a data set's field list into typed field items. The list is cut at blanks into words, and
 * a word either spells out one field or, with a star, names a table whose layout supplies fields.
 * ReadSetFields goes over the words twice, because a starred table must leave out names that may
 * be spelled out only later in the list.
 */
#include "docgen/setdecl.h"

#include <stdexcept>

#include "common/layouts.h"
#include "runtime/text/strings.h"

namespace docgen {

using rt::data::FieldKind;
using rt::data::FieldType;

namespace {

// Marked noreturn so that typeOfLetter can end in this call without returning a value.
[[noreturn]] void declarationFault(const std::string& owner, const std::string& what) {
  throw std::logic_error(owner + ": " + what);
}

FieldType typeOfLetter(const std::string& owner, const std::string& item, const std::string& letter) {
  if (letter == "A") return FieldType::String;
  if (letter == "M") return FieldType::Memo;
  if (letter == "N") return FieldType::Float;
  if (letter == "I") return FieldType::Integer;
  if (letter == "D") return FieldType::Date;
  declarationFault(owner, "unknown type in " + item);
}

// The field type a query gives a column of this table field.
FieldType typeOfLayoutField(const rt::tables::FieldType t) {
  using T = rt::tables::FieldType;
  switch (t) {
    case T::String: return FieldType::String;
    case T::Memo:
    case T::FmtMemo: return FieldType::Memo;
    case T::Float:
    case T::Currency:
    case T::Bcd: return FieldType::Float;
    case T::Integer:
    case T::AutoInc: return FieldType::Integer;
    case T::SmallInt: return FieldType::SmallInt;
    case T::Logical: return FieldType::Boolean;
    case T::Date: return FieldType::Date;
    case T::Time: return FieldType::Time;
    case T::Timestamp: return FieldType::DateTime;
    case T::Blob:
    case T::Graphic:
    case T::Ole:
    case T::Bytes: return FieldType::Blob;
  }
  // A value outside the cases above counts as text, and ReadSetFields then gives it the layout's
  // size.
  return FieldType::String;
}

}  // namespace

// Runs of blanks produce no empty words: " A  B " gives A and B, and an empty list gives an empty
// vector.
std::vector<std::string> SetWords(std::string_view list) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && list[i] == ' ') ++i;
    size_t j = i;
    while (j < list.size() && list[j] != ' ') ++j;
    if (j > i) out.emplace_back(list.substr(i, j - i));
    i = j;
  }
  return out;
}

std::vector<SetFieldItem> ReadSetFields(const std::string& owner, const char* list) {
  const std::vector<std::string> items = SetWords(list);
  std::vector<SetFieldItem> named;
  for (const std::string& item : items) {
    if (item.empty() || item[0] == '*') continue;
    const bool calc = item[0] == '=';
    std::vector<std::string> parts = rt::text::split(calc ? item.substr(1) : item, ':');
    if (parts.size() < 2 || parts.size() > 3 || parts[0].empty()) declarationFault(owner, "bad field item " + item);
    SetFieldItem f{parts[0], typeOfLetter(owner, item, parts[1]), 0, calc ? FieldKind::Calculated : FieldKind::Data};
    // Only text keeps a size: X:A:40 stores 40, while X:N:8 is accepted and stores 0.
    if (f.type == FieldType::String) {
      if (parts.size() != 3) declarationFault(owner, "a text field needs its size: " + item);
      f.size = std::stoi(parts[2]);
    }
    named.push_back(f);
  }
  std::vector<SetFieldItem> out;
  // Both passes skip starred words, so next stays in step with named: in "P:I *T Q:D" the word Q:D
  // takes named[1].
  size_t next = 0;
  for (const std::string& item : items) {
    if (item.empty()) continue;
    if (item[0] != '*') {
      out.push_back(named[next++]);
      continue;
    }
    for (const common::LayoutField& lf : common::GetLayout(item.substr(1)).fields) {
      bool taken = false;
      // Case is ignored here, so a spelled-out field, calculated or not, replaces the layout's
      // field of that name.
      for (const SetFieldItem& n : named) taken = taken || rt::text::equalsNoCase(n.name, lf.name);
      if (taken) continue;
      const FieldType t = typeOfLayoutField(lf.type);
      out.push_back(SetFieldItem{lf.name, t, t == FieldType::String ? lf.size : 0, FieldKind::Data});
    }
  }
  return out;
}

}  // namespace docgen
