#include "runtime/sql/sql.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cmath>
#include <map>
#include <set>

#include "runtime/paths/paths.h"
#include "runtime/sql/functions.h"
#include "runtime/sql/translator.h"
#include "runtime/text/strings.h"

namespace rt::sql {

using namespace detail;
using tables::FieldDef;
using tables::FieldType;
using tables::Record;
using tables::Table;
using tables::Value;

TableProvider engineTableProvider() {
  return {[](const std::string& p) { return Table::exists(p); },
          [](const std::string& p, tables::OpenMode m) { return Table::open(p, m); }};
}

namespace {

const char* affinity(FieldType t) {
  switch (tables::valueKindOf(t)) {
    case tables::ValueKind::String: return "TEXT";
    case tables::ValueKind::Float:
    case tables::ValueKind::DateTime: return "REAL";
    case tables::ValueKind::Integer:
    case tables::ValueKind::Logical:
    case tables::ValueKind::Date:
    case tables::ValueKind::Time: return "INTEGER";
    default: return "BLOB";
  }
}

void bindValue(sqlite3_stmt* st, int i, const Value& v) {
  switch (v.kind()) {
    case tables::ValueKind::Null: sqlite3_bind_null(st, i); break;
    case tables::ValueKind::String:
      sqlite3_bind_text(st, i, v.asString().data(), static_cast<int>(v.asString().size()), SQLITE_TRANSIENT);
      break;
    case tables::ValueKind::Float: sqlite3_bind_double(st, i, v.asFloat()); break;
    case tables::ValueKind::Integer: sqlite3_bind_int64(st, i, v.asInteger()); break;
    case tables::ValueKind::Logical: sqlite3_bind_int(st, i, v.asLogical() ? 1 : 0); break;
    case tables::ValueKind::Date: sqlite3_bind_int(st, i, v.asDate()); break;
    case tables::ValueKind::Time: sqlite3_bind_int(st, i, v.asTime()); break;
    case tables::ValueKind::DateTime: sqlite3_bind_double(st, i, v.asDateTime()); break;
    case tables::ValueKind::Bytes:
      sqlite3_bind_blob(st, i, v.asBytes().data(), static_cast<int>(v.asBytes().size()), SQLITE_TRANSIENT);
      break;
  }
}

// A parameter: a whole number goes in as one, so that against a text it
// reads "5" rather than "5.0"; numbers compare alike either way.
void bindParam(sqlite3_stmt* st, int i, const Value& v) {
  if (v.kind() == tables::ValueKind::Float) {
    const double d = v.asFloat();
    if (d == std::floor(d) && std::fabs(d) < 9e15) return (void)sqlite3_bind_int64(st, i, static_cast<int64_t>(d));
  }
  bindValue(st, i, v);
}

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

}  // namespace

// ---------------------------------------------------------------------------

struct Session::Impl : Resolver {
  struct Entry {
    int id = 0;
    std::string path;
    std::unique_ptr<Table> reader;  // kept open to see changes cheaply
    std::vector<FieldDef> fields;
    dev_t dev = 0;
    ino_t ino = 0;
    bool cached = false;  // the copy "c<id>" is loaded
    uint64_t cachedStamp = 0;
    std::set<std::string> indexes;
    bool vtab = false;  // the virtual table "v<id>" exists
    uint64_t lastUse = 0;
  };
  // Tables kept open at most; the least recently used go first.
  static constexpr size_t kMaxTables = 64;
  uint64_t serial = 0;  // of the statement being run

  sqlite3* db = nullptr;
  TableProvider provider = engineTableProvider();
  std::map<std::string, std::unique_ptr<Entry>> byPath;
  std::map<int, Entry*> byId;
  int nextId = 1;

  // The statement being run.
  std::string statement;
  std::string folder;
  Entry* writeEntry = nullptr;
  std::unique_ptr<Table> writer;
  // The statement's writes: its lock is held from the first read of the
  // table to the last write, and they land whole or not at all.
  std::unique_ptr<tables::TableWrites> writes;
  int64_t changed = 0;
  int64_t appended = 0;

  Impl() {
    // A session is used from one thread only (the programs run their sessions
    // on their GUI thread), so the connection needs no mutex of its own: in
    // the default serialized mode every sqlite3_column_* call would lock it.
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK)
      throw SqlError("Cannot open the SQL engine");
    registerFunctions(db);
    sqlite3_create_module(db, "rtfile", &kModule, this);
  }
  ~Impl() override {
    sqlite3_close(db);
  }

  void exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string msg = err ? err : "unknown error";
      sqlite3_free(err);
      throw SqlError(errorText(statement, 0, "SQL engine: " + msg));
    }
  }

  void reset() {
    for (auto& [path, e] : byPath) {
      if (e->cached) exec("DROP TABLE IF EXISTS " + quoteIdent(cacheName(e->id)));
      if (e->vtab) exec("DROP TABLE IF EXISTS " + quoteIdent(vtabName(e->id)));
    }
    byPath.clear();
    byId.clear();
  }

  // ---- Resolver ----

  std::string fullPath(const std::string& spelled) const {
    std::string native = os::toNativeSeparators(spelled);
    if (!native.empty() && native[0] == '/') return native;
    std::string base = folder.empty() ? std::string(".") : os::toNativeSeparators(folder);
    if (base.back() != '/') base += '/';
    return base + native;
  }

  int table(const std::string& spelled, size_t pos) override {
    std::string path = os::resolvePath(fullPath(spelled));
    if (!provider.exists(path)) {
      std::string name = path.substr(path.find_last_of('/') + 1);
      bool found = false;
      if (name.find('.') == std::string::npos) {
        for (const char* ext : {".db", ".dbf"}) {
          std::string p = os::resolvePath(fullPath(spelled + ext));
          if (provider.exists(p)) {
            path = p;
            found = true;
            break;
          }
        }
      }
      if (!found) throw SqlError(errorText(statement, pos, "Table file not found: " + spelled + " (" + path + ")"));
    }
    Entry& e = entry(path, pos);
    return e.id;
  }

  const std::vector<FieldDef>& fields(int id) override { return byId.at(id)->fields; }

  Entry& entry(const std::string& path, size_t pos) {
    auto it = byPath.find(path);
    struct stat sb{};
    const bool statted = ::stat(path.c_str(), &sb) == 0;
    if (it != byPath.end()) {
      Entry& e = *it->second;
      e.lastUse = serial;
      if (!statted || (sb.st_dev == e.dev && sb.st_ino == e.ino)) return e;
      // Replaced by another file (a table re-created and renamed over):
      // start afresh.
      dropCopies(e);
      open(e, pos);
      e.dev = sb.st_dev;
      e.ino = sb.st_ino;
      return e;
    }
    if (byPath.size() >= kMaxTables) evict();
    auto e = std::make_unique<Entry>();
    e->id = nextId++;
    e->path = path;
    open(*e, pos);
    if (statted) {
      e->dev = sb.st_dev;
      e->ino = sb.st_ino;
    }
    Entry& ref = *e;
    ref.lastUse = serial;
    byId[ref.id] = &ref;
    byPath[path] = std::move(e);
    return ref;
  }

  void evict() {
    Entry* oldest = nullptr;
    for (auto& [path, e] : byPath)
      if (e->lastUse < serial && (!oldest || e->lastUse < oldest->lastUse)) oldest = e.get();
    if (!oldest) return;
    dropCopies(*oldest);
    byId.erase(oldest->id);
    byPath.erase(oldest->path);
  }

  void open(Entry& e, size_t pos) {
    try {
      e.reader = provider.open(e.path, tables::OpenMode::ReadOnly);
      e.fields = e.reader->fields();
    } catch (const tables::TableError& ex) {
      throw SqlError(errorText(statement, pos, std::string("Cannot open table: ") + ex.what()));
    }
  }

  void dropCopies(Entry& e) {
    if (e.cached) exec("DROP TABLE IF EXISTS " + quoteIdent(cacheName(e.id)));
    if (e.vtab) exec("DROP TABLE IF EXISTS " + quoteIdent(vtabName(e.id)));
    e.cached = false;
    e.vtab = false;
    e.indexes.clear();
  }

  // ---- the cached copies ----

  // Loads the copy of a table unless it is current; `via` reads it instead
  // of the entry's own handle (the handle of a statement's writes, whose
  // lock another handle of the process would wait for).
  void refresh(Entry& e, Table* via = nullptr) {
    Table& source = via ? *via : *e.reader;
    uint64_t stamp = 0;
    try {
      stamp = source.changeStamp();
    } catch (const tables::TableError& ex) {
      throw SqlError(errorText(statement, 0, std::string("Cannot read table: ") + ex.what()));
    }
    if (e.cached && stamp == e.cachedStamp) return;
    if (e.cached) exec("DROP TABLE " + quoteIdent(cacheName(e.id)));
    e.cached = false;
    e.indexes.clear();
    std::string cols, marks;
    for (const FieldDef& f : e.fields) {
      cols += (cols.empty() ? "" : ", ") + quoteIdent(f.name) + " " + affinity(f.type);
      marks += marks.empty() ? "?" : ", ?";
    }
    exec("CREATE TABLE " + quoteIdent(cacheName(e.id)) + " (" + cols + ")");
    e.cached = true;
    sqlite3_stmt* ins = nullptr;
    std::string sql = "INSERT INTO " + quoteIdent(cacheName(e.id)) + " VALUES (" + marks + ")";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &ins, nullptr) != SQLITE_OK)
      throw SqlError(errorText(statement, 0, std::string("SQL engine: ") + sqlite3_errmsg(db)));
    exec("BEGIN");
    try {
      source.scan([&](int64_t, const Record& r) {
        for (size_t i = 0; i < r.size() && i < e.fields.size(); ++i) bindValue(ins, static_cast<int>(i + 1), r[i]);
        sqlite3_step(ins);
        sqlite3_reset(ins);
        return true;
      });
    } catch (const tables::TableError& ex) {
      sqlite3_finalize(ins);
      exec("ROLLBACK");
      dropCopies(e);
      throw SqlError(errorText(statement, 0, std::string("Cannot read table: ") + ex.what()));
    }
    sqlite3_finalize(ins);
    exec("COMMIT");
    e.cachedStamp = stamp;
  }

  void index(Entry& e, const std::string& field) {
    if (!e.indexes.insert(field).second) return;
    exec("CREATE INDEX " + quoteIdent(cacheName(e.id) + "_" + std::to_string(e.indexes.size())) + " ON " +
         quoteIdent(cacheName(e.id)) + " (" + quoteIdent(field) + ")");
  }

  // ---- running ----

  Result run(const std::string& stmt, const std::string& dir, const Params& params) {
    statement = stmt;
    folder = dir;
    ++serial;
    Translation tr = translate(stmt, *this);
    Result result;
    if (tr.kind == Translation::Kind::Select) {
      loadCopies(tr);
      select(tr, tr.sql, params, result);
      if (result.rows.empty() && !tr.emptyGroupSql.empty()) select(tr, tr.emptyGroupSql, params, result);
      return result;
    }
    write(tr, params, result);
    return result;
  }

  // Where in the statement the token that SQLite names ("near "X": ...")
  // stands; the start when it cannot be told.
  size_t nearPosition(const std::string& msg) const {
    size_t q = msg.find("near \"");
    if (q == std::string::npos) return 0;
    size_t end = msg.find('"', q + 6);
    if (end == std::string::npos) return 0;
    const std::string near = msg.substr(q + 6, end - q - 6);
    try {
      for (const Token& t : tokenize(statement))
        if (t.kind != TokKind::End && text::equalsNoCase(t.text, near)) return t.pos;
    } catch (const SqlError&) {
    }
    return 0;
  }

  sqlite3_stmt* prepare(const Translation& tr, const std::string& sql, const Params& params) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      std::string msg = sqlite3_errmsg(db);
      sqlite3_finalize(st);
      throw SqlError(errorText(statement, nearPosition(msg), "SQL engine: " + msg));
    }
    for (size_t i = 0; i < tr.params.size(); ++i) {
      const Value* v = nullptr;
      for (const auto& [given, value] : params) {
        const std::string name = !given.empty() && given[0] == ':' ? given.substr(1) : given;
        if (text::equalsNoCase(name, tr.params[i])) {
          v = &value;
          break;
        }
      }
      if (!v) {
        sqlite3_finalize(st);
        throw SqlError(errorText(statement, statement.find(":" + tr.params[i]) == std::string::npos
                                                ? 0
                                                : statement.find(":" + tr.params[i]),
                                 "Parameter :" + tr.params[i] + " has no value"));
      }
      bindParam(st, static_cast<int>(i + 1), *v);
    }
    return st;
  }

  void select(const Translation& tr, const std::string& sql, const Params& params, Result& result) {
    sqlite3_stmt* st = prepare(tr, sql, params);
    const int n = sqlite3_column_count(st);
    const size_t nu = static_cast<size_t>(n);
    struct Finalize {
      sqlite3_stmt* s;
      ~Finalize() { sqlite3_finalize(s); }
    } fin{st};
    // Columns whose type the statement gives are read straight into their
    // final kind (numbers to the column's kind, texts to bytes for blobs).
    // The others take theirs from the values read: they keep the SQLite
    // kinds and are converted in one pass at the end where kinds mixed.
    result.columns.assign(nu, Column{});
    std::vector<char> typed(nu, 0);
    std::vector<ColumnType> types(nu, ColumnType::String);  // of the typed columns
    std::vector<char> count(nu, 0);  // count characters of the texts (size not given)
    for (size_t c = 0; c < nu; ++c) {
      const OutputColumn& oc = c < tr.columns.size() ? tr.columns[c] : kUntyped;
      Column& col = result.columns[c];
      col.name = oc.name.empty() ? sqlite3_column_name(st, static_cast<int>(c)) : oc.name;
      if (oc.typed) {
        typed[c] = 1;
        col.type = types[c] = oc.type;
        col.size = oc.size;
        count[c] = oc.type == ColumnType::String && oc.size <= 0;
      } else {
        count[c] = 1;
      }
      if (oc.tableId >= 0) {
        col.originTable = byId.at(oc.tableId)->path;
        col.originField = oc.field;
      }
    }
    std::vector<int> seen(nu, 0);  // bit 1 int, 2 real, 4 text, 8 blob
    std::vector<int> longest(nu, 0);
    auto& rows = result.rows;
    rows.clear();
    rows.reserve(1024);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      std::vector<Value>& row = rows.emplace_back();
      row.reserve(nu);
      for (int c = 0; c < n; ++c) {
        const size_t cu = static_cast<size_t>(c);
        // One look-up of the column's value; its accessors are safe here
        // since the connection is used from one thread only (see Impl()).
        sqlite3_value* v = sqlite3_column_value(st, c);
        switch (sqlite3_value_type(v)) {
          case SQLITE_INTEGER:
            seen[cu] |= 1;
            row.push_back(typed[cu] && !isIntegerType(types[cu]) ? numberAs(types[cu], true, sqlite3_value_int64(v), 0)
                                    : Value::integer(sqlite3_value_int64(v)));
            break;
          case SQLITE_FLOAT:
            seen[cu] |= 2;
            row.push_back(typed[cu] && types[cu] != ColumnType::Float ? numberAs(types[cu], false, 0, sqlite3_value_double(v))
                                    : Value::real(sqlite3_value_double(v)));
            break;
          case SQLITE_TEXT: {
            seen[cu] |= 4;
            const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
            const int bytes = sqlite3_value_bytes(v);
            if (count[cu] && bytes > longest[cu]) {
              int chars = 0;
              for (int i = 0; i < bytes; ++i) chars += (static_cast<unsigned char>(p[i]) & 0xC0) != 0x80;
              longest[cu] = std::max(longest[cu], chars);
            }
            if (types[cu] == ColumnType::Blob)
              row.push_back(Value::bytes(std::string(p, static_cast<size_t>(bytes))));
            else
              row.push_back(Value::string(std::string(p, static_cast<size_t>(bytes))));
            break;
          }
          case SQLITE_BLOB: {
            seen[cu] |= 8;
            const void* p = sqlite3_value_blob(v);
            row.push_back(Value::bytes(
                p ? std::string(static_cast<const char*>(p), static_cast<size_t>(sqlite3_value_bytes(v))) : ""));
            break;
          }
          default: row.push_back(Value::null());
        }
      }
    }
    if (rc != SQLITE_DONE) throw SqlError(errorText(statement, 0, std::string("SQL engine: ") + sqlite3_errmsg(db)));

    std::vector<size_t> second;  // untyped columns whose values need converting
    for (size_t c = 0; c < nu; ++c) {
      Column& col = result.columns[c];
      if (!typed[c]) {
        if (seen[c] & 8) {
          col.type = ColumnType::Blob;
        } else if (seen[c] & 4) {
          col.type = ColumnType::String;
          col.size = std::max(1, longest[c]);
        } else if (seen[c] & 2) {
          col.type = ColumnType::Float;
        } else if (seen[c] & 1) {
          col.type = ColumnType::Integer;
        } else {
          col.type = ColumnType::String;
          col.size = 1;
        }
        // A column of one kind already holds it (an integer or real column
        // as read, texts as strings); mixed kinds are converted.
        const int kinds = seen[c];
        if ((kinds & (kinds - 1)) != 0) second.push_back(c);
      }
      if (col.type == ColumnType::String && col.size <= 0) col.size = std::max(1, longest[c]);
    }
    if (!second.empty())
      for (auto& row : rows)
        for (size_t c : second) convertInPlace(row[c], result.columns[c].type);
  }

  static inline const OutputColumn kUntyped{};

  // Converts a value read from SQLite to the kind of its column; assigns
  // only when the kind changes.
  static void convertInPlace(Value& v, ColumnType t) {
    const tables::ValueKind k = v.kind();
    if (k != tables::ValueKind::Integer && k != tables::ValueKind::Float &&
        !(k == tables::ValueKind::String && t == ColumnType::Blob))
      return;
    if ((t == ColumnType::Float && k == tables::ValueKind::Float) ||
        ((t == ColumnType::Integer || t == ColumnType::SmallInt) && k == tables::ValueKind::Integer))
      return;
    v = convert(v, t);
  }

  static bool isIntegerType(ColumnType t) { return t == ColumnType::Integer || t == ColumnType::SmallInt; }

  // A number read from SQLite as the kind of a column of type t.
  static Value numberAs(ColumnType t, bool isInt, int64_t i, double d) {
    if (isInt) d = static_cast<double>(i);
    switch (t) {
      case ColumnType::String:
      case ColumnType::Memo: return Value::string(isInt ? std::to_string(i) : castNumberText(d));
      case ColumnType::Float: return Value::real(d);
      case ColumnType::Integer:
      case ColumnType::SmallInt: return Value::integer(isInt ? i : static_cast<int64_t>(std::llround(d)));
      case ColumnType::Boolean: return Value::logical(d != 0);
      case ColumnType::Date: return Value::date(static_cast<int32_t>(std::floor(d)));
      case ColumnType::Time: return Value::time(static_cast<int32_t>(d));
      case ColumnType::DateTime: return Value::dateTime(d);
      case ColumnType::Blob: break;
    }
    return isInt ? Value::integer(i) : Value::real(d);
  }

  static Value convert(const Value& v, ColumnType t) {
    const bool isInt = v.kind() == tables::ValueKind::Integer, isReal = v.kind() == tables::ValueKind::Float;
    if (isInt || isReal) return numberAs(t, isInt, isInt ? v.asInteger() : 0, isReal ? v.asFloat() : 0);
    if (t == ColumnType::Blob && v.kind() == tables::ValueKind::String) return Value::bytes(v.asString());
    return v;
  }

  // The copies of the tables a statement reads, with their indexes; the
  // table it writes is read through `writer`.
  void loadCopies(const Translation& tr) {
    for (int id : tr.readTables)
      refresh(*byId.at(id), writeEntry && writeEntry->id == id ? writer.get() : nullptr);
    for (auto& [id, field] : tr.indexHints) index(*byId.at(id), field);
  }

  void write(const Translation& tr, const Params& params, Result& result) {
    Entry& e = *byId.at(tr.writeTable);
    try {
      writer = provider.open(e.path, tables::OpenMode::ReadWrite);
      writes = writer->beginWrites();
    } catch (const tables::TableError& ex) {
      writer.reset();
      throw SqlError(errorText(statement, 0, std::string("Cannot open table for writing: ") + ex.what()));
    }
    writeEntry = &e;
    changed = 0;
    appended = 0;
    sqlite3_stmt* st = nullptr;
    std::string failure;
    try {
      if (!e.vtab) {
        exec("CREATE VIRTUAL TABLE " + quoteIdent(vtabName(e.id)) + " USING rtfile(" + std::to_string(e.id) + ")");
        e.vtab = true;
      }
      loadCopies(tr);
      st = prepare(tr, tr.sql, params);
      if (sqlite3_step(st) != SQLITE_DONE) failure = sqlite3_errmsg(db);
      sqlite3_finalize(st);
      st = nullptr;
      if (failure.empty()) writes->commit();
    } catch (const tables::TableError& ex) {
      failure = ex.what();
    } catch (...) {
      sqlite3_finalize(st);
      finishWrite(e);
      throw;
    }
    sqlite3_finalize(st);
    result.rowsAffected = failure.empty() ? changed : 0;
    finishWrite(e);
    if (!failure.empty()) throw SqlError(errorText(statement, 0, failure + " (no row was changed)"));
  }

  void finishWrite(Entry& e) {
    writes.reset();  // uncommitted: nothing was written
    writer.reset();
    writeEntry = nullptr;
    // The copy is reloaded before the next read.
    if (e.cached) exec("DROP TABLE " + quoteIdent(cacheName(e.id)));
    e.cached = false;
    e.indexes.clear();
  }

  // ---- the virtual table over the table being written ----

  struct VTab {
    sqlite3_vtab base{};
    Impl* impl = nullptr;
    Entry* entry = nullptr;
  };
  struct Cursor {
    sqlite3_vtab_cursor base{};
    std::vector<Record> rows;
    size_t at = 0;
  };

  static int setError(sqlite3_vtab* vt, const std::string& msg) {
    sqlite3_free(vt->zErrMsg);
    vt->zErrMsg = sqlite3_mprintf("%s", msg.c_str());
    return SQLITE_ERROR;
  }

  static int xConnect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out, char** err) {
    Impl* impl = static_cast<Impl*>(aux);
    if (argc < 4) {
      *err = sqlite3_mprintf("rtfile needs a table id");
      return SQLITE_ERROR;
    }
    auto it = impl->byId.find(std::atoi(argv[3]));
    if (it == impl->byId.end()) {
      *err = sqlite3_mprintf("rtfile: no such table");
      return SQLITE_ERROR;
    }
    std::string cols;
    for (const FieldDef& f : it->second->fields)
      cols += (cols.empty() ? "" : ", ") + quoteIdent(f.name) + " " + affinity(f.type);
    int rc = sqlite3_declare_vtab(db, ("CREATE TABLE x(" + cols + ")").c_str());
    if (rc != SQLITE_OK) return rc;
    auto* vt = new VTab;
    vt->impl = impl;
    vt->entry = it->second;
    *out = &vt->base;
    return SQLITE_OK;
  }
  static int xDisconnect(sqlite3_vtab* vt) {
    delete reinterpret_cast<VTab*>(vt);
    return SQLITE_OK;
  }
  static int xBestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
    info->estimatedCost = 1e6;
    return SQLITE_OK;
  }
  static int xOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
    *out = &(new Cursor)->base;
    return SQLITE_OK;
  }
  static int xClose(sqlite3_vtab_cursor* c) {
    delete reinterpret_cast<Cursor*>(c);
    return SQLITE_OK;
  }
  static int xFilter(sqlite3_vtab_cursor* cur, int, const char*, int, sqlite3_value**) {
    auto* c = reinterpret_cast<Cursor*>(cur);
    auto* vt = reinterpret_cast<VTab*>(cur->pVtab);
    c->rows.clear();
    c->at = 0;
    Table* t = vt->impl->writeEntry == vt->entry ? vt->impl->writer.get() : nullptr;
    if (!t) return setError(cur->pVtab, "the table is not open for writing");
    try {
      t->scan([&](int64_t, const Record& r) {
        c->rows.push_back(r);
        return true;
      });
    } catch (const tables::TableError& ex) {
      return setError(cur->pVtab, ex.what());
    }
    return SQLITE_OK;
  }
  static int xNext(sqlite3_vtab_cursor* cur) {
    ++reinterpret_cast<Cursor*>(cur)->at;
    return SQLITE_OK;
  }
  static int xEof(sqlite3_vtab_cursor* cur) {
    auto* c = reinterpret_cast<Cursor*>(cur);
    return c->at >= c->rows.size();
  }
  static int xColumn(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int i) {
    auto* c = reinterpret_cast<Cursor*>(cur);
    const Record& r = c->rows[c->at];
    if (i >= 0 && static_cast<size_t>(i) < r.size()) resultValue(ctx, r[static_cast<size_t>(i)]);
    else sqlite3_result_null(ctx);
    return SQLITE_OK;
  }
  static int xRowid(sqlite3_vtab_cursor* cur, sqlite3_int64* id) {
    *id = static_cast<sqlite3_int64>(reinterpret_cast<Cursor*>(cur)->at);
    return SQLITE_OK;
  }

  // Row ids are the row numbers when the statement read the table (its
  // writes name rows so); appended rows follow them.
  static int xUpdate(sqlite3_vtab* base, int argc, sqlite3_value** argv, sqlite3_int64* rowid) {
    auto* vt = reinterpret_cast<VTab*>(base);
    Impl* impl = vt->impl;
    Table* t = impl->writeEntry == vt->entry ? impl->writer.get() : nullptr;
    tables::TableWrites* w = t ? impl->writes.get() : nullptr;
    if (!w) return setError(base, "the table is not open for writing");
    const auto& fields = vt->entry->fields;
    try {
      if (argc == 1) {
        w->removeRow(sqlite3_value_int64(argv[0]));
        ++impl->changed;
        return SQLITE_OK;
      }
      Record r;
      for (size_t i = 0; i < fields.size(); ++i) {
        sqlite3_value* v = argv[i + 2];
        auto value = fieldValue(v, fields[i].type);
        if (!value)
          return setError(base, "Cannot store '" + valueText(v) + "' in field " + fields[i].name + " (" +
                                    tables::fieldTypeName(fields[i].type, t->format()) + ")");
        r.push_back(*value);
      }
      if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        if (sqlite3_value_type(argv[1]) != SQLITE_NULL) return setError(base, "row ids cannot be set");
        w->append(r);
        *rowid = w->startCount() + impl->appended++;
      } else {
        int64_t id = sqlite3_value_int64(argv[0]);
        if (sqlite3_value_int64(argv[1]) != id) return setError(base, "row ids cannot be changed");
        w->update(id, r);
      }
      ++impl->changed;
    } catch (const tables::TableError& ex) {
      return setError(base, ex.what());
    } catch (const std::exception& ex) {
      return setError(base, ex.what());
    }
    return SQLITE_OK;
  }

  static constexpr sqlite3_module kModule = {
      0,           xConnect, xConnect, xBestIndex, xDisconnect, xDisconnect, xOpen,   xClose,  xFilter, xNext,
      xEof,        xColumn,  xRowid,   xUpdate,    nullptr,     nullptr,     nullptr, nullptr, nullptr, nullptr,
      nullptr,     nullptr,  nullptr,  nullptr};
};

Session::Session() : impl_(std::make_unique<Impl>()) {}
Session::~Session() = default;

Result Session::execute(const std::string& statement, const std::string& folder, const Params& params) {
  return impl_->run(statement, folder, params);
}

void Session::setTableProvider(TableProvider provider) {
  impl_->reset();
  impl_->provider = std::move(provider);
}

std::vector<std::string> Session::parameterNames(const std::string& statement) {
  return detail::parameterNames(statement);
}

Session& defaultSession() {
  // Never destroyed: its open tables must not outlive the table engine's own
  // state at exit. Every statement has finished its writes when it returns.
  static Session* s = new Session;
  return *s;
}

}  // namespace rt::sql
