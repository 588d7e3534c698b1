/*
 * Turns numbers, texts and field values into filter literals, choosing the form by the field's
 * type and testing for blank numbers and dates before converting them.
 */
#include "common/filtertext.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "runtime/data/field.h"
#include "runtime/text/format.h"
#include "runtime/text/strings.h"

namespace common {

std::string FilterNumber(double value) {
  if (!std::isfinite(value)) return "0";
  rt::text::FormatSettings fs = rt::text::formatSettings();
  fs.decimalSeparator = '.';
  std::string text = rt::text::floatToStr(value, fs);
  if (text.find('E') == std::string::npos) return text;
  // The general form chose the exponent: write the same 15 digits out.
  const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
  // 1.5E-7 has exponent -7 and gets 21 decimals, later trimmed to 0.00000015; 1E20 gets none. The
  // cap of 330 keeps the longest output within the 400-byte buffer.
  const int decimals = exponent >= 14 ? 0 : std::min(330, 14 - exponent);
  std::vector<char> buf(400);
  std::snprintf(buf.data(), buf.size(), "%.*f", decimals, value);
  text = buf.data();
  // Zeros are trimmed only behind a decimal point; without this test 1E20 would shrink to "1".
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  return text;
}

std::string FilterText(std::string_view text) { return "'" + rt::text::replaceAll(text, "'", "''") + "'"; }

std::string FilterValue(const rt::data::Field& field) {
  using rt::data::FieldType;
  const FieldType t = field.DataType();
  if (rt::data::isNumericType(t)) return field.IsNull() ? "NULL" : FilterNumber(field.AsFloat());
  if (t == FieldType::Date || t == FieldType::Time || t == FieldType::DateTime)
    return field.IsNull() ? "NULL" : FilterText(field.AsString());
  return FilterText(field.AsString());
}

}  // namespace common
