// Value helpers shared by the fields and the data set core (not part of the
// layer's interface).
#pragma once

#include <string>
#include <vector>

#include "runtime/data/types.h"

namespace rt::data::detail {

bool isTextType(FieldType t);
// "A; B;" as the names "A" and "B" (blanks around a name dropped).
std::vector<std::string> splitNames(const std::string& names);
// The value as a number (dates as serial days, times as a fraction of a
// day, logicals as 0 or 1); false for text, bytes and null.
bool numberOf(const Variant& v, double& out);
// The value as its general text (numbers with the decimal separator, dates
// in the short date format, logicals "True"/"False"); null gives "".
std::string textOf(const Variant& v);
// Null or the empty text.
bool isBlank(const Variant& v);
// Order of two values for indexes: blank first, numbers by value, text by
// bytes; <0, 0 or >0.
int compareValues(const Variant& a, const Variant& b);
// Whether a field value of the given type matches a Locate key.
bool keyMatches(const Variant& a, const Variant& key, FieldType type, LocateOptions opt);
// A message prefixed with the component name ("DS: Record not found").
std::string named(const std::string& name, const std::string& msg);

}  // namespace rt::data::detail
