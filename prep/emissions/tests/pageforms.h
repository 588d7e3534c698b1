// The shared forms that the emission pages use, made for one test and freed
// after it: the rules form (the one fill engine), the progress window, the
// field/constraint filter dialog and the pick dialog, over a program folder
// with the default fill rules.
#pragma once

#include "prep/emissions/f_vibrfill.h"
#include "prep/emissions/filltable.h"
#include "prep/kit/f_select.h"
#include "prep/kit/testing/fixture.h"
#include "prep/shell/f_progress.h"
#include "prep/shell/f_small.h"
#include "runtime/text/format.h"
#include "runtime/ui/testing/harness.h"

namespace prep::testing {

class EmissionForms {
 public:
  explicit EmissionForms(const Installation& inst) {
    rt::ui::testing::app();
    rt::text::setFormatSettings({});
    EnsureRulesTable(inst.program);
    makeDirs(inst.program + "EmptyDbf");
    CreateFormVibrFill(nullptr);
    FormProgress = CreateFormProgress();
    FormFilterAdv = new TFormFilterAdv();
    FormSelect = new TFormSelect();
  }
  ~EmissionForms() {
    delete FormSelect;
    delete FormFilterAdv;
    delete FormProgress;
    FormSelect = nullptr;
    FormFilterAdv = nullptr;
    FormProgress = nullptr;
    DestroyFormVibrFill();
  }
  EmissionForms(const EmissionForms&) = delete;
  EmissionForms& operator=(const EmissionForms&) = delete;
};

}  // namespace prep::testing
