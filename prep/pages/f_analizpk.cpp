/*
 * Shows the cash-flow table APK.DB one calendar year at a time in a grid with four quarter columns
 * that are bound anew for each year. BuildTables makes the table with one amount column per
 * quarter, OpenPage builds the data set's fields from the columns found in it, and ShowRange keeps
 * the range and hands its first year to ShowYear. ShowYear maps each quarter to a kvartal field
 * through the range, and the two year buttons step from there. The grid's own titles are off, so
 * placeTitles lays labels over the columns whenever the grid is resized, moved or scrolled.
 */
#include "prep/pages/f_analizpk.h"

#include <QEvent>
#include <algorithm>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>

#include "common/layouts.h"
#include "prep/kit/actions.h"
#include "prep/kit/dat.h"
#include "prep/kit/fileops.h"
#include "prep/kit/rebuild.h"
#include "prep/kit/widgets.h"
#include "prep/shell/f_main.h"
#include "runtime/tables/table.h"
#include "runtime/text/strings.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dialogs.h"

namespace prep {

TFormAnalizPK* FormAnalizPK = nullptr;

using rt::data::DataSet;
using rt::data::DataSetState;
using rt::data::Field;

namespace {

// Both widths are only the starting ones: placeTitles works out every column's width again from
// fonts, titles and the room in the viewport.
constexpr int kLabelWidth = 360;
constexpr int kMoneyWidth = 90;
constexpr int kTitleRowHeight = 18;
constexpr int kCellPadding = 6;  // beside a title or an amount in its column
// The widest amount a money column shows whole.
constexpr const char* kWidestAmount = "000000,00";

// The field of money column i (1 to N); matched without letter case.
std::string quarterFieldName(int i) { return "Kvartal" + std::to_string(i); }

}  // namespace

TFormAnalizPK::TFormAnalizPK() : PageForm("FormAnalizPK") {
  SetBorderStyle(rt::ui::BorderStyle::None);
  TableAPK.Name = "TableAPK";
  TableAPK.SetTableName("APK.DB");
  AddDataSet(TableAPK, DataFolder::Dozvil);
  DataSourceAPK.SetDataSet(&TableAPK);

  QWidget* body;
  QVBoxLayout* v = MakeBody(body);
  LabelTitle = MakeHeading(body, "LabelTitle", "Аналіз потоків коштів  ");
  v->addWidget(LabelTitle);

  // The grid has no title row: labels above it serve as its titles.
  titles_ = rt::ui::make<QWidget>(body, "PanelTitles");
  // Three rows of 18 pixels and 4 to spare make 58; placeTitles starts the first row 2 pixels
  // down, so the third ends at 56.
  titles_->setFixedHeight(3 * kTitleRowHeight + 4);
  v->addWidget(titles_);
  // Each label is recorded with the grid columns it covers, counted from 0: column 0 holds the row
  // labels, 1 the starting amount and 2 to 5 the quarters. Its geometry is left to placeTitles.
  auto title = [&](const char* name, const char* caption, int row, int first, int last) {
    QLabel* l = rt::ui::makeLabel(titles_, name, caption);
    l->setAlignment(Qt::AlignCenter);
    titleSpans_.push_back({l, row, first, last});
    return l;
  };
  title("Label1", "Додаткові потоки грошових", 0, 0, 0);
  title("Label2", "коштів", 1, 0, 0);
  title("Label3", "Гривні", 0, 1, 5);
  title("Label4", "Початок", 1, 1, 1);
  for (int q = 0; q < 4; ++q) {
    // For q = 0 this makes Label5 and Label9, both over grid column 2; for q = 3, Label8 and
    // Label12 over column 5. The year captions stay empty until ShowYear.
    LabelQuarter[static_cast<std::size_t>(q)] = title(("Label" + std::to_string(5 + q)).c_str(),
                                                      ("Квартал " + std::to_string(q + 1)).c_str(), 1, 2 + q, 2 + q);
    LabelYear[static_cast<std::size_t>(q)] = title(("Label" + std::to_string(9 + q)).c_str(), "", 2, 2 + q, 2 + q);
  }

  DBGrid1 = new rt::ui::DBGrid(body, "DBGrid1");
  DBGrid1->SetDataSource(&DataSourceAPK);
  DBGrid1->addColumn("DodPK", "", kLabelWidth);
  DBGrid1->addColumn("Poch", "", kMoneyWidth);
  // These four have no field until ShowYear gives them the fields of the year shown.
  for (int q = 0; q < 4; ++q) DBGrid1->addColumn("", "", kMoneyWidth);
  DBGrid1->SetOptions(rt::ui::kDefaultGridOptions & ~rt::ui::dgTitles);
  // The viewport's own resize: its width is known by then.
  DBGrid1->viewport()->installEventFilter(this);
  DBGrid1->installEventFilter(this);
  DBGrid1->horizontalScrollBar()->installEventFilter(this);
  connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { placeTitles(); });
  connect(DBGrid1->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeTitles(); });
  v->addWidget(DBGrid1, 1);

  DBNavigator1 = new rt::ui::DBNavigator(body, "DBNavigator1",
                                         rt::ui::nbFirst | rt::ui::nbPrior | rt::ui::nbNext | rt::ui::nbLast |
                                             rt::ui::nbInsert | rt::ui::nbDelete | rt::ui::nbPost | rt::ui::nbCancel);
  DBNavigator1->SetDataSource(&DataSourceAPK);
  DBNavigator1->ConfirmDelete = false;
  Button1 = MakeButton(body, "Button1", "Попередній рік", [this] { Button1Click(); });
  Button2 = MakeButton(body, "Button2", "Наступний рік", [this] { Button2Click(); });
  BitBtn1 = MakeButton(body, "BitBtn1", "Сформувати заново", [this] { BitBtn1Click(); });
  BitBtnApply = AddSaveRow(v, body, {DBNavigator1, Button1, Button2}, {BitBtn1});
}

// The page is closed here, while TableAPK still exists: members of this class are destroyed before
// the base class destructor runs.
TFormAnalizPK::~TFormAnalizPK() { ClosePage(); }

bool TFormAnalizPK::BuildTables(int Quarters) {
  ClosePage();
  return Attempt("Помилка при створенні \"Потоки коштів\"", [Quarters] {
    // The quarter columns are added to this local layout, behind the fixed ones, so with Quarters
    // = 6 the table gets kvartal1 to kvartal6. The numbering has to start at 1 without gaps,
    // because ShowRange counts the columns that way.
    common::Layout layout = common::GetLayout("APK.DB");
    for (int i = 1; i <= Quarters; ++i) layout.fields.push_back({"kvartal" + std::to_string(i), rt::tables::FieldType::Float});
    EnsureTable(Data->DozvilPath, layout);
  });
}

bool TFormAnalizPK::OpenPage() {
  return Attempt("Помилка при відкритті \"Потоки коштів\"", [this] {
    ClosePage();
    // The fields are made anew from the table's own columns.
    while (TableAPK.FieldCount() > 0) TableAPK.RemoveField(TableAPK.Fields(0).FieldName());
    // The columns are read from the file itself, since their number depends on the range the table
    // was made for. Only string fields carry a size; the others are added with 0.
    for (const auto& def : rt::tables::Table::readFields(RealPath(Data->DozvilPath + "\\APK.DB"))) {
      Field& f = TableAPK.AddField(def.name, rt::data::fieldTypeOf(def.type),
                                   def.type == rt::tables::FieldType::String ? def.size : 0);
      // The handlers belong to the field object, so they are set again on each opening, after the
      // old fields were removed.
      if (rt::text::equalsNoCase(def.name, "DodPK")) {
        f.OnGetText = [this](Field& s, std::string& t, bool d) { GetText(s, t, d); };
        f.OnSetText = [this](Field& s, const std::string& t) { SetText(s, t); };
      }
    }
    // The base class opens the page last, when the fields and their handlers are in place.
    PageForm::OpenPage();
  });
}

bool TFormAnalizPK::ShowRange(const QuarterRange& Range) {
  if (!OpenPage()) return false;
  range_ = Range;
  // Counts upwards from kvartal1 and stops at the first name not found, so columns_ is the length
  // of the unbroken run of quarter fields.
  columns_ = 0;
  while (TableAPK.FindField(quarterFieldName(columns_ + 1))) ++columns_;
  // Only a shortage is reported, and the page is shown all the same; a table with more quarters
  // than the range passes without a message.
  if (columns_ < Range.Count())
    ErrorBox("Таблиця APK.DB має " + std::to_string(columns_) + " кварт. замість " + std::to_string(Range.Count()) +
             " за вказаним діапазоном. Щоб змінити діапазон, сформуйте таблицю заново.");
  ShowYear(Range.Year1);
  return true;
}

void TFormAnalizPK::ShowYear(int Year) {
  year_ = Year;
  const QColor blue(Qt::blue), red(Qt::red);
  for (int q = 1; q <= 4; ++q) {
    const std::size_t k = static_cast<std::size_t>(q - 1);
    // A quarter inside the range has a column number above 0. It is bound only when the table has
    // that column: with columns_ = 4, number 5 leaves the grid column without a field, yet its
    // labels stay blue, as red marks only quarters outside the range.
    const int i = range_.Column(Year, q);
    const bool bound = i > 0 && i <= columns_;
    DBGrid1->Columns()[2 + k].FieldName = bound ? quarterFieldName(i) : std::string();
    LabelYear[k]->setText(rt::ui::qs(std::to_string(Year) + " рік"));
    rt::ui::SetFontColor(LabelQuarter[k], i > 0 ? blue : red);
    rt::ui::SetFontColor(LabelYear[k], i > 0 ? blue : red);
  }
  // The field names were changed directly in the column list, so the grid has to be told before
  // the titles are placed.
  DBGrid1->columnsChanged();
  // Hiding the button at each end of the range keeps the buttons from stepping to a year outside
  // it.
  Button1->setVisible(Year != range_.Year1);
  Button2->setVisible(Year != range_.Year2);
  placeTitles();
}

const std::string& TFormAnalizPK::QuarterField(int Quarter) const {
  // Quarter 1 is grid column 2, behind the label and the starting amount. A number past the last
  // column makes at() throw.
  return DBGrid1->Columns().at(static_cast<std::size_t>(1 + Quarter)).FieldName;
}

void TFormAnalizPK::Button1Click() {
  ShowYear(year_ - 1);
  // Only a row in the Edit state is posted; in any other state it is left as it is.
  if (TableAPK.State() == DataSetState::Edit) TableAPK.Post();
}

void TFormAnalizPK::Button2Click() {
  ShowYear(year_ + 1);
  if (TableAPK.State() == DataSetState::Edit) TableAPK.Post();
}

// The table goes with all its amounts; a new range makes it again.
void TFormAnalizPK::BitBtn1Click() {
  if (rt::ui::MessageBox("Ви впевнені, що хочете переформувати цю таблицю?", "Таблиця буде очищена!",
                         rt::ui::MB_YESNO) != rt::ui::IDYES)
    return;
  // The page is closed before the table's files are removed, so they are not deleted under an open
  // data set. The quarter-range page then reopens its own table and is shown, for a new range to
  // be chosen.
  ClosePage();
  rt::tables::Table::removeFiles(RealPath(Data->DozvilPath + "\\APK.DB"));
  if (FormKvart) FormKvart->ReopenTable();
  if (MainForm) MainForm->ShowPage(FormKvart);
}

bool TFormAnalizPK::eventFilter(QObject* watched, QEvent* event) {
  // The events are only observed: they still go on to the base class filter.
  if ((watched == DBGrid1 || watched == DBGrid1->viewport() || watched == DBGrid1->horizontalScrollBar()) &&
      (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::Move))
    placeTitles();
  return PageForm::eventFilter(watched, event);
}

void TFormAnalizPK::placeTitles() {
  // Every column is as wide as its titles (a money column also as its
  // widest amount), and the label column takes the room the money columns
  // leave, so the year fits the page without scrolling where it can; where
  // it cannot, the grid scrolls sideways with the titles.
  auto& columns = DBGrid1->Columns();
  std::vector<int> widths(columns.size(), 0);
  for (std::size_t c = 1; c < widths.size(); ++c)
    widths[c] = DBGrid1->fontMetrics().horizontalAdvance(QString::fromLatin1(kWidestAmount)) + kCellPadding;
  // Only titles over a single column widen it. "Гривні" spans columns 1 to 5 and takes whatever
  // width they add up to.
  for (const Title& t : titleSpans_)
    if (t.first == t.last) {
      const auto c = static_cast<std::size_t>(t.first);
      widths[c] = std::max(widths[c], t.label->sizeHint().width() + kCellPadding);
    }
  int money = 0;
  for (std::size_t c = 1; c < widths.size(); ++c) money += widths[c];
  // With a viewport of 900 and money columns of 450 together, the label column gets 450. With a
  // viewport of 500 only 50 would be left, so it keeps the width of its own titles and the grid
  // scrolls.
  widths[0] = std::max(widths[0], DBGrid1->viewport()->width() - money);
  // The grid is told only of a real difference, so a call that comes from sectionResized with
  // nothing new does not start another round of resizing.
  bool changed = false;
  for (std::size_t c = 0; c < widths.size(); ++c)
    if (columns[c].Width != widths[c]) {
      columns[c].Width = widths[c];
      changed = true;
    }
  if (changed) DBGrid1->columnsChanged();
  QHeaderView* header = DBGrid1->horizontalHeader();
  // Header positions count from the left edge of the viewport, so the grid's own offset, its frame
  // and a visible row header are added, and the offset of the title panel is taken off below.
  const int left = DBGrid1->x() + DBGrid1->frameWidth() +
                   (DBGrid1->verticalHeader()->isVisible() ? DBGrid1->verticalHeader()->width() : 0);
  for (const Title& t : titleSpans_) {
    // The viewport position allows for sideways scrolling and can be negative; the panel then cuts
    // off the part of the label that lies outside it.
    const int x = header->sectionViewportPosition(t.first);
    const int right = header->sectionViewportPosition(t.last) + header->sectionSize(t.last);
    t.label->setGeometry(left - titles_->x() + x, 2 + t.row * kTitleRowHeight, right - x, kTitleRowHeight);
  }
}

}  // namespace prep
