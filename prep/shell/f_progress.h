// The progress window of the data-preparation program.
#pragma once

#include "runtime/ui/progress.h"

namespace prep {

// Caption "Тарса 6 Х +", the bar from 0 to 100 under "Зачекайте, будь-ласка ...".
rt::ui::ProgressForm* CreateFormProgress();
extern rt::ui::ProgressForm* FormProgress;

}  // namespace prep
