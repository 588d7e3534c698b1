// The wide grid of the proposals-and-control page's tabs: a grid of many
// value columns in a scroll box narrower than it, with group captions and
// command buttons laid over its columns in the same box (so they move with
// it), the box moved only from column to column; and what the commands of
// such a grid share: the scope of a command (the current row or every row
// of the stored table) and the copy of values from an earlier row. Nothing
// here knows a table's fields: the tabs name them.
#pragma once

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "prep/kit/page.h"
#include "runtime/data/dataset.h"
#include "runtime/data/table.h"
#include "runtime/ui/dbgrid.h"

namespace prep {

class WideGrid : public QScrollArea {
  Q_OBJECT

 public:
  // The box (its objectName `boxName`) with the grid over `source`, its
  // columns in this order, above them `bands` rows for captions and
  // buttons. The grid edits, confirms a delete, shows no indicator.
  WideGrid(QWidget* parent, const char* boxName, const char* gridName, rt::data::DataSource* source,
           std::vector<rt::ui::Column> columns, int bands);

  // A caption over the columns first..last (shown indices) in band `band`
  // and the `rows` - 1 bands below it, wrapped and centred.
  QLabel* AddCaption(const char* name, const char* text, int band, int first, int last, int rows = 1);
  // A button over the columns first..last in band `band`, its action run
  // through the error policy.
  QPushButton* AddButton(const char* name, const char* caption, int band, int first, int last,
                         std::function<void()> action);
  // A vertical rule at the left edge of column `column` (the column count:
  // the right edge of the last), from band `fromBand` down to the grid.
  void AddRule(int column, int fromBand = 0);

  // Column navigation: the grid takes the focus and selects the first, the
  // previous, the next or the last column; the box then shows it whole.
  void First();
  void Prior();
  void Next();
  void Last();
  // The box moved so that the selected column is wholly visible: its right
  // edge to the box's right edge when it is beyond it, else its left edge
  // to the box's left edge when that is before it; nothing otherwise.
  void ShowSelectedColumn();
  // How far the contents are scrolled to the left, in pixels.
  int ScrollOffset() const;

  rt::ui::DBGrid* Grid;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Item {
    QWidget* widget;
    int band, rows, first, last;
  };
  struct Rule {
    QWidget* widget;
    int column, fromBand;
  };
  int columnLeft(int column) const;  // x of a column's left edge in the contents
  void arrange();

  QWidget* contents_;
  int bands_;
  std::vector<Item> items_;
  std::vector<Rule> rules_;
};

// A label whose click runs the action (through the error policy).
void OnLabelClick(QLabel* label, std::function<void()> action);

// A column of a wide grid: field, title, width.
rt::ui::Column MakeWideColumn(const char* field, const char* title, int width);

// The rows under a wide grid (`layout`): the column navigation "|<", "<",
// ">", ">|" (`buttonsRow`, buttons named by `names`, running `actions` in
// that order) and below it the scope check box "Застосувати команди до всіх
// записів" (named `allName`, unchecked, never saved), so that each row is
// whole beside the list grid at the usual window width.
struct NavigationRow {
  QVBoxLayout* layout;
  QHBoxLayout* buttonsRow;
  std::array<QPushButton*, 4> buttons;
  QCheckBox* all;
};
NavigationRow MakeNavigationRow(QWidget* parent, const std::array<const char*, 4>& names,
                                const std::array<std::function<void()>, 4>& actions, const char* allName);

// The row of two blue labels at the ends over a list grid, clicked to move
// the wide grid to its first or its last column; `labels` gets them.
QHBoxLayout* MakeEndLinks(QWidget* parent, const std::array<const char*, 2>& names,
                          const std::array<const char*, 2>& captions, std::function<void()> first,
                          std::function<void()> last, std::array<QLabel*, 2>* labels = nullptr);

// The Yes/No question of a command; true on Yes.
bool AskYes(const std::string& title, const std::string& text);

// The scope of a command of a wide grid. Current row: `current` put into
// editing (on an empty list a new row), `assign` run on it and the row
// posted, so the row checks apply and the change waits in the cache. Every
// row: the page closed (its unsaved edits dropped), the stored table opened
// and each row from the first to the last edited, assigned and posted at
// once (no row checks), the table closed and the page opened again, also
// after an error, which then reaches the caller. A row for which `assign`
// answers false is left as it was (an edit begun for it is cancelled).
using AssignRow = std::function<bool(rt::data::DataSet& row)>;
void ApplyToScope(PageForm& page, bool all, rt::data::DataSet& current, rt::data::Table& table,
                  const AssignRow& assign);

// The copy from an earlier row: which fields stop the search when set, and
// which are copied (dates only when the found one is set, texts always, in
// their stored form).
struct EarlierRowCopy {
  std::vector<std::string> stopFields;
  std::vector<std::string> dates;
  std::vector<std::string> texts;
};
// Nothing on the first row (or none). Else the search steps back from the
// current row to the first row where a stop field is set (or to the first
// row of the list) and takes its values. Current row: the cursor returns,
// the row is written and posted, and the cursor moves to the next row; every
// row: every row of the table is written (ApplyToScope).
void CopyFromEarlierRow(PageForm& page, bool all, rt::data::DataSet& current, rt::data::Table& table,
                        const EarlierRowCopy& copy);

// A field's value as a number, an empty one giving 0.
double NumberOrZero(const rt::data::Field& field);

}  // namespace prep
