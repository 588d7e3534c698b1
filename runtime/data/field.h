// Fields of a data set: their definitions and the field objects that read
// and write the values of the current row with their text conversions.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/data/types.h"

namespace rt::data {

class DataSet;

struct FieldDef {
  std::string Name;
  FieldType DataType = FieldType::String;
  int Size = 0;
  bool Required = false;
  int Decimals = 0;  // dBase numbers
};

// Field definitions of a data set: filled from the data when it opens, or
// given by code before an in-memory table is created.
class FieldDefs {
 public:
  explicit FieldDefs(DataSet* owner) : owner_(owner) {}
  void Add(const std::string& name, FieldType type, int size = 0, bool required = false, int decimals = 0);
  void Clear() { defs_.clear(); }
  int Count() const { return static_cast<int>(defs_.size()); }
  const FieldDef& operator[](int i) const { return defs_.at(static_cast<size_t>(i)); }
  int IndexOf(const std::string& name) const;  // without regard to letter case; -1
  void Assign(const FieldDefs& other) { defs_ = other.defs_; }
  // Reads the definitions from the data without opening it (tables).
  void Update();
  const std::vector<FieldDef>& Items() const { return defs_; }
  std::vector<FieldDef>& Items() { return defs_; }

 private:
  DataSet* owner_;
  std::vector<FieldDef> defs_;
};

class Field {
 public:
  Field(rt::data::DataSet* owner, std::string name, FieldType type, int size, FieldKind kind);
  Field(const Field&) = delete;
  Field& operator=(const Field&) = delete;

  rt::data::DataSet& DataSet() const { return *ds_; }
  const std::string& FieldName() const { return name_; }
  FieldType DataType() const { return type_; }
  FieldKind Kind() const { return kind_; }
  int Size() const { return size_; }
  int Index() const { return index_; }
  bool IsCalculated() const { return kind_ != FieldKind::Data; }
  // DisplayLabel reads the field name until a label is set.
  const std::string& DisplayLabel() const { return label_.empty() ? name_ : label_; }
  void SetDisplayLabel(const std::string& s) { label_ = s; }

  // The value of the current row (or of the row being filtered, computed or
  // applied) as a variant with null; assigning needs edit or insert state.
  Variant Value() const;
  void SetValue(const Variant& v);
  // The value before the cached change (the value read).
  Variant OldValue() const;
  bool IsNull() const { return Value().isNull(); }
  void Clear() { SetValue(Variant::null()); }

  // Conversions. AsString of a number is its general text with the decimal
  // separator, of a date its short date text; null gives "", 0 or false.
  std::string AsString() const;
  double AsFloat() const;
  int64_t AsInteger() const;
  double AsDateTime() const;  // serial days with fraction
  bool AsBoolean() const;
  void SetAsString(const std::string& s);  // text of a string field is cut to Size
  void SetAsFloat(double v);
  void SetAsInteger(int64_t v);
  void SetAsDateTime(double days);
  void SetAsBoolean(bool v);

  // Text for showing (DisplayFormat) and for editing (EditFormat, else
  // DisplayFormat), both through OnGetText when set; SetText goes through
  // OnSetText when set, else SetAsString.
  std::string DisplayText() const;
  std::string Text() const;
  void SetText(const std::string& s);

  bool Visible = true;
  bool ReadOnly = false;
  bool Required = false;
  std::string DisplayFormat;
  std::string EditFormat;
  rt::data::Alignment Alignment;
  int Tag = 0;
  int DisplayWidth = 0;

  // Lookup fields: KeyFields of this data set (";" list of one to four),
  // the lookup data set, its key fields and its result field. Setting a
  // lookup field's value sets the key fields to the key of the lookup row
  // that gives it (cleared when no row does).
  std::string KeyFields;
  rt::data::DataSet* LookupDataSet = nullptr;
  std::string LookupKeyFields;
  std::string LookupResultField;

  std::function<void(Field& Sender, std::string& Text, bool DisplayText)> OnGetText;
  std::function<void(Field& Sender, const std::string& Text)> OnSetText;
  std::function<void(Field& Sender)> OnChange;

 private:
  friend class DataSet;
  std::string getText(bool display) const;
  rt::data::DataSet* ds_;
  std::string name_;
  std::string label_;
  FieldType type_;
  int size_;
  FieldKind kind_;
  int index_ = -1;       // position in the row's values
  bool dynamic_ = false; // made when the data set opened, dropped at close
  int column_ = -1;      // column of the kind's data (data fields)
};

}  // namespace rt::data
