#include "prep/shell/program.h"

#include <iterator>
#include <string_view>

#include "prep/kit/application.h"
#include "prep/kit/dat.h"
#include "prep/kit/f_ind.h"
#include "prep/kit/f_select.h"
#include "prep/shell/f_main.h"
#include "prep/shell/f_open.h"
#include "prep/shell/f_progress.h"
#include "prep/shell/f_settings.h"
#include "prep/shell/f_small.h"
#include "prep/shell/f_start.h"
#include "prep/shell/startup.h"
#include "runtime/ui/dialogs.h"

namespace prep {

namespace {

// Every form and data module of the program in the order they are created
// at start-up, the main window first so that it is the main form. A class
// whose form is not built is passed over.
constexpr const char* kStartupOrder[] = {
    "TMainForm",     "TFormTitle",     "TFormAbout",     "TFormOpen",     "TFormStart",      "TData",
    "TFormIntro",    "TFormPro",       "TFormVikPal",    "TFormGenPlan",  "TFormGeo",        "TFormMeteo",
    "TFormAnalizPK", "TFormundozvik",  "TFormSubst",     "TFormSzz",      "TFormEstimate",   "TFormZachNS",
    "TFormKvart",    "TFormMat",       "TFormRef",       "TFormSelect",   "TFormResume",     "TFormCom",
    "TFormProgress", "TFormSettings",  "TFormIstochn",   "TFormInput",    "TFormCheck",      "TTestForm",
    "TFormVibr",     "TFormIstVid",    "TFormPGO",       "TFormZalp",     "TFormSelUmov",    "TFormZalpInput",
    "TFormMemoUm",   "TFormVibrFill",  "TFormVib_Vir2",  "TIndForm",      "TFormCtrl",       "TFormSubExcl",
    "TFormFilter",   "TFormFilterAdv", "TFormTNorm",     "TFormSubstances", "TFormZgdvFill"};

bool initialize() {
  StartupSteps steps;
  steps.loadSettings = [] { FormSettings->LoadSettings(); };
  steps.applyCommands = [](const CommandStates& c) { MainForm->SetCommandStates(c); };
  steps.setDbIniName = [](const std::string& name) { MainForm->DbIniName = name; };
  return Initialize(*Data, steps);
}

// The shell's own forms and the data module.
const FormEntry kShellForms[] = {
    FormOf<TFormAbout, &FormAbout>("TFormAbout"),
    FormOf<TFormOpen, &FormOpen>("TFormOpen"),
    {"TFormStart", [] { FormStart = new TFormStart(initialize); },
     [] {
       delete FormStart;
       FormStart = nullptr;
     }},
    FormOf<TData, &Data>("TData"),
    FormOf<TFormSelect, &FormSelect>("TFormSelect"),
    {"TFormProgress", [] { FormProgress = CreateFormProgress(); },
     [] {
       delete FormProgress;
       FormProgress = nullptr;
     }},
    FormOf<TFormSettings, &FormSettings>("TFormSettings"),
    FormOf<TFormInput, &FormInput>("TFormInput"),
    FormOf<TTestForm, &TestForm>("TTestForm"),
    FormOf<TFormZalpInput, &FormZalpInput>("TFormZalpInput"),
    FormOf<TIndForm, &IndForm>("TIndForm"),
    FormOf<TFormFilter, &FormFilter>("TFormFilter"),
    FormOf<TFormFilterAdv, &FormFilterAdv>("TFormFilterAdv"),
    FormOf<TFormZgdvFill, &FormZgdvFill>("TFormZgdvFill"),
};

std::vector<FormEntry> gForms;  // the pages' other forms

// The form of a class: a page of the contents list (registered with the
// main window by its class name), a form of the shell or one of the pages'
// other forms.
void createForm(std::string_view className) {
  for (const PageEntry& e : MainForm->Contents())
    if (e.create && className == e.className) return MainForm->RegisterPage(e.className, e.create());
  for (const FormEntry& f : kShellForms)
    if (className == f.className) return f.create();
  for (const FormEntry& f : gForms)
    if (className == f.className) return f.create();
}

void destroyForm(std::string_view className) {
  for (const PageEntry& e : MainForm->Contents())
    if (e.destroy && className == e.className) {
      MainForm->RegisterPage(e.className, nullptr);
      return e.destroy();
    }
  for (const FormEntry& f : kShellForms)
    if (className == f.className) return f.destroy();
  for (const FormEntry& f : gForms)
    if (className == f.className) return f.destroy();
}

}  // namespace

void CreateForms(std::vector<PageEntry> pages, std::vector<FormEntry> forms) {
  gForms = std::move(forms);
  MainForm = new TMainForm(std::move(pages));
  for (const char* className : kStartupOrder)
    if (std::string_view(className) != "TMainForm") createForm(className);
}

void DestroyForms() {
  setExceptionHandler({});
  if (MainForm) {
    MainForm->ShowPage(nullptr);
    MainForm->Services = {};  // the hooks reach no form that is being freed
    for (auto it = std::rbegin(kStartupOrder); it != std::rend(kStartupOrder); ++it)
      if (std::string_view(*it) != "TMainForm") destroyForm(*it);
  }
  delete MainForm;
  MainForm = nullptr;
  gForms.clear();
}

bool StartProgram() {
  setExceptionHandler([](const std::exception& e) { MainForm->AppException(e); });
  return common::ui::RunStartup(*FormStart, [] { return MainForm->OpenDatabase(); }, *FormOpen, *MainForm);
}

}  // namespace prep
