// The start-up of the XML generator: every form and the data module created
// once in the start-up order, the splash window and its start-up routine
// (settings, the documents' descriptions, the companion product's folders),
// the open-database dialog while it answers 3; the small dialogs (folder
// dialog, hazard-class prompt, progress window, About box).
#pragma once

#include "common/ui/folderdialog.h"
#include "common/ui/genshell.h"
#include "common/ui/hazard.h"
#include "common/ui/startup.h"
#include "runtime/ui/progress.h"

namespace xmlgen {

// The splash window: "ТАРСА XML" drawn on its picture.
class TFormStart : public common::ui::SplashWindow {
  Q_OBJECT

 public:
  TFormStart();

 protected:
  void paintEvent(QPaintEvent* event) override;
};

using TFormAbout = common::ui::AboutForm;
using TFormOpen = common::ui::FolderDialog;
using TObjHazardDialog = common::ui::TObjHazardDialog;
using TFormProgress = rt::ui::ProgressForm;

extern TFormStart* FormStart;
extern TFormOpen* FormOpen;
extern TFormAbout* FormAbout;
extern TObjHazardDialog* ObjHazardDialog;
extern TFormProgress* FormProgress;

// The layout of the progress window: caption "Тарса XML", the top panel
// "Формування вихідних документів", "Зачекайте, будь-ласка ...", LabelInfo
// above the bar.
rt::ui::ProgressLayout GeneratorProgressLayout();

// The start-up routine of the splash: true when the program may go on.
bool Initialize();

// Creates every form and the data module once, in the start-up order (the
// main window first), and frees them again in the reverse order.
void CreateForms();
void DestroyForms();

// The handler, the splash and its wait, the open-database dialog while it
// answers 3. True when a folder was opened and the message loop is to run
// (the main window is shown then).
bool StartProgram();

}  // namespace xmlgen
