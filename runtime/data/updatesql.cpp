/*
 * Runs the statement kept for one kind of cached change, with parameters filled from the fields of
 * the attached data set, and reports SQL and table errors as DatabaseError. SetDataSet has to come
 * before Apply.
 */
#include "runtime/data/updatesql.h"

#include "runtime/sql/sql.h"
#include "runtime/text/strings.h"

namespace rt::data {

StringList& UpdateSQL::SQL(UpdateKind kind) {
  switch (kind) {
    case UpdateKind::Modify: return ModifySQL;
    case UpdateKind::Insert: return InsertSQL;
    case UpdateKind::Delete: return DeleteSQL;
  }
  return ModifySQL;
}

void UpdateSQL::Apply(UpdateKind kind) {
  if (!ds_) throw DatabaseError("Update object has no data set");
  std::string text = SQL(kind).Text();
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) throw DatabaseError("Update failed");
  sql::Params params;
  for (const std::string& n : sql::Session::parameterNames(text)) {
    // The length test leaves a parameter named just OLD_ as an ordinary field name.
    bool old = n.size() > 4 && text::equalsNoCase(n.substr(0, 4), "OLD_");
    Field& f = ds_->FieldByName(old ? n.substr(4) : n);
    // The parameter keeps its full name, prefix included, because the statement refers to it that
    // way.
    params.emplace_back(n, old ? f.OldValue() : f.Value());
  }
  sql::Result r;
  try {
    r = (session_ ? *session_ : sql::defaultSession()).execute(text, ds_->DatabaseFolder(), params);
  } catch (const sql::SqlError& e) {
    throw DatabaseError(e.what());
  } catch (const tables::TableError& e) {
    throw DatabaseError(e.what());
  }
  if (r.rowsAffected != 1) throw DatabaseError("Update failed");
}

}  // namespace rt::data
