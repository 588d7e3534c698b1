// The table kind over real files made through the table engine.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "runtime/data/clientdataset.h"
#include "runtime/data/table.h"
#include "runtime/tables/table.h"
#include "runtime/text/format.h"

using namespace rt::data;
namespace fs = std::filesystem;

namespace {

class Tables : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    rt::text::setFormatSettings(rt::text::FormatSettings{});
    dir = fs::temp_directory_path() / ("rt_data_table_" + std::to_string(::getpid()) + "_" + GetParam());
    fs::remove_all(dir);
    fs::create_directories(dir);
    // a Paradox name without extension (found as .db), a dBase one with it
    name = std::string(GetParam()) == "P" ? "IstP" : "istd.DBF";
    Table t;
    t.SetDatabaseName(dir.string());
    t.SetTableName(name);
    t.FieldDefs().Add("ISTOCHN", FieldType::Float);
    t.FieldDefs().Add("NAME_IST", FieldType::String, 20);
    t.FieldDefs().Add("NOTE", FieldType::Memo, 10);
    t.CreateTable();
    t.Open();
    for (int i = 1; i <= 3; ++i) {
      t.Append();
      t.FieldByName("ISTOCHN").SetAsInteger(i);
      t.FieldByName("NAME_IST").SetAsString("Джерело " + std::to_string(i));
      t.Post();
    }
  }
  void TearDown() override { fs::remove_all(dir); }
  void point(Table& t) {
    t.SetDatabaseName(dir.string());
    t.SetTableName(name);
  }
  std::string fileRows() {
    auto f = rt::tables::Table::open(dir.string() + "/" + name + (name.find('.') == std::string::npos ? ".db" : ""));
    std::string s;
    f->scan([&](int64_t, const rt::tables::Record& r) {
      s += (s.empty() ? "" : ",") + (r[1].isNull() ? std::string("-") : r[1].asString());
      return true;
    });
    return s;
  }
  std::string ext() const { return std::string(GetParam()) == "P" ? ".db" : ".dbf"; }
  // Runs `fn` in a child process; whether it ended without an exception.
  static bool inAnotherProcess(const std::function<void()>& fn) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      try {
        fn();
      } catch (...) {
        ::_exit(1);
      }
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  fs::path dir;
  std::string name;
};

TEST_P(Tables, EditsWriteTheFileAtOnce) {
  Table t;
  point(t);
  EXPECT_TRUE(t.Exists());
  t.Open();
  EXPECT_EQ(t.RecordCount(), 3);
  t.Next();
  t.Insert();
  t.FieldByName("NAME_IST").SetAsString("Вставлене");
  t.FieldByName("NOTE").SetAsString(std::string(500, 'x'));
  t.Post();
  EXPECT_EQ(fileRows(), "Джерело 1,Вставлене,Джерело 2,Джерело 3");
  t.Last();
  t.Edit();
  t.FieldByName("NAME_IST").SetAsString("Оновлене");
  t.Post();
  t.First();
  t.Delete();
  EXPECT_EQ(fileRows(), "Вставлене,Джерело 2,Оновлене");
  t.Close();
  t.Open();
  EXPECT_EQ(t.FieldByName("NOTE").AsString().size(), 500u);
}

TEST_P(Tables, AWriteThroughOneComponentIsSeenByAnother) {
  Table a, b;
  point(a);
  point(b);
  a.Open();
  b.Open();
  a.Last();
  a.Edit();
  a.FieldByName("NAME_IST").SetAsString("Новое имя");
  a.Post();
  a.Append();
  a.FieldByName("ISTOCHN").SetAsInteger(4);
  a.Post();
  b.First();  // b reads again
  EXPECT_EQ(b.RecordCount(), 4);
  EXPECT_TRUE(b.Locate("NAME_IST", Variant::string("Новое имя")));
  // b edits a row whose position changed under it
  a.First();
  a.Insert();
  a.FieldByName("NAME_IST").SetAsString("Перший");
  a.Post();
  b.Edit();
  b.FieldByName("ISTOCHN").SetAsInteger(33);
  b.Post();
  EXPECT_EQ(fileRows(), "Перший,Джерело 1,Джерело 2,Новое имя,-");
  a.Refresh();
  EXPECT_TRUE(a.Locate("ISTOCHN", Variant::real(33)));
  EXPECT_EQ(a.FieldByName("NAME_IST").AsString(), "Новое имя");
  // an edit starts from the record as the file holds it now
  b.Edit();
  b.FieldByName("NAME_IST").SetAsString("От b");
  b.Post();
  a.Edit();
  EXPECT_EQ(a.FieldByName("NAME_IST").AsString(), "От b");
  EXPECT_EQ(a.FieldByName("ISTOCHN").AsInteger(), 33);
  a.FieldByName("NAME_IST").SetAsString("От a");
  a.Post();
  EXPECT_EQ(fileRows(), "Перший,Джерело 1,Джерело 2,От a,-");
}

TEST_P(Tables, ARecordDeletedElsewhereIsNotDeletedTwice) {
  Table a, b;
  point(a);
  point(b);
  a.Open();
  b.Open();
  a.Delete();  // Джерело 1
  try {
    b.Delete();  // b still shows Джерело 1
    FAIL();
  } catch (const DatabaseError& e) {
    EXPECT_STREQ(e.what(), "Record changed by another user");
  }
  EXPECT_EQ(fileRows(), "Джерело 2,Джерело 3");
  b.First();
  EXPECT_EQ(b.RecordCount(), 2);
}

TEST_P(Tables, CachedChangesWriteOnApply) {
  Table t;
  point(t);
  t.SetCachedUpdates(true);
  t.Open();
  t.Edit();
  t.FieldByName("NAME_IST").SetAsString("Кеш");
  t.Post();
  t.Next();
  t.Delete();
  EXPECT_EQ(fileRows(), "Джерело 1,Джерело 2,Джерело 3");
  EXPECT_TRUE(t.UpdatesPending());
  t.ApplyUpdates();
  t.CommitUpdates();
  EXPECT_FALSE(t.UpdatesPending());
  EXPECT_EQ(fileRows(), "Кеш,Джерело 3");
  t.Edit();
  t.FieldByName("NAME_IST").SetAsString("Забуте");
  t.Post();
  t.Close();  // the cache goes with the close
  EXPECT_EQ(fileRows(), "Кеш,Джерело 3");
}

TEST_P(Tables, DefinitionsEmptyAndDelete) {
  Table t;
  point(t);
  t.FieldDefs().Update();
  ASSERT_EQ(t.FieldDefs().Count(), 3);
  EXPECT_EQ(t.FieldDefs()[1].Name, "NAME_IST");
  EXPECT_EQ(t.FieldDefs()[1].Size, 20);
  EXPECT_EQ(t.FieldDefs()[2].DataType, FieldType::Memo);
  t.EmptyTable();
  t.Open();
  EXPECT_TRUE(t.IsEmpty());
  t.Close();
  t.DeleteTable();
  EXPECT_FALSE(t.Exists());
  EXPECT_THROW(t.Open(), DatabaseError);
  EXPECT_FALSE(t.Active());
}

TEST_P(Tables, DetailFollowsItsMaster) {
  Table detail;
  detail.SetDatabaseName(dir.string());
  detail.SetTableName("VIBR" + ext());
  detail.FieldDefs().Add("ISTOCHN", FieldType::Float);
  detail.FieldDefs().Add("SUBST", FieldType::String, 4);
  detail.CreateTable();
  detail.Open();
  for (auto [i, s] : std::vector<std::pair<int, const char*>>{{1, "0301"}, {2, "0337"}, {1, "0330"}}) {
    detail.Append();
    detail.FieldByName("ISTOCHN").SetAsInteger(i);
    detail.FieldByName("SUBST").SetAsString(s);
    detail.Post();
  }
  Table master;
  point(master);
  master.Open();
  DataSource src(&master);
  detail.SetMasterSource(&src);
  detail.SetMasterFields("ISTOCHN");
  EXPECT_EQ(detail.RecordCount(), 2);
  master.Next();
  EXPECT_EQ(detail.RecordCount(), 1);
  EXPECT_EQ(detail.FieldByName("SUBST").AsString(), "0337");
  master.DisableControls();  // details follow also while controls are frozen
  master.Next();
  EXPECT_TRUE(detail.IsEmpty());
  master.EnableControls();
  detail.Append();  // a new detail row takes the master's key
  detail.FieldByName("SUBST").SetAsString("2902");
  detail.Post();
  EXPECT_EQ(detail.FieldByName("ISTOCHN").AsInteger(), 3);
  detail.SetMasterSource(nullptr);
  EXPECT_EQ(detail.RecordCount(), 4);
  {
    DataSource gone(&master);
    detail.SetMasterSource(&gone);
    EXPECT_EQ(detail.RecordCount(), 1);
  }
  EXPECT_EQ(detail.MasterSource(), nullptr);  // forgotten with its source
  EXPECT_EQ(detail.RecordCount(), 4);
}

// Locate and Lookup find rows by an index of their keys: it follows a key
// an edit changed, a row another process appended, and the first of rows
// sharing a key.
TEST_P(Tables, LocateFollowsChangedKeysAndAnotherProcesssRows) {
  Table a;
  point(a);
  a.Open();
  for (int i = 4; i <= 40; ++i) {
    a.Append();
    a.FieldByName("ISTOCHN").SetAsInteger(i);
    a.FieldByName("NAME_IST").SetAsString("Джерело " + std::to_string(i));
    a.Post();
  }
  ASSERT_TRUE(a.Locate("ISTOCHN", Variant::real(20)));
  EXPECT_EQ(a.FieldByName("NAME_IST").AsString(), "Джерело 20");
  a.Edit();
  a.FieldByName("ISTOCHN").SetAsInteger(400);
  a.Post();
  EXPECT_FALSE(a.Locate("ISTOCHN", Variant::real(20)));
  ASSERT_TRUE(a.Locate("ISTOCHN", Variant::string("400")));
  EXPECT_EQ(a.FieldByName("NAME_IST").AsString(), "Джерело 20");
  EXPECT_EQ(a.Lookup("NAME_IST", {Variant::string("Джерело 20")}, "ISTOCHN").asFloat(), 400);
  // A row further on takes an earlier row's key: the earlier one is first.
  ASSERT_TRUE(a.Locate("ISTOCHN", Variant::real(30)));
  a.Edit();
  a.FieldByName("NAME_IST").SetAsString("Джерело 7");
  a.Post();
  ASSERT_TRUE(a.Locate("NAME_IST", Variant::string("Джерело 7")));
  EXPECT_EQ(a.FieldByName("ISTOCHN").AsInteger(), 7);
  ASSERT_TRUE(a.Locate("ISTOCHN", Variant::real(5)));
  a.Edit();
  a.FieldByName("NAME_IST").SetAsString("Джерело 7");
  a.Post();
  ASSERT_TRUE(a.Locate("NAME_IST", Variant::string("Джерело 7")));
  EXPECT_EQ(a.FieldByName("ISTOCHN").AsInteger(), 5);
  // Another process appends a row.
  ASSERT_TRUE(inAnotherProcess([&] {
    Table b;
    point(b);
    b.Open();
    b.Append();
    b.FieldByName("ISTOCHN").SetAsInteger(99);
    b.FieldByName("NAME_IST").SetAsString("Другий процес");
    b.Post();
    b.Close();
  }));
  ::usleep(30000);  // past the table's look interval
  ASSERT_TRUE(a.Locate("ISTOCHN", Variant::real(99)));
  EXPECT_EQ(a.FieldByName("NAME_IST").AsString(), "Другий процес");
}

// A write by another component or process between an Edit and its Post:
// the post finds its row where the write left it, or refuses the row that
// write changed; nothing else in the file is written.
TEST_P(Tables, APostAfterAnotherWriteFindsItsRowOrRefuses) {
  struct Case {
    bool otherProcess;
    bool changeTheRow;  // the other write edits the row itself (else inserts a row before it)
    const char* rows;   // the file's rows after the post
  };
  const Case cases[] = {
      {false, false, "Перший,Джерело 1,Джерело 2,От b"},
      {true, false, "Перший,Джерело 1,Джерело 2,От b"},
      {false, true, "Джерело 1,Джерело 2,От другого"},
      {true, true, "Джерело 1,Джерело 2,От другого"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.otherProcess ? "another process" : "another component") +
                 (c.changeTheRow ? ", the row changed" : ", a row inserted before it"));
    SetUp();
    const auto otherWrite = [&] {
      Table a;
      point(a);
      a.Open();
      if (c.changeTheRow) {
        a.Last();
        a.Edit();
        a.FieldByName("NAME_IST").SetAsString("От другого");
      } else {
        a.First();
        a.Insert();
        a.FieldByName("NAME_IST").SetAsString("Перший");
      }
      a.Post();
      a.Close();
    };
    Table b;
    point(b);
    b.Open();
    b.Last();
    b.Edit();
    b.FieldByName("NAME_IST").SetAsString("От b");
    // The other write lands in a later tick of a coarse file clock than the
    // edit's look at the file.
    ::usleep(30000);
    if (c.otherProcess)
      ASSERT_TRUE(inAnotherProcess(otherWrite));
    else
      otherWrite();
    if (c.changeTheRow) {
      try {
        b.Post();
        ADD_FAILURE() << "the post wrote over another write";
      } catch (const DatabaseError& e) {
        EXPECT_STREQ(e.what(), "Record changed by another user");
      }
      b.Cancel();
    } else {
      b.Post();
    }
    EXPECT_EQ(fileRows(), c.rows);
    b.Close();
    TearDown();
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, Tables, ::testing::Values("P", "D"));

}  // namespace
