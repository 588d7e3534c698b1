/*
 * Keeps copies of tables inside SQLite and answers lookups from them. load creates and fills a
 * copy, index adds indexes to it, apply carries later changes over, and the rowsHolding calls turn
 * equal-value searches into row numbers. Rows are numbered from 0 while SQLite uses rowids, and
 * e.rowids links the two once they no longer run in step. Prepared statements are cached in kept_
 * by table id and are finalized before that table's copy is dropped.
 */
#include "runtime/sql/copies.h"

#include <algorithm>

#include "runtime/sql/sql.h"
#include "runtime/sql/translator.h"

namespace rt::sql::detail {

using tables::FieldType;
using tables::Record;
using tables::Table;
using tables::Value;

// Has to agree with bindValue: dates, times and logicals are bound as integers, a date with time
// as a double.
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
void bindValue(sqlite3_stmt* st, int i, const Value& v, sqlite3_destructor_type keep) {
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

// Values to search for come through here. A float that bindsAsInteger accepts is bound as an
// integer; other values go to bindValue unchanged.
void bindParameter(sqlite3_stmt* st, int i, const Value& v) {
  if (v.kind() == tables::ValueKind::Float) {
    const double d = v.asFloat();
    if (bindsAsInteger(d)) return (void)sqlite3_bind_int64(st, i, static_cast<int64_t>(d));
  }
  bindValue(st, i, v);
}

void Copies::exec(const std::string& sql) const {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    // The message belongs to SQLite, so it is copied and freed before the throw.
    std::string msg = err ? err : "unknown error";
    sqlite3_free(err);
    throw SqlError(errorText(statement_, 0, "SQL engine: " + msg));
  }
}

// The caller owns the statement and must finalize it, unlike one from kept or keptAs, which stays
// in the cache.
sqlite3_stmt* Copies::prepare(const std::string& sql) const {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    std::string msg = sqlite3_errmsg(db_);
    sqlite3_finalize(st);
    throw SqlError(errorText(statement_, 0, "SQL engine: " + msg));
  }
  return st;
}

// The SQL text is its own key. Callers reset the statement after use but must not finalize it,
// because the next call with the same text gets the same pointer.
sqlite3_stmt* Copies::kept(int id, const std::string& sql) const {
  auto& mine = kept_[id];
  auto it = mine.find(sql);
  if (it != mine.end()) return it->second;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    std::string msg = sqlite3_errmsg(db_);
    sqlite3_finalize(st);
    throw SqlError(errorText(statement_, 0, "SQL engine: " + msg));
  }
  mine.emplace(sql, st);
  return st;
}

// Like kept, but under a short key, and sql() builds the text only when the key is new. Keys and
// SQL texts share one map for an id, so a key must never look like a statement.
template <class Text>
sqlite3_stmt* Copies::keptAs(int id, const std::string& key, const Text& sql) const {
  auto& mine = kept_[id];
  auto it = mine.find(key);
  if (it != mine.end()) return it->second;
  sqlite3_stmt* st = prepare(sql());
  mine.emplace(key, st);
  return st;
}

void Copies::dropKept(int id) const {
  auto it = kept_.find(id);
  if (it == kept_.end()) return;
  for (auto& [sql, st] : it->second) sqlite3_finalize(st);
  kept_.erase(it);
}

// For statements that belong to no table's copy, cached under id 0. The reset comes before the
// throw, so a failed statement is not left active.
void Copies::run(const std::string& sql) const {
  sqlite3_stmt* st = kept(0, sql);
  const int rc = sqlite3_step(st);
  sqlite3_reset(st);
  if (rc != SQLITE_DONE) throw SqlError(errorText(statement_, 0, std::string("SQL engine: ") + sqlite3_errmsg(db_)));
}

// SQLite refuses sqlite3_close while statements are open, so this has to come before closing the
// connection.
void Copies::finalizeKept() const {
  for (auto& [id, mine] : kept_)
    for (auto& [sql, st] : mine) sqlite3_finalize(st);
  kept_.clear();
}

// Dropping the table also drops its indexes, so their names are cleared with it; otherwise index()
// would take them as present and create none on the next copy.
void Copies::dropRead(TableEntry& e) const {
  dropKept(e.id);
  if (e.cached || e.readVtab) exec("DROP TABLE IF EXISTS " + quoteIdent(cacheName(e.id)));
  e.cached = false;
  e.readVtab = false;
  e.copyFields.clear();
  e.rowids.clear();
  e.indexes.clear();
}

void Copies::dropAll(TableEntry& e) const {
  dropRead(e);
  if (e.vtab) exec("DROP TABLE IF EXISTS " + quoteIdent(vtabName(e.id)));
  e.vtab = false;
}

// Replaces the copy with one of the chosen fields. held maps columns back to fields: with fields 0
// and 2 chosen, column 2 is field 2 and is bound as parameter 2. The new rows get rowids from 1 up
// in reading order, which is what an empty e.rowids stands for.
void Copies::load(TableEntry& e, Table& source, const tables::FieldSet& fields, uint64_t stamp) const {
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
  // Set as soon as the table exists, so that dropRead in the error path removes it.
  e.cached = true;
  e.copyFields = fields;
  sqlite3_stmt* ins = prepare("INSERT INTO " + quoteIdent(cacheName(e.id)) + " VALUES (" + marks + ")");
  // One transaction for the whole fill; otherwise each insert would be a transaction of its own.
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
    // The table was created before BEGIN, so the rollback empties it but does not remove it.
    dropRead(e);
    throw SqlError(errorText(statement_, 0, std::string("Cannot read table: ") + ex.what()));
  }
  sqlite3_clear_bindings(ins);
  sqlite3_finalize(ins);
  exec("COMMIT");
  // Reached only after a complete fill, so a failed load never takes on the new stamp.
  e.cachedStamp = stamp;
}

void Copies::index(TableEntry& e, const std::string& field) const { index(e, std::vector<std::string>{field}); }

void Copies::index(TableEntry& e, const std::vector<std::string>& fields) const {
  // A set of several fields is held under their names joined by commas
  // (no field name has one), so a single field's name stays its own.
  std::string key, columns;
  for (const std::string& f : fields) {
    key += (key.empty() ? "" : ",") + f;
    columns += (columns.empty() ? "" : ", ") + quoteIdent(f);
  }
  // The insert into the set refuses a key already held, so asking again is harmless. The set's new
  // size numbers the index name: the first ends in _1.
  if (fields.empty() || !e.indexes.insert(key).second) return;
  exec("CREATE INDEX " + quoteIdent(cacheName(e.id) + "_" + std::to_string(e.indexes.size())) + " ON " +
       quoteIdent(cacheName(e.id)) + " (" + columns + ")");
}

// Brings the copy up to date without reading the table again. Row numbers in changes count from
// the state at the start, when there were startRows rows, so e.rowids stays untouched until every
// statement has succeeded. On false the copy and the list are as before.
bool Copies::apply(TableEntry& e, const TableChanges& changes, int64_t startRows) const {
  std::vector<size_t> held;
  for (size_t f = 0; f < e.fields.size(); ++f)
    if (f < e.copyFields.size() && e.copyFields[f]) held.push_back(f);
  auto name = [&] { return quoteIdent(cacheName(e.id)); };
  // The kept statements used, their bindings (the records' texts) dropped
  // at the end.
  std::vector<sqlite3_stmt*> sts;
  // The kept statements outlive this call while their bindings point into changes. A destructor
  // clears them on every return and on a throw.
  struct Unbind {
    std::vector<sqlite3_stmt*>& s;
    ~Unbind() {
      for (sqlite3_stmt* x : s) sqlite3_clear_bindings(x);
    }
  } unbind{sts};
  // Without a list, row 4 is rowid 5; with the list {1, 3, 5}, row 2 is rowid 5.
  auto rowidOf = [&](int64_t row) { return e.rowids.empty() ? row + 1 : e.rowids[static_cast<size_t>(row)]; };
  auto bindRecord = [&](sqlite3_stmt* st, const Record& r) {
    for (size_t k = 0; k < held.size(); ++k) bindValue(st, static_cast<int>(k + 1), r[held[k]], SQLITE_STATIC);
  };
  bool ok = true;
  auto step = [&](sqlite3_stmt* st) {
    // After the first failure the remaining statements are no longer stepped, only reset.
    ok = ok && sqlite3_step(st) == SQLITE_DONE;
    sqlite3_reset(st);
  };
  // One change is one statement, whole or not at all by itself.
  const bool single = changes.updated.size() + changes.removed.size() + changes.appended.size() == 1;
  // A savepoint, unlike BEGIN, also works inside a transaction that is already open.
  if (!single) run("SAVEPOINT rt_changes");
  // An update sets the fields its statement set: the copy's indexes on
  // the others are left alone.
  for (const UpdatedRow& u : changes.updated) {
    std::vector<size_t> set;
    // Kept by the fields set ("u" and their numbers: no SQL text has it).
    std::string key = "u";
    for (size_t f : held) {
      if (f < u.kept.size() && u.kept[f]) continue;
      set.push_back(f);
      // Fields 0 and 3 give "u0,3,"; the commas keep fields 1 and 2 apart from field 12.
      key += std::to_string(f) + ",";
    }
    // Nothing that this update set is in the copy, so the row needs no statement.
    if (set.empty()) continue;
    sqlite3_stmt* st = keptAs(e.id, key, [&] {
      std::string setText;
      for (size_t k = 0; k < set.size(); ++k)
        setText += (k ? ", " : "") + quoteIdent(e.fields[set[k]].name) + " = ?" + std::to_string(k + 1);
      return "UPDATE " + quoteIdent(cacheName(e.id)) + " SET " + setText + " WHERE rowid = ?" + std::to_string(set.size() + 1);
    });
    // Rows with the same set fields share a statement, which is listed once.
    if (std::find(sts.begin(), sts.end(), st) == sts.end()) sts.push_back(st);
    for (size_t k = 0; k < set.size(); ++k) bindValue(st, static_cast<int>(k + 1), u.record[set[k]], SQLITE_STATIC);
    sqlite3_bind_int64(st, static_cast<int>(set.size() + 1), rowidOf(u.row));
    step(st);
  }
  std::vector<int64_t> removed = changes.removed;
  // The list is closed up below in one pass that needs the numbers ascending.
  std::sort(removed.begin(), removed.end());
  if (!removed.empty()) {
    sts.push_back(kept(e.id, "DELETE FROM " + name() + " WHERE rowid = ?1"));
    for (int64_t row : removed) {
      sqlite3_bind_int64(sts.back(), 1, rowidOf(row));
      step(sts.back());
    }
  }
  std::vector<int64_t> added;
  if (!changes.appended.empty()) {
    std::string cols, marks;
    for (size_t k = 0; k < held.size(); ++k) {
      cols += (cols.empty() ? "" : ", ") + quoteIdent(e.fields[held[k]].name);
      marks += (marks.empty() ? "?" : ", ?") + std::to_string(k + 1);
    }
    sts.push_back(kept(e.id, held.empty() ? "INSERT INTO " + name() + " VALUES (NULL)"
                                               : "INSERT INTO " + name() + " (" + cols + ") VALUES (" + marks + ")"));
    for (const Record& r : changes.appended) {
      bindRecord(sts.back(), r);
      step(sts.back());
      // SQLite normally gives the highest rowid plus one, so new rows follow the old ones. With 5
      // rows and the last one removed, the next insert gets rowid 5 again.
      added.push_back(sqlite3_last_insert_rowid(db_));
    }
  }
  if (!ok) {
    if (!single) {
      run("ROLLBACK TO rt_changes");
      // ROLLBACK TO undoes the changes but leaves the savepoint open, so it is released as well.
      run("RELEASE rt_changes");
    }
    return false;
  }
  if (!single) run("RELEASE rt_changes");
  // The rows' rowids in order: those left of the start, then the new ones.
  // While none was removed and the new ones follow on, a row's rowid is
  // its number + 1 and no list is kept; else the list is changed in place.
  const int64_t before = startRows;
  // With 5 rows at the start, two new ones at rowids 6 and 7 still fit row + 1 and need no list.
  if (!removed.empty() || !e.rowids.empty() ||
      (!added.empty() && (added.front() != before + 1 || added.back() != before + static_cast<int64_t>(added.size())))) {
    if (e.rowids.empty()) {
      e.rowids.resize(static_cast<size_t>(before));
      for (int64_t row = 0; row < before; ++row) e.rowids[static_cast<size_t>(row)] = row + 1;
    }
    e.rowids.resize(static_cast<size_t>(before));
    if (removed.size() == 1) {
      e.rowids.erase(e.rowids.begin() + removed.front());
    } else if (!removed.empty()) {
      // Moves the remaining entries down over the removed ones. From {1, 2, 3, 4, 5} with rows 1
      // and 3 removed, 3 goes to place 1 and 5 to place 2, leaving {1, 3, 5}.
      size_t k = 0, to = static_cast<size_t>(removed.front());
      for (size_t row = to; row < e.rowids.size(); ++row) {
        if (k < removed.size() && removed[k] == static_cast<int64_t>(row)) {
          ++k;
          continue;
        }
        e.rowids[to++] = e.rowids[row];
      }
      e.rowids.resize(to);
    }
    e.rowids.insert(e.rowids.end(), added.begin(), added.end());
  }
  return true;
}

// Each term is a field number and the value it must equal, and a row must meet them all. The field
// numbers go to rowsWith in the same order, so its term index also finds the value here.
std::optional<std::vector<int64_t>> Copies::rowsHolding(
    const TableEntry& e, const std::vector<std::pair<std::size_t, sqlite3_value*>>& terms) const {
  std::vector<std::size_t> fields;
  for (const auto& t : terms) fields.push_back(t.first);
  return rowsWith(e, fields, [&](sqlite3_stmt* st, int i, std::size_t term) { sqlite3_bind_value(st, i, terms[term].second); });
}

std::optional<std::vector<int64_t>> Copies::rowsHolding(
    const TableEntry& e, const std::vector<std::pair<std::size_t, const Value*>>& terms) const {
  std::vector<std::size_t> fields;
  for (const auto& t : terms) fields.push_back(t.first);
  return rowsWith(e, fields, [&](sqlite3_stmt* st, int i, std::size_t term) { bindParameter(st, i, *terms[term].second); });
}

// Returns the matching row numbers in ascending order, or nothing when SQLite fails. A null value
// matches no row, since "=" is never true for NULL.
template <class Bind>
std::optional<std::vector<int64_t>> Copies::rowsWith(const TableEntry& e, const std::vector<std::size_t>& terms,
                                                     const Bind& bind) const {
  // SQLite, knowing nothing of how many rows hold a value, may look rows up
  // by any of the indexes: the one of the fewest rows here is the one used,
  // the other terms are checked on its rows (a "+" keeps an index off).
  size_t best = terms.size();
  int64_t fewest = -1;
  for (size_t k = 0; k < terms.size(); ++k) {
    const std::string& name = e.fields[terms[k]].name;
    // Only an index on this field alone counts; one on several fields is held under a joined name.
    if (!e.indexes.count(name)) continue;
    // The first indexed term is taken uncounted, so with a single one no COUNT runs.
    if (best == terms.size()) {
      best = k;
      continue;
    }
    auto count = [&](size_t term) {
      sqlite3_stmt* c = keptAs(e.id, "c" + std::to_string(terms[term]), [&] {
        return "SELECT COUNT(*) FROM " + quoteIdent(cacheName(e.id)) + " WHERE " +
               quoteIdent(e.fields[terms[term]].name) + " = ?1";
      });
      bind(c, 1, term);
      const int64_t n = sqlite3_step(c) == SQLITE_ROW ? sqlite3_column_int64(c, 0) : -1;
      sqlite3_reset(c);
      sqlite3_clear_bindings(c);
      return n;
    };
    if (fewest < 0) fewest = count(best);
    const int64_t n = count(k);
    // With 400 rows for the first term and 3 for the second, the second is taken. A tie keeps the
    // earlier term, and a failed count, -1, loses to one that worked.
    if (n >= 0 && (fewest < 0 || n < fewest)) {
      best = k;
      fewest = n;
    }
  }
  // Kept by the fields of the terms and the one looked up by ("s", the
  // field numbers, then the term looked up by).
  std::string key = "s";
  for (size_t f : terms) key += std::to_string(f) + ",";
  // Terms on fields 2 and 5, looked up by the second, give "s2,5,1".
  key += std::to_string(best);
  sqlite3_stmt* st = keptAs(e.id, key, [&] {
    // For that case the text is +a = ?1 AND b = ?2, so only b can use its index. With no indexed
    // term, no "+" is written.
    std::string where;
    for (size_t k = 0; k < terms.size(); ++k)
      where += (k ? " AND " : "") + std::string(k == best || best == terms.size() ? "" : "+") +
               quoteIdent(e.fields[terms[k]].name) + " = ?" + std::to_string(k + 1);
    return "SELECT rowid FROM " + quoteIdent(cacheName(e.id)) + " WHERE " + where + " ORDER BY rowid";
  });
  for (size_t k = 0; k < terms.size(); ++k) bind(st, static_cast<int>(k + 1), k);
  std::vector<int64_t> rows;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    // The copy's rowids rise with the rows.
    const int64_t id = sqlite3_column_int64(st, 0);
    if (e.rowids.empty()) {
      rows.push_back(id - 1);
      continue;
    }
    // The list is ascending, so a binary search finds the place, which is the row number: in {1,
    // 3, 5}, rowid 5 is row 2.
    auto at = std::lower_bound(e.rowids.begin(), e.rowids.end(), id);
    if (at != e.rowids.end() && *at == id) rows.push_back(at - e.rowids.begin());
  }
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  // A search that broke off gives no answer at all instead of a partial list.
  if (rc != SQLITE_DONE) return std::nullopt;
  return rows;
}

}  // namespace rt::sql::detail
