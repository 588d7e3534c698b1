/*
 * Bridges the integer and float kinds of table values, so that keys from differently typed columns
 * can match.
 */
#include "common/values.h"

#include <cmath>

namespace common {

using rt::tables::Value;
using rt::tables::ValueKind;

bool SameKeyValue(const Value& a, const Value& b) {
  // Values of one kind skip the detour through double, which would make distinct integers past
  // 2^53 look equal.
  if (a.kind() == b.kind()) return a == b;
  auto num = [](const Value& v, double& out) {
    if (v.kind() == ValueKind::Float) out = v.asFloat();
    else if (v.kind() == ValueKind::Integer) out = static_cast<double>(v.asInteger());
    else return false;
    return true;
  };
  double x = 0, y = 0;
  return num(a, x) && num(b, y) && x == y;
}

Value ConvertForField(const Value& v, rt::tables::FieldType type) {
  const ValueKind want = rt::tables::valueKindOf(type);
  if (v.isNull() || v.kind() == want) return v;
  if (want == ValueKind::Float && v.kind() == ValueKind::Integer) return Value::real(static_cast<double>(v.asInteger()));
  // llround takes halves away from zero: 2.5 becomes 3, -2.5 becomes -3. Infinity and NaN fall
  // through unchanged.
  if (want == ValueKind::Integer && v.kind() == ValueKind::Float && std::isfinite(v.asFloat()))
    return Value::integer(static_cast<int64_t>(std::llround(v.asFloat())));
  return v;
}

}  // namespace common
