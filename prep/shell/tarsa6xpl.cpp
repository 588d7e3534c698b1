// The data-preparation program. It reads no command-line arguments.
#include "prep/pages/pages.h"
#include "prep/shell/program.h"
#include "runtime/ui/application.h"
#include "runtime/ui/dialogs.h"

int main(int argc, char** argv) {
  rt::ui::Application app(argc, argv);
  rt::ui::loadQtTranslations();
  rt::ui::setApplicationTitle("Тарса 6 X +");
  // Widgets need a live Qt application, so the forms are made after app and freed before it goes
  // out of scope.
  prep::CreateForms(prep::ContentsPages(), prep::StartupForms());
  int code = 0;
  if (prep::StartProgram()) code = app.exec();
  prep::DestroyForms();
  return code;
}
