// The data layer's values, errors and enumerations, shared by fields, data
// sources and data sets.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "runtime/tables/value.h"

namespace rt::data {

using Variant = tables::Value;
using Record = std::vector<Variant>;

// Errors of the data-set layer ("Field 'X' not found", "Update failed" ...).
class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
enum class FieldType { String, Memo, Float, Currency, Integer, SmallInt, AutoInc, Boolean, Date, Time, DateTime, Blob };

// A value that does not convert ("'abc' is not a valid floating point value
// for field 'ZIP'"). The message stays in these words (the generators'
// handlers look for them); a field's refusal also names the field, the text
// it was given and its type, and the control that took the text adds how
// the form labels the field, so the program can tell the user in its own
// words.
class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  ConvertError(const std::string& message, std::string field, std::string value, FieldType type)
      : std::runtime_error(message), FieldName(std::move(field)), Value(std::move(value)), Type(type) {}
  std::string FieldName;  // empty: no field's refusal
  std::string Value;      // the text the field was given
  FieldType Type = FieldType::String;
  std::string Label;  // the field's label or column title on the form; empty when not known
};
// Thrown to abandon the operation in progress silently.
class Abort : public std::exception {
 public:
  const char* what() const noexcept override { return "Operation aborted"; }
};
enum class FieldKind { Data, Calculated, Lookup };
enum class DataSetState { Inactive, Browse, Edit, Insert, CalcFields, Filter };
enum class Alignment { LeftJustify, RightJustify, Center };
enum class UpdateStatus { Unmodified, Modified, Inserted, Deleted };
enum class UpdateKind { Modify, Insert, Delete };
enum class UpdateAction { Fail, Abort, Skip, Retry, Applied };

// Locate options (combine with |).
enum LocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
using LocateOptions = unsigned;

const char* fieldTypeName(FieldType t);
bool isNumericType(FieldType t);

}  // namespace rt::data
