// The controls of the introductory page.
#include <QAbstractItemView>
#include <QGridLayout>
#include <QEvent>
#include <algorithm>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "prep/pages/f_intro.h"
#include "runtime/ui/controls.h"

namespace prep {

using rt::ui::qs;

namespace {

constexpr unsigned kNavButtons = rt::ui::nbFirst | rt::ui::nbPrior | rt::ui::nbNext | rt::ui::nbLast |
                                 rt::ui::nbInsert | rt::ui::nbDelete | rt::ui::nbPost;

// A grid of labelled controls, two label-and-control pairs to a row. Short
// values (codes, numbers, dates) get edits as wide as their text; the others
// share the free width and never shrink below a readable width.
class Fields {
 public:
  Fields(QWidget* parent, rt::data::DataSource* source, std::string prefix)
      : parent_(parent), source_(source), prefix_(std::move(prefix)) {
    grid_ = new QGridLayout();
    grid_->setColumnStretch(1, 1);
    grid_->setColumnStretch(3, 1);
  }
  QGridLayout* grid() { return grid_; }

  // An edit of a field: as wide as chars characters when chars > 0.
  rt::ui::DBEdit* edit(const char* field, int chars = 0) {
    auto* e = new rt::ui::DBEdit(parent_, ("DBEdit" + prefix_ + field).c_str());
    e->setDataSource(source_);
    e->setDataField(field);
    if (chars > 0)
      e->setFixedWidth(textWidth(e, chars));
    else
      e->setMinimumWidth(textWidth(e, 12));
    return e;
  }
  rt::ui::DBComboBox* region(const char* field) {
    auto* c = new rt::ui::DBComboBox(parent_, ("DBComboBox" + prefix_ + field).c_str(), false);
    c->setItems(kRegions);
    c->setDataSource(source_);
    c->setDataField(field);
    // The list opens as wide as its longest region; the box itself takes
    // the width of its column.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(14);
    c->view()->setMinimumWidth(c->view()->sizeHintForColumn(0) + 24);
    return c;
  }
  // The read-only country beside an address.
  QLineEdit* country() {
    auto* e = rt::ui::make<QLineEdit>(parent_, ("EditCountry" + prefix_).c_str());
    e->setText(qs("Україна"));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(e->text()) + 16);
    return e;
  }
  // Two short controls in one cell, the second with its label between them.
  QWidget* joined(QWidget* first, const char* label, QWidget* second) {
    auto* box = new QWidget(parent_);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(first);
    h->addWidget(makeLabel(label));
    h->addWidget(second);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
  }
  // A labelled control in the next half of the row.
  void add(const char* label, QWidget* w) {
    placeLabel(label);
    if (w->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed)
      grid_->addWidget(w, row_, col_ * 2 + 1, Qt::AlignLeft | Qt::AlignVCenter);
    else
      grid_->addWidget(w, row_, col_ * 2 + 1);
    next();
  }
  // A labelled control over the whole width, on a row of its own.
  void wide(const char* label, QWidget* w) {
    newRow();
    grid_->addWidget(makeLabel(label), row_, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid_->addWidget(w, row_, 1, 1, 3);
    ++row_;
  }
  void newRow() {
    if (col_ != 0) {
      ++row_;
      col_ = 0;
    }
  }
  // The address: postal index with the country, region, city, street, and
  // house with office; the row of the house has its right half free.
  void address(const char* zip, const char* region, const char* town, const char* street, const char* house,
               const char* office) {
    newRow();
    add("Пошт.інд.", joined(edit(zip, 6), "Країна", country()));
    add("Область", this->region(region));
    add("Місто", edit(town));
    add("Вулиця", edit(street));
    add("Буд.", joined(edit(house, 7), "(офіс)", edit(office, 7)));
  }

 private:
  void placeLabel(const char* label) {
    grid_->addWidget(makeLabel(label), row_, col_ * 2, Qt::AlignRight | Qt::AlignVCenter);
  }
  void next() {
    if (++col_ == 2) {
      col_ = 0;
      ++row_;
    }
  }
  static int textWidth(QWidget* w, int chars) {
    return w->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('0'))) + 14;
  }
  QLabel* makeLabel(const char* text) {
    return rt::ui::makeLabel(parent_, ("Label" + prefix_ + std::to_string(count_++)).c_str(), text);
  }
  QWidget* parent_;
  rt::data::DataSource* source_;
  std::string prefix_;
  QGridLayout* grid_;
  int row_ = 0, col_ = 0, count_ = 0;
};

QPushButton* button(QWidget* parent, const char* name, const char* caption) {
  return rt::ui::make<QPushButton>(parent, name, qs(caption));
}

// Keeps the last column of a grid as wide as the room its other columns
// leave, so that a grid of names shows no empty space and no scroll bar.
class StretchLastColumn : public QObject {
 public:
  explicit StretchLastColumn(rt::ui::DBGrid* grid) : QObject(grid), grid_(grid) {
    grid->viewport()->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) fit();
    return false;
  }

 private:
  void fit() {
    auto& columns = grid_->Columns();
    if (columns.empty()) return;
    int others = 0;
    for (std::size_t i = 0; i + 1 < columns.size(); ++i) others += columns[i].Width;
    const int width = std::max(grid_->viewport()->width() - others, 60);
    columns.back().Width = width;
    grid_->setColumnWidth(static_cast<int>(columns.size()) - 1, width);
  }
  rt::ui::DBGrid* grid_;
};

rt::ui::DBGrid* namesGrid(QWidget* parent, const char* name, rt::data::DataSource* source) {
  auto* g = new rt::ui::DBGrid(parent, name);
  g->setDataSource(source);
  g->addColumn("NAME", "Назва - унікальне ключове поле", 300);
  new StretchLastColumn(g);
  return g;
}

rt::ui::DBNavigator* navigator(QWidget* parent, const char* name, rt::data::DataSource* source) {
  auto* n = new rt::ui::DBNavigator(parent, name, kNavButtons);
  n->setDataSource(source);
  n->ConfirmDelete = false;
  return n;
}

}  // namespace

void TFormIntro::buildHeader(QWidget* header) {
  // Two rows: the purpose and the report date; the object class and
  // "Зберегти".
  auto* g = new QGridLayout(header);
  g->setContentsMargins(6, 4, 6, 2);
  LabelTarget = rt::ui::makeLabel(header, "LabelTarget", "Мета надання документів : ");
  DBComboBoxTarget = new rt::ui::DBComboBox(header, "DBComboBoxTarget", false);
  DBComboBoxTarget->setItems(kDozvilTargets);
  DBComboBoxTarget->setDataSource(&DataSourceObj);
  DBComboBoxTarget->setDataField("DT");
  DBComboBoxTarget->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  LabelData = rt::ui::makeLabel(header, "LabelData", "Звіт на");
  DBEditData = new rt::ui::DBEdit(header, "DBEditData");
  DBEditData->setDataSource(&DataSourceObj);
  DBEditData->setDataField("DATA");
  DBEditData->setFixedWidth(DBEditData->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 14);
  LabelHaz = rt::ui::makeLabel(header, "LabelHaz", "Клас об'єкта:");
  ComboBoxHaz = rt::ui::make<QComboBox>(header, "ComboBoxHaz");
  ComboBoxHaz->addItems({"1", "2", "3"});
  ComboBoxHaz->setCurrentIndex(-1);
  ComboBoxHaz->setMinimumContentsLength(3);
  connect(ComboBoxHaz, &QComboBox::activated, this, [this](int index) { ComboBoxHazChange(index); });
  BitBtnApply = button(header, "BitBtnApply", "Зберегти");
  BitBtnApply->setMinimumWidth(BitBtnApply->sizeHint().width() + 16);
  connect(BitBtnApply, &QPushButton::clicked, this, [this] { BitBtnApplyClick(); });
  g->addWidget(LabelTarget, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
  g->addWidget(DBComboBoxTarget, 0, 1);
  g->addWidget(LabelData, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
  g->addWidget(DBEditData, 0, 3, Qt::AlignLeft | Qt::AlignVCenter);
  g->addWidget(LabelHaz, 1, 0, Qt::AlignRight | Qt::AlignVCenter);
  g->addWidget(ComboBoxHaz, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
  g->addWidget(BitBtnApply, 1, 2, 1, 2, Qt::AlignRight | Qt::AlignVCenter);
  g->setColumnStretch(1, 1);
}

void TFormIntro::buildObjectTab() {
  TabSheetObj = rt::ui::make<QWidget>(nullptr, "TabSheetObj");
  PageControl1->addTab(TabSheetObj, qs("Суб'єкт господарювання"));
  auto* v = new QVBoxLayout(TabSheetObj);

  Fields obj(TabSheetObj, &DataSourceObj, "Obj");
  obj.wide("Назва об'єкта", obj.edit("NAME_OBJ"));
  obj.address("P_INDEX", "REGION", "NAME_CITY", "STREET", "HOUSE", "OFFICE");
  obj.add("Тел.", obj.edit("TEL"));
  obj.add("ПІБ керівника", obj.edit("DIRECTOR"));
  obj.add("Посада керівника", obj.edit("STATUS_R"));
  obj.add("ПІБ відповідальної особи", obj.edit("RP"));
  obj.add("Посада відповід. особи", obj.edit("POSRP"));
  obj.add("E-mail^", obj.edit("EMAIL"));
  obj.add("ЄДРПОУ", obj.edit("EDRPOU", 12));
  obj.add("КОАТУУ", obj.edit("KOATUU", 12));
  obj.add("КВЕД", obj.edit("KVED", 12));
  obj.add("№ дозволу", obj.edit("REG_N_R", 12));
  obj.add("Дата отрим.", obj.joined(obj.edit("DATE_R", 11), "Термін", obj.edit("DATE_R_END", 11)));
  v->addLayout(obj.grid());
  v->addWidget(rt::ui::makeLabel(TabSheetObj, "LabelOptional", "^ - допускається не заповнювати"));

  // The site count above the list of sites it overrides.
  auto* count = new QHBoxLayout();
  count->addWidget(rt::ui::makeLabel(TabSheetObj, "LabelPPC", "Кількість (відмінна від наведеної нижче, інакше 0) :"));
  EditPPC = rt::ui::make<QLineEdit>(TabSheetObj, "EditPPC");
  EditPPC->setFixedWidth(EditPPC->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 14);
  count->addWidget(EditPPC);
  count->addStretch(1);
  v->addLayout(count);

  auto* sites = new QHBoxLayout();
  auto* left = new QVBoxLayout();
  DBNavigatorPrPl = navigator(TabSheetObj, "DBNavigatorPrPl", &DataSourcePrPl);
  DBGridPrPl = new rt::ui::DBGrid(TabSheetObj, "DBGridPrPl");
  DBGridPrPl->setDataSource(&DataSourcePrPl);
  DBGridPrPl->addColumn("PROMPL", "№", 36);
  DBGridPrPl->addColumn("NAME_PR_PL", "Назва", 160);
  new StretchLastColumn(DBGridPrPl);
  DBGridPrPl->setMinimumWidth(DBNavigatorPrPl->sizeHint().width());
  DBGridPrPl->OnKeyPress = [this](rt::ui::DBGrid&, QString&) { DBGridPrPlKeyPress(); };
  left->addWidget(DBNavigatorPrPl, 0, Qt::AlignLeft);
  left->addWidget(DBGridPrPl, 1);
  sites->addLayout(left, 1);

  Fields site(TabSheetObj, &DataSourcePrPl, "PrPl");
  site.wide("Назва", site.edit("NAME_PR_PL"));
  site.address("ZIP", "REGION", "TOWN", "STREET", "HOUSE", "OFFICE");
  site.add("Тел.", site.edit("TEL"));
  site.wide("ПІБ контактної особи", site.edit("CP"));
  site.add("Посада контактної особи", site.edit("POSCP"));
  site.add("E-mail^", site.edit("EMAIL"));
  auto* right = new QVBoxLayout();
  right->addLayout(site.grid());
  right->addStretch(1);
  sites->addLayout(right, 2);
  v->addLayout(sites, 1);

  auto* bottom = new QHBoxLayout();
  BitBtn1 = button(TabSheetObj, "BitBtn1", "Сформувати заново");
  BitBtn1PrPl = button(TabSheetObj, "BitBtn1PrPl", "Залишити дані лише по обраному проммайданчику ...");
  BitBtn1PrPl->setToolTip(qs("Для вилучення з комплексних об'єктів даних лише про 1 проммайданчик."));
  BitBtnAddrCpy = button(TabSheetObj, "BitBtnAddrCpy", "Копіювати дані");
  bottom->addWidget(BitBtnAddrCpy);
  bottom->addWidget(BitBtn1PrPl);
  bottom->addStretch(1);
  bottom->addWidget(BitBtn1);
  v->addLayout(bottom);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn1PrPl, &QPushButton::clicked, this, [this] { BitBtn1PrPlClick(); });
  connect(BitBtnAddrCpy, &QPushButton::clicked, this, [this] { BitBtnAddrCpyClick(); });
}

void TFormIntro::buildOtherTab() {
  TabSheetOther = rt::ui::make<QWidget>(nullptr, "TabSheetOther");
  PageControl1->addTab(TabSheetOther, qs("Інші суб’єкти на території"));
  auto* v = new QVBoxLayout(TabSheetOther);
  auto part = [&](const char* title, const char* grid, const char* nav, const char* prefix, rt::data::DataSource* src,
                  rt::ui::DBGrid*& g, rt::ui::DBNavigator*& n, QPushButton*& copy, const char* copyName) {
    v->addWidget(rt::ui::makeLabel(TabSheetOther, (std::string("Label") + prefix).c_str(), title));
    auto* h = new QHBoxLayout();
    auto* left = new QVBoxLayout();
    n = navigator(TabSheetOther, nav, src);
    g = namesGrid(TabSheetOther, grid, src);
    left->addWidget(n, 0, Qt::AlignLeft);
    left->addWidget(g, 1);
    h->addLayout(left, 1);
    Fields f(TabSheetOther, src, prefix);
    f.address("ZIP", "REGION", "TOWN", "STREET", "HOUSE", "OFFICE");
    auto* right = new QVBoxLayout();
    right->addLayout(f.grid());
    copy = button(TabSheetOther, copyName, "Копіювати адресу з пр.майд.");
    right->addWidget(copy, 0, Qt::AlignRight);
    right->addStretch(1);
    h->addLayout(right, 1);
    v->addLayout(h, 1);
  };
  part("Об'єкти інших суб'єктів на території", "DBGridOth", "DBNavigatorOth", "Oth", &DataSourceOth, DBGridOth,
       DBNavigatorOth, BitBtn4, "BitBtn4");
  part("Об'єкти, що межують", "DBGridNei", "DBNavigatorNei", "Nei", &DataSourceNei, DBGridNei, DBNavigatorNei, BitBtn5,
       "BitBtn5");
  BitBtn2 = button(TabSheetOther, "BitBtn2", "Сформувати заново");
  v->addWidget(BitBtn2, 0, Qt::AlignRight);
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
  connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
}

void TFormIntro::buildDeveloperTab() {
  TabSheetDeveloper = rt::ui::make<QWidget>(nullptr, "TabSheetDeveloper");
  PageControl1->addTab(TabSheetDeveloper, qs("Розробник документів"));
  auto* v = new QVBoxLayout(TabSheetDeveloper);
  Fields f(TabSheetDeveloper, &DataSourceDev, "Dev");
  f.wide("Назва організації", f.edit("NAME"));
  f.address("ZIP", "REGION", "TOWN", "STREET", "HOUSE", "OFFICE");
  f.add("Тел.", f.edit("TEL"));
  f.add("ПІБ керівника", f.edit("DIR"));
  f.add("Посада керівника", f.edit("POSDIR"));
  f.add("ПІБ відповідальної особи", f.edit("RP"));
  f.add("Посада відповід. особи", f.edit("POSRP"));
  f.add("E-mail^", f.edit("EMAIL"));
  f.add("Курс.підв.кв-ції", f.edit("QUALIFY"));
  f.add("№ дозволу", f.edit("PERNUM", 12));
  f.add("Дата отрим.", f.joined(f.edit("PERDATE", 11), "Термін", f.edit("PERTERMIN", 11)));
  v->addLayout(f.grid());
  v->addStretch(1);
  auto* h = new QHBoxLayout();
  Button1 = button(TabSheetDeveloper, "Button1", "Копіювати з іншого об'єкта...");
  BitBtn3 = button(TabSheetDeveloper, "BitBtn3", "Сформувати заново");
  h->addWidget(Button1);
  h->addStretch(1);
  h->addWidget(BitBtn3);
  v->addLayout(h);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
}

void TFormIntro::buildInventTab() {
  // The inventory organisation's tab is kept but not shown.
  TabSheetInvent = rt::ui::make<QWidget>(nullptr, "TabSheetInvent");
  const int index = PageControl1->addTab(TabSheetInvent, qs("Організація з  інвентаризації *"));
  PageControl1->setTabVisible(index, false);
  auto* v = new QVBoxLayout(TabSheetInvent);
  Fields f(TabSheetInvent, &DataSourceInv, "Inv");
  f.wide("Назва організації", f.edit("NAME"));
  f.address("ZIP", "REGION", "TOWN", "STREET", "HOUSE", "OFFICE");
  f.add("Тел.", f.edit("TEL"));
  f.add("ПІБ керівника", f.edit("DIR"));
  f.add("Посада керівника", f.edit("POSDIR"));
  f.add("E-mail^", f.edit("EMAIL"));
  f.add("ЄДРПОУ", f.edit("EDRPOU", 12));
  f.add("№ дозволу", f.edit("PERNUM", 12));
  f.add("Дата отрим.", f.joined(f.edit("PERDATE", 11), "Термін", f.edit("PERTERMIN", 11)));
  f.add("№ договору", f.edit("AGRNUM", 12));
  f.add("Дата договору", f.edit("AGRDATE", 11));
  f.wide("Мета інвентаризації викидів", f.edit("TARGET"));
  f.add("Дата затв. звіту", f.edit("INVDATE", 11));
  v->addLayout(f.grid());
  v->addStretch(1);
}

}  // namespace prep
