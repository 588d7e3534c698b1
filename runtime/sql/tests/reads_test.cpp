// How statements read table files: a first statement straight from the file
// (the conditions it can check itself checked there), later ones from a copy
// in the session. Both give the same rows, and the copy follows the
// session's own writes and sees the writes of others.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "runtime/sql/sql.h"
#include "runtime/sql/tests/memtable.h"

namespace rt::sql::test {
namespace {

using tables::FieldDef;
using tables::FieldType;
using tables::Record;
using tables::Value;

class ReadsTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/rt_sql_reads_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    name = std::string("T.") + GetParam();
    const bool paradox = std::string(GetParam()) == "DB";
    std::vector<FieldDef> fields = {{"NAME", FieldType::String, 12, 0},
                                    {"QTY", FieldType::Float, 10, 2},
                                    {"N", paradox ? FieldType::Integer : FieldType::Float, paradox ? 4 : 6, 0},
                                    {"MADE", FieldType::Date, paradox ? 4 : 8, 0},
                                    {"OK", FieldType::Logical, 1, 0},
                                    {"NOTE", FieldType::Memo, 10, 0}};
    tables::Table::create(dir + "/" + name, fields);
    auto t = tables::Table::open(dir + "/" + name, tables::OpenMode::ReadWrite);
    auto w = t->beginWrites();
    const Record rows[] = {
        {S("Київ"), N(2.5), N(3), D(2020, 1, 31), Value::logical(true), S("перший")},
        {S("Ки"), N(-1), N(0), D(2019, 12, 31), Value::logical(false), Null()},
        {S("Київська"), N(3), N(3), Null(), Null(), S("")},
        {S("5"), N(5), N(-7), D(2020, 2, 1), Value::logical(true), S("п'ятий")},
        {Null(), Null(), Null(), Null(), Null(), Null()},
        {S("Andrew"), N(0.1), N(100), D(2000, 1, 1), Value::logical(false), S("note")},
        {S("яр"), N(2.5), N(3), D(2020, 1, 31), Value::logical(true), S("яр")},
    };
    for (const Record& r : rows) {
      Record stored = r;
      if (paradox && !stored[2].isNull()) stored[2] = I(static_cast<int64_t>(stored[2].asFloat()));
      w->append(stored);
    }
    w->commit();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  Result run(Session& s, const std::string& q) { return s.execute(q, dir); }
  // The rows of a first statement of a fresh session.
  std::vector<Record> fresh(const std::string& q) {
    Session s;
    return run(s, q).rows;
  }

  std::string dir, name;
};

// Each condition, checked by a first statement as it reads the file and by
// SQLite on the session's copy, selects the same rows in the same order.
TEST_P(ReadsTest, ConditionsSelectTheSameRowsFromTheFileAndFromTheCopy) {
  const char* conditions[] = {
      "NAME = 'Київ'",
      "NAME > 'Ки'",
      "NAME >= 'Ки' and NAME < 'Київська'",
      "NAME <= 'Ки'",
      "NAME = 5",
      "NAME > 4",
      "NAME is null",
      "NAME is not null",
      "NAME = :P",
      "QTY = 2.5",
      "QTY > 2",
      "QTY < '3'",
      "QTY >= 3 and QTY <= 5",
      "QTY = N",
      "QTY > N",
      "N = 3",
      "N = 3.0",
      "N < 2.9999999",
      "N > -7.5",
      "N = '3'",
      "N <> 3",
      "N is null",
      "N in (0, 100)",
      "N in (3)",
      "MADE = '31.01.2020'",
      "MADE > '2020-01-01'",
      "MADE < '01.01.2020' or N = 100",
      "MADE is null",
      "OK = 1",
      "OK = true",
      "OK < 1",
      "NOTE = ''",
      "NOTE > 'п'",
      "NOTE is null",
      "QTY = null",
      "not (N > 0)",
      "N between 0 and 3",
  };
  for (const char* c : conditions) {
    SCOPED_TRACE(c);
    const std::string q = "select NAME, QTY, N, MADE, OK, NOTE from \"" + name + "\" where " + c;
    Params p{{"P", S("Ки")}};
    Session s;
    const std::vector<Record> first = s.execute(q, dir, p).rows;
    const std::vector<Record> again = s.execute(q, dir, p).rows;
    EXPECT_EQ(first, again);
  }
  // Checked by hand: what the rows hold.
  auto names = [&](const std::string& c) {
    std::string out;
    for (const Record& r : fresh("select NAME from \"" + name + "\" where " + c))
      out += (out.empty() ? "" : "|") + (r[0].isNull() ? std::string("<null>") : r[0].asString());
    return out;
  };
  EXPECT_EQ(names("NAME > 'Ки'"), "Київ|Київська|яр");
  EXPECT_EQ(names("N = 3"), "Київ|Київська|яр");
  EXPECT_EQ(names("N = '3'"), "Київ|Київська|яр");
  EXPECT_EQ(names("N < 2.9999999"), "Ки|5");
  EXPECT_EQ(names("QTY = N"), "Київська");
  EXPECT_EQ(names("MADE = '31.01.2020'"), "Київ|яр");
  EXPECT_EQ(names("OK = true"), "Київ|5|яр");
  EXPECT_EQ(names("N is null"), "<null>");
  EXPECT_EQ(names("QTY = null"), "");
  EXPECT_EQ(names("NAME = 5"), "5");
}

// In one session, a table read again is read from its copy; the session's
// own writes change the copy as they change the file, and a write through
// another handle is seen.
TEST_P(ReadsTest, TheCopyFollowsTheSessionsWritesAndSeesOthers) {
  const std::string all = "select NAME, QTY, N, MADE, OK, NOTE from \"" + name + "\"";
  const std::string some = "select NAME, N from \"" + name + "\" where N > 0 order by NAME";
  const std::string t = "\"" + name + "\"";
  Session s;
  auto check = [&](const std::string& after) {
    SCOPED_TRACE(after);
    for (const std::string& q : {all, some}) EXPECT_EQ(run(s, q).rows, fresh(q));
  };
  check("the first reads");
  check("the copies");
  // @ is the table; each write with the rows it changes.
  const std::pair<const char*, int64_t> writes[] = {
      {"update @ set QTY = QTY * 2 where N = 3", 3},
      {"update @ set NAME = 'Довга назва, довша за поле' where NAME = 'Ки'", 1},
      {"update @ set NOTE = 'нова' where NOTE is null", 3},
      {"update @ set QTY = 1.25 where NAME = 'Andrew'", 1},
      {"delete from @ where N = -7", 1},
      {"insert into @ (NAME, N, MADE) values ('Нова', 7, '02.03.2024')", 1},
      {"delete from @ where NAME = 'Київ' or NAME = 'Нова'", 2},
      {"insert into @ select NAME, QTY, N + 1, MADE, OK, NOTE from @ where N = 3", 2},
      {"update @ set N = 9 where N is null", 1},
      {"delete from @ where N = 99", 0},
      {"update @ set N = N", 7},
  };
  for (const auto& [w, affected] : writes) {
    std::string q = w;
    for (size_t at; (at = q.find('@')) != std::string::npos;) q.replace(at, 1, t);
    EXPECT_EQ(run(s, q).rowsAffected, affected) << w;
    check(w);
  }
  auto rows = [&](const std::string& q) {
    std::string out;
    for (const Record& r : run(s, q).rows) {
      out += out.empty() ? "" : "|";
      for (size_t c = 0; c < r.size(); ++c)
        out += (c ? "," : "") + (r[c].isNull() ? std::string("<null>")
                                 : r[c].kind() == tables::ValueKind::String ? r[c].asString()
                                 : r[c].kind() == tables::ValueKind::Integer ? std::to_string(r[c].asInteger())
                                                                              : tables::numberText(r[c].asFloat()));
    }
    return out;
  };
  EXPECT_EQ(rows("select NAME, QTY, N from " + t),
            "Довга назва,,-1,0|Київська,6,3|<null>,<null>,9|Andrew,1.25,100|яр,5,3|Київська,6,4|яр,5,4");
  EXPECT_EQ(rows("select NAME from " + t + " where NOTE = 'нова'"), "Довга назва,|Київська|<null>|Київська");
  // A failed write leaves the rows and the copy as they were.
  const std::vector<Record> before = run(s, all).rows;
  EXPECT_THROW(run(s, "update " + t + " set QTY = 'много' where N = 9"), SqlError);
  EXPECT_THROW(run(s, "insert into " + t + " (NAME, QTY) select NAME, 'z' from " + t), SqlError);
  EXPECT_EQ(run(s, all).rows, before);
  check("failed writes");
  // Another handle's write.
  {
    Session other;
    EXPECT_EQ(run(other, "update " + t + " set N = 42 where NAME = 'Andrew'").rowsAffected, 1);
  }
  check("another session's write");
  EXPECT_EQ(run(s, "select N from " + t + " where NAME = 'Andrew'").rows, (std::vector<Record>{{GetParam() == std::string("DB") ? I(42) : N(42)}}));
  // A write after another handle's finds its rows in the file, not in the
  // copy of before.
  {
    Session other;
    EXPECT_EQ(run(other, "update " + t + " set NAME = 'Andrew' where N = 0").rowsAffected, 1);
  }
  EXPECT_EQ(run(s, "update " + t + " set QTY = 7 where NAME = 'Andrew'").rowsAffected, 2);
  check("a write after another session's");
  EXPECT_EQ(rows("select NAME, QTY from " + t + " where QTY = 7"), "Andrew,7|Andrew,7");
}

// An update object's statement (fields set to parameters where fields
// equal parameters), run by a session whose copy of the table follows it,
// changes the rows a fresh session's SQLite run changes, with the same
// count or error: texts against numbers and the reverse, empty and
// fractional keys, values of another kind, an alias, an OR, a quoted text
// where a column might be, a field set twice, a text too long for its
// field, a parameter missing.
TEST_P(ReadsTest, AnUpdateByKeyChangesWhatSQLiteRunningItChanges) {
  const std::string t = "\"" + name + "\"";
  const std::string all = "select NAME, QTY, N, MADE, OK, NOTE from " + t;
  const std::string other = dir + "_sqlite";
  struct Case {
    const char* statement;  // @ is the table
    sql::Params params;
  };
  const Case cases[] = {
      {"update @ set QTY = :Q where N = :N", {{"Q", N(7.5)}, {"N", N(3)}}},
      {"update @ set QTY = :Q, NAME = :S where NAME = :K", {{"Q", Null()}, {"S", S("Нова")}, {"K", S("Київ")}}},
      {"update @ set NAME = :S where NAME = :K", {{"S", S("п'ять")}, {"K", N(5)}}},
      {"update @ set QTY = :Q where N = :K", {{"Q", N(1)}, {"K", S("3")}}},
      {"update @ set QTY = :Q where N = :K", {{"Q", N(2)}, {"K", Null()}}},
      {"update @ set QTY = :Q where N = :K", {{"Q", S("12")}, {"K", N(-7)}}},
      {"update @ set QTY = :Q where N = :K", {{"Q", N(3)}, {"K", N(3.5)}}},
      {"update @ set QTY = :Q where NAME = :K and N = :N", {{"Q", N(-2)}, {"K", S("яр")}, {"N", N(3)}}},
      {"update @ X set X.QTY = :Q where X.N = :N", {{"Q", N(0.25)}, {"N", N(100)}}},
      {"update @ set OK = :B, MADE = :D, NOTE = :S where N = :N", {{"B", Value::logical(false)}, {"D", D(2024, 2, 29)}, {"S", S("нова")}, {"N", N(0)}}},
      {"update @ set QTY = :Q where N = :N or NAME = :K", {{"Q", N(4)}, {"N", N(0)}, {"K", S("Andrew")}}},
      {"update @ set QTY = :Q where \"N\" = :N", {{"Q", N(5)}, {"N", N(3)}}},
      {"update @ set QTY = :Q, QTY = :R where N = :N", {{"Q", N(6)}, {"R", N(8)}, {"N", N(3)}}},
      {"update @ set NAME = :S where N = :N", {{"S", S("Назва, довша за дванадцять")}, {"N", N(-7)}}},
      {"update @ set N = :N where N = :K", {{"N", N(4)}, {"K", N(3)}}},
      {"update @ set QTY = :Q where N = :N", {{"N", N(3)}}},
  };
  // The rows affected, or the error.
  auto outcome = [&](Session& s, const std::string& folder, const std::string& q, const sql::Params& p) {
    try {
      return std::to_string(s.execute(q, folder, p).rowsAffected);
    } catch (const SqlError& e) {
      return std::string("error: ") + e.what();
    }
  };
  Session keyed;
  std::filesystem::copy(dir, other);
  // Read twice: the second read makes the copy of every field, which the
  // writes then keep.
  keyed.execute(all, dir);
  keyed.execute(all, dir);
  for (int round = 0; round < 2; ++round)
    for (const Case& c : cases) {
      std::string q = c.statement;
      for (size_t at; (at = q.find('@')) != std::string::npos;) q.replace(at, 1, t);
      SCOPED_TRACE(q + " (round " + std::to_string(round) + ")");
      Session fresh;
      const std::string expected = outcome(fresh, other, q, c.params);
      std::string mine = outcome(keyed, dir, q, c.params);
      // The message names the folder of the statement's table.
      for (size_t at; (at = mine.find(dir + "/")) != std::string::npos;) mine.replace(at, dir.size(), other);
      EXPECT_EQ(mine, expected);
      Session a, b;
      ASSERT_EQ(a.execute(all, dir).rows, b.execute(all, other).rows);
    }
  std::filesystem::remove_all(other);
}

// A statement run again in one session (translated and prepared once)
// gives what a fresh session gives after each change of its table: the
// session's own writes, another process's, the file replaced by a table of
// other fields, removed, and a file of the exact spelling beside the one a
// reference in another letter case found.
TEST_P(ReadsTest, ARepeatedStatementSeesEveryChangeOfItsTable) {
  const std::string t = "\"" + name + "\"";
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string statements[] = {
      "select NAME, QTY from " + t + " where N = :N",
      "select * from " + t + " where N = :N",
      "select COUNT(*) as C from \"" + lower + "\" where N = :N",
  };
  // Rows as text, or the error.
  auto outcome = [&](Session& s, const std::string& q, double n) {
    try {
      std::string out;
      for (const Record& r : s.execute(q, dir, {{"N", N(n)}}).rows) {
        out += "|";
        for (const Value& v : r)
          out += (v.isNull() ? std::string("<null>")
                  : v.kind() == tables::ValueKind::String ? v.asString()
                  : v.kind() == tables::ValueKind::Integer ? std::to_string(v.asInteger())
                                                           : tables::numberText(v.kind() == tables::ValueKind::Float ? v.asFloat() : 0)) +
                 ",";
      }
      return out;
    } catch (const SqlError& e) {
      return std::string("error: ") + e.what();
    }
  };
  Session s;
  auto check = [&](const std::string& after) {
    SCOPED_TRACE(after);
    for (int round = 0; round < 3; ++round)
      for (const std::string& q : statements)
        for (double n : {3.0, 4.0, 100.0}) {
          Session fresh;
          EXPECT_EQ(outcome(s, q, n), outcome(fresh, q, n)) << q << " N=" << n;
        }
  };
  check("the first runs");
  const std::string writes[] = {
      "update " + t + " set N = 4 where NAME = 'Київ'",
      "insert into " + t + " (NAME, QTY, N) values ('Новий', 8, 3)",
      "delete from " + t + " where NAME = 'яр'",
      "update " + t + " set QTY = 9 where N = 3",
  };
  for (const std::string& w : writes) {
    s.execute(w, dir);
    check(w);
  }
  // A session that read the table once and then writes it by a key (its
  // copy made for the writes), before and after another process's writes.
  Session writer;
  auto keyed = [&](const std::string& after) {
    SCOPED_TRACE(after);
    Session fresh;
    const Result expected = fresh.execute("select COUNT(*) as C from " + t + " where N = 3", dir);
    EXPECT_EQ(writer.execute("update " + t + " set QTY = 6 where N = :N", dir, {{"N", N(3)}}).rowsAffected,
              expected.rows.at(0).at(0).asInteger());
  };
  writer.execute("select NAME from " + t, dir);
  keyed("the first keyed write");
  keyed("the second keyed write");
  check("keyed writes of another session");
  // Another process's writes: a key changed and a row added.
  const pid_t pid = ::fork();
  if (pid == 0) {
    try {
      Session other;
      other.execute("update " + t + " set N = 3 where NAME = 'Andrew'", dir);
      other.execute("insert into " + t + " (NAME, QTY, N) values ('Другий', 1, 4)", dir);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      ::_exit(1);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  check("another process's writes");
  keyed("a keyed write after another process's writes");
  check("a keyed write after another process's writes");
  // A table of other fields renamed over the file.
  const std::string path = dir + "/" + name;
  const std::string made = dir + "/new_" + name;
  tables::Table::create(made, {{"NAME", FieldType::String, 12, 0}, {"N", FieldType::Float, 6, 0}});
  {
    auto nt = tables::Table::open(made, tables::OpenMode::ReadWrite);
    auto w = nt->beginWrites();
    w->append({S("Нова"), N(3)});
    w->commit();
  }
  std::filesystem::rename(made, path);
  check("the file replaced by one of other fields");
  EXPECT_NE(outcome(s, statements[0], 3).find("error: "), std::string::npos);
  EXPECT_EQ(outcome(s, statements[1], 3), "|Нова,3,");
  // A file of the exact spelling of the third statement's reference.
  tables::Table::create(dir + "/" + lower, {{"N", FieldType::Float, 6, 0}});
  check("a file of the exact spelling");
  EXPECT_EQ(outcome(s, statements[2], 3), "|0,");
  std::filesystem::remove(path);
  check("the file removed");
  EXPECT_NE(outcome(s, statements[0], 3).find("error: "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Formats, ReadsTest, ::testing::Values("DB", "DBF"),
                         [](const ::testing::TestParamInfo<const char*>& p) { return std::string(p.param) == "DB" ? "Paradox" : "DBase"; });

}  // namespace
}  // namespace rt::sql::test
