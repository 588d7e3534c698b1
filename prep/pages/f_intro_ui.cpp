// The controls of the introductory page.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "prep/pages/f_intro.h"
#include "runtime/ui/controls.h"

namespace prep {

using rt::ui::qs;

namespace {

constexpr unsigned kNavButtons = rt::ui::nbFirst | rt::ui::nbPrior | rt::ui::nbNext | rt::ui::nbLast |
                                 rt::ui::nbInsert | rt::ui::nbDelete | rt::ui::nbPost;

// A grid of labelled controls filled row by row, two pairs to a row.
class Fields {
 public:
  Fields(QWidget* parent, rt::data::DataSource* source, std::string prefix)
      : parent_(parent), source_(source), prefix_(std::move(prefix)) {
    grid_ = new QGridLayout();
    grid_->setColumnStretch(1, 1);
    grid_->setColumnStretch(3, 1);
  }
  QGridLayout* grid() { return grid_; }

  rt::ui::DBEdit* edit(const char* field, const char* label) {
    auto* e = new rt::ui::DBEdit(parent_, name(field).c_str());
    e->setDataSource(source_);
    e->setDataField(field);
    place(label, e);
    return e;
  }
  rt::ui::DBComboBox* list(const char* field, const char* label, const std::vector<std::string>& items) {
    auto* c = new rt::ui::DBComboBox(parent_, ("DBComboBox" + prefix_ + field).c_str(), false);
    c->setItems(items);
    c->setDataSource(source_);
    c->setDataField(field);
    place(label, c);
    return c;
  }
  // The region with the read-only country beside it.
  void region(const char* field) {
    list(field, "Область", kRegions);
    auto* country = rt::ui::make<QLineEdit>(parent_, ("EditCountry" + prefix_).c_str());
    country->setText(qs("Україна"));
    country->setReadOnly(true);
    country->setFocusPolicy(Qt::NoFocus);
    place("Країна", country);
  }
  // A name edit over the whole width, on a row of its own.
  rt::ui::DBEdit* wide(const char* field, const char* label) {
    newRow();
    auto* e = new rt::ui::DBEdit(parent_, name(field).c_str());
    e->setDataSource(source_);
    e->setDataField(field);
    auto* l = rt::ui::makeLabel(parent_, ("Label" + prefix_ + std::to_string(count_++)).c_str(), label);
    grid_->addWidget(l, row_, 0, Qt::AlignRight);
    grid_->addWidget(e, row_, 1, 1, 3);
    ++row_;
    return e;
  }
  void newRow() {
    if (col_ != 0) {
      ++row_;
      col_ = 0;
    }
  }

 private:
  std::string name(const char* field) const { return "DBEdit" + prefix_ + field; }
  void place(const char* label, QWidget* w) {
    auto* l = rt::ui::makeLabel(parent_, ("Label" + prefix_ + std::to_string(count_++)).c_str(), label);
    grid_->addWidget(l, row_, col_ * 2, Qt::AlignRight);
    grid_->addWidget(w, row_, col_ * 2 + 1);
    if (++col_ == 2) {
      col_ = 0;
      ++row_;
    }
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

rt::ui::DBGrid* namesGrid(QWidget* parent, const char* name, rt::data::DataSource* source) {
  auto* g = new rt::ui::DBGrid(parent, name);
  g->setDataSource(source);
  g->addColumn("NAME", "Назва - унікальне ключове поле", 400);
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
  auto* h = new QHBoxLayout(header);
  LabelTarget = rt::ui::makeLabel(header, "LabelTarget", "Мета надання документів : ");
  DBComboBoxTarget = new rt::ui::DBComboBox(header, "DBComboBoxTarget", false);
  DBComboBoxTarget->setItems(kDozvilTargets);
  DBComboBoxTarget->setDataSource(&DataSourceObj);
  DBComboBoxTarget->setDataField("DT");
  LabelData = rt::ui::makeLabel(header, "LabelData", "Звіт на");
  DBEditData = new rt::ui::DBEdit(header, "DBEditData");
  DBEditData->setDataSource(&DataSourceObj);
  DBEditData->setDataField("DATA");
  LabelHaz = rt::ui::makeLabel(header, "LabelHaz", "Клас об'єкта:");
  ComboBoxHaz = rt::ui::make<QComboBox>(header, "ComboBoxHaz");
  ComboBoxHaz->addItems({"1", "2", "3"});
  ComboBoxHaz->setCurrentIndex(-1);
  connect(ComboBoxHaz, &QComboBox::activated, this, [this](int index) { ComboBoxHazChange(index); });
  BitBtnApply = button(header, "BitBtnApply", "Зберегти");
  connect(BitBtnApply, &QPushButton::clicked, this, [this] { BitBtnApplyClick(); });
  h->addWidget(LabelTarget);
  h->addWidget(DBComboBoxTarget, 1);
  h->addWidget(LabelData);
  h->addWidget(DBEditData);
  h->addWidget(LabelHaz);
  h->addWidget(ComboBoxHaz);
  h->addWidget(BitBtnApply);
}

void TFormIntro::buildObjectTab() {
  TabSheetObj = rt::ui::make<QWidget>(nullptr, "TabSheetObj");
  PageControl1->addTab(TabSheetObj, qs("Суб'єкт господарювання"));
  auto* v = new QVBoxLayout(TabSheetObj);

  Fields obj(TabSheetObj, &DataSourceObj, "Obj");
  obj.wide("NAME_OBJ", "Назва об'єкта");
  obj.edit("P_INDEX", "Пошт.інд.");
  obj.region("REGION");
  obj.edit("NAME_CITY", "Місто");
  obj.edit("STREET", "Вулиця");
  obj.edit("HOUSE", "Буд.");
  obj.edit("OFFICE", "(офіс)");
  obj.edit("DIRECTOR", "ПІБ керівника");
  obj.edit("STATUS_R", "Посада керівника");
  obj.edit("RP", "ПІБ відповідальної особи");
  obj.edit("POSRP", "Посада відповід. особи");
  obj.edit("TEL", "Тел.");
  obj.edit("EMAIL", "E-mail^");
  obj.edit("EDRPOU", "ЄДРПОУ");
  obj.edit("KOATUU", "КОАТУУ");
  obj.edit("KVED", "КВЕД");
  obj.edit("REG_N_R", "№ дозволу");
  obj.edit("DATE_R", "Дата отрим.");
  obj.edit("DATE_R_END", "Термін");
  v->addLayout(obj.grid());
  v->addWidget(rt::ui::makeLabel(TabSheetObj, "LabelOptional", "^ - допускається не заповнювати"));

  auto* sites = new QHBoxLayout();
  auto* left = new QVBoxLayout();
  DBNavigatorPrPl = navigator(TabSheetObj, "DBNavigatorPrPl", &DataSourcePrPl);
  DBGridPrPl = new rt::ui::DBGrid(TabSheetObj, "DBGridPrPl");
  DBGridPrPl->setDataSource(&DataSourcePrPl);
  DBGridPrPl->addColumn("PROMPL", "№", 40);
  DBGridPrPl->addColumn("NAME_PR_PL", "Назва", 300);
  DBGridPrPl->OnKeyPress = [this](rt::ui::DBGrid&, QString&) { DBGridPrPlKeyPress(); };
  left->addWidget(DBNavigatorPrPl);
  left->addWidget(DBGridPrPl, 1);
  sites->addLayout(left, 1);

  Fields site(TabSheetObj, &DataSourcePrPl, "PrPl");
  site.wide("NAME_PR_PL", "Назва");
  site.edit("ZIP", "Пошт.інд.");
  site.region("REGION");
  site.edit("TOWN", "Місто");
  site.edit("STREET", "Вулиця");
  site.edit("HOUSE", "Буд.");
  site.edit("OFFICE", "(офіс)");
  site.edit("CP", "ПІБ контактної особи");
  site.edit("POSCP", "Посада контактної особи");
  site.edit("TEL", "Тел.");
  site.edit("EMAIL", "E-mail^");
  sites->addLayout(site.grid(), 2);
  v->addLayout(sites, 1);

  auto* bottom = new QHBoxLayout();
  bottom->addWidget(rt::ui::makeLabel(TabSheetObj, "LabelPPC", "Кількість (відмінна від наведеної нижче, інакше 0) :"));
  EditPPC = rt::ui::make<QLineEdit>(TabSheetObj, "EditPPC");
  bottom->addWidget(EditPPC);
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
    left->addWidget(n);
    left->addWidget(g, 1);
    h->addLayout(left, 1);
    Fields f(TabSheetOther, src, prefix);
    f.edit("ZIP", "Пошт.інд.");
    f.region("REGION");
    f.edit("TOWN", "Місто");
    f.edit("STREET", "Вулиця");
    f.edit("HOUSE", "Буд.");
    f.edit("OFFICE", "(офіс)");
    auto* right = new QVBoxLayout();
    right->addLayout(f.grid());
    copy = button(TabSheetOther, copyName, "Копіювати адресу з пр.майд.");
    right->addWidget(copy);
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
  f.wide("NAME", "Назва організації");
  f.edit("ZIP", "Пошт.інд.");
  f.region("REGION");
  f.edit("TOWN", "Місто");
  f.edit("STREET", "Вулиця");
  f.edit("HOUSE", "Буд.");
  f.edit("OFFICE", "(офіс)");
  f.edit("DIR", "ПІБ керівника");
  f.edit("POSDIR", "Посада керівника");
  f.edit("RP", "ПІБ відповідальної особи");
  f.edit("POSRP", "Посада відповід. особи");
  f.edit("TEL", "Тел.");
  f.edit("EMAIL", "E-mail^");
  f.edit("QUALIFY", "Курс.підв.кв-ції");
  f.edit("PERNUM", "№ дозволу");
  f.edit("PERDATE", "Дата отрим.");
  f.edit("PERTERMIN", "Термін");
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
  f.wide("NAME", "Назва організації");
  f.edit("ZIP", "Пошт.інд.");
  f.region("REGION");
  f.edit("TOWN", "Місто");
  f.edit("STREET", "Вулиця");
  f.edit("HOUSE", "Буд.");
  f.edit("OFFICE", "(офіс)");
  f.edit("DIR", "ПІБ керівника");
  f.edit("POSDIR", "Посада керівника");
  f.edit("TEL", "Тел.");
  f.edit("EMAIL", "E-mail^");
  f.edit("EDRPOU", "ЄДРПОУ");
  f.edit("PERNUM", "№ дозволу");
  f.edit("PERDATE", "Дата отрим.");
  f.edit("PERTERMIN", "Термін");
  f.edit("AGRNUM", "№ договору");
  f.edit("AGRDATE", "Дата договору");
  f.edit("TARGET", "Мета інвентаризації викидів");
  f.edit("INVDATE", "Дата затв. звіту");
  v->addLayout(f.grid());
  v->addStretch(1);
}

}  // namespace prep
