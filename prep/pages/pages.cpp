#include "prep/pages/pages.h"

#include "prep/emissions/f_vibrfill.h"
#include "prep/pages/f_intro.h"
#include "prep/shell/f_ind.h"
#include "prep/shell/f_main.h"
#include "prep/shell/f_select.h"

namespace prep {

void CreatePageForms() {
  FormIntro = new TFormIntro();
  if (MainForm) MainForm->RegisterPage("TFormIntro", FormIntro);
  FormSelect = new TFormSelect();
  CreateFormVibrFill(MainForm ? &MainForm->Services : nullptr);
  IndForm = new TIndForm();
}

void DestroyPageForms() {
  delete IndForm;
  DestroyFormVibrFill();
  delete FormSelect;
  delete FormIntro;
  IndForm = nullptr;
  FormSelect = nullptr;
  FormIntro = nullptr;
}

}  // namespace prep
