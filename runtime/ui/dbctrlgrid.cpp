/*
 * Shows a run of consecutive records as stacked panels: the real panel with the live controls lies
 * over the current record, and read-only copies fill the other places. models_ describes the real
 * panel's direct children, and entry i of a row's likenesses belongs to entry i of models_.
 * Notices of changed data or a moved record end in refresh, which reads the record position,
 * adjusts top_ and current_, fills the rows and sets the scroll bar. Input runs the other way:
 * clicks, keys, wheel and scroll bar ask the data set to move, and refresh follows.
 */
#include "runtime/ui/dbctrlgrid.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "runtime/ui/application.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dbcontrols.h"
#include "runtime/ui/forms.h"

namespace rt::ui {

namespace {

// Reports an exception from a data set move, such as a post that is refused, instead of letting it
// run through Qt's event dispatch, which does not support that.
template <class F>
void guarded(F f) {
  try {
    f();
  } catch (...) {
    Application::handleException(std::current_exception());
  }
}

}  // namespace

// The panel of a row that is not current: likenesses of the form's
// controls, which take no mouse; a press anywhere makes its row current.
class DBCtrlGrid::RowPanel : public QWidget {
 public:
  RowPanel(DBCtrlGrid* grid, int slot) : QWidget(grid), grid_(grid), slot_(slot) {
    setObjectName(grid->objectName() + QStringLiteral("Row%1").arg(slot));
  }
  std::vector<QWidget*> likenesses;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // The likenesses let the mouse through, so the press lands here. The position is relative to
    // this row, and since the real panel has the same size and layout, clickedRow can test it
    // against the real controls.
    if (event->button() == Qt::LeftButton) grid_->clickedRow(slot_, event->position().toPoint());
  }

 private:
  DBCtrlGrid* grid_;
  int slot_;
};

DBCtrlGrid::DBCtrlGrid(QWidget* parent, const char* name) : QFrame(parent) {
  setObjectName(QString::fromLatin1(name));
  setFrameShape(QFrame::StyledPanel);
  setFocusPolicy(Qt::StrongFocus);
  color_ = palette().color(QPalette::Window);
  selected_ = color_;
  panel_ = new QWidget(this);
  panel_->setObjectName(objectName() + QStringLiteral("Panel"));
  panel_->installEventFilter(this);
  setBackground(panel_, selected_);
  scrollBar_ = new QScrollBar(Qt::Vertical, this);
  scrollBar_->setObjectName(objectName() + QStringLiteral("ScrollBar"));
  scrollBar_->setFocusPolicy(Qt::NoFocus);
  // Dragging the bar moves the record; refresh sets the bar under settingScroll_, so that its own
  // change does not come back as a move.
  connect(scrollBar_, &QScrollBar::valueChanged, this, [this](int value) {
    if (!settingScroll_) moveTo(value);
  });
  SetRowCount(rowCount_);
}

DBCtrlGrid::~DBCtrlGrid() {
  if (source_) source_->RemoveLink(this);
}

void DBCtrlGrid::SetDataSource(rt::data::DataSource* source) {
  if (source == source_) return;
  if (source_) source_->RemoveLink(this);
  source_ = source;
  if (source_) source_->AddLink(this);
  refresh();
}

void DBCtrlGrid::SourceDestroyed(rt::data::DataSource* source) {
  if (source != source_) return;
  source_ = nullptr;
  refresh();
}

void DBCtrlGrid::SetRowCount(int rows) {
  rowCount_ = std::max(1, rows);
  for (RowPanel* r : rows_) delete r;
  rows_.clear();
  for (int i = 0; i < rowCount_; ++i) {
    auto* r = new RowPanel(this, i);
    setBackground(r, color_);
    r->hide();
    rows_.push_back(r);
  }
  panel_->raise();
  RebuildLikenesses();
  updateGeometry();
}

void DBCtrlGrid::SetPanelHeight(int height) {
  panelHeight_ = std::max(1, height);
  layoutPanels();
  updateGeometry();
}

int DBCtrlGrid::PanelWidth() const { return panel_->width(); }

void DBCtrlGrid::SetColor(const QColor& color) {
  color_ = color;
  for (RowPanel* r : rows_) setBackground(r, color_);
}

void DBCtrlGrid::SetSelectedColor(const QColor& color) {
  selected_ = color;
  setBackground(panel_, selected_);
}

QWidget* DBCtrlGrid::PanelAt(int slot) const {
  if (slot < 0 || slot >= rowCount_) return nullptr;
  if (current_ >= 0 && current_ - top_ == slot) return panel_;
  return rows_[static_cast<std::size_t>(slot)];
}

QSize DBCtrlGrid::sizeHint() const {
  const int frame = 2 * frameWidth();
  int width = 0;
  for (QWidget* w : panel_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    width = std::max(width, w->geometry().right() + 1);
  return {std::max(width, 100) + scrollBar_->sizeHint().width() + frame, rowCount_ * panelHeight_ + frame};
}

// Keys go to the widget with the focus, which may lie deep inside a control, so the descendants
// are watched too. Installing the same filter again only moves it, so repeated rebuilds do not
// double it.
void DBCtrlGrid::watch(QWidget* w) {
  w->installEventFilter(this);
  for (QWidget* c : w->findChildren<QWidget*>()) c->installEventFilter(this);
}

// First describes the panel's direct children in models_, then makes one likeness for each of them
// in every row, in the same order. The field name and ValueChecked are copied here, so a later
// change of either shows after the next rebuild.
void DBCtrlGrid::RebuildLikenesses() {
  models_.clear();
  for (QWidget* c : panel_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    watch(c);
    Model m{c, Kind::Other, {}, {}};
    if (auto* dc = dynamic_cast<DataControl*>(c)) m.field = dc->link().FieldName();
    if (qobject_cast<QCheckBox*>(c)) {
      m.kind = Kind::Check;
      if (auto* db = dynamic_cast<DBCheckBox*>(c)) m.valueChecked = db->ValueChecked;
    } else if (qobject_cast<QLineEdit*>(c)) {
      m.kind = Kind::Edit;
    } else if (qobject_cast<QLabel*>(c)) {
      m.kind = Kind::Text;
    }
    models_.push_back(std::move(m));
  }
  for (RowPanel* r : rows_) {
    for (QWidget* w : r->likenesses) delete w;
    r->likenesses.clear();
    for (const Model& m : models_) {
      QWidget* w = nullptr;
      switch (m.kind) {
        case Kind::Check: {
          auto* box = new QCheckBox(static_cast<QCheckBox*>(m.control)->text(), r);
          w = box;
          break;
        }
        case Kind::Edit: {
          auto* edit = new QLineEdit(r);
          edit->setReadOnly(true);
          edit->setAlignment(static_cast<QLineEdit*>(m.control)->alignment());
          w = edit;
          break;
        }
        case Kind::Text: {
          auto* source = static_cast<QLabel*>(m.control);
          auto* label = new QLabel(r);
          label->setAlignment(source->alignment());
          label->setWordWrap(source->wordWrap());
          label->setFrameShape(source->frameShape());
          w = label;
          break;
        }
        case Kind::Other:
          w = new QWidget(r);
          break;
      }
      w->setObjectName(m.control->objectName());
      w->setFont(m.control->font());
      w->setFocusPolicy(Qt::NoFocus);
      w->setAttribute(Qt::WA_TransparentForMouseEvents);
      r->likenesses.push_back(w);
    }
  }
  layoutPanels();
  refresh();
}

void DBCtrlGrid::layoutPanels() {
  const QRect area = contentsRect();
  const int barWidth = scrollBar_->sizeHint().width();
  scrollBar_->setGeometry(area.right() - barWidth + 1, area.top(), barWidth, area.height());
  const int width = std::max(0, area.width() - barWidth);
  panel_->resize(width, panelHeight_);
  for (int slot = 0; slot < rowCount_; ++slot) {
    RowPanel* r = rows_[static_cast<std::size_t>(slot)];
    r->setGeometry(area.left(), area.top() + slot * panelHeight_, width, panelHeight_);
    for (std::size_t i = 0; i < models_.size() && i < r->likenesses.size(); ++i)
      r->likenesses[i]->setGeometry(models_[i].control->geometry());
  }
  // Relies on top_ and current_ being set already, which is why refresh calls this after them.
  if (current_ >= 0) panel_->move(area.left(), area.top() + (current_ - top_) * panelHeight_);
}

void DBCtrlGrid::fillLikeness(int slot, int row) {
  rt::data::DataSet* ds = DataSet();
  RowPanel* r = rows_[static_cast<std::size_t>(slot)];
  for (std::size_t i = 0; i < models_.size() && i < r->likenesses.size(); ++i) {
    const Model& m = models_[i];
    QWidget* w = r->likenesses[i];
    // isHidden tells whether the control itself was hidden, so it holds even while the whole panel
    // is not visible.
    w->setVisible(!m.control->isHidden());
    if (m.field.empty() || !ds) continue;
    std::string text;
    try {
      if (rt::data::Field* f = ds->FindField(m.field)) text = ds->RowDisplayText(row, *f);
    } catch (...) {
      text.clear();
    }
    switch (m.kind) {
      case Kind::Check:
        // With ValueChecked "Y" a row reading "Y" is checked, and a row with another text is not.
        static_cast<QCheckBox*>(w)->setChecked(text == m.valueChecked);
        break;
      case Kind::Edit:
        static_cast<QLineEdit*>(w)->setText(qs(text));
        static_cast<QLineEdit*>(w)->setCursorPosition(0);
        break;
      case Kind::Text:
        static_cast<QLabel*>(w)->setText(qs(text));
        break;
      case Kind::Other:
        break;
    }
  }
}

void DBCtrlGrid::refresh() {
  rt::data::DataSet* ds = DataSet();
  const bool active = ds && ds->Active();
  const int n = active ? ds->RecordCount() : 0;
  // RecNo counts from 1, cur from 0; a position outside the records is brought to the nearest one,
  // and -1 stands for no records.
  int cur = n > 0 ? std::min(ds->RecNo() - 1, n - 1) : -1;
  if (n > 0 && cur < 0) cur = 0;
  if (cur >= 0) {
    if (cur < top_) top_ = cur;
    // Scrolls just far enough: with 3 rows in view from 0 and record 5 current, top_ becomes 5 - 3
    // + 1 = 3, showing 3 to 5.
    if (cur >= top_ + rowCount_) top_ = cur - rowCount_ + 1;
  }
  // When records went away the view moves up to stay filled: 4 records and 3 rows allow a top_ of
  // at most 1.
  top_ = std::clamp(top_, 0, std::max(0, n - rowCount_));
  current_ = cur;
  for (int slot = 0; slot < rowCount_; ++slot) {
    const int row = top_ + slot;
    RowPanel* r = rows_[static_cast<std::size_t>(slot)];
    if (row >= n || row == cur) {
      r->hide();
      continue;
    }
    fillLikeness(slot, row);
    r->show();
  }
  panel_->setVisible(cur >= 0);
  layoutPanels();
  settingScroll_ = true;
  // The bar counts records, not pages: its value is the current record.
  scrollBar_->setRange(0, std::max(0, n - 1));
  scrollBar_->setPageStep(rowCount_);
  scrollBar_->setValue(std::max(cur, 0));
  scrollBar_->setEnabled(n > 1);
  settingScroll_ = false;
}

void DBCtrlGrid::moveBy(int distance) {
  rt::data::DataSet* ds = DataSet();
  if (!ds || !ds->Active() || distance == 0) return;
  guarded([&] { ds->MoveBy(distance); });
}

void DBCtrlGrid::moveTo(int row) {
  rt::data::DataSet* ds = DataSet();
  if (!ds || !ds->Active() || ds->IsEmpty()) return;
  // From RecNo 3, which is row 2, to row 5 the distance is 3.
  moveBy(row - (ds->RecNo() - 1));
  refresh();  // the scroll bar back where the record is, when it did not move
}

void DBCtrlGrid::clickedRow(int slot, QPoint position) {
  // Worked out before the move, since refresh may change top_.
  const int row = top_ + slot;
  moveTo(row);
  // If the move was refused, the real controls still belong to another record and must not be
  // clicked.
  if (current_ != row) return;
  for (const Model& m : models_) {
    if (m.control->isHidden() || !m.control->geometry().contains(position)) continue;
    if (m.kind == Kind::Check) {
      auto* box = static_cast<QAbstractButton*>(m.control);
      box->setFocus(Qt::MouseFocusReason);
      if (box->isEnabled()) box->click();
      return;
    }
    if (m.kind == Kind::Edit) {
      m.control->setFocus(Qt::MouseFocusReason);
      return;
    }
  }
  setFocus(Qt::MouseFocusReason);
}

// Returns true when the key is used up, also at the first or last record, where the move may have
// no effect. Home and End without Ctrl give false, so an edit keeps them for its cursor.
bool DBCtrlGrid::navigationKey(QKeyEvent* event) {
  rt::data::DataSet* ds = DataSet();
  if (!ds || !ds->Active()) return false;
  const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
  switch (event->key()) {
    case Qt::Key_Up: moveBy(-1); return true;
    case Qt::Key_Down: moveBy(1); return true;
    case Qt::Key_PageUp: moveBy(-rowCount_); return true;
    case Qt::Key_PageDown: moveBy(rowCount_); return true;
    case Qt::Key_Home:
      if (!ctrl) return false;
      guarded([&] { ds->First(); });
      return true;
    case Qt::Key_End:
      if (!ctrl) return false;
      guarded([&] { ds->Last(); });
      return true;
    default: return false;
  }
}

void DBCtrlGrid::keyPressEvent(QKeyEvent* event) {
  if (!navigationKey(event)) QFrame::keyPressEvent(event);
}

void DBCtrlGrid::wheelEvent(QWheelEvent* event) {
  // A wheel notch is 120, positive away from the user: a delta of 240 gives 2 steps and moves two
  // records back.
  const int steps = event->angleDelta().y() / 120;
  if (steps != 0) moveBy(-steps);
  event->accept();
}

bool DBCtrlGrid::eventFilter(QObject* watched, QEvent* event) {
  // True keeps the key from the focused control, false lets it through. isAncestorOf does not
  // count the panel itself, so it is tested apart.
  if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
      (watched == panel_ || panel_->isAncestorOf(static_cast<QWidget*>(watched))))
    return navigationKey(static_cast<QKeyEvent*>(event));
  return QFrame::eventFilter(watched, event);
}

void DBCtrlGrid::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  layoutPanels();
}

void DBCtrlGrid::showEvent(QShowEvent* event) {
  QFrame::showEvent(event);
  // The form adds its controls after the constructor ran, so the likenesses are made when the grid
  // is shown.
  RebuildLikenesses();
}

}  // namespace rt::ui
