// The query kind and update objects against a scripted SQL session: what
// is run, with which parameters, and what a result of it does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/data/query.h"
#include "runtime/data/tests/fake_sql.h"
#include "runtime/data/updatesql.h"
#include "runtime/text/format.h"

using namespace rt::data;

namespace {

// Runs the query and update objects against an in-memory SQL handler, so each test can compare the
// exact statements sent and their bound parameters. The fixture's handler writes a log line for a
// statement before it builds the result, answers a SELECT from a small row table, and reports one
// affected row for other statements unless the text in failing appears in that log line. Tests
// clear the log after opening a query, so that what follows is only the statements under test.
std::string show(const Variant& v) {
  if (v.isNull()) return "null";
  if (v.kind() == rt::tables::ValueKind::String) return "'" + v.asString() + "'";
  if (v.kind() == rt::tables::ValueKind::Float) return rt::text::floatToStr(v.asFloat());
  return "?";
}

class FakeQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::text::setFormatSettings(rt::text::FormatSettings{});
    // The log line holds the statement and then its parameters in the order they arrive, as in
    // "DB: SELECT ... IST=2 OTHER=null". Because values are part of the line, failing can select a
    // statement by a bound value as well as by its text.
    fakesql::setHandler([this](const std::string& st, const std::string& folder, const rt::sql::Params& ps) {
      std::string line = folder + ": " + st;
      for (auto& [n, v] : ps) line += " " + n + "=" + show(v);
      log.push_back(line);
      rt::sql::Result r;
      // Each SELECT gets the same three columns whatever its column list says, so the values in
      // rows must keep this order.
      if (st.rfind("SELECT", 0) == 0) {
        r.columns = {{"ISTOCHN", rt::sql::ColumnType::Float, 0, "", ""},
                     {"SUBST", rt::sql::ColumnType::String, 4, "", ""},
                     {"NAME_IST", rt::sql::ColumnType::String, 30, "", ""}};
        for (auto& row : rows) {
          double ist = row[0].asFloat();
          // Only the first parameter filters, and it is compared with ISTOCHN; the WHERE text is
          // not evaluated. With IST=2 one row is left, with 1 two, and with a null or no parameter
          // all three.
          if (!ps.empty() && !ps[0].second.isNull() && ps[0].second.asFloat() != ist) continue;
          r.rows.push_back(row);
        }
      } else {
        r.rowsAffected = failing && line.find(*failing) != std::string::npos ? 0 : 1;
      }
      return r;
    });
  }
  // The handler captures this, so it must be removed before the fixture is destroyed.
  void TearDown() override { fakesql::setHandler(nullptr); }
  std::vector<rt::tables::Record> rows = {
      {Variant::real(1), Variant::string("0301"), Variant::string("Котел")},
      {Variant::real(1), Variant::string("0337"), Variant::string("Котел")},
      {Variant::real(2), Variant::string("0301"), Variant::string("Піч")},
  };
  std::vector<std::string> log;
  std::optional<std::string> failing;
};

TEST_F(FakeQueries, ParametersBindByNameAndSurviveANewText) {
  Query q;
  q.SetDatabaseName("DB");
  // The colon inside the quoted ':NOPE' does not start a parameter, which is why the count below
  // is 1.
  q.SQL.Add("SELECT * FROM \"VIBR.DB\" WHERE ISTOCHN = :IST AND NAME <> ':NOPE'");
  ASSERT_EQ(q.ParamCount(), 1);
  q.ParamByName("ist").SetAsFloat(2);
  q.Open();
  EXPECT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("NAME_IST").AsString(), "Піч");
  q.SQL.Set(0, "SELECT * FROM \"VIBR.DB\" WHERE ISTOCHN = :IST OR ISTOCHN = :OTHER");
  EXPECT_FALSE(q.Active());
  EXPECT_EQ(q.ParamByName("IST").Value(), Variant::real(2));
  EXPECT_TRUE(q.ParamByName("OTHER").IsNull());
  q.Open();
  EXPECT_EQ(log.back(), "DB: SELECT * FROM \"VIBR.DB\" WHERE ISTOCHN = :IST OR ISTOCHN = :OTHER IST=2 OTHER=null");
  EXPECT_THROW(q.Edit(), DatabaseError);  // no cache and no update object: read-only
}

TEST_F(FakeQueries, UpdateObjectsBindOldAndNewValues) {
  Query q;
  q.SetDatabaseName("DB");
  q.SQL.Add("SELECT V.ISTOCHN, V.SUBST, I.NAME_IST FROM VIBR V JOIN IST I ON I.ISTOCHN = V.ISTOCHN");
  UpdateSQL vibr, ist;
  vibr.ModifySQL.Add("UPDATE VIBR SET SUBST = :SUBST WHERE ISTOCHN = :OLD_ISTOCHN AND SUBST = :OLD_SUBST");
  vibr.InsertSQL.Add("INSERT INTO VIBR VALUES (:ISTOCHN, :SUBST)");
  vibr.DeleteSQL.Add("DELETE FROM VIBR WHERE ISTOCHN = :OLD_ISTOCHN AND SUBST = :OLD_SUBST");
  ist.ModifySQL.Add("UPDATE IST SET NAME_IST = :NAME_IST WHERE ISTOCHN = :OLD_ISTOCHN");
  // SetDataSet comes before Apply because the statement takes its plain and OLD_ parameters from
  // that data set. Setting Applied reports the change as done by the handler.
  q.OnUpdateRecord = [&](DataSet& d, UpdateKind kind, UpdateAction& action) {
    vibr.SetDataSet(&d);
    vibr.Apply(kind);
    if (kind == UpdateKind::Modify) {
      ist.SetDataSet(&d);
      ist.Apply(kind);
    }
    action = UpdateAction::Applied;
  };
  q.SetCachedUpdates(true);
  q.Open();
  log.clear();
  q.Edit();
  q.FieldByName("SUBST").SetAsString("0330");
  q.FieldByName("NAME_IST").SetAsString("Новий");
  q.Post();
  q.Next();
  q.Delete();
  q.Append();
  q.FieldByName("ISTOCHN").SetAsFloat(3);
  q.FieldByName("SUBST").SetAsString("2902");
  q.Post();
  EXPECT_TRUE(log.empty());  // cached
  q.ApplyUpdates();
  // OLD_SUBST carries the value as fetched, '0301', although the field already holds '0330';
  // without it the WHERE would look for the new key. One modified row yields two statements, one
  // for each update object.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "DB: UPDATE VIBR SET SUBST = :SUBST WHERE ISTOCHN = :OLD_ISTOCHN AND SUBST = :OLD_SUBST "
                     "SUBST='0330' OLD_ISTOCHN=1 OLD_SUBST='0301'",
                     "DB: UPDATE IST SET NAME_IST = :NAME_IST WHERE ISTOCHN = :OLD_ISTOCHN NAME_IST='Новий' OLD_ISTOCHN=1",
                     "DB: DELETE FROM VIBR WHERE ISTOCHN = :OLD_ISTOCHN AND SUBST = :OLD_SUBST OLD_ISTOCHN=1 "
                     "OLD_SUBST='0337'",
                     "DB: INSERT INTO VIBR VALUES (:ISTOCHN, :SUBST) ISTOCHN=3 SUBST='2902'",
                 }));
  EXPECT_FALSE(q.UpdatesPending());
}

TEST_F(FakeQueries, AStatementThatTouchesNoRowIsUpdateFailed) {
  Query q;
  q.SetDatabaseName("DB");
  q.SQL.Add("SELECT * FROM VIBR");
  UpdateSQL u;
  u.ModifySQL.Add("UPDATE VIBR SET SUBST = :SUBST WHERE SUBST = :OLD_SUBST");
  q.SetUpdateObject(&u);
  q.SetCachedUpdates(true);
  q.Open();
  for (const char* s : {"1111", "2222"}) {
    q.Edit();
    q.FieldByName("SUBST").SetAsString(s);
    q.Post();
    q.Next();
  }
  // Matches the second change through its logged SUBST='2222'; the first change, with '1111',
  // still reports one row.
  failing = "2222";
  log.clear();
  try {
    q.ApplyUpdates();
    FAIL();
  } catch (const DatabaseError& e) {
    EXPECT_STREQ(e.what(), "Update failed");
  }
  // The failed statement counts too, since it is logged before its row count is decided.
  EXPECT_EQ(log.size(), 2u);
  failing.reset();
  log.clear();
  q.ApplyUpdates();  // only the change that failed runs again
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("SUBST='2222'"), std::string::npos);
  // without a cache the update object writes at once
  q.SetCachedUpdates(false);
  log.clear();
  q.Edit();
  q.FieldByName("SUBST").SetAsString("3333");
  q.Post();
  EXPECT_EQ(log.size(), 1u);
  failing = "4444";
  q.Edit();
  q.FieldByName("SUBST").SetAsString("4444");
  EXPECT_THROW(q.Post(), DatabaseError);
  EXPECT_EQ(q.State(), DataSetState::Edit);  // nothing lost: the edit stays
  q.Cancel();
  // Cancel goes back to the last value that was posted successfully, not to the one first fetched.
  EXPECT_EQ(q.FieldByName("SUBST").AsString(), "3333");
}

TEST_F(FakeQueries, DetailRunsAgainWhenTheMasterMoves) {
  Query master, detail;
  master.SQL.Add("SELECT ISTOCHN FROM IST");
  detail.SQL.Add("SELECT * FROM VIBR WHERE ISTOCHN = :ISTOCHN");
  DataSource src(&master);
  detail.SetDataSource(&src);
  master.Open();
  detail.Open();
  EXPECT_EQ(detail.RecordCount(), 2);
  // The master also receives all three rows, with ISTOCHN 1, 1 and 2. Last therefore moves it from
  // 1 to 2, and exactly one more statement, the detail's, is expected.
  size_t before = log.size();
  master.Last();
  EXPECT_EQ(log.size(), before + 1);
  EXPECT_EQ(detail.RecordCount(), 1);
  detail.ParamByName("ISTOCHN").SetAsFloat(1);  // an assigned value wins over the master's
  master.First();
  // Ends on the master row with ISTOCHN 2, which would give one detail row; the two rows found
  // show that the assigned 1 is still bound.
  master.Last();
  EXPECT_EQ(detail.RecordCount(), 2);
  detail.SetDataSource(nullptr);
  master.First();
  EXPECT_EQ(detail.RecordCount(), 2);
}

}  // namespace
