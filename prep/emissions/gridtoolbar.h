// The grid-editing toolbar of the pages that edit sources, sources of
// release, gas-cleaning units and emissions: one component, one instance per
// grid, bound to the grid's data set (cached updates), to the same table
// opened directly (the target of whole-column and whole-table runs while no
// filter is on) and to the page.
//
// The toolbar chooses what an action applies to (the active cell, its
// column, its row or the whole table), fills by the page's rules, copies and
// pastes (a cell through the clipboard as plain text, a column by its field
// name, a row by a bookmark), clears, filters the grid through the shared
// field/constraint dialog and moves, adds and deletes rows; the grid's popup
// menu offers the same. What differs between the grids is in the setup:
// the leading and key fields the row commands leave alone, which runs raise
// the page's flag that silences its checks, how the dialog's labels name
// fields, and the box of a refused filter.
#pragma once

#include <QAction>
#include <QIcon>
#include <QPainter>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

#include "prep/kit/datasets.h"
#include "prep/kit/page.h"
#include "runtime/data/dataset.h"
#include "runtime/data/table.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dbcontrols.h"
#include "runtime/ui/dbgrid.h"

namespace prep {

// What an action of the toolbar applies to.
enum class EditScope { Cell, Column, Row, Table };

// What the last copy remembered: the clipboard's text (also before any
// copy), a column by its field name, a row by a bookmark.
enum CopyKind { CopyCell = 0, CopyColumn = 1, CopyRow = 2 };

// A picture of a tool button (22 × 22, transparent, smoothed) drawn by paint.
QIcon ToolIcon(const std::function<void(QPainter&)>& paint);

// One row of the filter dialog: a label of the grid's filter list and its
// constraint.
struct FilterCondition {
  std::string FieldName;
  std::string Constraint;
};

// The grid's filter text of the dialog's rows, in their order: a row with an
// empty constraint, or whose label matches none of `labels` (compared
// without letter case, the first match counting), is left out. In the
// constraint C every blank after ")" and before "(" goes, "|" becomes "OR"
// and "&" "AND" (everywhere, quoted text included); a "$" stands for the
// label's field, else the field is put in front of C. The parts are joined,
// each in brackets, by " AND ": $=444 | $=666 under "Тип" and >10 under
// "Висота" give "(MODEL=444 OR MODEL=666) AND (L>10)". fields[i] is the
// field of labels[i].
std::string BuildFilterText(const std::vector<FilterCondition>& rows, const std::vector<std::string>& labels,
                            const std::vector<std::string>& fields);

struct GridToolbarSetup {
  // The page: its OpenPage and ClosePage around runs on the stored table,
  // its SaveChanges when unsaved edits are to be kept first.
  PageForm* page = nullptr;
  // The grid; its data source's data set is the grid data set.
  rt::ui::DBGrid* grid = nullptr;
  // The same table opened directly in its folder, for the whole-column and
  // whole-table runs while no filter is on.
  rt::data::Table* stored = nullptr;
  DataFolder storedFolder = DataFolder::Dozvil;
  // The first fields of the grid data set and of the stored table that the
  // row paste and the row and table clears never change, and the key fields
  // the clears never empty either.
  int leadingFields = 0;
  int storedLeadingFields = 0;
  std::vector<std::string> keyFields;
  // The page's flag that silences its checks before and after a post; the
  // toolbar raises it while a clear or the page's fill goes over the rows of
  // a filtered grid, and, when pasteRaisesFlag, while a column paste does.
  bool* checksOff = nullptr;
  bool pasteRaisesFlag = false;
  // The labels of the filter dialog's pick list in their order, the field
  // each stands for (empty: label i stands for the grid's column i as the
  // filter is set) and the rows put into the dialog when the page is entered.
  std::vector<std::string> filterLabels;
  std::vector<std::string> filterFields;
  std::vector<std::string> filterRows;
  // The box of a filter text the data set refuses.
  std::string refusedText;
  std::string refusedTitle;
  // The page's fill by rules ("оновити за правилами", "Перерахувати").
  std::function<void()> renew;
  // Called after a run changed the stored table itself (a whole-column or
  // whole-table fill, clear or paste without a filter), also after a failed
  // one, before the page opens again: what the page derives from the table
  // is made again (the emissions page's totals).
  std::function<void()> storedChanged;
  // Appended to the component names of a page's second toolbar
  // ("PanelCtrls2", "SpeedButtonCell2" ...).
  std::string suffix;
};

class GridToolbar : public QObject {
  Q_OBJECT

 public:
  // The panel is made in `parent`; the page places it (above the grid).
  GridToolbar(QWidget* parent, GridToolbarSetup setup);
  ~GridToolbar() override;

  // --- state
  EditScope Scope() const;
  bool FilterDown() const { return SpeedButtonFilter->isChecked(); }
  // The grid's filter is on: whole-column and whole-table runs work on the
  // grid data set.
  bool FilterOn() const;
  CopyKind CopyMode = CopyCell;
  std::string CopiedFieldName;
  rt::data::Bookmark CopiedRow;

  rt::data::DataSet& GridData() const;
  const GridToolbarSetup& Setup() const { return setup_; }

  // --- handlers
  void SpeedButtonCellClick();
  void SpeedButtonColClick();
  void SpeedButtonRowClick();
  void SpeedButtonTabClick();
  void PPObjectCellClick();
  void PPObjectColClick();
  void PPObjectRowClick();
  void PPObjectTabClick();
  void PopupMenuCtrlsPopup();
  void SpeedButtonRenewClick();
  void SpeedButtonCopyClick();
  void SpeedButtonPasteClick();
  void SpeedButtonClearClick();
  // The filter button has just gone down or up.
  void SpeedButtonFilterClick();
  // The menu item turns the filter button over, then acts as its click.
  void PPFilterClick();
  void PPRowOpInsertClick();
  void PPRowOpAppendClick();
  void PPRowOpDeleteClick();
  void PPRowOpFirstClick();
  void PPRowOpLastClick();

  // When the page (or its tab) is entered: the dialog's pick list becomes
  // this grid's labels, its rows the preset ones with empty constraints.
  void SetupFilterFields();

  // --- for the pages' fills by rules
  // The question of a fill in the column, row or table scope: 0 every
  // value, 1 only empty cells, -1 cancelled. The cell scope asks nothing: 0.
  int AskFillMode(EditScope scope) const;
  // Runs a whole-column or whole-table step on its target: the grid data
  // set with the page's flag raised while the filter is on (the cursor on
  // its first row afterwards); else, after offering to save unsaved edits,
  // the page closed, the stored table opened, the step, the table closed and
  // the page opened again, also when the step fails. False when the user
  // cancelled before anything changed.
  bool RunOnTarget(const std::function<void(rt::data::DataSet& target, bool onGrid)>& step);
  // Goes over every row of the data set from its first, with the progress
  // window: the row's work, then the move to the next row (which posts it).
  // A post that the page's check abandons leaves that row as it was and the
  // run goes on. At the end (also after an error) the cursor goes back to
  // the first row and the window is hidden.
  void BulkLoop(rt::data::DataSet& data, const std::function<void(rt::data::DataSet&)>& work);
  // The progress window shown at 0 for the life of the object, hidden and
  // set back to 0 after it.
  class Progress {
   public:
    Progress();
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
  };
  // The page's flag raised for the life of the object.
  class ChecksOff {
   public:
    explicit ChecksOff(bool* flag);
    ~ChecksOff();
    ChecksOff(const ChecksOff&) = delete;
    ChecksOff& operator=(const ChecksOff&) = delete;

   private:
    bool* flag_;
    bool was_;
  };

  // Unsaved edits of the grid (a pending row, cached changes): the question
  // whether to save them first, its last line saying what No does; Yes
  // saves them (through the page), No goes on without them; false on
  // Cancel. True at once when there are none.
  bool OfferToSave(const std::string& noLine);

  // Adds a control of the page to the panel, after the toolbar's own.
  void addControl(QWidget* control);

  // --- components
  rt::ui::Panel* PanelCtrls;
  rt::ui::DBNavigator* DBNavig;
  QToolButton* SpeedButtonCell;
  QToolButton* SpeedButtonCol;
  QToolButton* SpeedButtonRow;
  QToolButton* SpeedButtonTab;
  QToolButton* SpeedButtonFilter;
  QToolButton* SpeedButtonRenew;
  QToolButton* SpeedButtonCopy;
  QToolButton* SpeedButtonPaste;
  QToolButton* SpeedButtonClear;
  QMenu* PopupMenuCtrls;
  QMenu* PPObject;
  QAction* PPObjectCell;
  QAction* PPObjectCol;
  QAction* PPObjectRow;
  QAction* PPObjectTab;
  QAction* PPRenew;
  QAction* PPCopy;
  QAction* PPPaste;
  QAction* PPClear;
  QMenu* PPRowOp;
  QAction* PPRowOpInsert;
  QAction* PPRowOpAppend;
  QAction* PPRowOpDelete;
  QAction* PPRowOpFirst;
  QAction* PPRowOpLast;
  QAction* PPFilter;
  // Runs when the popup opens, after the toolbar's own items are set (the
  // page's own items).
  std::function<void()> OnPopup;

 private:
  void setScope(EditScope scope);
  void pasteCell();
  void pasteColumn();
  void pasteRow();
  // The values of the remembered row (the cursor goes there and back).
  std::vector<rt::data::Variant> copiedValues(const std::vector<rt::data::Field*>& fields);
  // The fields of a data set that the row and table clears empty.
  std::vector<rt::data::Field*> clearedFields(rt::data::DataSet& data, int leading) const;
  std::string name(const char* base) const;

  GridToolbarSetup setup_;
  QWidget* strip_;  // the controls in a row, inside the panel
  QHBoxLayout* row_;
  rt::ui::SpeedButtonGroup* scopeGroup_;
  QActionGroup* scopeItems_;
};

}  // namespace prep
