/*
 * Carries a table's rows across a rebuild: the stored fields and rows go into a scratch data set,
 * the caller rebuilds the table, and a later call matches the saved rows with the rebuilt ones and
 * writes the changed ones back. The scratch copy is shared state, so a second copy made before the
 * merge replaces the first. The other methods forward to shared text routines and to builders that
 * work on the open database folder.
 */
#include "prep/shell/dat.h"

#include "common/sqltext.h"
#include "common/storedtext.h"

#include "prep/shell/fileops.h"
#include "prep/shell/ventshares.h"

namespace prep {

TData* Data = nullptr;

using rt::tables::Record;

void TData::CopyToTemp(rt::data::DataSet& dataSet) {
  if (CDSTemp.Active()) CDSTemp.Close();
  while (CDSTemp.FieldCount() > 0) CDSTemp.RemoveField(CDSTemp.Fields(0).FieldName());
  // The definitions of the table copied before would come back with the
  // new fields.
  CDSTemp.FieldDefs().Clear();
  if (!dataSet.Active()) dataSet.Open();
  for (int i = 0; i < dataSet.FieldCount(); ++i) {
    const rt::data::Field& f = dataSet.Fields(i);
    // Fields that are not stored data have no place in the copy.
    if (f.Kind() != rt::data::FieldKind::Data) continue;
    CDSTemp.AddField(f.FieldName(), f.DataType(), f.Size());
  }
  CDSTemp.CreateDataSet();
  dataSet.First();
  while (!dataSet.Eof()) {
    CDSTemp.Append();
    for (int i = 0; i < CDSTemp.FieldCount(); ++i) {
      rt::data::Field& f = CDSTemp.Fields(i);
      // Matched by name, since skipped fields shift the positions: with A, a calculated field and
      // B, B is field 2 of the source but field 1 of the copy.
      f.SetValue(dataSet.FieldByName(f.FieldName()).Value());
    }
    CDSTemp.Post();
    dataSet.Next();
  }
  dataSet.Close();
}

void TData::MergeFromTemp(rt::data::DataSet& table, const std::string& key, const std::string& key2,
                          const std::string& key3, const std::string& keep1, const std::string& keep2,
                          const std::string& keep3) {
  if (!CDSTemp.Active()) return;
  // The saved copy, as the merge sees it; its current row is its last.
  TempCopy saved;
  saved.open = true;
  for (int i = 0; i < CDSTemp.FieldCount(); ++i) {
    const rt::data::Field& f = CDSTemp.Fields(i);
    // Each field is described as a string whatever its real type; the rows below hold the values
    // as read.
    saved.fields.push_back({f.FieldName(), rt::tables::FieldType::String, f.Size(), 0});
  }
  CDSTemp.First();
  while (!CDSTemp.Eof()) {
    Record r;
    for (int i = 0; i < CDSTemp.FieldCount(); ++i) r.push_back(CDSTemp.Fields(i).Value());
    saved.rows.push_back(std::move(r));
    CDSTemp.Next();
  }
  // The rebuilt rows from the current one to the end (a freshly opened
  // table: every row).
  const bool wasOpen = table.Active();
  if (!wasOpen) table.Open();
  MergeRows rows;
  std::vector<int> columns;
  for (int i = 0; i < table.FieldCount(); ++i) {
    if (table.Fields(i).Kind() != rt::data::FieldKind::Data) continue;
    rows.fieldNames.push_back(table.Fields(i).FieldName());
    // Maps a position in a merged row to the field's position in the table: a calculated field
    // followed by A and B gives {1, 2}.
    columns.push_back(i);
  }
  std::vector<rt::data::Bookmark> marks;
  if (!wasOpen) table.First();
  while (!table.Eof() && !table.IsEmpty()) {
    Record r;
    for (int c : columns) r.push_back(table.Fields(c).Value());
    rows.rows.push_back(std::move(r));
    marks.push_back(table.GetBookmark());
    table.Next();
  }
  // Rows from this index on were not read from the table and have no bookmark: after reading 10
  // rows, row 9 is edited in place and row 10 is appended.
  const std::size_t built = rows.rows.size();
  MergeSaved(saved, rows, MergeKeys{key, key2, key3, keep1, keep2, keep3});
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
      const std::string& name = f.FieldName();
      // A column the saved copy does not have keeps the value the rebuild gave it.
      if (saved.fieldIndex(name) < 0) continue;
      f.SetValue(rows.rows[i][c]);
    }
    table.Post();
  }
  // The table ends closed even if it was open on entry; closing the copy makes a repeated merge
  // return at once.
  table.Close();
  CDSTemp.Close();
}

void TData::ReplaceInSQL(std::vector<std::string>& lines, std::string_view oldText, std::string_view newText) {
  common::ReplaceInSQL(lines, oldText, newText);
}

std::string TData::DecodeStoredText(std::string_view s) { return common::DecodeStoredText(s); }

std::string TData::EncodeStoredText(std::string_view s) { return common::EncodeStoredText(s); }

void TData::FieldGetText(rt::data::Field& field, std::string& text, bool) {
  text = DecodeStoredText(field.AsString());
}

void TData::FieldSetText(rt::data::Field& field, const std::string& text) { field.SetAsString(EncodeStoredText(text)); }

bool TData::BuildVentShares() const { return prep::BuildVentShares(DBPath); }
bool TData::BuildVentEmissions() const { return prep::BuildVentEmissions(DBPath); }

}  // namespace prep
