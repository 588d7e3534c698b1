/*
 * Creates and frees the program's windows and data module, and runs its start-up. CreateForms
 * makes the main window and then the entries of kForms; DestroyForms walks the same list
 * backwards. StartProgram installs the exception handler and passes the splash, the folder dialog
 * and the main window to RunStartup, while Initialize, given to the splash, fills the settings,
 * descriptions and paths. These functions use the global form pointers without a null check, so
 * CreateForms has to come first.
 */
#include "xmlgen/start.h"

#include <QLinearGradient>
#include <QPainter>
#include <functional>
#include <iterator>
#include <string_view>

#include "common/drivers.h"
#include "common/fileops.h"
#include "common/tablebuild.h"
#include "common/ui/application.h"
#include "runtime/ini/ini.h"
#include "runtime/paths/paths.h"
#include "runtime/ui/dialogs.h"
#include "xmlgen/dat.h"
#include "xmlgen/generator.h"
#include "xmlgen/main.h"
#include "xmlgen/settings.h"

namespace xmlgen {

using namespace rt::ui;

TFormStart* FormStart = nullptr;
TFormOpen* FormOpen = nullptr;
TFormAbout* FormAbout = nullptr;
TObjHazardDialog* ObjHazardDialog = nullptr;
TFormProgress* FormProgress = nullptr;

namespace {

using common::ui::FormEntry;
using common::ui::FormOf;

// The keys of TEMPXML.INI [INFOXML], in the order of the document list.
constexpr const char* kDescriptionKeys[6] = {"invent.xml",  "oneTpAir.xml", "pod2.xml",
                                             "quarter.xml", "year.xml",     "bases.xml"};

// Every form and the data module in the order they are created at start-up
// (the main window first, so that it is the main form).
const FormEntry kForms[] = {
    {"TFormProgress", [] { FormProgress = new TFormProgress("FormProgress", GeneratorProgressLayout()); },
     [] {
       delete FormProgress;
       FormProgress = nullptr;
     }},
    FormOf<TFormStart, &FormStart>("TFormStart"),
    FormOf<TData, &Data>("TData"),
    {"TFormOpen",
     [] { FormOpen = new TFormOpen({.label = "Оберіть каталог с файлами бази даних об'єкта", .cancel = "Відмінити"}); },
     [] {
       delete FormOpen;
       FormOpen = nullptr;
     }},
    FormOf<TFormSettings, &FormSettings>("TFormSettings"),
    {"TFormAbout", [] { FormAbout = new TFormAbout("ТАРСА XML"); },
     [] {
       delete FormAbout;
       FormAbout = nullptr;
     }},
    {"TObjHazardDialog", [] { ObjHazardDialog = new TObjHazardDialog("Тарса XML"); },
     [] {
       delete ObjHazardDialog;
       ObjHazardDialog = nullptr;
     }},
};

}  // namespace

// --- the splash ------------------------------------------------------------------

TFormStart::TFormStart() : SplashWindow("FormStart", Initialize) { SetClientSize(201, 201); }

void TFormStart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The gradient runs from the top edge to the current height, so it fills the window at another
  // size too.
  QLinearGradient g(0, 0, 0, height());
  g.setColorAt(0, QColor(236, 248, 236));
  g.setColorAt(1, QColor(160, 206, 170));
  p.fillRect(rect(), g);
  // Angle brackets of a document's element under the name.
  QFont f = font();
  f.setBold(true);
  f.setPixelSize(30);
  p.setFont(f);
  p.setPen(QColor(20, 90, 50));
  p.drawText(QRectF(0, 26, width(), 44), Qt::AlignCenter, qs("ТАРСА"));
  p.drawText(QRectF(0, 66, width(), 44), Qt::AlignCenter, qs("XML"));
  // The painter keeps its own copy of the font, so the new size takes effect only with another
  // setFont.
  f.setPixelSize(40);
  p.setFont(f);
  p.setPen(QColor(60, 130, 90));
  p.drawText(QRectF(0, 116, width(), 60), Qt::AlignCenter, qs("</>"));
  p.setPen(QColor(90, 130, 100));
  p.setBrush(Qt::NoBrush);
  // An outline drawn by drawRect reaches one pixel beyond the rectangle's width and height;
  // without the adjustment the right and bottom edges would fall outside the window.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

rt::ui::ProgressLayout GeneratorProgressLayout() {
  rt::ui::ProgressLayout layout;
  layout.caption = "Тарса XML";
  layout.header = "Формування вихідних документів";
  layout.infoLabel = true;
  return layout;
}

// --- the start-up routine --------------------------------------------------------------

bool Initialize() {
  // Loaded here because a run reads the options from Data even if the settings dialog is not
  // opened.
  FormSettings->LoadSettings();
  // The tables this program creates take the code pages of the drivers as set.
  common::UseBdeDrivers();
  const std::string program = rt::os::programFolder();
  const rt::ini::IniFile descriptions(program + "Tempxml\\TEMPXML.INI");
  // Emptied first, so a repeated call does not append a second set. A missing key gives a single
  // space, which keeps the later descriptions at their list positions.
  MainForm->Descriptions.clear();
  for (const char* key : kDescriptionKeys)
    MainForm->Descriptions.push_back(descriptions.ReadString("INFOXML", key, " "));
  // Documents 0 to 4 are switched off and 5 is left on, the position of bases.xml in
  // kDescriptionKeys.
  for (int i = 0; i < 5; ++i) MainForm->SetDocEnabled(i, false);
  MainForm->SetDocEnabled(5, true);

  // A false result ends the routine before the recovery, which needs DBPath.
  if (!common::ui::ReadInstallation({"Файл KALDOR.INI не знайдено! \r\n"
                                     "Переконайтеся в правильності установки програми. \r\n"
                                     "Програма має бути встановлена в каталог KALDOR. ",
                                     "Файл KALDOR.INI завеликий (більше 1 МБ). \r\n"
                                     "Переконайтеся в правильності установки програми. "},
                                    Data->NSIPath, Data->DBPath))
    return false;
  // What a kill left of a table build in the database is finished or
  // undone before anything reads its tables.
  common::RecoverDatabaseBuilds(common::RealPath(Data->DBPath));
  MainForm->IniName = "T6.INI";
  return true;
}

// --- the program block -----------------------------------------------------------------

void CreateForms() {
  MainForm = new TMainForm();
  for (const FormEntry& f : kForms) f.create();
}

void DestroyForms() {
  // The handler uses MainForm, so it is removed before the forms go. The generator seam is emptied
  // next, while the objects still exist.
  common::ui::setExceptionHandler({});
  Generator = GeneratorSeam{};
  // Going backwards frees the settings form before the data module whose fields it is bound to.
  for (auto it = std::rbegin(kForms); it != std::rend(kForms); ++it) it->destroy();
  delete MainForm;
  MainForm = nullptr;
}

bool StartProgram() {
  // The handler captures nothing and looks up MainForm when an exception arrives.
  common::ui::setExceptionHandler([](const std::exception& e) { MainForm->AppException(e); });
  return common::ui::RunStartup(
      *FormStart, [] { return MainForm->OpenDatabase(); }, *FormOpen, *MainForm);
}

}  // namespace xmlgen
