/*
 * Sets captions, buttons and thin rules in horizontal bands over the columns of a grid kept as
 * wide as all its columns, so that the surrounding box scrolls and the grid does not. Each
 * addition is stored and then placed by one layout pass, which reads its positions from the grid's
 * header and runs again on every resize. Selecting a column moves the box's hidden scroll bar just
 * far enough. The free functions after the class build the navigation widgets and carry a command
 * out either on the current row or on the whole table.
 */
#include "prep/control/widegrid.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>
#include <optional>

#include "prep/kit/actions.h"
#include "prep/kit/widgets.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/formgrid.h"

namespace prep {

using rt::data::DataSet;
using rt::data::DataSetState;
using rt::data::Field;
using rt::data::Variant;
using rt::ui::qs;

WideGrid::WideGrid(QWidget* parent, const char* boxName, const char* gridName, rt::data::DataSource* source,
                   std::vector<rt::ui::Column> columns, int bands)
    : QScrollArea(parent), bands_(bands) {
  setObjectName(boxName);
  setFrameShape(QFrame::NoFrame);
  // Hiding the bars leaves their range and value working, and ShowSelectedColumn scrolls through
  // the horizontal one.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The contents keep the size arrange() gives them; if the box resized them to its own width,
  // there would be nothing to scroll.
  setWidgetResizable(false);
  contents_ = new QWidget();
  contents_->setObjectName(QString::fromUtf8(boxName) + "Contents");
  Grid = new rt::ui::DBGrid(contents_, gridName);
  Grid->SetOptions(rt::ui::dgEditing | rt::ui::dgTitles | rt::ui::dgColLines | rt::ui::dgRowLines | rt::ui::dgTabs |
                   rt::ui::dgConfirmDelete | rt::ui::dgCancelOnExit);
  Grid->SetColumns(std::move(columns));
  // A column set narrower than its title is widened to it, except a column of
  // one pixel: such a column (the proposals' and standards' "Згідно з ...")
  // is kept out of sight on purpose.
  std::vector<int> hidden;
  // The one-pixel columns have to be noted before the fitting, which would widen them beyond
  // recognition.
  for (int c = 0; c < Grid->columnCount(); ++c)
    if (Grid->column(c).Width == 1) hidden.push_back(c);
  rt::ui::fitColumnsToTitles(Grid);
  for (int c : hidden) Grid->column(c).Width = 1;
  if (!hidden.empty()) Grid->columnsChanged();
  Grid->SetDataSource(source);
  Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Grid->OnColEnter = [this](rt::ui::DBGrid&) { ShowSelectedColumn(); };
  // The box takes ownership of the contents here, and with them of the grid and everything laid
  // over it.
  setWidget(contents_);
  arrange();
}

QLabel* WideGrid::AddCaption(const char* name, const char* text, int band, int first, int last, int rows) {
  QLabel* label = rt::ui::makeLabel(contents_, name, text);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  items_.push_back({label, band, rows, first, last});
  arrange();
  return label;
}

QPushButton* WideGrid::AddButton(const char* name, const char* caption, int band, int first, int last,
                                 std::function<void()> action) {
  QPushButton* button = MakeButton(contents_, name, caption, std::move(action));
  items_.push_back({button, band, 1, first, last});
  arrange();
  return button;
}

void WideGrid::AddRule(int column, int fromBand) {
  auto* line = new QFrame(contents_);
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Plain);
  line->setLineWidth(1);
  rules_.push_back({line, column, fromBand});
  arrange();
}

// Positions come from the header's sections and do not depend on scrolling. With widths 50, 70 and
// 30, column 2 starts at 120 and column 3, one past the last, gives 120 + 30 = 150; the grid's own
// x and frame are then added.
int WideGrid::columnLeft(int column) const {
  const QHeaderView* header = Grid->horizontalHeader();
  const int count = Grid->columnCount();
  const int inGrid = column >= count ? header->sectionPosition(count - 1) + header->sectionSize(count - 1)
                                     : header->sectionPosition(column);
  return Grid->x() + Grid->frameWidth() + inGrid;
}

// Works everything out afresh from items_ and rules_, so it can be run at any time. The grid is
// moved before the items are placed, because columnLeft() reads its x.
void WideGrid::arrange() {
  // Each band as high as the tallest one-band thing in it.
  const int line = fontMetrics().height() + 4;
  std::vector<int> heights(static_cast<std::size_t>(bands_), line);
  for (const Item& item : items_)
    if (item.rows == 1 && item.band >= 0 && item.band < bands_) {
      // A label counts as one text line whatever its length, so a long caption does not raise its
      // band, while a tall button does. Items spanning several bands have no say in the heights.
      const int h = qobject_cast<QLabel*>(item.widget) ? line : item.widget->sizeHint().height();
      heights[static_cast<std::size_t>(item.band)] = std::max(heights[static_cast<std::size_t>(item.band)], h);
    }
  // Running sums with one entry more than there are bands: heights 20 and 28 give tops 0, 20 and
  // 48, and the last is where the grid begins.
  std::vector<int> tops(static_cast<std::size_t>(bands_) + 1, 0);
  for (int b = 0; b < bands_; ++b)
    tops[static_cast<std::size_t>(b) + 1] = tops[static_cast<std::size_t>(b)] + heights[static_cast<std::size_t>(b)];
  const int gridTop = tops.back();

  Grid->move(0, gridTop);
  const int count = Grid->columnCount();
  const QHeaderView* header = Grid->horizontalHeader();
  const int columnsWidth = count ? header->sectionPosition(count - 1) + header->sectionSize(count - 1) : 0;
  // Room for both frame edges and the vertical bar is added, so that they cover no part of the
  // last column.
  const int gridWidth = columnsWidth + 2 * Grid->frameWidth() + Grid->verticalScrollBar()->sizeHint().width();
  // The grid keeps at least 80 pixels of height: with a box 100 high and the grid at 48, the
  // contents become 128 high and the box cuts off the rest.
  const int height = std::max(viewport()->height(), gridTop + 80);
  contents_->resize(gridWidth, height);
  Grid->resize(gridWidth, height - gridTop);

  for (const Item& item : items_) {
    const int left = columnLeft(item.first);
    const int right = columnLeft(item.last + 1);
    const int top = tops[static_cast<std::size_t>(std::clamp(item.band, 0, bands_))];
    const int bottom = tops[static_cast<std::size_t>(std::clamp(item.band + item.rows, 0, bands_))];
    // One pixel stays free on each side: edges at 100 and 250 give x 101 and width 148. The lower
    // limit of 1 matters over a one-pixel column, where the width would come out as -1.
    item.widget->setGeometry(left + 1, top, std::max(1, right - left - 2), std::max(1, bottom - top));
  }
  for (const Rule& rule : rules_) {
    const int x = columnLeft(rule.column);
    const int top = tops[static_cast<std::size_t>(std::clamp(rule.fromBand, 0, bands_))];
    rule.widget->setGeometry(x - 1, top, 1, gridTop - top);
  }
}

void WideGrid::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  arrange();
}

int WideGrid::ScrollOffset() const { return horizontalScrollBar()->value(); }

void WideGrid::First() {
  Grid->setFocus();
  Grid->SetSelectedIndex(0);
  // Called directly as well as through OnColEnter, so the box also returns to the column when the
  // selection was already there.
  ShowSelectedColumn();
}

void WideGrid::Prior() {
  Grid->setFocus();
  if (Grid->SelectedIndex() > 0) Grid->SetSelectedIndex(Grid->SelectedIndex() - 1);
  ShowSelectedColumn();
}

void WideGrid::Next() {
  Grid->setFocus();
  if (Grid->SelectedIndex() < Grid->columnCount() - 1) Grid->SetSelectedIndex(Grid->SelectedIndex() + 1);
  ShowSelectedColumn();
}

void WideGrid::Last() {
  Grid->setFocus();
  Grid->SetSelectedIndex(Grid->columnCount() - 1);
  ShowSelectedColumn();
}

void WideGrid::ShowSelectedColumn() {
  const int selected = Grid->SelectedIndex();
  // A grid without columns ends here too, as no index is in range.
  if (selected < 0 || selected >= Grid->columnCount()) return;
  const int offset = ScrollOffset();
  const int left = columnLeft(selected) - offset;
  const int right = columnLeft(selected + 1) - offset;
  const int client = viewport()->width();
  // With offset 100, a box 400 wide and a column from 450 to 550, right is 450 and the new offset
  // is 100 + 450 - 400 = 150, which puts the column's right edge at the box's.
  if (right > client)
    horizontalScrollBar()->setValue(offset + right - client);
  else if (left < 0)
    // The first column brings the grid's own left edge back with it.
    horizontalScrollBar()->setValue(selected == 0 ? 0 : offset + left);
}

// --- shared commands
// ---------------------------------------------------------------

namespace {

class LabelClick : public QObject {
 public:
  // The label is the parent, so the filter lives exactly as long as the label.
  LabelClick(QLabel* label, std::function<void()> action) : QObject(label), action_(std::move(action)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      RunAction(action_);
      return true;
    }
    return false;
  }

 private:
  std::function<void()> action_;
};

}  // namespace

void OnLabelClick(QLabel* label, std::function<void()> action) {
  label->setCursor(Qt::PointingHandCursor);
  // Qt asks the filter installed last first, and this one consumes the left release, so a second
  // call on the same label replaces the earlier action in effect.
  label->installEventFilter(new LabelClick(label, std::move(action)));
}

// A width of 1 survives the title fitting in WideGrid and so keeps the column out of sight.
rt::ui::Column MakeWideColumn(const char* field, const char* title, int width) {
  rt::ui::Column c;
  c.FieldName = field;
  c.Title = title;
  c.Width = width;
  return c;
}

NavigationRow MakeNavigationRow(QWidget* parent, const std::array<const char*, 4>& names,
                                const std::array<std::function<void()>, 4>& actions, const char* allName) {
  NavigationRow row{};
  // The layout has no parent yet; the caller has to insert it into its own, while the widgets
  // already belong to `parent`.
  row.layout = new QVBoxLayout();
  row.buttonsRow = new QHBoxLayout();
  const char* const captions[] = {"|<", "<", ">", ">|"};
  for (std::size_t i = 0; i < 4; ++i) {
    QPushButton* b = MakeButton(parent, names[i], captions[i], actions[i]);
    b->setFixedWidth(b->fontMetrics().horizontalAdvance(b->text()) + 24);
    row.buttonsRow->addWidget(b);
    row.buttons[i] = b;
  }
  row.buttonsRow->addStretch(1);
  row.layout->addLayout(row.buttonsRow);
  auto* scope = new QHBoxLayout();
  row.all = rt::ui::make<QCheckBox>(parent, allName, qs("Застосувати команди до всіх записів"));
  scope->addWidget(row.all);
  scope->addStretch(1);
  row.layout->addLayout(scope);
  return row;
}

QHBoxLayout* MakeEndLinks(QWidget* parent, const std::array<const char*, 2>& names,
                          const std::array<const char*, 2>& captions, std::function<void()> first,
                          std::function<void()> last, std::array<QLabel*, 2>* labels) {
  auto* links = new QHBoxLayout();
  QLabel* toFirst = rt::ui::makeLabel(parent, names[0], captions[0]);
  QLabel* toLast = rt::ui::makeLabel(parent, names[1], captions[1]);
  OnLabelClick(toFirst, std::move(first));
  OnLabelClick(toLast, std::move(last));
  for (QLabel* l : {toFirst, toLast}) rt::ui::SetFontColor(l, QColor(0, 0, 255));
  links->addWidget(toFirst);
  links->addStretch(1);
  links->addWidget(toLast);
  if (labels) *labels = {toFirst, toLast};
  return links;
}

bool AskYes(const std::string& title, const std::string& text) {
  // The message box takes the text before the title, the reverse of this function. Any answer but
  // Yes counts as a refusal.
  return rt::ui::MessageBox(text, title, rt::ui::MB_YESNO) == rt::ui::IDYES;
}

double NumberOrZero(const Field& field) { return field.IsNull() ? 0.0 : field.AsFloat(); }

void ApplyToScope(PageForm& page, bool all, DataSet& current, rt::data::Table& table, const AssignRow& assign) {
  if (!all) {
    // Remembers whether the edit starts here. When `assign` declines, only such an edit is
    // cancelled; one already open stays open with what was typed in it.
    const bool began = current.State() != DataSetState::Edit && current.State() != DataSetState::Insert;
    if (began) current.Edit();
    if (assign(current))
      current.Post();
    else if (began)
      current.Cancel();
    return;
  }
  page.ClosePage();
  // The destructor closes the table and reopens the page on a normal end and on an exception
  // alike. It is set up before table.Open(), so a failed opening brings the page back as well.
  struct Reopen {
    PageForm& page;
    rt::data::Table& table;
    ~Reopen() {
      if (table.Active()) table.Close();
      page.OpenPage();
    }
  } reopen{page, table};
  table.Open();
  for (table.First(); !table.Eof(); table.Next()) {
    table.Edit();
    if (assign(table))
      table.Post();
    else
      table.Cancel();
  }
}

void CopyFromEarlierRow(PageForm& page, bool all, DataSet& current, rt::data::Table& table,
                        const EarlierRowCopy& copy) {
  if (!current.Active() || current.RecNo() <= 1) return;
  current.CheckBrowseMode();
  // The search, on the grid's own rows.
  int back = 0;
  const auto stops = [&] {
    for (const auto& name : copy.stopFields) {
      const Field& f = current.FieldByName(name);
      if (!f.IsNull() && !f.AsString().empty()) return true;
    }
    return false;
  };
  current.DisableControls();
  std::vector<Variant> dates, texts;
  try {
    // Steps back at least once, so the current row is never its own source. From record 5 with a
    // stop field set in record 3, it visits 4 and 3 and `back` is 2; with none set it ends on
    // record 1.
    do {
      current.Prior();
      ++back;
    } while (current.RecNo() > 1 && !stops());
    // The values are taken out now, since the cursor is about to move and, for every row,
    // ApplyToScope closes the page.
    for (const auto& name : copy.dates) dates.push_back(current.FieldByName(name).Value());
    for (const auto& name : copy.texts) texts.push_back(current.FieldByName(name).Value());
    if (!all) current.MoveBy(back);
  } catch (...) {
    current.EnableControls();
    throw;
  }
  current.EnableControls();
  // An empty date leaves the row's own date alone, whereas an empty text overwrites what the row
  // had. Always answering true means that each row reached is posted.
  const auto write = [&](DataSet& row) {
    for (std::size_t i = 0; i < copy.dates.size(); ++i)
      if (!dates[i].isNull()) row.FieldByName(copy.dates[i]).SetValue(dates[i]);
    for (std::size_t i = 0; i < copy.texts.size(); ++i) row.FieldByName(copy.texts[i]).SetValue(texts[i]);
    return true;
  };
  ApplyToScope(page, all, current, table, write);
  if (!all) current.Next();
}

}  // namespace prep
