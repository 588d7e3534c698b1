/*
 * Builds data-entry layouts and sizes grid columns. FieldGrid maps its cursor (row_, col_) onto a
 * four-column layout: labels in columns 0 and 2, controls in the stretching columns 1 and 3.
 * Placing a pair advances the cursor, so the order of calls decides the position. The column
 * helpers share titleWidth() as the lower limit of a width.
 */
#include "runtime/ui/formgrid.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStyle>
#include <algorithm>

#include "runtime/ui/controls.h"

namespace rt::ui {

FieldGrid::FieldGrid(QWidget* parent, rt::data::DataSource* source, std::string prefix)
    : parent_(parent), source_(source), prefix_(std::move(prefix)) {
  grid_ = new QGridLayout();
  grid_->setColumnStretch(1, 1);
  grid_->setColumnStretch(3, 1);
}

DBEdit* FieldGrid::edit(const char* field, int chars) {
  auto* e = new DBEdit(parent_, ("DBEdit" + prefix_ + field).c_str());
  e->SetDataSource(source_);
  e->SetDataField(field);
  if (chars > 0)
    e->setFixedWidth(textWidth(e, chars));
  else
    e->setMinimumWidth(textWidth(e, 12));
  return e;
}

// Both controls move into a new container of fixed size policy, which makes add() align the cell
// to the left instead of stretching it. The label between them takes its number before the cell's
// own label does.
QWidget* FieldGrid::joined(QWidget* first, const char* label, QWidget* second) {
  auto* box = new QWidget(parent_);
  auto* h = new QHBoxLayout(box);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(first);
  QLabel* between = makeLabel(label);
  between->setBuddy(second);
  h->addWidget(between);
  h->addWidget(second);
  box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Tab goes from the first to the second, whichever was made first.
  QWidget::setTabOrder(first, second);
  return box;
}

namespace {

// The control a label names: the control itself, or the first control that
// takes the focus in a cell of two (joined).
QWidget* namedControl(QWidget* control) {
  // A plain container takes no focus, so as a buddy it would leave the label's shortcut without a
  // target.
  if (control->focusPolicy() != Qt::NoFocus) return control;
  for (QWidget* child : control->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (child->focusPolicy() != Qt::NoFocus) return child;
  return control;
}

}  // namespace

void FieldGrid::add(const char* label, QWidget* control) {
  QLabel* l = makeLabel(label);
  l->setBuddy(namedControl(control));
  // With col_ 1 the label goes to column 2 and the control to column 3; next() then wraps to
  // column 0 of the following row.
  grid_->addWidget(l, row_, col_ * 2, Qt::AlignRight | Qt::AlignVCenter);
  if (control->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed)
    grid_->addWidget(control, row_, col_ * 2 + 1, Qt::AlignLeft | Qt::AlignVCenter);
  else
    grid_->addWidget(control, row_, col_ * 2 + 1);
  next();
}

void FieldGrid::edits(std::initializer_list<std::pair<const char*, const char*>> labelsAndFields) {
  for (const auto& [label, field] : labelsAndFields) add(label, edit(field));
}

void FieldGrid::wide(const char* label, QWidget* control) {
  // A half-filled row is closed first, since the control spans columns 1 to 3 and would overlap a
  // pair already there.
  newRow();
  QLabel* l = makeLabel(label);
  l->setBuddy(namedControl(control));
  grid_->addWidget(l, row_, 0, Qt::AlignRight | Qt::AlignVCenter);
  grid_->addWidget(control, row_, 1, 1, 3);
  ++row_;
}

void FieldGrid::newRow() {
  if (col_ != 0) {
    ++row_;
    col_ = 0;
  }
}

void FieldGrid::next() {
  if (++col_ == 2) {
    col_ = 0;
    ++row_;
  }
}

QLabel* FieldGrid::makeLabel(const char* text) {
  // The counter covers every label of this grid, so inserting one renames those made after it.
  return rt::ui::makeLabel(parent_, ("Label" + prefix_ + std::to_string(count_++)).c_str(), text);
}

int FieldGrid::textWidth(QWidget* w, int chars) {
  return w->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('0'))) + 14;
}

namespace {

// The grid owns this filter as its child. Nothing is fitted at construction; the first resize of
// the viewport does it.
class StretchLastColumn : public QObject {
 public:
  explicit StretchLastColumn(DBGrid* grid) : QObject(grid), grid_(grid) { grid->viewport()->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) fit();
    // Returning false lets the viewport handle the resize as well.
    return false;
  }

 private:
  // The last shown column takes what the other shown columns leave.
  void fit() {
    auto& columns = grid_->Columns();
    Column* last = nullptr;
    int shown = 0, others = 0;
    for (auto& c : columns) {
      if (!c.Visible) continue;
      // A column's width is added once a later visible one turns up, so the last is left out.
      // Visible widths 100, 80 and 50 in a viewport of 400 give others = 180 and a last width of
      // 220.
      if (last) others += last->Width;
      last = &c;
      ++shown;
    }
    if (!last) return;
    const int width = std::max({grid_->viewport()->width() - others, 60, titleWidth(grid_, *last)});
    last->Width = width;
    // The index counts visible columns: with the second of three hidden, the last is section 1.
    grid_->setColumnWidth(shown - 1, width);
  }
  DBGrid* grid_;
};

}  // namespace

void stretchLastColumn(DBGrid* grid) { new StretchLastColumn(grid); }

int titleWidth(DBGrid* grid, const Column& column) {
  const QFontMetrics metrics = grid->horizontalHeader()->fontMetrics();
  int widest = 0;
  // Titles may hold line breaks, so the widest single line decides, not the whole text.
  for (const QString& line : QString::fromStdString(column.Title).split(QLatin1Char('\n')))
    widest = std::max(widest, metrics.horizontalAdvance(line));
  return widest + 2 * grid->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, grid->horizontalHeader()) + 6;
}

void fitColumnsToTitles(DBGrid* grid) {
  for (int c = 0; c < grid->columnCount(); ++c) {
    Column& column = grid->column(c);
    column.Width = std::max(column.Width, titleWidth(grid, column));
  }
  grid->columnsChanged();
}

}  // namespace rt::ui
