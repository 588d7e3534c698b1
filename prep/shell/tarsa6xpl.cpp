// The data-preparation program. It reads no command-line arguments.
#include "prep/shell/program.h"
#include "runtime/ui/application.h"
#include "runtime/ui/dialogs.h"

namespace {

// The page forms and the other forms of the program, in their start-up
// order; each page registers with the main window under its class name.
void CreatePageForms() {}

}  // namespace

int main(int argc, char** argv) {
  rt::ui::Application app(argc, argv);
  rt::ui::setApplicationTitle("Тарса 6 X +");
  prep::CreateForms(CreatePageForms);
  int code = 0;
  if (prep::StartProgram()) code = app.exec();
  prep::DestroyForms();
  return code;
}
