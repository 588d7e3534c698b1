// A control grid: the rows of a data set as panels of one column, one above
// the other, each laid out like the grid's own panel.
//
// The form puts its data-aware controls (DBCheckBox, DBEdit, DBText ...) into
// Panel(), placed by their geometry; they work on the data set's current
// row, and the panel stands in that row's place, in SelectedColor. Every
// other row in view shows its own record in likenesses of those controls
// (same places, kinds and names: a check box, a read-only edit, a label),
// read with RowDisplayText without moving the data set. A click on another
// row makes it current first; a click on a check box's likeness then
// clicks the check box, on an edit's likeness it puts the focus into the
// edit. The scroll bar, the wheel and the keys Up, Down, Page Up, Page Down,
// Ctrl+Home and Ctrl+End move the data set's record (posting what the
// controls hold, as every move does); the grid never inserts or deletes.
#pragma once

#include <QColor>
#include <QFrame>
#include <string>
#include <vector>

#include "runtime/data/dataset.h"

class QScrollBar;

namespace rt::ui {

class DBCtrlGrid : public QFrame, private rt::data::DataLink {
  Q_OBJECT

 public:
  DBCtrlGrid(QWidget* parent, const char* name);
  ~DBCtrlGrid() override;

  void SetDataSource(rt::data::DataSource* source);
  rt::data::DataSource* DataSource() const { return source_; }
  rt::data::DataSet* DataSet() const { return source_ ? source_->DataSet() : nullptr; }

  // The panel of the current row: the form's controls live here.
  QWidget* Panel() const { return panel_; }
  // Rows in view (the grid's height is RowCount panels).
  int RowCount() const { return rowCount_; }
  void SetRowCount(int rows);
  int PanelHeight() const { return panelHeight_; }
  void SetPanelHeight(int height);
  int PanelWidth() const;
  // The background of the rows, and of the current row.
  void SetColor(const QColor& color);
  void SetSelectedColor(const QColor& color);
  QColor SelectedColor() const { return selected_; }

  // The row shown in the first place (0-based, in the data set's visible
  // order), and the widget standing in place `slot` of the view: Panel()
  // for the current row, else that row's likeness panel (hidden past the
  // last row).
  int TopRow() const { return top_; }
  QWidget* PanelAt(int slot) const;
  // Makes the likenesses anew (after controls were added to Panel() once
  // the grid was shown).
  void RebuildLikenesses();

  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Kind { Check, Edit, Text, Other };
  struct Model {
    QWidget* control;
    Kind kind;
    std::string field;         // empty: not data-aware
    std::string valueChecked;  // check boxes
  };
  class RowPanel;

  void DataSetChanged() override { refresh(); }
  void RecordChanged(rt::data::Field*) override {}
  void Scrolled(int) override { refresh(); }
  void SourceDestroyed(rt::data::DataSource* source) override;

  void refresh();
  void layoutPanels();
  void fillLikeness(int slot, int row);
  bool navigationKey(QKeyEvent* event);
  void moveTo(int row);
  void moveBy(int distance);
  void clickedRow(int slot, QPoint position);
  void watch(QWidget* w);

  rt::data::DataSource* source_ = nullptr;
  QWidget* panel_;
  QScrollBar* scrollBar_;
  std::vector<RowPanel*> rows_;
  std::vector<Model> models_;
  int rowCount_ = 3;
  int panelHeight_ = 72;
  int top_ = 0;
  int current_ = -1;  // the current row as last placed
  QColor color_;
  QColor selected_;
  bool settingScroll_ = false;
};

}  // namespace rt::ui
