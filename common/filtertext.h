// Literals of the data sets' filter texts ("ISTOCHN = 12 AND CODE_PUS =
// '001'"), written as the filter parser of runtime/data reads them whatever
// the machine's decimal separator: a number in plain decimal form with "."
// (never the exponent form, which the parser does not read), a text in
// single quotes with each quote inside doubled. Every routine that builds a
// filter from a field's value writes the value through these.
#pragma once

#include <string>
#include <string_view>

namespace rt::data {
class Field;
}

namespace common {

// 12 -> "12", 12.5 -> "12.5", -0.25 -> "-0.25", 1E20 -> "100000000000000000000";
// up to 15 significant digits.
std::string FilterNumber(double value);
// it's -> 'it''s'
std::string FilterText(std::string_view text);
// The field's value as a literal: a number field as FilterNumber, a date
// field as the quoted short date text, any other as FilterText of its
// text. A blank number or date gives NULL, which "=" matches with nothing.
std::string FilterValue(const rt::data::Field& field);

}  // namespace common
