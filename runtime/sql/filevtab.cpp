#include "runtime/sql/filevtab.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "runtime/sql/functions.h"
#include "runtime/sql/translator.h"
#include "runtime/text/strings.h"

namespace rt::sql::detail {

using tables::FieldDef;
using tables::FieldType;
using tables::Record;
using tables::Table;
using tables::Value;

namespace {

std::string valueText(sqlite3_value* v) {
  const unsigned char* p = sqlite3_value_text(v);
  return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_value_bytes(v))) : std::string();
}

// A value of SQLite as a field of the given type; nullopt when it does not fit.
std::optional<Value> fieldValue(sqlite3_value* v, FieldType t) {
  const int st = sqlite3_value_type(v);
  if (st == SQLITE_NULL) return Value::null();
  auto number = [&]() -> std::optional<double> {
    if (st == SQLITE_INTEGER) return static_cast<double>(sqlite3_value_int64(v));
    if (st == SQLITE_FLOAT) return sqlite3_value_double(v);
    std::string s = valueText(v);
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return std::nullopt;
    char* end = nullptr;
    double d = std::strtod(s.c_str() + b, &end);
    while (end && *end == ' ') ++end;
    if (!end || *end) return std::nullopt;
    return d;
  };
  switch (tables::valueKindOf(t)) {
    case tables::ValueKind::String:
      if (st == SQLITE_FLOAT) return Value::string(castNumberText(sqlite3_value_double(v)));
      return Value::string(valueText(v));
    case tables::ValueKind::Float: {
      auto d = number();
      if (!d) return std::nullopt;
      return Value::real(*d);
    }
    case tables::ValueKind::Integer: {
      if (st == SQLITE_INTEGER) return Value::integer(sqlite3_value_int64(v));
      auto d = number();
      if (!d || !std::isfinite(*d)) return std::nullopt;
      return Value::integer(static_cast<int64_t>(std::llround(*d)));
    }
    case tables::ValueKind::Logical: {
      if (st == SQLITE_TEXT) {
        std::string s = text::toUpper(valueText(v));
        if (s == "TRUE" || s == "T" || s == "1") return Value::logical(true);
        if (s == "FALSE" || s == "F" || s == "0") return Value::logical(false);
        return std::nullopt;
      }
      auto d = number();
      if (!d) return std::nullopt;
      return Value::logical(*d != 0);
    }
    case tables::ValueKind::Date: {
      if (st == SQLITE_TEXT) {
        auto d = parseDateText(valueText(v));
        if (!d) return std::nullopt;
        return Value::date(*d);
      }
      auto d = number();
      if (!d) return std::nullopt;
      return Value::date(static_cast<int32_t>(std::floor(*d)));
    }
    case tables::ValueKind::Time: {
      auto d = number();
      if (!d) return std::nullopt;
      return Value::time(static_cast<int32_t>(*d));
    }
    case tables::ValueKind::DateTime: {
      auto d = number();
      if (!d) return std::nullopt;
      return Value::dateTime(*d);
    }
    case tables::ValueKind::Bytes: {
      const void* p = sqlite3_value_blob(v);
      return Value::bytes(p ? std::string(static_cast<const char*>(p), static_cast<size_t>(sqlite3_value_bytes(v)))
                            : std::string());
    }
    default: return std::nullopt;
  }
}

void resultValue(sqlite3_context* ctx, const Value& v) {
  switch (v.kind()) {
    case tables::ValueKind::Null: sqlite3_result_null(ctx); break;
    case tables::ValueKind::String:
      sqlite3_result_text(ctx, v.asString().data(), static_cast<int>(v.asString().size()), SQLITE_TRANSIENT);
      break;
    case tables::ValueKind::Float: sqlite3_result_double(ctx, v.asFloat()); break;
    case tables::ValueKind::Integer: sqlite3_result_int64(ctx, v.asInteger()); break;
    case tables::ValueKind::Logical: sqlite3_result_int(ctx, v.asLogical() ? 1 : 0); break;
    case tables::ValueKind::Date: sqlite3_result_int(ctx, v.asDate()); break;
    case tables::ValueKind::Time: sqlite3_result_int(ctx, v.asTime()); break;
    case tables::ValueKind::DateTime: sqlite3_result_double(ctx, v.asDateTime()); break;
    case tables::ValueKind::Bytes:
      sqlite3_result_blob(ctx, v.asBytes().data(), static_cast<int>(v.asBytes().size()), SQLITE_TRANSIENT);
      break;
  }
}

struct VTab {
  sqlite3_vtab base{};
  FileTableHost* host = nullptr;
  TableEntry* entry = nullptr;
};
// A condition on a column that the scan checks itself, so that rows it
// fails are never decoded further nor handed to SQLite (which checks
// every condition again on the rows it gets).
struct Term {
  size_t field = 0;
  int op = 0;
  sqlite3_value* value = nullptr;  // the right side (none for IS NULL)
  // The right side as compare() reads it for every row: its SQLite type
  // and its number or text.
  int type = SQLITE_NULL;
  double real = 0;
  int64_t integer = 0;
  std::string_view text;
  void take(sqlite3_value* v) {
    value = v;
    type = sqlite3_value_type(v);
    if (type == SQLITE_INTEGER) integer = sqlite3_value_int64(v);
    if (type == SQLITE_FLOAT) real = sqlite3_value_double(v);
    if (type == SQLITE_TEXT)
      text = std::string_view(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                              static_cast<size_t>(sqlite3_value_bytes(v)));
  }
};
struct Cursor {
  sqlite3_vtab_cursor base{};
  std::unique_ptr<tables::RowCursor> rows;
  std::vector<Term> terms;
  bool eof = true;
  ~Cursor() { clearTerms(); }
  void clearTerms() {
    for (Term& t : terms) sqlite3_value_free(t.value);
    terms.clear();
  }
};

std::unique_ptr<tables::RowCursor> picked(VTab& vt, Table& t, const std::vector<Term>& terms, const tables::FieldSet& wanted);
void advance(Cursor& c);
bool passes(Cursor& c);
constexpr int kUnknown = 2;
int compare(const Value& v, const Term& rhs);
int compareIntReal(int64_t i, double r);

int setError(sqlite3_vtab* vt, const std::string& msg) {
  sqlite3_free(vt->zErrMsg);
  vt->zErrMsg = sqlite3_mprintf("%s", msg.c_str());
  return SQLITE_ERROR;
}

int xConnect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out, char** err) {
  auto* host = static_cast<FileTableHost*>(aux);
  if (argc < 4) {
    *err = sqlite3_mprintf("rtfile needs a table id");
    return SQLITE_ERROR;
  }
  TableEntry* entry = host->entryOf(std::atoi(argv[3]));
  if (!entry) {
    *err = sqlite3_mprintf("rtfile: no such table");
    return SQLITE_ERROR;
  }
  std::string cols;
  for (const FieldDef& f : entry->fields)
    cols += (cols.empty() ? "" : ", ") + quoteIdent(f.name) + " " + affinity(f.type);
  int rc = sqlite3_declare_vtab(db, ("CREATE TABLE x(" + cols + ")").c_str());
  if (rc != SQLITE_OK) return rc;
  auto* vt = new VTab;
  vt->host = host;
  vt->entry = entry;
  *out = &vt->base;
  return SQLITE_OK;
}
int xDisconnect(sqlite3_vtab* vt) {
  delete reinterpret_cast<VTab*>(vt);
  return SQLITE_OK;
}

bool checkedOp(int op) {
  switch (op) {
    case SQLITE_INDEX_CONSTRAINT_EQ:
    case SQLITE_INDEX_CONSTRAINT_GT:
    case SQLITE_INDEX_CONSTRAINT_LE:
    case SQLITE_INDEX_CONSTRAINT_LT:
    case SQLITE_INDEX_CONSTRAINT_GE:
    case SQLITE_INDEX_CONSTRAINT_ISNULL:
    case SQLITE_INDEX_CONSTRAINT_ISNOTNULL: return true;
    default: return false;
  }
}

// Every plan reads the whole file once; the conditions the scan checks
// itself and the columns SQLite reads go to xFilter in idxStr: the mask
// of columns used (as SQLite gives it), then each condition's column and
// operator. A plan reads the same file whatever it uses, so its cost is
// the same: the planner never scans it twice (an OR as two scans) nor
// puts it inside a join's loop by choice.
int xBestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
  std::string plan = std::to_string(static_cast<unsigned long long>(info->colUsed));
  int argv = 0, terms = 0;
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& c = info->aConstraint[i];
    if (!c.usable || c.iColumn < 0 || !checkedOp(c.op)) continue;
    // An IN list would be handed over one value at a time, a scan each.
    if (c.op == SQLITE_INDEX_CONSTRAINT_EQ && sqlite3_vtab_in(info, i, -1)) continue;
    const char* coll = sqlite3_vtab_collation(info, i);
    if (coll && sqlite3_stricmp(coll, "BINARY") != 0) continue;
    plan += " " + std::to_string(c.iColumn) + ":" + std::to_string(c.op);
    if (c.op != SQLITE_INDEX_CONSTRAINT_ISNULL && c.op != SQLITE_INDEX_CONSTRAINT_ISNOTNULL)
      info->aConstraintUsage[i].argvIndex = ++argv;
    info->aConstraintUsage[i].omit = 0;
    ++terms;
  }
  info->idxStr = sqlite3_mprintf("%s", plan.c_str());
  info->needToFreeIdxStr = 1;
  info->estimatedCost = 1e6 - terms;
  info->estimatedRows = std::max<sqlite3_int64>(1, 1000000 >> std::min(20, 3 * terms));
  return SQLITE_OK;
}
int xOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
  *out = &(new Cursor)->base;
  return SQLITE_OK;
}
int xClose(sqlite3_vtab_cursor* c) {
  delete reinterpret_cast<Cursor*>(c);
  return SQLITE_OK;
}

// The table a virtual table reads: the statement's handle for the table
// it writes, else the entry's own.
Table* source(VTab* vt) {
  const StatementWrites& w = vt->host->statementWrites();
  if (w.entry == vt->entry) return w.table;
  return vt->entry->reader.get();
}

int xFilter(sqlite3_vtab_cursor* cur, int, const char* idxStr, int argc, sqlite3_value** argv) {
  auto* c = reinterpret_cast<Cursor*>(cur);
  auto* vt = reinterpret_cast<VTab*>(cur->pVtab);
  c->rows.reset();
  c->clearTerms();
  c->eof = true;
  Table* t = source(vt);
  if (!t) return setError(cur->pVtab, "the table is not open");
  const size_t n = vt->entry->fields.size();
  // The columns to decode: those SQLite reads and those of the terms.
  tables::FieldSet wanted(n, false);
  const char* p = idxStr ? idxStr : "";
  char* end = nullptr;
  const unsigned long long mask = std::strtoull(p, &end, 10);
  for (size_t f = 0; f < n; ++f) wanted[f] = (mask >> std::min<size_t>(f, 63)) & 1;
  int arg = 0;
  bool none = false;  // a comparison with null: no row passes
  for (p = end; p && *p == ' ';) {
    Term term;
    term.field = static_cast<size_t>(std::strtoul(p + 1, &end, 10));
    term.op = static_cast<int>(std::strtol(end + 1, &end, 10));
    p = end;
    if (term.field >= n) continue;
    wanted[term.field] = true;
    if (term.op != SQLITE_INDEX_CONSTRAINT_ISNULL && term.op != SQLITE_INDEX_CONSTRAINT_ISNOTNULL) {
      if (arg >= argc) continue;
      sqlite3_value* v = argv[arg++];
      if (sqlite3_value_type(v) == SQLITE_NULL) none = true;
      sqlite3_value* dup = sqlite3_value_dup(v);
      if (!dup) return SQLITE_NOMEM;
      term.take(dup);
    }
    c->terms.push_back(term);
  }
  try {
    if (none) return SQLITE_OK;
    c->rows = picked(*vt, *t, c->terms, wanted);
    if (!c->rows) c->rows = t->rows(wanted);
    c->eof = false;
    advance(*c);
  } catch (const std::exception& ex) {
    c->eof = true;
    vt->host->readFailed(ex.what());
    return setError(cur->pVtab, ex.what());
  }
  return SQLITE_OK;
}

// The rows of given indexes, read one by one.
class PickedRows : public tables::RowCursor {
 public:
  PickedRows(Table& t, std::vector<int64_t> rows, tables::FieldSet wanted)
      : t_(t), rows_(std::move(rows)), wanted_(std::move(wanted)) {}
  bool next() override {
    if (at_ >= rows_.size()) return false;
    row_ = t_.readSelected(rows_[at_++], wanted_);
    return true;
  }
  int64_t index() const override { return rows_[at_ - 1]; }
  const Value& value(std::size_t field) override { return field < row_.size() ? row_[field] : null_; }

 private:
  Table& t_;
  std::vector<int64_t> rows_;
  tables::FieldSet wanted_;
  size_t at_ = 0;
  Record row_;
  const Value null_;
};

// The rows of the written table that its `=` terms can pass, found in its
// copy (by the indexes on their columns that the statement's terms made)
// when the copy holds the rows as the statement started and the terms'
// fields, and they compare as the scan does (numbers with numbers, texts
// with texts); none when the whole file is to be read.
std::unique_ptr<tables::RowCursor> picked(VTab& vt, Table& t, const std::vector<Term>& terms,
                                                 const tables::FieldSet& wanted) {
  const StatementWrites& w = vt.host->statementWrites();
  TableEntry& e = *vt.entry;
  if (w.entry != &e || !w.copyAtStart || !e.cached) return nullptr;
  std::vector<std::pair<std::size_t, sqlite3_value*>> eqs;
  for (const Term& term : terms) {
    if (term.op != SQLITE_INDEX_CONSTRAINT_EQ || term.field >= e.copyFields.size() || !e.copyFields[term.field])
      continue;
    const int type = sqlite3_value_type(term.value);
    const tables::ValueKind kind = tables::valueKindOf(e.fields[term.field].type);
    const bool text = kind == tables::ValueKind::String;
    const bool number = !text && kind != tables::ValueKind::Bytes && kind != tables::ValueKind::Null;
    if ((text && type == SQLITE_TEXT) || (number && (type == SQLITE_INTEGER || type == SQLITE_FLOAT))) {
      eqs.emplace_back(term.field, term.value);
    }
  }
  if (eqs.empty()) return nullptr;
  std::optional<std::vector<int64_t>> rows = vt.host->tableCopies().rowsHolding(e, eqs);
  if (!rows) return nullptr;
  return std::make_unique<PickedRows>(t, std::move(*rows), wanted);
}

// Moves to the next row that passes the terms.
void advance(Cursor& c) {
  while (c.rows->next())
    if (passes(c)) return;
  c.eof = true;
}

bool passes(Cursor& c) {
  for (const Term& t : c.terms) {
    const Value& v = c.rows->value(t.field);
    if (t.op == SQLITE_INDEX_CONSTRAINT_ISNULL) {
      if (!v.isNull()) return false;
      continue;
    }
    if (t.op == SQLITE_INDEX_CONSTRAINT_ISNOTNULL) {
      if (v.isNull()) return false;
      continue;
    }
    if (v.isNull()) return false;
    const int cmp = compare(v, t);
    if (cmp == kUnknown) continue;  // SQLite decides
    bool ok = false;
    switch (t.op) {
      case SQLITE_INDEX_CONSTRAINT_EQ: ok = cmp == 0; break;
      case SQLITE_INDEX_CONSTRAINT_GT: ok = cmp > 0; break;
      case SQLITE_INDEX_CONSTRAINT_LE: ok = cmp <= 0; break;
      case SQLITE_INDEX_CONSTRAINT_LT: ok = cmp < 0; break;
      case SQLITE_INDEX_CONSTRAINT_GE: ok = cmp >= 0; break;
      default: ok = true;
    }
    if (!ok) return false;
  }
  return true;
}

// A value of the file against a value of SQLite, as SQLite compares them
// where both are numbers or both texts (binary); kUnknown otherwise.
int compare(const Value& v, const Term& rhs) {
  const int type = rhs.type;
  switch (v.kind()) {
    case tables::ValueKind::String: {
      if (type != SQLITE_TEXT) return kUnknown;
      const std::string& a = v.asString();
      const char* b = rhs.text.data();
      const size_t bn = rhs.text.size();
      const int r = std::memcmp(a.data(), b, std::min(a.size(), bn));
      if (r != 0) return r < 0 ? -1 : 1;
      return a.size() < bn ? -1 : a.size() > bn ? 1 : 0;
    }
    case tables::ValueKind::Float:
    case tables::ValueKind::DateTime: {
      const double a = v.kind() == tables::ValueKind::Float ? v.asFloat() : v.asDateTime();
      if (type == SQLITE_FLOAT) {
        const double b = rhs.real;
        return a < b ? -1 : a > b ? 1 : a == b ? 0 : kUnknown;
      }
      if (type == SQLITE_INTEGER) {
        const int r = compareIntReal(rhs.integer, a);
        return r == kUnknown ? r : -r;
      }
      return kUnknown;
    }
    case tables::ValueKind::Integer:
    case tables::ValueKind::Logical:
    case tables::ValueKind::Date:
    case tables::ValueKind::Time: {
      const int64_t a = v.kind() == tables::ValueKind::Integer ? v.asInteger()
                        : v.kind() == tables::ValueKind::Logical ? (v.asLogical() ? 1 : 0)
                        : v.kind() == tables::ValueKind::Date  ? v.asDate()
                                                                : v.asTime();
      if (type == SQLITE_INTEGER) {
        const int64_t b = rhs.integer;
        return a < b ? -1 : a > b ? 1 : 0;
      }
      if (type == SQLITE_FLOAT) return compareIntReal(a, rhs.real);
      return kUnknown;
    }
    default: return kUnknown;
  }
}

// A whole number against a real, exactly (as SQLite compares them).
int compareIntReal(int64_t i, double r) {
  if (std::isnan(r)) return kUnknown;
  if (r < -9223372036854775808.0) return 1;
  if (r >= 9223372036854775808.0) return -1;
  const int64_t y = static_cast<int64_t>(r);
  if (i < y) return -1;
  if (i > y) return 1;
  const double s = static_cast<double>(i);
  return s < r ? -1 : s > r ? 1 : 0;
}

int xNext(sqlite3_vtab_cursor* cur) {
  auto* c = reinterpret_cast<Cursor*>(cur);
  try {
    advance(*c);
  } catch (const std::exception& ex) {
    c->eof = true;
    reinterpret_cast<VTab*>(cur->pVtab)->host->readFailed(ex.what());
    return setError(cur->pVtab, ex.what());
  }
  return SQLITE_OK;
}
int xEof(sqlite3_vtab_cursor* cur) { return reinterpret_cast<Cursor*>(cur)->eof; }
int xColumn(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int i) {
  auto* c = reinterpret_cast<Cursor*>(cur);
  // A column an UPDATE leaves as it is: xUpdate keeps the row's bytes.
  if (sqlite3_vtab_nochange(ctx)) return SQLITE_OK;
  try {
    resultValue(ctx, c->rows->value(static_cast<size_t>(i)));
  } catch (const std::exception& ex) {
    reinterpret_cast<VTab*>(cur->pVtab)->host->readFailed(ex.what());
    sqlite3_result_error(ctx, ex.what(), -1);
    return SQLITE_ERROR;
  }
  return SQLITE_OK;
}
int xRowid(sqlite3_vtab_cursor* cur, sqlite3_int64* id) {
  *id = static_cast<sqlite3_int64>(reinterpret_cast<Cursor*>(cur)->rows->index());
  return SQLITE_OK;
}

// A row just updated by the statement's writes, counted, and noted for the
// copy while it follows the statement.
void noteUpdate(StatementWrites& sw, int64_t row, tables::FieldSet keep) {
  if (sw.changes.mirror) {
    std::optional<Record> stored = sw.writes->stored(sw.entry->copyFields);
    if (!stored) sw.changes.mirror = false;
    else sw.changes.updated.push_back({row, std::move(*stored), std::move(keep)});
  }
  ++sw.changed;
}

// Row ids are the row numbers when the statement read the table (its
// writes name rows so); appended rows follow them.
int xUpdate(sqlite3_vtab* base, int argc, sqlite3_value** argv, sqlite3_int64* rowid) {
  auto* vt = reinterpret_cast<VTab*>(base);
  StatementWrites& sw = vt->host->statementWrites();
  Table* t = sw.entry == vt->entry ? sw.table : nullptr;
  tables::TableWrites* w = t ? sw.writes.get() : nullptr;
  if (!w) return setError(base, "the table is not open for writing");
  const auto& fields = vt->entry->fields;
  TableChanges& changes = sw.changes;
  try {
    if (argc == 1) {
      const int64_t row = sqlite3_value_int64(argv[0]);
      w->removeRow(row);
      if (changes.mirror) changes.removed.push_back(row);
      ++sw.changed;
      return SQLITE_OK;
    }
    Record r;
    r.reserve(fields.size());
    tables::FieldSet keep;
    for (size_t i = 0; i < fields.size(); ++i) {
      sqlite3_value* v = argv[i + 2];
      if (sqlite3_value_nochange(v)) {
        keep.resize(fields.size(), false);
        keep[i] = true;
        r.emplace_back();
        continue;
      }
      auto value = fieldValue(v, fields[i].type);
      if (!value)
        return setError(base, "Cannot store '" + valueText(v) + "' in field " + fields[i].name + " (" +
                                  tables::fieldTypeName(fields[i].type, t->format()) + ")");
      r.push_back(*value);
    }
    if (sqlite3_value_type(argv[0]) != SQLITE_NULL) {
      const int64_t row = sqlite3_value_int64(argv[0]);
      if (sqlite3_value_int64(argv[1]) != row) return setError(base, "row ids cannot be changed");
      w->updateKeeping(row, r, keep);
      noteUpdate(sw, row, std::move(keep));
      return SQLITE_OK;
    }
    if (sqlite3_value_type(argv[1]) != SQLITE_NULL) return setError(base, "row ids cannot be set");
    w->append(r);
    *rowid = w->startCount() + sw.appended++;
    if (changes.mirror) {
      std::optional<Record> stored = w->stored(vt->entry->copyFields);
      if (!stored) changes.mirror = false;
      else changes.appended.push_back(std::move(*stored));
    }
    ++sw.changed;
  } catch (const tables::TableError& ex) {
    return setError(base, ex.what());
  } catch (const std::exception& ex) {
    return setError(base, ex.what());
  }
  return SQLITE_OK;
}

constexpr sqlite3_module kModule = {
    0,           xConnect, xConnect, xBestIndex, xDisconnect, xDisconnect, xOpen,   xClose,  xFilter, xNext,
    xEof,        xColumn,  xRowid,   xUpdate,    nullptr,     nullptr,     nullptr, nullptr, nullptr, nullptr,
    nullptr,     nullptr,  nullptr,  nullptr};

}  // namespace

void registerFileTables(sqlite3* db, FileTableHost& host) { sqlite3_create_module(db, "rtfile", &kModule, &host); }

namespace {

// A term "field = parameter" as the scan compares it, the parameter as
// bindParameter binds it; false where SQLite's affinities would decide
// (a text against a number field or the reverse, an empty value, a real
// that is not a number, which SQLite takes for empty).
bool keyTerm(size_t field, tables::ValueKind kind, const Value& v, Term& t) {
  t.field = field;
  t.op = SQLITE_INDEX_CONSTRAINT_EQ;
  if (kind == tables::ValueKind::String) {
    if (v.kind() != tables::ValueKind::String) return false;
    t.type = SQLITE_TEXT;
    t.text = v.asString();
    return true;
  }
  if (kind == tables::ValueKind::Null || kind == tables::ValueKind::Bytes) return false;
  auto whole = [&](int64_t i) {
    t.type = SQLITE_INTEGER;
    t.integer = i;
    return true;
  };
  auto real = [&](double d) {
    if (std::isnan(d)) return false;
    t.type = SQLITE_FLOAT;
    t.real = d;
    return true;
  };
  switch (v.kind()) {
    case tables::ValueKind::Float: {
      const double d = v.asFloat();
      if (bindsAsInteger(d)) return whole(static_cast<int64_t>(d));
      return real(d);
    }
    case tables::ValueKind::Integer: return whole(v.asInteger());
    case tables::ValueKind::Logical: return whole(v.asLogical() ? 1 : 0);
    case tables::ValueKind::Date: return whole(v.asDate());
    case tables::ValueKind::Time: return whole(v.asTime());
    case tables::ValueKind::DateTime: return real(v.asDateTime());
    default: return false;
  }
}

}  // namespace

bool updateByKey(FileTableHost& host, const Translation::KeyedUpdate& update, const std::vector<const Value*>& params,
                 std::string& failure) {
  StatementWrites& sw = host.statementWrites();
  TableEntry* e = sw.entry;
  if (!e || !sw.table || !sw.writes || !sw.copyAtStart || !e->cached || update.terms.empty()) return false;
  const std::vector<FieldDef>& fields = e->fields;
  std::vector<Term> terms;
  std::vector<std::pair<std::size_t, const Value*>> eqs;
  tables::FieldSet wanted(fields.size(), false);
  for (const auto& [f, p] : update.terms) {
    if (f >= fields.size() || p >= params.size() || f >= e->copyFields.size() || !e->copyFields[f]) return false;
    Term t;
    if (!keyTerm(f, tables::valueKindOf(fields[f].type), *params[p], t)) return false;
    terms.push_back(t);
    eqs.emplace_back(f, params[p]);
    wanted[f] = true;
  }
  // The values stored as SQLite would hand them over: of the field's own
  // kind (a real that is not a number SQLite makes empty).
  tables::FieldSet keep(fields.size(), true);
  Record record(fields.size());
  for (const auto& [f, p] : update.sets) {
    if (f >= fields.size() || p >= params.size() || !keep[f]) return false;
    const Value& v = *params[p];
    const bool nan = (v.kind() == tables::ValueKind::Float && std::isnan(v.asFloat())) ||
                     (v.kind() == tables::ValueKind::DateTime && std::isnan(v.asDateTime()));
    if (nan || (!v.isNull() && v.kind() != tables::valueKindOf(fields[f].type))) return false;
    keep[f] = false;
    record[f] = v;
  }
  std::optional<std::vector<int64_t>> rows = host.tableCopies().rowsHolding(*e, eqs);
  if (!rows) return false;
  try {
    for (const int64_t row : *rows) {
      const Record held = sw.table->readSelected(row, wanted);
      bool holds = true;
      for (const Term& t : terms) {
        // A real that is not a number is empty to SQLite: never equal.
        holds = t.field < held.size() && !held[t.field].isNull() && compare(held[t.field], t) == 0;
        if (!holds) break;
      }
      if (!holds) continue;
      sw.writes->updateKeeping(row, record, keep);
      noteUpdate(sw, row, keep);
    }
  } catch (const std::exception& ex) {
    failure = ex.what();
  }
  return true;
}

}  // namespace rt::sql::detail
