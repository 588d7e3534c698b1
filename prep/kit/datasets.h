// Data-set helpers of the pages: statements run with the values of a data
// set's row, and the checks before and after a post.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "prep/kit/rebuild.h"
#include "runtime/data/dataset.h"
#include "runtime/data/table.h"

namespace prep {

// A table component over a table file given by its real path (the fresh
// table that a ReplaceTable fill writes), closed first when open.
void PointAtFile(rt::data::Table& table, const std::string& path);

// Closes the data set when it goes out of scope, however the step ends
// (an error while closing is passed over).
class CloseAfter {
 public:
  explicit CloseAfter(rt::data::DataSet& data) : data_(data) {}
  ~CloseAfter();
  CloseAfter(const CloseAfter&) = delete;
  CloseAfter& operator=(const CloseAfter&) = delete;

 private:
  rt::data::DataSet& data_;
};

// Runs one statement in the data set's folder: a parameter named as a field
// takes the field's current value, OLD_X the value of field X as read, and
// a parameter of `extra` the value given there. Gives the number of rows
// the statement changed.
int64_t RunStatement(const std::string& sql, rt::data::DataSet& dataSet, const NamedValues& extra = {});
// The number a counting query ("SELECT COUNT(*) ...") gives, its parameters
// bound as RunStatement binds them.
int64_t CountRows(const std::string& sql, rt::data::DataSet& dataSet, const NamedValues& extra = {});

// A lookup field of a closed data set, shown and set through its value in
// the list: the result field of the list's row whose key fields
// (`listKeyFields`) hold the values of this data set's key fields
// (`keyFields`; ";" lists, paired in order).
rt::data::Field& AddLookupField(rt::data::DataSet& dataSet, const std::string& name, rt::data::FieldType type,
                                int size, const std::string& keyFields, rt::data::DataSet& list,
                                const std::string& listKeyFields, const std::string& resultField);

// The checks before a post: an empty (or 0) number, or an empty text, shows
// the error box with the message and abandons the post (rt::data::Abort);
// the row stays in editing.
void RequireNumber(rt::data::DataSet& dataSet, const std::string& field, const std::string& message);
void RequireText(rt::data::DataSet& dataSet, const std::string& field, const std::string& message);
// The same for a number that must have a value (0 and below accepted), and
// for one that must be above 0.
void RequireValue(rt::data::DataSet& dataSet, const std::string& field, const std::string& message);
void RequirePositive(rt::data::DataSet& dataSet, const std::string& field, const std::string& message);

// Runs a page's checks before a post: a check that fails shows its box and
// refuses the post (Abort); any other error inside them refuses it without
// a message.
void RunPostChecks(const std::function<void()>& checks);

// The duplicate check after a post: the rows with the posted row's values
// of the key fields are counted (text exactly as stored, numbers by value,
// an empty value matching nothing), those the user's filter hides too, the
// position and the filter kept;
// a second such row shows the error box with the message and reverts the
// posted row's change.
void CheckDuplicate(rt::data::DataSet& dataSet, const std::vector<std::string>& keys, const std::string& message);
// The same where the check's own errors are ignored (the row then stays as
// posted).
void CheckDuplicateQuietly(rt::data::DataSet& dataSet, const std::vector<std::string>& keys, const std::string& message);

// Whether the current row is being edited or inserted.
bool Editing(const rt::data::DataSet& dataSet);
// Puts the current row into editing unless it is being edited or inserted.
void EditRow(rt::data::DataSet& dataSet);


}  // namespace prep
