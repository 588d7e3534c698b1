#include "prep/pages/pages.h"

#include "prep/emissions/f_ist.h"
#include "prep/emissions/f_vibrfill.h"
#include "prep/pages/f_intro.h"

namespace prep {

const std::vector<PageEntry>& ContentsPages() {
  using enum ContentsIcon;
  static const std::vector<PageEntry> pages = {
      PageOf<TFormIntro, &FormIntro>("TFormIntro", "Вступна частина", Document),
      {"TFormPro", "Виробництво", Grid},
      {"TFormMat", "Матеріали", Grid},
      {"TFormVikPal", "Паливо", Grid},
      {"TFormGenPlan", "Генеральний план", Document},
      {"TFormGeo", "Район", Document},
      {"TFormMeteo", "Метеоумови", Document},
      {"TFormSzz", "СЗЗ", Document},
      {"TFormSubst", "Речовини", Grid},
      PageOf<TFormIstochn, &FormIstochn>("TFormIstochn", "Джерела викидів", Grid),
      {"TFormIstVid", "Джерела виділення", Grid},
      {"TFormVibr", "Викиди", Grid},
      {"TFormPGO", "ГОУ", Grid},
      {"TFormZalp", "Залпові викиди", Grid},
      {"TFormEstimate", "Розрахунки розсіювання", Document},
      {"TFormKvart", "Потоки коштів", Grid},
      {"TFormZachNS", "Заходи", Grid},
      {"TFormCtrl", "Пропозиції, контроль", Grid},
      {"TFormundozvik", "Умови дозволу", Document},
      {"TFormResume", "Резюме", Document},
      {"TFormRef", "Інформація", Grid},
  };
  return pages;
}

const std::vector<FormEntry>& OtherForms() {
  static const std::vector<FormEntry> forms = {
      {"TFormVibrFill", CreateFormVibrFill, DestroyFormVibrFill},
  };
  return forms;
}

}  // namespace prep
