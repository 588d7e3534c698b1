#include "runtime/data/dataset.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/data/filter.h"
#include "runtime/data/textfmt.h"
#include "runtime/text/datetime.h"
#include "runtime/text/strings.h"

namespace rt::data {

using tables::ValueKind;

namespace {

bool isTextType(FieldType t) { return t == FieldType::String || t == FieldType::Memo; }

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

// Order of two values for indexes: null first, numbers by value, text by bytes.
int compareValues(const Variant& a, const Variant& b) {
  bool an = isBlank(a), bn = isBlank(b);
  if (an || bn) return an == bn ? 0 : an ? -1 : 1;
  double x, y;
  if (numberOf(a, x) && numberOf(b, y)) return x < y ? -1 : x > y ? 1 : 0;
  int c = textOf(a).compare(textOf(b));
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Whether a field value matches a Locate key.
bool keyMatches(const Variant& a, const Variant& key, FieldType type, LocateOptions opt) {
  if (isBlank(key)) return isBlank(a);
  if (isBlank(a)) return false;
  if (isTextType(type) || a.kind() == ValueKind::String) {
    const std::string sa = textOf(a), sk = textOf(key);
    if (opt & loCaseInsensitive) return opt & loPartialKey ? text::startsWithNoCase(sa, sk) : text::equalsNoCase(sa, sk);
    if (opt & loPartialKey) return sa.compare(0, sk.size(), sk) == 0;
    return sa == sk;
  }
  double x, y;
  if (!numberOf(a, x)) return textOf(a) == textOf(key);
  if (!numberOf(key, y)) {
    const std::string& s = key.asString();
    std::optional<double> v;
    if (type == FieldType::Date || type == FieldType::DateTime)
      v = fmt::parseDateTime(s);
    else if (type == FieldType::Boolean)
      v = text::equalsNoCase(s, "True") ? 1.0 : text::equalsNoCase(s, "False") ? std::optional<double>(0.0) : std::nullopt;
    else {
      v = fmt::parseFloat(s, fmt::decimalSeparator());
      if (!v) v = fmt::parseFloat(s, '.');
    }
    if (!v) return false;
    y = *v;
  }
  return x == y;
}

std::string named(const std::string& name, const std::string& msg) { return name.empty() ? msg : name + ": " + msg; }

}  // namespace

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

// ---------------------------------------------------------------- StringList

std::string StringList::Text() const {
  std::string s;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (i) s.push_back('\n');
    s += lines_[i];
  }
  return s;
}

void StringList::SetText(const std::string& text) {
  lines_.clear();
  std::string cur;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines_.push_back(cur);
      cur.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) lines_.push_back(cur);
  changed();
}

// ----------------------------------------------------------------- FieldDefs

void FieldDefs::Add(const std::string& name, FieldType type, int size, bool required, int decimals) {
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

Variant Field::Value() const {
  const Record* b = ds_->activeBuffer();
  if (!b || index_ < 0 || static_cast<size_t>(index_) >= b->size()) return Variant::null();
  return (*b)[static_cast<size_t>(index_)];
}

Variant Field::OldValue() const {
  // A new row has no old values; the row at the cursor is another row then.
  if (!ds_->applyRow_ && ds_->newEdit_ && ds_->activeBuffer() == &ds_->editBuf_) return Variant::null();
  const rt::data::DataSet::Row* r = ds_->applyRow_ ? ds_->applyRow_ : ds_->currentRow();
  if (!r || (r->old.empty() && r->status == UpdateStatus::Inserted)) return Variant::null();
  const Record& src = r->old.empty() ? r->values : r->old;
  if (index_ < 0 || static_cast<size_t>(index_) >= src.size()) return Variant::null();
  return src[static_cast<size_t>(index_)];
}

namespace {

Variant coerce(const Field& f, const Variant& v) {
  if (v.isNull()) return v;
  FieldType t = f.DataType();
  const std::string& name = f.FieldName();
  auto bad = [&](const char* what) {
    return ConvertError("'" + textOf(v) + "' is not a valid " + what + " value for field '" + name + "'");
  };
  switch (t) {
    case FieldType::String:
    case FieldType::Memo: {
      std::string s = textOf(v);
      if (t == FieldType::String && f.Size() > 0) s = fmt::cutToChars(s, f.Size());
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
      if (numberOf(v, d)) return Variant::date(static_cast<int32_t>(std::floor(d)));
      auto p = fmt::parseDate(v.asString());
      if (!p) throw bad("date");
      return Variant::date(*p);
    }
    case FieldType::Time: {
      if (v.kind() == ValueKind::Time) return v;
      double d;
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
  Record* b = ds_->writableBuffer(*this);
  (*b)[static_cast<size_t>(index_)] = coerce(*this, v);
  ds_->fieldChanged(*this);
}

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
  if (numberOf(v, d)) return d != 0;
  const std::string s = textOf(v);
  if (text::equalsNoCase(s, "True") || text::equalsNoCase(s, "T")) return true;
  if (text::equalsNoCase(s, "False") || text::equalsNoCase(s, "F")) return false;
  throw ConvertError("'" + s + "' is not a valid boolean value");
}

void Field::SetAsString(const std::string& s) {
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
  if (OnGetText) OnGetText(const_cast<Field&>(*this), out, display);
  return out;
}

std::string Field::DisplayText() const { return getText(true); }
std::string Field::Text() const { return getText(false); }

void Field::SetText(const std::string& s) {
  if (OnSetText)
    OnSetText(*this, s);
  else
    SetAsString(s);
}

// ---------------------------------------------------------------- DataSource

DataSource::~DataSource() {
  if (ds_) {
    auto& v = ds_->sources_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  auto links = links_;
  links_.clear();
  for (DataLink* l : links) l->SourceDestroyed(this);
}

void DataSource::SetDataSet(rt::data::DataSet* ds) {
  if (ds == ds_) return;
  if (ds_) {
    auto& v = ds_->sources_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  ds_ = ds;
  if (ds_) ds_->sources_.push_back(this);
  notify(Event::DataSetChanged, nullptr, 0);
  notify(Event::StateChanged, nullptr, 0);
}

DataSetState DataSource::State() const { return ds_ ? ds_->State() : DataSetState::Inactive; }

void DataSource::Edit() {
  if (AutoEdit && ds_ && ds_->State() == DataSetState::Browse) ds_->Edit();
}

void DataSource::AddLink(DataLink* link) {
  if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void DataSource::RemoveLink(DataLink* link) { links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end()); }

void DataSource::notify(Event e, Field* f, int distance) {
  if (!Enabled) return;
  auto links = links_;
  for (DataLink* l : links) {
    if (std::find(links_.begin(), links_.end(), l) == links_.end()) continue;
    switch (e) {
      case Event::DataSetChanged: l->DataSetChanged(); break;
      case Event::RecordChanged: l->RecordChanged(f); break;
      case Event::StateChanged: l->StateChanged(); break;
      case Event::Scrolled: l->Scrolled(distance); break;
      case Event::UpdateData: l->UpdateData(); break;
    }
  }
  if (e == Event::UpdateData) return;
  if (e == Event::StateChanged) {
    if (OnStateChange) OnStateChange(*this);
  } else if (OnDataChange) {
    OnDataChange(*this, e == Event::RecordChanged ? f : nullptr);
  }
}

// ------------------------------------------------------------------- DataSet

struct DataSet::FilterState {
  std::unique_ptr<detail::FilterExpr> expr;
};

DataSet::DataSet() : fieldDefs_(this), filter_(std::make_unique<FilterState>()) {}

DataSet::~DataSet() {
  for (DataSource* s : sources_) s->ds_ = nullptr;
}

void DataSet::checkInactive() const {
  if (Active()) throw DatabaseError(named(Name, "Cannot perform this operation on an open dataset"));
}

void DataSet::notActive() const {
  throw DatabaseError(named(Name, "Cannot perform this operation on a closed dataset"));
}

Record* DataSet::writableBuffer(const Field& f) {
  if (calcBuf_ && !tempBuf_) {
    if (!f.IsCalculated()) throw DatabaseError(named(Name, "Field '" + f.FieldName() + "' cannot be modified"));
    return calcBuf_;
  }
  if (!tempBuf_ && (state_ == DataSetState::Edit || state_ == DataSetState::Insert)) {
    if (f.ReadOnly) throw DatabaseError(named(Name, "Field '" + f.FieldName() + "' cannot be modified"));
    return &editBuf_;
  }
  throw DatabaseError(named(Name, "Dataset not in edit or insert mode"));
}

void DataSet::fieldChanged(Field& f) {
  if (calcBuf_ && !tempBuf_) return;  // a calculated value being set
  modified_ = true;
  if (!f.IsCalculated()) computeCalc(editBuf_);
  if (f.OnChange) f.OnChange(f);
  notify(1, &f);
}

void DataSet::computeCalc(Record& values) {
  if (inCalc_ || (!OnCalcFields && calcCount_ == 0)) return;
  struct Guard {
    DataSet& ds;
    const Record* temp;
    Record* calc;
    DataSetState state;
    ~Guard() {
      ds.tempBuf_ = temp;
      ds.calcBuf_ = calc;
      ds.state_ = state;
      ds.inCalc_ = false;
    }
  } g{*this, tempBuf_, calcBuf_, state_};
  inCalc_ = true;
  tempBuf_ = nullptr;
  calcBuf_ = &values;
  state_ = DataSetState::CalcFields;
  for (auto& f : fields_)
    if (f->IsCalculated()) values[static_cast<size_t>(f->index_)] = Variant::null();
  for (auto& f : fields_)
    if (f->kind_ == FieldKind::Lookup) calcLookup(*f, values);
  if (OnCalcFields) OnCalcFields(*this);
}

void DataSet::calcLookup(Field& f, Record& values) {
  DataSet* other = f.LookupDataSet;
  if (!other || !other->Active() || f.KeyFields.empty()) return;
  std::vector<Field*> keys = fieldList(f.KeyFields);
  std::vector<Variant> kv;
  kv.reserve(keys.size());
  for (Field* k : keys) {
    const Variant& v = values[static_cast<size_t>(k->index_)];
    if (v.isNull()) return;
    kv.push_back(v);
  }
  values[static_cast<size_t>(f.index_)] = other->Lookup(f.LookupKeyFields, kv, f.LookupResultField);
}

void DataSet::ensureCalc(Row& row) {
  if (row.calcGen == calcGen_) return;
  computeCalc(row.values);
  row.calcGen = calcGen_;
}

bool DataSet::passes(Row& row) {
  if (!filtered_) return true;
  if (filter_->expr) {
    if (filter_->expr->usesCalcFields()) ensureCalc(row);
    if (!filter_->expr->eval(row.values)) return false;
  }
  if (OnFilterRecord) {
    const Record* saveTemp = tempBuf_;
    DataSetState saveState = state_;
    tempBuf_ = &row.values;
    state_ = DataSetState::Filter;
    bool accept = true;
    try {
      OnFilterRecord(*this, accept);
    } catch (...) {
      tempBuf_ = saveTemp;
      state_ = saveState;
      throw;
    }
    tempBuf_ = saveTemp;
    state_ = saveState;
    return accept;
  }
  return true;
}

void DataSet::setState(DataSetState s) {
  if (s == state_) return;
  state_ = s;
  notify(2);
}

void DataSet::notify(int event, Field* f, int distance) {
  if (sources_.empty()) return;
  auto e = static_cast<DataSource::Event>(event);
  bool disabled = disableCount_ > 0;
  if (disabled) pendingChange_ = true;
  auto sources = sources_;
  for (DataSource* s : sources) {
    if (!disabled) {
      s->notify(e, f, distance);
      continue;
    }
    // Detail data sets follow their master also while its controls are frozen.
    auto links = s->links_;
    for (DataLink* l : links) {
      if (!l->IsDetail()) continue;
      switch (e) {
        case DataSource::Event::DataSetChanged: l->DataSetChanged(); break;
        case DataSource::Event::RecordChanged: l->RecordChanged(f); break;
        case DataSource::Event::StateChanged: l->StateChanged(); break;
        case DataSource::Event::Scrolled: l->Scrolled(distance); break;
        case DataSource::Event::UpdateData: break;
      }
    }
  }
}

void DataSet::dataSetChanged() { notify(0); }

void DataSet::DisableControls() { ++disableCount_; }

void DataSet::EnableControls() {
  if (disableCount_ > 0 && --disableCount_ == 0 && pendingChange_) {
    pendingChange_ = false;
    notify(0);
  }
}

// --- fields

Field& DataSet::Fields(int i) const {
  if (i < 0 || i >= FieldCount()) throw DatabaseError(named(Name, "Field index out of range"));
  return *fields_[static_cast<size_t>(i)];
}

Field* DataSet::findFieldSlow(std::string_view name) const {
  // Page code names fields as they are written nearly always: a cheap
  // exact pass first (length and first letter before the bytes).
  const size_t n = name.size();
  auto same = [&](const std::string& s) {
    return s.size() == n && (n == 0 || (s[0] == name[0] && std::memcmp(s.data(), name.data(), n) == 0));
  };
  for (size_t i = 0; i < fields_.size(); ++i)
    if (same(fields_[i]->name_)) {
      lookupHint_ = i + 1;
      return fields_[i].get();
    }
  for (auto& f : fields_)
    if (text::equalsNoCase(f->name_, name)) return f.get();
  return nullptr;
}

void DataSet::fieldNotFound(std::string_view name) const {
  throw DatabaseError(named(Name, "Field '" + std::string(name) + "' not found"));
}

Field& DataSet::AddField(const std::string& name, FieldType type, int size, FieldKind kind) {
  checkInactive();
  if (FindField(name)) throw DatabaseError(named(Name, "Duplicate field name '" + name + "'"));
  fields_.push_back(std::make_unique<Field>(this, name, type, size, kind));
  reindexFields();
  return *fields_.back();
}

void DataSet::RemoveField(const std::string& name) {
  checkInactive();
  Field* f = FindField(name);
  if (!f) return;
  fields_.erase(std::remove_if(fields_.begin(), fields_.end(), [&](auto& p) { return p.get() == f; }), fields_.end());
  reindexFields();
}

void DataSet::reindexFields() {
  calcCount_ = 0;
  namesUnique_ = true;
  for (size_t i = 0; i < fields_.size(); ++i) {
    fields_[i]->index_ = static_cast<int>(i);
    if (fields_[i]->IsCalculated()) ++calcCount_;
    for (size_t j = 0; j < i; ++j)
      if (fields_[j]->name_ == fields_[i]->name_) namesUnique_ = false;
  }
  lookupHint_ = 0;
}

std::vector<Field*> DataSet::fieldList(const std::string& names) const {
  std::vector<Field*> out;
  for (auto& n : splitNames(names)) out.push_back(&FieldByName(n));
  return out;
}

std::vector<int> DataSet::defineColumns(const std::vector<FieldDef>& columns) {
  fieldDefs_.Items() = columns;
  bool persistentData = false;
  for (auto& f : fields_)
    if (f->kind_ == FieldKind::Data && !f->dynamic_) persistentData = true;
  columnSlot_.assign(columns.size(), -1);
  if (persistentData) {
    for (auto& f : fields_) {
      if (f->kind_ != FieldKind::Data) continue;
      int c = -1;
      for (size_t i = 0; i < columns.size(); ++i)
        if (text::equalsNoCase(columns[i].Name, f->name_)) {
          c = static_cast<int>(i);
          break;
        }
      if (c < 0) throw DatabaseError(named(Name, "Field '" + f->name_ + "' not found"));
      f->column_ = c;
      columnSlot_[static_cast<size_t>(c)] = f->index_;
    }
  } else {
    std::vector<std::unique_ptr<Field>> made;
    for (size_t i = 0; i < columns.size(); ++i) {
      const FieldDef& d = columns[i];
      auto f = std::make_unique<Field>(this, d.Name, d.DataType, d.Size, FieldKind::Data);
      f->dynamic_ = true;
      f->Required = d.Required;
      f->column_ = static_cast<int>(i);
      made.push_back(std::move(f));
    }
    for (auto& f : fields_) made.push_back(std::move(f));
    fields_ = std::move(made);
    reindexFields();
    for (size_t i = 0; i < columns.size(); ++i) columnSlot_[i] = static_cast<int>(i);
  }
  slotsInOrder_ = true;
  for (size_t c = 0; c < columnSlot_.size(); ++c)
    if (columnSlot_[c] != static_cast<int>(c)) slotsInOrder_ = false;
  return columnSlot_;
}

DataSet::Row* DataSet::newRow() {
  storage_.emplace_back();
  Row* r = &storage_.back();
  r->id = nextId_++;
  return r;
}

DataSet::Row& DataSet::addRow(Record data) {
  Row* row = newRow();
  size_t n = fields_.size();
  if (slotsInOrder_ && data.size() <= n) {
    data.resize(n);
    row->values = std::move(data);
  } else {
    row->values.resize(n);
    for (size_t c = 0; c < columnSlot_.size() && c < data.size(); ++c)
      if (columnSlot_[c] >= 0) row->values[static_cast<size_t>(columnSlot_[c])] = std::move(data[c]);
  }
  rows_.push_back(row);
  return *row;
}

DataSet::Row& DataSet::addRowSlots(Record slotValues) {
  Row* row = newRow();
  slotValues.resize(fields_.size());
  row->values = std::move(slotValues);
  rows_.push_back(row);
  return *row;
}

Record DataSet::columnValues(const Row& row, bool old) const {
  const Record& src = (old && !row.old.empty()) ? row.old : row.values;
  Record out(columnSlot_.size());
  for (size_t c = 0; c < columnSlot_.size(); ++c)
    if (columnSlot_[c] >= 0 && static_cast<size_t>(columnSlot_[c]) < src.size())
      out[c] = src[static_cast<size_t>(columnSlot_[c])];
  return out;
}

Record DataSet::newRecordValues() const { return Record(fields_.size()); }

// --- opening

void DataSet::bindFilter() {
  if (filter_->expr && filtered_) filter_->expr->bind(*this);
  indexList_ = indexFields_.empty() ? std::vector<Field*>{} : fieldList(indexFields_);
}

void DataSet::Open() {
  if (Active()) return;
  if (BeforeOpen) BeforeOpen(*this);
  auto cleanup = [&] {
    rows_.clear();
    storage_.clear();
    view_.clear();
    fields_.erase(std::remove_if(fields_.begin(), fields_.end(), [](auto& f) { return f->dynamic_; }), fields_.end());
    reindexFields();
    columnSlot_.clear();
    pos_ = -1;
    state_ = DataSetState::Inactive;
  };
  try {
    InternalOpen();
    state_ = DataSetState::Browse;
    bindFilter();
    rebuildView(false);
  } catch (...) {
    try {
      InternalClose();
    } catch (...) {
    }
    cleanup();
    throw;
  }
  modified_ = false;
  if (Row* r = currentRow()) {
    computeCalc(r->values);
    r->calcGen = calcGen_;
  }
  notify(2);
  notify(0);
  if (AfterOpen) AfterOpen(*this);
  if (AfterScroll) AfterScroll(*this);
}

void DataSet::Close() {
  if (!Active()) return;
  if (BeforeClose) BeforeClose(*this);
  state_ = DataSetState::Browse;
  editBuf_.clear();
  modified_ = false;
  InternalClose();
  rows_.clear();
  storage_.clear();
  view_.clear();
  pos_ = -1;
  eof_ = bof_ = true;
  fields_.erase(std::remove_if(fields_.begin(), fields_.end(), [](auto& f) { return f->dynamic_; }), fields_.end());
  reindexFields();
  columnSlot_.clear();
  state_ = DataSetState::Inactive;
  notify(2);
  notify(0);
  if (AfterClose) AfterClose(*this);
}

void DataSet::Refresh() {
  checkActive();
  CheckBrowseMode();
  Row* cur = currentRow();
  int64_t fileIndex = cur ? cur->fileIndex : -1;
  int oldPos = pos_;
  if (!InternalRefresh()) {
    rebuildView(true);
  } else if (fileIndex >= 0) {
    for (size_t i = 0; i < view_.size(); ++i)
      if (view_[i]->fileIndex == fileIndex) pos_ = static_cast<int>(i);
  } else {
    pos_ = std::min(oldPos, static_cast<int>(view_.size()) - 1);
  }
  ++calcGen_;
  if (Row* r = currentRow()) ensureCalc(*r);
  notify(0);
  if (AfterRefresh) AfterRefresh(*this);
}

void DataSet::rebuildView(bool keepPosition) {
  onSuccessor_ = false;
  Row* cur = keepPosition ? currentRow() : nullptr;
  int oldPos = pos_;
  view_.clear();
  view_.reserve(rows_.size());
  for (Row* r : rows_) {
    if (r->status == UpdateStatus::Deleted) continue;
    if (!InRange(*r)) continue;
    if (filtered_ && !passes(*r)) continue;
    view_.push_back(r);
  }
  if (!indexList_.empty())
    std::stable_sort(view_.begin(), view_.end(), [&](const Row* a, const Row* b) { return sortLess(a, b); });
  ++calcGen_;
  pos_ = view_.empty() ? -1 : 0;
  if (keepPosition && !view_.empty()) {
    auto it = cur ? std::find(view_.begin(), view_.end(), cur) : view_.end();
    if (it != view_.end())
      pos_ = static_cast<int>(it - view_.begin());
    else
      pos_ = std::clamp(oldPos, 0, static_cast<int>(view_.size()) - 1);
  }
  eof_ = bof_ = view_.empty();
}

bool DataSet::sortLess(const Row* a, const Row* b) const {
  for (Field* f : indexList_) {
    int c = compareValues(a->values[static_cast<size_t>(f->index_)], b->values[static_cast<size_t>(f->index_)]);
    if (c) return c < 0;
  }
  return false;
}

// --- cursor

void DataSet::moveTo(int pos, bool fireEvents) {
  if (fireEvents) onSuccessor_ = false;
  int old = pos_;
  pos_ = pos;
  if (hasCalcFields())
    if (Row* r = currentRow()) {
      computeCalc(r->values);
      r->calcGen = calcGen_;
    }
  if (fireEvents) {
    if (!sources_.empty()) notify(3, nullptr, pos_ - old);
    if (AfterScroll) AfterScroll(*this);
  }
}

void DataSet::First() {
  checkActive();
  CheckBrowseMode();
  if (BeforeScroll) BeforeScroll(*this);
  if (CheckStale()) rebuildView(false);
  bof_ = true;
  eof_ = view_.empty();
  moveTo(view_.empty() ? -1 : 0, true);
}

void DataSet::Last() {
  checkActive();
  CheckBrowseMode();
  if (BeforeScroll) BeforeScroll(*this);
  if (CheckStale()) rebuildView(false);
  eof_ = true;
  bof_ = view_.empty();
  moveTo(static_cast<int>(view_.size()) - 1, true);
}

void DataSet::Next() { MoveBy(1); }
void DataSet::Prior() { MoveBy(-1); }

int DataSet::MoveBy(int distance) {
  checkActive();
  onSuccessor_ = false;
  if (state_ != DataSetState::Browse) CheckBrowseMode();
  if (onSuccessor_ && distance > 0) {
    onSuccessor_ = false;
    if (BeforeScroll) BeforeScroll(*this);
    eof_ = bof_ = false;
    moveTo(pos_, true);
    return distance - 1 == 0 ? 1 : MoveBy(distance - 1) + 1;
  }
  onSuccessor_ = false;
  if (BeforeScroll) BeforeScroll(*this);
  int n = static_cast<int>(view_.size());
  if (n == 0) {
    eof_ = bof_ = true;
    return 0;
  }
  int cur = pos_ < 0 ? 0 : pos_;
  int target = cur + distance;
  if (distance > 0) {
    bof_ = false;
    eof_ = target >= n;
    if (eof_) target = n - 1;
  } else if (distance < 0) {
    eof_ = false;
    bof_ = target < 0;
    if (bof_) target = 0;
  }
  int moved = target - cur;
  if (moved != 0 || pos_ != target) {
    moveTo(target, true);
  } else if (AfterScroll) {
    AfterScroll(*this);
  }
  return moved;
}

bool DataSet::IsEmpty() const {
  if (state_ == DataSetState::Insert) return false;
  return view_.empty();
}

int DataSet::RecNo() const {
  if (!Active() || pos_ < 0) return -1;
  return pos_ + 1;
}

void DataSet::SetRecNo(int recNo) {
  checkActive();
  CheckBrowseMode();
  int n = static_cast<int>(view_.size());
  if (n == 0) return;
  int target = std::clamp(recNo - 1, 0, n - 1);
  if (BeforeScroll) BeforeScroll(*this);
  eof_ = bof_ = false;
  moveTo(target, true);
}

int DataSet::RecordCount() const {
  if (!Active()) return 0;
  return static_cast<int>(view_.size());
}

Bookmark DataSet::GetBookmark() const {
  Row* r = currentRow();
  if (!r || state_ == DataSetState::Insert) return {};
  return Bookmark{r->id};
}

bool DataSet::BookmarkValid(const Bookmark& b) const {
  if (!b.valid() || !Active()) return false;
  for (Row* r : view_)
    if (r->id == b.id) return true;
  return false;
}

void DataSet::GotoBookmark(const Bookmark& b) {
  checkActive();
  CheckBrowseMode();
  int idx = -1;
  for (size_t i = 0; i < view_.size(); ++i)
    if (view_[i]->id == b.id) idx = static_cast<int>(i);
  if (idx < 0 || !b.valid()) throw DatabaseError(named(Name, "Record not found"));
  if (BeforeScroll) BeforeScroll(*this);
  eof_ = bof_ = false;
  moveTo(idx, true);
}

int DataSet::CompareBookmarks(const Bookmark& a, const Bookmark& b) const {
  int ia = -1, ib = -1;
  for (size_t i = 0; i < view_.size(); ++i) {
    if (view_[i]->id == a.id) ia = static_cast<int>(i);
    if (view_[i]->id == b.id) ib = static_cast<int>(i);
  }
  return ia < ib ? -1 : ia > ib ? 1 : 0;
}

int DataSet::findRow(const std::vector<Field*>& fs, const std::vector<Variant>& values, LocateOptions opt) {
  if (values.size() != fs.size())
    throw DatabaseError(named(Name, "Locate needs one value for each key field"));
  bool calc = false;
  for (Field* f : fs)
    if (f->IsCalculated()) calc = true;
  for (size_t i = 0; i < view_.size(); ++i) {
    Row& r = *view_[i];
    if (calc) ensureCalc(r);
    bool ok = true;
    for (size_t k = 0; k < fs.size() && ok; ++k)
      ok = keyMatches(r.values[static_cast<size_t>(fs[k]->index_)], values[k], fs[k]->type_, opt);
    if (ok) return static_cast<int>(i);
  }
  return -1;
}

bool DataSet::Locate(const std::string& keyFields, const std::vector<Variant>& values, LocateOptions options) {
  checkActive();
  CheckBrowseMode();
  if (CheckStale()) rebuildView(true);
  std::vector<Field*> fs = fieldList(keyFields);
  int idx = findRow(fs, values, options);
  if (idx < 0) return false;
  if (BeforeScroll) BeforeScroll(*this);
  eof_ = bof_ = false;
  moveTo(idx, true);
  return true;
}

Variant DataSet::Lookup(const std::string& keyFields, const std::vector<Variant>& values,
                        const std::string& resultField) {
  checkActive();
  if (state_ == DataSetState::Browse && CheckStale()) rebuildView(true);
  std::vector<Field*> fs = fieldList(keyFields);
  Field& result = FieldByName(resultField);
  int idx = findRow(fs, values, 0);
  if (idx < 0) return Variant::null();
  Row& r = *view_[static_cast<size_t>(idx)];
  if (result.IsCalculated()) ensureCalc(r);
  return r.values[static_cast<size_t>(result.index_)];
}

// --- editing

bool DataSet::CanModify() const { return Active() && !ReadOnly && KindCanModify(); }

void DataSet::UpdateRecord() {
  if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
    throw DatabaseError(named(Name, "Dataset not in edit or insert mode"));
  // Frozen controls may stand on another row than the data set.
  if (disableCount_ > 0 || sources_.empty()) return;
  auto sources = sources_;
  for (DataSource* s : sources) s->notify(DataSource::Event::UpdateData, nullptr, 0);
}

void DataSet::CheckBrowseMode() {
  checkActive();
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
    UpdateRecord();  // text typed into a new row makes it one to keep
    if (modified_)
      Post();
    else
      Cancel();
  }
}

void DataSet::Edit() {
  checkActive();
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) return;
  if (view_.empty()) {
    Insert();
    return;
  }
  if (!CanModify()) throw DatabaseError(named(Name, "Cannot modify a read-only dataset"));
  if (BeforeEdit) BeforeEdit(*this);
  CheckStale();  // edit the row as the file holds it now
  if (view_.empty()) {
    Insert();
    return;
  }
  Row* r = currentRow();
  editBuf_ = r->values;
  newEdit_ = false;
  modified_ = false;
  setState(DataSetState::Edit);
  if (AfterEdit) AfterEdit(*this);
}

void DataSet::Insert() { beginInsert(false); }

void DataSet::Append() { beginInsert(true); }

void DataSet::beginInsert(bool atEnd) {
  checkActive();
  CheckBrowseMode();
  if (!CanModify()) throw DatabaseError(named(Name, "Cannot modify a read-only dataset"));
  if (BeforeInsert) BeforeInsert(*this);
  if (BeforeScroll) BeforeScroll(*this);
  insertPos_ = atEnd ? -2 : (pos_ < 0 ? 0 : pos_);
  editBuf_ = newRecordValues();
  newEdit_ = true;
  setState(DataSetState::Insert);
  try {
    InitNewRow();
    computeCalc(editBuf_);
    if (OnNewRecord) OnNewRecord(*this);
  } catch (...) {
    editBuf_.clear();
    setState(DataSetState::Browse);
    throw;
  }
  modified_ = false;
  eof_ = atEnd;
  bof_ = false;
  notify(0);
  if (AfterInsert) AfterInsert(*this);
  if (AfterScroll) AfterScroll(*this);
}

void DataSet::placeInView(Row* r, int pos) {
  auto it = std::find(view_.begin(), view_.end(), r);
  if (it != view_.end()) view_.erase(it);
  bool visible = r->status != UpdateStatus::Deleted && InRange(*r) && (!filtered_ || passes(*r));
  if (!visible) {
    // The cursor stands on the row that followed, which a move forward
    // then reaches first.
    onSuccessor_ = pos < static_cast<int>(view_.size());
    pos_ = std::min(pos, static_cast<int>(view_.size()) - 1);
    return;
  }
  if (!indexList_.empty()) {
    auto at = std::upper_bound(view_.begin(), view_.end(), r, [&](const Row* a, const Row* b) { return sortLess(a, b); });
    pos_ = static_cast<int>(at - view_.begin());
    view_.insert(at, r);
    return;
  }
  pos = std::clamp(pos, 0, static_cast<int>(view_.size()));
  view_.insert(view_.begin() + pos, r);
  pos_ = pos;
}

void DataSet::Post() {
  checkActive();
  if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;
  UpdateRecord();
  if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;
  if (BeforePost) BeforePost(*this);
  for (auto& f : fields_)
    if (f->kind_ == FieldKind::Data && f->Required && editBuf_[static_cast<size_t>(f->index_)].isNull())
      throw DatabaseError(named(Name, "Field '" + f->DisplayLabel() + "' must have a value"));
  for (auto& f : fields_)
    if (f->IsCalculated()) editBuf_[static_cast<size_t>(f->index_)] = Variant::null();
  Row* posted = nullptr;
  int viewPos = pos_;
  if (state_ == DataSetState::Edit) {
    Row* r = currentRow();
    if (TracksChanges()) {
      if (r->status == UpdateStatus::Unmodified) {
        r->old = r->values;
        r->status = UpdateStatus::Modified;
      }
      r->values = std::move(editBuf_);
    } else {
      Record saved = r->values;
      r->old = saved;
      r->values = editBuf_;
      try {
        ApplyContext ctx(*this, *r);
        InternalPost(*r, false, nullptr);
      } catch (...) {
        r->values = std::move(saved);
        r->old.clear();
        throw;
      }
      r->old.clear();
    }
    posted = r;
  } else {
    Row* row = newRow();
    row->values = editBuf_;
    bool append = insertPos_ == -2 || insertPos_ >= static_cast<int>(view_.size());
    Row* before = append ? nullptr : view_[static_cast<size_t>(insertPos_)];
    if (TracksChanges()) {
      row->status = UpdateStatus::Inserted;
    } else {
      row->status = UpdateStatus::Inserted;
      try {
        ApplyContext ctx(*this, *row);
        InternalPost(*row, true, before);
      } catch (...) {
        row->values.clear();  // never joins the rows
        throw;
      }
      row->status = UpdateStatus::Unmodified;
    }
    auto at = before ? std::find(rows_.begin(), rows_.end(), before) : rows_.end();
    posted = row;
    rows_.insert(at, row);
    viewPos = append ? static_cast<int>(view_.size()) : insertPos_;
  }
  editBuf_.clear();
  modified_ = false;
  state_ = DataSetState::Browse;
  placeInView(posted, viewPos);
  if (!TracksChanges()) InternalAfterWrite();
  ++calcGen_;
  eof_ = bof_ = view_.empty();
  if (Row* r = currentRow()) {
    computeCalc(r->values);
    r->calcGen = calcGen_;
  }
  notify(2);
  notify(0);
  if (AfterPost) AfterPost(*this);
}

void DataSet::Cancel() {
  if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;
  if (BeforeCancel) BeforeCancel(*this);
  editBuf_.clear();
  modified_ = false;
  setState(DataSetState::Browse);
  eof_ = bof_ = view_.empty();
  if (Row* r = currentRow()) computeCalc(r->values);
  notify(0);
  if (AfterCancel) AfterCancel(*this);
}

void DataSet::dropRow(Row* r) {
  auto it = std::find(view_.begin(), view_.end(), r);
  if (it != view_.end()) view_.erase(it);
  rows_.erase(std::remove(rows_.begin(), rows_.end(), r), rows_.end());
  r->values.clear();
  r->old.clear();
}

void DataSet::Delete() {
  checkActive();
  if (state_ == DataSetState::Insert) {
    Cancel();
    return;
  }
  if (view_.empty()) throw DatabaseError(named(Name, "Cannot perform this operation on an empty dataset"));
  if (!CanModify()) throw DatabaseError(named(Name, "Cannot modify a read-only dataset"));
  if (BeforeDelete) BeforeDelete(*this);
  if (BeforeScroll) BeforeScroll(*this);
  if (state_ == DataSetState::Edit) {
    editBuf_.clear();
    modified_ = false;
    state_ = DataSetState::Browse;
  }
  Row* r = currentRow();
  int at = pos_;
  if (TracksChanges()) {
    if (r->status == UpdateStatus::Inserted) {
      dropRow(r);
    } else {
      if (r->status == UpdateStatus::Unmodified) r->old = r->values;
      r->status = UpdateStatus::Deleted;
      view_.erase(view_.begin() + at);
    }
  } else {
    {
      ApplyContext ctx(*this, *r);
      InternalDelete(*r);
    }
    dropRow(r);
  }
  pos_ = std::min(at, static_cast<int>(view_.size()) - 1);
  if (!TracksChanges()) InternalAfterWrite();
  eof_ = bof_ = view_.empty();
  if (Row* c = currentRow()) computeCalc(c->values);
  notify(2);
  notify(0);
  if (AfterDelete) AfterDelete(*this);
  if (AfterScroll) AfterScroll(*this);
}

// --- filter and order

void DataSet::SetFilter(const std::string& text) {
  if (text == filterText_ && (text.empty() || filter_->expr)) return;
  std::unique_ptr<detail::FilterExpr> e;
  if (!text.empty()) {
    e = std::make_unique<detail::FilterExpr>(text);
    if (Active()) e->bind(*this);
  }
  if (Active() && filtered_) CheckBrowseMode();
  filterText_ = text;
  filter_->expr = std::move(e);
  if (Active() && filtered_) {
    rebuildView(false);
    moveTo(pos_, false);
    notify(0);
    if (AfterScroll) AfterScroll(*this);
  }
}

void DataSet::SetFiltered(bool on) {
  if (on == filtered_) return;
  if (Active()) {
    CheckBrowseMode();
    if (on && filter_->expr) filter_->expr->bind(*this);
  }
  filtered_ = on;
  if (Active()) {
    rebuildView(false);
    moveTo(pos_, false);
    notify(0);
    if (AfterScroll) AfterScroll(*this);
  }
}

void DataSet::SetIndexFieldNames(const std::string& names) {
  if (Active()) {
    CheckBrowseMode();
    indexList_ = names.empty() ? std::vector<Field*>{} : fieldList(names);
    indexFields_ = names;
    rebuildView(true);
    moveTo(pos_, false);
    notify(0);
  } else {
    indexFields_ = names;
  }
}

// --- cached updates

void DataSet::SetCachedUpdates(bool on) {
  if (on == cached_) return;
  if (Active() && !on) CancelUpdates();
  cached_ = on;
}

void DataSet::SetUpdateObject(UpdateObject* u) {
  updateObject_ = u;
  if (u) u->SetDataSet(this);
}

bool DataSet::UpdatesPending() const {
  for (auto& r : rows_)
    if (r->status != UpdateStatus::Unmodified) return true;
  return false;
}

UpdateStatus DataSet::GetUpdateStatus() const {
  Row* r = currentRow();
  return r ? r->status : UpdateStatus::Unmodified;
}

void DataSet::InternalApply(Row&, UpdateKind) {
  throw DatabaseError(named(Name, "No update object to apply the cached updates"));
}

bool DataSet::applyOne(Row& row, UpdateKind kind) {
  struct Guard {
    DataSet& ds;
    const Record* temp;
    Row* apply;
    ~Guard() {
      ds.applyRow_ = apply;
      ds.tempBuf_ = temp;
    }
  } guard{*this, tempBuf_, applyRow_};
  for (;;) {
    UpdateAction action = UpdateAction::Fail;
    applyRow_ = &row;
    tempBuf_ = &row.values;
    try {
      if (OnUpdateRecord) {
        OnUpdateRecord(*this, kind, action);
        if (action == UpdateAction::Fail) throw DatabaseError("Update failed");
      } else if (updateObject_) {
        updateObject_->Apply(kind);
        action = UpdateAction::Applied;
      } else {
        InternalApply(row, kind);
        action = UpdateAction::Applied;
      }
    } catch (const Abort&) {
      throw;
    } catch (const std::exception& e) {
      action = UpdateAction::Fail;
      if (OnUpdateError) OnUpdateError(*this, e, kind, action);
      if (action == UpdateAction::Fail) throw;
    }
    switch (action) {
      case UpdateAction::Applied: return true;
      case UpdateAction::Skip: return false;
      case UpdateAction::Retry: continue;
      case UpdateAction::Abort: throw Abort();
      case UpdateAction::Fail: throw DatabaseError("Update failed");
    }
  }
}

void DataSet::ApplyUpdates() {
  checkActive();
  CheckBrowseMode();
  std::vector<Row*> pending;
  for (Row* r : rows_)
    if (r->status != UpdateStatus::Unmodified) pending.push_back(r);
  for (Row* r : pending) {
    UpdateKind kind = r->status == UpdateStatus::Modified   ? UpdateKind::Modify
                      : r->status == UpdateStatus::Inserted ? UpdateKind::Insert
                                                            : UpdateKind::Delete;
    if (!applyOne(*r, kind)) continue;
    // An applied change leaves the cache at once, so a later failure and a
    // second ApplyUpdates never write it twice.
    if (r->status == UpdateStatus::Deleted) {
      dropRow(r);
    } else {
      r->status = UpdateStatus::Unmodified;
      r->old.clear();
    }
  }
  if (pos_ >= static_cast<int>(view_.size())) pos_ = static_cast<int>(view_.size()) - 1;
  notify(0);
}

void DataSet::CommitUpdates() {
  checkActive();
  std::vector<Row*> gone;
  for (Row* r : rows_) {
    if (r->status == UpdateStatus::Deleted)
      gone.push_back(r);
    else {
      r->status = UpdateStatus::Unmodified;
      r->old.clear();
    }
  }
  for (Row* r : gone) dropRow(r);
}

void DataSet::revertRow(Row* r) {
  switch (r->status) {
    case UpdateStatus::Unmodified: return;
    case UpdateStatus::Inserted: dropRow(r); return;
    case UpdateStatus::Modified:
    case UpdateStatus::Deleted:
      r->values = std::move(r->old);
      r->old.clear();
      r->status = UpdateStatus::Unmodified;
      return;
  }
}

void DataSet::CancelUpdates() {
  checkActive();
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) Cancel();
  std::vector<Row*> changed;
  for (Row* r : rows_)
    if (r->status != UpdateStatus::Unmodified) changed.push_back(r);
  for (Row* r : changed) revertRow(r);
  rebuildView(true);
  moveTo(pos_, false);
  notify(0);
}

void DataSet::RevertRecord() {
  checkActive();
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) Cancel();
  Row* r = currentRow();
  if (!r || r->status == UpdateStatus::Unmodified) return;
  int at = pos_;
  revertRow(r);
  rebuildView(true);
  if (std::find(view_.begin(), view_.end(), r) == view_.end())
    pos_ = view_.empty() ? -1 : std::clamp(at, 0, static_cast<int>(view_.size()) - 1);
  moveTo(pos_, false);
  notify(0);
}

// --- rows for grids

int DataSet::InsertRow() const {
  if (state_ != DataSetState::Insert) return -1;
  if (insertPos_ == -2 || insertPos_ > static_cast<int>(view_.size())) return static_cast<int>(view_.size());
  return insertPos_;
}

// Rows of the view are read as they are stored: while a new row is being
// inserted before the current row, the current row is still its own (the
// new row is read through the fields). Handlers that run meanwhile
// (OnGetText, OnCalcFields) see the row read, its old values included.
Variant DataSet::RowValue(int row, const Field& f) {
  if (row < 0 || row >= static_cast<int>(view_.size())) return Variant::null();
  if (row == pos_ && state_ == DataSetState::Edit) return editBuf_[static_cast<size_t>(f.index_)];
  Row& r = *view_[static_cast<size_t>(row)];
  if (f.IsCalculated()) {
    ApplyContext ctx(*this, r);
    ensureCalc(r);
  }
  return r.values[static_cast<size_t>(f.index_)];
}

std::string DataSet::RowDisplayText(int row, Field& f) {
  if (row < 0 || row >= static_cast<int>(view_.size())) return {};
  if (row == pos_ && state_ == DataSetState::Edit) return f.DisplayText();
  Row& r = *view_[static_cast<size_t>(row)];
  ApplyContext ctx(*this, r);
  if (f.IsCalculated()) ensureCalc(r);
  return f.DisplayText();
}

}  // namespace rt::data
