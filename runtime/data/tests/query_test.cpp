// Queries over real table files through the local SQL layer: parameters,
// cached updates over a join applied through two update objects, the
// failure of a change that touches no row, master and detail.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "runtime/data/query.h"
#include "runtime/data/table.h"
#include "runtime/data/updatesql.h"
#include "runtime/tables/table.h"
#include "runtime/text/format.h"

using namespace rt::data;
namespace fs = std::filesystem;
using TF = rt::tables::FieldType;

namespace {

// Runs the same query and update objects against table files in a temporary directory, so that a
// test can check what reaches the disk. The fixture writes two small tables before each test and
// removes the directory afterwards. Tests change rows through a query and then read the file back
// with the table engine, bypassing the query and its cache. Expected texts depend on the row order
// of the files and on the default format settings, which write 0.5 as "0,5".
class Queries : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::text::setFormatSettings(rt::text::FormatSettings{});
    // The process id keeps test processes running side by side out of each other's files; the
    // removal that follows clears leftovers from an earlier process with the same id.
    dir = fs::temp_directory_path() / ("rt_data_query_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    make("IST.DB", {{"ISTOCHN", TF::Float, 0, 0}, {"NAME_IST", TF::String, 30, 0}},
         {{Variant::real(1), Variant::string("Котел")}, {Variant::real(2), Variant::string("Піч")}});
    make("VIBR.DB",
         {{"ISTOCHN", TF::Float, 0, 0}, {"SUBST", TF::String, 4, 0}, {"VIBR", TF::Float, 0, 0}},
         {{Variant::real(1), Variant::string("0301"), Variant::real(0.5)},
          {Variant::real(1), Variant::string("0337"), Variant::real(1.5)},
          {Variant::real(2), Variant::string("0301"), Variant::real(2.5)}});
  }
  void TearDown() override { fs::remove_all(dir); }
  // Each record must list its values in the order of defs. The code page is set to CP1251 so that
  // the Cyrillic names can be stored.
  void make(const std::string& name, const std::vector<rt::tables::FieldDef>& defs,
            const std::vector<rt::tables::Record>& rows) {
    std::string p = (dir / name).string();
    rt::tables::Table::create(p, defs, {rt::text::CodePage::CP1251});
    auto t = rt::tables::Table::open(p, rt::tables::OpenMode::ReadWrite);
    for (auto& r : rows) t->append(r);
  }
  // Rows of a file as "a|b|c;..." through the table engine.
  std::string file(const std::string& name) {
    auto t = rt::tables::Table::open((dir / name).string());
    std::string s;
    t->scan([&](int64_t, const rt::tables::Record& r) {
      if (!s.empty()) s += ";";
      for (size_t i = 0; i < r.size(); ++i) {
        if (i) s += "|";
        const Variant& v = r[i];
        // Null is tested first so that neither accessor is called on an empty value. The last
        // branch reads a float, which is enough because the tables here have only string and float
        // fields.
        s += v.isNull()                                    ? "-"
             : v.kind() == rt::tables::ValueKind::String ? v.asString()
                                                           : rt::text::floatToStr(v.asFloat());
      }
      return true;
    });
    return s;
  }
  // Sets up the query but leaves it closed, so the caller can still attach update objects or the
  // cache. The ORDER BY matters: tests move by position and rely on the rows coming as 1/0301,
  // 1/0337, 2/0301.
  void join(Query& q) {
    q.SetDatabaseName(dir.string());
    q.SQL.Add("SELECT V.ISTOCHN, V.SUBST, V.VIBR, I.NAME_IST");
    q.SQL.Add("FROM \"VIBR.DB\" V LEFT JOIN \"IST.DB\" I ON I.ISTOCHN = V.ISTOCHN");
    q.SQL.Add("ORDER BY V.ISTOCHN, V.SUBST");
  }
  fs::path dir;
};

TEST_F(Queries, ParametersAndFields) {
  Query q;
  q.Name = "QueryVibr";
  q.SetDatabaseName(dir.string());
  q.SQL.Add("SELECT * FROM \"VIBR.DB\" WHERE ISTOCHN = :IST ORDER BY SUBST");
  ASSERT_EQ(q.ParamCount(), 1);
  // Parameter names are matched without regard to case, as are the field names below.
  q.ParamByName("ist").SetAsFloat(1);
  q.Open();
  EXPECT_EQ(q.RecordCount(), 2);
  EXPECT_EQ(q.FieldByName("subst").AsString(), "0301");
  EXPECT_EQ(q.FieldByName("VIBR").AsString(), "0,5");
  q.SQL.SetText("SELECT * FROM \"VIBR.DB\" WHERE ISTOCHN = :IST AND SUBST = :SUBST");
  EXPECT_FALSE(q.Active());  // a new text closes the query
  EXPECT_EQ(q.ParamByName("IST").Value(), Variant::real(1));  // kept by name
  q.ParamByName("SUBST").SetAsString("0337");
  q.Open();
  EXPECT_EQ(q.RecordCount(), 1);
  EXPECT_THROW(q.ParamByName("NOPE"), DatabaseError);
  q.Close();
  q.SQL.Clear();
  q.SQL.Add("SELECT * FROM \"NOFILE.DB\"");
  // A failed open throws and leaves the query inactive, so the same object can be given another
  // text and opened again.
  EXPECT_THROW(q.Open(), DatabaseError);
  EXPECT_FALSE(q.Active());
  // a query without an update object or a cache is read-only
  q.SQL.Clear();
  q.SQL.Add("SELECT * FROM \"VIBR.DB\"");
  q.Open();
  EXPECT_THROW(q.Edit(), DatabaseError);
}

TEST_F(Queries, CachedUpdatesOverAJoinThroughTwoUpdateObjects) {
  Query q;
  join(q);
  UpdateSQL vibr, ist;
  // The two added lines form one statement. SET may change the key columns because WHERE finds the
  // row by their old values.
  vibr.ModifySQL.Add("UPDATE \"VIBR.DB\" SET ISTOCHN = :ISTOCHN, SUBST = :SUBST, VIBR = :VIBR");
  vibr.ModifySQL.Add("WHERE ISTOCHN = :OLD_ISTOCHN AND SUBST = :OLD_SUBST");
  vibr.InsertSQL.Add("INSERT INTO \"VIBR.DB\" (ISTOCHN, SUBST, VIBR) VALUES (:ISTOCHN, :SUBST, :VIBR)");
  vibr.DeleteSQL.Add("DELETE FROM \"VIBR.DB\" WHERE ISTOCHN = :OLD_ISTOCHN AND SUBST = :OLD_SUBST");
  ist.ModifySQL.Add("UPDATE \"IST.DB\" SET NAME_IST = :NAME_IST WHERE ISTOCHN = :OLD_ISTOCHN");
  q.OnUpdateRecord = [&](DataSet& d, UpdateKind kind, UpdateAction& action) {
    vibr.SetDataSet(&d);
    vibr.Apply(kind);
    // IST is written only when the name really changed, so an edit of VIBR alone leaves that table
    // untouched. The kind is checked first because ist has only a modify statement, while the
    // appended row below also sets a name.
    if (kind == UpdateKind::Modify && d.FieldByName("NAME_IST").Value() != d.FieldByName("NAME_IST").OldValue()) {
      ist.SetDataSet(&d);
      ist.Apply(kind);
    }
    action = UpdateAction::Applied;
  };
  q.SetCachedUpdates(true);
  q.Open();
  ASSERT_EQ(q.RecordCount(), 3);
  q.Edit();
  q.FieldByName("VIBR").SetAsFloat(9);
  q.FieldByName("NAME_IST").SetAsString("Котел новий");
  q.Post();
  // The last row is 2/0301; it is deleted and 2/2902 is appended, so one pass covers a modify, a
  // delete and an insert.
  q.Last();
  q.Delete();
  q.Append();
  q.FieldByName("ISTOCHN").SetAsFloat(2);
  q.FieldByName("SUBST").SetAsString("2902");
  q.FieldByName("VIBR").SetAsFloat(4);
  q.FieldByName("NAME_IST").SetAsString("не пишеться");  // a joined column is never written
  q.Post();
  EXPECT_EQ(file("VIBR.DB"), "1|0301|0,5;1|0337|1,5;2|0301|2,5");  // nothing written yet
  EXPECT_TRUE(q.UpdatesPending());
  q.ApplyUpdates();
  q.CommitUpdates();
  EXPECT_FALSE(q.UpdatesPending());
  EXPECT_EQ(file("VIBR.DB"), "1|0301|9;1|0337|1,5;2|2902|4");
  EXPECT_EQ(file("IST.DB"), "1|Котел новий;2|Піч");
}

TEST_F(Queries, AChangeThatTouchesNoRowFailsAndEarlierChangesStay) {
  Query q;
  join(q);
  UpdateSQL u;
  u.ModifySQL.Add("UPDATE \"VIBR.DB\" SET VIBR = :VIBR WHERE ISTOCHN = :OLD_ISTOCHN AND SUBST = :OLD_SUBST");
  q.SetUpdateObject(&u);
  q.SetCachedUpdates(true);
  q.Open();
  // Gives the three rows the values 10, 11 and 12 in the cache; the files still hold the old ones.
  for (int i = 0; i < 3; ++i) {
    q.Edit();
    q.FieldByName("VIBR").SetAsFloat(10 + i);
    q.Post();
    q.Next();
  }
  {  // the second row vanishes from the file meanwhile
    // A separate query deletes the row directly, so the cached change with 11 will find nothing
    // under its old key.
    Query del;
    del.SetDatabaseName(dir.string());
    del.SQL.Add("DELETE FROM \"VIBR.DB\" WHERE SUBST = '0337'");
    del.ExecSQL();
    EXPECT_EQ(del.RowsAffected(), 1);
  }
  try {
    q.ApplyUpdates();
    FAIL();
  } catch (const DatabaseError& e) {
    EXPECT_STREQ(e.what(), "Update failed");
  }
  // The first change was written and is not rolled back, the second found no row, and the third
  // was not reached, so its row keeps 2,5 instead of 12.
  EXPECT_EQ(file("VIBR.DB"), "1|0301|10;2|0301|2,5");
  EXPECT_TRUE(q.UpdatesPending());
  q.Close();  // the cache is dropped
  q.Open();
  EXPECT_FALSE(q.UpdatesPending());
}

TEST_F(Queries, WithoutACacheTheUpdateObjectWritesAtOnce) {
  Query q;
  q.SetDatabaseName(dir.string());
  q.SQL.Add("SELECT * FROM \"IST.DB\" ORDER BY ISTOCHN");
  UpdateSQL u;
  u.ModifySQL.Add("UPDATE \"IST.DB\" SET NAME_IST = :NAME_IST WHERE ISTOCHN = :OLD_ISTOCHN");
  u.InsertSQL.Add("INSERT INTO \"IST.DB\" (ISTOCHN, NAME_IST) VALUES (:ISTOCHN, :NAME_IST)");
  u.DeleteSQL.Add("DELETE FROM \"IST.DB\" WHERE ISTOCHN = :OLD_ISTOCHN");
  q.SetUpdateObject(&u);
  q.Open();
  q.Edit();
  q.FieldByName("NAME_IST").SetAsString("Інше");
  q.Post();
  q.Append();
  q.FieldByName("ISTOCHN").SetAsFloat(3);
  q.FieldByName("NAME_IST").SetAsString("Нове");
  q.Post();
  EXPECT_EQ(file("IST.DB"), "1|Інше;2|Піч;3|Нове");
  // Moves to the second row, ISTOCHN 2. Delete needs no Post: the file is already shorter on the
  // next line.
  q.First();
  q.Next();
  q.Delete();
  EXPECT_EQ(file("IST.DB"), "1|Інше;3|Нове");
  // a table component sees the writes, and a query opened later sees the table's
  Table t;
  t.SetDatabaseName(dir.string());
  // The lower-case name still opens IST.DB.
  t.SetTableName("ist.db");
  t.Open();
  EXPECT_EQ(t.RecordCount(), 2);
  t.Append();
  t.FieldByName("ISTOCHN").SetAsFloat(4);
  // NAME_IST is left null. The table now holds 1, 3 and 4, hence the count of 3 below.
  t.Post();
  Query later;
  later.SetDatabaseName(dir.string());
  later.SQL.Add("SELECT COUNT(*) AS N FROM \"IST.DB\"");
  later.Open();
  EXPECT_EQ(later.Fields(0).AsInteger(), 3);
  t.Append();
  t.FieldByName("ISTOCHN").SetAsFloat(5);
  t.Post();
  later.Refresh();  // runs again
  EXPECT_EQ(later.Fields(0).AsInteger(), 4);
}

TEST_F(Queries, DetailQueryFollowsItsMaster) {
  Query master, detail;
  master.SetDatabaseName(dir.string());
  master.SQL.Add("SELECT * FROM \"IST.DB\" ORDER BY ISTOCHN");
  detail.SetDatabaseName(dir.string());
  detail.SQL.Add("SELECT * FROM \"VIBR.DB\" WHERE ISTOCHN = :ISTOCHN ORDER BY SUBST");
  DataSource src(&master);
  detail.SetDataSource(&src);
  master.Open();
  detail.Open();
  EXPECT_EQ(detail.RecordCount(), 2);
  // The move alone runs the detail again with ISTOCHN 2; no call on detail is needed.
  master.Next();
  EXPECT_EQ(detail.RecordCount(), 1);
  EXPECT_EQ(detail.FieldByName("VIBR").AsFloat(), 2.5);
  master.First();
  EXPECT_EQ(detail.RecordCount(), 2);
  detail.SetDataSource(nullptr);  // unlinked: the parameter is null now
  detail.Close();
  // Reopening runs the statement without a master value. A comparison with null matches no row,
  // hence 0 rows rather than all of them.
  detail.Open();
  EXPECT_EQ(detail.RecordCount(), 0);
}

}  // namespace
