#include "prep/shell/program.h"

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
// The other forms made by CreateForms, freed by DestroyForms.
std::vector<FormEntry>& otherForms() {
  static std::vector<FormEntry> forms;
  return forms;
}
}  // namespace

void CreateForms(std::vector<PageEntry> pages, std::vector<FormEntry> others) {
  MainForm = new TMainForm(std::move(pages));
  FormTitle = new TFormTitle();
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
  FormCom = new TFormCom();
  FormProgress = CreateFormProgress();
  FormSettings = new TFormSettings();
  FormInput = new TFormInput();
  TestForm = new TTestForm();
  FormZalpInput = new TFormZalpInput();
  FormFilter = new TFormFilter();
  FormFilterAdv = new TFormFilterAdv();
  FormZgdvFill = new TFormZgdvFill();
  otherForms() = std::move(others);
  for (const FormEntry& f : otherForms()) f.create(&MainForm->Services);
}

void DestroyForms() {
  setExceptionHandler({});
  if (MainForm) MainForm->ShowPage(nullptr);
  for (auto f = otherForms().rbegin(); f != otherForms().rend(); ++f) f->destroy();
  otherForms().clear();
  delete FormZgdvFill;
  delete FormFilterAdv;
  delete FormFilter;
  delete FormZalpInput;
  delete TestForm;
  delete FormInput;
  delete FormSettings;
  delete FormProgress;
  delete FormCom;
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
  delete FormTitle;
  delete MainForm;
  FormZgdvFill = nullptr;
  FormFilterAdv = nullptr;
  FormFilter = nullptr;
  FormZalpInput = nullptr;
  TestForm = nullptr;
  FormInput = nullptr;
  FormSettings = nullptr;
  FormProgress = nullptr;
  FormCom = nullptr;
  IndForm = nullptr;
  FormSelect = nullptr;
  Data = nullptr;
  FormStart = nullptr;
  FormOpen = nullptr;
  FormAbout = nullptr;
  FormTitle = nullptr;
  MainForm = nullptr;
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
