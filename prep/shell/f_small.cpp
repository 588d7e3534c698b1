/*
 * Builds several small dialogs in code, with most of the work done in their constructors. Buttons
 * that merely close a dialog carry a modal result, and the entered values stay in the public
 * controls. The two filter forms do more: one fills its edits through a callback supplied from
 * outside, the other edits rows of an in-memory data set through a grid and must finish a pending
 * row before it closes. The input box also watches the keys of its edit.
 */
#include "prep/shell/f_small.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "common/version.h"
#include "prep/kit/application.h"
#include "runtime/ui/dialogs.h"

namespace prep {

using namespace rt::ui;

// The constructors below do not register themselves here; each pointer stays null until the
// creator of the form assigns it.
TFormAbout* FormAbout = nullptr;
TFormFilter* FormFilter = nullptr;
TFormFilterAdv* FormFilterAdv = nullptr;
TFormZalpInput* FormZalpInput = nullptr;
TFormZgdvFill* FormZgdvFill = nullptr;
TFormInput* FormInput = nullptr;
TTestForm* TestForm = nullptr;

namespace {

// Gives a form one plain widget that fills its client area, so the constructors can put an
// ordinary Qt layout on it instead of aligning each control.
QWidget* body(Form* form) {
  auto* w = new QWidget(form);
  form->client()->add(w, Align::Client);
  return w;
}

}  // namespace

TFormAbout::TFormAbout() : Form("FormAbout") {
  SetCaption("Про програму");
  SetBorderStyle(BorderStyle::Dialog);
  SetPosition(FormPosition::ScreenCenter);
  auto* w = body(this);
  auto* v = new QVBoxLayout(w);
  LabelTitle = makeLabel(w, "LabelTitle", common::kVersionText);
  LabelTitle->setAlignment(Qt::AlignCenter);
  v->addWidget(LabelTitle);
  ButtonOK = make<QPushButton>(w, "ButtonOK", qs("OK"));
  v->addWidget(ButtonOK, 0, Qt::AlignCenter);
  // The single button serves as both default and cancel button, so either way of dismissing the
  // box gives mrOk.
  SetButtonModalResult(ButtonOK, mrOk);
  SetDefaultButton(ButtonOK);
  SetCancelButton(ButtonOK);
}

// Builds the four filter rows from a table that holds the addresses of the member pointers, so one
// loop creates the controls and fills the fields. A new row needs its two members, a table entry,
// a connection and a click method.
TFormFilter::TFormFilter() : Form("FormFilter") {
  SetCaption("Фільтр");
  SetBorderStyle(BorderStyle::ToolWindow);
  SetPosition(FormPosition::ScreenCenter);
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
  // After the loop r is 4, the first free row below the four edits.
  Button5 = make<QPushButton>(w, "Button5", qs("Прийняти"));
  grid->addWidget(Button5, r, 1);
  SetButtonModalResult(Button5, mrOk);
  // The picker is outside code and may throw; Guarded wraps the whole click so the exception is
  // handled there rather than passing through Qt's signal dispatch.
  connect(Button1, &QPushButton::clicked, this, [this] { Guarded([this] { Button1Click(); }); });
  connect(Button2, &QPushButton::clicked, this, [this] { Guarded([this] { Button2Click(); }); });
  connect(Button3, &QPushButton::clicked, this, [this] { Guarded([this] { Button3Click(); }); });
  connect(Button4, &QPushButton::clicked, this, [this] { Guarded([this] { Button4Click(); }); });
}

namespace {

void pickInto(const std::function<std::optional<std::string>(int)>& pick, int button, QLineEdit* edit) {
  // Calling an empty std::function would throw, so a button does nothing until Pick is set. A
  // picker that returns no value leaves the edit as it was, while an empty string clears it.
  if (!pick) return;
  if (auto value = pick(button)) edit->setText(qs(*value));
}

}  // namespace

void TFormFilter::Button1Click() { pickInto(Pick, 1, EditVibr); }
void TFormFilter::Button2Click() { pickInto(Pick, 2, EditVid); }
void TFormFilter::Button3Click() { pickInto(Pick, 3, EditVS); }
void TFormFilter::Button4Click() { pickInto(Pick, 4, EditSubst); }

// Links the controls in a chain: the navigator and the grid share DataSource1, which points at DS.
// A row inserted or deleted with the navigator is therefore the same row the grid shows, and the
// conditions live only in memory.
TFormFilterAdv::TFormFilterAdv() : Form("FormFilterAdv") {
  SetCaption("Фільтр");
  SetBorderStyle(BorderStyle::ToolWindow);
  SetPosition(FormPosition::ScreenCenter);
  SetClientSize(460, 260);
  DS.Name = "DS";
  DS.AddField("FieldName", rt::data::FieldType::String, 100);
  DS.AddField("Constraint", rt::data::FieldType::String, 255);
  DS.CreateDataSet();
  DataSource1.SetDataSet(&DS);

  auto* top = new Panel(this, "Panel1");
  top->SetBevel(Bevel::None);
  client()->add(top, Align::Top, 34);
  Button1 = make<QPushButton>(top, "Button1", qs("Прийняти"));
  top->layoutAlign()->add(Button1, Align::Left, 100);
  DBNavigator1 = new DBNavigator(top, "DBNavigator1", nbInsert | nbDelete);
  DBNavigator1->SetDataSource(&DataSource1);
  top->layoutAlign()->add(DBNavigator1, Align::Left, 60);

  // The type is written with its namespace because the member named DBGrid hides it inside this
  // class.
  DBGrid = new rt::ui::DBGrid(this, "DBGrid");
  DBGrid->SetDataSource(&DataSource1);
  // This has to stay the first column, since setFieldCaptions and fieldCaptions reach it as
  // Columns()[0].
  DBGrid->addColumn("FieldName", "Поле", 180);
  rt::ui::Column& constraint = DBGrid->addColumn("Constraint", "Обмеження", 240);
  constraint.ButtonStyle = ColumnButton::Ellipsis;
  // The button style was changed after the column was added, so the grid is told once both columns
  // are complete.
  DBGrid->columnsChanged();
  client()->add(DBGrid, Align::Client);

  connect(Button1, &QPushButton::clicked, this, [this] { Guarded([this] { Button1Click(); }); });
  SetDefaultButton(Button1);
}

// Members are destroyed before the base class deletes its child widgets. Without these deletes the
// grid and the navigator would outlive DS and DataSource1 while still attached to them. Deleting a
// child by hand also removes it from its parent, so it is not deleted twice.
TFormFilterAdv::~TFormFilterAdv() {
  // The controls let go of the data source before it goes.
  delete DBGrid;
  delete DBNavigator1;
}

// Replaces the whole pick list; rows already in DS keep their FieldName even when the new list
// lacks it.
void TFormFilterAdv::setFieldCaptions(const std::vector<std::string>& captions) {
  DBGrid->Columns()[0].PickList = captions;
  DBGrid->columnsChanged();
}

// Returns a copy, so changing the result does not alter the grid's list.
std::vector<std::string> TFormFilterAdv::fieldCaptions() const {
  return const_cast<rt::ui::DBGrid*>(DBGrid)->Columns()[0].PickList;
}

void TFormFilterAdv::Button1Click() {
  // A condition being typed is kept.
  DBGrid->commitEditor();
  // The cell editor is committed first so that its text is part of the row being posted. Post is
  // skipped when no row is being edited or inserted. If it throws, the modal result is not set and
  // the dialog stays open with the row.
  if (DS.State() == rt::data::DataSetState::Edit || DS.State() == rt::data::DataSetState::Insert) DS.Post();
  SetModalResult(mrOk);
}

// The three values remain text exactly as typed; turning them into numbers is left to the code
// that reads the edits.
TFormZalpInput::TFormZalpInput() : Form("FormZalpInput") {
  SetCaption("Параметри для розрахунку");
  SetBorderStyle(BorderStyle::ToolWindow);
  SetPosition(FormPosition::ScreenCenter);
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
  SetButtonModalResult(Button1, mrOk);
  SetDefaultButton(Button1);
}

TFormZgdvFill::TFormZgdvFill() : Form("FormZgdvFill") {
  SetCaption("Заповнення затверджених ГДВ (мг/м3)");
  SetBorderStyle(BorderStyle::ToolWindow);
  SetPosition(FormPosition::MainFormCenter);
  auto* w = body(this);
  auto* v = new QVBoxLayout(w);
  RadioGroupIst = new RadioGroup(w, "RadioGroupIst", "Тип джерел для заповнення");
  // The item order is the meaning of ItemIndex: 0 main sources, 1 other sources, 2 all of them.
  // Inserting an item in between would shift the later choices.
  RadioGroupIst->SetItems({"Основне (т.9.1)", "Інше (т.9.2)", "Всі"});
  RadioGroupIst->SetItemIndex(0);
  RadioGroupVal = new RadioGroup(w, "RadioGroupVal", "Встановити ЗГДВ рівним:");
  RadioGroupVal->SetItems({"Викиду (типово для т.9.1)", "Нормативу (типово для т.9.2)"});
  // Together with item 0 above, this preselects the pair that the captions mark as typical for
  // table 9.1. Both check boxes start unchecked, as Qt creates them.
  RadioGroupVal->SetItemIndex(0);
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
  SetButtonModalResult(ButtonFill, mrOk);
  SetButtonModalResult(ButtonCancel, mrCancel);
  SetDefaultButton(ButtonFill);
  SetCancelButton(ButtonCancel);
}

// The caption and the label text are left empty here, for whoever shows the box to set.
TFormInput::TFormInput() : Form("FormInput") {
  SetBorderStyle(BorderStyle::Dialog);
  SetPosition(FormPosition::ScreenCenter);
  auto* w = body(this);
  auto* v = new QVBoxLayout(w);
  Label1 = makeLabel(w, "Label1", "");
  EditData = make<QLineEdit>(w, "EditData");
  ButtonOK = make<QPushButton>(w, "ButtonOK", qs("ОК"));
  v->addWidget(Label1);
  v->addWidget(EditData);
  v->addWidget(ButtonOK, 0, Qt::AlignRight);
  SetButtonModalResult(ButtonOK, mrOk);
  // The form sees the edit's key events before the edit does, which lets eventFilter intercept
  // them.
  EditData->installEventFilter(this);
}

bool TFormInput::eventFilter(QObject* watched, QEvent* event) {
  // A line feed typed in the edit (Ctrl+Enter) presses the button.
  if (watched == EditData && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Qt reports the main key as Key_Return and the keypad key as Key_Enter, so both are tested.
    // Without Ctrl the event goes on to the base class.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier)) {
      // Clicking the button takes the same path as a mouse click, including its modal result;
      // returning true then keeps the key from reaching the edit.
      ButtonOK->click();
      return true;
    }
  }
  return Form::eventFilter(watched, event);
}

TTestForm::TTestForm() : Form("TestForm") {}

}  // namespace prep
