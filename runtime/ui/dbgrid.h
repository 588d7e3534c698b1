// The data-aware grid: a table view over a data source whose current row
// follows the data set and back. Columns carry caption, width, field,
// read-only, colour, visibility, pick list, ellipsis button and alignment;
// cell edits go through the field's text (OnSetText), a lookup field's cell
// picks from the values of its lookup data set; moving to another row
// posts the edited one, and a post of the data set takes the open editor's
// text first; Down on the last row appends, Insert inserts,
// Ctrl+Delete deletes (asking when dgConfirmDelete is set); a character
// typed into an empty grid that may insert starts its first row with the
// character in the cell.
#pragma once

#include <QColor>
#include <QTableView>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/data/dataset.h"

namespace rt::ui {

class DBGridModel;

enum class ColumnButton { Auto, Ellipsis, None };
enum class ColumnAlign { Default, Left, Right, Center };

struct Column {
  std::string FieldName;
  std::string Title;
  int Width = 64;
  bool ReadOnly = false;
  bool Visible = true;
  QColor Color;      // cell background; invalid: the grid's
  QColor FontColor;  // invalid: the grid's
  ColumnButton ButtonStyle = ColumnButton::Auto;
  ColumnAlign Alignment = ColumnAlign::Default;  // Default: the field's (numbers right)
  std::vector<std::string> PickList;
  // A heading over the column's title shared by the adjacent columns of the
  // same band ("Направлення використання" over eight columns); empty: the
  // title takes the heading's whole height.
  std::string Band;
};

// Grid options (combine with |).
enum GridOption : unsigned {
  dgEditing = 1u << 0,
  dgTitles = 1u << 1,
  dgIndicator = 1u << 2,
  dgColLines = 1u << 3,
  dgRowLines = 1u << 4,
  dgTabs = 1u << 5,
  dgRowSelect = 1u << 6,
  dgAlwaysShowSelection = 1u << 7,
  dgConfirmDelete = 1u << 8,
  dgCancelOnExit = 1u << 9,
  dgMultiSelect = 1u << 10,
};
inline constexpr unsigned kDefaultGridOptions =
    dgEditing | dgTitles | dgIndicator | dgColLines | dgRowLines | dgTabs | dgConfirmDelete | dgCancelOnExit;

class DBGrid : public QTableView, private rt::data::DataLink {
  Q_OBJECT

 public:
  DBGrid(QWidget* parent, const char* name);
  ~DBGrid() override;

  void SetDataSource(rt::data::DataSource* source);
  rt::data::DataSource* DataSource() const { return source_; }
  rt::data::DataSet* DataSet() const { return source_ ? source_->DataSet() : nullptr; }

  // Without columns the grid shows every visible field of the data set.
  Column& addColumn(const std::string& fieldName, const std::string& title, int width = 64);
  void SetColumns(std::vector<Column> columns);
  std::vector<Column>& Columns() { return columns_; }
  int columnCount() const;               // the columns shown
  Column& column(int shownIndex);        // a shown column
  rt::data::Field* columnField(int shownIndex) const;
  // Call after changing a column's attributes.
  void columnsChanged();
  // The shown columns of the band that the shown column belongs to, first
  // and last; {-1, -1} when it has none.
  std::pair<int, int> bandSpan(int shownIndex) const;

  unsigned Options() const { return options_; }
  void SetOptions(unsigned options);
  bool ReadOnly = false;

  // The selected column (shown index) and its field; it stays what it was
  // while the data set's changes reset the view or leave it without rows.
  int SelectedIndex() const;
  void SetSelectedIndex(int shownIndex);
  rt::data::Field* SelectedField() const { return columnField(SelectedIndex()); }

  // Multi-select (dgMultiSelect): Ctrl+click or Ctrl+Space toggle the row.
  bool CurrentRowSelected() const;
  void SetCurrentRowSelected(bool selected);
  int SelectedCount() const { return static_cast<int>(selected_.size()); }
  void clearSelectedRows();

  // The open cell editor; committing writes its text to the field.
  bool EditorMode() const;
  void SetEditorMode(bool on);
  bool commitEditor();

  // What a cell shows (grid row and shown column, 0-based; the row being
  // inserted counts).
  std::string cellText(int row, int col) const;
  int rowsShown() const;
  int currentGridRow() const;
  // True while a character typed into the empty grid starts its first row
  // (during the data set's insert events).
  bool StartingRowFromKey() const { return startingRowFromKey_; }

  // Events (named as the form library's).
  std::function<void(DBGrid& Sender, Column& column)> OnEditButtonClick;
  std::function<void(DBGrid& Sender, Column& column)> OnTitleClick;
  std::function<void(DBGrid& Sender)> OnDblClick;
  std::function<void(DBGrid& Sender)> OnColEnter;
  // key set to 0 drops the key.
  std::function<void(DBGrid& Sender, int& key, Qt::KeyboardModifiers shift)> OnKeyDown;
  std::function<void(DBGrid& Sender, QString& key)> OnKeyPress;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

 private:
  friend class DBGridModel;
  friend class DBGridDelegate;
  // DataLink
  void DataSetChanged() override;
  void RecordChanged(rt::data::Field* field) override;
  void StateChanged() override;
  void Scrolled(int distance) override;
  void UpdateData() override;
  void SourceDestroyed(rt::data::DataSource* source) override;

  void rebuild();
  void syncCurrent();
  int insertRow() const;  // grid row of the row being inserted, -1 when none
  bool moveToGridRow(int row);
  bool canEditColumn(int shownIndex) const;
  void startRowFromKey(const QKeyEvent& event);
  bool writeCell(int shownIndex, const QString& text);
  void writeField(int shownIndex, const QString& text);  // raises what the field raises
  // A text the field refused stays in the cell: the editor opens again on
  // it, and the grid does not leave the row meanwhile.
  void reopenRefused();
  void deleteCurrent();
  void applyOptions();
  template <class F>
  bool guarded(F f);

  rt::data::DataSource* source_ = nullptr;
  std::vector<Column> columns_;
  std::vector<int> shown_;  // indices into columns_ (or fields when no columns)
  bool autoColumns_ = true;
  std::vector<Column> autoCols_;
  unsigned options_ = kDefaultGridOptions;
  std::set<int64_t> selected_;
  DBGridModel* model_;
  int syncing_ = 0;
  // The selected column, kept while the data set's changes reset the view.
  int column_ = 0;
  bool startingRowFromKey_ = false;
  struct Refused {
    int row, column;
    QString text;
  };
  std::optional<Refused> refused_;
};

}  // namespace rt::ui
