// Values of table fields as the system's routines compare and convert them.
#pragma once

#include "runtime/tables/table.h"

namespace common {

// Two values equal for a key comparison: exact, with whole numbers and
// floats of the same value equal.
bool SameKeyValue(const rt::tables::Value& a, const rt::tables::Value& b);

// The value converted for a field of the given type where the kinds differ
// by number representation only (whole number into a float field and back).
rt::tables::Value ConvertForField(const rt::tables::Value& v, rt::tables::FieldType type);

}  // namespace common
