// The persistent fields of the generator's declared data sets, read from a
// line of items (the data modules TDataW and TDataRtf declare their data sets
// in tables of statements and field lists):
//   NAME:T[:SIZE]   a data field: T is A (text, SIZE characters), M (memo),
//                   N (number), I (integer) or D (date)
//   =NAME:T[:SIZE]  a calculated field, filled by the data set's handler
//   *TABLE          every field of the table's declared layout (common/layouts)
//                   that the list does not name elsewhere, in layout order
// The fields come in the order of the list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/data/types.h"

namespace docgen {

struct SetFieldItem {
  std::string name;
  rt::data::FieldType type = rt::data::FieldType::String;
  int size = 0;
  rt::data::FieldKind kind = rt::data::FieldKind::Data;
};

// The items of a list, separated by blanks.
std::vector<std::string> SetWords(std::string_view list);

// The fields of a list; a fault of the list throws std::logic_error naming
// the owner ("TDataW.QueryIntroD: bad field item ...").
std::vector<SetFieldItem> ReadSetFields(const std::string& owner, const char* list);

}  // namespace docgen
