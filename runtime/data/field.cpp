/*
 * Converts between the typed values in a data set's row buffers and what programs and controls
 * read or write through a field. A field holds no value itself: it has a slot index, and reads go
 * to whichever buffer the data set says is active. Writes of every kind meet in SetValue, which
 * brings the value to the field's type with coerce, stores it and tells the data set. The text for
 * controls comes from getText and returns through SetText, each with an event that can step in.
 */
#include "runtime/data/field.h"

#include <cmath>

#include "runtime/data/dataset.h"
#include "runtime/data/textfmt.h"
#include "runtime/data/values_p.h"
#include "runtime/text/datetime.h"
#include "runtime/text/strings.h"

namespace rt::data {

using detail::numberOf;
using detail::textOf;
using tables::ValueKind;

const char* fieldTypeName(FieldType t) {
  switch (t) {
    case FieldType::String: return "String";
    case FieldType::Memo: return "Memo";
    case FieldType::Float: return "Float";
    case FieldType::Currency: return "Currency";
    case FieldType::Integer: return "Integer";
    case FieldType::SmallInt: return "SmallInt";
    case FieldType::AutoInc: return "AutoInc";
    case FieldType::Boolean: return "Boolean";
    case FieldType::Date: return "Date";
    case FieldType::Time: return "Time";
    case FieldType::DateTime: return "DateTime";
    case FieldType::Blob: return "Blob";
  }
  return "?";
}

bool isNumericType(FieldType t) {
  return t == FieldType::Float || t == FieldType::Currency || t == FieldType::Integer || t == FieldType::SmallInt ||
         t == FieldType::AutoInc;
}

// ----------------------------------------------------------------- FieldDefs

void FieldDefs::Add(const std::string& name, FieldType type, int size, bool required, int decimals) {
  // IndexOf ignores letter case, so "Name" and "NAME" count as duplicates and the list stays
  // unchanged.
  if (IndexOf(name) >= 0) throw DatabaseError("Duplicate field name '" + name + "'");
  defs_.push_back(FieldDef{name, type, size, required, decimals});
}

int FieldDefs::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < defs_.size(); ++i)
    if (text::equalsNoCase(defs_[i].Name, name)) return static_cast<int>(i);
  return -1;
}

void FieldDefs::Update() {
  if (owner_) owner_->UpdateFieldDefs();
}

// --------------------------------------------------------------------- Field

Field::Field(rt::data::DataSet* owner, std::string name, FieldType type, int size, FieldKind kind)
    : Alignment(isNumericType(type) ? rt::data::Alignment::RightJustify : rt::data::Alignment::LeftJustify),
      ds_(owner),
      name_(std::move(name)),
      type_(type),
      size_(size),
      kind_(kind) {}

// The active buffer is the row being filtered, computed or applied if there is one, then the edit
// buffer, then the row at the cursor. With no row, or a field without a slot in it, the result is
// null.
Variant Field::Value() const {
  const Record* b = ds_->activeBuffer();
  if (!b || index_ < 0 || static_cast<size_t>(index_) >= b->size()) return Variant::null();
  return (*b)[static_cast<size_t>(index_)];
}

Variant Field::OldValue() const {
  // A new row has no old values; the row at the cursor is another row then.
  if (!ds_->applyRow_ && ds_->newEdit_ && ds_->activeBuffer() == &ds_->editBuf_) return Variant::null();
  // While a change is being applied, its row counts and not the one at the cursor.
  const rt::data::DataSet::Row* r = ds_->applyRow_ ? ds_->applyRow_ : ds_->currentRow();
  if (!r || (r->old.empty() && r->status == UpdateStatus::Inserted)) return Variant::null();
  // Without a cached change the stored row serves as the old state, since edits live in a separate
  // buffer until posted. With 5 stored and 7 typed, Value gives 7 and OldValue 5; if a cached
  // change had already turned 3 into 5, OldValue gives 3.
  const Record& src = r->old.empty() ? r->values : r->old;
  if (index_ < 0 || static_cast<size_t>(index_) >= src.size()) return Variant::null();
  return src[static_cast<size_t>(index_)];
}

namespace {

using namespace detail;

// Brings a value to the kind the field's type stores, or throws ConvertError naming the field.
// Null passes for every type. Values that numberOf can read as a number are converted directly;
// the rest are parsed as text.
Variant coerce(const Field& f, const Variant& v) {
  if (v.isNull()) return v;
  FieldType t = f.DataType();
  const std::string& name = f.FieldName();
  auto bad = [&](const char* what) {
    return ConvertError("'" + textOf(v) + "' is not a valid " + what + " value for field '" + name + "'", name,
                        textOf(v), t);
  };
  switch (t) {
    case FieldType::String:
    case FieldType::Memo: {
      std::string s = textOf(v);
      // The size limit counts characters as cutToChars sees them and applies to String fields with
      // a positive size; Memo text keeps its length.
      if (t == FieldType::String && f.Size() > 0) s = fmt::cutToChars(s, f.Size());
      // Empty text is stored as null, so an empty entry and a missing value are the same thing in
      // these fields.
      return s.empty() ? Variant::null() : Variant::string(std::move(s));
    }
    case FieldType::Blob:
      if (v.kind() == ValueKind::Bytes) return v;
      return Variant::bytes(textOf(v));
    case FieldType::Float:
    case FieldType::Currency: {
      double d;
      if (numberOf(v, d)) return Variant::real(d);
      auto p = fmt::parseFloat(v.asString(), fmt::decimalSeparator());
      if (!p) throw bad("floating point");
      return Variant::real(*p);
    }
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::AutoInc: {
      if (v.kind() == ValueKind::Integer) return v;
      double d;
      // nearbyint follows the current rounding mode; in the default one, halves go to the even
      // neighbour, so 2.5 becomes 2 and 3.5 becomes 4.
      if (numberOf(v, d)) return Variant::integer(static_cast<int64_t>(std::nearbyint(d)));
      auto p = fmt::parseInteger(v.asString());
      if (!p) throw bad("integer");
      return Variant::integer(*p);
    }
    case FieldType::Boolean: {
      double d;
      if (numberOf(v, d)) return Variant::logical(d != 0);
      const std::string& s = v.asString();
      if (text::equalsNoCase(s, "True") || text::equalsNoCase(s, "T")) return Variant::logical(true);
      if (text::equalsNoCase(s, "False") || text::equalsNoCase(s, "F")) return Variant::logical(false);
      throw bad("boolean");
    }
    case FieldType::Date: {
      double d;
      // The whole part is the day. floor, unlike a cast, also goes to the earlier day below zero:
      // 100.75 gives 100 and -1.25 gives -2.
      if (numberOf(v, d)) return Variant::date(static_cast<int32_t>(std::floor(d)));
      auto p = fmt::parseDate(v.asString());
      if (!p) throw bad("date");
      return Variant::date(*p);
    }
    case FieldType::Time: {
      if (v.kind() == ValueKind::Time) return v;
      double d;
      // Subtracting the floor leaves a fraction of a day from 0 up to 1, also for negative values:
      // -1.25 gives 0.75.
      if (numberOf(v, d)) return Variant::time(text::fractionToTime(d - std::floor(d)));
      auto p = fmt::parseTime(v.asString());
      if (!p) throw bad("time");
      return Variant::time(*p);
    }
    case FieldType::DateTime: {
      double d;
      if (numberOf(v, d)) return Variant::dateTime(d);
      auto p = fmt::parseDateTime(v.asString());
      if (!p) throw bad("date and time");
      return Variant::dateTime(*p);
    }
  }
  return v;
}

}  // namespace

void Field::SetValue(const Variant& v) {
  // Assigning to a lookup field from outside sets the key fields behind it. Only while the row's
  // calculated values are being filled in is the value stored in the field's own slot, as below.
  if (kind_ == FieldKind::Lookup && !(ds_->calcBuf_ && !ds_->tempBuf_)) {
    ds_->setLookupKeys(*this, v);
    return;
  }
  Record* b = ds_->writableBuffer(*this);
  (*b)[static_cast<size_t>(index_)] = coerce(*this, v);
  ds_->fieldChanged(*this);
}

// Works on the buffer's value by reference instead of through Value, which saves copying the
// Variant; AsFloat does the same.
std::string Field::AsString() const {
  const Record* b = ds_->activeBuffer();
  if (!b || index_ < 0 || static_cast<size_t>(index_) >= b->size()) return {};
  const Variant& v = (*b)[static_cast<size_t>(index_)];
  if (v.kind() == ValueKind::String) return v.asString();
  return textOf(v);
}

double Field::AsFloat() const {
  const Record* b = ds_->activeBuffer();
  if (!b || index_ < 0 || static_cast<size_t>(index_) >= b->size()) return 0;
  const Variant& v = (*b)[static_cast<size_t>(index_)];
  double d;
  if (v.kind() == ValueKind::Float) return v.asFloat();
  // Null reads as 0, just like a missing row, so callers that must tell them from a real zero need
  // Value.
  if (v.isNull()) return 0;
  if (numberOf(v, d)) return d;
  const std::string s = textOf(v);
  auto p = fmt::parseFloat(s, fmt::decimalSeparator());
  if (!p) throw ConvertError("'" + s + "' is not a valid floating point value");
  return *p;
}

int64_t Field::AsInteger() const {
  Variant v = Value();
  double d;
  if (v.isNull()) return 0;
  if (v.kind() == ValueKind::Integer) return v.asInteger();
  // Rounds as coerce does, so reading a Float field as an integer and assigning its value to an
  // Integer field agree.
  if (numberOf(v, d)) return static_cast<int64_t>(std::nearbyint(d));
  const std::string s = textOf(v);
  auto p = fmt::parseInteger(s);
  if (!p) throw ConvertError("'" + s + "' is not a valid integer value");
  return *p;
}

double Field::AsDateTime() const {
  Variant v = Value();
  double d;
  if (v.isNull()) return 0;
  if (numberOf(v, d)) return d;
  const std::string s = textOf(v);
  auto p = fmt::parseDateTime(s);
  if (!p) throw ConvertError("'" + s + "' is not a valid date and time");
  return *p;
}

bool Field::AsBoolean() const {
  Variant v = Value();
  double d;
  if (v.isNull()) return false;
  // Any number other than zero is true; text must be True, T, False or F in any letter case, and
  // anything else throws.
  if (numberOf(v, d)) return d != 0;
  const std::string s = textOf(v);
  if (text::equalsNoCase(s, "True") || text::equalsNoCase(s, "T")) return true;
  if (text::equalsNoCase(s, "False") || text::equalsNoCase(s, "F")) return false;
  throw ConvertError("'" + s + "' is not a valid boolean value");
}

void Field::SetAsString(const std::string& s) {
  // Emptying a control thus clears a number or date field, where parsing the empty text might
  // fail.
  if (s.empty()) {
    SetValue(Variant::null());
    return;
  }
  SetValue(Variant::string(s));
}

void Field::SetAsFloat(double v) { SetValue(Variant::real(v)); }
void Field::SetAsInteger(int64_t v) { SetValue(Variant::integer(v)); }
void Field::SetAsDateTime(double days) { SetValue(Variant::dateTime(days)); }
void Field::SetAsBoolean(bool v) { SetValue(Variant::logical(v)); }

// Builds the text for showing (display true) or for editing. Null gives empty text, but OnGetText
// still runs and can supply something for it.
std::string Field::getText(bool display) const {
  Variant v = Value();
  std::string out;
  if (!v.isNull()) {
    switch (type_) {
      case FieldType::Float:
      case FieldType::Currency:
      case FieldType::Integer:
      case FieldType::SmallInt:
      case FieldType::AutoInc: {
        // Editing falls back to DisplayFormat when EditFormat is empty; showing never uses
        // EditFormat. Date and time fields below use DisplayFormat for both.
        const std::string& pattern = (display || EditFormat.empty()) ? DisplayFormat : EditFormat;
        double d = 0;
        numberOf(v, d);
        if (pattern.empty())
          out = textOf(v);
        else
          out = fmt::formatFloat(pattern, d);
        break;
      }
      case FieldType::Date:
      case FieldType::Time:
      case FieldType::DateTime: {
        if (DisplayFormat.empty()) {
          out = textOf(v);
        } else {
          double d = 0;
          numberOf(v, d);
          out = fmt::formatDateTime(DisplayFormat, d);
        }
        break;
      }
      default: out = textOf(v);
    }
  }
  // Runs last and receives the finished text; what it leaves in out is the result. The cast is
  // needed because the handler takes a non-const field.
  if (OnGetText) OnGetText(const_cast<Field&>(*this), out, display);
  return out;
}

std::string Field::DisplayText() const { return getText(true); }
std::string Field::Text() const { return getText(false); }

void Field::SetText(const std::string& s) {
  // A handler replaces the default assignment altogether, so the field changes only if the handler
  // sets it.
  if (OnSetText)
    OnSetText(*this, s);
  else
    SetAsString(s);
}

}  // namespace rt::data
