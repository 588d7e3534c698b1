// The XML generator. It reads no command-line arguments.
#include "common/ui/application.h"
#include "runtime/ui/application.h"
#include "runtime/ui/dialogs.h"
#include "xmlgen/dat.h"
#include "xmlgen/run.h"
#include "xmlgen/start.h"

int main(int argc, char** argv) {
  rt::ui::Application app(argc, argv);
  rt::ui::loadQtTranslations();
  rt::ui::setApplicationTitle("ТАРСА XML");
  xmlgen::CreateForms();
  xmlgen::BindRun(*xmlgen::Data);
  int code = 0;
  // The message loop runs only after a folder was opened and if nothing has ended the program
  // since; otherwise the forms are still freed and the code stays 0.
  if (xmlgen::StartProgram() && !common::ui::Terminated()) code = app.exec();
  xmlgen::DestroyForms();
  return code;
}
