// The document generator. It reads no command-line arguments.
#include "common/ui/application.h"
#include "docgen/start.h"
#include "runtime/ui/application.h"
#include "runtime/ui/dialogs.h"

// Creates the forms, enters the event loop only if startup allows it, and destroys the forms
// either way.
int main(int argc, char** argv) {
  rt::ui::Application app(argc, argv);
  rt::ui::loadQtTranslations();
  rt::ui::setApplicationTitle("ТАРСА 6");
  docgen::CreateForms();
  int code = 0;
  // Without the loop, the exit code stays 0.
  if (docgen::StartProgram() && !common::ui::Terminated()) code = app.exec();
  docgen::DestroyForms();
  return code;
}
