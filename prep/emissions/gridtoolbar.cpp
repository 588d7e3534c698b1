/*
 * Builds the button strip and the context menu of one grid and carries out their commands on its
 * data set. Buttons and menu items lead to shared handlers, started through RunAction, and the
 * checked scope button decides how much an action covers. Column pastes and the column and table
 * clears go row by row through BulkLoop; the clears first pass RunOnTarget, which picks either the
 * filtered grid or the stored table with the page closed. A paste depends on what the last copy
 * left in CopyMode and in the clipboard, the field name or the row bookmark. Filtering turns the
 * conditions typed in a dialog into one expression.
 */
#include "prep/emissions/gridtoolbar.h"

#include <QPainter>
#include <QPainterPath>

#include "prep/kit/actions.h"
#include "prep/kit/widgets.h"
#include "prep/shell/f_progress.h"
#include "prep/shell/f_small.h"
#include "runtime/text/strings.h"
#include "runtime/ui/dialogs.h"

namespace prep {

using rt::data::DataSet;
using rt::data::Field;
using rt::data::Variant;
using rt::ui::qs;

QIcon ToolIcon(const std::function<void(QPainter&)>& paint) {
  QPixmap pm(22, 22);
  // A new QPixmap has undefined pixels, and the glyphs do not cover the whole square, so it is
  // cleared before painting.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  paint(p);
  return QIcon(pm);
}

namespace {

constexpr const char* kAttention = "Увага!";
constexpr const char* kWrongOperation = "Невірна операція";

// --- the pictures of the tools ---------------------------------------------------

enum class Glyph { Cell, Column, Row, Table, Filter, Renew, Copy, Paste, Clear };

// A 3 × 3 grid with the part the scope covers filled.
void drawGrid(QPainter& p, Glyph g) {
  const QColor fill(70, 130, 200);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      const bool on = g == Glyph::Table || (g == Glyph::Cell && r == 1 && c == 1) || (g == Glyph::Column && c == 1) ||
                      (g == Glyph::Row && r == 1);
      // The half-unit offsets put the one-pixel outline on pixel centres, which keeps it sharp
      // under antialiasing. The third column ends at 2.5 + 3 * 6 = 20.5, inside the 22-pixel
      // picture.
      const QRectF cell(2.5 + c * 6, 3.5 + r * 6, 6, 6);
      p.fillRect(cell, on ? fill : QColor(Qt::white));
      p.setPen(QColor(90, 90, 90));
      p.drawRect(cell);
    }
}

void drawSheet(QPainter& p, const QRectF& r) {
  p.setPen(QColor(90, 90, 90));
  p.setBrush(Qt::white);
  p.drawRect(r);
  // Lines of writing, kept clear of the edges. A sheet from top 2.5 with height 12 gets four of
  // them, at 5.5, 8, 10.5 and 13, since the next would pass 13.5.
  for (double y = r.top() + 3; y < r.bottom() - 1; y += 2.5) p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

void drawGlyph(QPainter& p, Glyph g) {
  switch (g) {
    case Glyph::Cell:
    case Glyph::Column:
    case Glyph::Row:
    case Glyph::Table: drawGrid(p, g); break;
    case Glyph::Filter: {
      QPainterPath funnel;
      funnel.moveTo(3, 4);
      funnel.lineTo(19, 4);
      funnel.lineTo(12.5, 11.5);
      funnel.lineTo(12.5, 18);
      funnel.lineTo(9.5, 16);
      funnel.lineTo(9.5, 11.5);
      funnel.closeSubpath();
      p.setPen(QColor(60, 60, 60));
      p.setBrush(QColor(240, 200, 60));
      p.drawPath(funnel);
      break;
    }
    case Glyph::Renew: {
      p.setPen(QPen(QColor(40, 140, 70), 2.2));
      // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock. The
      // arc starts at 40 degrees, where the arrow head is drawn, and sweeps 280, which leaves a
      // gap of 80 degrees on the right.
      p.drawArc(QRectF(4, 4, 14, 14), 40 * 16, 280 * 16);
      QPainterPath head;
      head.moveTo(15.5, 2.5);
      head.lineTo(19.5, 7.5);
      head.lineTo(13.5, 8.5);
      head.closeSubpath();
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(40, 140, 70));
      p.drawPath(head);
      break;
    }
    case Glyph::Copy:
      drawSheet(p, QRectF(3.5, 2.5, 10, 12));
      drawSheet(p, QRectF(8.5, 7.5, 10, 12));
      break;
    case Glyph::Paste:
      p.setPen(QColor(90, 70, 40));
      p.setBrush(QColor(200, 160, 100));
      p.drawRoundedRect(QRectF(3.5, 3.5, 12, 15), 1.5, 1.5);
      p.setBrush(QColor(120, 120, 120));
      p.drawRect(QRectF(6.5, 2, 6, 3));
      drawSheet(p, QRectF(9.5, 8.5, 9, 11));
      break;
    case Glyph::Clear:
      drawGrid(p, Glyph::Cell);
      p.setPen(QPen(QColor(200, 40, 40), 2.4));
      p.drawLine(QPointF(12, 12), QPointF(20, 20));
      p.drawLine(QPointF(20, 12), QPointF(12, 20));
      break;
  }
}

QIcon glyphIcon(Glyph g) {
  return ToolIcon([g](QPainter& p) { drawGlyph(p, g); });
}


// The cursor back on the first row; after a failure the row left in
// editing is dropped first.
void backToFirst(DataSet& d, bool failed) {
  if (failed && Editing(d)) d.Cancel();
  d.First();
}

// Runs the work, then the closing step (told whether the work failed): also
// when the work fails, in which case a failure of the closing step is passed
// over and the work's error goes on.
template <class Work, class Finish>
void thenFinish(Work work, Finish finish) {
  try {
    work();
  } catch (...) {
    try {
      finish(true);
    } catch (...) {
    }
    throw;
  }
  // Stands outside the try block: a throw from the closing step after good work goes to the caller
  // and does not run the step a second time.
  finish(false);
}

bool ask(const std::string& text) {
  return rt::ui::MessageBox(text, kAttention, rt::ui::MB_YESNO) == rt::ui::IDYES;
}

void refuse(const std::string& text) { rt::ui::MessageBox(text, kWrongOperation, rt::ui::MB_OK); }

// Every blank before the pattern's bracket goes, again and again.
void squeeze(std::string& s, const std::string& from, const std::string& to) {
  // Each pass searches from the start again, so a run of blanks shrinks one by one: three blanks
  // after a bracket take three passes. The replacement must not contain the pattern, or the loop
  // would not end.
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from)) s.replace(at, from.size(), to);
}

}  // namespace

// Joins the filled conditions with AND, each in its own brackets. For a field KV, ">5" gives
// "(KV>5)", and "($ > 5) | ($ < 2)" gives "((KV > 5)OR(KV < 2))". With no usable condition the
// result is an empty text.
std::string BuildFilterText(const std::vector<FilterCondition>& rows, const std::vector<std::string>& labels,
                            const std::vector<std::string>& fields) {
  std::string filter;
  for (const FilterCondition& row : rows) {
    if (row.Constraint.empty()) continue;
    // The position of the first label equal to the row's name, letter case ignored, is also the
    // position in the list of fields, so the two lists must run in parallel.
    std::size_t at = 0;
    while (at < labels.size() && !rt::text::equalsNoCase(labels[at], row.FieldName)) ++at;
    // A row with an unknown label, or with a label that has no field name, is passed over, and the
    // other rows still make up the filter.
    if (at >= labels.size() || at >= fields.size() || fields[at].empty()) continue;
    std::string c = row.Constraint;
    squeeze(c, ") ", ")");
    squeeze(c, " (", "(");
    c = rt::text::replaceAll(c, "|", "OR");
    c = rt::text::replaceAll(c, "&", "AND");
    // With a $ the user places the field name, as often as needed; without one the name is put in
    // front, so the text must then begin with a comparison.
    if (c.find('$') != std::string::npos)
      c = rt::text::replaceAll(c, "$", fields[at]);
    else
      c = fields[at] + c;
    if (!filter.empty()) filter += " AND ";
    // The brackets keep an OR inside one condition from being split by the AND that joins the
    // conditions, as AND binds tighter.
    filter += "(" + c + ")";
  }
  return filter;
}

// --- the toolbar -----------------------------------------------------------------

GridToolbar::GridToolbar(QWidget* parent, GridToolbarSetup setup) : QObject(parent), setup_(std::move(setup)) {
  // The panel belongs to the parent widget, while this object only steers it. The strip inside
  // holds the row layout, to which the navigator, the tool buttons and later controls are added.
  PanelCtrls = new rt::ui::Panel(parent, name("PanelCtrls").c_str());
  PanelCtrls->SetBevel(rt::ui::Bevel::None);
  strip_ = new QWidget(PanelCtrls);
  PanelCtrls->layoutAlign()->add(strip_, rt::ui::Align::Client);
  row_ = new QHBoxLayout(strip_);
  row_->setContentsMargins(2, 2, 2, 2);
  row_->setSpacing(2);
  DBNavig = MakeNavigator(PanelCtrls, name("DBNavig").c_str(), setup_.grid->DataSource());
  row_->addWidget(DBNavig);
  row_->addSpacing(8);

  auto speed = [&](const char* base, const char* hint, Glyph g) {
    QToolButton* b = rt::ui::makeSpeedButton(PanelCtrls, name(base).c_str(), "", glyphIcon(g));
    b->setToolTip(qs(hint));
    b->setIconSize(QSize(22, 22));
    row_->addWidget(b);
    return b;
  };
  SpeedButtonCell = speed("SpeedButtonCell", "дія над активною клітинкою", Glyph::Cell);
  SpeedButtonCol = speed("SpeedButtonCol", "дія над стовпчиком", Glyph::Column);
  SpeedButtonRow = speed("SpeedButtonRow", "дія над рядком", Glyph::Row);
  SpeedButtonTab = speed("SpeedButtonTab", "дія над таблицею", Glyph::Table);
  scopeGroup_ = new rt::ui::SpeedButtonGroup(this);
  // Scope() reads these four buttons as one choice. Cell is checked at the start, in step with the
  // menu item PPObjectCell, which is created checked.
  for (QToolButton* b : {SpeedButtonCell, SpeedButtonCol, SpeedButtonRow, SpeedButtonTab}) scopeGroup_->add(b);
  SpeedButtonCell->setChecked(true);
  row_->addSpacing(8);
  SpeedButtonFilter = speed("SpeedButtonFilter", "фільтр", Glyph::Filter);
  // The filter button keeps its state between clicks, unlike the four action buttons after it; its
  // handler lets it up again when the dialog is cancelled or the filter is refused.
  SpeedButtonFilter->setCheckable(true);
  row_->addSpacing(8);
  SpeedButtonRenew = speed("SpeedButtonRenew", "оновити за правилами", Glyph::Renew);
  SpeedButtonCopy = speed("SpeedButtonCopy", "копіювати", Glyph::Copy);
  SpeedButtonPaste = speed("SpeedButtonPaste", "вставити", Glyph::Paste);
  SpeedButtonClear = speed("SpeedButtonClear", "очистити", Glyph::Clear);
  // The stretch pushes the controls to the left and must stay the last item of the row, because
  // addControl inserts just before the last item.
  row_->addStretch(1);
  PanelCtrls->setMinimumSize(strip_->minimumSizeHint());

  // The menu is a child of the grid, so it is destroyed with the grid and not with this object.
  PopupMenuCtrls = new QMenu(setup_.grid);
  PopupMenuCtrls->setObjectName(qs(name("PopupMenuCtrls")));
  PPObject = rt::ui::addSubMenu(PopupMenuCtrls, name("PPObject").c_str(), "Клітинка");
  scopeItems_ = new QActionGroup(PPObject);
  PPObjectCell = rt::ui::addRadioItem(PPObject, scopeItems_, name("PPObjectCell").c_str(), "Клітинка", true);
  PPObjectCol = rt::ui::addRadioItem(PPObject, scopeItems_, name("PPObjectCol").c_str(), "Стовпчик");
  PPObjectRow = rt::ui::addRadioItem(PPObject, scopeItems_, name("PPObjectRow").c_str(), "Рядок");
  PPObjectTab = rt::ui::addRadioItem(PPObject, scopeItems_, name("PPObjectTab").c_str(), "Таблиця");
  PPObjectCell->setIcon(glyphIcon(Glyph::Cell));
  PPObjectCol->setIcon(glyphIcon(Glyph::Column));
  PPObjectRow->setIcon(glyphIcon(Glyph::Row));
  PPObjectTab->setIcon(glyphIcon(Glyph::Table));
  PPObject->menuAction()->setIcon(PPObjectCell->icon());
  rt::ui::addMenuSeparator(PopupMenuCtrls);
  PPRenew = rt::ui::addMenuItem(PopupMenuCtrls, name("PPRenew").c_str(), "Перерахувати");
  PPCopy = rt::ui::addMenuItem(PopupMenuCtrls, name("PPCopy").c_str(), "Копіювати");
  PPPaste = rt::ui::addMenuItem(PopupMenuCtrls, name("PPPaste").c_str(), "Вставити");
  PPClear = rt::ui::addMenuItem(PopupMenuCtrls, name("PPClear").c_str(), "Очистити");
  rt::ui::addMenuSeparator(PopupMenuCtrls);
  PPRowOp = rt::ui::addSubMenu(PopupMenuCtrls, name("PPRowOp").c_str(), "Рядок");
  PPRowOpInsert = rt::ui::addMenuItem(PPRowOp, name("PPRowOpInsert").c_str(), "Додати");
  PPRowOpAppend = rt::ui::addMenuItem(PPRowOp, name("PPRowOpAppend").c_str(), "Додати останнім");
  PPRowOpDelete = rt::ui::addMenuItem(PPRowOp, name("PPRowOpDelete").c_str(), "Видалити");
  rt::ui::addMenuSeparator(PPRowOp);
  PPRowOpFirst = rt::ui::addMenuItem(PPRowOp, name("PPRowOpFirst").c_str(), "На перший");
  PPRowOpLast = rt::ui::addMenuItem(PPRowOp, name("PPRowOpLast").c_str(), "На останній");
  PPFilter = rt::ui::addCheckItem(PopupMenuCtrls, name("PPFilter").c_str(), "Фільтр");
  PPRenew->setIcon(glyphIcon(Glyph::Renew));
  PPCopy->setIcon(glyphIcon(Glyph::Copy));
  PPPaste->setIcon(glyphIcon(Glyph::Paste));
  PPClear->setIcon(glyphIcon(Glyph::Clear));
  PPFilter->setIcon(glyphIcon(Glyph::Filter));
  rt::ui::setPopupMenu(setup_.grid, PopupMenuCtrls);

  // The connections have this object as context and end with it. RunAction encloses each handler,
  // so what a handler throws arrives there first and not in Qt's signal code.
  auto button = [this](QToolButton* b, void (GridToolbar::*handler)()) {
    connect(b, &QToolButton::clicked, this, [this, handler] { RunAction([&] { (this->*handler)(); }); });
  };
  auto item = [this](QAction* a, void (GridToolbar::*handler)()) {
    connect(a, &QAction::triggered, this, [this, handler] { RunAction([&] { (this->*handler)(); }); });
  };
  button(SpeedButtonCell, &GridToolbar::SpeedButtonCellClick);
  button(SpeedButtonCol, &GridToolbar::SpeedButtonColClick);
  button(SpeedButtonRow, &GridToolbar::SpeedButtonRowClick);
  button(SpeedButtonTab, &GridToolbar::SpeedButtonTabClick);
  button(SpeedButtonFilter, &GridToolbar::SpeedButtonFilterClick);
  button(SpeedButtonRenew, &GridToolbar::SpeedButtonRenewClick);
  button(SpeedButtonCopy, &GridToolbar::SpeedButtonCopyClick);
  button(SpeedButtonPaste, &GridToolbar::SpeedButtonPasteClick);
  button(SpeedButtonClear, &GridToolbar::SpeedButtonClearClick);
  item(PPObjectCell, &GridToolbar::PPObjectCellClick);
  item(PPObjectCol, &GridToolbar::PPObjectColClick);
  item(PPObjectRow, &GridToolbar::PPObjectRowClick);
  item(PPObjectTab, &GridToolbar::PPObjectTabClick);
  item(PPRenew, &GridToolbar::SpeedButtonRenewClick);
  item(PPCopy, &GridToolbar::SpeedButtonCopyClick);
  item(PPPaste, &GridToolbar::SpeedButtonPasteClick);
  item(PPClear, &GridToolbar::SpeedButtonClearClick);
  item(PPFilter, &GridToolbar::PPFilterClick);
  item(PPRowOpInsert, &GridToolbar::PPRowOpInsertClick);
  item(PPRowOpAppend, &GridToolbar::PPRowOpAppendClick);
  item(PPRowOpDelete, &GridToolbar::PPRowOpDeleteClick);
  item(PPRowOpFirst, &GridToolbar::PPRowOpFirstClick);
  item(PPRowOpLast, &GridToolbar::PPRowOpLastClick);
  // The menu's marks are brought up to date each time just before it shows, since the buttons may
  // have been used in between.
  connect(PopupMenuCtrls, &QMenu::aboutToShow, this, [this] { RunAction([this] { PopupMenuCtrlsPopup(); }); });
}

// The navigator is owned by the panel and can outlive this object, so it is detached from the
// grid's data source here.
GridToolbar::~GridToolbar() { DBNavig->SetDataSource(nullptr); }

// Toolbars set up with different suffixes get distinct object names for the same controls.
std::string GridToolbar::name(const char* base) const { return base + setup_.suffix; }

// Asked anew at each use and not stored, so a data set exchanged under the grid is followed. The
// grid must have one by the time of the call.
DataSet& GridToolbar::GridData() const { return *setup_.grid->DataSet(); }

// The buttons, not the menu items, hold the scope. Cell is the fallback when none of the other
// three is checked.
EditScope GridToolbar::Scope() const {
  if (SpeedButtonCol->isChecked()) return EditScope::Column;
  if (SpeedButtonRow->isChecked()) return EditScope::Row;
  if (SpeedButtonTab->isChecked()) return EditScope::Table;
  return EditScope::Cell;
}

// A filter counts only while the data set is open. RunOnTarget chooses its path by this state of
// the data, not by the filter button.
bool GridToolbar::FilterOn() const {
  const DataSet& d = GridData();
  return d.Active() && d.Filtered();
}

void GridToolbar::addControl(QWidget* control) {
  // Goes in before the closing stretch, so added controls line up after the buttons in the order
  // of the calls. The minimum size is then taken again, or the wider row could be cut off.
  row_->insertWidget(row_->count() - 1, control);
  PanelCtrls->setMinimumSize(strip_->minimumSizeHint());
}

// --- scope -------------------------------------------------------------------------

void GridToolbar::setScope(EditScope scope) {
  QToolButton* buttons[] = {SpeedButtonCell, SpeedButtonCol, SpeedButtonRow, SpeedButtonTab};
  QAction* items[] = {PPObjectCell, PPObjectCol, PPObjectRow, PPObjectTab};
  // The enumerators of EditScope must run Cell, Column, Row, Table from zero, since the value
  // indexes both arrays.
  const auto i = static_cast<std::size_t>(scope);
  // In Qt setChecked emits neither clicked nor triggered, so bringing buttons and menu items into
  // step does not call the scope handlers again.
  buttons[i]->setChecked(true);
  items[i]->setChecked(true);
  PPObject->menuAction()->setText(items[i]->text());
  PPObject->menuAction()->setIcon(items[i]->icon());
  // There is no copy or paste of a whole table: the controls are disabled here, and the two
  // handlers do nothing for that scope.
  const bool copying = scope != EditScope::Table;
  for (QToolButton* b : {SpeedButtonCopy, SpeedButtonPaste}) b->setEnabled(copying);
  for (QAction* a : {PPCopy, PPPaste}) a->setEnabled(copying);
}

void GridToolbar::SpeedButtonCellClick() { setScope(EditScope::Cell); }
void GridToolbar::SpeedButtonColClick() { setScope(EditScope::Column); }
void GridToolbar::SpeedButtonRowClick() { setScope(EditScope::Row); }
void GridToolbar::SpeedButtonTabClick() { setScope(EditScope::Table); }
void GridToolbar::PPObjectCellClick() { setScope(EditScope::Cell); }
void GridToolbar::PPObjectColClick() { setScope(EditScope::Column); }
void GridToolbar::PPObjectRowClick() { setScope(EditScope::Row); }
void GridToolbar::PPObjectTabClick() { setScope(EditScope::Table); }

void GridToolbar::PopupMenuCtrlsPopup() {
  // Applying the present scope again sets the menu's marks, its submenu title and the enabled
  // items. OnPopup comes last, so what it changes in the menu stands over the settings made here.
  setScope(Scope());
  PPFilter->setChecked(FilterDown());
  if (OnPopup) OnPopup();
}

// --- runs over rows ------------------------------------------------------------------

GridToolbar::Progress::Progress() {
  // The progress form is optional: without it both constructor and destructor do nothing, and
  // BulkLoop lets messages be processed instead.
  if (!FormProgress) return;
  FormProgress->SetProgress(0);
  FormProgress->Show();
}

GridToolbar::Progress::~Progress() {
  if (!FormProgress) return;
  FormProgress->Hide();
  FormProgress->SetProgress(0);
}

GridToolbar::ChecksOff::ChecksOff(bool* flag) : flag_(flag), was_(flag && *flag) {
  // The value found is kept and put back at the end, so a nested use finds true and leaves true
  // for the outer one. With a null flag nothing is changed.
  if (flag_) *flag_ = true;
}

GridToolbar::ChecksOff::~ChecksOff() {
  if (flag_) *flag_ = was_;
}

// Runs the work on each row from the first. The work may leave the row in editing, because moving
// on posts it, which is where a check can refuse it. The row count taken at the start limits the
// steps, so rows that shift ahead during the run cannot make it endless. Any error other than
// Abort ends the run; the closing step then drops the open edit and goes to the first row.
void GridToolbar::BulkLoop(DataSet& data, const std::function<void(DataSet&)>& work) {
  Progress progress;
  const int total = data.RecordCount();
  thenFinish(
      [&] {
        data.First();
        for (int done = 1; done <= total && !data.Eof(); ++done) {
          // Whole percents, rounded down: the third of 8 rows shows 300 / 8 = 37. An empty data
          // set does not enter the loop, so there is no division by zero.
          if (FormProgress)
            FormProgress->SetProgress(done * 100 / total);
          else
            rt::ui::ProcessMessages();
          work(data);
          try {
            data.Next();
          } catch (const rt::data::Abort&) {
            // The page's check refused the row (and said why): it stays as
            // it was, and the run goes on.
            data.Cancel();
            data.Next();
          }
        }
      },
      [&](bool failed) { backToFirst(data, failed); });
}

// True lets the action go on, false means the user cancelled. The answer No discards nothing here;
// the changes are lost only when the caller goes on to close the page. A closed data set has
// nothing to save and asks nothing.
bool GridToolbar::OfferToSave(const std::string& noLine) {
  DataSet& d = GridData();
  if (!d.Active()) return true;
  // Must come before the test below, so that edits it commits are counted as pending.
  if (setup_.page) rt::ui::commitPendingEdits(setup_.page);
  // Two places can hold unsaved changes: rows already posted but waiting as updates, and the
  // current row while it is being edited. A row opened for editing but not modified does not
  // count.
  const bool pending = d.UpdatesPending() || (Editing(d) && d.Modified());
  if (!pending) return true;
  const int answer = rt::ui::MessageBox(
      "Зміни в таблиці ще не збережено. Зберегти їх перед цією дією?\n\nТак - зберегти зміни,\n" + noLine, kAttention,
      rt::ui::MB_YESNOCANCEL);
  if (answer == rt::ui::IDCANCEL) return false;
  // If saving throws, the error leaves this function and the action that asked is not carried out.
  if (answer == rt::ui::IDYES) setup_.page->SaveChanges();
  return true;
}

// Runs the step on one of two data sets and tells it which. With an active filter it is the grid
// itself, so only the rows shown are touched; otherwise it is the stored table, opened apart from
// the page. False means the user cancelled and the step did not run.
bool GridToolbar::RunOnTarget(const std::function<void(DataSet& target, bool onGrid)>& step) {
  if (FilterOn()) {
    // Declared ahead of thenFinish, so the flag stays raised through the closing step as well and
    // falls back only after it.
    ChecksOff off(setup_.checksOff);
    DataSet& grid = GridData();
    thenFinish([&] { step(grid, true); }, [&](bool failed) { backToFirst(grid, failed); });
    return true;
  }
  if (!OfferToSave("Ні - продовжити, відмовившись від змін")) return false;
  rt::data::Table& table = *setup_.stored;
  // The page stays closed while the step works on the stored table. The closing step opens it
  // again after success and failure alike, so the user gets the page back with the rows as they
  // are now stored.
  setup_.page->ClosePage();
  thenFinish(
      [&] {
        // The table may still be open from other use; closing it lets Open take the folder set on
        // the next line.
        if (table.Active()) table.Close();
        table.SetDatabaseName(FolderPath(setup_.storedFolder));
        table.Open();
        step(table, false);
      },
      [&](bool) {
        if (table.Active()) table.Close();
        // Called after a failure too, since some rows may have been written by then, and before
        // the page opens, so that the page comes up after the change has been handled.
        if (setup_.storedChanged) RunAction(setup_.storedChanged);
        setup_.page->OpenPage();
      });
  return true;
}

// Gives 0 to refill every value, 1 to fill only the empty cells and -1 when the user cancels. A
// single cell is refilled without a question, so Cell gives 0 at once.
int GridToolbar::AskFillMode(EditScope scope) const {
  const char* first = nullptr;
  switch (scope) {
    case EditScope::Cell: return 0;
    case EditScope::Column: first = "Ви впевнені, що хочете оновити всі значення цього стовпчика?"; break;
    case EditScope::Row: first = "Ви впевнені, що хочете оновити всі значення цього рядка?"; break;
    case EditScope::Table: first = "Ви впевнені, що хочете оновити всі значення цієї таблиці?"; break;
  }
  const int answer = rt::ui::MessageBox(
      std::string(first) + "\r\nТак - оновити всі значення,\r\nНі - оновити тільки порожні клітинки", kAttention,
      rt::ui::MB_YESNOCANCEL);
  if (answer == rt::ui::IDYES) return 0;
  if (answer == rt::ui::IDNO) return 1;
  return -1;
}

// The refill itself is supplied by the setup; without it the button and the menu item have no
// effect.
void GridToolbar::SpeedButtonRenewClick() {
  if (setup_.renew) setup_.renew();
}

// --- copy and paste --------------------------------------------------------------------

void GridToolbar::SpeedButtonCopyClick() {
  DataSet& d = GridData();
  Field* f = setup_.grid->SelectedField();
  if (!d.Active() || !f) return;
  switch (Scope()) {
    case EditScope::Cell:
      // The value as the data set holds it: a number in its general form, a
      // text in its stored form.
      rt::ui::setClipboardText(f->AsString());
      CopyMode = CopyCell;
      break;
    case EditScope::Column:
      // Only the name is kept, not the values: a later paste reads the column as it is then. The
      // same holds for a copied row, which is kept as a bookmark, while a copied cell is a text in
      // the clipboard that other programs can replace.
      CopiedFieldName = f->FieldName();
      CopyMode = CopyColumn;
      break;
    case EditScope::Row:
      // The bookmark of the previous copy is released before its variable takes the new one.
      d.FreeBookmark(CopiedRow);
      CopiedRow = d.GetBookmark();
      CopyMode = CopyRow;
      break;
    case EditScope::Table: break;
  }
}

std::vector<Variant> GridToolbar::copiedValues(const std::vector<Field*>& fields) {
  DataSet& d = GridData();
  // Reading the copied row means moving the cursor there and back, so callers fetch the values
  // before they put a row into editing. The values come in the order of the fields asked for.
  // Controls are disabled meanwhile, so the grid does not follow the trip, and are enabled again
  // on both ways out.
  const rt::data::Bookmark here = d.GetBookmark();
  std::vector<Variant> values;
  d.DisableControls();
  try {
    d.GotoBookmark(CopiedRow);
    for (const Field* f : fields) values.push_back(f->Value());
    d.GotoBookmark(here);
  } catch (...) {
    d.EnableControls();
    throw;
  }
  d.EnableControls();
  return values;
}

// Takes the value from the clipboard, from the copied column in the same row, or from the same
// column in the copied row. The row is left in editing, not posted, so the user can still cancel
// it.
void GridToolbar::pasteCell() {
  DataSet& d = GridData();
  Field* f = setup_.grid->SelectedField();
  if (!f) return;
  switch (CopyMode) {
    case CopyCell:
      if (!rt::ui::clipboardHasText()) return;
      EditRow(d);
      f->SetAsString(rt::ui::clipboardText());
      break;
    case CopyColumn: {
      const std::string text = d.FieldByName(CopiedFieldName).AsString();
      EditRow(d);
      f->SetAsString(text);
      break;
    }
    case CopyRow: {
      const Variant v = copiedValues({f}).front();
      EditRow(d);
      f->SetValue(v);
      break;
    }
  }
}

void GridToolbar::pasteColumn() {
  DataSet& d = GridData();
  Field* f = setup_.grid->SelectedField();
  if (!f) return;
  // Indexed by CopyMode, so the order must remain cell, column, row.
  static const char* const questions[] = {
      "Ви впевнені, що хочете заповнити цей стовпчик одним значенням з буферу?",
      "Ви впевнені, що хочете заповнити цей стовпчик значеннями з іншого стовпчика?",
      "Ви впевнені, що хочете заповнити цей стовпчик значеннями з відповідного стовпчика іншого рядка?"};
  if (!ask(questions[CopyMode])) return;
  std::function<void(DataSet&)> work;
  // What is the same for all rows is fetched once, before the run: the clipboard text or the value
  // of the copied row. The latter could not be read inside the loop, because copiedValues moves
  // the cursor. A copied column is instead read afresh in each row.
  if (CopyMode == CopyCell) {
    if (!rt::ui::clipboardHasText()) return;
    work = [f, text = rt::ui::clipboardText()](DataSet& data) {
      EditRow(data);
      f->SetAsString(text);
    };
  } else if (CopyMode == CopyColumn) {
    work = [f, &from = d.FieldByName(CopiedFieldName)](DataSet& data) {
      const std::string text = from.AsString();
      EditRow(data);
      f->SetAsString(text);
    };
  } else {
    work = [f, v = copiedValues({f}).front()](DataSet& data) {
      EditRow(data);
      f->SetValue(v);
    };
  }
  // Declared before the run and alive until its end. When the setup does not ask for the flag, the
  // null pointer leaves the page's checks working, and BulkLoop passes over the rows they refuse.
  ChecksOff off(setup_.pasteRaisesFlag ? setup_.checksOff : nullptr);
  BulkLoop(d, work);
}

void GridToolbar::pasteRow() {
  DataSet& d = GridData();
  if (CopyMode == CopyCell) return refuse("Не допускається заповнити рядок одним значенням");
  if (CopyMode == CopyColumn) return refuse("Не допускається заповнити рядок значеннями зі стовпчика");
  if (!ask("Ви впевнені, що хочете заповнити цей рядок значеннями з іншого рядка?")) return;
  std::vector<Field*> fields;
  // The leading fields keep their values, so the target row is not given those of the copied one.
  // Fields of another kind than Data are left out as well.
  for (int i = setup_.leadingFields; i < d.FieldCount(); ++i)
    if (d.Fields(i).Kind() == rt::data::FieldKind::Data) fields.push_back(&d.Fields(i));
  const std::vector<Variant> values = copiedValues(fields);
  EditRow(d);
  for (std::size_t i = 0; i < fields.size(); ++i) fields[i]->SetValue(values[i]);
}

void GridToolbar::SpeedButtonPasteClick() {
  DataSet& d = GridData();
  if (!d.Active()) return;
  const EditScope scope = Scope();
  try {
    if (scope == EditScope::Cell) pasteCell();
    if (scope == EditScope::Column) pasteColumn();
    if (scope == EditScope::Row) pasteRow();
  } catch (const rt::data::Abort&) {
    // An Abort goes on unchanged, because whoever raised it has already told the user why; a
    // second message here would only repeat it. Other errors become one general message.
    throw;
  } catch (const std::exception&) {
    refuse("Помилка при вставці");
  }
}

// --- clear -------------------------------------------------------------------------------

std::vector<Field*> GridToolbar::clearedFields(DataSet& data, int leading) const {
  // Leaves out the leading fields by position, the key fields by name wherever they stand, letter
  // case ignored, and the fields of another kind than Data. The pointers belong to the data set
  // passed in and serve only for that one.
  std::vector<Field*> fields;
  for (int i = leading; i < data.FieldCount(); ++i) {
    Field& f = data.Fields(i);
    if (f.Kind() != rt::data::FieldKind::Data) continue;
    bool key = false;
    for (const std::string& k : setup_.keyFields) key = key || rt::text::equalsNoCase(k, f.FieldName());
    if (!key) fields.push_back(&f);
  }
  return fields;
}

void GridToolbar::SpeedButtonClearClick() {
  DataSet& d = GridData();
  Field* f = setup_.grid->SelectedField();
  if (!d.Active()) return;
  switch (Scope()) {
    case EditScope::Cell:
      if (!f) return;
      EditRow(d);
      f->Clear();
      break;
    case EditScope::Column: {
      if (!f) return;
      if (!ask("Ви впевнені, що хочете ОЧИСТИТИ цей стовпчик? Усі дані у ньому будуть видалені!")) return;
      // The name is copied because RunOnTarget may close the page and pass another data set. The
      // field is then looked up in that one, as f belongs to the grid's.
      const std::string field = f->FieldName();
      RunOnTarget([&](DataSet& target, bool) {
        Field& cleared = target.FieldByName(field);
        BulkLoop(target, [&](DataSet& row) {
          // The field object shows the current row as the loop moves on. A value that is already
          // empty is left alone, so its row is neither edited nor posted.
          if (cleared.IsNull()) return;
          EditRow(row);
          cleared.Clear();
        });
      });
      break;
    }
    case EditScope::Row: {
      if (!ask("Ви впевнені, що хочете ОЧИСТИТИ цей рядок? Усі дані у ньому будуть видалені!")) return;
      const std::vector<Field*> fields = clearedFields(d, setup_.leadingFields);
      // The fields are cleared in one edit and posted at once, unlike a pasted row, so a refusal
      // by the page's checks shows during this click.
      EditRow(d);
      for (Field* c : fields) c->Clear();
      d.Post();
      break;
    }
    case EditScope::Table:
      if (!ask("Ви впевнені, що хочете ОЧИСТИТИ значення з усієї таблиці? Усі дані крім ключових полів будуть "
               "видалені!"))
        return;
      RunOnTarget([&](DataSet& target, bool onGrid) {
        // The grid's data set and the stored table may begin with different numbers of fields to
        // be kept, so the count follows the data set in use.
        const std::vector<Field*> fields =
            clearedFields(target, onGrid ? setup_.leadingFields : setup_.storedLeadingFields);
        BulkLoop(target, [&](DataSet& row) {
          EditRow(row);
          for (Field* c : fields) c->Clear();
        });
      });
      break;
  }
}

// --- filter ----------------------------------------------------------------------------------

void GridToolbar::SetupFilterFields() {
  // Prepares the shared filter dialog for this grid: one row for each label of the setup, with no
  // constraint yet. Conditions typed earlier are dropped by this, while repeated clicks on the
  // filter button keep them.
  if (!FormFilterAdv) return;
  FormFilterAdv->setFieldCaptions(setup_.filterLabels);
  rt::data::ClientDataSet& ds = FormFilterAdv->DS;
  // The data set is closed before it is created anew, and then emptied, so that no rows of an
  // earlier setup remain among the new ones.
  if (ds.Active()) ds.Close();
  ds.CreateDataSet();
  ds.EmptyDataSet();
  for (const std::string& label : setup_.filterRows) {
    ds.Append();
    ds.FieldByName("FieldName").SetAsString(label);
    ds.Post();
  }
  ds.First();
}

// The click has already changed the button when this runs, so the state read here is the wanted
// one: up removes the filter, down asks for conditions and applies them.
void GridToolbar::SpeedButtonFilterClick() {
  DataSet& d = GridData();
  if (!FilterDown()) {
    d.SetFilter("");
    d.SetFiltered(false);
    return;
  }
  if (!FormFilterAdv) return;
  rt::data::ClientDataSet& ds = FormFilterAdv->DS;
  if (!ds.Active()) ds.Open();
  ds.First();
  if (FormFilterAdv->ShowModal() != rt::ui::mrOk) {
    // Lets the button up without coming back here, since setChecked emits no clicked signal. The
    // filter of the data set is not touched on this path.
    SpeedButtonFilter->setChecked(false);
    return;
  }
  std::vector<FilterCondition> rows;
  for (ds.First(); !ds.Eof(); ds.Next())
    rows.push_back({ds.FieldByName("FieldName").AsString(), ds.FieldByName("Constraint").AsString()});
  std::vector<std::string> fields = setup_.filterFields;
  // Without an explicit list the fields come from the grid's columns by position, label 0 with
  // column 0 and so on. A label beyond the last column gets an empty name, and BuildFilterText
  // then ignores its condition.
  if (fields.empty())
    for (std::size_t i = 0; i < setup_.filterLabels.size(); ++i)
      fields.push_back(i < setup_.grid->Columns().size() ? setup_.grid->Columns()[i].FieldName : std::string());
  const std::string text = BuildFilterText(rows, setup_.filterLabels, fields);
  ds.First();
  // Setting the text or turning the filter on may fail on an expression the user mistyped. The
  // user is then told, the filter is removed and the button let up, so the button does not show a
  // filter that is not in force.
  try {
    d.SetFilter(text);
    d.SetFiltered(true);
  } catch (const rt::data::Abort&) {
    SpeedButtonFilter->setChecked(false);
    throw;
  } catch (const std::exception&) {
    rt::ui::MessageBox(setup_.refusedText, setup_.refusedTitle, rt::ui::MB_OK);
    d.SetFilter("");
    d.SetFiltered(false);
    SpeedButtonFilter->setChecked(false);
  }
}

// Setting the button from code does not run its click handler, so the handler is called directly
// after the state is turned over.
void GridToolbar::PPFilterClick() {
  SpeedButtonFilter->setChecked(!SpeedButtonFilter->isChecked());
  SpeedButtonFilterClick();
}

// --- rows ----------------------------------------------------------------------------------

void GridToolbar::PPRowOpInsertClick() { GridData().Insert(); }
void GridToolbar::PPRowOpAppendClick() { GridData().Append(); }
// Works at once on the current row: the toolbar asks no question here, unlike the clearing of a
// column, a row or the table.
void GridToolbar::PPRowOpDeleteClick() { GridData().Delete(); }
void GridToolbar::PPRowOpFirstClick() { GridData().First(); }
void GridToolbar::PPRowOpLastClick() { GridData().Last(); }

}  // namespace prep
