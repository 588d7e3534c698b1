// A typed field value with null, as the table engine hands records to its
// callers. Text is UTF-8 (decoded through the file's code page).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

namespace rt::tables {

// Kinds of value. A field's type (FieldType) tells which kind it holds:
// String for Alpha/Character and Memo text, Float for Number/Currency/BCD and
// dBase numbers, Integer for Short/Long/AutoInc, Logical, Date (a serial day,
// see runtime/text/datetime.h), Time (milliseconds since midnight),
// DateTime (serial day with fraction), Bytes for binary blobs.
enum class ValueKind { Null, String, Float, Integer, Logical, Date, Time, DateTime, Bytes };

struct DateValue {
  int32_t serial = 0;
  friend bool operator==(const DateValue&, const DateValue&) = default;
  friend auto operator<=>(const DateValue&, const DateValue&) = default;
};
struct TimeValue {
  int32_t msecs = 0;
  friend bool operator==(const TimeValue&, const TimeValue&) = default;
  friend auto operator<=>(const TimeValue&, const TimeValue&) = default;
};
struct DateTimeValue {
  double days = 0;
  friend bool operator==(const DateTimeValue&, const DateTimeValue&) = default;
  friend auto operator<=>(const DateTimeValue&, const DateTimeValue&) = default;
};
struct BytesValue {
  std::string data;
  friend bool operator==(const BytesValue&, const BytesValue&) = default;
};

class Value {
 public:
  Value() = default;
  static Value null() { return Value(); }
  static Value string(std::string s) { return Value(std::move(s)); }
  static Value real(double d) { return Value(Storage(std::in_place_index<2>, d)); }
  static Value integer(int64_t i) { return Value(Storage(std::in_place_index<3>, i)); }
  static Value logical(bool b) { return Value(Storage(std::in_place_index<4>, b)); }
  static Value date(int32_t serial) { return Value(Storage(std::in_place_index<5>, DateValue{serial})); }
  static Value time(int32_t msecs) { return Value(Storage(std::in_place_index<6>, TimeValue{msecs})); }
  static Value dateTime(double days) { return Value(Storage(std::in_place_index<7>, DateTimeValue{days})); }
  static Value bytes(std::string data) { return Value(Storage(std::in_place_index<8>, BytesValue{std::move(data)})); }

  // Makes the value the number d; cheaper than assigning Value::real(d)
  // to a value that holds a number already (a cursor's decoded field).
  void setReal(double d) {
    if (double* held = std::get_if<2>(&v_)) *held = d;
    else v_.emplace<2>(d);
  }

  ValueKind kind() const { return static_cast<ValueKind>(v_.index()); }
  bool isNull() const { return v_.index() == 0; }

  // Accessors for the kind the value holds (undefined for another kind:
  // check kind() first).
  const std::string& asString() const { return std::get<1>(v_); }
  double asFloat() const { return std::get<2>(v_); }
  int64_t asInteger() const { return std::get<3>(v_); }
  bool asLogical() const { return std::get<4>(v_); }
  int32_t asDate() const { return std::get<5>(v_).serial; }
  int32_t asTime() const { return std::get<6>(v_).msecs; }
  double asDateTime() const { return std::get<7>(v_).days; }
  const std::string& asBytes() const { return std::get<8>(v_).data; }

  friend bool operator==(const Value&, const Value&) = default;

 private:
  using Storage =
      std::variant<std::monostate, std::string, double, int64_t, bool, DateValue, TimeValue, DateTimeValue, BytesValue>;
  explicit Value(std::string s) : v_(std::in_place_index<1>, std::move(s)) {}
  explicit Value(Storage s) : v_(std::move(s)) {}
  Storage v_;
};

}  // namespace rt::tables
