/*
 * Shows a data set as a table whose cells are read from it when they are painted; the model keeps
 * no cell text. The data link's notices lead to rebuild, a model reset or syncCurrent, which put
 * the view's cursor on the data set's record. The user's cursor moves go the other way, through
 * currentChanged and moveToGridRow, and syncing_ tells the two directions apart. Typed text passes
 * through the delegate and the model to writeCell and writeField. Column numbers count the shown
 * columns and lead through shown_ to columns_, or to autoCols_ while columns_ is empty.
 */
#include "runtime/ui/dbgrid.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <algorithm>

#include "runtime/ui/application.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/forms.h"

namespace rt::ui {

using rt::data::DataSetState;
using rt::data::Field;

// --- model -----------------------------------------------------------------------

class DBGridModel final : public QAbstractTableModel {
 public:
  explicit DBGridModel(DBGrid* grid) : QAbstractTableModel(grid), g_(grid) {}

  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : g_->rowsShown(); }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : g_->columnCount(); }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    int c = index.column();
    const Column& col = g_->column(c);
    switch (role) {
      case Qt::DisplayRole: return qs(g_->cellText(index.row(), c));
      case Qt::EditRole: {
        Field* f = g_->columnField(c);
        // Field::Text gives the current record's value, so just the current row has a text to
        // edit.
        if (!f || index.row() != g_->currentGridRow()) return {};
        try {
          return qs(f->Text());
        } catch (...) {
          return {};
        }
      }
      case Qt::BackgroundRole:
        if (g_->options_ & dgMultiSelect) {
          rt::data::DataSet* ds = g_->DataSet();
          if (ds && index.row() == g_->currentGridRow() && g_->CurrentRowSelected())
            return g_->palette().color(QPalette::Highlight).lighter(160);
        }
        if (col.Color.isValid()) return col.Color;
        return {};
      case Qt::ForegroundRole:
        if (col.FontColor.isValid()) return col.FontColor;
        return {};
      case Qt::TextAlignmentRole: return int(alignment(c)) | Qt::AlignVCenter;
      default: return {};
    }
  }

  Qt::Alignment alignment(int c) const {
    const Column& col = g_->column(c);
    switch (col.Alignment) {
      case ColumnAlign::Left: return Qt::AlignLeft;
      case ColumnAlign::Right: return Qt::AlignRight;
      case ColumnAlign::Center: return Qt::AlignHCenter;
      case ColumnAlign::Default: break;
    }
    Field* f = g_->columnField(c);
    if (!f) return Qt::AlignLeft;
    switch (f->Alignment) {
      case rt::data::Alignment::RightJustify: return Qt::AlignRight;
      case rt::data::Alignment::Center: return Qt::AlignHCenter;
      case rt::data::Alignment::LeftJustify: break;
    }
    return Qt::AlignLeft;
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation == Qt::Horizontal) {
      if (section < 0 || section >= g_->columnCount()) return {};
      if (role == Qt::DisplayRole) return qs(g_->column(section).Title);
      return {};
    }
    if (role != Qt::DisplayRole) return {};
    rt::data::DataSet* ds = g_->DataSet();
    if (!ds || section != g_->currentGridRow()) return QString();
    switch (ds->State()) {
      case DataSetState::Insert: return QStringLiteral("*");
      case DataSetState::Edit: return QStringLiteral("I");
      default: return QStringLiteral("\u25B6");
    }
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Tells of the column alone; DBGrid::edit also checks that the row is the current one.
    if (index.isValid() && g_->canEditColumn(index.column())) f |= Qt::ItemIsEditable;
    return f;
  }

  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (role != Qt::EditRole || !index.isValid()) return false;
    // The row of the index is not passed on: writeCell writes to the data set's current record.
    // Nothing is signalled here; RecordChanged has the row painted again.
    return g_->writeCell(index.column(), value.toString());
  }

  void reset() {
    beginResetModel();
    endResetModel();
  }
  void rowChanged(int row) {
    if (row < 0 || row >= rowCount({})) return;
    emit dataChanged(index(row, 0), index(row, std::max(0, columnCount({}) - 1)));
    repaintMark(row);
  }
  // The data set's state changed: only the current row's mark shows it
  // (the row left loses its mark, the current row `r` is painted again).
  void stateChanged(int r) {
    if (marked_ != r) repaintMark(marked_);
    repaintMark(r);
    marked_ = r;
  }
  // The current row's mark moved to row `r` (-1: none): only the row left
  // and the row reached are painted again.
  void markRowChanged(int r) {
    repaintMark(marked_);
    if (r != marked_) repaintMark(r);
    marked_ = r;
  }
 private:
  // A row's header painted again; its mark is read as it is painted. The
  // header (of a fixed width) is painted directly: a model's
  // headerDataChanged would have the view lay out all its rows again at its
  // next look at a row, which a walk over the rows does at every row.
  void repaintMark(int row) const {
    // marked_ may be -1 or a row that is gone by now, so a number outside the rows is passed over.
    if (row < 0 || row >= rowCount({})) return;
    QHeaderView* h = g_->verticalHeader();
    h->viewport()->update(0, h->sectionViewportPosition(row), h->viewport()->width(), h->sectionSize(row));
  }

  DBGrid* g_;
  int marked_ = -1;  // the row whose header shows the current row's mark
};

// --- delegate (cell editors) ------------------------------------------------------

class DBGridDelegate final : public QStyledItemDelegate {
 public:
  explicit DBGridDelegate(DBGrid* grid) : QStyledItemDelegate(grid), g_(grid) {}

  // An ellipsis button comes first and gives a line edit with the button; then a pick list gives a
  // combo box that also takes free text, a lookup field one that takes its listed values alone,
  // and the rest a plain line edit.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const int c = index.column();
    const Column& col = g_->column(c);
    Field* field = g_->columnField(c);
    if (col.PickList.empty() && col.ButtonStyle != ColumnButton::Ellipsis && field &&
        field->Kind() == rt::data::FieldKind::Lookup) {
      // A lookup column picks one of the values its lookup data set gives
      // (one with an ellipsis button picks through it instead).
      auto* combo = new QComboBox(parent);
      combo->setObjectName(QStringLiteral("InplaceEditor"));
      // The blank entry lets the user empty the field, and setEditorData falls back to it when the
      // present text is not in the list.
      combo->addItem(QString());
      if (rt::data::DataSet* list = field->LookupDataSet; list && list->Active()) {
        Field& result = list->FieldByName(field->LookupResultField);
        for (int i = 0; i < list->RecordCount(); ++i) combo->addItem(qs(list->RowDisplayText(i, result)));
      }
      return combo;
    }
    if (!col.PickList.empty() && col.ButtonStyle != ColumnButton::Ellipsis) {
      auto* combo = new QComboBox(parent);
      combo->setEditable(true);
      for (const std::string& s : col.PickList) combo->addItem(qs(s));
      combo->setObjectName(QStringLiteral("InplaceEditor"));
      return combo;
    }
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("InplaceEditor"));
    edit->setFrame(false);
    if (col.ButtonStyle == ColumnButton::Ellipsis) {
      QAction* dots = edit->addAction(ellipsisIcon(), QLineEdit::TrailingPosition);
      dots->setObjectName(QStringLiteral("EllipsisButton"));
      DBGrid* grid = g_;
      QObject::connect(dots, &QAction::triggered, grid, [grid, c] { grid->guarded([&] {
                         if (grid->OnEditButtonClick) grid->OnEditButtonClick(*grid, grid->column(c));
                       }); });
    }
    return edit;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    QString text = index.data(Qt::EditRole).toString();
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      if (combo->isEditable())
        combo->setEditText(text);
      else
        combo->setCurrentIndex(std::max(0, combo->findText(text)));
    }
    else if (auto* edit = qobject_cast<QLineEdit*>(editor)) edit->setText(text);
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    QString text;
    if (auto* combo = qobject_cast<QComboBox*>(editor)) text = combo->currentText();
    else if (auto* edit = qobject_cast<QLineEdit*>(editor)) text = edit->text();
    model->setData(index, text, Qt::EditRole);
  }

  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
    editor->setGeometry(option.rect);
  }

 private:
  static QIcon ellipsisIcon() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    for (int x : {3, 7, 11}) p.drawRect(x, 11, 1, 1);
    return QIcon(pm);
  }
  DBGrid* g_;
};

// --- heading with bands ------------------------------------------------------------

// The column titles; when columns carry a band, the band's text spans its
// columns in an upper row and their titles fill the row below.
class DBGridHeader final : public QHeaderView {
 public:
  explicit DBGridHeader(DBGrid* grid) : QHeaderView(Qt::Horizontal, grid), g_(grid) {}

  bool hasBands() const {
    for (int c = 0; c < g_->columnCount(); ++c)
      if (!g_->column(c).Band.empty()) return true;
    return false;
  }

  QSize sizeHint() const override {
    QSize s = QHeaderView::sizeHint();
    if (hasBands()) s.setHeight(s.height() + bandHeight());
    return s;
  }

 protected:
  // Qt paints a header one section at a time. A band over three columns is therefore drawn three
  // times, in the same rectangle with the same text, and the clip leaves each section its own
  // slice, so the slices join into one cell. A column without a band keeps the full height for its
  // title.
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
    if (logicalIndex < 0 || logicalIndex >= g_->columnCount() || !hasBands()) {
      QHeaderView::paintSection(painter, rect, logicalIndex);
      return;
    }
    const auto [first, last] = g_->bandSpan(logicalIndex);
    if (first < 0) {
      QHeaderView::paintSection(painter, rect, logicalIndex);
      return;
    }
    const int top = bandHeight();
    QHeaderView::paintSection(painter, QRect(rect.left(), rect.top() + top, rect.width(), rect.height() - top),
                              logicalIndex);
    // The band's cell over the visible part of its columns (its text in the
    // middle of what is seen), drawn clipped to this one.
    const int left = std::max(sectionViewportPosition(first), 0);
    // Two columns of 100 scrolled left by 30 reach from -30 to 170; cut to the viewport the band
    // runs from 0 to 170 and its text is centred at 85.
    const int right = std::min(sectionViewportPosition(last) + sectionSize(last), viewport()->width());
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = QRect(left, rect.top(), right - left, top);
    opt.section = logicalIndex;
    opt.position = QStyleOptionHeader::Middle;
    opt.text = QString::fromStdString(g_->column(logicalIndex).Band);
    // Centred when it fits; else read from its start.
    const bool fits = fontMetrics().horizontalAdvance(opt.text) + 8 <= right - left;
    opt.textAlignment = fits ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter;
    painter->save();
    painter->setClipRect(rect.intersected(QRect(rect.left(), rect.top(), rect.width(), top)));
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
    painter->restore();
  }

 private:
  int bandHeight() const { return fontMetrics().height() + 8; }
  DBGrid* g_;
};

// --- grid -------------------------------------------------------------------------

DBGrid::DBGrid(QWidget* parent, const char* name) : QTableView(parent), model_(new DBGridModel(this)) {
  setObjectName(QString::fromLatin1(name));
  setModel(model_);
  setItemDelegate(new DBGridDelegate(this));
  setHorizontalHeader(new DBGridHeader(this));
  // Marks on several rows are kept in selected_, so Qt's own selection holds one cell or row.
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
  setTabKeyNavigation(true);
  setWordWrap(false);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  verticalHeader()->setFixedWidth(16);
  verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setMinimumSectionSize(8);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
    if (section >= 0 && section < columnCount() && OnTitleClick) guarded([&] { OnTitleClick(*this, column(section)); });
  });
  applyOptions();
}

DBGrid::~DBGrid() {
  if (source_) source_->RemoveLink(this);
}

// Runs f and reports what it throws, which keeps exceptions out of Qt's event dispatch. The result
// tells callers such as moveToGridRow whether f ran to its end.
template <class F>
bool DBGrid::guarded(F f) {
  try {
    f();
    return true;
  } catch (...) {
    Application::handleException(std::current_exception());
    return false;
  }
}

void DBGrid::SetDataSource(rt::data::DataSource* source) {
  if (source_ == source) return;
  if (source_) source_->RemoveLink(this);
  source_ = source;
  if (source_) source_->AddLink(this);
  rebuild();
}

// The first column added ends the use of automatic columns. The reference points into columns_, so
// the next addColumn or SetColumns may make it invalid.
Column& DBGrid::addColumn(const std::string& fieldName, const std::string& title, int width) {
  Column c;
  c.FieldName = fieldName;
  c.Title = title;
  c.Width = width;
  columns_.push_back(std::move(c));
  columnsChanged();
  return columns_.back();
}

void DBGrid::SetColumns(std::vector<Column> columns) {
  columns_ = std::move(columns);
  columnsChanged();
}

void DBGrid::columnsChanged() { rebuild(); }

// Walks left and right from the column while the neighbours carry the same band text. Bands A, A,
// B, A give {0, 1} for column 1 and {3, 3} for column 3: equal texts apart from each other stay
// separate bands. A column without a band, or a number out of range, gives {-1, -1}.
std::pair<int, int> DBGrid::bandSpan(int shownIndex) const {
  if (shownIndex < 0 || shownIndex >= columnCount()) return {-1, -1};
  const std::vector<Column>& list = columns_.empty() ? autoCols_ : columns_;
  auto band = [&](int c) -> const std::string& {
    return list[static_cast<std::size_t>(shown_[static_cast<std::size_t>(c)])].Band;
  };
  const std::string& own = band(shownIndex);
  if (own.empty()) return {-1, -1};
  int first = shownIndex, last = shownIndex;
  while (first > 0 && band(first - 1) == own) --first;
  while (last + 1 < columnCount() && band(last + 1) == own) ++last;
  return {first, last};
}

int DBGrid::columnCount() const { return static_cast<int>(shown_.size()); }

// With three columns of which the middle one is hidden, shown_ is {0, 2} and column(1) is the
// third. at() throws std::out_of_range for a number not shown.
Column& DBGrid::column(int shownIndex) {
  std::vector<Column>& list = columns_.empty() ? autoCols_ : columns_;
  return list.at(static_cast<std::size_t>(shown_.at(static_cast<std::size_t>(shownIndex))));
}

// Looks the field up by name at each call, so the grid keeps no pointer that could outlive the
// closing of the data set. Callers must expect nullptr.
Field* DBGrid::columnField(int shownIndex) const {
  rt::data::DataSet* ds = DataSet();
  if (!ds || !ds->Active() || shownIndex < 0 || shownIndex >= columnCount()) return nullptr;
  const std::vector<Column>& list = columns_.empty() ? autoCols_ : columns_;
  return ds->FindField(list[static_cast<std::size_t>(shown_[static_cast<std::size_t>(shownIndex)])].FieldName);
}

void DBGrid::SetOptions(unsigned options) {
  options_ = options;
  applyOptions();
}

void DBGrid::applyOptions() {
  horizontalHeader()->setVisible(options_ & dgTitles);
  verticalHeader()->setVisible(options_ & dgIndicator);
  setShowGrid(options_ & (dgColLines | dgRowLines));
  setSelectionBehavior((options_ & dgRowSelect) ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
  setTabKeyNavigation(options_ & dgTabs);
  model_->reset();
}

// Order matters: the automatic columns come first, then shown_, which indexes the list in use,
// then the model reset that makes the view count the columns, and then the widths, which need
// those sections to exist.
void DBGrid::rebuild() {
  rt::data::DataSet* ds = DataSet();
  if (columns_.empty()) {
    autoCols_.clear();
    if (ds && ds->Active())
      for (int i = 0; i < ds->FieldCount(); ++i) {
        Field& f = ds->Fields(i);
        if (!f.Visible) continue;
        Column c;
        c.FieldName = f.FieldName();
        c.Title = f.DisplayLabel();
        // A field without a DisplayWidth is given its size, held between 4 and 30 characters, or
        // 10 when it has no size: size 200 gives 30, and with digits 7 pixels wide a column of 7 *
        // 30 + 8 = 218.
        int chars = f.DisplayWidth > 0 ? f.DisplayWidth : std::clamp(f.Size() > 0 ? f.Size() : 10, 4, 30);
        c.Width = fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars + 8;
        autoCols_.push_back(std::move(c));
      }
  }
  const std::vector<Column>& list = columns_.empty() ? autoCols_ : columns_;
  shown_.clear();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].Visible) shown_.push_back(static_cast<int>(i));
  // A counter, not a flag, so that nested uses add up; while it is above 0 currentChanged does not
  // move the data set.
  ++syncing_;
  model_->reset();
  for (int c = 0; c < columnCount(); ++c) setColumnWidth(c, column(c).Width);
  // The header's height follows the columns' bands.
  updateGeometries();
  --syncing_;
  syncCurrent();
}

int DBGrid::insertRow() const {
  rt::data::DataSet* ds = DataSet();
  return ds ? ds->InsertRow() : -1;
}

int DBGrid::rowsShown() const {
  rt::data::DataSet* ds = DataSet();
  if (!ds || !ds->Active()) return 0;
  return ds->RecordCount() + (insertRow() >= 0 ? 1 : 0);
}

int DBGrid::currentGridRow() const {
  rt::data::DataSet* ds = DataSet();
  if (!ds || !ds->Active()) return -1;
  int ins = insertRow();
  // While a row is being inserted it is the current one. Otherwise RecNo, which counts from 1, is
  // turned into a row from 0; a RecNo of 0 gives -1, no row.
  if (ins >= 0) return ins;
  return ds->RecNo() - 1;
}

std::string DBGrid::cellText(int row, int col) const {
  rt::data::DataSet* ds = DataSet();
  Field* f = columnField(col);
  if (!ds || !f || row < 0 || row >= rowsShown()) return {};
  try {
    int ins = insertRow();
    if (row == ins) return f->DisplayText();
    // Rows below the inserted one stand one further down than their records: with the new row at
    // 2, grid row 3 shows record row 2, while row 1 still shows 1.
    int dataRow = (ins >= 0 && row > ins) ? row - 1 : row;
    return ds->RowDisplayText(dataRow, *f);
  } catch (...) {
    return {};
  }
}

// Asked by the model's flags, by edit and by the key handling, so one rule holds for them. A
// lookup field can be edited if it has a data set to pick from, a calculated one cannot; selecting
// whole rows rules out editing.
bool DBGrid::canEditColumn(int shownIndex) const {
  if (!(options_ & dgEditing) || ReadOnly || (options_ & dgRowSelect)) return false;
  rt::data::DataSet* ds = DataSet();
  Field* f = columnField(shownIndex);
  if (!ds || !f || !ds->CanModify() || f->ReadOnly) return false;
  if (f->Kind() == rt::data::FieldKind::Calculated || (f->Kind() == rt::data::FieldKind::Lookup && !f->LookupDataSet))
    return false;
  const std::vector<Column>& list = columns_.empty() ? autoCols_ : columns_;
  return !list[static_cast<std::size_t>(shown_[static_cast<std::size_t>(shownIndex)])].ReadOnly;
}

// Returns false when the text was refused, after reporting the error. A conversion error also
// keeps the text in refused_, so that the cell can be opened again with what the user typed.
bool DBGrid::writeCell(int shownIndex, const QString& text) {
  Field* f = columnField(shownIndex);
  if (!f || !DataSet()) return false;
  try {
    writeField(shownIndex, text);
    return true;
  } catch (rt::data::ConvertError& e) {
    // Named as the grid shows it: the field's own label, else the column's title.
    if (e.Label.empty()) e.Label = f->DisplayLabel() != f->FieldName() ? f->DisplayLabel() : column(shownIndex).Title;
    if (!refused_ && !e.FieldName.empty()) {  // a text the field's type cannot take
      refused_ = Refused{currentGridRow(), shownIndex, text};
      // The old editor is still being closed at this point, so the new one is opened from the
      // event loop afterwards. Until then refused_ makes moveToGridRow hold the cursor on this
      // row.
      QMetaObject::invokeMethod(this, [this] { reopenRefused(); }, Qt::QueuedConnection);
    }
    Application::handleException(std::current_exception());
  } catch (...) {
    Application::handleException(std::current_exception());
  }
  return false;
}

void DBGrid::reopenRefused() {
  if (!refused_) return;
  const Refused r = *refused_;
  refused_.reset();
  rt::data::DataSet* ds = DataSet();
  // Between the refusal and this call the edit may have been cancelled, the record moved or the
  // columns changed; the old text then no longer has a cell.
  if (!ds || !isVisible() || (ds->State() != DataSetState::Edit && ds->State() != DataSetState::Insert) ||
      currentGridRow() != r.row || r.column >= columnCount())
    return;
  // Under syncing_ currentChanged returns early, so column_ is set by hand below.
  ++syncing_;
  setCurrentIndex(model_->index(r.row, r.column));
  --syncing_;
  column_ = r.column;
  if (!edit(currentIndex(), QAbstractItemView::AllEditTriggers, nullptr)) return;
  // edit has filled the editor with the field's value; the refused text replaces it. A lookup's
  // combo box holds listed values alone and is left as it is.
  QWidget* editor = indexWidget(currentIndex());
  if (auto* combo = qobject_cast<QComboBox*>(editor); combo && combo->isEditable()) {
    combo->setEditText(r.text);
  } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
    line->setText(r.text);
    line->selectAll();
  }
}

// Throws what the field or the data set throws: writeCell reports it, UpdateData lets it pass on.
// An unchanged text in browse state ends here, so opening and closing an editor does not start an
// edit.
void DBGrid::writeField(int shownIndex, const QString& text) {
  Field* f = columnField(shownIndex);
  rt::data::DataSet* ds = DataSet();
  if (!f || !ds) return;
  std::string value = us(text);
  if (ds->State() == DataSetState::Browse && f->Text() == value) return;  // nothing typed
  source_->Edit();
  // Edit() may leave the state as it was; then nothing may be written.
  if (ds->State() != DataSetState::Edit && ds->State() != DataSetState::Insert) return;
  if (f->Text() != value) f->SetText(value);
}

// Puts the view's cursor on the data set's record. column_ is clamped for the move but not
// changed, so with column_ 4 and three columns column 2 is shown. A cursor already in place is
// left alone, which avoids needless scrolling.
void DBGrid::syncCurrent() {
  int r = currentGridRow();
  ++syncing_;
  if (r < 0 || columnCount() == 0) {
    setCurrentIndex(QModelIndex());
  } else if (const int c = std::clamp(column_, 0, columnCount() - 1);
             currentIndex().row() != r || !currentIndex().isValid() || currentIndex().column() != c) {
    setCurrentIndex(model_->index(r, c));
    scrollTo(model_->index(r, c));
  }
  --syncing_;
  // Only the marks of the row left and the row reached change: a cursor
  // move never measures the whole header again.
  model_->markRowChanged(r);
}

bool DBGrid::moveToGridRow(int row) {
  rt::data::DataSet* ds = DataSet();
  if (!ds || !ds->Active()) return false;
  if (refused_) return false;  // the refused text is corrected on its row first
  // Read before CheckBrowseMode, which ends the insert.
  int ins = insertRow();
  if (row == currentGridRow()) return true;
  return guarded([&] {
    int before = ds->RecordCount();
    ds->CheckBrowseMode();  // the controls' text may still keep a new row
    bool gone = ins >= 0 && ds->RecordCount() == before;  // dropped, or filtered out
    // Say the new row is grid row 2 and the user goes to row 4. If the row is posted, RecordCount
    // grows and row 4 stays the target, RecNo 5; if it is dropped, the rows below move up and the
    // target is row 3, RecNo 4.
    int target = (gone && row > ins) ? row - 1 : row;
    ds->SetRecNo(target + 1);
  });
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (syncing_) return;
  if (current.isValid()) column_ = current.column();
  if (current.isValid() && current.row() != previous.row()) {
    // When the move did not take place, the cursor goes back to the data set's record, but later:
    // setting the current cell inside its own change notice would nest the two.
    if (!moveToGridRow(current.row())) QMetaObject::invokeMethod(this, [this] { syncCurrent(); }, Qt::QueuedConnection);
  }
  if (current.isValid() && current.column() != previous.column() && OnColEnter) guarded([&] { OnColEnter(*this); });
}

bool DBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  // Text is written to the current record, so other rows get no editor. Calls from code, which
  // pass AllEditTriggers, get false; key and mouse triggers still go to the view, but with a
  // trigger that opens nothing.
  if (!index.isValid() || !canEditColumn(index.column()) || index.row() != currentGridRow()) {
    if (trigger == QAbstractItemView::AllEditTriggers) return false;
    return QTableView::edit(index, NoEditTriggers, event);
  }
  return QTableView::edit(index, trigger, event);
}

bool DBGrid::EditorMode() const { return state() == QAbstractItemView::EditingState; }

void DBGrid::SetEditorMode(bool on) {
  if (on && !EditorMode()) edit(currentIndex(), QAbstractItemView::AllEditTriggers, nullptr);
  if (!on && EditorMode()) commitEditor();
}

// Commit comes before close: commitData runs through setModelData to writeCell, and after
// closeEditor the text would be gone. With no editor open there is nothing to do.
bool DBGrid::commitEditor() {
  if (!EditorMode()) return true;
  QWidget* editor = indexWidget(currentIndex());
  if (!editor) editor = focusWidget();
  if (editor && editor != this) {
    emit itemDelegate()->commitData(editor);
    emit itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
  return true;
}

void DBGrid::deleteCurrent() {
  rt::data::DataSet* ds = DataSet();
  if (!ds || !ds->Active() || !ds->CanModify() || ReadOnly) return;
  if (ds->IsEmpty()) return;
  if ((options_ & dgConfirmDelete) && MessageDlg("Видалити запис?", MsgDlgType::mtConfirmation, mbOKCancel) != mrOk) return;
  guarded([&] { ds->Delete(); });
}

bool DBGrid::CurrentRowSelected() const {
  rt::data::DataSet* ds = DataSet();
  if (!ds || !ds->Active() || ds->State() == DataSetState::Insert) return false;
  // Marks are kept by bookmark id, not by row number, so a mark stays with its record when rows
  // shift.
  return selected_.count(ds->GetBookmark().id) > 0;
}

void DBGrid::SetCurrentRowSelected(bool selected) {
  rt::data::DataSet* ds = DataSet();
  if (!ds || !ds->Active() || ds->State() == DataSetState::Insert || ds->IsEmpty()) return;
  int64_t id = ds->GetBookmark().id;
  if (selected) selected_.insert(id);
  else selected_.erase(id);
  model_->rowChanged(currentGridRow());
  viewport()->update();
}

void DBGrid::clearSelectedRows() {
  selected_.clear();
  viewport()->update();
}

// A character typed into the empty grid (the caller has checked that it may
// edit and insert), in a column that may be edited: the first row is
// started, and the cell editor then takes the character as on any row.
void DBGrid::startRowFromKey(const QKeyEvent& event) {
  rt::data::DataSet* ds = DataSet();
  if (!ds->IsEmpty() || ds->State() != DataSetState::Browse) return;
  if (event.text().isEmpty() || !event.text().at(0).isPrint()) return;
  if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return;
  if (!canEditColumn(SelectedIndex())) return;
  startingRowFromKey_ = true;
  guarded([&] { ds->Append(); });
  startingRowFromKey_ = false;
}

void DBGrid::keyPressEvent(QKeyEvent* event) {
  int key = event->key();
  Qt::KeyboardModifiers shift = event->modifiers();
  // A handler gets the key first and ends its handling by setting it to 0, or by emptying the text
  // in OnKeyPress. Another key value steers the switch below, while QTableView still receives the
  // original event.
  if (OnKeyDown) {
    guarded([&] { OnKeyDown(*this, key, shift); });
    if (key == 0) return;
  }
  if (OnKeyPress && !event->text().isEmpty()) {
    QString k = event->text();
    guarded([&] { OnKeyPress(*this, k); });
    if (k.isEmpty()) return;
  }
  rt::data::DataSet* ds = DataSet();
  const bool active = ds && ds->Active();
  const bool canEdit = active && (options_ & dgEditing) && !ReadOnly && ds->CanModify();
  const bool plain = (shift & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (canEdit && rowsShown() == 0) startRowFromKey(*event);
  switch (key) {
    case Qt::Key_Down:
      // Down on the last row starts a new one, but not from a new row that is still untouched, so
      // holding the key does not pile up empty rows. The key is used up either way.
      if (plain && active && currentGridRow() == rowsShown() - 1) {
        if (canEdit && !(ds->State() == DataSetState::Insert && !ds->Modified())) guarded([&] { ds->Append(); });
        return;
      }
      break;
    case Qt::Key_Up:
      // Up takes back a new row in which nothing was entered; a modified one is left by the normal
      // move, which goes through CheckBrowseMode.
      if (plain && active && ds->State() == DataSetState::Insert && !ds->Modified()) {
        guarded([&] { ds->Cancel(); });
        return;
      }
      break;
    case Qt::Key_Insert:
      if (plain && canEdit) {
        guarded([&] { ds->Insert(); });
        return;
      }
      break;
    case Qt::Key_Delete:
      if ((shift & Qt::ControlModifier) && canEdit) {
        deleteCurrent();
        return;
      }
      break;
    case Qt::Key_Escape:
      // With a cell editor open its delegate takes Escape first, closing the editor; this cancels
      // the whole record.
      if (active && (ds->State() == DataSetState::Edit || ds->State() == DataSetState::Insert)) {
        guarded([&] { ds->Cancel(); });
        return;
      }
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (plain && canEditColumn(currentIndex().column())) {
        SetEditorMode(true);
        return;
      }
      break;
    case Qt::Key_Space:
      if ((shift & Qt::ControlModifier) && (options_ & dgMultiSelect)) {
        SetCurrentRowSelected(!CurrentRowSelected());
        return;
      }
      break;
    default: break;
  }
  QTableView::keyPressEvent(event);
}

void DBGrid::mousePressEvent(QMouseEvent* event) {
  // The base call comes first because it moves to the clicked row, whose mark is then changed.
  QTableView::mousePressEvent(event);
  if (!(options_ & dgMultiSelect) || event->button() != Qt::LeftButton) return;
  if (!indexAt(event->position().toPoint()).isValid()) return;
  if (event->modifiers() & Qt::ControlModifier) SetCurrentRowSelected(!CurrentRowSelected());
  else clearSelectedRows();
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  if (OnDblClick) {
    guarded([&] { OnDblClick(*this); });
    return;
  }
  QTableView::mouseDoubleClickEvent(event);
}

int DBGrid::SelectedIndex() const {
  if (currentIndex().isValid()) return currentIndex().column();
  // Without a current cell the remembered column counts, and without columns the answer is 0.
  return std::clamp(column_, 0, std::max(columnCount() - 1, 0));
}

void DBGrid::SetSelectedIndex(int shownIndex) {
  if (shownIndex < 0 || shownIndex >= columnCount()) return;
  // Remembered even when there are no rows yet, so syncCurrent goes to this column once there are.
  column_ = shownIndex;
  int r = std::max(currentGridRow(), 0);
  if (rowsShown() == 0) return;
  setCurrentIndex(model_->index(r, shownIndex));
}

// --- DataLink ---------------------------------------------------------------------

void DBGrid::UpdateData() {
  // The open cell editor's text goes into the row being posted.
  if (!EditorMode()) return;
  QModelIndex index = currentIndex();
  QWidget* editor = index.isValid() ? indexWidget(index) : nullptr;
  // An editor on a row other than the current one must not write its text into the current record.
  if (!editor || index.row() != currentGridRow()) return;
  QString text;
  if (auto* combo = qobject_cast<QComboBox*>(editor)) text = combo->currentText();
  else if (auto* edit = qobject_cast<QLineEdit*>(editor)) text = edit->text();
  else return;
  // Not through writeCell: an exception passes to the caller, so a refused text can stop the post.
  writeField(index.column(), text);
}

void DBGrid::SourceDestroyed(rt::data::DataSource* source) {
  if (source != source_) return;
  source_ = nullptr;
  selected_.clear();
  rebuild();
}

void DBGrid::DataSetChanged() {
  // Automatic columns follow the fields, which may be others now; columns set by the form need
  // just a reset and their widths.
  if (columns_.empty()) rebuild();
  else {
    ++syncing_;
    model_->reset();
    for (int c = 0; c < columnCount(); ++c) setColumnWidth(c, column(c).Width);
    --syncing_;
    syncCurrent();
  }
}

void DBGrid::RecordChanged(Field*) {
  model_->rowChanged(currentGridRow());
}

void DBGrid::StateChanged() {
  if (!DataSet()) {
    DataSetChanged();
    return;
  }
  model_->stateChanged(currentGridRow());
}

void DBGrid::Scrolled(int) {
  // The argument is not needed, since the position is read from the data set.
  syncCurrent();
}

}  // namespace rt::ui
