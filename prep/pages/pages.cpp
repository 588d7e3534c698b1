#include "prep/pages/pages.h"

#include "prep/pages/f_com.h"
#include "prep/pages/f_geo.h"
#include "prep/pages/f_gnplan.h"
#include "prep/pages/f_intro.h"
#include "prep/pages/f_meteo.h"
#include "prep/pages/f_pro.h"
#include "prep/pages/f_title.h"
#include "prep/pages/f_vikpal.h"

namespace prep {

const std::vector<PageEntry>& ContentsPages() {
  using enum ContentsIcon;
  static const std::vector<PageEntry> pages = {
      PageOf<TFormIntro, &FormIntro>("TFormIntro", "Вступна частина", Document),
      PageOf<TFormPro, &FormPro>("TFormPro", "Виробництво", Grid),
      {"TFormMat", "Матеріали", Grid},
      PageOf<TFormVikPal, &FormVikPal>("TFormVikPal", "Паливо", Grid),
      PageOf<TFormGenPlan, &FormGenPlan>("TFormGenPlan", "Генеральний план", Document),
      PageOf<TFormGeo, &FormGeo>("TFormGeo", "Район", Document),
      PageOf<TFormMeteo, &FormMeteo>("TFormMeteo", "Метеоумови", Document),
      {"TFormSzz", "СЗЗ", Document},
      {"TFormSubst", "Речовини", Grid},
      {"TFormIstochn", "Джерела викидів", Grid},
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

const std::vector<FormEntry>& StartupForms() {
  static const std::vector<FormEntry> forms = {FormOf<TFormTitle, &FormTitle>("TFormTitle"),
                                               FormOf<TFormCom, &FormCom>("TFormCom")};
  return forms;
}

}  // namespace prep
