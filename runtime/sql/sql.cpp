#include "runtime/sql/sql.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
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

// `keep` is SQLITE_STATIC where the text outlives the statement's step.
void bindValue(sqlite3_stmt* st, int i, const Value& v, sqlite3_destructor_type keep = SQLITE_TRANSIENT) {
  switch (v.kind()) {
    case tables::ValueKind::Null: sqlite3_bind_null(st, i); break;
    case tables::ValueKind::String:
      sqlite3_bind_text(st, i, v.asString().data(), static_cast<int>(v.asString().size()), keep);
      break;
    case tables::ValueKind::Float: sqlite3_bind_double(st, i, v.asFloat()); break;
    case tables::ValueKind::Integer: sqlite3_bind_int64(st, i, v.asInteger()); break;
    case tables::ValueKind::Logical: sqlite3_bind_int(st, i, v.asLogical() ? 1 : 0); break;
    case tables::ValueKind::Date: sqlite3_bind_int(st, i, v.asDate()); break;
    case tables::ValueKind::Time: sqlite3_bind_int(st, i, v.asTime()); break;
    case tables::ValueKind::DateTime: sqlite3_bind_double(st, i, v.asDateTime()); break;
    case tables::ValueKind::Bytes:
      sqlite3_bind_blob(st, i, v.asBytes().data(), static_cast<int>(v.asBytes().size()), keep);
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
    // Kept open to see changes cheaply; from the first write on, the
    // read-write handle that writes, which sees its own writes without
    // reading the file again (a new handle reads the header and the
    // Paradox block chain).
    std::unique_ptr<Table> reader;
    bool readWrite = false;
    std::vector<FieldDef> fields;
    dev_t dev = 0;
    ino_t ino = 0;
    // "c<id>", what statements read: the copy of some of the fields
    // (cached), or the virtual table over the file (readVtab), or nothing.
    bool cached = false;
    bool readVtab = false;
    uint64_t cachedStamp = 0;       // the table's change stamp the copy holds
    tables::FieldSet copyFields;    // the fields the copy holds
    std::vector<int64_t> rowids;    // the copy's rowid of each row; empty: rowid = row + 1
    std::set<std::string> indexes;  // fields of the copy with an index
    bool vtab = false;              // the virtual table "v<id>" that statements write exists
    uint64_t lastUse = 0;
    int64_t reads = 0;  // statements that read the table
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
  Table* writer = nullptr;  // the written entry's handle
  // The statement's writes: its lock is held from the first read of the
  // table to the last write, and they land whole or not at all.
  std::unique_ptr<tables::TableWrites> writes;
  int64_t changed = 0;
  int64_t appended = 0;
  // The statement's changes as the copy of the written table takes them
  // after the commit (kept while `mirror` holds).
  struct Changes {
    bool mirror = false;
    std::vector<std::pair<int64_t, Record>> updated;  // row at the start, record as stored
    std::vector<int64_t> removed;
    std::vector<Record> appended;
  } changes;
  // A failure of the table engine while SQLite read a virtual table.
  std::string readFailure;

  Impl() {
    // The memory statistics of SQLite cost a lock and counting on every
    // allocation; nothing reads them. Set before the library starts (the
    // first connection of the process), else it keeps its setting.
    static const bool quiet = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    (void)quiet;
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

  sqlite3_stmt* prepareInternal(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      std::string msg = sqlite3_errmsg(db);
      sqlite3_finalize(st);
      throw SqlError(errorText(statement, 0, "SQL engine: " + msg));
    }
    return st;
  }

  void reset() {
    for (auto& [path, e] : byPath) dropCopies(*e);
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
      e.readWrite = false;
      e.fields = e.reader->fields();
    } catch (const tables::TableError& ex) {
      throw SqlError(errorText(statement, pos, std::string("Cannot open table: ") + ex.what()));
    }
  }

  void dropRead(Entry& e) {
    if (e.cached || e.readVtab) exec("DROP TABLE IF EXISTS " + quoteIdent(cacheName(e.id)));
    e.cached = false;
    e.readVtab = false;
    e.copyFields.clear();
    e.rowids.clear();
    e.indexes.clear();
  }

  void dropCopies(Entry& e) {
    dropRead(e);
    if (e.vtab) exec("DROP TABLE IF EXISTS " + quoteIdent(vtabName(e.id)));
    e.vtab = false;
  }

  // ---- what statements read ----

  static bool covers(const tables::FieldSet& have, const tables::FieldSet& need) {
    for (size_t f = 0; f < need.size(); ++f)
      if (need[f] && (f >= have.size() || !have[f])) return false;
    return true;
  }

  // Makes "c<id>" of every table the statement reads what it reads: the
  // copy when it is current and holds the fields named; else the virtual
  // table over the file for a table read in one pass by a first statement;
  // else a copy of the fields named (a join's inner tables, sub-queries,
  // tables read again), with indexes on the join keys. The written table
  // is read through `writer`, whose lock another handle would wait for.
  void prepareReads(const Translation& tr) {
    std::set<int> done;
    for (int id : tr.readTables) {
      if (!done.insert(id).second) continue;
      Entry& e = *byId.at(id);
      Table& source = writeEntry == &e ? *writer : *e.reader;
      ++e.reads;
      static const tables::FieldSet kNone;
      auto used = tr.fieldsUsed.find(id);
      const tables::FieldSet& need = used == tr.fieldsUsed.end() ? kNone : used->second;
      uint64_t stamp = 0;
      try {
        stamp = source.changeStamp();
      } catch (const tables::TableError& ex) {
        throw SqlError(errorText(statement, 0, std::string("Cannot read table: ") + ex.what()));
      }
      const bool current = e.cached && stamp == e.cachedStamp;
      if (current && covers(e.copyFields, need)) continue;
      const bool once = std::count(tr.readTables.begin(), tr.readTables.end(), id) == 1 &&
                        std::find(tr.readOnce.begin(), tr.readOnce.end(), id) != tr.readOnce.end();
      if (once && e.reads == 1) {
        if (!e.readVtab) {
          dropRead(e);
          exec("CREATE VIRTUAL TABLE " + quoteIdent(cacheName(e.id)) + " USING rtfile(" + std::to_string(e.id) + ")");
          e.readVtab = true;
        }
        continue;
      }
      tables::FieldSet fields = e.copyFields;
      fields.resize(e.fields.size(), false);
      for (size_t f = 0; f < need.size() && f < fields.size(); ++f) fields[f] = fields[f] || need[f];
      loadCopy(e, source, fields, stamp);
    }
    for (auto& [id, field] : tr.indexHints) {
      Entry& e = *byId.at(id);
      // The copy of the written table serves a write's lookups only when
      // it holds the rows as they are.
      if (e.cached && (writeEntry != &e || writer->changeStamp() == e.cachedStamp)) index(e, field);
    }
  }

  // Loads the copy of the given fields (the others are not in it).
  void loadCopy(Entry& e, Table& source, const tables::FieldSet& fields, uint64_t stamp) {
    dropRead(e);
    std::string cols, marks;
    std::vector<size_t> held;
    for (size_t f = 0; f < e.fields.size(); ++f) {
      if (!fields[f]) continue;
      held.push_back(f);
      cols += (cols.empty() ? "" : ", ") + quoteIdent(e.fields[f].name) + " " + affinity(e.fields[f].type);
      marks += marks.empty() ? "?" : ", ?";
    }
    // A table of no columns: the rows still count (COUNT(*)).
    if (held.empty()) {
      cols = "\"\"";
      marks = "NULL";
    }
    exec("CREATE TABLE " + quoteIdent(cacheName(e.id)) + " (" + cols + ")");
    e.cached = true;
    e.copyFields = fields;
    sqlite3_stmt* ins = prepareInternal("INSERT INTO " + quoteIdent(cacheName(e.id)) + " VALUES (" + marks + ")");
    exec("BEGIN");
    try {
      auto rows = source.rows(fields);
      while (rows->next()) {
        // The values live until the next row: SQLite copies them at the step.
        for (size_t k = 0; k < held.size(); ++k) bindValue(ins, static_cast<int>(k + 1), rows->value(held[k]), SQLITE_STATIC);
        sqlite3_step(ins);
        sqlite3_reset(ins);
      }
    } catch (const tables::TableError& ex) {
      sqlite3_finalize(ins);
      exec("ROLLBACK");
      dropRead(e);
      throw SqlError(errorText(statement, 0, std::string("Cannot read table: ") + ex.what()));
    }
    sqlite3_clear_bindings(ins);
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
      prepareReads(tr);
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
    readFailure.clear();
    return st;
  }

  // The message of a failed step: the table engine's when it failed
  // reading a virtual table.
  std::string stepFailure() const {
    if (!readFailure.empty()) return "Cannot read table: " + readFailure;
    return std::string("SQL engine: ") + sqlite3_errmsg(db);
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
    if (rc != SQLITE_DONE) throw SqlError(errorText(statement, 0, stepFailure()));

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

  void write(const Translation& tr, const Params& params, Result& result) {
    Entry& e = *byId.at(tr.writeTable);
    try {
      if (!e.readWrite) {
        e.reader = provider.open(e.path, tables::OpenMode::ReadWrite);
        e.readWrite = true;
      }
      writer = e.reader.get();
      writes = writer->beginWrites();
    } catch (const tables::TableError& ex) {
      writer = nullptr;
      throw SqlError(errorText(statement, 0, std::string("Cannot open table for writing: ") + ex.what()));
    }
    writeEntry = &e;
    changed = 0;
    appended = 0;
    changes = Changes{};
    writesStart = writes->startCount();
    sqlite3_stmt* st = nullptr;
    std::string failure;
    try {
      if (!e.vtab) {
        exec("CREATE VIRTUAL TABLE " + quoteIdent(vtabName(e.id)) + " USING rtfile(" + std::to_string(e.id) + ")");
        e.vtab = true;
      }
      prepareReads(tr);
      // The copy takes the statement's changes when it holds the rows as
      // they are now, under the write lock.
      changes.mirror = e.cached && writer->changeStamp() == e.cachedStamp;
      copyAtStart = changes.mirror;
      st = prepare(tr, tr.sql, params);
      if (sqlite3_step(st) != SQLITE_DONE) failure = readFailure.empty() ? sqlite3_errmsg(db) : readFailure;
      sqlite3_finalize(st);
      st = nullptr;
      if (failure.empty()) writes->commit();
    } catch (const tables::TableError& ex) {
      failure = ex.what();
    } catch (...) {
      sqlite3_finalize(st);
      finishWrite(e, false);
      throw;
    }
    sqlite3_finalize(st);
    result.rowsAffected = failure.empty() ? changed : 0;
    finishWrite(e, failure.empty());
    if (!failure.empty()) throw SqlError(errorText(statement, 0, failure + " (no row was changed)"));
  }

  void finishWrite(Entry& e, bool committed) {
    std::optional<uint64_t> stamp = committed && writes ? writes->committedStamp() : std::nullopt;
    writes.reset();  // uncommitted: nothing was written
    writer = nullptr;
    writeEntry = nullptr;
    if (!committed) return;  // the table is as it was, and so is the copy
    // A table written anew has another file at its path: ours, unless the
    // stamp tells otherwise.
    struct stat sb{};
    if (::stat(e.path.c_str(), &sb) == 0) {
      e.dev = sb.st_dev;
      e.ino = sb.st_ino;
    }
    if (!e.cached) return;
    if (changes.mirror && stamp && (changed == 0 || applyChanges(e))) {
      e.cachedStamp = *stamp;
      return;
    }
    // Reloaded before the next read.
    dropRead(e);
  }

  // The statement's changes applied to the copy: false when they could not
  // be (the copy is dropped then).
  bool applyChanges(Entry& e) {
    std::vector<size_t> held;
    std::string sets, cols, marks;
    for (size_t f = 0; f < e.fields.size(); ++f) {
      if (f >= e.copyFields.size() || !e.copyFields[f]) continue;
      held.push_back(f);
      const std::string n = std::to_string(held.size());
      sets += (sets.empty() ? "" : ", ") + quoteIdent(e.fields[f].name) + " = ?" + n;
      cols += (cols.empty() ? "" : ", ") + quoteIdent(e.fields[f].name);
      marks += (marks.empty() ? "?" : ", ?") + n;
    }
    const std::string name = quoteIdent(cacheName(e.id));
    const std::string last = "?" + std::to_string(held.size() + 1);
    std::vector<sqlite3_stmt*> sts;
    struct Finalize {
      std::vector<sqlite3_stmt*>& s;
      ~Finalize() {
        for (sqlite3_stmt* x : s) sqlite3_finalize(x);
      }
    } fin{sts};
    auto rowidOf = [&](int64_t row) { return e.rowids.empty() ? row + 1 : e.rowids[static_cast<size_t>(row)]; };
    auto bindRecord = [&](sqlite3_stmt* st, const Record& r) {
      for (size_t k = 0; k < held.size(); ++k) bindValue(st, static_cast<int>(k + 1), r[held[k]], SQLITE_STATIC);
    };
    bool ok = true;
    auto step = [&](sqlite3_stmt* st) {
      ok = ok && sqlite3_step(st) == SQLITE_DONE;
      sqlite3_reset(st);
    };
    exec("SAVEPOINT rt_changes");
    if (!changes.updated.empty() && !held.empty()) {
      sts.push_back(prepareInternal("UPDATE " + name + " SET " + sets + " WHERE rowid = " + last));
      for (const auto& [row, r] : changes.updated) {
        bindRecord(sts.back(), r);
        sqlite3_bind_int64(sts.back(), static_cast<int>(held.size() + 1), rowidOf(row));
        step(sts.back());
      }
    }
    std::vector<int64_t> removed = changes.removed;
    std::sort(removed.begin(), removed.end());
    if (!removed.empty()) {
      sts.push_back(prepareInternal("DELETE FROM " + name + " WHERE rowid = ?1"));
      for (int64_t row : removed) {
        sqlite3_bind_int64(sts.back(), 1, rowidOf(row));
        step(sts.back());
      }
    }
    std::vector<int64_t> added;
    if (!changes.appended.empty()) {
      sts.push_back(prepareInternal(held.empty() ? "INSERT INTO " + name + " VALUES (NULL)"
                                                 : "INSERT INTO " + name + " (" + cols + ") VALUES (" + marks + ")"));
      for (const Record& r : changes.appended) {
        bindRecord(sts.back(), r);
        step(sts.back());
        added.push_back(sqlite3_last_insert_rowid(db));
      }
    }
    if (!ok) {
      exec("ROLLBACK TO rt_changes");
      exec("RELEASE rt_changes");
      return false;
    }
    exec("RELEASE rt_changes");
    // The rows' rowids in order: those left of the start, then the new ones.
    const int64_t before = writesStart;
    if (!removed.empty() || !e.rowids.empty() ||
        (!added.empty() && (added.front() != before + 1 || added.back() != before + static_cast<int64_t>(added.size())))) {
      std::vector<int64_t> ids;
      ids.reserve(static_cast<size_t>(before) - removed.size() + added.size());
      size_t k = 0;
      for (int64_t row = 0; row < before; ++row) {
        if (k < removed.size() && removed[k] == row) {
          ++k;
          continue;
        }
        ids.push_back(rowidOf(row));
      }
      ids.insert(ids.end(), added.begin(), added.end());
      e.rowids = std::move(ids);
    }
    return true;
  }
  int64_t writesStart = 0;  // rows of the written table at the start
  // The copy of the written table holds its rows as the statement started.
  bool copyAtStart = false;

  // ---- the virtual table over a table file ----

  struct VTab {
    sqlite3_vtab base{};
    Impl* impl = nullptr;
    Entry* entry = nullptr;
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

  static bool checkedOp(int op) {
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
  static int xBestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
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
  static int xOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
    *out = &(new Cursor)->base;
    return SQLITE_OK;
  }
  static int xClose(sqlite3_vtab_cursor* c) {
    delete reinterpret_cast<Cursor*>(c);
    return SQLITE_OK;
  }

  // The table a virtual table reads: the statement's handle for the table
  // it writes, else the entry's own.
  static Table* source(VTab* vt) {
    Impl* impl = vt->impl;
    if (impl->writeEntry == vt->entry) return impl->writer;
    return vt->entry->reader.get();
  }

  static int xFilter(sqlite3_vtab_cursor* cur, int, const char* idxStr, int argc, sqlite3_value** argv) {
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
      vt->impl->readFailure = ex.what();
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

  // The rows of the written table that an `=` term can pass, found in its
  // copy (by an index on the column where the statement's terms made one)
  // when the copy holds the rows as the statement started and the term's
  // field, and compares as the scan does (numbers with numbers, texts with
  // texts); none when the whole file is to be read.
  static std::unique_ptr<tables::RowCursor> picked(VTab& vt, Table& t, const std::vector<Term>& terms,
                                                   const tables::FieldSet& wanted) {
    Impl& impl = *vt.impl;
    Entry& e = *vt.entry;
    if (impl.writeEntry != &e || !impl.copyAtStart || !e.cached) return nullptr;
    const Term* eq = nullptr;
    for (const Term& term : terms) {
      if (term.op != SQLITE_INDEX_CONSTRAINT_EQ || term.field >= e.copyFields.size() || !e.copyFields[term.field])
        continue;
      const int type = sqlite3_value_type(term.value);
      const tables::ValueKind kind = tables::valueKindOf(e.fields[term.field].type);
      const bool text = kind == tables::ValueKind::String;
      const bool number = !text && kind != tables::ValueKind::Bytes && kind != tables::ValueKind::Null;
      if ((text && type == SQLITE_TEXT) || (number && (type == SQLITE_INTEGER || type == SQLITE_FLOAT))) {
        // An indexed column first.
        if (!eq || e.indexes.count(e.fields[term.field].name)) eq = &term;
      }
    }
    if (!eq) return nullptr;
    sqlite3_stmt* st = impl.prepareInternal("SELECT rowid FROM " + quoteIdent(cacheName(e.id)) + " WHERE " +
                                            quoteIdent(e.fields[eq->field].name) + " = ?1 ORDER BY rowid");
    sqlite3_bind_value(st, 1, eq->value);
    std::vector<int64_t> rows;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      // The copy's rowids rise with the rows.
      const int64_t id = sqlite3_column_int64(st, 0);
      if (e.rowids.empty()) {
        rows.push_back(id - 1);
        continue;
      }
      auto at = std::lower_bound(e.rowids.begin(), e.rowids.end(), id);
      if (at != e.rowids.end() && *at == id) rows.push_back(at - e.rowids.begin());
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return nullptr;
    return std::make_unique<PickedRows>(t, std::move(rows), wanted);
  }

  // Moves to the next row that passes the terms.
  static void advance(Cursor& c) {
    while (c.rows->next())
      if (passes(c)) return;
    c.eof = true;
  }

  static bool passes(Cursor& c) {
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

  static constexpr int kUnknown = 2;

  // A value of the file against a value of SQLite, as SQLite compares them
  // where both are numbers or both texts (binary); kUnknown otherwise.
  static int compare(const Value& v, const Term& rhs) {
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
  static int compareIntReal(int64_t i, double r) {
    if (std::isnan(r)) return kUnknown;
    if (r < -9223372036854775808.0) return 1;
    if (r >= 9223372036854775808.0) return -1;
    const int64_t y = static_cast<int64_t>(r);
    if (i < y) return -1;
    if (i > y) return 1;
    const double s = static_cast<double>(i);
    return s < r ? -1 : s > r ? 1 : 0;
  }

  static int xNext(sqlite3_vtab_cursor* cur) {
    auto* c = reinterpret_cast<Cursor*>(cur);
    try {
      advance(*c);
    } catch (const std::exception& ex) {
      c->eof = true;
      reinterpret_cast<VTab*>(cur->pVtab)->impl->readFailure = ex.what();
      return setError(cur->pVtab, ex.what());
    }
    return SQLITE_OK;
  }
  static int xEof(sqlite3_vtab_cursor* cur) { return reinterpret_cast<Cursor*>(cur)->eof; }
  static int xColumn(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int i) {
    auto* c = reinterpret_cast<Cursor*>(cur);
    // A column an UPDATE leaves as it is: xUpdate keeps the row's bytes.
    if (sqlite3_vtab_nochange(ctx)) return SQLITE_OK;
    try {
      resultValue(ctx, c->rows->value(static_cast<size_t>(i)));
    } catch (const std::exception& ex) {
      reinterpret_cast<VTab*>(cur->pVtab)->impl->readFailure = ex.what();
      sqlite3_result_error(ctx, ex.what(), -1);
      return SQLITE_ERROR;
    }
    return SQLITE_OK;
  }
  static int xRowid(sqlite3_vtab_cursor* cur, sqlite3_int64* id) {
    *id = static_cast<sqlite3_int64>(reinterpret_cast<Cursor*>(cur)->rows->index());
    return SQLITE_OK;
  }

  // Row ids are the row numbers when the statement read the table (its
  // writes name rows so); appended rows follow them.
  static int xUpdate(sqlite3_vtab* base, int argc, sqlite3_value** argv, sqlite3_int64* rowid) {
    auto* vt = reinterpret_cast<VTab*>(base);
    Impl* impl = vt->impl;
    Table* t = impl->writeEntry == vt->entry ? impl->writer : nullptr;
    tables::TableWrites* w = t ? impl->writes.get() : nullptr;
    if (!w) return setError(base, "the table is not open for writing");
    const auto& fields = vt->entry->fields;
    Changes& changes = impl->changes;
    try {
      if (argc == 1) {
        const int64_t row = sqlite3_value_int64(argv[0]);
        w->removeRow(row);
        if (changes.mirror) changes.removed.push_back(row);
        ++impl->changed;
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
      const bool append = sqlite3_value_type(argv[0]) == SQLITE_NULL;
      int64_t row = 0;
      if (append) {
        if (sqlite3_value_type(argv[1]) != SQLITE_NULL) return setError(base, "row ids cannot be set");
        w->append(r);
        *rowid = w->startCount() + impl->appended++;
      } else {
        row = sqlite3_value_int64(argv[0]);
        if (sqlite3_value_int64(argv[1]) != row) return setError(base, "row ids cannot be changed");
        w->updateKeeping(row, r, keep);
      }
      if (changes.mirror) {
        std::optional<Record> stored = w->stored(vt->entry->copyFields);
        if (!stored) changes.mirror = false;
        else if (append) changes.appended.push_back(std::move(*stored));
        else changes.updated.emplace_back(row, std::move(*stored));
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
