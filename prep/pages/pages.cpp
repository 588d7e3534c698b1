/*
 * Ties the form classes of the page libraries to two ordered lists and holds no page logic of its
 * own. One list serves the contents, with a caption and a kind of icon for each page; the other
 * names the further forms made at start-up. Both are built at the first call of their function and
 * handed out by const reference afterwards, so callers share one copy. The order of the entries
 * carries meaning in both.
 */
#include "prep/pages/pages.h"

#include "prep/control/f_check.h"
#include "prep/control/f_ctrl.h"
#include "prep/control/f_tnorm.h"
#include "prep/emissions/f_ist.h"
#include "prep/emissions/f_istvid.h"
#include "prep/emissions/f_pgo.h"
#include "prep/emissions/f_vibr.h"
#include "prep/emissions/f_vibrfill.h"
#include "prep/emissions/f_zalp.h"
#include "prep/pages/f_com.h"
#include "prep/pages/f_estimate.h"
#include "prep/pages/f_geo.h"
#include "prep/pages/f_gnplan.h"
#include "prep/pages/f_intro.h"
#include "prep/pages/f_kvart.h"
#include "prep/pages/f_mat.h"
#include "prep/pages/f_memoum.h"
#include "prep/pages/f_meteo.h"
#include "prep/pages/f_pro.h"
#include "prep/pages/f_ref.h"
#include "prep/pages/f_resume.h"
#include "prep/pages/f_selumov.h"
#include "prep/pages/f_subexcl.h"
#include "prep/pages/f_subst.h"
#include "prep/pages/f_substances.h"
#include "prep/pages/f_szz.h"
#include "prep/pages/f_title.h"
#include "prep/pages/f_undozvik.h"
#include "prep/pages/f_vikpal.h"
#include "prep/pages/f_zachns.h"
#include "prep/shell/f_main.h"

namespace prep {

// An entry pairs a form class with the global pointer of that form. The class name is repeated as
// plain text, which the compiler does not check against the class, so renaming a class means
// changing the text by hand, with its exact case, as in "TFormundozvik".
const std::vector<PageEntry>& ContentsPages() {
  using enum ContentsIcon;
  static const std::vector<PageEntry> pages = {
      PageOf<TFormIntro, &FormIntro>("TFormIntro", "Вступна частина", Document),
      PageOf<TFormPro, &FormPro>("TFormPro", "Виробництво", Grid),
      PageOf<TFormMat, &FormMat>("TFormMat", "Матеріали", Grid),
      PageOf<TFormVikPal, &FormVikPal>("TFormVikPal", "Паливо", Grid),
      PageOf<TFormGenPlan, &FormGenPlan>("TFormGenPlan", "Генеральний план", Document),
      PageOf<TFormGeo, &FormGeo>("TFormGeo", "Район", Document),
      PageOf<TFormMeteo, &FormMeteo>("TFormMeteo", "Метеоумови", Document),
      PageOf<TFormSzz, &FormSzz>("TFormSzz", "СЗЗ", Document),
      PageOf<TFormSubst, &FormSubst>("TFormSubst", "Речовини", Grid),
      PageOf<TFormIstochn, &FormIstochn>("TFormIstochn", "Джерела викидів", Grid),
      PageOf<TFormIstVid, &FormIstVid>("TFormIstVid", "Джерела виділення", Grid),
      PageOf<TFormVibr, &FormVibr>("TFormVibr", "Викиди", Grid),
      PageOf<TFormPGO, &FormPGO>("TFormPGO", "ГОУ", Grid),
      PageOf<TFormZalp, &FormZalp>("TFormZalp", "Залпові викиди", Grid),
      PageOf<TFormEstimate, &FormEstimate>("TFormEstimate", "Розрахунки розсіювання", Document),
      PageOf<TFormKvart, &FormKvart>("TFormKvart", "Потоки коштів", Grid),
      PageOf<TFormZachNS, &FormZachNS>("TFormZachNS", "Заходи", Grid),
      PageOf<TFormCtrl, &FormCtrl>("TFormCtrl", "Пропозиції, контроль", Grid),
      PageOf<TFormundozvik, &Formundozvik>("TFormundozvik", "Умови дозволу", Document),
      PageOf<TFormResume, &FormResume>("TFormResume", "Резюме", Document),
      PageOf<TFormRef, &FormRef>("TFormRef", "Інформація", Grid),
  };
  return pages;
}

// The entries in braces are for forms whose create functions take the main window's Services.
// Their lambdas read MainForm when they are run, not when the list is built: the list may be
// fetched before the main window exists, but these entries may be run only once MainForm is set.
// CreateFormSubExcl is handed Services itself, the other four its address.
const std::vector<FormEntry>& StartupForms() {
  static const std::vector<FormEntry> forms = {
      FormOf<TFormTitle, &FormTitle>("TFormTitle"),
      {"TFormAnalizPK", [] { CreateCashFlowForms(&MainForm->Services); }, DestroyCashFlowForms},
      FormOf<TFormCom, &FormCom>("TFormCom"),
      FormOf<TFormSelUmov, &FormSelUmov>("TFormSelUmov"),
      FormOf<TFormMemoUm, &FormMemoUm>("TFormMemoUm"),
      {"TFormCheck", [] { CreateFormCheck(&MainForm->Services); }, DestroyFormCheck},
      {"TFormVibrFill", [] { CreateFormVibrFill(&MainForm->Services); }, DestroyFormVibrFill},
      {"TFormSubExcl", [] { CreateFormSubExcl(MainForm->Services); }, DestroyFormSubExcl},
      {"TFormSubstances", [] { CreateFormSubstances(&MainForm->Services); }, DestroyFormSubstances},
      FormOf<TFormTNorm, &FormTNorm>("TFormTNorm"),
  };
  return forms;
}

}  // namespace prep
