// Starting, finding again and losing the office server.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "runtime/office/excel.h"
#include "runtime/office/tests/office_fixture.h"
#include "runtime/office/word.h"
#include "runtime/os/testing/run.h"

namespace rt::office::testing {
namespace {

using Clock = std::chrono::steady_clock;

class ServerTest : public OfficeTest {
 protected:
  void TearDown() override {
    setServerOptions(testOptions());
    OfficeTest::TearDown();
  }
  // A program that never answers on the pipe.
  std::string hangingProgram() {
    std::string p = path("soffice");
    writeFile(p, "#!/bin/sh\nexec sleep 600\n");
    ::chmod(p.c_str(), 0755);
    return p;
  }
};

TEST_F(ServerTest, AttachStartsOnceAndFindsTheServerAgain) {
  auto a = ExcelApplication::Attach();
  ASSERT_TRUE(a.has_value()) << lastStartError();
  long pid = serverProcessId();
  EXPECT_GT(pid, 0);
  auto w = WordApplication::Attach();
  ASSERT_TRUE(w.has_value());
  EXPECT_EQ(serverProcessId(), pid);  // both roles share the one server
  Workbook b = a->Workbooks().Add();
  EXPECT_EQ(ExcelApplication::Attach()->Workbooks().Count(), 1);
  b.Close();
  // Quit of both applications ends the server; the next attach starts a new
  // one.
  a->Quit();
  EXPECT_TRUE(serverRunning());
  w->Quit();
  EXPECT_FALSE(serverRunning());
  EXPECT_THROW(a->Workbooks().Add(), OfficeError);
  ASSERT_TRUE(ExcelApplication::Attach().has_value());
  EXPECT_NE(serverProcessId(), pid);
}

TEST_F(ServerTest, MissingOrSilentProgramIsNotAvailable) {
  shutdownServer();
  ServerOptions o = testOptions();
  o.program = path("no/such/soffice");
  setServerOptions(o);
  auto t0 = Clock::now();
  EXPECT_FALSE(ExcelApplication::Attach().has_value());
  EXPECT_FALSE(WordApplication::Attach().has_value());
  EXPECT_NE(lastStartError().find("not installed"), std::string::npos) << lastStartError();
  EXPECT_LT(Clock::now() - t0, std::chrono::seconds(5));

  o.program = hangingProgram();
  o.startTimeout = std::chrono::seconds(2);
  setServerOptions(o);
  t0 = Clock::now();
  EXPECT_FALSE(WordApplication::Attach().has_value());
  auto took = Clock::now() - t0;
  EXPECT_GE(took, std::chrono::seconds(2));
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_EQ(lastStartError(), "LibreOffice did not answer within 2 s");
  EXPECT_FALSE(serverRunning());
}

TEST_F(ServerTest, KilledServerFailsTheStepAndTheNextAttachStartsAnew) {
  auto a = ExcelApplication::Attach();
  ASSERT_TRUE(a.has_value()) << lastStartError();
  Workbook b = a->Workbooks().Add();
  Worksheet s = b.WorkSheets(1);
  s.Cells(1, 1).SetValue(1.5);
  EXPECT_EQ(s.Cells(1, 1).Value(), CellValue(1.5));
  b.SaveAs(path("t.xls"), kXlExcel8);
  ASSERT_TRUE(std::filesystem::exists(path(".~lock.t.xls#")));
  long pid = serverProcessId();
  ASSERT_EQ(::kill(static_cast<pid_t>(-pid), SIGKILL), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_THROW(s.Cells(1, 1).Value(), OfficeError);
  EXPECT_FALSE(serverRunning());
  // The lock the lost server left beside its file is gone.
  EXPECT_FALSE(std::filesystem::exists(path(".~lock.t.xls#")));
  EXPECT_FALSE(isDocumentOpen(path("t.xls")));
  // Objects of the lost server keep failing, without a hang.
  EXPECT_THROW(b.Save(), OfficeError);
  EXPECT_THROW(s.Cells(2, 2).SetValue("x"), OfficeError);
  auto again = WordApplication::Attach();
  ASSERT_TRUE(again.has_value()) << lastStartError();
  EXPECT_NE(serverProcessId(), pid);
  WordDocument d = again->Documents().Add();
  d.Selection().TypeText("знову");
  EXPECT_EQ(d.Content(), "знову");
  // A lock left by a server of an earlier run that was ended by force does
  // not keep the file from being opened and written.
  auto excel = ExcelApplication::Attach();
  ASSERT_TRUE(excel.has_value());
  char host[256] = {};
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  writeFile(path(".~lock.t.xls#"), std::string(",user,") + host + ",21.12.2026 10:00,file:///no/such/profile;");
  Workbook reopened = excel->Workbooks().Open(path("t.xls"));
  EXPECT_EQ(reopened.WorkSheets(1).Cells(1, 1).Value(), CellValue(1.5));
  reopened.WorkSheets(1).Cells(1, 1).SetValue(2.0);
  reopened.Save();
  reopened.Close();
  EXPECT_EQ(sheetsAsCsv(path("t.xls")).begin()->second, "2\n");
}

// The processes of a group whose program name is the given one.
std::vector<pid_t> groupProcesses(long group, const std::string& name) {
  std::vector<pid_t> found;
  for (auto& e : std::filesystem::directory_iterator("/proc")) {
    std::string stat = readFile((e.path() / "stat").string());
    size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    std::string state;
    long ppid = 0, pgrp = 0;
    rest >> state >> ppid >> pgrp;
    if (pgrp == group && stat.substr(open + 1, close - open - 1) == name)
      found.push_back(static_cast<pid_t>(std::stol(e.path().filename().string())));
  }
  return found;
}

TEST_F(ServerTest, CrashOfTheOfficeProcessFailsTheStep) {
  shutdownServer();
  auto w = WordApplication::Attach();
  ASSERT_TRUE(w.has_value()) << lastStartError();
  WordDocument d = w->Documents().Add();
  d.Selection().TypeText("до");
  long pid = serverProcessId();
  auto office = groupProcesses(pid, "soffice.bin");
  ASSERT_EQ(office.size(), 1u);
  ASSERT_EQ(::kill(office[0], SIGSEGV), 0);
  auto t0 = Clock::now();
  EXPECT_THROW(
      for (int i = 0; i < 100; ++i) {
        d.Selection().TypeText("x");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      },
      OfficeError);
  EXPECT_LT(Clock::now() - t0, std::chrono::seconds(10));
  EXPECT_FALSE(serverRunning());
  auto again = WordApplication::Attach();
  ASSERT_TRUE(again.has_value()) << lastStartError();
  EXPECT_NE(serverProcessId(), pid);
  EXPECT_EQ(again->Documents().Count(), 0);
  EXPECT_EQ(again->Documents().Add().Content(), "");
}

TEST_F(ServerTest, ServerShowingADocumentOutlivesTheProgram) {
  if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
  // Under a display of its own: the program ends, then the processes of its
  // server are listed, and ended here. Xvfb picks a free display itself and
  // writes its number (xvfb-run -a can pick the number another test's server
  // is taking at the same moment, and then fails to start). The script's
  // output goes to files: the server it leaves would hold a pipe open.
  std::string script = path("run.sh");
  writeFile(script,
            "#!/bin/sh\n"
            "exec >/dev/null 2>\"$2.err\"\n"
            "Xvfb -displayfd 3 -nolisten tcp -screen 0 800x600x24 3>\"$2.display\" 2>\"$2.xvfb\" &\n"
            "xvfb=$!\n"
            "i=0; while [ ! -s \"$2.display\" ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n"
            "[ -s \"$2.display\" ] || { kill $xvfb; echo 'Xvfb did not start' >&2; exit 1; }\n"
            "DISPLAY=:$(cat \"$2.display\"); export DISPLAY\n"
            "group=$(\"$1\") || { kill $xvfb; exit 1; }\n"
            "sleep 1\n"
            "echo \"$group\" > \"$2.group\"\n"
            "ps -eo pgid=,comm= | awk -v g=\"$group\" '$1 == g { print $2 }' > \"$2\"\n"
            "kill $xvfb\n");
  ::chmod(script.c_str(), 0755);
  const rt::os::testing::ProgramRun run =
      rt::os::testing::runProgram({script, TARSA_OFFICE_SHOWN_DOCUMENT, path("left.txt")});
  long group = std::atol(readFile(path("left.txt.group")).c_str());
  if (group > 0) ::kill(static_cast<pid_t>(-group), SIGKILL);
  ASSERT_EQ(run.status, 0) << run.err << readFile(path("left.txt.err")) << readFile(path("left.txt.xvfb"));
  EXPECT_NE(readFile(path("left.txt")).find("soffice.bin"), std::string::npos) << readFile(path("left.txt"));
}

TEST_F(ServerTest, FileHeldByAnotherOfficeProgramIsOpen) {
  char host[256] = {};
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  std::string file = path("t4_1.xls");
  writeFile(file, "x");
  std::string lock = path(".~lock.t4_1.xls#");
  EXPECT_FALSE(isDocumentOpen(file));
  // A field as the lock holds it: a comma, semicolon or backslash escaped.
  auto escaped = [](const std::string& field) {
    std::string e;
    for (char ch : field) e += (ch == ',' || ch == ';' || ch == '\\' ? "\\" : "") + std::string(1, ch);
    return e;
  };
  const std::string here = escaped(dir_.string());
  // Live: its profile folder exists, or it comes from another machine.
  writeFile(lock, std::string(",user,") + host + ",21.12.2026 10:00,file://" + here + ";");
  EXPECT_TRUE(isDocumentOpen(dir_.string() + "\\t4_1.xls"));
  // Escaped commas and semicolons in a user's name, in a folder of the
  // profile.
  std::filesystem::create_directories(dir_ / "профіль, 1; б");
  struct Escaped {
    std::string user, profile;
    bool live;
  };
  for (const Escaped& c : {Escaped{"Петренко\\, Іван", here, true},
                           Escaped{"Петренко\\, Іван\\; \\\\", "/no/such/profile", false},
                           Escaped{"user", here + "/профіль\\, 1\\; б", true},
                           Escaped{"user", here + "/профіль\\, 2", false}}) {
    SCOPED_TRACE(c.user + " " + c.profile);
    writeFile(lock, "," + c.user + "," + host + ",21.12.2026 10:00,file://" + c.profile + ";");
    EXPECT_EQ(isDocumentOpen(file), c.live);
    EXPECT_EQ(std::filesystem::exists(lock), c.live);  // a stale lock is removed
  }
  writeFile(lock, ",user,elsewhere,21.12.2026 10:00,file:///no/such/profile;");
  EXPECT_TRUE(isDocumentOpen(file));
  // Such a file is not written over.
  auto a = ExcelApplication::Attach();
  ASSERT_TRUE(a.has_value()) << lastStartError();
  Workbook b = a->Workbooks().Add();
  EXPECT_THROW(b.SaveAs(file, kXlExcel8), OfficeError);
  EXPECT_EQ(readFile(file), "x");
  // Left behind by a server that was ended by force.
  writeFile(lock, std::string(",user,") + host + ",21.12.2026 10:00,file:///no/such/profile;");
  EXPECT_FALSE(isDocumentOpen(file));
  // The lock of this run's own server.
  b.SaveAs(file, kXlExcel8);
  b.SaveAs(file, kXlExcel8);
  EXPECT_TRUE(isDocumentOpen(file));
  b.Close();
  EXPECT_FALSE(isDocumentOpen(file));
}

TEST_F(ServerTest, HungServerIsEndedAfterTheCallTimeLimit) {
  ServerOptions o = testOptions();
  o.callTimeout = std::chrono::seconds(2);
  setServerOptions(o);
  shutdownServer();
  auto w = WordApplication::Attach();
  ASSERT_TRUE(w.has_value()) << lastStartError();
  WordDocument d = w->Documents().Add();
  long pid = serverProcessId();
  ASSERT_EQ(::kill(static_cast<pid_t>(-pid), SIGSTOP), 0);
  auto t0 = Clock::now();
  try {
    d.Selection().TypeText("x");
    ADD_FAILURE() << "no failure";
  } catch (const OfficeError& e) {
    EXPECT_EQ(std::string(e.what()), "TypeText: the office server did not answer in time and was ended");
  }
  auto took = Clock::now() - t0;
  EXPECT_GE(took, std::chrono::seconds(2));
  EXPECT_LT(took, std::chrono::seconds(15));
  EXPECT_FALSE(serverRunning());
  EXPECT_TRUE(WordApplication::Attach().has_value());
}

}  // namespace
}  // namespace rt::office::testing
