/*
 * Gives tests temporary folders, a fake installation, small tables and independent readers to
 * check files with. TempDir owns the disk space, and Installation and DatabaseFolder build on it
 * and point process-wide settings or the Data pointer at it until they are destroyed. They must
 * therefore not outlive the TempDir or overlap carelessly. The table helpers write and read
 * through the runtime's own Table, while the pxcheck, Python and pxlib helpers read the same files
 * by other means.
 */
#include "prep/kit/testing/fixture.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/layouts.h"
#include "common/testing/pxlib.h"
#include "runtime/os/settings.h"
#include "runtime/paths/paths.h"
#include "runtime/tables/table.h"
#include "runtime/text/codepage.h"

namespace fs = std::filesystem;

namespace prep::testing {

// mkdtemp overwrites the six X's in the buffer it is given, so afterwards tmpl holds the name of
// the folder it created.
TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "prep-test-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  // The error_code form is used so that a failed removal does not throw from the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

// Accepts paths in the programs' spelling: "DOZVIL\VIBR.DB" becomes the folder's path followed by
// "/DOZVIL/VIBR.DB".
std::string TempDir::operator/(const std::string& relative) const {
  std::string r = relative;
  for (auto& c : r)
    if (c == '\\') c = '/';
  return path_ + "/" + r;
}

// Creates the parent folders and replaces an existing file. Binary mode keeps line ends and code
// page bytes as given.
void writeFile(const std::string& path, const std::string& content) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

// A file that cannot be opened reads as "", so a test cannot tell it from an empty one by this
// call.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool exists(const std::string& path) { return fs::exists(path); }
void makeDirs(const std::string& path) { fs::create_directories(path); }

// The program path keeps its trailing slash because writeKaldor appends the file name directly to
// it.
Installation::Installation(const TempDir& dir, bool driversRight) {
  program = dir / "prog/";
  nsi = dir / "NSI";
  db = dir / "DB";
  settings = dir / "settings.ini";
  makeDirs(program);
  makeDirs(nsi);
  makeDirs(db);
  // These files contain a plain word and no table structure; a test that reads one as a table must
  // write a real one over it.
  writeFile(nsi + "/PDK.DBF", "pdk");
  writeFile(nsi + "/OBLIK.DBF", "oblik");
  writeFile(db + "/CITY.DBF", "city");
  rt::os::setProgramFolder(program);
  rt::os::setSettingsFile(settings);
  // Without driversRight no settings file is written, although its path is already set.
  if (driversRight) {
    writeFile(settings, "[PARADOX]\nLANGDRIVER=db866ru0\n[DBASE]\nLANGDRIVER=DBWINUS0\n");
  }
  writeKaldor("[FOLDERS]\r\nNSI=" + nsi + "\r\nDatabase=" + db + "\r\n");
}

// Resets process-wide state, the driver code pages included, so that nothing leaks into the next
// test. Destroying one Installation also clears the settings of another that is still alive.
Installation::~Installation() {
  rt::os::setProgramFolder({});
  rt::os::setSettingsFile({});
  rt::tables::setDriverCodePages({});
}

namespace {

// KALDOR.INI as the programs read it: in its code page (cp1251), so that a
// folder with Cyrillic letters reads back as written.
void writeKaldorText(const std::string& path, const std::string& utf8) {
  writeFile(path, rt::text::fromUtf8(utf8, rt::text::CodePage::CP1251));
}

}  // namespace

void Installation::writeKaldor(const std::string& body) const { writeKaldorText(program + "KALDOR.INI", body); }

// Tests the store by writing a value and reading it back; the probe entry stays there afterwards.
// An exception counts as not writable.
bool settingsStoreWritable() {
  try {
    rt::os::settingsWrite("probe", "probe", "1");
    return rt::os::settingsRead("probe", "probe", "") == "1";
  } catch (const std::exception&) {
    return false;
  }
}

// Folders are created with forward slashes, while the paths in data use the backslash spelling of
// the programs. The former Data pointer is remembered, so nested objects must be destroyed in
// reverse order of creation.
DatabaseFolder::DatabaseFolder(const TempDir& dir, int cityCode) : db(dir.path() + "/DB"), previous_(Data) {
  makeDirs(db + "/DOZVIL");
  makeDirs(db + "/FILES");
  data.DBPath = db;
  data.DozvilPath = db + "\\DOZVIL";
  data.FilesPath = db + "\\FILES";
  data.CityCode = cityCode;
  Data = &data;
}

DatabaseFolder::~DatabaseFolder() { Data = previous_; }

// Rows are positional: each record must follow the order of fields.
void makeTable(const std::string& path, const std::vector<rt::tables::FieldDef>& fields,
               const std::vector<rt::tables::Record>& rows) {
  rt::tables::Table::create(path, fields);
  auto t = rt::tables::Table::open(path, rt::tables::OpenMode::ReadWrite);
  for (const auto& r : rows) t->append(r);
}

// Rows are given by field name and pass through AppendRow, so a misspelled name is silently
// skipped and its field left unset.
void makeLayoutTable(const std::string& path, const std::string& layout, const std::vector<NamedValues>& rows) {
  rt::tables::Table::create(path, common::GetLayout(layout).fieldDefs());
  for (const auto& r : rows) AppendRow(path, r);
}

std::vector<rt::tables::Record> rowsOf(const std::string& path) {
  std::vector<rt::tables::Record> out;
  auto t = rt::tables::Table::open(path);
  t->scan([&](int64_t, const rt::tables::Record& r) {
    out.push_back(r);
    return true;
  });
  return out;
}

// Rows count from 0. An unknown field throws, so a typing error in a test is not mistaken for an
// empty value.
rt::tables::Value fieldOf(const std::string& path, int row, const std::string& field) {
  auto t = rt::tables::Table::open(path);
  const int i = t->fieldIndex(field);
  if (i < 0) throw rt::tables::TableError(path + ": no field " + field);
  return t->read(row).at(static_cast<std::size_t>(i));
}

// The grid's index counts visible columns, so hidden ones before the target are skipped: with A
// shown, B hidden and C shown, C has index 1. An unknown field gives the number of visible
// columns. The row counts from 0 and the record number from 1; with no records the row is left
// alone.
void selectCell(rt::ui::DBGrid& grid, rt::data::DataSet& data, int row, const std::string& field) {
  int shown = 0;
  for (const auto& c : grid.Columns()) {
    if (c.FieldName == field) break;
    if (c.Visible) ++shown;
  }
  grid.setFocus();
  if (data.RecordCount() > 0) data.SetRecNo(row + 1);
  grid.SetSelectedIndex(shown);
}

// Runs a program and returns what it printed. argv[0] must be a path, as execv does not search
// PATH. The exit status is not reported: a program that cannot be started gives "", the same as
// one that prints nothing.
std::string outputOf(const std::vector<std::string>& argv, const std::vector<std::string>& environment, bool errorsToo) {
  int fds[2];
  if (argv.empty() || ::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 1);
    if (errorsToo) ::dup2(fds[1], 2);
    ::close(fds[0]);
    ::close(fds[1]);
    // This runs in the child, so the test process keeps its own environment. putenv stores the
    // pointer itself, and the strings live until execv replaces the process.
    for (const std::string& e : environment) ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  // The parent has closed its write end by now, so read returns 0 once the child's copies are
  // closed; otherwise the loop would never end.
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  // Waiting comes after reading: a child that fills the pipe would block, and a parent already
  // waiting for it would never drain it.
  int status = 0;
  ::waitpid(pid, &status, 0);
  return out;
}

std::string pxcheckOutput(const std::string& path, bool utf8, bool errorsToo) {
  return outputOf({PXCHECK_EXE, path}, utf8 ? std::vector<std::string>{"PXCHECK_UTF8=1"} : std::vector<std::string>{},
                  errorsToo);
}


// Prints one stripped value a line, leaving out rows marked deleted. Path and field go in as
// arguments, so they need no quoting inside the script. Error output is included, which makes a
// Python failure show up in the compared text.
std::string pythonDbfColumn(const std::string& path, const std::string& field) {
  return outputOf({"/usr/bin/python3", "-c",
                   "import dbf,sys\nt=dbf.Table(sys.argv[1]); t.open()\nfor r in t:\n"
                   "  if not dbf.is_deleted(r): print(str(r[sys.argv[2].lower()]).strip())",
                   path, field},
                  {}, true);
}

std::string pxlibRows(const std::string& path) { return common::testing::pxlibRows(path); }

std::vector<std::map<std::string, std::string>> pxlibRecords(const std::string& path) {
  return common::testing::pxlibRecords(path);
}

}  // namespace prep::testing

namespace rt::tables {

// Placed in the namespace of Value because GoogleTest finds PrintTo by argument-dependent lookup.
// The kind stays visible in failure messages: an integer 5 prints as "5i", a float 5 as "5" and a
// string as "5" in quotes. Bytes show their length alone.
void PrintTo(const Value& value, std::ostream* out) {
  switch (value.kind()) {
    case ValueKind::Null: *out << "null"; return;
    case ValueKind::String: *out << '"' << value.asString() << '"'; return;
    case ValueKind::Float: *out << value.asFloat(); return;
    case ValueKind::Integer: *out << value.asInteger() << "i"; return;
    case ValueKind::Logical: *out << (value.asLogical() ? "true" : "false"); return;
    case ValueKind::Date: *out << "date " << value.asDate(); return;
    case ValueKind::Time: *out << "time " << value.asTime(); return;
    case ValueKind::DateTime: *out << "timestamp " << value.asDateTime(); return;
    case ValueKind::Bytes: *out << "bytes(" << value.asBytes().size() << ")"; return;
  }
}

void PrintTo(const FieldDef& field, std::ostream* out) {
  *out << field.name << ":" << static_cast<int>(field.type) << ":" << field.size << ":" << field.decimals;
}

}  // namespace rt::tables
