#include "prep/pages/pages.h"

#include "prep/pages/f_intro.h"
#include "prep/kit/f_ind.h"
#include "prep/shell/f_main.h"
#include "prep/kit/f_select.h"

namespace prep {

void CreatePageForms() {
  FormIntro = new TFormIntro();
  if (MainForm) MainForm->RegisterPage("TFormIntro", FormIntro);
  FormSelect = new TFormSelect();
  IndForm = new TIndForm();
}

void DestroyPageForms() {
  delete IndForm;
  delete FormSelect;
  delete FormIntro;
  IndForm = nullptr;
  FormSelect = nullptr;
  FormIntro = nullptr;
}

}  // namespace prep
