/*
 * Creates the progress window with its own caption and otherwise default layout, leaving
 * FormProgress unassigned.
 */
#include "prep/shell/f_progress.h"

namespace prep {

rt::ui::ProgressForm* FormProgress = nullptr;

rt::ui::ProgressForm* CreateFormProgress() {
  rt::ui::ProgressLayout layout;
  layout.caption = "Тарса 6 Х +";
  return new rt::ui::ProgressForm("FormProgress", layout);
}

}  // namespace prep
