#include "prep/shell/f_small.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "runtime/ui/dialogs.h"

namespace prep {

using namespace rt::ui;

TFormAbout* FormAbout = nullptr;
TFormFilter* FormFilter = nullptr;
TFormFilterAdv* FormFilterAdv = nullptr;
TFormZalpInput* FormZalpInput = nullptr;
TFormZgdvFill* FormZgdvFill = nullptr;
TFormInput* FormInput = nullptr;
TFormTitle* FormTitle = nullptr;
TFormCom* FormCom = nullptr;
TTestForm* TestForm = nullptr;

namespace {

QWidget* body(Form* form) {
  auto* w = new QWidget(form);
  form->client()->add(w, Align::Client);
  return w;
}

}  // namespace

TFormAbout::TFormAbout() : Form("FormAbout") {
  setCaption("Про програму");
  setBorderStyle(BorderStyle::Dialog);
  setPosition(FormPosition::ScreenCenter);
  auto* w = body(this);
  auto* v = new QVBoxLayout(w);
  LabelTitle = makeLabel(w, "LabelTitle", "ТАРСА 6 Х+ 1.08 (з комплексу ТАРСА 6 XML), оновлення від 16.10.16");
  LabelTitle->setAlignment(Qt::AlignCenter);
  v->addWidget(LabelTitle);
  ButtonOK = make<QPushButton>(w, "ButtonOK", qs("OK"));
  v->addWidget(ButtonOK, 0, Qt::AlignCenter);
  setButtonModalResult(ButtonOK, mrOk);
  setDefaultButton(ButtonOK);
  setCancelButton(ButtonOK);
}

TFormFilter::TFormFilter() : Form("FormFilter") {
  setCaption("Фільтр");
  setBorderStyle(BorderStyle::ToolWindow);
  setPosition(FormPosition::ScreenCenter);
  auto* w = body(this);
  auto* grid = new QGridLayout(w);
  struct Row {
    const char* label;
    const char* edit;
    const char* button;
    QLineEdit** editField;
    QPushButton** buttonField;
  } rows[] = {{"Джерело виділення", "EditVid", "Button2", &EditVid, &Button2},
              {"Джерело викиду", "EditVibr", "Button1", &EditVibr, &Button1},
              {"Вентсистема", "EditVS", "Button3", &EditVS, &Button3},
              {"Речовина", "EditSubst", "Button4", &EditSubst, &Button4}};
  int r = 0;
  for (const auto& row : rows) {
    auto* label = new QLabel(qs(row.label), w);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    *row.editField = make<QLineEdit>(w, row.edit);
    *row.buttonField = make<QPushButton>(w, row.button, qs("..."));
    (*row.buttonField)->setMaximumWidth(28);
    grid->addWidget(label, r, 0);
    grid->addWidget(*row.editField, r, 1);
    grid->addWidget(*row.buttonField, r, 2);
    ++r;
  }
  Button5 = make<QPushButton>(w, "Button5", qs("Прийняти"));
  grid->addWidget(Button5, r, 1);
  setButtonModalResult(Button5, mrOk);
}

namespace {

// The "Поле" column edits its text with a pick list of the page's captions.
class PickListDelegate : public QStyledItemDelegate {
 public:
  PickListDelegate(QObject* parent, const TFormFilterAdv* form) : QStyledItemDelegate(parent), form_(form) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    for (const auto& c : form_->fieldCaptions()) combo->addItem(qs(c));
    return combo;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    static_cast<QComboBox*>(editor)->setCurrentText(index.data().toString());
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    model->setData(index, static_cast<QComboBox*>(editor)->currentText());
  }

 private:
  const TFormFilterAdv* form_;
};

}  // namespace

TFormFilterAdv::TFormFilterAdv() : Form("FormFilterAdv") {
  setCaption("Фільтр");
  setBorderStyle(BorderStyle::ToolWindow);
  setPosition(FormPosition::ScreenCenter);
  setClientSize(460, 260);
  auto* top = new Panel(this, "Panel1");
  top->setBevel(Bevel::None);
  client()->add(top, Align::Top, 34);
  auto* topRow = new QHBoxLayout();
  auto* holder = new QWidget(top);
  holder->setLayout(topRow);
  top->layoutAlign()->add(holder, Align::Client);
  Button1 = make<QPushButton>(holder, "Button1", qs("Прийняти"));
  ButtonInsert = make<QToolButton>(holder, "ButtonInsert");
  ButtonInsert->setText(qs("+"));
  ButtonDelete = make<QToolButton>(holder, "ButtonDelete");
  ButtonDelete->setText(qs("−"));
  topRow->addWidget(Button1);
  topRow->addWidget(ButtonInsert);
  topRow->addWidget(ButtonDelete);
  topRow->addStretch(1);

  DBGrid = make<QTableWidget>(this, "DBGrid", 0, 2);
  DBGrid->setHorizontalHeaderLabels({qs("Поле"), qs("Обмеження")});
  DBGrid->horizontalHeader()->setStretchLastSection(true);
  DBGrid->setItemDelegateForColumn(0, new PickListDelegate(DBGrid, this));
  client()->add(DBGrid, Align::Client);

  connect(ButtonInsert, &QToolButton::clicked, this, [this] {
    int row = DBGrid->currentRow() < 0 ? DBGrid->rowCount() : DBGrid->currentRow();
    DBGrid->insertRow(row);
    DBGrid->setCurrentCell(row, 0);
  });
  connect(ButtonDelete, &QToolButton::clicked, this, [this] {
    if (DBGrid->currentRow() >= 0) DBGrid->removeRow(DBGrid->currentRow());
  });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  setDefaultButton(Button1);
}

void TFormFilterAdv::setFieldCaptions(const std::vector<std::string>& captions) { captions_ = captions; }

void TFormFilterAdv::Button1Click() {
  // A condition being typed is kept.
  // (moving off the current cell commits its editor).
  DBGrid->setCurrentIndex(QModelIndex());
  setModalResult(mrOk);
}

std::vector<std::pair<std::string, std::string>> TFormFilterAdv::conditions() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (int r = 0; r < DBGrid->rowCount(); ++r) {
    auto text = [&](int c) { return DBGrid->item(r, c) ? us(DBGrid->item(r, c)->text()) : std::string(); };
    if (!text(0).empty()) out.emplace_back(text(0), text(1));
  }
  return out;
}

TFormZalpInput::TFormZalpInput() : Form("FormZalpInput") {
  setCaption("Параметри для розрахунку");
  setBorderStyle(BorderStyle::ToolWindow);
  setPosition(FormPosition::ScreenCenter);
  auto* w = body(this);
  auto* f = new QFormLayout(w);
  EditTime = make<QLineEdit>(w, "EditTime");
  EditPeriod = make<QLineEdit>(w, "EditPeriod");
  EditKrat = make<QLineEdit>(w, "EditKrat");
  f->addRow(qs("Тривалість: "), EditTime);
  f->addRow(qs("Періодичність:"), EditPeriod);
  f->addRow(qs("Кратність:"), EditKrat);
  Button1 = make<QPushButton>(w, "Button1", qs("Прийняти"));
  f->addRow(Button1);
  setButtonModalResult(Button1, mrOk);
  setDefaultButton(Button1);
}

TFormZgdvFill::TFormZgdvFill() : Form("FormZgdvFill") {
  setCaption("Заповнення затверджених ГДВ (мг/м3)");
  setBorderStyle(BorderStyle::ToolWindow);
  setPosition(FormPosition::MainFormCenter);
  auto* w = body(this);
  auto* v = new QVBoxLayout(w);
  RadioGroupIst = new RadioGroup(w, "RadioGroupIst", "Тип джерел для заповнення");
  RadioGroupIst->setItems({"Основне (т.9.1)", "Інше (т.9.2)", "Всі"});
  RadioGroupIst->setItemIndex(0);
  RadioGroupVal = new RadioGroup(w, "RadioGroupVal", "Встановити ЗГДВ рівним:");
  RadioGroupVal->setItems({"Викиду (типово для т.9.1)", "Нормативу (типово для т.9.2)"});
  RadioGroupVal->setItemIndex(0);
  CheckBoxAll = make<QCheckBox>(w, "CheckBoxAll", qs("Застосувати для всіх записів"));
  CheckBoxNoZeros = make<QCheckBox>(w, "CheckBoxNoZeros", qs("Не присвоювати нулі"));
  v->addWidget(RadioGroupIst);
  v->addWidget(RadioGroupVal);
  v->addWidget(CheckBoxAll);
  v->addWidget(CheckBoxNoZeros);
  auto* row = new QHBoxLayout();
  ButtonFill = make<QPushButton>(w, "ButtonFill", qs("Заповнити"));
  ButtonCancel = make<QPushButton>(w, "ButtonCancel", qs("Відміна"));
  row->addStretch(1);
  row->addWidget(ButtonFill);
  row->addWidget(ButtonCancel);
  v->addLayout(row);
  setButtonModalResult(ButtonFill, mrOk);
  setButtonModalResult(ButtonCancel, mrCancel);
  setDefaultButton(ButtonFill);
  setCancelButton(ButtonCancel);
}

TFormInput::TFormInput() : Form("FormInput") {
  setBorderStyle(BorderStyle::Dialog);
  setPosition(FormPosition::ScreenCenter);
  auto* w = body(this);
  auto* v = new QVBoxLayout(w);
  Label1 = makeLabel(w, "Label1", "");
  EditData = make<QLineEdit>(w, "EditData");
  ButtonOK = make<QPushButton>(w, "ButtonOK", qs("ОК"));
  v->addWidget(Label1);
  v->addWidget(EditData);
  v->addWidget(ButtonOK, 0, Qt::AlignRight);
  setButtonModalResult(ButtonOK, mrOk);
  EditData->installEventFilter(this);
}

bool TFormInput::eventFilter(QObject* watched, QEvent* event) {
  // A line feed typed in the edit (Ctrl+Enter) presses the button.
  if (watched == EditData && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier)) {
      ButtonOK->click();
      return true;
    }
  }
  return Form::eventFilter(watched, event);
}

TFormTitle::TFormTitle() : Form("FormTitle") {
  auto* w = body(this);
  auto* v = new QVBoxLayout(w);
  BitBtnApply = make<QPushButton>(w, "BitBtnApply", qs("Зберегти"));
  v->addWidget(BitBtnApply);
}

TFormCom::TFormCom() : Form("FormCom") {}

TTestForm::TTestForm() : Form("TestForm") {}

}  // namespace prep
