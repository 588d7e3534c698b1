#include "prep/shell/program.h"

#include <algorithm>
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

std::vector<FormEntry> gForms;
// The forms that the start-up order places itself; the others come last.
constexpr std::string_view kPlacedForms[] = {"TFormTitle", "TFormCom"};

bool placed(const FormEntry& f) {
  return std::find(std::begin(kPlacedForms), std::end(kPlacedForms), std::string_view(f.className)) !=
         std::end(kPlacedForms);
}

void createForm(const char* className) {
  for (const FormEntry& f : gForms)
    if (std::string_view(f.className) == className) f.create();
}

void destroyForm(const char* className) {
  for (const FormEntry& f : gForms)
    if (std::string_view(f.className) == className) f.destroy();
}

}  // namespace

void CreateForms(std::vector<PageEntry> pages, std::vector<FormEntry> forms) {
  gForms = std::move(forms);
  MainForm = new TMainForm(std::move(pages));
  createForm("TFormTitle");
  FormAbout = new TFormAbout();
  FormOpen = new TFormOpen();
  FormStart = new TFormStart([] {
    StartupSteps steps;
    steps.loadSettings = [] { FormSettings->LoadSettings(); };
    steps.applyCommands = [](const CommandStates& c) { MainForm->SetCommandStates(c); };
    steps.setDbIniName = [](const std::string& name) { MainForm->DbIniName = name; };
    return Initialize(*Data, steps);
  });
  Data = new TData();
  for (const PageEntry& e : MainForm->Contents())
    if (e.create) MainForm->RegisterPage(e.className, e.create());
  FormSelect = new TFormSelect();
  IndForm = new TIndForm();
  createForm("TFormCom");
  FormProgress = CreateFormProgress();
  FormSettings = new TFormSettings();
  FormInput = new TFormInput();
  TestForm = new TTestForm();
  FormZalpInput = new TFormZalpInput();
  FormFilter = new TFormFilter();
  FormFilterAdv = new TFormFilterAdv();
  FormZgdvFill = new TFormZgdvFill();
  for (const FormEntry& f : gForms)
    if (!placed(f)) f.create();
}

void DestroyForms() {
  setExceptionHandler({});
  if (MainForm) MainForm->ShowPage(nullptr);
  for (auto f = gForms.rbegin(); f != gForms.rend(); ++f)
    if (!placed(*f)) f->destroy();
  if (MainForm) MainForm->Services = {};
  delete FormZgdvFill;
  delete FormFilterAdv;
  delete FormFilter;
  delete FormZalpInput;
  delete TestForm;
  delete FormInput;
  delete FormSettings;
  delete FormProgress;
  destroyForm("TFormCom");
  delete IndForm;
  delete FormSelect;
  if (MainForm)
    for (const PageEntry& e : MainForm->Contents())
      if (e.destroy) {
        MainForm->RegisterPage(e.className, nullptr);
        e.destroy();
      }
  delete Data;
  delete FormStart;
  delete FormOpen;
  delete FormAbout;
  destroyForm("TFormTitle");
  delete MainForm;
  FormZgdvFill = nullptr;
  FormFilterAdv = nullptr;
  FormFilter = nullptr;
  FormZalpInput = nullptr;
  TestForm = nullptr;
  FormInput = nullptr;
  FormSettings = nullptr;
  FormProgress = nullptr;
  IndForm = nullptr;
  FormSelect = nullptr;
  Data = nullptr;
  FormStart = nullptr;
  FormOpen = nullptr;
  FormAbout = nullptr;
  MainForm = nullptr;
  gForms.clear();
}

bool StartProgram() {
  setExceptionHandler([](const std::exception& e) { MainForm->AppException(e); });
  FormStart->Show();
  PauseWithEvents(0);
  // Without a window system that activates the splash, the wait runs its
  // activation step itself.
  if (!FormStart->activated()) FormStart->RunActivation();
  while (FormStart->StartResult() != 1 && FormStart->StartResult() != 2) PauseWithEvents(100);
  FormStart->Close();
  if (FormStart->StartResult() != 1) return false;
  int result = 3;
  do {
    // An open that fails on an error is reported and the dialog shown again.
    result = 3;
    Guarded([&] { result = MainForm->OpenDatabase(); });
  } while (result == 3);
  if (result != 1 || FormOpen->ModalResult() != rt::ui::mrOk) return false;
  MainForm->Show();
  return true;
}

}  // namespace prep
