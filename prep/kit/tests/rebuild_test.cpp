// The one routine of a table's life at a database open: made when missing,
// left when current, rebuilt keeping data when outdated, and never lost on
// a failed rebuild.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "common/layout.h"
#include "common/tablebuild.h"
#include "runtime/data/table.h"
#include "runtime/tables/fileio.h"
#include "prep/kit/fileops.h"
#include "prep/kit/rebuild.h"
#include "prep/kit/testing/fixture.h"

namespace prep {
namespace {

using rt::tables::FieldDef;
using rt::tables::FieldType;
using rt::tables::Record;
using rt::tables::Table;
using rt::tables::Value;
using testing::fieldOf;
using testing::num;
using testing::outputOf;
using testing::pxcheckOutput;
using testing::rowsOf;
using testing::str;
using testing::TempDir;

// A keyed table with a seed row: OTH.DB's shape, NAME 20 wide now.
const common::Layout kLayout = common::ParseLayouts(R"(
table T.DB
  NAME:A:20
  TYPE:A:2 plain
  NOTE:A:20
  test NAME:A:20
  merge NAME TYPE
  row NAME=Котельня TYPE=O
)", "test.txt")[0];

class EnsureTableTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string folder = dir.path() + "\\DOZVIL";
  std::string path = dir / "DOZVIL/T.DB";
  void SetUp() override { testing::makeDirs(dir / "DOZVIL"); }
};

TEST_F(EnsureTableTest, AMissingTableIsMadeWithItsSeedRowsAndFilled) {
  std::string filled;
  EXPECT_EQ(EnsureTable(folder, kLayout, [&](const std::string& p) {
              filled = p;
              AppendRow(p, {{"NAME", str("Склад, що межує з територією")}, {"GONE", str("x")}});
            }),
            TableBuild::Created);
  EXPECT_NE(filled, path);  // filled where it is made, before it takes its place
  EXPECT_EQ(Table::readFields(path), kLayout.fieldDefs());
  EXPECT_EQ(rowsOf(path), (std::vector<Record>{{str("Котельня"), str("O"), Value()},
                                               {str("Склад, що межує з те"), Value(), Value()}}));
  // Nothing is left beside it.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir / "DOZVIL")) entries += e.is_regular_file() ? 1 : 100;
  EXPECT_EQ(entries, 1);

  // Current: left as it is, the fill not run.
  EXPECT_EQ(EnsureTable(folder, kLayout, [](const std::string&) { FAIL(); }), TableBuild::Present);
  EXPECT_EQ(rowsOf(path).size(), 2u);
}

TEST_F(EnsureTableTest, AnOutdatedTableIsRebuiltKeepingItsRowsByTheMergeKeys) {
  // NAME 10 wide, no NOTE: outdated. Котельня comes back once per name and
  // type, over the seed row; Ідея keeps its note.
  testing::makeTable(path, {{"NAME", FieldType::String, 10, 0}, {"TYPE", FieldType::String, 2, 0},
                            {"OLD", FieldType::String, 5, 0}},
                     {{str("Котельня"), str("O"), str("x")}, {str("Котельня"), str("N"), str("y")}});
  EXPECT_EQ(EnsureTable(folder, kLayout,
                        [](const std::string& p) { AppendRow(p, {{"NAME", str("Котельня")}, {"TYPE", str("N")}}); }),
            TableBuild::Rebuilt);
  EXPECT_EQ(Table::readFields(path), kLayout.fieldDefs());
  EXPECT_EQ(rowsOf(path), (std::vector<Record>{{str("Котельня"), str("O"), Value()}, {str("Котельня"), str("N"), Value()}}));

  // An empty rebuilt table gets every saved row back once per key.
  const common::Layout bare = common::ParseLayouts("table T.DB\n  NAME:A:30\n  TYPE:A:2\n  NOTE:A:20\n"
                                                   "  rebuild always\n  merge NAME TYPE\n", "bare.txt")[0];
  {
    auto t = Table::open(path, rt::tables::OpenMode::ReadWrite);
    t->update(0, {str("Котельня"), str("O"), str("записано")});
    t->append({str("Котельня"), str("O"), str("ще раз")});
    t->append({Value(), str("O"), str("без назви")});
  }
  EXPECT_EQ(EnsureTable(folder, bare), TableBuild::Rebuilt);
  EXPECT_EQ(Table::readFields(path)[0].size, 30);
  EXPECT_EQ(rowsOf(path), (std::vector<Record>{{str("Котельня"), str("O"), str("записано")},
                                               {str("Котельня"), str("N"), Value()}}));
}

TEST_F(EnsureTableTest, AFailedRebuildLeavesTheOldTableAsItWas) {
  testing::makeTable(path, {{"NAME", FieldType::String, 10, 0}, {"TYPE", FieldType::String, 2, 0}},
                     {{str("Котельня"), str("O")}});
  EXPECT_THROW(EnsureTable(folder, kLayout, [](const std::string&) { throw rt::tables::TableError("no source"); }),
               rt::tables::TableError);
  EXPECT_EQ(Table::readFields(path)[0].size, 10);
  EXPECT_EQ(rowsOf(path), (std::vector<Record>{{str("Котельня"), str("O")}}));
  // A table that could not be made at all is not there afterwards.
  Table::removeFiles(path);
  EXPECT_THROW(EnsureTable(folder, kLayout, [](const std::string&) { throw rt::tables::TableError("no source"); }),
               rt::tables::TableError);
  EXPECT_FALSE(Table::exists(path));
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir / "DOZVIL")) entries += e.is_regular_file() ? 1 : 100;
  EXPECT_EQ(entries, 0);
}

// "Сформувати заново" sets the table aside: gone while the page builds it
// again, put back whole with its memo file in place of whatever the build
// made, or let go once the new table stands.
TEST_F(EnsureTableTest, ATableSetAsideIsPutBackOrLetGo) {
  const std::vector<FieldDef> fields = {{"NAME", FieldType::String, 20, 0}, {"NOTE", FieldType::Memo, 10, 0}};
  const Record old = {str("Котельня"), str(std::string(300, 'm'))};
  testing::makeTable(path, fields, {old});
  const auto buildFolders = [&] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir / "DOZVIL")) n += e.is_directory();
    return n;
  };
  for (const char* end : {"put back", "destroyed", "let go"}) {
    SCOPED_TRACE(end);
    {
      TableSetAside aside(folder, "t.db");
      EXPECT_FALSE(Table::exists(path));
      EXPECT_EQ(buildFolders(), 1);
      EXPECT_EQ(EnsureTable(folder, kLayout), TableBuild::Created);  // as the page's build makes it
      if (std::string_view(end) == "put back") aside.PutBack();
      if (std::string_view(end) == "let go") aside.Drop();
    }
    EXPECT_EQ(buildFolders(), 0);
    if (std::string_view(end) == "let go") break;
    EXPECT_EQ(Table::readFields(path), fields);
    EXPECT_EQ(rowsOf(path), (std::vector<Record>{old}));
  }
  EXPECT_EQ(Table::readFields(path), kLayout.fieldDefs());
  EXPECT_EQ(rowsOf(path), (std::vector<Record>{{str("Котельня"), str("O"), Value()}}));
}

// A missing table has nothing set aside: put back it is missing again, let
// go it keeps what the build made.
TEST_F(EnsureTableTest, AMissingTableSetAsideIsMadeByTheBuild) {
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    {
      TableSetAside aside(folder, "t.db");
      EXPECT_EQ(EnsureTable(folder, kLayout), TableBuild::Created);
      if (keep) aside.Drop();
    }
    EXPECT_EQ(Table::exists(path), keep);
  }
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir / "DOZVIL")) entries += e.is_directory();
  EXPECT_EQ(entries, 0);
}

// A kill after the new table was whole but before it took the old one's
// place leaves its build folder with its mark: the next EnsureTable ends
// the move. A build without its mark (killed while it filled) is not taken.
TEST_F(EnsureTableTest, AMoveAKillInterruptedEndsAtTheNextStart) {
  const auto shape = kLayout.fieldDefs();
  testing::makeTable(path, shape, {{str("старий"), str("O"), Value()}});
  const std::string unfinished = dir / "DOZVIL/.tarsa-build-aaaaaa";
  testing::makeDirs(unfinished);
  testing::makeTable(unfinished + "/T.DB", shape, {{str("недороблений"), str("O"), Value()}});
  EXPECT_EQ(EnsureTable(folder, kLayout), TableBuild::Present);
  EXPECT_EQ(rowsOf(path), (std::vector<Record>{{str("старий"), str("O"), Value()}}));

  const std::string whole = dir / "DOZVIL/.tarsa-build-bbbbbb";
  testing::makeDirs(whole);
  testing::makeTable(whole + "/T.DB", shape, {{str("новий"), str("O"), Value()}});
  testing::writeFile(whole + "/.whole", "1");
  EXPECT_EQ(EnsureTable(folder, kLayout), TableBuild::Present);
  EXPECT_EQ(rowsOf(path), (std::vector<Record>{{str("новий"), str("O"), Value()}}));
  EXPECT_FALSE(std::filesystem::exists(whole));
  EXPECT_TRUE(std::filesystem::exists(unfinished));
}

// A companion table brought to its template's layout: the template copied
// whole (its fields, its width), the saved rows put back, the old table
// replaced only at the end.
TEST(RebuildFromTemplate, TheTemplatesLayoutWithTheSavedRows) {
  TempDir dir;
  testing::makeDirs(dir / "DB");
  testing::makeDirs(dir / "prog");
  const std::string table = dir / "DB/city.dbf";
  const std::string tmpl = dir / "prog/CITY.DBF";
  testing::makeTable(table, {{"CITY", FieldType::Float, 10, 0}, {"NAME_CITY", FieldType::String, 20, 0}},
                     {{num(7), str("Бердичўв")}});
  testing::makeTable(tmpl, {{"CITY", FieldType::Float, 10, 0}, {"NAME_CITY", FieldType::String, 40, 0},
                            {"RELIEF", FieldType::Float, 6, 2}});
  // A template that is missing fails before anything changes.
  EXPECT_THROW(RebuildFromTemplate(dir.path() + "\\DB", "CITY.DBF", dir.path() + "\\prog\\NONE.DBF"),
               rt::tables::TableError);
  EXPECT_EQ(Table::readFields(table).size(), 2u);
  EXPECT_EQ(rowsOf(table), (std::vector<Record>{{num(7), str("Бердичўв")}}));

  EXPECT_TRUE(RebuildFromTemplate(dir.path() + "\\DB", "CITY.DBF", dir.path() + "\\prog\\CITY.DBF"));
  const std::string real = RealPath(dir.path() + "\\DB\\CITY.DBF");
  EXPECT_EQ(Table::readFields(real), Table::readFields(tmpl));
  EXPECT_EQ(rowsOf(real), (std::vector<Record>{{num(7), str("Бердичўв"), Value()}}));
  EXPECT_TRUE(rowsOf(tmpl).empty());
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir / "DB")) entries += e.is_regular_file() ? 1 : 100;
  EXPECT_EQ(entries, 1);
}

// Without keeping rows the table becomes the empty template, made beside it
// and renamed in as well.
TEST(RebuildFromTemplate, WithoutItsRowsTheEmptyTemplate) {
  TempDir dir;
  testing::makeDirs(dir / "DB");
  testing::makeDirs(dir / "prog");
  const std::string table = dir / "DB/SPIS_PG.DBF";
  testing::makeTable(table, {{"CLASS_GOU", FieldType::String, 5, 0}}, {{str("USER")}, {str("10201")}});
  testing::makeTable(dir / "prog/SPIS_PG.DBF", {{"CLASS_GOU", FieldType::String, 5, 0}, {"CODE_GOU", FieldType::String, 3, 0}});
  EXPECT_TRUE(RebuildFromTemplate(dir.path() + "\\DB", "SPIS_PG.DBF", dir.path() + "\\prog\\SPIS_PG.DBF", {}, false));
  EXPECT_EQ(Table::readFields(table).size(), 2u);
  EXPECT_TRUE(rowsOf(table).empty());
}

// The fill rules of the program folder (a folder spelled with its trailing
// separator) are made with their 66 default rows, as pxlib reads them.
TEST(EnsureTable, TheFillRulesOfTheProgramFolderWithTheirDefaultRows) {
  TempDir dir;
  testing::makeDirs(dir / "prog");
  EXPECT_EQ(EnsureTable(dir.path() + "/prog/", "FILL.DB"), TableBuild::Created);
  const std::string path = dir / "prog/FILL.DB";
  std::string lines = testing::pxcheckOutput(path);
  const auto first = lines.find('\n');
  EXPECT_EQ(lines.substr(0, first), "DST:1:255,SRC:1:255,SRC2:1:255,SRC3:1:255,SRC4:1:255,SRC5:1:255");
  int rows = 0;
  for (char c : lines) rows += c == '\n';
  EXPECT_EQ(rows, 67);
  EXPECT_NE(lines.find("\nNI_NSPEED|3|?RECT|x1/KT/KP|NI_NRASHOD|x1/XY\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("\nN_V_PUS_KG|1|NULL|3,6|N_V_PUS_05|NULL\n"), std::string::npos);
  EXPECT_EQ(EnsureTable(dir.path() + "/prog/", "FILL.DB"), TableBuild::Present);
}

// Replacing the rows of a table: the new rows take the fields' kinds and
// widths, a memo file comes along, and a row that cannot be written leaves
// the old rows and nothing else behind.
TEST(ReplaceRows, TheRowsAreWrittenWholeOrNotAtAll) {
  TempDir dir;
  testing::makeDirs(dir / "DOZVIL");
  const std::string path = dir / "DOZVIL/REF.DB";
  testing::makeTable(path, {{"ID", FieldType::Float, 0, 0}, {"NAME", FieldType::String, 5, 0},
                            {"NOTE", FieldType::Memo, 10, 0}},
                     {{num(1), str("old"), Value()}});
  ReplaceRows(dir.path() + "/DOZVIL\\ref.db",
              {{{"NAME", str("довга назва")}, {"ID", Value::integer(2)}, {"OTHER", str("x")}},
               {{"NOTE", str(std::string(300, 'm'))}}});
  EXPECT_EQ(rowsOf(path), (std::vector<Record>{{num(2), str("довга"), Value()}, {Value(), Value(), str(std::string(300, 'm'))}}));
  EXPECT_EQ(ReadRows(path)[0], (NamedValues{{"ID", num(2)}, {"NAME", str("довга")}, {"NOTE", Value()}}));

  EXPECT_THROW(ReplaceRows(path, {{{"NAME", str("a")}}, {{"NAME", str("☃")}}}), rt::tables::TableError);
  EXPECT_EQ(rowsOf(path).size(), 2u);
  EXPECT_EQ(fieldOf(path, 0, "NAME"), str("довга"));
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir / "DOZVIL")) entries += e.is_regular_file() ? 1 : 100;
  EXPECT_EQ(entries, 2);  // REF.DB and its memo file
}

// A small page table with memos, as the page's rebuild and the upgrade
// find it; its newer layout widens NAME.
const common::Layout kOldMemoLayout = common::ParseLayouts(R"(
table M.DB
  NAME:A:10
  TYPE:A:2 plain
  NOTE:M:20 plain
  merge NAME TYPE all
  row NAME=Котельня TYPE=O
)", "old.txt")[0];
const common::Layout kMemoLayout = common::ParseLayouts(R"(
table M.DB
  NAME:A:20
  TYPE:A:2 plain
  NOTE:M:20 plain
  test NAME:A:20
  merge NAME TYPE all
  row NAME=Котельня TYPE=O
)", "new.txt")[0];

// The table's rows by name, type and memo, in order.
std::vector<std::string> memoRows(const std::string& path) {
  std::vector<std::string> out;
  for (const Record& r : rowsOf(path)) {
    std::string row;
    for (const Value& v : r) row += (v.isNull() ? std::string("-") : v.asString()) + "|";
    out.push_back(row);
  }
  return out;
}

// Runs `sequence` in a child killed before its n-th write call of the table
// engine; whether the kill came before it ended.
bool killedAt(int64_t n, const std::function<void()>& sequence) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    rt::tables::detail::killBeforeWriteCall(n);
    try {
      sequence();
    } catch (...) {
      ::_exit(2);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return true;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the sequence failed at kill point " << n;
  return false;
}

// A kill at every write call of the three rebuilds of a table: the keep-data
// rebuild of the page ("Сформувати заново"), a replace and an upgrade. After
// the next open (the recovery of the folder) every row is there, in the old
// layout or the new one, and no build folder or temporary file is left.
TEST_F(EnsureTableTest, AKillAtAnyWriteOfARebuildLosesNoRowAndLeavesNothing) {
  const std::string mpath = dir / "DOZVIL/M.DB";
  const std::string note(300, 'n');  // past the record's part: in the memo file
  const std::vector<Record> rows = {{str("Котельня"), str("O"), str(note)},
                                    {str("Склад"), str("Б"), str("коротка")},
                                    {str("Цех"), str("O"), Value()}};
  const auto fresh = [&](const common::Layout& layout) {
    if (Table::exists(mpath)) Table::removeFiles(mpath);
    testing::makeTable(mpath, layout.fieldDefs(), rows);
  };
  const auto leftovers = [&] {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir / "DOZVIL")) {
      const std::string name = e.path().filename().string();
      if (name.starts_with(".") || name.find(".tmp") != std::string::npos) out.push_back(name);
    }
    return out;
  };
  struct Sequence {
    const char* what;
    const common::Layout* before;
    std::function<void()> run;
  };
  const Sequence sequences[] = {
      {"the page's keep-data rebuild", &kMemoLayout,
       [&] {
         rt::data::Table table;
         table.SetDatabaseName(folder);
         table.SetTableName("M.DB");
         rt::data::ClientDataSet saved;
         SaveRows(table, saved);
         TableSetAside aside(folder, "M.DB");
         EnsureTable(folder, kMemoLayout);
         MergeRows(saved, table, MergeKeysOf(kMemoLayout));
         aside.Drop();
       }},
      {"a replace", &kMemoLayout,
       [&] {
         ReplaceTable(folder, "M.DB", kMemoLayout.fieldDefs(), [&](const std::string& p) {
           auto t = Table::open(p, rt::tables::OpenMode::ReadWrite);
           for (const Record& r : rows) t->append(r);
         });
       }},
      {"an upgrade", &kOldMemoLayout, [&] { EnsureTable(folder, kMemoLayout); }},
  };
  const std::vector<std::string> want = memoRows((fresh(kMemoLayout), mpath));
  for (const Sequence& seq : sequences) {
    SCOPED_TRACE(seq.what);
    int64_t n = 1;
    for (; n < 2000; ++n) {
      fresh(*seq.before);
      if (!killedAt(n, seq.run)) break;
      common::RecoverTableBuilds(RealPath(folder));
      ASSERT_TRUE(Table::exists(mpath)) << "kill point " << n;
      // A later writer of the table clears what a killed commit left.
      Table::open(mpath, rt::tables::OpenMode::ReadWrite)->beginWrites()->commit();
      EXPECT_EQ(memoRows(mpath), want) << "kill point " << n;
      EXPECT_EQ(leftovers(), std::vector<std::string>{}) << "kill point " << n;
    }
    EXPECT_GT(n, 3);
    EXPECT_LT(n, 2000);
    EXPECT_EQ(memoRows(mpath), want);
  }
}

}  // namespace
}  // namespace prep
