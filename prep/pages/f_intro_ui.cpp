// The controls of the introductory page.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "prep/kit/actions.h"
#include "prep/kit/widgets.h"
#include "prep/pages/f_intro.h"
#include "runtime/ui/controls.h"

namespace prep {

using rt::ui::qs;

// The order matters: setupQueries comes first so that the data sources already lead to their
// queries when the controls are bound to them, and PageControl1 has to exist before the four tab
// builders, which add their pages to it. The tabs stand in the order of those calls.
TFormIntro::TFormIntro() : PageForm("FormIntro") {
  SetBorderStyle(rt::ui::BorderStyle::None);
  setupQueries();

  auto* body = new QWidget(this);
  body->setObjectName("PanelBody");
  client()->add(body, rt::ui::Align::Client);
  auto* top = new QVBoxLayout(body);
  top->setContentsMargins(2, 2, 2, 2);
  auto* header = new QWidget(body);
  header->setObjectName("PanelTop");
  buildHeader(header);
  top->addWidget(header);
  PageControl1 = rt::ui::make<QTabWidget>(body, "PageControl1");
  // The stretch gives the tabs all the spare height; the header keeps the height it needs.
  top->addWidget(PageControl1, 1);
  buildObjectTab();
  buildOtherTab();
  buildDeveloperTab();
  buildInventTab();
}

// The purpose and the report date are fields of the entity's row and save with it. The class is no
// table field, so it has a plain combo box that OpenPage fills and ComboBoxHazChange stores.
void TFormIntro::buildHeader(QWidget* header) {
  // Two rows: the purpose and the report date; the object class and
  // "Зберегти".
  auto* g = new QGridLayout(header);
  g->setContentsMargins(6, 4, 6, 2);
  LabelTarget = rt::ui::makeLabel(header, "LabelTarget", "Мета надання документів : ");
  DBComboBoxTarget = new rt::ui::DBComboBox(header, "DBComboBoxTarget", false);
  DBComboBoxTarget->SetItems(kDozvilTargets);
  DBComboBoxTarget->SetDataSource(&DataSourceObj);
  DBComboBoxTarget->SetDataField("DT");
  DBComboBoxTarget->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  LabelData = rt::ui::makeLabel(header, "LabelData", "Звіт на");
  DBEditData = new rt::ui::DBEdit(header, "DBEditData");
  DBEditData->SetDataSource(&DataSourceObj);
  DBEditData->SetDataField("DATA");
  // The width is measured in the control's own font, so it follows the font size; the sample is
  // eleven characters long, one more than a full date such as 31.12.2020.
  DBEditData->setFixedWidth(DBEditData->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 14);
  LabelHaz = rt::ui::makeLabel(header, "LabelHaz", "Клас об'єкта:");
  ComboBoxHaz = rt::ui::make<QComboBox>(header, "ComboBoxHaz");
  // The class is worked out as position plus one, so the items must stay in this order and without
  // gaps.
  ComboBoxHaz->addItems({"1", "2", "3"});
  // Qt selects the first item when items are added to an empty list; this takes the choice away,
  // so that no class seems chosen before OpenPage sets it.
  ComboBoxHaz->setCurrentIndex(-1);
  ComboBoxHaz->setMinimumContentsLength(3);
  // The activated signal comes only from the user's choice. With currentIndexChanged, filling the
  // list in OpenPage would also write the ini file. The inner lambda holds the index by reference,
  // so it has to run before the outer one returns.
  connect(ComboBoxHaz, &QComboBox::activated, this,
          [this](int index) { RunAction([&] { ComboBoxHazChange(index); }); });
  BitBtnApply = MakeButton(header, "BitBtnApply", "Зберегти");
  BitBtnApply->setMinimumWidth(BitBtnApply->sizeHint().width() + 16);
  BindSave(BitBtnApply);
  g->addWidget(LabelTarget, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
  g->addWidget(DBComboBoxTarget, 0, 1);
  g->addWidget(LabelData, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
  g->addWidget(DBEditData, 0, 3, Qt::AlignLeft | Qt::AlignVCenter);
  g->addWidget(LabelHaz, 1, 0, Qt::AlignRight | Qt::AlignVCenter);
  g->addWidget(ComboBoxHaz, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
  // The button spans the last two columns, under the date and its label.
  g->addWidget(BitBtnApply, 1, 2, 1, 2, Qt::AlignRight | Qt::AlignVCenter);
  // Only the column of the purpose list grows with the window; the others stay as wide as their
  // contents.
  g->setColumnStretch(1, 1);
}

void TFormIntro::buildObjectTab() {
  // Made without a parent because addTab hands the page over to the tab widget, which then owns
  // it; the member is only a pointer to it.
  TabSheetObj = rt::ui::make<QWidget>(nullptr, "TabSheetObj");
  PageControl1->addTab(TabSheetObj, qs("Суб'єкт господарювання"));
  auto* v = new QVBoxLayout(TabSheetObj);

  // This tab holds two forms with field names in common, such as STREET and TEL. Each has its own
  // data source and prefix, so the entity's fields and the site's stay apart.
  FieldForm obj(TabSheetObj, &DataSourceObj, "Obj");
  obj.wide("Назва об'єкта", obj.edit("NAME_OBJ"));
  // The role of each name follows from its place in the call. The entity's table says P_INDEX and
  // NAME_CITY where the sites' table says ZIP and TOWN, the same difference that
  // BitBtnAddrCpyClick bridges with its pairs.
  obj.address("P_INDEX", "REGION", "NAME_CITY", "STREET", "HOUSE", "OFFICE");
  obj.edits({{"Тел.", "TEL"},
             {"ПІБ керівника", "DIRECTOR"},
             {"Посада керівника", "STATUS_R"},
             {"ПІБ відповідальної особи", "RP"},
             {"Посада відповід. особи", "POSRP"},
             {"E-mail^", "EMAIL"}});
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
  // An ordinary edit, bound to no field: OpenPage fills it from the ini file, and SaveChanges
  // checks and stores it.
  EditPPC = rt::ui::make<QLineEdit>(TabSheetObj, "EditPPC");
  EditPPC->setFixedWidth(EditPPC->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 14);
  count->addWidget(EditPPC);
  count->addStretch(1);
  v->addLayout(count);

  auto* sites = new QHBoxLayout();
  auto* left = new QVBoxLayout();
  DBNavigatorPrPl = MakeNavigator(TabSheetObj, "DBNavigatorPrPl", &DataSourcePrPl);
  DBGridPrPl = MakeGrid(TabSheetObj, "DBGridPrPl", &DataSourcePrPl, {{"PROMPL", "№", 36}, {"NAME_PR_PL", "Назва", 160}});
  // Keeps the list at least as wide as the row of navigator buttons above it.
  DBGridPrPl->setMinimumWidth(DBNavigatorPrPl->sizeHint().width());
  // Without this hook a number typed into the empty list would be lost to the automatic one:
  // typing 7 would start a site numbered 1.
  DBGridPrPl->OnKeyPress = [this](rt::ui::DBGrid&, QString&) { DBGridPrPlKeyPress(); };
  left->addWidget(DBNavigatorPrPl, 0, Qt::AlignLeft);
  left->addWidget(DBGridPrPl, 1);
  sites->addLayout(left, 1);

  // Bound to the same source as the grid, so the form shows and edits whichever site is current
  // there.
  FieldForm site(TabSheetObj, &DataSourcePrPl, "PrPl");
  site.wide("Назва", site.edit("NAME_PR_PL"));
  site.address("ZIP", "REGION", "TOWN", "STREET", "HOUSE", "OFFICE");
  site.add("Тел.", site.edit("TEL"));
  site.wide("ПІБ контактної особи", site.edit("CP"));
  site.edits({{"Посада контактної особи", "POSCP"}, {"E-mail^", "EMAIL"}});
  auto* right = new QVBoxLayout();
  right->addLayout(site.grid());
  right->addStretch(1);
  // With the stretch of 1 given to the list, the spare width is shared one part to the list and
  // two to the form.
  sites->addLayout(right, 2);
  v->addLayout(sites, 1);

  auto* bottom = new QHBoxLayout();
  BitBtn1 = MakeButton(TabSheetObj, "BitBtn1", "Сформувати заново", [this] { BitBtn1Click(); });
  BitBtn1PrPl = MakeButton(TabSheetObj, "BitBtn1PrPl", "Залишити дані лише по обраному проммайданчику ...",
                           [this] { BitBtn1PrPlClick(); });
  BitBtn1PrPl->setToolTip(qs("Для вилучення з комплексних об'єктів даних лише про 1 проммайданчик."));
  BitBtnAddrCpy = MakeButton(TabSheetObj, "BitBtnAddrCpy", "Копіювати дані", [this] { BitBtnAddrCpyClick(); });
  // The order on screen is set here and not by the order in which the buttons were made. The
  // stretch sets the rebuild button apart at the far right.
  bottom->addWidget(BitBtnAddrCpy);
  bottom->addWidget(BitBtn1PrPl);
  bottom->addStretch(1);
  bottom->addWidget(BitBtn1);
  v->addLayout(bottom);
}

void TFormIntro::buildOtherTab() {
  TabSheetOther = rt::ui::make<QWidget>(nullptr, "TabSheetOther");
  PageControl1->addTab(TabSheetOther, qs("Інші суб’єкти на території"));
  auto* v = new QVBoxLayout(TabSheetOther);
  // A list of names with its navigator at the left, the current row's
  // address and the copy of the site's address at the right.
  auto part = [&](const char* title, const char* prefix, rt::data::DataSource* src, rt::ui::DBGrid*& g,
                  rt::ui::DBNavigator*& n, QPushButton*& copy, const char* copyName, std::function<void()> onCopy) {
    // The grid, navigator and button parameters are references to the page's members, so each call
    // fills the pointers that the rest of the class uses. Control names are built from the prefix:
    // "Oth" gives LabelOth, DBNavigatorOth and DBGridOth.
    v->addWidget(rt::ui::makeLabel(TabSheetOther, (std::string("Label") + prefix).c_str(), title));
    auto* h = new QHBoxLayout();
    auto* left = new QVBoxLayout();
    n = MakeNavigator(TabSheetOther, ("DBNavigator" + std::string(prefix)).c_str(), src);
    g = MakeGrid(TabSheetOther, ("DBGrid" + std::string(prefix)).c_str(), src,
                 {{"NAME", "Назва - унікальне ключове поле", 300}});
    left->addWidget(n, 0, Qt::AlignLeft);
    left->addWidget(g, 1);
    h->addLayout(left, 1);
    FieldForm f(TabSheetOther, src, prefix);
    f.address("ZIP", "REGION", "TOWN", "STREET", "HOUSE", "OFFICE");
    auto* right = new QVBoxLayout();
    right->addLayout(f.grid());
    // The handler was passed by value and is used once, so it is moved into the button.
    copy = MakeButton(TabSheetOther, copyName, "Копіювати адресу з пр.майд.", std::move(onCopy));
    right->addWidget(copy, 0, Qt::AlignRight);
    right->addStretch(1);
    h->addLayout(right, 1);
    v->addLayout(h, 1);
  };
  // The first call makes the upper half of the tab. The site whose address the button copies is
  // the one current in the grid of the first tab.
  part("Об'єкти інших суб'єктів на території", "Oth", &DataSourceOth, DBGridOth, DBNavigatorOth, BitBtn4, "BitBtn4",
       [this] { BitBtn4Click(); });
  part("Об'єкти, що межують", "Nei", &DataSourceNei, DBGridNei, DBNavigatorNei, BitBtn5, "BitBtn5",
       [this] { BitBtn5Click(); });
  // One button serves both lists, because both are kept in OTH.DB and the rebuild takes the whole
  // table.
  BitBtn2 = MakeButton(TabSheetOther, "BitBtn2", "Сформувати заново", [this] { BitBtn2Click(); });
  v->addWidget(BitBtn2, 0, Qt::AlignRight);
}

void TFormIntro::buildDeveloperTab() {
  TabSheetDeveloper = rt::ui::make<QWidget>(nullptr, "TabSheetDeveloper");
  PageControl1->addTab(TabSheetDeveloper, qs("Розробник документів"));
  auto* v = new QVBoxLayout(TabSheetDeveloper);
  // There is no grid or navigator here, as the table has just one row and the form edits it
  // directly.
  FieldForm f(TabSheetDeveloper, &DataSourceDev, "Dev");
  f.wide("Назва організації", f.edit("NAME"));
  f.address("ZIP", "REGION", "TOWN", "STREET", "HOUSE", "OFFICE");
  f.edits({{"Тел.", "TEL"},
           {"ПІБ керівника", "DIR"},
           {"Посада керівника", "POSDIR"},
           {"ПІБ відповідальної особи", "RP"},
           {"Посада відповід. особи", "POSRP"},
           {"E-mail^", "EMAIL"},
           {"Курс.підв.кв-ції", "QUALIFY"}});
  f.add("№ дозволу", f.edit("PERNUM", 12));
  f.add("Дата отрим.", f.joined(f.edit("PERDATE", 11), "Термін", f.edit("PERTERMIN", 11)));
  v->addLayout(f.grid());
  v->addStretch(1);
  auto* h = new QHBoxLayout();
  Button1 = MakeButton(TabSheetDeveloper, "Button1", "Копіювати з іншого об'єкта...", [this] { Button1Click(); });
  BitBtn3 = MakeButton(TabSheetDeveloper, "BitBtn3", "Сформувати заново", [this] { BitBtn3Click(); });
  h->addWidget(Button1);
  // The stretch keeps copying from another object at the left, away from the rebuild at the right.
  h->addStretch(1);
  h->addWidget(BitBtn3);
  v->addLayout(h);
}

void TFormIntro::buildInventTab() {
  // The inventory organisation's tab is kept but not shown.
  TabSheetInvent = rt::ui::make<QWidget>(nullptr, "TabSheetInvent");
  // The position is taken from addTab, so the right tab is hidden even if the builders are called
  // in another order.
  const int index = PageControl1->addTab(TabSheetInvent, qs("Організація з  інвентаризації *"));
  PageControl1->setTabVisible(index, false);
  auto* v = new QVBoxLayout(TabSheetInvent);
  // The fields are bound although the tab is hidden, so making the tab visible is enough to use
  // them. Each name used below must be a column of INV.DB, which QueryInv reads.
  FieldForm f(TabSheetInvent, &DataSourceInv, "Inv");
  f.wide("Назва організації", f.edit("NAME"));
  f.address("ZIP", "REGION", "TOWN", "STREET", "HOUSE", "OFFICE");
  f.edits({{"Тел.", "TEL"}, {"ПІБ керівника", "DIR"}, {"Посада керівника", "POSDIR"}, {"E-mail^", "EMAIL"}});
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
