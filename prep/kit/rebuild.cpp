/*
 * Rebuilds tables by carrying their rows through memory into a newly made file. SaveRows empties a
 * data set into an in-memory table, the new table is built in another place, MergeRows puts the
 * saved values into it, and then it replaces the old one. EnsureTable does this from a layout and
 * RebuildFromTemplate from a template file, while TableSetAside keeps a copy of the old table
 * during a build done elsewhere. AppendRow, ReadRows and ReplaceRows work on table files directly,
 * with values addressed by field name.
 */
#include "prep/kit/rebuild.h"

#include <filesystem>
#include <optional>

#include "common/layouts.h"
#include "common/tablebuild.h"
#include "common/values.h"
#include "prep/kit/fileops.h"
#include "runtime/data/table.h"
#include "runtime/tables/table.h"
#include "runtime/text/strings.h"

namespace prep {

namespace fs = std::filesystem;
namespace tb = rt::tables;

// An already open data set is accepted, and copying starts from its first row wherever it stood.
// It is closed at the end, so its file can be replaced afterwards.
void SaveRows(rt::data::DataSet& from, rt::data::ClientDataSet& into) {
  if (into.Active()) into.Close();
  while (into.FieldCount() > 0) into.RemoveField(into.Fields(0).FieldName());
  // The definitions of the table copied before would come back with the
  // new fields.
  into.FieldDefs().Clear();
  if (!from.Active()) from.Open();
  for (int i = 0; i < from.FieldCount(); ++i) {
    const rt::data::Field& f = from.Fields(i);
    // Fields that are not stored data, such as calculated ones, are left out, so positions in the
    // two sets can differ. That is why the values below are fetched by name.
    if (f.Kind() != rt::data::FieldKind::Data) continue;
    into.AddField(f.FieldName(), f.DataType(), f.Size());
  }
  into.CreateDataSet();
  from.First();
  while (!from.Eof()) {
    into.Append();
    for (int i = 0; i < into.FieldCount(); ++i) {
      rt::data::Field& f = into.Fields(i);
      f.SetValue(from.FieldByName(f.FieldName()).Value());
    }
    into.Post();
    from.Next();
  }
  from.Close();
}

// Both sides are read into plain vectors, MergeSaved works on those, and the rows it marks as
// changed are written back. A closed saved set returns before the table is touched, which
// RebuildFromTemplate relies on when no rows are kept.
void MergeRows(rt::data::ClientDataSet& saved, rt::data::DataSet& table, const MergeKeys& keys) {
  if (!saved.Active()) return;
  // The saved copy, as the merge sees it; its current row is its last.
  TempCopy copy;
  copy.open = true;
  for (int i = 0; i < saved.FieldCount(); ++i) {
    const rt::data::Field& f = saved.Fields(i);
    // The column is declared String whatever its real type; the values themselves are taken over
    // below as they are.
    copy.fields.push_back({f.FieldName(), tb::FieldType::String, f.Size(), 0});
  }
  saved.First();
  while (!saved.Eof()) {
    tb::Record r;
    for (int i = 0; i < saved.FieldCount(); ++i) r.push_back(saved.Fields(i).Value());
    copy.rows.push_back(std::move(r));
    saved.Next();
  }
  // The rebuilt rows from the current one to the end (a freshly opened
  // table: every row).
  const bool wasOpen = table.Active();
  if (!wasOpen) table.Open();
  BuiltRows rows;
  // Maps a position in a merged row to the table's field index. With a data field, a calculated
  // one and another data field it holds 0 and 2.
  std::vector<int> columns;
  for (int i = 0; i < table.FieldCount(); ++i) {
    if (table.Fields(i).Kind() != rt::data::FieldKind::Data) continue;
    rows.fieldNames.push_back(table.Fields(i).FieldName());
    columns.push_back(i);
  }
  std::vector<rt::data::Bookmark> marks;
  if (!wasOpen) table.First();
  while (!table.Eof() && !table.IsEmpty()) {
    tb::Record r;
    for (int c : columns) r.push_back(table.Fields(c).Value());
    rows.rows.push_back(std::move(r));
    // The bookmark at position i belongs to row i, which lets a changed row be found again after
    // the scan has moved on.
    marks.push_back(table.GetBookmark());
    table.Next();
  }
  // Rows from this index on were added by MergeSaved and have no bookmark. With 3 built rows,
  // indexes 0 to 2 are edited in place and index 3 is appended.
  const std::size_t built = rows.rows.size();
  MergeSaved(copy, rows, keys);
  for (std::size_t i = 0; i < rows.rows.size() && i < rows.changed.size(); ++i) {
    if (!rows.changed[i]) continue;
    if (i < built) {
      table.GotoBookmark(marks[i]);
      table.Edit();
    } else {
      table.Append();
    }
    for (std::size_t c = 0; c < columns.size(); ++c) {
      rt::data::Field& f = table.Fields(columns[c]);
      // A field the saved copy lacks keeps the value the build gave it.
      if (copy.fieldIndex(f.FieldName()) < 0) continue;
      f.SetValue(rows.rows[i][c]);
    }
    table.Post();
  }
  table.Close();
  saved.Close();
}

// The values are matched by position, so their order must follow the members of MergeKeys.
MergeKeys MergeKeysOf(const common::Layout& layout) {
  return {layout.mergeKeys, layout.keepFields, layout.mergeAll};
}

// A table that is present and up to date is returned untouched, without calling fill. Otherwise
// the new file gets its seed rows, then fill, then the saved rows, so the merge sees all built
// rows.
TableBuild EnsureTable(const std::string& folder, const common::Layout& layout,
                       const std::function<void(const std::string& path)>& fill) {
  const std::string spelled = common::SpelledTablePath(folder, layout.name);
  // Runs before the existence test, so that the decision below is based on the folder as this call
  // leaves it.
  common::EndInterruptedBuild(RealPath(folder), layout.name, spelled);
  const bool exists = FileExists(spelled);
  if (exists && !layout.outdated(tb::Table::readFields(RealPath(spelled)))) return TableBuild::Present;

  rt::data::ClientDataSet saved;
  if (exists) {
    rt::data::Table old;
    old.SetDatabaseName(folder);
    old.SetTableName(layout.name);
    SaveRows(old, saved);
  }
  ReplaceTable(folder, layout.name, layout.fieldDefs(), [&](const std::string& fresh) {
    {
      // The inner block closes the table before fill opens the same file by its path.
      auto t = tb::Table::open(fresh, tb::OpenMode::ReadWrite);
      for (const auto& r : layout.seedRecords()) t->append(r);
    }
    if (fill) fill(fresh);
    if (exists) {
      // A data set is addressed by folder and name, so the path of the new file is split into
      // these two.
      rt::data::Table table;
      table.SetDatabaseName(fs::path(fresh).parent_path().string());
      table.SetTableName(fs::path(fresh).filename().string());
      MergeRows(saved, table, MergeKeysOf(layout));
    }
  });
  return exists ? TableBuild::Rebuilt : TableBuild::Created;
}

// table_ is computed from spelled_, so the order of the two members in the class matters. For a
// missing table folder_ stays null and copy_ empty, which PutBack and Drop test for.
TableSetAside::TableSetAside(const std::string& folder, const std::string& table)
    : spelled_(common::SpelledTablePath(folder, table)), table_(RealPath(spelled_)) {
  if (!tb::Table::exists(table_)) return;
  const fs::path real(table_);
  folder_ = std::make_unique<common::BuildFolder>(real.parent_path().string(), table_);
  copy_ = folder_->path() + "/" + real.filename().string();
  // The copy is marked whole before the table goes: a kill before the mark
  // leaves the table where it was, one after it a copy that the next open
  // of the database puts back.
  tb::Table::copy(table_, copy_, false);
  folder_->markAside(real.filename().string());
  try {
    tb::Table::removeFiles(table_);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the table is restored
    // here before the error is passed on.
    PutBack();
    throw;
  }
}

// Exceptions are swallowed because one leaving a destructor would end the program.
TableSetAside::~TableSetAside() {
  if (!pending_) return;
  try {
    PutBack();
  } catch (...) {
  }
}

// Drop comes last: if removing or copying throws, pending_ is still true, the copy is kept and the
// destructor tries once more.
void TableSetAside::PutBack() {
  if (!pending_) return;
  // A table that was missing is looked for again: the build may have
  // spelled its name otherwise.
  if (copy_.empty()) table_ = RealPath(spelled_);
  if (tb::Table::exists(table_)) tb::Table::removeFiles(table_);
  if (!copy_.empty()) tb::Table::copy(copy_, table_, false);
  Drop();
}

void TableSetAside::Drop() {
  // Cleared first, so that a failure in removing the folder cannot make the destructor bring the
  // old table back over the new one.
  pending_ = false;
  if (folder_) folder_->remove();
  folder_.reset();
}

// SaveRows and MergeRows close their data sets, so neither the old file nor the new one is held
// open by them when the tables are exchanged. The old files are removed after the merge has
// succeeded, and TakePlace follows at once.
bool RebuildFromTemplate(const std::string& folder, const std::string& table, const std::string& templatePath,
                         const MergeKeys& keys, bool keepRows) {
  const std::string spelled = folder + "\\" + table;
  rt::data::ClientDataSet saved;
  if (keepRows) {
    rt::data::Table old;
    old.SetDatabaseName(folder);
    old.SetTableName(table);
    SaveRows(old, saved);
  }
  const std::string realFolder = RealPath(folder);
  std::optional<common::TableBuildFolder> build;
  try {
    build.emplace(realFolder, RealPath(spelled));
  } catch (const tb::TableError&) {
    return false;  // the folder takes no new file: the old table stays
  }
  tb::Table::copy(RealPath(templatePath), build->path() + "/" + table, false);
  rt::data::Table fresh;
  fresh.SetDatabaseName(build->path());
  fresh.SetTableName(table);
  MergeRows(saved, fresh, keys);
  try {
    tb::Table::removeFiles(RealPath(spelled));
  } catch (const tb::TableError&) {
    return false;
  }
  build->TakePlace(realFolder, table, spelled);
  return true;
}

TableBuild EnsureTable(const std::string& folder, const std::string& table,
                       const std::function<void(const std::string& path)>& fill) {
  return EnsureTable(folder, common::GetLayout(table), fill);
}

// Fields not named in values keep the default Value of the record. If a name occurs twice, the
// later value wins.
void AppendRow(const std::string& path, const NamedValues& values) {
  auto t = tb::Table::open(path, tb::OpenMode::ReadWrite);
  tb::Record r(t->fields().size());
  for (const auto& [name, value] : values) {
    const int i = t->fieldIndex(name);
    if (i < 0) continue;
    const auto& f = t->fields()[static_cast<std::size_t>(i)];
    tb::Value v = common::ConvertForField(value, f.type);
    // The cut is made after conversion, so a number turned into text for a String field is held to
    // the width as well.
    if (f.type == tb::FieldType::String && v.kind() == tb::ValueKind::String && f.size > 0)
      v = tb::Value::string(rt::text::utf8Left(v.asString(), static_cast<std::size_t>(f.size)));
    r[static_cast<std::size_t>(i)] = v;
  }
  t->append(r);
}

std::vector<NamedValues> ReadRows(const std::string& path) {
  std::vector<NamedValues> rows;
  auto t = tb::Table::open(path);
  const auto& fields = t->fields();
  t->scan([&](int64_t, const tb::Record& r) {
    NamedValues values;
    for (std::size_t i = 0; i < fields.size() && i < r.size(); ++i) values.emplace_back(fields[i].name, r[i]);
    rows.push_back(std::move(values));
    return true;
  });
  return rows;
}

// Splits at the last separator of either kind: "DB\CITY.DBF" gives folder "DB" and name
// "CITY.DBF", and a bare name gets the folder ".". The old field definitions are read before the
// replacement starts. AppendRow opens the new file anew for each row.
void ReplaceRows(const std::string& spelledPath, const std::vector<NamedValues>& rows) {
  const std::size_t cut = spelledPath.find_last_of("\\/");
  const std::string folder = cut == std::string::npos ? std::string(".") : spelledPath.substr(0, cut);
  const std::string name = cut == std::string::npos ? spelledPath : spelledPath.substr(cut + 1);
  ReplaceTable(folder, name, tb::Table::readFields(RealPath(spelledPath)), [&](const std::string& fresh) {
    for (const auto& r : rows) AppendRow(fresh, r);
  });
}

}  // namespace prep
