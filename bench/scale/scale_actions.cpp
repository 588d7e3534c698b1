// The data-preparation program's actions on a scaled database, driven
// headless as the page tests drive the pages, each timed on its own:
//   scale_actions PROGRAM_FOLDER DATABASE WORK_FOLDER [ACTION...]
// PROGRAM_FOLDER is a program folder of the build (demo-run); DATABASE a
// database folder without DOZVIL tables (scale_demo makes them). The work
// folder becomes a program folder of its own: the program's files linked or
// copied from PROGRAM_FOLDER, DATA/DEMO a copy of DATABASE, KALDOR.INI
// naming it. Its first open builds the DOZVIL tables; the actions named (all
// when none are) then run in this order on the page where the user runs
// them:
//   open     the first open of the database (always run)
//   page     the emissions page entered from the contents
//   post     one edited row of the emissions grid posted (to the cache)
//   save     "Зберегти" of that edit (applied, kg/h and the totals)
//   fill     the whole table filled by the rules (all values)
//   rebuild  "Сформувати заново" of VIBR.DB, keeping the entered data
//   export   the export of the emissions into SOSTAV.DBF and SOST_VID.DBF
//   t9x      the rebuild of tables 9.1/9.2 (proposals and control page)
//   t81      the rebuild of table 8.1
// Each line printed is "ACTION SECONDS"; a box nobody expected is printed
// on stderr and answered with its escape button. With TARSA_SCALE_MARKS set,
// each action's start and end on the monotonic clock go to stderr too (to
// cut a profile of the whole run into the actions).
#include <QAbstractButton>
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "prep/control/f_ctrl.h"
#include "prep/emissions/f_vibr.h"
#include "prep/kit/dat.h"
#include "prep/pages/pages.h"
#include "prep/shell/f_main.h"
#include "prep/shell/f_open.h"
#include "prep/shell/f_start.h"
#include "prep/shell/program.h"
#include "runtime/os/settings.h"
#include "runtime/paths/paths.h"
#include "runtime/text/codepage.h"
#include "runtime/ui/application.h"
#include "runtime/ui/dialogs.h"

namespace fs = std::filesystem;

namespace {

const char* const kActions[] = {"open", "page", "post", "save", "fill", "rebuild", "export", "t9x", "t81"};

void writeFile(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

// The work folder: what the program only reads is linked, what it writes
// (the database, the program folder's tables and INI files) copied.
void makeWorkFolder(const fs::path& program, const fs::path& database, const fs::path& work) {
  static const std::set<std::string> linked = {"TEMPLATE", "TEMPXML", "tarsa6", "tarsa6xpl", "tarsaxml"};
  std::error_code ec;
  fs::remove_all(work, ec);
  fs::create_directories(work / "DATA");
  for (const auto& e : fs::directory_iterator(program)) {
    const std::string name = e.path().filename().string();
    if (name == "DATA") continue;
    if (linked.count(name)) fs::create_symlink(e.path(), work / name);
    else fs::copy(e.path(), work / name, fs::copy_options::recursive);
  }
  fs::copy(program / "DATA" / "NSI", work / "DATA" / "NSI", fs::copy_options::recursive);
  fs::copy(database, work / "DATA" / "DEMO", fs::copy_options::recursive);
  const std::string root = fs::absolute(work).string();
  writeFile(work / "KALDOR.INI", rt::text::fromUtf8("[FOLDERS]\r\nNSI=" + root + "/DATA/NSI\r\nDatabase=" + root +
                                                        "/DATA/DEMO\r\n",
                                                    rt::text::CodePage::CP1251));
  writeFile(work / "settings.ini", "[PARADOX]\nLANGDRIVER=db866ru0\n\n[DBASE]\nLANGDRIVER=DBWINUS0\n");
}

void press(QObject* root, const char* name) {
  auto* b = root->findChild<QAbstractButton*>(name);
  if (!b) {
    std::fprintf(stderr, "scale_actions: no button %s\n", name);
    std::exit(1);
  }
  b->click();
}

int contentsIndex(const std::string& className) {
  const auto& contents = prep::MainForm->Contents();
  for (std::size_t i = 0; i < contents.size(); ++i)
    if (contents[i].className == className) return static_cast<int>(i);
  std::fprintf(stderr, "scale_actions: no page %s\n", className.c_str());
  std::exit(1);
}

void enter(const std::string& className) {
  prep::MainForm->ListViewContentsSelectItem(contentsIndex(className), true);
  QApplication::processEvents();
}

// Runs the action, lets the events it queued (repaints) run, and prints
// its time.
void timed(const char* name, const std::function<void()>& action) {
  const auto start = std::chrono::steady_clock::now();
  action();
  QApplication::processEvents();
  const auto end = std::chrono::steady_clock::now();
  const std::chrono::duration<double> took = end - start;
  std::printf("%s %.3f\n", name, took.count());
  if (std::getenv("TARSA_SCALE_MARKS")) {
    const auto at = [](auto t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); };
    std::fprintf(stderr, "mark %s %.6f %.6f\n", name, at(start), at(end));
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: scale_actions PROGRAM_FOLDER DATABASE WORK_FOLDER [ACTION...]\n");
    return 2;
  }
  std::set<std::string> wanted(argv + 4, argv + argc);
  for (const std::string& a : wanted)
    if (std::find(std::begin(kActions), std::end(kActions), a) == std::end(kActions)) {
      std::fprintf(stderr, "scale_actions: no action %s\n", a.c_str());
      return 2;
    }
  auto want = [&](const char* a) { return wanted.empty() || wanted.count(a) > 0; };
  const fs::path work = fs::absolute(argv[3]);
  makeWorkFolder(argv[1], argv[2], work);
  const std::string program = work.string() + "/";
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  rt::os::setProgramFolder(program);
  rt::os::setSettingsFile(program + "settings.ini");

  rt::ui::Application app(argc, argv);
  rt::ui::setApplicationTitle("Тарса 6 X +");
  rt::ui::DialogScript dialogs(
      [](const std::string& message) { std::fprintf(stderr, "scale_actions: %s\n", message.c_str()); });
  dialogs.answerModal("FormOpen", [](QWidget&) { prep::FormOpen->ButtonOpen->click(); });
  // The substances seeded from the companion table take their names from
  // the reference.
  dialogs.answer(rt::ui::mrYes);

  prep::TFormStart::PauseMs = 0;
  prep::CreateForms(prep::ContentsPages(), prep::StartupForms());
  bool opened = false;
  timed("open", [&] { opened = prep::StartProgram(); });
  if (!opened) {
    std::fprintf(stderr, "scale_actions: the database was not opened\n");
    return 1;
  }
  auto* vibr = dynamic_cast<prep::TFormVibr*>(prep::MainForm->Page("TFormVibr"));
  auto* ctrl = dynamic_cast<prep::TFormCtrl*>(prep::MainForm->Page("TFormCtrl"));
  if (!vibr || !ctrl) return 1;

  if (want("page") || want("post") || want("save") || want("fill") || want("rebuild") || want("export")) {
    // A SOST_VID.DBF that lacks sources of release is offered to be completed.
    dialogs.answer(rt::ui::mrNo);
    timed("page", [&] { enter("TFormVibr"); });
    dialogs.clear();
    rt::data::Query& grid = vibr->QueryVibr;
    if (want("post") || want("save")) {
      // A row in the middle of the table, its concentration changed.
      grid.SetRecNo(grid.RecordCount() / 2);
      grid.Edit();
      rt::data::Field& f = grid.FieldByName("MAX_FC");
      f.SetAsFloat((f.IsNull() ? 0 : f.AsFloat()) + 1);
      timed("post", [&] { grid.Post(); });
      if (want("save")) timed("save", [&] { vibr->SaveChanges(); });
    }
    if (want("fill")) {
      press(vibr, "SpeedButtonTab");
      dialogs.answer(rt::ui::mrYes);
      timed("fill", [&] { press(vibr, "SpeedButtonRenew"); });
    }
    if (want("rebuild")) {
      dialogs.answer(rt::ui::mrYes);
      timed("rebuild", [&] { press(vibr, "BitBtn2"); });
    }
    if (want("export")) {
      dialogs.answer(rt::ui::mrYes).answer(rt::ui::mrOk).answer(rt::ui::mrYes).answer(rt::ui::mrOk);
      timed("export", [&] { press(vibr, "BitBtn1"); });
    }
    dialogs.clear();
    // An edit posted and not saved (the save not asked for) is dropped.
    if (vibr->HasPendingEdits()) vibr->DropPendingEdits();
  }
  if (want("t9x") || want("t81")) {
    enter("TFormCtrl");
    if (want("t9x")) timed("t9x", [&] { ctrl->RebuildT9X(false); });
    if (want("t81")) timed("t81", [&] { ctrl->RebuildT81(false); });
  }
  if (prep::MainForm) prep::MainForm->Close();
  prep::DestroyForms();
  return 0;
}
