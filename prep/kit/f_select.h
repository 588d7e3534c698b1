// The pick-from-list dialog: its own two-column grid bound to a caller's
// data source, or a grid lent by the calling page, with a type-ahead search;
// a chosen row answers 1 and stays current in the data set.
#pragma once

#include <QPushButton>
#include <QString>
#include <map>
#include <string>
#include <vector>

#include "runtime/data/dataset.h"
#include "runtime/data/query.h"
#include "runtime/ui/dbgrid.h"
#include "runtime/ui/forms.h"

namespace prep {

// The type-ahead search of a grid: the text typed so far and the column it
// applies to.
struct GridSearch {
  std::string Text;
  int Column = -1;
  // One typed character (Enter answers 1 on the form; Escape does nothing
  // here). Moves to the first row whose field under the selected column,
  // as its stored string, begins with the text in any letter case; without
  // a match the row stays and the character is forgotten.
  void KeyPress(rt::ui::DBGrid& grid, rt::ui::Form& form, const QString& key);
};

class TFormSelect : public rt::ui::Form {
  Q_OBJECT

 public:
  TFormSelect();

  void SetDataSource(rt::data::DataSource* source);
  // Lends a page's grid to the dialog, and gives it back.
  void AttachGrid(rt::ui::DBGrid* grid);
  void DetachGrid(rt::ui::DBGrid* grid);

  void DBGridSelectDblClick(rt::ui::DBGrid& grid);
  void DBGridSelectKeyPress(rt::ui::DBGrid& grid, QString& key);

  rt::ui::DBGrid* DBGridSelect;
  QPushButton* ButtonCancel;
  GridSearch Search;

 private:
  std::map<rt::ui::DBGrid*, QWidget*> owners_;
};

extern TFormSelect* FormSelect;

// A pick through the dialog: the lookup query (closed first) is opened in
// the folder, shown in the dialog's own list through `source` or in the
// page's grid lent to the dialog, moved to the row with these values of the
// key fields (";" list; a failed look leaves it on its first row) and shown
// modally. True when a row was picked: the lookup stays open on it for the
// caller to read and close; otherwise it is closed. The lent grid goes back
// to its page either way.
bool PickFromList(rt::data::Query& lookup, const std::string& folder, const std::string& keyFields,
                  const std::vector<rt::data::Variant>& values, rt::data::DataSource* source,
                  rt::ui::DBGrid* lent = nullptr);

}  // namespace prep
