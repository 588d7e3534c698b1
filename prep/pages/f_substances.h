// The substance reference book "Довідник речовин": a window of its own in
// which the user views, sorts, searches and edits the reference base PDK.DBF
// of the reference folder, shown joined with the accounting groups of
// OBLIK.DBF. PDK.DBF is shared by every database and read by all three
// programs; only its own columns are written back.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <string>

#include "runtime/data/query.h"
#include "runtime/data/updatesql.h"
#include "runtime/ui/dbcontrols.h"
#include "runtime/ui/dbgrid.h"
#include "runtime/ui/forms.h"

namespace prep {

struct ShellServices;

// A sort of the book: its item, the ordering line of the query and the
// field searched in that order.
struct SubstanceSort {
  const char* Item;
  const char* OrderLine;
  const char* SearchField;
};
extern const std::array<SubstanceSort, 8> SubstanceSorts;

class TFormSubstances : public rt::ui::Form {
  Q_OBJECT

 public:
  TFormSubstances();
  ~TFormSubstances() override;

  // (Re)builds the query for the chosen sort and opens it on the reference
  // folder; false (the query closed) when it cannot be opened.
  bool BuildQuery();
  // Closes the query, dropping edits not yet saved, and builds it again.
  bool Reopen();
  // Moves to the first row, in the current order, whose searched field
  // matches the text: a name that begins with it (letter case aside, as
  // shown), a code equal to its number. False, the row unchanged, when none
  // does.
  bool Find(const std::string& text);

  // Event handlers.
  void ComboBoxSortChange();
  void ButtonFindClick();
  void BitBtnApplyClick();
  void QuerySubAfterOpen();
  void QuerySubAfterInsert();
  void QuerySubBeforePost();
  void QuerySubAfterPost();

  rt::data::Query QuerySub;
  rt::data::UpdateSQL UpdateSQLpdk;
  rt::data::DataSource DataSourceSub;

  rt::ui::DBGrid* DBGrid;
  rt::ui::DBNavigator* DBNavigator1;
  QComboBox* ComboBoxSort;
  QLineEdit* EditFind;
  QPushButton* ButtonFind;
  QPushButton* BitBtnApply;
};

extern TFormSubstances* FormSubstances;

// Creates the book and gives the main window its menu item and tool button
// (Reopen, then the window shown); DestroyFormSubstances frees it.
void CreateFormSubstances(ShellServices* services);
void DestroyFormSubstances();

}  // namespace prep
