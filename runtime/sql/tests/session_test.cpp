// Running statements: reading and writing through the session, the
// dialect's semantics, result schemas and error messages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "runtime/os/testing/run.h"
#include "runtime/sql/sql.h"
#include "runtime/sql/tests/memtable.h"

namespace rt::sql::test {
namespace {

using ::testing::ElementsAre;
using tables::Record;
using tables::Value;

// Runs SQL statements through a Session and compares the rows, column types, counts of changed
// rows and error texts with worked-out values. The fixture fills an in-memory store, hands its
// provider to the session and keeps pointers to two tables, so that a test can look at the stored
// rows after a write without going through SQL. A statement goes in through run(), and column() or
// error() turns the outcome into plain strings to compare. Two tests do without the fixture: one
// uses real dBase and Paradox files in a temporary directory, the other a store of many small
// tables.
const std::string kDb = "/nonexistent-db";

// googletest builds a new fixture for each TEST_F, so the inserts, updates and deletes of one test
// are not seen by the next. Tests may therefore rely on the four people and three towns that SetUp
// puts in.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The nulls are placed on purpose: Andrew has no age or birth date, Ґанна has no town. Many
    // expected lists depend on them, so a change to a row here must be followed through the tests.
    // The pointer is used after more tables are added, so it relies on add() leaving earlier
    // tables where they are.
    people = &store.add(kDb + "/PEOPLE.DB",
                        {str("NAME", 20), num("AGE"), date("BORN"), str("TOWN", 20), integer("ID")},
                        {{S("Олена"), N(30), D(1994, 5, 1), S("Київ"), I(1)},
                         {S("ігор"), N(41), D(1983, 1, 2), S("Львів"), I(2)},
                         {S("Andrew"), Null(), Null(), S("Київ"), I(3)},
                         {S("Ґанна"), N(25), D(1999, 12, 31), Null(), I(4)}});
    // Одеса has no person living in it, which gives the outer join and the union a town without a
    // match. The column GROUP is also an SQL keyword, so statements reach it both quoted and bare.
    towns = &store.add(kDb + "/DOZVIL/TOWNS.DB", {str("TOWN", 20), str("REGION", 20), num("GROUP")},
                       {{S("Київ"), S("Київська"), N(1)}, {S("Львів"), S("Львівська"), N(2)}, {S("Одеса"), S("Одеська"), N(3)}});
    s.setTableProvider(store.provider());
  }
  // kDb is the directory that table names in a statement are looked up in: PEOPLE.DB stands for
  // /nonexistent-db/PEOPLE.DB. That directory need not exist, because the store answers for its
  // files.
  Result run(const std::string& q, const Params& p = {}) { return s.execute(q, kDb, p); }
  // Flattens one column for ElementsAre. Numbers, integers included, pass through double and
  // std::to_string, so a count of 2 reads "2.000000"; a null reads "<null>", which keeps it apart
  // from an empty text.
  std::vector<std::string> column(const Result& r, size_t c) {
    std::vector<std::string> out;
    for (const Record& row : r.rows) out.push_back(row[c].isNull() ? "<null>" : row[c].kind() == tables::ValueKind::String ? row[c].asString() : std::to_string(row[c].kind() == tables::ValueKind::Float ? row[c].asFloat() : static_cast<double>(row[c].asInteger())));
    return out;
  }
  // Gives the message of the SqlError that a statement throws. Another type of exception is not
  // caught and fails the test; a statement that succeeds gives "(no error)", so a missing error
  // shows up as a plain text mismatch.
  std::string error(const std::string& q, const Params& p = {}) {
    try {
      run(q, p);
    } catch (const SqlError& e) {
      return e.what();
    }
    return "(no error)";
  }
  // Declared before s, so it is destroyed after it: the session, which holds a provider obtained
  // from this store, goes first.
  MemStore store;
  MemData* people = nullptr;
  MemData* towns = nullptr;
  Session s;
};

TEST_F(SessionTest, LikeIsCaseSensitiveAndUpperLowerKnowCyrillic) {
  EXPECT_THAT(column(run("select NAME from PEOPLE.DB where NAME like '%на'"), 0), ElementsAre("Олена", "Ґанна"));
  // A text in double quotes is a value here. Were it taken for a column name, the statement would
  // throw an unknown column error instead of giving no rows.
  EXPECT_TRUE(run("select NAME from PEOPLE.DB where NAME like \"олена\"").rows.empty());
  // The underscore stands for one character, not one byte: і takes two bytes in UTF-8.
  EXPECT_THAT(column(run("select NAME from PEOPLE.DB where NAME like '_гор'"), 0), ElementsAre("ігор"));
  // The age 41 is matched as the text "41". Written as "41.0" it would be too long for the
  // pattern.
  EXPECT_THAT(column(run("select NAME from PEOPLE.DB where AGE like '4_'"), 0), ElementsAre("ігор"));
  // After the escape sign the middle % is an ordinary character, so the first pattern wants a name
  // with a percent sign in it. No name has one, and Andrew comes from the second pattern.
  EXPECT_THAT(column(run("select NAME from PEOPLE.DB where NAME like '%!%%' escape '!' or NAME like 'A%w'"), 0),
              ElementsAre("Andrew"));
  EXPECT_THAT(column(run("select NAME from PEOPLE.DB where UPPER(NAME) like 'ІГОР'"), 0), ElementsAre("ігор"));
  Result r = run("select UPPER(NAME) as U, LOWER(NAME) as L from PEOPLE.DB where ID = 4");
  EXPECT_EQ(r.rows[0][0], S("ҐАННА"));
  EXPECT_EQ(r.rows[0][1], S("ґанна"));
  EXPECT_EQ(r.columns[0].type, ColumnType::String);
  // The result of UPPER keeps the declared size of NAME, 20, and not the length of the longest
  // value found.
  EXPECT_EQ(r.columns[0].size, 20);
  // The letter case of the text layer: Latin-1 letters too, ÿ and Ÿ a pair.
  r = run("select UPPER(\"ÿàé Їжак\") as U, LOWER(\"ŸÀÉ ЇЖАК\") as L from PEOPLE.DB where ID = 4");
  EXPECT_EQ(r.rows[0][0], S("ŸÀÉ ЇЖАК"));
  EXPECT_EQ(r.rows[0][1], S("ÿàé їжак"));
}

// Field and parameter names are found without letter case, Cyrillic
// letters included, as the table layer finds its fields.
TEST_F(SessionTest, CyrillicNamesWithoutLetterCase) {
  MemData& zavod =
      store.add(kDb + "/ZAVOD.DB", {str("НАЗВА", 20), num("Кількість")}, {{S("Цех"), N(2)}, {S("Склад"), N(5)}});
  // The parameter is written :Поріг in the statement and ПОРІГ in the list, and they must still
  // meet. With the limit 3, Цех (2) drops out and Склад (5) stays.
  Result r = run("select назва, Z.КІЛЬКІСТЬ from ZAVOD.DB Z where кількість > :Поріг", {{"ПОРІГ", N(3)}});
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0][0], S("Склад"));
  // Result columns carry the name as the table spells it, not as the statement does: назва comes
  // back as НАЗВА.
  EXPECT_EQ(r.columns[0].name, "НАЗВА");
  EXPECT_EQ(r.columns[1].name, "Кількість");
  run("update ZAVOD.DB set кількість = 7 where назва = 'Цех'");
  run("insert into ZAVOD.DB (назва, КІЛЬКІСТЬ) values ('Гараж', 1)");
  ASSERT_EQ(zavod.rows.size(), 3u);
  EXPECT_EQ(zavod.rows[0], (Record{S("Цех"), N(7)}));
  EXPECT_EQ(zavod.rows[2], (Record{S("Гараж"), N(1)}));
}

// Text compares by the code points of the decoded text: Latin before
// Cyrillic, capitals before small letters, the basic Cyrillic letters in
// alphabet order; but the Ukrainian Є І Ї come before А, є і ї after я, and
// Ґ ґ after all of them.
TEST_F(SessionTest, TextOrderIsBinaryOnTheDecodedText) {
  // The first letters decide: A is U+0041, О is U+041E, і is U+0456 and Ґ is U+0490.
  EXPECT_THAT(column(run("select NAME from PEOPLE.DB order by NAME"), 0), ElementsAre("Andrew", "Олена", "ігор", "Ґанна"));
  // Я is U+042F, so і and Ґ lie above it while the О of Олена lies below.
  EXPECT_THAT(column(run("select NAME from PEOPLE.DB where NAME > 'Я' order by NAME desc"), 0), ElementsAre("Ґанна", "ігор"));
}

TEST_F(SessionTest, FunctionsAndTheirTypes) {
  // Positions in SUBSTRING count characters from 1: in Олена, FROM 2 FOR 3 takes "лен" and FROM 3
  // takes the rest, "ена". CAST to CHAR(1) cuts "30" down to "3", and the dotted date is read day
  // first, giving 2 February 2003.
  Result r = run(
      "select SUBSTRING(NAME FROM 2 FOR 3) as A, SUBSTRING(NAME FROM 3) as B, TRIM(LEADING 'О' FROM NAME) as C, "
      "TRIM('  x ') as D, CAST(AGE AS CHAR(1)) as E, CAST(AGE AS INTEGER) as F, CAST('01.02.2003' AS DATE) as G, "
      "EXTRACT(YEAR FROM BORN) as H, EXTRACT(MONTH FROM BORN) as I, NAME || '/' || TOWN as J, AGE * 2 as K, "
      "CAST(ID AS FLOAT) as L from PEOPLE.DB where ID = 1");
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0], (Record{S("лен"), S("ена"), S("лена"), S("x"), S("3"), I(30), D(2003, 2, 1), I(1994), I(5),
                               S("Олена/Київ"), N(60), N(1)}));
  std::vector<ColumnType> types;
  for (const Column& c : r.columns) types.push_back(c.type);
  // The stated type of a column comes from the expression, not from the value alone: EXTRACT is
  // SmallInt although its value compares as an integer, and AGE * 2 is Float although 60 is whole.
  EXPECT_THAT(types, ElementsAre(ColumnType::String, ColumnType::String, ColumnType::String, ColumnType::String,
                                 ColumnType::String, ColumnType::Integer, ColumnType::Date, ColumnType::SmallInt,
                                 ColumnType::SmallInt, ColumnType::String, ColumnType::Float, ColumnType::Float));
  EXPECT_EQ(r.columns[4].size, 1);
  // The size of a concatenation is the sum of its parts: 20 for NAME, 1 for the slash and 20 for
  // TOWN.
  EXPECT_EQ(r.columns[9].size, 41);

  // Division of whole numbers keeps the fraction.
  r = run("select ID / 2 as A, 7 / 2 * ID as B, ID - 3 / 4 / ID as C, (ID + 2) / 2 as D from PEOPLE.DB where ID = 1");
  EXPECT_EQ(r.rows, (std::vector<Record>{{N(0.5), N(3.5), N(0.25), N(1.5)}}));
}

// Numbers in || read as CAST to CHAR writes them; a date is refused there.
TEST_F(SessionTest, ConcatenationWritesNumbersAsCastDoes) {
  Result r = run("select NAME || AGE as A, AGE || '' as B, (AGE / 4) || 'x' as C, 2.0 || :P as D, ID || '' as E, "
                 "UPPER(NAME) || -AGE as F from PEOPLE.DB where ID in (1, 3) order by ID",
                 {{"P", N(1)}});
  // A null operand makes the whole concatenation null, so Andrew's missing age empties A, B, C and
  // F. D and E do not use the age and keep their values. The literal 2.0 is written as "2", which
  // with the parameter 1 makes "21".
  EXPECT_EQ(r.rows, (std::vector<Record>{{S("Олена30"), S("30"), S("7.5x"), S("21"), S("1"), S("ОЛЕНА-30")},
                                          {Null(), Null(), Null(), S("21"), S("3"), Null()}}));
  EXPECT_THAT(column(run("select NAME from PEOPLE.DB where NAME || AGE = 'ігор41'"), 0), ElementsAre("ігор"));
  // Column 16 is where BORN starts: the position is that of the operand that is refused, not of
  // the || sign.
  EXPECT_EQ(error("select NAME || BORN from PEOPLE.DB"),
            "Concatenation of a date or time is not supported at line 1, column 16 in SQL: select NAME || BORN from "
            "PEOPLE.DB");
}

TEST_F(SessionTest, AggregatesDistinctUnionAndJoins) {
  Result r = run("select COUNT(*) as N, COUNT(AGE) as NA, SUM(AGE) as S, AVG(AGE) as A, MIN(BORN) as B, MAX(NAME) as M "
                 "from PEOPLE.DB");
  // COUNT(*) counts the row without an age, COUNT(AGE) does not. The sum is 30 + 41 + 25 = 96, and
  // the average divides it by 3, not 4, giving 32.
  EXPECT_EQ(r.rows[0], (Record{I(4), I(3), N(96), N(32), D(1983, 1, 2), S("Ґанна")}));
  EXPECT_EQ(r.columns[0].type, ColumnType::Integer);
  EXPECT_EQ(r.columns[2].type, ColumnType::Float);
  EXPECT_EQ(r.columns[4].type, ColumnType::Date);
  EXPECT_EQ(r.columns[5].size, 20);

  // NOT before TOWN IS NULL covers the whole test, not just TOWN. Київ occurs twice in the table
  // and once in the result.
  EXPECT_THAT(column(run("select distinct TOWN from PEOPLE.DB P where not TOWN is null order by TOWN desc"), 0),
              ElementsAre("Львів", "Київ"));
  // The union drops repeated towns but keeps one null for Ґанна, and the null sorts before the
  // texts.
  EXPECT_THAT(column(run("select TOWN from PEOPLE.DB union select TOWN from \"DOZVIL\\TOWNS.DB\" order by 1"), 0),
              ElementsAre("<null>", "Київ", "Львів", "Одеса"));
  // The table is found although its name is in small letters and has no extension. The right join
  // keeps Одеса, and COUNT(P.ID) gives 0 for it because the only row of that group has a null ID;
  // COUNT(*) would give 1.
  r = run("select T.TOWN, COUNT(P.ID) as CNT from PEOPLE.DB P right join \"dozvil\\towns\" T on T.TOWN = P.TOWN "
          "group by T.TOWN order by CNT desc, T.TOWN");
  EXPECT_THAT(column(r, 0), ElementsAre("Київ", "Львів", "Одеса"));
  EXPECT_THAT(column(r, 1), ElementsAre("2.000000", "1.000000", "0.000000"));
  // Ґанна has no town, so the join condition fails for her even though her age fits. The two who
  // remain share group 1, and NAME settles their order.
  r = run("select P.NAME, T.\"GROUP\" from PEOPLE.DB P inner join \"DOZVIL\\TOWNS.DB\" T on (T.TOWN = P.TOWN) and "
          "(P.AGE between 20 and 35 or P.AGE is null) where P.ID in (1, 3, 4) order by T.\"GROUP\", NAME");
  EXPECT_THAT(column(r, 0), ElementsAre("Andrew", "Олена"));
  r = run("select NAME from PEOPLE.DB where TOWN in (select TOWN from \"DOZVIL\\TOWNS.DB\" where GROUP > 1)");
  EXPECT_THAT(column(r, 0), ElementsAre("ігор"));
}

TEST_F(SessionTest, StarsAndRepeatedNames) {
  Result r = run("select P.*, T.*, P.NAME as TOWN from PEOPLE.DB P left join \"DOZVIL\\TOWNS.DB\" T on T.TOWN = P.TOWN "
                 "where P.ID = 1");
  std::vector<std::string> names;
  for (const Column& c : r.columns) names.push_back(c.name);
  // The first TOWN keeps its name and later ones get a running number. An alias that the statement
  // states itself is no exception: P.NAME as TOWN ends up as TOWN_2.
  EXPECT_THAT(names, ElementsAre("NAME", "AGE", "BORN", "TOWN", "ID", "TOWN_1", "REGION", "GROUP", "TOWN_2"));
  EXPECT_EQ(r.columns[5].originTable, kDb + "/DOZVIL/TOWNS.DB");
  // The renaming touches the result name alone. The origin still gives the table and field that
  // the values come from, so code that needs the source field must read originField and not name.
  EXPECT_EQ(r.columns[5].originField, "TOWN");
  EXPECT_EQ(r.rows[0][5], S("Київ"));
  EXPECT_EQ(r.rows[0][8], S("Олена"));
}

TEST_F(SessionTest, GroupedAggregateOverNoRowsGivesOneRowOfNulls) {
  // Standard SQL gives no rows here, as there are no groups. This dialect gives one row, with null
  // for the grouping column and the sum and 0 for the count.
  Result r = run("select TOWN, SUM(AGE) as S, COUNT(*) as N from PEOPLE.DB where ID > 10 group by TOWN");
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0], (Record{Null(), Null(), I(0)}));
  // Without aggregates a grouped query over no rows is empty.
  EXPECT_TRUE(run("select TOWN from PEOPLE.DB where ID > 10 group by TOWN").rows.empty());
}

TEST_F(SessionTest, ConditionsAreTwoValued) {
  // A comparison with an empty value is false, and NOT of it true.
  EXPECT_THAT(column(run("select NAME from PEOPLE.DB where not AGE > 26 order by ID"), 0), ElementsAre("Andrew", "Ґанна"));
  // Ґанна's null town makes the first comparison false, but her age of 25 makes the second true,
  // so NOT drops her. Олена and Andrew fall to the town, and ігор passes both.
  EXPECT_THAT(column(run("select NAME from PEOPLE.DB where not (TOWN = 'Київ' or AGE < 30) order by ID"), 0),
              ElementsAre("ігор"));
  EXPECT_THAT(column(run("select NAME from PEOPLE.DB where TOWN not like 'К%' order by ID"), 0),
              ElementsAre("ігор", "Ґанна"));
  // NOT IN and NOT BETWEEN are NOT of IN and BETWEEN.
  EXPECT_THAT(column(run("select NAME from PEOPLE.DB where AGE not in (30, 41) order by ID"), 0),
              ElementsAre("Andrew", "Ґанна"));
  // The inner select gives Київ alone. Ґанна's null town is not found in it, so NOT IN holds for
  // her, where the three-valued logic of SQL would leave her out.
  EXPECT_THAT(column(run("select NAME from PEOPLE.DB where TOWN not in (select TOWN from \"DOZVIL\\TOWNS.DB\" where GROUP "
                         "= 1) order by ID"),
                     0),
              ElementsAre("ігор", "Ґанна"));
  // AND binds before OR, so ID = 1 brings Олена in although her age of 30 lies within the range.
  // Andrew passes because BETWEEN on a null age is false and its NOT true.
  EXPECT_THAT(column(run("select NAME from PEOPLE.DB where AGE not between 26 and 40 and ID > 1 or ID = 1 order by ID"), 0),
              ElementsAre("Олена", "ігор", "Andrew", "Ґанна"));
  EXPECT_THAT(column(run("select NAME from PEOPLE.DB where AGE not between 20 and 35 order by ID"), 0),
              ElementsAre("ігор", "Andrew"));
  // A prefix NOT takes the BETWEEN with its own AND, and stops at the next.
  EXPECT_THAT(column(run("select NAME from PEOPLE.DB where not AGE between 20 and 35 and ID > 2 order by ID"), 0),
              ElementsAre("Andrew"));
  // The first AND after BETWEEN belongs to it, and the next one starts a new condition. Were NOT
  // to stretch over ID < 9 as well, ігор would still be held back by ID > 2 but Ґанна's exclusion
  // would rest on a different reading.
  EXPECT_THAT(column(run("select NAME from PEOPLE.DB where ID > 2 and not AGE between 20 and 35 and ID < 9 order by ID"), 0),
              ElementsAre("Andrew"));
  // The same rule holds inside CASE: Andrew's null age is not above 30, so he counts as young, and
  // so does Олена, whose age is exactly 30.
  Result r = run("select ID, case when not AGE > 30 then 'young' else 'old' end as K from PEOPLE.DB order by ID");
  EXPECT_THAT(column(r, 1), ElementsAre("young", "old", "young", "young"));
}

TEST_F(SessionTest, NumbersAgainstTexts) {
  // A number column against a text: the text is read as a number; a text
  // column against a number compares as text.
  EXPECT_THAT(column(run("select NAME from PEOPLE.DB where AGE = '41'"), 0), ElementsAre("ігор"));
  // Both codes are 5 when read as numbers, so a numeric comparison would return two rows. The
  // single "5" expected below shows that the number is turned into text instead.
  store.add(kDb + "/CODES.DB", {str("CODE", 5)}, {{S("5")}, {S("05")}});
  s.setTableProvider(store.provider());
  EXPECT_THAT(column(run("select CODE from CODES.DB where CODE = 5"), 0), ElementsAre("5"));
  EXPECT_THAT(column(run("select CODE from CODES.DB where CODE = :P", {{"P", N(5)}}), 0), ElementsAre("5"));
  // The literal 5.0 must become the text "5" for this to match, not "5.0".
  EXPECT_THAT(column(run("select CODE from CODES.DB where CODE = 5.0"), 0), ElementsAre("5"));
  Result r = run("select 2.0 as A, 5.00 / 2 as B, 1.50 as C from CODES.DB where CODE = '5'");
  EXPECT_EQ(r.rows, (std::vector<Record>{{N(2), N(2.5), N(1.5)}}));
  // A literal with a decimal point makes a Float column even when its value is whole.
  EXPECT_EQ(r.columns[0].type, ColumnType::Float);
  EXPECT_THAT(column(run("select NAME from PEOPLE.DB where AGE = :P or AGE = :Q", {{"P", N(41)}, {"Q", N(25.0)}}), 0),
              ElementsAre("ігор", "Ґанна"));
}

TEST_F(SessionTest, ColumnsOfNoStatedTypeTakeItFromTheirValues) {
  // Integers and reals mixed give a real column; numbers among texts are
  // written as text; a column of nulls only is a one-character text.
  Result r = run(
      "select case when ID = 1 then 1 when ID = 2 then 2.5 end as K, "
      "case when ID = 1 then 'абв' else ID end as T, case when ID = 9 then 1 end as E from PEOPLE.DB order by ID");
  ASSERT_EQ(r.columns.size(), 3u);
  EXPECT_EQ(r.columns[0].type, ColumnType::Float);
  EXPECT_EQ(r.columns[1].type, ColumnType::String);
  // The size is the longest value counted in characters: абв has three, though it takes six bytes
  // in UTF-8.
  EXPECT_EQ(r.columns[1].size, 3);
  EXPECT_EQ(r.columns[2].type, ColumnType::String);
  EXPECT_EQ(r.columns[2].size, 1);
  EXPECT_EQ(r.rows, (std::vector<Record>{{N(1), S("абв"), Null()},
                                         {N(2.5), S("2"), Null()},
                                         {Null(), S("3"), Null()},
                                         {Null(), S("4"), Null()}}));
}

TEST_F(SessionTest, ParametersByName) {
  Params p = {{"town", S("Київ")}, {"FROM_DATE", D(1990, 1, 1)}};
  // The keys differ from the statement in letter case and are still found. Sorting by :TOWN gives
  // each row the same value, so ID decides the order.
  Result r = run("select NAME from PEOPLE.DB where TOWN = :TOWN and (BORN > :FROM_DATE or BORN is null) order by :TOWN, ID", p);
  EXPECT_THAT(column(r, 0), ElementsAre("Олена", "Andrew"));
  // Works on the statement text without a session. A name is listed once, in the order and
  // spelling of its first use, so :a adds nothing after :A.
  EXPECT_THAT(Session::parameterNames("update X set A = :A, B = :b where A = :OLD_A and :a > 0"),
              ElementsAre("A", "b", "OLD_A"));
  EXPECT_EQ(error("select NAME from PEOPLE.DB where TOWN = :TOWN"),
            "Parameter :TOWN has no value at line 1, column 41 in SQL: select NAME from PEOPLE.DB where TOWN = :TOWN");
}

TEST_F(SessionTest, InsertUpdateDeleteWriteTheTable) {
  // The values are computed and fitted to the field: 50 + 1 is stored as 51 and the text as 2
  // March 1974. TOWN is not listed and stays null.
  Result r = run("insert into \"PEOPLE.DB\" (NAME, AGE, BORN, ID) values (:NAME, 50 + 1, '02.03.1974', :ID)",
                 {{"NAME", S("Марко")}, {"ID", I(5)}});
  EXPECT_EQ(r.rowsAffected, 1);
  ASSERT_EQ(people->rows.size(), 5u);
  EXPECT_EQ(people->rows[4], (Record{S("Марко"), N(51), D(1974, 3, 2), Null(), I(5)}));

  // Group 1 is Київ, where Олена and Andrew live; Andrew has no age, so one row changes. The
  // right-hand AGE is the old value, 30, which gives 31.
  r = run("update PEOPLE.DB P set AGE = AGE + 1, TOWN = \"Одеса\" where P.TOWN = (select T.TOWN from "
          "\"DOZVIL\\TOWNS.DB\" T where T.\"GROUP\" = 1) and not AGE is null");
  EXPECT_EQ(r.rowsAffected, 1);
  EXPECT_EQ(people->rows[0], (Record{S("Олена"), N(31), D(1994, 5, 1), S("Одеса"), I(1)}));
  EXPECT_EQ(people->rows[2][3], S("Київ"));

  // The update object's form, one row by its old key.
  r = run("update PEOPLE.DB set NAME = :NAME where ID = :OLD_ID", {{"NAME", S("Ігор")}, {"OLD_ID", I(2)}});
  EXPECT_EQ(r.rowsAffected, 1);
  EXPECT_EQ(people->rows[1][0], S("Ігор"));

  // Rows 1, 2 and 4 of 0..4: the later ones move up as earlier ones go.
  r = run("delete from PEOPLE.DB where ID in (2, 3) or NAME = 'Марко'");
  EXPECT_EQ(r.rowsAffected, 3);
  std::vector<std::string> left;
  for (const Record& row : people->rows) left.push_back(row[0].asString());
  EXPECT_THAT(left, ElementsAre("Олена", "Ґанна"));
  // The next read sees the writes.
  EXPECT_THAT(column(run("select NAME from PEOPLE.DB order by ID"), 0), ElementsAre("Олена", "Ґанна"));
  // A condition that matches nothing is a normal result with a count of 0, not an error.
  EXPECT_EQ(run("delete from PEOPLE.DB where ID = 99").rowsAffected, 0);

  // The select feeds the insert: groups 2 and 3 give Львів with ID 12 and Одеса with ID 13, which
  // with the two people left makes four rows.
  r = run("insert into PEOPLE.DB (NAME, ID) select TOWN, T.\"GROUP\" + 10 from \"DOZVIL\\TOWNS.DB\" T where T.\"GROUP\" > 1");
  EXPECT_EQ(r.rowsAffected, 2);
  EXPECT_EQ(people->rows.size(), 4u);
}

TEST_F(SessionTest, ChangesByOthersAreSeen) {
  EXPECT_EQ(run("select COUNT(*) as N from PEOPLE.DB").rows[0][0], I(4));
  // The row is removed behind the session's back, and stamp is raised with it to mark the change.
  // The second count must come from the rows as they are now, not from what the first query read.
  people->rows.pop_back();
  ++people->stamp;
  EXPECT_EQ(run("select COUNT(*) as N from PEOPLE.DB").rows[0][0], I(3));
}

TEST_F(SessionTest, AFailedUpdateChangesNoRow) {
  const double firstAge = people->rows[0][1].asFloat();
  // The statement has no WHERE, so it covers the four rows. The ages of the first two are checked
  // afterwards because a write that fails partway must not leave earlier rows changed.
  people->failUpdateAt = 1;
  EXPECT_EQ(error("update PEOPLE.DB set AGE = 1"),
            "/nonexistent-db/PEOPLE.DB: disk full (no row was changed) at line 1, column 1 in SQL: "
            "update PEOPLE.DB set AGE = 1");
  EXPECT_EQ(people->rows[0][1], N(firstAge));
  EXPECT_EQ(people->rows[1][1], N(41));
  // 'x' fits its field but 'old' cannot be read as a number, so the row is not added even in part.
  // Errors from the write itself carry the position of the statement's start.
  EXPECT_EQ(error("insert into PEOPLE.DB (NAME, AGE) values ('x', 'old')"),
            "Cannot store 'old' in field AGE (Number) (no row was changed) at line 1, column 1 in "
            "SQL: insert into PEOPLE.DB (NAME, AGE) values ('x', 'old')");
  EXPECT_EQ(people->rows.size(), 4u);
}

TEST_F(SessionTest, ErrorsNameStatementPositionAndToken) {
  struct Case {
    const char* sql;
    const char* message;
  };
  const Case cases[] = {
      {"select * from NOPE.DB", "Table file not found: NOPE.DB (/nonexistent-db/NOPE.DB) at line 1, column 15"},
      {"select X.NAME from PEOPLE.DB P", "Unknown table or alias X at line 1, column 8"},
      {"select P.NAMES from PEOPLE.DB P", "Unknown column P.NAMES at line 1, column 10"},
      {"select NAME from PEOPLE.DB\nwhere SURNAME = 1", "Unknown column SURNAME at line 2, column 7"},
      {"select SOUNDEX(NAME) from PEOPLE.DB", "Unknown function SOUNDEX at line 1, column 8"},
      {"select NAME from PEOPLE.DB where NAME = 'x", "Unterminated string ' at line 1, column 41"},
      {"select NAME from PEOPLE.DB where (NAME = 'x'", "Unbalanced parenthesis at line 1, column 34"},
      {"select NAME PEOPLE.DB", "Expected FROM at line 1, column 22"},
      {"drop table PEOPLE.DB", "Unknown statement \"drop\" at line 1, column 1"},
      {"select NAME from PEOPLE.DB; delete from PEOPLE.DB", "Only one statement can be run at a time at line 1, column 27"},
      {"select CAST(NAME AS BLOB) from PEOPLE.DB", "Unknown type BLOB in CAST at line 1, column 21"},
      {"select CAST(BORN AS CHAR(10)) from PEOPLE.DB", "CAST of a date or time to CHAR is not supported at line 1, column 13"},
      {"select NAME from PEOPLE.DB where NAME = #", "Unexpected character # at line 1, column 41"},
      {"select NAME from PEOPLE.DB where NAME == 'x'", "SQL engine: near \"=\": syntax error at line 1, column 39"},
      {"select NAME from PEOPLE.DB order by 3", "SQL engine: 1st ORDER BY term out of range - should be between 1 and 1 at line 1, column 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(error(c.sql), std::string(c.message) + " in SQL: " + c.sql);
  }
  // Parsing by recursion with no limit could use up the stack on input like this, so such depth
  // must end in an SqlError. The test checks the start of the message and leaves the column open,
  // which keeps it independent of the exact limit.
  const std::string deep = "select NAME from PEOPLE.DB where " + std::string(100000, '(') + "1" + std::string(100000, ')');
  EXPECT_THAT(error(deep), ::testing::StartsWith("Statement nested too deeply at line 1, column "));
}

TEST(SessionFiles, DBaseTableOnDisk) {
  // mkdtemp writes the name it chose over the X characters, so this has to be a writable array and
  // not a pointer to a literal.
  char tmpl[] = "/tmp/rt_sql_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  // The directory and file have mixed case on disk, while the statements spell them in several
  // other ways. The session has to find them without regard to letter case even where the file
  // system does regard it.
  std::filesystem::create_directory(dir + "/Sub");
  tables::Table::create(dir + "/Sub/Items.dbf", {str("NAME", 20), {"QTY", tables::FieldType::Float, 10, 2}, date("MADE")});
  Session s;
  // Without a list of fields the values go in table order: NAME, QTY, MADE. The next insert names
  // NAME alone, which leaves the quantity null for the update to fill.
  EXPECT_EQ(s.execute("insert into \"SUB\\ITEMS.DBF\" values ('Цегла', 12.5, '01.02.2024')", dir).rowsAffected, 1);
  EXPECT_EQ(s.execute("insert into \"sub\\items.dbf\" (NAME) values ('Глина')", dir).rowsAffected, 1);
  EXPECT_EQ(s.execute("update \"sub\\items.dbf\" set QTY = 3 where QTY is null", dir).rowsAffected, 1);
  Result r = s.execute("select NAME, QTY, MADE from \"SUB\\Items\" order by NAME", dir);
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[0], (Record{S("Глина"), N(3), Null()}));
  EXPECT_EQ(r.rows[1], (Record{S("Цегла"), N(12.5), D(2024, 2, 1)}));
  // The origin is the path as it stands on disk, not as the statement spelled it.
  EXPECT_EQ(r.columns[0].originTable, dir + "/Sub/Items.dbf");

  // Read back with an independent reader.
  const rt::os::testing::ProgramRun read = rt::os::testing::runMerged(
      {"/usr/bin/python3", "-c",
       "import dbf, sys; t = dbf.Table(sys.argv[1]); t.open(); "
       "print('|'.join(str(r.name).strip() + ':' + str(r.qty) for r in t))",
       dir + "/Sub/Items.dbf"});
  // The output is printed on failure because it holds Python's own message, for example when its
  // dbf module is not installed.
  ASSERT_EQ(read.status, 0) << read.out;
  // The rows come in the order they were inserted, unlike the sorted select above, and 3.0 is how
  // Python prints the float.
  EXPECT_EQ(read.out, "Цегла:12.5|Глина:3.0\n");

  // A Paradox table beside it, joined with the dBase one.
  tables::Table::create(dir + "/Sub/Px.db", {str("NAME", 20), memo("NOTE"), integer("N")});
  // Source and target are of different formats, and the joined text goes into a memo field. Both
  // rows start with N = 1; the update lifts Цегла to 2, so the delete after it removes Глина.
  EXPECT_EQ(s.execute("insert into \"sub\\px.db\" select NAME, 'про ' || NAME, 1 from \"Sub\\Items.dbf\"", dir).rowsAffected, 2);
  EXPECT_EQ(s.execute("update \"SUB\\PX\" set N = 2 where NAME like 'Ц%'", dir).rowsAffected, 1);
  EXPECT_EQ(s.execute("delete from \"SUB\\PX\" where N = 1", dir).rowsAffected, 1);
  r = s.execute("select P.NOTE, P.N, I.QTY from \"Sub\\Px.db\" P left join \"Sub\\Items.dbf\" I on I.NAME = P.NAME", dir);
  EXPECT_EQ(r.rows, (std::vector<Record>{{S("про Цегла"), I(2), N(12.5)}}));
  EXPECT_EQ(r.columns[0].type, ColumnType::Memo);
  EXPECT_EQ(r.columns[1].type, ColumnType::Integer);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace rt::sql::test

namespace rt::sql::test {
namespace {

TEST_F(SessionTest, KeywordsAsColumnsAndDateTexts) {
  // These field names are words that SQL or the dialect also uses, or single letters that can be
  // mistaken for aliases. They must work as plain columns wherever a value is expected.
  store.add(kDb + "/OTH.DB", {str("TYPE", 1), str("CLASS", 5), str("NAME", 5), num("ORDER"), num("KEY"), num("T"),
                              num("P"), str("PERIOD", 5), date("DATE")},
            {{S("O"), S("c1"), S("n1"), N(2), N(7), N(1), N(2), S("рік"), D(2020, 3, 1)},
             {S("N"), S("c2"), S("n2"), N(1), N(8), N(3), N(4), S("міс"), D(2021, 6, 30)}});
  s.setTableProvider(store.provider());
  // The last ORDER is the column to sort by, while the one before BY is the keyword. Both rows
  // pass T < P (1 < 2 and 3 < 4), so the result shows the sorting alone.
  Result r = run("select O.TYPE, CLASS, NAME, ORDER, O.KEY, T, P, PERIOD from OTH.DB O where O.TYPE = 'N' or T < P "
                 "order by ORDER");
  EXPECT_EQ(r.rows, (std::vector<Record>{{S("N"), S("c2"), S("n2"), N(1), N(8), N(3), N(4), S("міс")},
                                          {S("O"), S("c1"), S("n1"), N(2), N(7), N(1), N(2), S("рік")}}));
  // Against a date column the text is read as a date. Compared letter by letter, a text that
  // starts with the day would not follow the calendar.
  EXPECT_THAT(column(run("select NAME from OTH.DB where DATE > '31.12.2020'"), 0), ElementsAre("n2"));
  // The conversion also works with the text on the left, and for the year-first form.
  EXPECT_THAT(column(run("select NAME from OTH.DB O where '2021-01-01' > O.\"DATE\""), 0), ElementsAre("n1"));
  EXPECT_THAT(column(run("select NAME from OTH.DB O where O.\"DATE\" = :D", {{"D", D(2020, 3, 1)}}), 0), ElementsAre("n1"));
  // Each bound is read by itself, so the two may be written in different forms.
  EXPECT_THAT(column(run("select NAME from OTH.DB where DATE between '01.01.2021' and '2021-12-31'"), 0), ElementsAre("n2"));
  EXPECT_THAT(column(run("select NAME from OTH.DB O where O.\"DATE\" not between '01.01.2021' and '31.12.2021' and "
                         "NAME like 'n%'"),
                     0),
              ElementsAre("n1"));
  // Each entry of an IN list is turned into a date as well; the order comes from NAME, not from
  // the list.
  EXPECT_THAT(column(run("select NAME from OTH.DB where DATE in ('30.06.2021', '01.03.2020') order by NAME"), 0),
              ElementsAre("n1", "n2"));
  EXPECT_THAT(column(run("select NAME from OTH.DB where DATE not in ('30.06.2021')"), 0), ElementsAre("n1"));
}

}  // namespace
}  // namespace rt::sql::test

namespace rt::sql::test {
namespace {

TEST(SessionTables, ManyTablesStayCorrect) {
  MemStore store;
  // Table T<i> holds the single value i, so an answer taken from the wrong table shows at once.
  for (int i = 0; i < 80; ++i) store.add(kDb + "/T" + std::to_string(i) + ".DB", {num("V")}, {{N(i)}});
  Session s;
  s.setTableProvider(store.provider());
  // The second round goes back to tables that many others have been read after, and each must
  // still give its own value.
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 80; ++i) {
      Result r = s.execute("select V from T" + std::to_string(i), kDb);
      ASSERT_EQ(r.rows, (std::vector<Record>{{N(i)}}));
    }
  // First and last table in one statement, without a join condition: one row from each makes a
  // single pair.
  Result r = s.execute("select A.V, B.V as W from T0 A, T79 B", kDb);
  EXPECT_EQ(r.rows, (std::vector<Record>{{N(0), N(79)}}));
}

}  // namespace
}  // namespace rt::sql::test
