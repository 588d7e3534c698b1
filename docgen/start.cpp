/*
 * Creates, connects, starts and frees the forms and data modules of the document generator.
 * CreateForms makes the main window, then walks kStartupOrder and looks each class up by name for
 * its create function; DestroyForms walks the same list backwards. In between, StartProgram runs
 * the splash with Initialize as its routine, then the choice of a database. The modules reach each
 * other through global pointers, and LinkDataModules hands the engines what they need from TData.
 * CreateForms must therefore come before StartProgram.
 */
#include "docgen/start.h"

#include <QLinearGradient>
#include <QPainter>
#include <iterator>
#include <string_view>

#include "common/drivers.h"
#include "common/fileops.h"
#include "common/tablebuild.h"
#include "common/ui/application.h"
#include "docgen/dat.h"
#include "docgen/datrtf.h"
#include "docgen/datw.h"
#include "docgen/fcont.h"
#include "docgen/genrep_shell.h"
#include "docgen/genword.h"
#include "docgen/genword_chapters.h"
#include "docgen/main.h"
#include "docgen/settings.h"
#include "runtime/ini/ini.h"
#include "runtime/paths/paths.h"
#include "runtime/ui/dialogs.h"

namespace docgen {

using namespace rt::ui;

TFormStart* FormStart = nullptr;
TFormOpen* FormOpen = nullptr;
TFormAbout* FormAbout = nullptr;
TObjHazardDialog* ObjHazardDialog = nullptr;
TFormProgress* FormProgress = nullptr;

namespace {

using common::ui::FormEntry;
using common::ui::FormOf;

// The keys of TEMPLATE.INI [INFO] of the 23 table documents, in list order.
constexpr const char* kTemplateKeys[23] = {"title.xlt", "t2_1.xlt",  "t4_1.xlt",  "t4_2.xlt",  "t5_1.xlt", "t5_2.xlt",
                                           "t5_3.xlt",  "t6_1.xlt",  "t6_2.xlt",  "t6_3.xlt",  "t6_4.xlt", "t6_5.xlt",
                                           "t6_6.xlt",  "t7_1.xlt",  "t8_1.xlt",  "t9_1.xlt",  "t9_2.xlt", "t10_1.xlt",
                                           "t10_2.xlt", "t11_1.xlt", "t12_1.xlt", "t13_1.xlt", "t13_2.xlt"};

// Every form and data module in the order they are created at start-up, the
// main window first so that it is the main form.
constexpr const char* kStartupOrder[] = {"TMainForm", "TFormProgress", "TFormStart", "TData",
                                         "TFormOpen", "TFormSettings", "TFormAbout", "TObjHazardDialog",
                                         "TDataW",    "TDataRtf",      "TFormCont"};

// Forms written out in full take constructor arguments or, like TDataW, need wiring after they are
// made. Their destroy functions also reset the global pointer, since other code tests these
// pointers for null.
const FormEntry kOwnForms[] = {
    {"TFormProgress", [] { FormProgress = new TFormProgress("FormProgress", GeneratorProgressLayout()); },
     [] {
       delete FormProgress;
       FormProgress = nullptr;
     }},
    FormOf<TFormStart, &FormStart>("TFormStart"),
    FormOf<TData, &Data>("TData"),
    {"TFormOpen",
     [] {
       FormOpen = new TFormOpen(
           {.label = "Оберіть каталог з файлами бази даних об'єкта", .cancel = "Відмінити", .borderIcons = false});
     },
     [] {
       delete FormOpen;
       FormOpen = nullptr;
     }},
    FormOf<TFormSettings, &FormSettings>("TFormSettings"),
    {"TFormAbout", [] { FormAbout = new TFormAbout("ТАРСА 6"); },
     [] {
       delete FormAbout;
       FormAbout = nullptr;
     }},
    {"TObjHazardDialog", [] { ObjHazardDialog = new TObjHazardDialog("Тарса 6"); },
     [] {
       delete ObjHazardDialog;
       ObjHazardDialog = nullptr;
     }},
    {"TDataW",
     [] {
       DataW = new TDataW();
       DataWLink& link = DataW->Generator;
       // These getters read TData at the time of the call, so TDataW sees changed options without
       // being linked again, and gets an empty or zero value when TData is gone.
       link.DBPath = [] { return Data ? Data->DBPath : std::string(); };
       link.T92SMode = [] { return Data ? Data->T92SMode : 0; };
       link.T62proMode = [] { return Data ? Data->T62proMode : 0; };
       link.T12PerMode = [] { return Data ? Data->T12PerMode : 0; };
       link.T92NMode = [] { return Data ? Data->T92NMode : 0; };
       link.T13Group2TP = [] { return Data ? Data->T13Group2TP : 0; };
       // The result is a reference, so a temporary cannot serve as the fallback; the getter TDataW
       // came with is used instead. It is captured before the assignment replaces it.
       link.LastSourceName = [previous = link.LastSourceName]() -> std::string& {
         return Data ? Data->LastSourceName : previous();
       };
     },
     [] {
       delete DataW;
       DataW = nullptr;
     }},
    FormOf<TDataRtf, &DataRtf>("TDataRtf"),
    FormOf<TFormCont, &FormCont>("TFormCont"),
};

std::vector<FormEntry> gOthers;

// The program's own forms are searched first, so an entry in gOthers cannot replace one of them.
// Null means that nobody provides the class, and callers then skip its place.
const FormEntry* entryOf(std::string_view className) {
  for (const FormEntry& f : kOwnForms)
    if (className == f.className) return &f;
  for (const FormEntry& f : gOthers)
    if (className == f.className) return &f;
  return nullptr;
}

}  // namespace

// --- the splash ------------------------------------------------------------------

TFormStart::TFormStart() : SplashWindow("FormStart", Initialize) { SetClientSize(201, 201); }

// The coordinates are fixed for the 201 by 201 client area: the sheet runs from x 52 to 148, which
// centres it.
void TFormStart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, height());
  g.setColorAt(0, QColor(232, 242, 252));
  g.setColorAt(1, QColor(150, 190, 228));
  p.fillRect(rect(), g);
  // A sheet with lines of a table under the name.
  p.setPen(QColor(110, 130, 160));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(52, 104, 96, 70));
  for (int i = 1; i < 5; ++i) p.drawLine(QLineF(52, 104 + 14 * i, 148, 104 + 14 * i));
  p.drawLine(QLineF(84, 104, 84, 174));
  QFont f = font();
  f.setBold(true);
  f.setPixelSize(34);
  p.setFont(f);
  p.setPen(QColor(20, 60, 120));
  p.drawText(QRectF(0, 30, width(), 48), Qt::AlignCenter, qs("ТАРСА 6"));
  p.setPen(QColor(90, 120, 150));
  // Without this the white brush set for the sheet would fill the whole window. The frame is drawn
  // one pixel smaller because the outline would otherwise fall outside the right and bottom edges.
  p.setBrush(Qt::NoBrush);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

rt::ui::ProgressLayout GeneratorProgressLayout() {
  rt::ui::ProgressLayout layout;
  layout.caption = "Тарса 6";
  layout.header = "Формування вихідних документів";
  layout.waitText = std::string(rt::ui::kWaitTextGenerator);
  layout.infoLabel = true;
  layout.subInfoLabels = true;
  return layout;
}

// --- the start-up routine --------------------------------------------------------------

bool Initialize() {
  FormSettings->LoadSettings();
  // The tables this program creates take the code pages of the drivers as set.
  common::UseBdeDrivers();
  const std::string program = rt::os::programFolder();
  const rt::ini::IniFile templates(program + "Template\\TEMPLATE.INI");
  // The position in Descriptions is the item's number in the list: 0 to 22 come from the template
  // file, 23 and 24 are fixed texts. Clearing first keeps that true if the routine runs again.
  MainForm->Descriptions.clear();
  for (int i = 0; i < 23; ++i) {
    // A document without a key in the file gets a single blank, so the later descriptions do not
    // shift.
    MainForm->Descriptions.push_back(templates.ReadString("INFO", kTemplateKeys[i], " "));
    MainForm->SetDocEnabled(i, true);
  }
  MainForm->Descriptions.push_back(
      "Обґрунтовуючі матеріали для отримання дозволу на викиди забруднюючих речовин в атмосферне повітря "
      "стаціонарними джерелами");
  MainForm->Descriptions.push_back(
      "Дозвіл на викиди забруднюючих речовин в атмосферне повітря стаціонарними джерелами");
  MainForm->SetDocEnabled(23, true);
  MainForm->SetDocEnabled(24, true);

  // On failure the routine stops before DBPath is used for the recovery below, and false tells the
  // splash not to go on.
  if (!common::ui::ReadInstallation({"Файл KALDOR.INI не знайдений! \r\n"
                                     "Переконайтесь в правильності установки програми. \r\n"
                                     "Програма має бути встановлена в каталог KALDOR. ",
                                     "Файл KALDOR.INI завеликий (більше 1 МБ). \r\n"
                                     "Переконайтесь в правильності установки програми. "},
                                    Data->NSIPath, Data->DBPath))
    return false;
  // What a kill left of a table build in the database is finished or
  // undone before anything reads its tables.
  common::RecoverDatabaseBuilds(common::RealPath(Data->DBPath));
  // LinkDataModules passes over an empty name, so the RTF link takes this one at the first linking
  // after this point.
  MainForm->IniName = "T6.INI";
  return true;
}

// --- the program block -----------------------------------------------------------------

void CreateForms(std::vector<FormEntry> others) {
  // Kept beyond this call because DestroyForms looks the same entries up again to free them.
  gOthers = std::move(others);
  MainForm = new TMainForm();
  // TMainForm heads the list but has no entry among the own forms; it was made just above, as
  // later constructors use MainForm.
  for (const char* className : kStartupOrder)
    if (const FormEntry* f = entryOf(className)) f->create();
  // Has to follow the loop, since it passes on FormProgress, DataW and DataRtf, which are null
  // until then.
  LinkDataModules();
  // Items 23 and 24 of the generation run in RTF format.
  MainForm->Services.RtfBuildBases = MakeRtfBases;
  // Linking at the start of each run gives the RTF route the options as they stand now. Only
  // single members of Services are assigned, so those set by a form's constructor are kept.
  MainForm->Services.RtfBuildPermit = [] {
    LinkDataModules();
    if (DataRtf) DataRtf->BuildPermit();
  };
  MainForm->Services.RtfBuildApplication = [] {
    LinkDataModules();
    if (DataRtf) DataRtf->BuildApplication();
  };
}

// The exception handler, the services and the two shells go first, because they hold calls and
// pointers into the forms about to be freed. The reverse order frees users before what they use:
// the settings form, bound to members of TData, goes before TData. The main window goes last.
void DestroyForms() {
  common::ui::setExceptionHandler({});
  if (MainForm) MainForm->Services = {};
  genrepShell() = {};
  wordShell() = {};
  for (auto it = std::rbegin(kStartupOrder); it != std::rend(kStartupOrder); ++it)
    if (const FormEntry* f = entryOf(*it)) f->destroy();
  delete MainForm;
  MainForm = nullptr;
  gOthers.clear();
}

// The handler uses MainForm unchecked, so it is valid only between CreateForms and DestroyForms,
// which removes it.
bool StartProgram() {
  common::ui::setExceptionHandler([](const std::exception& e) { MainForm->AppException(e); });
  return common::ui::RunStartup(
      *FormStart, [] { return MainForm->OpenDatabase(); }, *FormOpen, *MainForm);
}

void MakeRtfBases() {
  LinkDataModules();
  if (DataRtf) DataRtf->BuildBases();
}

// Needs DataRtf to exist. Both documents are built from the one linking done here.
void MakeRtfPermitDocs() {
  LinkDataModules();
  DataRtf->BuildPermit();
  DataRtf->BuildApplication();
}

// The two shells mostly get functions that read TData when called, while the RTF link gets copies.
// If NumMode changes from 0 to 2, the Word route sees 2 at once, but the RTF link keeps 0 until
// this runs again. Repeated calls simply overwrite the earlier values, and data modules not yet
// made are passed over.
void LinkDataModules() {
  GenrepShell& shell = genrepShell();
  shell.DBPath = [] { return Data ? Data->DBPath : std::string(); };
  shell.Version = [] { return Data ? Data->Version : 0; };
  shell.T6Include = [] { return Data ? Data->T6Include : 0; };
  shell.FormProgress = FormProgress;
  // The Word route reads TData and shows the progress window; its runs are
  // the Word-route data module's entries.
  WordShell& word = wordShell();
  word.DBPath = [] { return Data ? Data->DBPath : std::string(); };
  word.ObjHazardClass = [] { return Data ? Data->ObjHazardClass : 0; };
  word.NumMode = [] { return Data ? Data->NumMode : 0; };
  word.FormProgress = FormProgress;
  if (DataW) InstallWordRoute(*DataW);
  if (DataRtf && Data) {
    RtfGeneratorLink& link = DataRtf->Generator;
    link.DBPath = Data->DBPath;
    link.NumMode = Data->NumMode;
    link.ObjHazardClass = Data->ObjHazardClass;
    link.TNMode = Data->TNMode;
    link.TNUMode = Data->TNUMode;
    link.T92SMode = Data->T92SMode;
    link.Delay = Data->Delay;
    link.Pack = Data->Pack;
    // Passed as an address, unlike the values around it, so a change of the flag during a run is
    // visible to the RTF route.
    link.Closing = &Data->Closing;
    link.Progress = FormProgress;
    if (MainForm && !MainForm->IniName.empty()) link.IniName = MainForm->IniName;
    link.SectionNumber = [](const std::string& code) { return FormCont ? FormCont->SectionNumber(code) : std::string(); };
  }
}

}  // namespace docgen
