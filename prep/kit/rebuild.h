// Creating, upgrading and rebuilding the tables of a layout while keeping the
// data entered in them: the rows of a table are saved into an in-memory
// table, the table is made anew from its layout and filled again from its
// sources, and the saved values come back by the layout's merge keys.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/layout.h"
#include "common/replacetable.h"
#include "common/tablebuild.h"
#include "prep/kit/merge.h"
#include "runtime/data/clientdataset.h"
#include "runtime/data/dataset.h"

namespace prep {

// Copies the data set's field definitions and every row into the in-memory
// table (replacing what it held) and leaves the data set closed.
void SaveRows(rt::data::DataSet& from, rt::data::ClientDataSet& into);

// Puts the rows saved into `saved` back into the table after it was made
// anew and filled again: with key fields, every row of a table with rows
// takes the values of the first saved row with its key values (Keep fields
// where the table's value is empty only), and an empty table gets the saved
// rows back once per key value, rows with an empty key field dropped;
// without key fields a one-row table takes the last saved row whole, a table
// of several rows stays as built, and an empty one gets every saved row.
// With MergeKeys::all no saved row is lost (see there). Fields that only
// one side has are passed over. Nothing happens when `saved` is closed;
// both are closed afterwards.
void MergeRows(rt::data::ClientDataSet& saved, rt::data::DataSet& table, const MergeKeys& keys);

// The merge keys of a layout.
MergeKeys MergeKeysOf(const common::Layout& layout);

// Tables written anew whole beside the old one (common/replacetable.h).
using common::ReplaceTable;

enum class TableBuild { Present, Created, Rebuilt };

// The one routine for a table of a layout in a folder (spelled as the
// programs spell folders, the program folder with its trailing separator
// too): a missing table is made with the layout's fields
// and seed rows and handed to `fill` (its real path) to be filled from its
// sources; an existing table whose layout is outdated has its rows saved, is
// made anew the same way and gets the saved rows back by the layout's merge
// keys. The new table is made in a folder of its own and takes the old
// one's place only when it is whole, so a failure (thrown to the caller)
// leaves the old table as it was.
TableBuild EnsureTable(const std::string& folder, const common::Layout& layout,
                       const std::function<void(const std::string& path)>& fill = {});
TableBuild EnsureTable(const std::string& folder, const std::string& table,
                       const std::function<void(const std::string& path)>& fill = {});

// A table of a folder set aside while "Сформувати заново" makes it again:
// a copy of it with its family is kept in a build folder of its own beside
// it (common/tablebuild.h: a kill leaves a copy that the next open of the
// database puts back) and the table is deleted, so that the page's build makes
// it as it makes a missing one. PutBack puts the old table back in place of
// whatever the build made; Drop lets the copy go once the new table is whole
// with its rows. A copy that cannot be put back stays in its folder, and the
// failure is thrown. A table that is missing has nothing set aside: PutBack
// leaves it missing again, Drop keeps what the build made.
class TableSetAside {
 public:
  TableSetAside(const std::string& folder, const std::string& table);
  // Puts the table back unless PutBack or Drop ran; a failure then leaves
  // the copy in its folder.
  ~TableSetAside();
  TableSetAside(const TableSetAside&) = delete;
  TableSetAside& operator=(const TableSetAside&) = delete;
  void PutBack();
  void Drop();

 private:
  std::string spelled_;  // the table's path as the programs spell it
  std::string table_;   // the table's real path
  std::unique_ptr<common::BuildFolder> folder_;  // the copy's folder
  std::string copy_;    // the copy's real path; empty for a missing table
  bool pending_ = true;
};

// An existing table brought to the layout of a template file (the empty
// tables of the program folder): its rows are saved, the template is copied
// in a folder of its own beside it, the saved rows come back by the keys
// (MergeRows), and only then does the new table take the old one's place.
// Without keepRows the table becomes the empty template the same way.
// False when the folder takes no new file or the old table cannot be
// deleted: the old table stays as it was. Other failures are thrown, the
// old table left as it was.
bool RebuildFromTemplate(const std::string& folder, const std::string& table, const std::string& templatePath,
                         const MergeKeys& keys = {}, bool keepRows = true);

// Values of a row by field name.
using NamedValues = std::vector<std::pair<std::string, rt::tables::Value>>;

// Appends one row to a table file (a real path): a field the table lacks is
// passed over, a number takes the kind of its field, text is cut to the
// field's width.
void AppendRow(const std::string& path, const NamedValues& values);

// The rows of a table file (a real path), each by field name.
std::vector<NamedValues> ReadRows(const std::string& path);

// Replaces every row of a table file (spelled as the programs spell paths)
// by these rows, under AppendRow's rules: they are written into a new table
// with the old one's fields, made beside it, which takes the old one's place
// only when whole, so a failure (thrown to the caller) leaves the old rows.
void ReplaceRows(const std::string& spelledPath, const std::vector<NamedValues>& rows);

}  // namespace prep
