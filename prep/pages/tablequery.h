// The pages' read-and-apply data sets over one table file: the chosen fields
// of the rows that pass an optional condition, with the page's edits held as
// cached updates and written by the page's own update handler through the
// keyed writes below.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/data/dataset.h"
#include "runtime/tables/value.h"

namespace prep::pages {

class TableQuery : public rt::data::DataSet {
 public:
  TableQuery() { SetCachedUpdates(true); }

  // The folder (as the programs spell it) and the table file relative to it
  // ("DOZVIL\\PRPL.DB").
  std::string DatabaseName;
  std::string TableName;
  // The fields read, each with the name it takes in the data set (empty:
  // the field's own); none: every field of the table.
  std::vector<std::pair<std::string, std::string>> Columns;
  // Only rows whose WhereField holds exactly WhereValue (empty: every row).
  std::string WhereField;
  std::string WhereValue;

  // Runs once the fields are made at every open, before any control hears
  // of the open (text handlers, display formats).
  std::function<void(TableQuery&)> OnFieldsCreated;

  std::string FilePath() const;
  std::string DatabaseFolder() const override { return DatabaseName; }
  // The table field a data-set field reads (its own name when not renamed).
  std::string SourceField(const std::string& name) const;

 protected:
  void InternalOpen() override;
};

using NamedValues = std::vector<std::pair<std::string, rt::tables::Value>>;

// Keyed writes on a table file (a spelled path). The values are given by
// field name; a field the table lacks is skipped, text is cut to the
// field's width. A key of no fields matches every row; a null key value
// matches no row. Each returns the number of rows written.
int InsertRow(const std::string& path, const NamedValues& values);
int UpdateRows(const std::string& path, const NamedValues& key, const NamedValues& values);
int DeleteRows(const std::string& path, const NamedValues& key);

// The current values of the named fields of a data set (the row being
// applied while an update handler runs), and the values read.
NamedValues CurrentValues(rt::data::DataSet& ds, const std::vector<std::string>& fields);
NamedValues OldValues(rt::data::DataSet& ds, const std::vector<std::string>& fields);

}  // namespace prep::pages
