/*
 * Lets the user walk down linked reference tables and leaves the choice in the cursors of the
 * queries. The document query feeds the item query, and the item query feeds both the standards
 * and the substances, so a cursor move at one level changes what the levels under it hold.
 * RecordView redraws when its source reports a change and turns clicks and bar moves back into
 * cursor moves, with a flag that stops the echo. The constructor prepares SQL, fields and links;
 * OpenNorms then sets the folder and the joined tables before it opens the queries.
 */
#include "prep/control/f_tnorm.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "common/layouts.h"
#include "prep/kit/actions.h"
#include "prep/kit/dat.h"
#include "prep/kit/widgets.h"
#include "runtime/paths/paths.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dialogs.h"

namespace prep {

TFormTNorm* FormTNorm = nullptr;

using rt::data::DataSet;
using rt::data::Field;
using rt::ui::qs;

namespace {

// The heights go together: a closed panel of 81 holds one record of 56, two margins of 1 and a gap
// of 1, which leaves 22 for the title. Six records take 6 * 56 + 5 = 341 of the 360.
constexpr int kClosedPanel = 81;
constexpr int kOpenPanel = 360;
constexpr int kOpenRows = 6;
constexpr int kRecordHeight = 56;

// The substances of the current item with their names and 2-TP codes.
const char* const kSubSql =
    "SELECT T.ID, T.SUBST, T.SEC, P.NAME_UKR AS NAME, P.GR_OBLIK, O.NAME_UKR\n"
    "FROM \"TNSUB.DB\" T\n"
    "LEFT JOIN PDK_BASE_FILE P ON P.PDK_CODE = T.SUBST\n"
    "LEFT JOIN OBLIK_BASE_FILE O ON O.GR_OBLIK = P.GR_OBLIK\n"
    "WHERE (T.ID = :ID) AND (T.SEC = :SEC)\n"
    "ORDER BY T.SUBST";

// The fields of a technorm table as its layout declares them, the texts
// shown decoded.
void addFields(rt::data::Query& query, const std::string& table) {
  const common::Layout& layout = common::GetLayout(table);
  for (const auto& f : layout.fields) {
    // Only a string field carries its layout size; for the other types 0 is passed.
    Field& made = query.AddField(f.name, rt::data::fieldTypeOf(f.type),
                                 f.type == rt::tables::FieldType::String ? f.size : 0);
    if (layout.stored(f.name)) made.OnGetText = TFormTNorm::TabTNDocNAMEGetText;
  }
}

// The row is an argument, so drawing a record that is not current needs no cursor move, which
// would notify the view again.
QString shown(DataSet& ds, int row, const char* field) {
  return qs(ds.RowDisplayText(row, ds.FieldByName(field)));
}

}  // namespace

// --- the record view ------------------------------------------------------------------

RecordView::RecordView(QWidget* parent, const char* name, rt::data::DataSource* source, Format format)
    : QWidget(parent), source_(source), format_(std::move(format)) {
  // The name has to be set before SetRowCount runs, since the cells take their names from it.
  setObjectName(name);
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(0);
  cellBox_ = new QWidget(this);
  auto* v = new QVBoxLayout(cellBox_);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(1);
  h->addWidget(cellBox_, 1);
  bar_ = rt::ui::make<QScrollBar>(this, (std::string(name) + "Bar").c_str(), Qt::Vertical);
  h->addWidget(bar_);
  // The bar counts from 0 and RecNo from 1, so bar value 4 means record 5. While refresh sets the
  // bar itself, refreshing_ makes this handler return at once.
  connect(bar_, &QScrollBar::valueChanged, this, [this](int value) {
    DataSet* ds = dataSet();
    if (refreshing_ || !ds || !ds->Active() || ds->RecNo() == value + 1) return;
    RunAction([&] { ds->SetRecNo(value + 1); });
  });
  // The link is added after the box and the bar exist, because a notification leads to refresh,
  // which uses both.
  source_->AddLink(this);
  SetRowCount(1);
}

RecordView::~RecordView() {
  // source_ is null here when SourceDestroyed came first. In the picker the sources are members of
  // the form and go before its child widgets.
  if (source_) source_->RemoveLink(this);
}

void RecordView::SourceDestroyed(rt::data::DataSource* source) {
  if (source == source_) source_ = nullptr;
}

DataSet* RecordView::dataSet() const { return source_ ? source_->DataSet() : nullptr; }

void RecordView::SetRowCount(int count) {
  // Cells are removed from the end, so the index in cells_ stays equal to the place on the screen
  // and to the number in the cell's name.
  while (RowCount() > count) {
    delete cells_.back();
    cells_.pop_back();
  }
  while (RowCount() < count) {
    auto* cell = rt::ui::make<QLabel>(cellBox_, (objectName().toStdString() + "Cell" + std::to_string(RowCount())).c_str());
    cell->setWordWrap(true);
    cell->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    cell->setFrameShape(QFrame::StyledPanel);
    cell->setAutoFillBackground(true);
    cell->setFixedHeight(kRecordHeight);
    cell->installEventFilter(this);
    cellBox_->layout()->addWidget(cell);
    cells_.push_back(cell);
  }
  refresh();
}

QString RecordView::CellText(int i) const { return cells_.at(static_cast<size_t>(i))->text(); }

void RecordView::refresh() {
  DataSet* ds = dataSet();
  refreshing_ = true;
  const bool any = ds && ds->Active() && !ds->IsEmpty();
  const int count = any ? ds->RecordCount() : 0;
  // Rows count from 0 here; -1 equals no row, so nothing is marked when there are no records.
  const int current = any ? ds->RecNo() - 1 : -1;
  if (!any) {
    // -1 means that no place has been chosen yet: the next filled refresh starts from the current
    // record.
    top_ = -1;
  } else {
    // The current record stays where it was shown when it still is among
    // the places; else the places move just enough to show it.
    const int places = RowCount();
    // With 6 places, top_ at 2 and the current row 9, the next line gives 9 - 6 + 1 = 4, so the
    // record lands in the last place.
    if (top_ < 0 || current < top_) top_ = current;
    if (current >= top_ + places) top_ = current - places + 1;
    // Avoids empty places while earlier records could fill them: a view opened from one place to
    // six at row 8 of 10 records moves from 8 back to 4.
    top_ = std::max(0, std::min(top_, std::max(0, count - places)));
  }
  for (int i = 0; i < RowCount(); ++i) {
    QLabel* cell = cells_[static_cast<size_t>(i)];
    const int row = top_ + i;
    const bool filled = any && row < count;
    cell->setText(filled ? format_(*ds, row) : QString());
    QPalette p = cell->palette();
    p.setColor(QPalette::Window, filled && row == current ? palette().color(QPalette::AlternateBase)
                                                          : palette().color(QPalette::Base));
    cell->setPalette(p);
    cell->setFrameShadow(filled && row == current ? QFrame::Sunken : QFrame::Plain);
  }
  bar_->setRange(0, std::max(0, count - 1));
  bar_->setValue(std::max(0, current));
  bar_->setEnabled(count > 1);
  refreshing_ = false;
}

bool RecordView::eventFilter(QObject* watched, QEvent* event) {
  const auto it = std::find(cells_.begin(), cells_.end(), watched);
  if (it == cells_.end()) return QWidget::eventFilter(watched, event);
  DataSet* ds = dataSet();
  // With no records top_ is -1 and this row means nothing; the test of top_ in the next line keeps
  // it from being used.
  const int row = top_ + static_cast<int>(it - cells_.begin());
  const bool filled = ds && ds->Active() && top_ >= 0 && row < ds->RecordCount();
  // Qt sends a press before the double click, so the record under the mouse is already made
  // current when OnDblClick runs.
  if (event->type() == QEvent::MouseButtonPress && filled) {
    RunAction([&] { ds->SetRecNo(row + 1); });
    return true;
  }
  if (event->type() == QEvent::MouseButtonDblClick && filled && OnDblClick) {
    RunAction(OnDblClick);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// --- the picker -------------------------------------------------------------------------

TFormTNorm::TFormTNorm() : Form("FormTNorm") {
  SetCaption("Технологічні нормативи");
  SetBorderStyle(rt::ui::BorderStyle::Dialog);
  SetPosition(rt::ui::FormPosition::ScreenCenter);

  QueryTNDoc.Name = "QueryTNDoc";
  QueryTNDoc.SQL.SetText("SELECT * FROM \"TNDOC.DB\"");
  addFields(QueryTNDoc, "TNDOC.DB");
  DSTNDoc.SetDataSet(&QueryTNDoc);
  QueryTNSec.Name = "QueryTNSec";
  QueryTNSec.SQL.SetText("SELECT * FROM \"TNSEC.DB\" WHERE ID = :ID");
  addFields(QueryTNSec, "TNSEC.DB");
  QueryTNSec.SetDataSource(&DSTNDoc);
  DSTNSec.SetDataSet(&QueryTNSec);
  QueryTNRule.Name = "QueryTNRule";
  QueryTNRule.SQL.SetText("SELECT * FROM \"TNRULE.DB\" WHERE (ID = :ID) AND (SEC = :SEC)");
  addFields(QueryTNRule, "TNRULE.DB");
  // Standards and substances both hang on the item source and need its ID and SEC together. The
  // chosen standard therefore does not narrow the substances.
  QueryTNRule.SetDataSource(&DSTNSec);
  DSTNRule.SetDataSet(&QueryTNRule);
  QueryTNSub.Name = "QueryTNSub";
  // Kept with its placeholders, because OpenNorms replaces them in a fresh copy each time; in an
  // already replaced text a second opening would not find them.
  subSql_ = kSubSql;
  QueryTNSub.SQL.SetText(subSql_);
  // The join takes its fields from three tables, so they are declared by hand and the four text
  // fields get the decoding handler one by one.
  QueryTNSub.AddField("ID", rt::data::FieldType::Float);
  QueryTNSub.AddField("SUBST", rt::data::FieldType::Float);
  QueryTNSub.AddField("SEC", rt::data::FieldType::String, 20).OnGetText = TabTNDocNAMEGetText;
  QueryTNSub.AddField("NAME", rt::data::FieldType::String, 65).OnGetText = TabTNDocNAMEGetText;
  QueryTNSub.AddField("GR_OBLIK", rt::data::FieldType::Float);
  QueryTNSub.AddField("NAME_UKR", rt::data::FieldType::String, 72).OnGetText = TabTNDocNAMEGetText;
  QueryTNSub.SetDataSource(&DSTNSec);
  DSTNSub.SetDataSet(&QueryTNSub);

  auto* body = new QWidget(this);
  body->setObjectName("PanelBody");
  client()->add(body, rt::ui::Align::Client);
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(4, 4, 4, 4);
  Doc = makeLevel(body, "PanelDoc", "Наказ", &DSTNDoc,
                  [](DataSet& ds, int row) {
                    return "№ " + shown(ds, row, "NUMBER") + "   " + shown(ds, row, "DATE") + "   " +
                           shown(ds, row, "DATE2") + "\n" + shown(ds, row, "NAME");
                  },
                  &TFormTNorm::PanelDocTClick);
  Sec = makeLevel(body, "PanelSec", "Пункт", &DSTNSec,
                  [](DataSet& ds, int row) {
                    return shown(ds, row, "SEC") + "   " + shown(ds, row, "PERSP") + "   для установки: " +
                           shown(ds, row, "EQUIP") + "   " + shown(ds, row, "DATE_BEG") + " - " +
                           shown(ds, row, "DATE_END") + "\n" + shown(ds, row, "NAME");
                  },
                  &TFormTNorm::PanelSecTClick);
  Rule = makeLevel(body, "PanelRule", "Норматив", &DSTNRule,
                   [](DataSet& ds, int row) {
                     return shown(ds, row, "NORM") + " мг/м3   паливо: " + shown(ds, row, "FUEL_STATE") + " " +
                            shown(ds, row, "FUEL") + "\n" + shown(ds, row, "NAME");
                   },
                   &TFormTNorm::PanelRuleTClick);
  for (Level* l : {&Doc, &Sec, &Rule}) v->addWidget(l->Panel);
  DBGridSub = MakeGrid(body, "DBGridSub", &DSTNSub,
                       {{"SUBST", "Код", 50}, {"NAME", "Назва", 260}, {"GR_OBLIK", "2-ТП", 50}, {"NAME_UKR", "Назва 2-ТП", 200}});
  DBGridSub->ReadOnly = true;
  v->addWidget(DBGridSub, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  ButtonOk = rt::ui::make<QPushButton>(body, "ButtonOk", qs("ОК"));
  ButtonCancel = rt::ui::make<QPushButton>(body, "ButtonCancel", qs("Відміна"));
  SetButtonModalResult(ButtonOk, rt::ui::mrOk);
  SetButtonModalResult(ButtonCancel, rt::ui::mrCancel);
  SetDefaultButton(ButtonOk);
  SetCancelButton(ButtonCancel);
  buttons->addWidget(ButtonOk);
  buttons->addWidget(ButtonCancel);
  v->addLayout(buttons);
  SetClientSize(640, 560);
}

// Closes the queries while the sources and views linked to them still exist.
TFormTNorm::~TFormTNorm() { CloseNorms(); }

TFormTNorm::Level TFormTNorm::makeLevel(QWidget* parent, const char* name, const char* caption,
                                        rt::data::DataSource* source, RecordView::Format format,
                                        void (TFormTNorm::*click)()) {
  Level level{};
  // The pointer is kept, not the text, and toggle reads it later, so a caption must live as long
  // as the form; the callers pass literals.
  level.caption = caption;
  level.Panel = rt::ui::make<QFrame>(parent, name);
  level.Panel->setFrameShape(QFrame::StyledPanel);
  auto* v = new QVBoxLayout(level.Panel);
  v->setContentsMargins(1, 1, 1, 1);
  v->setSpacing(1);
  level.Title = MakeButton(level.Panel, (std::string(name) + "T").c_str(), caption, [this, click] { (this->*click)(); });
  level.Title->setFlat(true);
  level.Title->setStyleSheet("text-align: left; font-weight: bold;");
  v->addWidget(level.Title);
  level.View = new RecordView(level.Panel, (std::string(name) + "View").c_str(), source, std::move(format));
  // The same handler as the title's, so a double click both opens and closes a level.
  level.View->OnDblClick = [this, click] { (this->*click)(); };
  v->addWidget(level.View, 1);
  level.Panel->setFixedHeight(kClosedPanel);
  return level;
}

void TFormTNorm::toggle(Level& level) {
  // The number of rows is the only record of whether a level is open. Anything else that changes
  // it would also change what the next click does.
  const bool open = level.View->RowCount() == 1;
  for (Level* other : {&Doc, &Sec, &Rule})
    if (other != &level) other->Panel->setVisible(!open);
  level.View->SetRowCount(open ? kOpenRows : 1);
  level.Panel->setFixedHeight(open ? kOpenPanel : kClosedPanel);
  level.Title->setText(qs(open ? std::string(level.caption) + " (закрити)" : std::string(level.caption)));
}

void TFormTNorm::PanelDocTClick() { toggle(Doc); }
void TFormTNorm::PanelSecTClick() { toggle(Sec); }
void TFormTNorm::PanelRuleTClick() { toggle(Rule); }

void TFormTNorm::TabTNDocNAMEGetText(Field& Sender, std::string& Text, bool) {
  Text = TData::DecodeStoredText(Sender.AsString());
}

void TFormTNorm::OpenNorms() {
  CloseNorms();
  const std::string folder = rt::os::programFolder() + "technorm";
  for (rt::data::Query* q : {&QueryTNDoc, &QueryTNSec, &QueryTNRule, &QueryTNSub}) q->SetDatabaseName(folder);
  // ReplaceInSQL works on a list of lines; the whole statement goes in as one element and comes
  // back in front().
  std::vector<std::string> sql = {subSql_};
  TData::ReplaceInSQL(sql, "PDK_BASE_FILE", Data->ReferenceTable("PDK.DBF"));
  TData::ReplaceInSQL(sql, "OBLIK_BASE_FILE", Data->ReferenceTable("OBLIK.DBF"));
  QueryTNSub.SQL.SetText(sql.front());
  try {
    // Masters open before their details, so the parameters of a detail have a record to come from.
    for (rt::data::Query* q : {&QueryTNDoc, &QueryTNSec, &QueryTNRule, &QueryTNSub}) q->Open();
  } catch (...) {
    // Some queries may be open when a later one fails. They are closed before the error goes on,
    // so the caller finds either four open queries or none.
    CloseNorms();
    throw;
  }
}

void TFormTNorm::CloseNorms() {
  // The reverse of the opening order, so no detail stays open over a closed master. Closed queries
  // are skipped, which lets OpenNorms and the destructor call this at any time.
  for (rt::data::Query* q : {&QueryTNSub, &QueryTNRule, &QueryTNSec, &QueryTNDoc})
    if (q->Active()) q->Close();
}

bool TFormTNorm::NormsOpen() const {
  return QueryTNDoc.Active() && QueryTNSec.Active() && QueryTNRule.Active() && QueryTNSub.Active();
}

}  // namespace prep
