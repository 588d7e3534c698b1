#include "prep/kit/rebuild.h"

#include <stdlib.h>

#include <filesystem>
#include <optional>

#include "common/layouts.h"
#include "common/values.h"
#include "prep/kit/fileops.h"
#include "runtime/data/table.h"
#include "runtime/tables/table.h"
#include "runtime/text/strings.h"

namespace prep {

namespace fs = std::filesystem;
namespace tb = rt::tables;

void SaveRows(rt::data::DataSet& from, rt::data::ClientDataSet& into) {
  if (into.Active()) into.Close();
  while (into.FieldCount() > 0) into.RemoveField(into.Fields(0).FieldName());
  // The definitions of the table copied before would come back with the
  // new fields.
  into.FieldDefs().Clear();
  if (!from.Active()) from.Open();
  for (int i = 0; i < from.FieldCount(); ++i) {
    const rt::data::Field& f = from.Fields(i);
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

void MergeRows(rt::data::ClientDataSet& saved, rt::data::DataSet& table, const MergeKeys& keys) {
  if (!saved.Active()) return;
  // The saved copy, as the merge sees it; its current row is its last.
  TempCopy copy;
  copy.open = true;
  for (int i = 0; i < saved.FieldCount(); ++i) {
    const rt::data::Field& f = saved.Fields(i);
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
    marks.push_back(table.GetBookmark());
    table.Next();
  }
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
      if (copy.fieldIndex(f.FieldName()) < 0) continue;
      f.SetValue(rows.rows[i][c]);
    }
    table.Post();
  }
  table.Close();
  saved.Close();
}

MergeKeys MergeKeysOf(const common::Layout& layout) { return {layout.mergeKeys, layout.keepFields}; }

namespace {

// A folder made beside the table for its new version, removed with what is
// left in it.
class BuildFolder {
 public:
  explicit BuildFolder(const std::string& realFolder) {
    std::string pattern = realFolder + "/.tarsa-build-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw tb::TableError(realFolder + ": cannot make a folder for the new table");
    path_ = pattern;
  }
  ~BuildFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  BuildFolder(const BuildFolder&) = delete;
  BuildFolder& operator=(const BuildFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The new table, whole in its build folder, takes the old one's place.
void takePlace(const BuildFolder& build, const std::string& realFolder, const std::string& spelledOld, bool exists) {
  if (exists) tb::Table::remove(RealPath(spelledOld));
  for (const auto& entry : fs::directory_iterator(build.path()))
    fs::rename(entry.path(), fs::path(realFolder) / entry.path().filename());
}

}  // namespace

void ReplaceTable(const std::string& folder, const std::string& name, const std::vector<tb::FieldDef>& fields,
                  const std::function<void(const std::string& path)>& fill, const tb::CreateOptions& options) {
  const std::string realFolder = RealPath(folder);
  // An existing table keeps its name as the folder spells it.
  const std::string spelled = folder + "\\" + name;
  const bool exists = FileExists(spelled);
  const std::string fileName = exists ? fs::path(RealPath(spelled)).filename().string() : name;
  BuildFolder build(realFolder);
  const std::string fresh = build.path() + "/" + fileName;
  tb::Table::create(fresh, fields, options);
  if (fill) fill(fresh);
  takePlace(build, realFolder, spelled, exists);
}

TableBuild EnsureTable(const std::string& folder, const common::Layout& layout,
                       const std::function<void(const std::string& path)>& fill) {
  const std::string spelled = folder + "\\" + layout.name;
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
      auto t = tb::Table::open(fresh, tb::OpenMode::ReadWrite);
      for (const auto& r : layout.seedRecords()) t->append(r);
    }
    if (fill) fill(fresh);
    if (exists) {
      rt::data::Table table;
      table.SetDatabaseName(fs::path(fresh).parent_path().string());
      table.SetTableName(fs::path(fresh).filename().string());
      MergeRows(saved, table, MergeKeysOf(layout));
    }
  });
  return exists ? TableBuild::Rebuilt : TableBuild::Created;
}

bool RebuildFromTemplate(const std::string& folder, const std::string& table, const std::string& templatePath,
                         const MergeKeys& keys) {
  const std::string spelled = folder + "\\" + table;
  rt::data::ClientDataSet saved;
  {
    rt::data::Table old;
    old.SetDatabaseName(folder);
    old.SetTableName(table);
    SaveRows(old, saved);
  }
  const std::string realFolder = RealPath(folder);
  std::optional<BuildFolder> build;
  try {
    build.emplace(realFolder);
  } catch (const tb::TableError&) {
    return false;  // the folder takes no new file: the old table stays
  }
  tb::Table::copy(RealPath(templatePath), build->path() + "/" + table, false);
  rt::data::Table fresh;
  fresh.SetDatabaseName(build->path());
  fresh.SetTableName(table);
  MergeRows(saved, fresh, keys);
  try {
    tb::Table::remove(RealPath(spelled));
  } catch (const tb::TableError&) {
    return false;
  }
  takePlace(*build, realFolder, spelled, false);
  return true;
}

TableBuild EnsureTable(const std::string& folder, const std::string& table,
                       const std::function<void(const std::string& path)>& fill) {
  return EnsureTable(folder, common::GetLayout(table), fill);
}

void AppendRow(const std::string& path, const NamedValues& values) {
  auto t = tb::Table::open(path, tb::OpenMode::ReadWrite);
  tb::Record r(t->fields().size());
  for (const auto& [name, value] : values) {
    const int i = t->fieldIndex(name);
    if (i < 0) continue;
    const auto& f = t->fields()[static_cast<std::size_t>(i)];
    tb::Value v = common::ConvertForField(value, f.type);
    if (f.type == tb::FieldType::String && v.kind() == tb::ValueKind::String && f.size > 0)
      v = tb::Value::string(rt::text::utf8Left(v.asString(), static_cast<std::size_t>(f.size)));
    r[static_cast<std::size_t>(i)] = v;
  }
  t->append(r);
}

}  // namespace prep
