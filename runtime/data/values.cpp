/*
 * Converts, orders and matches field values of mixed kinds. Comparison and key matching both
 * settle blanks first, then work on numbers through numberOf or on text through textOf. Null and
 * the empty text count as the same blank throughout, so an index order and a Locate agree on them.
 */
#include "runtime/data/values_p.h"

#include <optional>

#include "runtime/data/textfmt.h"
#include "runtime/text/datetime.h"
#include "runtime/text/strings.h"

namespace rt::data::detail {

using tables::ValueKind;

bool isTextType(FieldType t) { return t == FieldType::String || t == FieldType::Memo; }

// Only trailing empty names are dropped; an inner one keeps its place, so "A; ;B;" gives "A", ""
// and "B". Spaces are trimmed, tabs are not.
std::vector<std::string> splitNames(const std::string& names) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : names) {
    if (c == ';') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  out.push_back(cur);
  for (auto& s : out) {
    size_t a = s.find_first_not_of(' ');
    size_t b = s.find_last_not_of(' ');
    s = a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

// Leaves out untouched when it returns false, so callers must test the result before using the
// number.
bool numberOf(const Variant& v, double& out) {
  switch (v.kind()) {
    case ValueKind::Float: out = v.asFloat(); return true;
    case ValueKind::Integer: out = static_cast<double>(v.asInteger()); return true;
    case ValueKind::Logical: out = v.asLogical() ? 1 : 0; return true;
    case ValueKind::Date: out = v.asDate(); return true;
    case ValueKind::Time: out = text::timeToFraction(v.asTime()); return true;
    case ValueKind::DateTime: out = v.asDateTime(); return true;
    default: return false;
  }
}

std::string textOf(const Variant& v) {
  switch (v.kind()) {
    case ValueKind::Null: return {};
    case ValueKind::String: return v.asString();
    case ValueKind::Float: return fmt::floatToStr(v.asFloat());
    case ValueKind::Integer: return std::to_string(v.asInteger());
    case ValueKind::Logical: return v.asLogical() ? "True" : "False";
    case ValueKind::Date: return fmt::dateToStr(v.asDate());
    case ValueKind::Time: return fmt::timeToStr(v.asTime());
    case ValueKind::DateTime: return fmt::dateTimeToStr(v.asDateTime());
    case ValueKind::Bytes: return v.asBytes();
  }
  return {};
}

bool isBlank(const Variant& v) { return v.isNull() || (v.kind() == ValueKind::String && v.asString().empty()); }

int compareValues(const Variant& a, const Variant& b) {
  bool an = isBlank(a), bn = isBlank(b);
  if (an || bn) return an == bn ? 0 : an ? -1 : 1;
  double x, y;
  // Both sides must be numeric to compare by value. Integer 10 against the text "9" falls through
  // to the byte order of "10" and "9", and so comes first.
  if (numberOf(a, x) && numberOf(b, y)) return x < y ? -1 : x > y ? 1 : 0;
  int c = textOf(a).compare(textOf(b));
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// A blank key matches only blank values, even with loPartialKey, where an empty prefix would
// otherwise match every row.
bool keyMatches(const Variant& a, const Variant& key, FieldType type, LocateOptions opt) {
  if (isBlank(key)) return isBlank(a);
  if (isBlank(a)) return false;
  // A value stored as a string is compared as text whatever the field type says. The Locate
  // options count only in this branch.
  if (isTextType(type) || a.kind() == ValueKind::String) {
    const std::string sa = textOf(a), sk = textOf(key);
    if (opt & loCaseInsensitive) return opt & loPartialKey ? text::startsWithNoCase(sa, sk) : text::equalsNoCase(sa, sk);
    if (opt & loPartialKey) return sa.compare(0, sk.size(), sk) == 0;
    return sa == sk;
  }
  double x, y;
  if (!numberOf(a, x)) return textOf(a) == textOf(key);
  // A text key is read by the field's type, so the key "400" finds a float field holding 400.
  if (!numberOf(key, y)) {
    const std::string& s = key.asString();
    std::optional<double> v;
    if (type == FieldType::Date || type == FieldType::DateTime)
      v = fmt::parseDateTime(s);
    else if (type == FieldType::Boolean)
      v = text::equalsNoCase(s, "True") ? 1.0 : text::equalsNoCase(s, "False") ? std::optional<double>(0.0) : std::nullopt;
    else {
      v = fmt::parseFloat(s, fmt::decimalSeparator());
      // The current separator is tried first, then a point, so "1.5" is also accepted where the
      // separator is a comma.
      if (!v) v = fmt::parseFloat(s, '.');
    }
    if (!v) return false;
    y = *v;
  }
  return x == y;
}

std::string named(const std::string& name, const std::string& msg) { return name.empty() ? msg : name + ": " + msg; }

}  // namespace rt::data::detail
