/*
 * Asks for the object's hazard class in a modal prompt that has no cancel path. FormCloseQuery
 * refuses to close while the modal result is unset, so AskClass can ignore what ShowModal returns
 * and read the radio group directly.
 */
#include "common/ui/hazard.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "runtime/ui/dialogs.h"

namespace common::ui {

using namespace rt::ui;

TObjHazardDialog::TObjHazardDialog(std::string_view caption) : Form("ObjHazardDialog") {
  SetCaption(caption);
  SetBorderStyle(BorderStyle::Dialog);
  SetBorderIcons(false);
  SetPosition(FormPosition::ScreenCenter);

  auto* body = new QWidget(this);
  client()->add(body, Align::Client);
  auto* v = new QVBoxLayout(body);
  rgObjHazClass = new RadioGroup(body, "rgObjHazClass", "Оберіть клас для об'єкта");
  rgObjHazClass->SetItems({"1", "2", "3"}, 3);
  // Preselecting the first item means that pressing the button at once gives class 1 and not 0.
  rgObjHazClass->SetItemIndex(0);
  v->addWidget(rgObjHazClass);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  Button1 = make<QPushButton>(body, "Button1", qs("Вибрати"));
  buttons->addWidget(Button1);
  buttons->addStretch(1);
  v->addLayout(buttons);
  SetButtonModalResult(Button1, mrOk);
  SetDefaultButton(Button1);
}

int TObjHazardDialog::AskClass() {
  ShowModal();
  // Items count from 0 and classes from 1: the third item, index 2, gives 3.
  return rgObjHazClass->ItemIndex() + 1;
}

// Only the button closes the prompt (it sets the modal result first).
bool TObjHazardDialog::FormCloseQuery() { return ModalResult() != mrNone; }

}  // namespace common::ui
