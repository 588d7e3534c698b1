// The controls of the production page.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "prep/kit/actions.h"
#include "prep/kit/widgets.h"
#include "prep/pages/f_pro.h"
#include "runtime/ui/controls.h"

namespace prep {

using rt::ui::qs;

namespace {

// A titled list: its caption, its navigator and its grid.
QVBoxLayout* listBox(QWidget* parent, const char* label, rt::ui::DBNavigator* navigator, rt::ui::DBGrid* grid) {
  // Builds the column from top to bottom, with the navigator at its natural width on the left and
  // the grid taking the spare height through its stretch of 1. The layout comes back without a
  // parent, so the caller has to add it to another layout, which then owns it.
  auto* v = new QVBoxLayout();
  // A null label leaves the caption out. Otherwise the label's object name is derived from the
  // grid's, so a grid named DBGrid3 gets LabelDBGrid3; the grid must therefore exist and be named
  // before this call.
  if (label) v->addWidget(rt::ui::makeLabel(parent, ("Label" + std::string(grid->objectName().toStdString())).c_str(), label));
  v->addWidget(navigator, 0, Qt::AlignLeft);
  v->addWidget(grid, 1);
  return v;
}

// Sets a tooltip only. It does not restrict what can be typed, so a check of the value has to live
// with the data set.
void hint(QWidget* w) { w->setToolTip(qs("натуральне число")); }

}  // namespace

// setupQueries is called before a single control exists. The widget members are plain pointers
// without initial values, so code in setupQueries must not use them directly; handlers it installs
// may do so only once the builders have run.
TFormPro::TFormPro() : PageForm("FormPro") {
  SetBorderStyle(rt::ui::BorderStyle::None);
  setupQueries();
  QWidget* body;
  QVBoxLayout* top = MakeBody(body);
  top->setContentsMargins(2, 2, 2, 2);
  auto* header = new QHBoxLayout();
  LabelHeading = MakeHeading(body, "LabelHeading",
                             "Відомості щодо виробничої програми, виробничої потужності, обсягу випуску продукції, що "
                             "виготовляється, або послуг, що надаються, виробництв та технологічного устаткування");
  header->addWidget(LabelHeading, 1);
  BitBtnApply = MakeButton(body, "BitBtnApply", "Зберегти");
  // The heading beside the button has the stretch, so the button gets a minimum width of its own:
  // the size hint plus 16 pixels. A hint of 84 gives 100.
  BitBtnApply->setMinimumWidth(BitBtnApply->sizeHint().width() + 16);
  BindSave(BitBtnApply);
  header->addWidget(BitBtnApply, 0, Qt::AlignRight | Qt::AlignVCenter);
  top->addLayout(header);
  // Must be made before the four builders below, since each of them adds its page to it.
  PageControl1 = rt::ui::make<QTabWidget>(body, "PageControl1");
  top->addWidget(PageControl1, 1);
  // The order of these calls is the order of the tabs, because each builder appends one page:
  // structure 0, products 1, equipment 2, productions 3.
  buildStructTab();
  buildProductTab();
  buildEquipmentTab();
  buildProductionTab();
  // The material balances have a tab of their own that is not shown.
  TabSheetBal = rt::ui::make<QWidget>(nullptr, "TabSheetBal");
  // addTab returns the new page's index, which goes straight to setTabVisible, so the right tab is
  // hidden even if others are added before it. The hidden page still counts as a tab, at index 4.
  PageControl1->setTabVisible(PageControl1->addTab(TabSheetBal, qs("Матеріальні баланси")), false);
}

// The grid and the address fields share DataSourceTlink, so the fields belong to the enterprise
// that is current in the grid and edit that same row.
void TFormPro::buildStructTab() {
  // Made without a parent: addTab passes the ownership of the page to PageControl1. The other
  // builders do the same.
  TabSheetStruct = rt::ui::make<QWidget>(nullptr, "TabSheetStruct");
  PageControl1->addTab(TabSheetStruct, qs("Виробнича структура"));
  auto* v = new QVBoxLayout(TabSheetStruct);
  auto* h = new QHBoxLayout();
  DBNavigator1 = MakeNavigator(TabSheetStruct, "DBNavigator1", &DataSourceTlink);
  DBGrid1 = MakeGrid(TabSheetStruct, "DBGrid1", &DataSourceTlink, {{"NAME", "Назва - унікальне ключове поле", 300}});
  h->addLayout(listBox(TabSheetStruct, "Технологічні зв'язки (перелік підприємств)", DBNavigator1, DBGrid1), 1);
  FieldForm address(TabSheetStruct, &DataSourceTlink, "Tlink");
  address.address("ZIP", "REGION", "TOWN", "STREET", "HOUSE", "OFFICE");
  auto* right = new QVBoxLayout();
  right->addSpacing(DBNavigator1->sizeHint().height());
  right->addLayout(address.grid());
  // Takes the spare height below the fields, so the address rows stay together at the top instead
  // of spreading out.
  right->addStretch(1);
  h->addLayout(right, 1);
  v->addLayout(h, 1);
  // The four rebuild buttons share a caption but not a handler, and their numbers run against the
  // tab order: BitBtn4 here, BitBtn3 for products, BitBtn2 for equipment and BitBtn1 for
  // productions.
  BitBtn4 = MakeButton(TabSheetStruct, "BitBtn4", "Сформувати заново", [this] { BitBtn4Click(); });
  v->addWidget(BitBtn4, 0, Qt::AlignRight);
}

void TFormPro::buildProductTab() {
  TabSheetProd = rt::ui::make<QWidget>(nullptr, "TabSheetProd");
  PageControl1->addTab(TabSheetProd, qs("Види продукції"));
  auto* v = new QVBoxLayout(TabSheetProd);
  DBNavigator2 = MakeNavigator(TabSheetProd, "DBNavigator2", &DataSourceProduct);
  DBGrid2 = MakeGrid(TabSheetProd, "DBGrid2", &DataSourceProduct,
                     {{"NAME_PROD", "Вид продукції - унікальне ключове поле", 320},
                      {"QUON_PROD", "Річний випуск", 110},
                      {"SI_PROD", "од.вим.", 90}});
  v->addLayout(listBox(TabSheetProd, nullptr, DBNavigator2, DBGrid2), 1);
  BitBtn3 = MakeButton(TabSheetProd, "BitBtn3", "Сформувати заново", [this] { BitBtn3Click(); });
  v->addWidget(BitBtn3, 0, Qt::AlignRight);
}

// The upper half edits one equipment group through DataSourceEq, as a grid row and as separate
// fields. The lower half lists operating modes through DataSourceRegim. Both halves have a stretch
// of 1 and so share the spare height evenly.
void TFormPro::buildEquipmentTab() {
  TabSheet1 = rt::ui::make<QWidget>(nullptr, "TabSheet1");
  PageControl1->addTab(TabSheet1, qs("Опис груп обладнання"));
  auto* v = new QVBoxLayout(TabSheet1);
  auto* groups = new QHBoxLayout();
  DBNavigator3 = MakeNavigator(TabSheet1, "DBNavigator3", &DataSourceEq);
  DBGrid3 = MakeGrid(TabSheet1, "DBGrid3", &DataSourceEq, {{"EGP", "Назва групи обладнання", 260}});
  groups->addLayout(listBox(TabSheet1, "Опис груп обладнання", DBNavigator3, DBGrid3), 1);

  FieldForm group(TabSheet1, &DataSourceEq, "Eq");
  // These three edits are made ahead of their form rows so that the loop below can reach them;
  // they get their places in the rows that follow.
  auto* design = group.edit("PRPOW", 10);
  auto* actual = group.edit("FACTPOW", 10);
  auto* reserve = group.edit("RESPOW", 10);
  for (QWidget* w : {design, actual, reserve}) hint(w);
  // Two units are stored: POWUNIT sits beside the design power and POWUNIT2 beside the reserve.
  // The actual power has a row without a unit field.
  group.add("Проект.потужність", group.joined(design, "од.вим.", group.edit("POWUNIT", 10)));
  group.add("Факт. потужність", actual);
  group.add("Резерв. потуж-ть", group.joined(reserve, "од.вим.", group.edit("POWUNIT2", 10)));
  group.add("Термін вв. в екс.^", group.edit("TERMIN", 11));
  group.add("Н.строк амор.", group.edit("AMORT", 10));
  group.add("Дата ост.модерн.^", group.edit("LASTMOD", 11));
  auto* right = new QVBoxLayout();
  right->addSpacing(DBNavigator3->sizeHint().height());
  right->addLayout(group.grid());
  auto* note = rt::ui::makeLabel(TabSheet1, "LabelNoteXml",
                                 "Примітка. Якщо термін введення в експлуатацію не заповнено, він, нормативний строк "
                                 "амортизації та дата останньої модернізації не потрапляють до XML-документа.");
  note->setWordWrap(true);
  right->addWidget(note);
  right->addWidget(rt::ui::makeLabel(TabSheet1, "LabelOptional", "^ - допускається не заповнювати"));
  right->addStretch(1);
  groups->addLayout(right, 1);
  v->addLayout(groups, 1);

  DBNavigator4 = MakeNavigator(TabSheet1, "DBNavigator4", &DataSourceRegim);
  DBGrid4 = MakeGrid(TabSheet1, "DBGrid4", &DataSourceRegim,
                     {{"RTYPE", "Режим", 250},
                      {"DAYSPER", "Днів/період", 80},
                      {"STOPHOUR", "год. простою", 90},
                      {"WORKHOUR", "год. роботи", 90},
                      {"RDESC", "Опис", 200}});
  // The list offers the texts of the modes, while RTYPE stores their codes, so a picked text has
  // to be turned into a code on its way to the field. Index 0 is the RTYPE column; moving it in
  // the list above means changing the index here.
  for (const auto& m : kOperatingModes) DBGrid4->Columns()[0].PickList.push_back(m.text);
  // Columns() is changed in place, so the grid is told about it afterwards. The other grids whose
  // columns are adjusted here follow the same order.
  DBGrid4->columnsChanged();
  DBGrid4->setToolTip(qs("Днів/період, год. простою, год. роботи: натуральне число"));
  v->addLayout(listBox(TabSheet1, "Режим роботи обладнання", DBNavigator4, DBGrid4), 1);
  BitBtn2 = MakeButton(TabSheet1, "BitBtn2", "Сформувати заново", [this] { BitBtn2Click(); });
  v->addWidget(BitBtn2, 0, Qt::AlignRight);
}

void TFormPro::buildProductionTab() {
  TabSheetPro = rt::ui::make<QWidget>(nullptr, "TabSheetPro");
  PageControl1->addTab(TabSheetPro, qs("Виробництва та матеріальні баланси"));
  auto* v = new QVBoxLayout(TabSheetPro);

  // The branches with the current one's description, illustration and
  // equipment groups.
  auto* branches = new QHBoxLayout();
  DBNavigator5 = MakeNavigator(TabSheetPro, "DBNavigator5", &DataSourceInd);
  DBGrid5 = MakeGrid(TabSheetPro, "DBGrid5", &DataSourceInd,
                     {{"CODE_IND", "Код галузі", 76}, {"TYPE", "Тип вироб.процесу", 130}, {"NAME_IND", "Назва галузі", 190}});
  // Index 1 is the TYPE column. Unlike the operating modes, the process types are plain strings
  // without a separate code.
  DBGrid5->Columns()[1].PickList = kProcessTypes;
  DBGrid5->columnsChanged();
  auto* branchList = listBox(TabSheetPro, "Галузі", DBNavigator5, DBGrid5);
  ButtonInd = MakeButton(TabSheetPro, "ButtonInd", " / Вибрати з класифікатора ...", [this] { ButtonIndClick(); });
  // A hidden widget takes no room in a box layout, so the list keeps the full height while the
  // button is not shown.
  ButtonInd->hide();
  branchList->addWidget(ButtonInd, 0, Qt::AlignLeft);
  branches->addLayout(branchList, 3);

  auto* about = new QGridLayout();
  about->addWidget(rt::ui::makeLabel(TabSheetPro, "LabelDescr", "Опис тех процесів^"), 0, 0, 1, 3);
  Memo1 = rt::ui::make<QPlainTextEdit>(TabSheetPro, "Memo1");
  // The box is not bound to a data source as the neighbouring fields are: its text is moved by
  // code, and it starts disabled.
  Memo1->setEnabled(false);
  // textChanged is emitted for text set by code as well as for typed text, so Memo1Change also
  // runs while the box is being filled. The fillingMemo_ flag exists to tell the two cases apart.
  connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { RunAction([this] { Memo1Change(); }); });
  about->addWidget(Memo1, 1, 0, 1, 3);
  FieldForm illustration(TabSheetPro, &DataSourceInd, "Ind");
  about->addWidget(rt::ui::makeLabel(TabSheetPro, "LabelIllustr", "Назва іллюстрації^"), 2, 0, Qt::AlignRight);
  about->addWidget(illustration.edit("ILLUSTR"), 2, 1, 1, 2);
  about->addWidget(rt::ui::makeLabel(TabSheetPro, "LabelIllFile", "Файл^"), 3, 0, Qt::AlignRight);
  about->addWidget(illustration.edit("ILLFILE"), 3, 1);
  BitBtnBrowse = MakeButton(TabSheetPro, "BitBtnBrowse", "...", [this] { BitBtnBrowseClick(); });
  // The width is measured from four dots, one more than the caption has, plus 16 pixels. If a dot
  // is 4 pixels wide, the button gets 32.
  BitBtnBrowse->setFixedWidth(BitBtnBrowse->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
  about->addWidget(BitBtnBrowse, 3, 2);
  about->setColumnStretch(1, 1);
  // Row 1 holds the description, so it takes the spare height and the two illustration rows stay
  // one line tall.
  about->setRowStretch(1, 1);
  branches->addLayout(about, 3);

  DBNavigator8 = MakeNavigator(TabSheetPro, "DBNavigator8", &DataSourceIndEq);
  DBGrid8 = MakeGrid(TabSheetPro, "DBGrid8", &DataSourceIndEq, {{"EGP", "Групи обладнання", 180}});
  // The group is picked from the list, never typed.
  DBGrid8->Columns()[0].ButtonStyle = rt::ui::ColumnButton::Ellipsis;
  DBGrid8->columnsChanged();
  // A double click and the ellipsis button lead to the same picker, so a change in DBGrid8DblClick
  // affects both.
  DBGrid8->OnDblClick = [this](rt::ui::DBGrid&) { RunAction([this] { DBGrid8DblClick(); }); };
  DBGrid8->OnEditButtonClick = [this](rt::ui::DBGrid&, rt::ui::Column&) { DBGrid8DblClick(); };
  // The stretches 3, 3 and 2 divide the width between branches, description and groups: of 800
  // pixels, roughly 300, 300 and 200, as far as the minimum widths allow.
  branches->addLayout(listBox(TabSheetPro, nullptr, DBNavigator8, DBGrid8), 2);
  v->addLayout(branches, 1);

  // The productions with the current one's material balance.
  auto* productions = new QHBoxLayout();
  auto* left = new QVBoxLayout();
  DBNavigator6 = MakeNavigator(TabSheetPro, "DBNavigator6", &DataSourcePro);
  DBGrid6 = MakeGrid(TabSheetPro, "DBGrid6", &DataSourcePro,
                     {{"TCODE", "Код", 60}, {"TNAME", "Назва", 260}, {"_EQ", "Група обладнання", 0}, {"_IND", "Галузь", 180}});
  // The column is hidden rather than removed, so _IND keeps index 3.
  DBGrid6->Columns()[2].Visible = false;
  DBGrid6->columnsChanged();
  // The handler is told neither the grid nor the key, and the key passes on unchanged. It can only
  // note that something was typed, which is what typedFirstCode_ is for.
  DBGrid6->OnKeyPress = [this](rt::ui::DBGrid&, QString&) { DBGrid6KeyPress(); };
  left->addLayout(listBox(TabSheetPro, "Виробництва (технологічні процеси)", DBNavigator6, DBGrid6), 1);
  // The classifier's picker under the list, the mark of the best
  // technologies below it: each caption whole at the program's width.
  ButtonTechnol = MakeButton(TabSheetPro, "ButtonTechnol", " / Вибрати з класифікатора ...", [this] { ButtonTechnolClick(); });
  ButtonTechnol->hide();
  left->addWidget(ButtonTechnol, 0, Qt::AlignLeft);
  DBCheckBoxBest = new rt::ui::DBCheckBox(TabSheetPro, "DBCheckBoxBest", "Підлягає впровадженню кращих технологій");
  DBCheckBoxBest->SetDataSource(&DataSourcePro);
  DBCheckBoxBest->SetDataField("BEST");
  // BEST holds 1 when ticked and 0 when cleared, the reverse of the switches on the summary page.
  DBCheckBoxBest->ValueChecked = "1";
  DBCheckBoxBest->ValueUnchecked = "0";
  left->addWidget(DBCheckBoxBest, 0, Qt::AlignLeft);
  auto* note = rt::ui::makeLabel(TabSheetPro, "LabelNote",
                                 "Примітка. В діючій редакції XML-схем допускається лише 1 група обладнання на галузь "
                                 "(буде обрана перша по порядку для даної галузі).");
  note->setWordWrap(true);
  left->addWidget(note);
  productions->addLayout(left, 3);

  auto* balance = new QVBoxLayout();
  FieldForm process(TabSheetPro, &DataSourcePro, "Pro");
  // BALOPER and BALUNIT belong to the production row itself, through DataSourcePro, while the
  // materials in the grid below are rows of DataSourceBalance.
  process.wide("Мат. баланс тех. процесу^\n/ або окр. операції :", process.edit("BALOPER"));
  process.add("од.вим.", process.edit("BALUNIT", 10));
  balance->addLayout(process.grid());
  DBNavigator7 = MakeNavigator(TabSheetPro, "DBNavigator7", &DataSourceBalance);
  // Both quantity columns carry the same caption, so only their place tells them apart: each must
  // stay directly after its own material.
  DBGrid7 = MakeGrid(TabSheetPro, "DBGrid7", &DataSourceBalance,
                     {{"MATIN", "Матеріал на вході", 130},
                      {"QUANIN", "К-сть", 55},
                      {"MATOUT", "Матеріал на виході", 130},
                      {"QUANOUT", "К-сть", 55}});
  balance->addLayout(listBox(TabSheetPro, nullptr, DBNavigator7, DBGrid7), 1);
  productions->addLayout(balance, 2);
  v->addLayout(productions, 1);

  auto* buttons = new QHBoxLayout();
  BitBtn5 = MakeButton(TabSheetPro, "BitBtn5", "Експортувати до Калдор", [this] { BitBtn5Click(); });
  BitBtn1 = MakeButton(TabSheetPro, "BitBtn1", "Сформувати заново", [this] { BitBtn1Click(); });
  buttons->addWidget(BitBtn5);
  buttons->addStretch(1);
  buttons->addWidget(BitBtn1);
  v->addLayout(buttons);
}

}  // namespace prep
