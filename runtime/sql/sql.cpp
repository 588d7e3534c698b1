#include "runtime/sql/sql.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "runtime/paths/paths.h"
#include "runtime/sql/copies.h"
#include "runtime/sql/filevtab.h"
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

// ---------------------------------------------------------------------------

struct Session::Impl final : Resolver, FileTableHost {
  using Entry = TableEntry;
  // Tables kept open at most; the least recently used go first.
  static constexpr size_t kMaxTables = 64;
  uint64_t serial = 0;  // of the statement being run

  // The statement being run.
  std::string statement;
  std::string folder;
  sqlite3* db = openConnection();
  Copies copies{db, statement};
  TableProvider provider = engineTableProvider();
  std::map<std::string, std::unique_ptr<Entry>> byPath;
  std::map<int, Entry*> byId;
  int nextId = 1;

  // The statement's writes: its lock is held from the first read of the
  // table to the last write, and they land whole or not at all.
  StatementWrites sw;
  uint64_t writeStamp = 0;  // the written table's change stamp under the lock
  // A failure of the table engine while SQLite read a virtual table.
  std::string readFailure;
  bool engineFiles = true;  // the provider is the table engine

  // A statement translated before in the same folder, with the table
  // references it resolved: used again while each reference names the
  // same file, opened as then (same fields), at the same place.
  struct Reference {
    std::string spelled;
    size_t pos = 0;
    int id = 0;
    uint64_t opened = 0;
    bool direct = false;  // the spelled path is the file's (no search)
  };
  struct Translated {
    Translation tr;
    std::vector<Reference> refs;
  };
  static constexpr size_t kMaxStatements = 256;
  std::unordered_map<std::string, std::unique_ptr<Translated>> translated;
  std::vector<Reference>* recording = nullptr;  // the references of a translation under way
  // Prepared statements by their SQLite text (reset after each use; SQLite
  // prepares one again itself when the copies it names changed).
  std::unordered_map<std::string, sqlite3_stmt*> prepared;

  static sqlite3* openConnection() {
    // The memory statistics of SQLite cost a lock and counting on every
    // allocation; nothing reads them. Set before the library starts (the
    // first connection of the process), else it keeps its setting.
    static const bool quiet = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    (void)quiet;
    // A session is used from one thread only (the programs run their sessions
    // on their GUI thread), so the connection needs no mutex of its own: in
    // the default serialized mode every sqlite3_column_* call would lock it.
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
      sqlite3_close(db);
      throw SqlError("Cannot open the SQL engine");
    }
    registerFunctions(db);
    return db;
  }
  Impl() { registerFileTables(db, *this); }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() {
    dropPrepared();
    copies.finalizeKept();
    sqlite3_close(db);
  }

  void exec(const std::string& sql) { copies.exec(sql); }

  void dropPrepared() {
    for (auto& [sql, st] : prepared) sqlite3_finalize(st);
    prepared.clear();
  }

  void reset() {
    translated.clear();
    dropPrepared();
    for (auto& [path, e] : byPath) copies.dropAll(*e);
    byPath.clear();
    byId.clear();
  }

  // ---- FileTableHost ----

  TableEntry* entryOf(int id) override {
    auto it = byId.find(id);
    return it == byId.end() ? nullptr : it->second;
  }
  StatementWrites& statementWrites() override { return sw; }
  const Copies& tableCopies() const override { return copies; }
  void readFailed(const std::string& what) override { readFailure = what; }

  // ---- Resolver ----

  std::string fullPath(const std::string& spelled) const {
    std::string native = os::toNativeSeparators(spelled);
    if (!native.empty() && native[0] == '/') return native;
    std::string base = folder.empty() ? std::string(".") : os::toNativeSeparators(folder);
    if (base.back() != '/') base += '/';
    return base + native;
  }

  int table(const std::string& spelled, size_t pos) override {
    const std::string path = resolve(spelled, pos);
    Entry& e = entry(path, pos);
    if (recording)
      recording->push_back({spelled, pos, e.id, e.opened, engineFiles && path == fullPath(spelled)});
    return e.id;
  }

  // The file a reference names.
  std::string resolve(const std::string& spelled, size_t pos) const {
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
    return path;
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
      copies.dropAll(e);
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
    copies.dropAll(*oldest);
    byId.erase(oldest->id);
    byPath.erase(oldest->path);
  }

  void open(Entry& e, size_t pos) {
    ++e.opened;
    e.seen = false;
    try {
      e.reader = provider.open(e.path, tables::OpenMode::ReadOnly);
      e.readWrite = false;
      e.fields = e.reader->fields();
    } catch (const tables::TableError& ex) {
      throw SqlError(errorText(statement, pos, std::string("Cannot open table: ") + ex.what()));
    }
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
  // is read through the statement's handle, whose lock another handle would wait for.
  void prepareReads(const Translation& tr, const std::map<int, uint64_t>& stamps) {
    std::set<int> done;
    for (int id : tr.readTables) {
      if (!done.insert(id).second) continue;
      Entry& e = *byId.at(id);
      Table& source = sw.entry == &e ? *sw.table : *e.reader;
      ++e.reads;
      static const tables::FieldSet kNone;
      auto used = tr.fieldsUsed.find(id);
      const tables::FieldSet& need = used == tr.fieldsUsed.end() ? kNone : used->second;
      uint64_t stamp = 0;
      auto known = stamps.find(id);
      if (sw.entry == &e) {
        stamp = writeStamp;
      } else if (known != stamps.end()) {
        stamp = known->second;
      } else {
        try {
          stamp = source.changeStamp();
        } catch (const tables::TableError& ex) {
          throw SqlError(errorText(statement, 0, std::string("Cannot read table: ") + ex.what()));
        }
        // The file at the path was checked by this statement.
        e.seenStamp = stamp;
        e.seen = true;
      }
      const bool current = e.cached && stamp == e.cachedStamp;
      if (current && covers(e.copyFields, need)) continue;
      const bool once = std::count(tr.readTables.begin(), tr.readTables.end(), id) == 1 &&
                        std::find(tr.readOnce.begin(), tr.readOnce.end(), id) != tr.readOnce.end();
      if (once && e.reads == 1) {
        if (!e.readVtab) {
          copies.dropRead(e);
          exec("CREATE VIRTUAL TABLE " + quoteIdent(cacheName(e.id)) + " USING rtfile(" + std::to_string(e.id) + ")");
          e.readVtab = true;
        }
        continue;
      }
      tables::FieldSet fields = e.copyFields;
      fields.resize(e.fields.size(), false);
      for (size_t f = 0; f < need.size() && f < fields.size(); ++f) fields[f] = fields[f] || need[f];
      copies.load(e, source, fields, stamp);
    }
    for (auto& [id, field] : tr.indexHints) {
      Entry& e = *byId.at(id);
      // The copy of the written table serves a write's lookups only when
      // it holds the rows as they are.
      if (e.cached && (sw.entry != &e || writeStamp == e.cachedStamp)) copies.index(e, field);
    }
    for (auto& [id, fields] : tr.keyHints) {
      Entry& e = *byId.at(id);
      if (e.cached && (sw.entry != &e || writeStamp == e.cachedStamp)) copies.index(e, fields);
    }
  }


  // ---- running ----

  Result run(const std::string& stmt, const std::string& dir, const Params& params) {
    statement = stmt;
    folder = dir;
    ++serial;
    std::map<int, uint64_t> stamps;  // of the tables read, taken by the check
    const Translation& tr = translation(stmt, dir, stamps);
    Result result;
    if (tr.kind == Translation::Kind::Select) {
      prepareReads(tr, stamps);
      select(tr, tr.sql, params, result);
      if (result.rows.empty() && !tr.emptyGroupSql.empty()) select(tr, tr.emptyGroupSql, params, result);
      return result;
    }
    write(tr, params, result, stamps);
    return result;
  }

  // The statement's translation: the one made before while its references
  // still name the files they named (see `current`), else a new one.
  const Translation& translation(const std::string& stmt, const std::string& dir, std::map<int, uint64_t>& stamps) {
    std::string key;
    key.reserve(dir.size() + 1 + stmt.size());
    key.append(dir).push_back('\0');
    key.append(stmt);
    auto it = translated.find(key);
    if (it != translated.end()) {
      if (current(*it->second, stamps)) return it->second->tr;
      translated.erase(it);
      stamps.clear();
    }
    auto made = std::make_unique<Translated>();
    recording = &made->refs;
    try {
      made->tr = translate(stmt, *this);
    } catch (...) {
      recording = nullptr;
      throw;
    }
    recording = nullptr;
    if (translated.size() >= kMaxStatements) translated.clear();
    return translated.emplace(std::move(key), std::move(made)).first->second->tr;
  }

  // Whether every reference of a translation still names the file it
  // resolved to, opened as then: a reference spelled as the file's path
  // needs that file there (the name is not searched for); another is
  // resolved again. A table read is looked at once (its change stamp,
  // kept for the statement's reads): the stamp the statement before saw
  // means the same file; another one, a look at the path. The table
  // written is looked at by its write, so only its path here.
  bool current(const Translated& t, std::map<int, uint64_t>& stamps) {
    for (const Reference& r : t.refs) {
      auto found = byId.find(r.id);
      if (found == byId.end()) return false;
      Entry& e = *found->second;
      if (e.opened != r.opened) return false;
      if (!r.direct) {
        try {
          if (resolve(r.spelled, r.pos) != e.path) return false;
        } catch (const SqlError&) {
          return false;
        }
      }
      e.lastUse = serial;
      if (stamps.count(r.id)) continue;
      const bool read = std::find(t.tr.readTables.begin(), t.tr.readTables.end(), r.id) != t.tr.readTables.end();
      if (read) {
        uint64_t stamp = 0;
        try {
          stamp = e.reader->changeStamp();
        } catch (const tables::TableError&) {
          return false;
        }
        if (!(e.seen && stamp == e.seenStamp) && !atPath(e)) return false;
        e.seenStamp = stamp;
        e.seen = true;
        stamps[r.id] = stamp;
      } else if (!atPath(e)) {
        return false;
      }
    }
    return true;
  }

  // The entry's file is the one at its path.
  bool atPath(const Entry& e) const {
    struct stat sb{};
    if (::stat(e.path.c_str(), &sb) != 0) return !engineFiles && provider.exists(e.path);
    return sb.st_dev == e.dev && sb.st_ino == e.ino;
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

  // The statement of the SQLite text with the parameters bound; reset it
  // after use (`Reset`).
  sqlite3_stmt* prepare(const Translation& tr, const std::string& sql, const Params& params) {
    auto [at, fresh] = prepared.try_emplace(sql, nullptr);
    if (fresh) {
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &at->second, nullptr) != SQLITE_OK) {
        std::string msg = sqlite3_errmsg(db);
        sqlite3_finalize(at->second);
        prepared.erase(at);
        throw SqlError(errorText(statement, nearPosition(msg), "SQL engine: " + msg));
      }
      if (prepared.size() > kMaxStatements) {
        sqlite3_stmt* keep = at->second;
        prepared.erase(at);
        dropPrepared();
        at = prepared.emplace(sql, keep).first;
      }
    }
    sqlite3_stmt* st = at->second;
    for (size_t i = 0; i < tr.params.size(); ++i) {
      const Value* v = parameter(params, tr.params[i]);
      if (!v) {
        sqlite3_clear_bindings(st);
        throw SqlError(errorText(statement, statement.find(":" + tr.params[i]) == std::string::npos
                                                ? 0
                                                : statement.find(":" + tr.params[i]),
                                 "Parameter :" + tr.params[i] + " has no value"));
      }
      bindParameter(st, static_cast<int>(i + 1), *v);
    }
    readFailure.clear();
    return st;
  }

  // The value given for the parameter of the name (with its colon or not).
  static const Value* parameter(const Params& params, const std::string& name) {
    for (const auto& [given, value] : params) {
      const std::string_view bare = !given.empty() && given[0] == ':' ? std::string_view(given).substr(1) : given;
      if (text::equalsNoCase(bare, name)) return &value;
    }
    return nullptr;
  }

  // A keyed update written without SQLite (updateByKey) where it can be:
  // false when SQLite is to run it.
  bool writtenByKey(const Translation& tr, const Params& params, std::string& failure) {
    if (!tr.keyedUpdate) return false;
    std::vector<const Value*> values;
    values.reserve(tr.params.size());
    for (const std::string& name : tr.params) {
      const Value* v = parameter(params, name);
      if (!v) return false;  // SQLite's binding tells which
      values.push_back(v);
    }
    return updateByKey(*this, *tr.keyedUpdate, values, failure);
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
    Reset done{st};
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

  // Resets a statement of `prepared` when it is done with (its cursors
  // closed, its bindings dropped), before another statement runs.
  struct Reset {
    sqlite3_stmt* s;
    ~Reset() { release(); }
    void release() {
      if (!s) return;
      sqlite3_reset(s);
      sqlite3_clear_bindings(s);
      s = nullptr;
    }
  };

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

  void write(const Translation& tr, const Params& params, Result& result, const std::map<int, uint64_t>& stamps) {
    Entry& e = *byId.at(tr.writeTable);
    sw = StatementWrites{};
    try {
      if (!e.readWrite) {
        e.reader = provider.open(e.path, tables::OpenMode::ReadWrite);
        e.readWrite = true;
      }
      sw.table = e.reader.get();
      sw.writes = sw.table->beginWrites();
    } catch (const tables::TableError& ex) {
      sw = StatementWrites{};
      throw SqlError(errorText(statement, 0, std::string("Cannot open table for writing: ") + ex.what()));
    }
    sw.entry = &e;
    sw.startRows = sw.writes->startCount();
    try {
      // Under the lock the handle has just looked at the file: its stamp
      // is what a look would give until this statement writes.
      const std::optional<uint64_t> locked = sw.table->writtenStamp();
      writeStamp = locked ? *locked : sw.table->changeStamp();
    } catch (const tables::TableError& ex) {
      finishWrite(e, false);
      throw SqlError(errorText(statement, 0, std::string("Cannot read table: ") + ex.what()));
    }
    Reset st{nullptr};
    std::string failure;
    try {
      if (!e.vtab) {
        exec("CREATE VIRTUAL TABLE " + quoteIdent(vtabName(e.id)) + " USING rtfile(" + std::to_string(e.id) + ")");
        e.vtab = true;
      }
      prepareReads(tr, stamps);
      copyForWrites(tr, e);
      // The copy takes the statement's changes when it holds the rows as
      // they are now, under the write lock.
      sw.changes.mirror = e.cached && writeStamp == e.cachedStamp;
      sw.copyAtStart = sw.changes.mirror;
      if (!writtenByKey(tr, params, failure)) {
        st.s = prepare(tr, tr.sql, params);
        if (sqlite3_step(st.s) != SQLITE_DONE) failure = readFailure.empty() ? sqlite3_errmsg(db) : readFailure;
        st.release();
      }
      if (failure.empty()) sw.writes->commit();
    } catch (const tables::TableError& ex) {
      failure = ex.what();
    } catch (...) {
      st.release();
      finishWrite(e, false);
      throw;
    }
    st.release();
    result.rowsAffected = failure.empty() ? sw.changed : 0;
    finishWrite(e, failure.empty());
    if (!failure.empty()) throw SqlError(errorText(statement, 0, failure + " (no row was changed)"));
  }

  // A table written by `=` terms that the session read or wrote before
  // (a grid's saves, one row each): a copy of the terms' fields, made under
  // the lock, finds the rows of the terms by an index rather than by a pass
  // over the file at every statement; the session's writes keep it current,
  // and a save that sets other fields leaves it as it is. A read of more
  // fields loads it again with them.
  void copyForWrites(const Translation& tr, Entry& e) {
    const bool again = e.reads + e.writes > 0;
    ++e.writes;
    if (e.cached || !again) return;
    tables::FieldSet fields(e.fields.size(), false);
    bool keyed = false;
    for (const auto& [id, field] : tr.indexHints) {
      if (id != e.id) continue;
      for (size_t f = 0; f < e.fields.size(); ++f)
        if (e.fields[f].name == field) fields[f] = keyed = true;
    }
    if (!keyed) return;
    copies.load(e, *sw.table, fields, writeStamp);
    for (const auto& [id, field] : tr.indexHints)
      if (id == e.id) copies.index(e, field);
  }

  void finishWrite(Entry& e, bool committed) {
    const std::optional<uint64_t> stamp = committed && sw.writes ? sw.writes->committedStamp() : std::nullopt;
    const bool stamped = stamp.has_value();
    const uint64_t stampNow = stamp.value_or(0);
    sw.writes.reset();  // uncommitted: nothing was written
    // A table written anew has another file at its path: the one the
    // handle has open now.
    const std::optional<std::pair<dev_t, ino_t>> file =
        committed && sw.table ? sw.table->fileIdentity() : std::nullopt;
    sw.table = nullptr;
    sw.entry = nullptr;
    if (!committed) return;  // the table is as it was, and so is the copy
    struct stat sb{};
    if (file) {
      e.dev = file->first;
      e.ino = file->second;
    } else if (::stat(e.path.c_str(), &sb) == 0) {
      e.dev = sb.st_dev;
      e.ino = sb.st_ino;
    }
    if (stamped) {
      e.seenStamp = stampNow;
      e.seen = true;
    }
    if (!e.cached) return;
    if (sw.changes.mirror && stamped && (sw.changed == 0 || copies.apply(e, sw.changes, sw.startRows))) {
      e.cachedStamp = stampNow;
      return;
    }
    // Reloaded before the next read.
    copies.dropRead(e);
  }
};

Session::Session() : impl_(std::make_unique<Impl>()) {}
Session::~Session() = default;

Result Session::execute(const std::string& statement, const std::string& folder, const Params& params) {
  return impl_->run(statement, folder, params);
}

void Session::setTableProvider(TableProvider provider) {
  impl_->reset();
  impl_->provider = std::move(provider);
  impl_->engineFiles = false;
}

std::vector<std::string> Session::parameterNames(const std::string& statement) {
  // A data set asks for the names of its statement at every open or write
  // (an update object at each post): they are kept by the statement's text.
  thread_local std::unordered_map<std::string, std::vector<std::string>> known;
  if (auto it = known.find(statement); it != known.end()) return it->second;
  if (known.size() >= 512) known.clear();
  return known.emplace(statement, detail::parameterNames(statement)).first->second;
}

Session& defaultSession() {
  // Never destroyed: its open tables must not outlive the table engine's own
  // state at exit. Every statement has finished its writes when it returns.
  static Session* s = new Session;
  return *s;
}

}  // namespace rt::sql
