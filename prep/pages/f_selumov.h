// The transfer dialog "Перенести умови?" of the permit-conditions page: the
// items of a source (another object's conditions, the standard ones, parsed
// text, generated items) in a grid where several can be selected, the
// current item's text, and the two choices the page's transfer applies:
// which items to take and what becomes of the items present. The dialog
// writes nothing.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "runtime/data/dataset.h"
#include "runtime/data/datasource.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dbgrid.h"
#include "runtime/ui/forms.h"

namespace prep {

class TFormSelUmov : public rt::ui::Form {
  Q_OBJECT

 public:
  // GroupSelect: which items to take.
  enum { SelectAll = 0, SelectMarked = 1, SelectUnmarked = 2 };
  // GroupReplace: what becomes of the items present.
  enum { ReplaceExisting = 0, KeepExisting = 1, ClearExisting = 2 };

  TFormSelUmov();
  ~TFormSelUmov() override;

  // Binds the source to the grid and sets its notifications after open,
  // close, refresh and scroll to the dialog's handlers.
  void AttachSource(rt::data::DataSet& source);
  // Unbinds the grid, clears those notifications and forgets the source.
  void DetachSource();
  // Whether the source's current row is selected in the grid.
  bool CurrentRowSelected() const { return DBGrid->CurrentRowSelected(); }

  void FormShow() override;
  void QueryAfterOpen();
  void QueryAfterScroll();
  void QueryAfterRefresh();
  void QueryAfterClose();

  rt::data::DataSource DataSourceUmDozVik;
  rt::ui::DBGrid* DBGrid;
  QPlainTextEdit* Memo1;
  rt::ui::RadioGroup* GroupSelect;
  rt::ui::RadioGroup* GroupReplace;
  QPushButton* ButtonOk;
  QPushButton* ButtonCancel;

 private:
  void fillMemo();
  rt::data::DataSet* source_ = nullptr;
};

extern TFormSelUmov* FormSelUmov;

}  // namespace prep
