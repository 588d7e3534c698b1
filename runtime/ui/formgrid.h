// Layout helpers of data-entry forms: a grid of labelled data-aware edits,
// two label-and-control pairs to a row, and a grid column that takes the
// room the other columns leave.
#pragma once

#include <QGridLayout>
#include <QLabel>
#include <QObject>
#include <initializer_list>
#include <string>
#include <utility>

#include "runtime/data/dataset.h"
#include "runtime/ui/dbcontrols.h"
#include "runtime/ui/dbgrid.h"

namespace rt::ui {

// A grid of labelled controls, two label-and-control pairs to a row. Short
// values (codes, numbers, dates) get edits as wide as their text; the others
// share the free width and never shrink below a readable width. Controls
// are named after the prefix and their field ("DBEdit" + prefix + field),
// labels "Label" + prefix + a number.
class FieldGrid {
 public:
  FieldGrid(QWidget* parent, rt::data::DataSource* source, std::string prefix);
  FieldGrid(const FieldGrid&) = delete;
  FieldGrid& operator=(const FieldGrid&) = delete;
  QGridLayout* grid() { return grid_; }

  // An edit of a field: as wide as `chars` characters when chars > 0.
  DBEdit* edit(const char* field, int chars = 0);
  // Two short controls in one cell, the second with its label between them.
  QWidget* joined(QWidget* first, const char* label, QWidget* second);
  // A labelled control in the next half of the row.
  void add(const char* label, QWidget* control);
  // Edits of the fields, each with its label, in the next halves.
  void edits(std::initializer_list<std::pair<const char*, const char*>> labelsAndFields);
  // A labelled control over the whole width, on a row of its own.
  void wide(const char* label, QWidget* control);
  // Ends a half-filled row.
  void newRow();

 protected:
  QWidget* parent() const { return parent_; }
  rt::data::DataSource* source() const { return source_; }
  const std::string& prefix() const { return prefix_; }
  QLabel* makeLabel(const char* text);
  // The width of `chars` digits in the control's font, with its frame.
  static int textWidth(QWidget* w, int chars);

 private:
  void next();
  QWidget* parent_;
  rt::data::DataSource* source_;
  std::string prefix_;
  QGridLayout* grid_;
  int row_ = 0, col_ = 0, count_ = 0;
};

// Keeps the last column of a data-aware grid as wide as the room its other
// columns leave, so that a grid of names shows no empty space and no
// horizontal scroll bar; it never gets narrower than its title.
void stretchLastColumn(DBGrid* grid);

// The width the widest line of a column's title needs in the grid's heading.
int titleWidth(DBGrid* grid, const Column& column);
// Widens every column that is narrower than its title.
void fitColumnsToTitles(DBGrid* grid);

}  // namespace rt::ui
