// The start-up of the document generator: every form and data module
// created once in the start-up order, the splash window and its start-up
// routine (settings, the documents' descriptions, the companion product's
// folders), the open-database dialog while it answers 3; the small dialogs
// (folder dialog, hazard-class prompt, progress window, About box).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/ui/folderdialog.h"
#include "common/ui/genshell.h"
#include "common/ui/hazard.h"
#include "common/ui/startup.h"
#include "runtime/ui/progress.h"

namespace docgen {

// The splash window: "ТАРСА 6" drawn on its 201 by 201 picture.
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

// The layout of the progress window: caption "Тарса 6", the top panel
// "Формування вихідних документів", "Зачекайте, будь-ласка...", LabelInfo
// above the bar and the two step labels below it.
rt::ui::ProgressLayout GeneratorProgressLayout();

// The start-up routine of the splash: true when the program may go on.
bool Initialize();

// A form or data module of another unit is made at its place in the
// start-up order by its entry (common::ui::FormEntry); a place whose entry
// nobody gives stays empty. The contents dialog `TFormCont` is one of the
// program's own forms: it sets the main window's services it answers when
// it is made.
using common::ui::FormEntry;

// Creates every form and data module once, in the start-up order (the main
// window first), `others` at their places.
void CreateForms(std::vector<FormEntry> others = {});
// Frees them again in the reverse order.
void DestroyForms();

// The handler, the splash and its wait, the open-database dialog while it
// answers 3. True when a folder was opened and the message loop is to run
// (the main window is shown then).
bool StartProgram();

// The RTF route's documents (TData.DocMode 0): item 23 of the generation
// run, the substantiation, and item 24, the permit and then its application.
// Each links the route to TData first; the run hides the progress window
// afterwards. CreateForms binds them to the main window's services.
void MakeRtfBases();
void MakeRtfPermitDocs();

// Points the engines at the generator's data module: the table engine's
// shell and the RTF route's link (the database folder, the caption mode);
// called again whenever they change.
void LinkDataModules();

}  // namespace docgen
