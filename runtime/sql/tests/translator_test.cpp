// The translator alone: what reaches SQLite.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runtime/sql/functions.h"
#include "runtime/sql/translator.h"
#include "runtime/text/datetime.h"

namespace rt::sql::detail {
namespace {

// Checks the SQL text and the side lists that translate() makes, with no database behind it, and
// then the text helpers for LIKE, dates and numbers. The fake resolver takes the place of table
// lookup: it records each name it is asked for and answers with the next number, starting at 1.
// Those numbers come back in the generated names, such as c1 or v1, so a test that uses one
// resolver twice sees the count go on.
class FakeResolver : public Resolver {
 public:
  // The number is the length of the list after the name is added, so the same table named twice
  // gets two numbers.
  int table(const std::string& spelled, size_t) override {
    seen.push_back(spelled);
    return static_cast<int>(seen.size());
  }
  const std::vector<tables::FieldDef>& fields(int) override { return fields_; }
  std::vector<std::string> seen;

 private:
  // Every table number has these same fields. ORDER is a keyword, so the expected SQL shows
  // whether names are quoted.
  std::vector<tables::FieldDef> fields_ = {{"NAME", tables::FieldType::String, 10, 0},
                                           {"ORDER", tables::FieldType::Float, 8, 0}};
};

TEST(Translator, FileNamesNeverReachTheSqlText) {
  FakeResolver r;
  // The first file name would end the string and drop a table if it were copied into the SQL. It
  // goes to the resolver unchanged, and the SQL says c1.
  Translation t = translate(
      "select A.NAME, B.\"ORDER\" from \"x'); drop table c1; --.db\" A join \"C:\\base\\Y.DBF\" B on B.NAME = A.NAME "
      "where A.NAME = \"it's\" or A.NAME = :P",
      r);
  EXPECT_THAT(r.seen, ::testing::ElementsAre("x'); drop table c1; --.db", "C:\\base\\Y.DBF"));
  // The double-quoted text becomes a single-quoted one with its apostrophe doubled, and :P becomes
  // ?1, whose name is kept in params.
  EXPECT_EQ(t.sql,
            "SELECT \"A\".\"NAME\" AS \"NAME\", \"B\".\"ORDER\" AS \"ORDER\" FROM \"c1\" AS \"A\" JOIN \"c2\" AS \"B\" "
            "ON \"B\".\"NAME\" = \"A\".\"NAME\" WHERE \"A\".\"NAME\" = 'it''s' OR \"A\".\"NAME\" = ?1");
  EXPECT_THAT(t.params, ::testing::ElementsAre("P"));
  EXPECT_THAT(t.readTables, ::testing::ElementsAre(1, 2));
  EXPECT_EQ(t.indexHints.size(), 2u);
}

TEST(Translator, WritesGoToTheVirtualTable) {
  FakeResolver r;
  Translation t = translate("update \"DOZVIL\\SUB.DB\" S set NAME = :NAME where S.\"ORDER\" = :OLD_ORDER", r);
  EXPECT_EQ(t.kind, Translation::Kind::Update);
  EXPECT_EQ(t.writeTable, 1);
  // The table written to is v1, where a table that is read has a c name.
  EXPECT_EQ(t.sql, "UPDATE \"v1\" AS \"S\" SET \"NAME\" = ?1 WHERE \"S\".\"ORDER\" = ?2");
  t = translate("delete from SUB.DB where NAME in (select NAME from SUB.DB where not ORDER > 1)", r);
  // The shared resolver goes on at 2, and SUB.DB gets a number for each use: v2 to write, c3 to
  // read. coalesce turns a null comparison into 0, so NOT makes it true.
  EXPECT_EQ(t.sql,
            "DELETE FROM \"v2\" AS \"SUB\" WHERE \"NAME\" IN (SELECT \"NAME\" AS \"NAME\" FROM \"c3\" AS \"SUB\" WHERE "
            "NOT coalesce(\"ORDER\" > 1, 0))");
}

// The columns of "column = value" terms joined by AND are worth an index
// on a copy read again; nothing else is.
TEST(Translator, LookupKeysOfTheWhere) {
  using Hints = std::vector<std::pair<int, std::string>>;
  // Each hint is a table number and a column, in the order of the terms. The value may stand on
  // either side of the sign, but brackets around the term are enough to lose the hint.
  const std::pair<const char*, Hints> cases[] = {
      {"select NAME from T where NAME = :P", {{1, "NAME"}}},
      {"select NAME from T X where X.\"ORDER\" = 5 and NAME > 'a' and 'b' = NAME", {{1, "ORDER"}, {1, "NAME"}}},
      {"select NAME from T where \"ORDER\" between 1 and 2 and NAME = 'a'", {{1, "NAME"}}},
      {"select NAME from T where NAME = 'a' or \"ORDER\" = 1", {}},
      {"select NAME from T where NAME = \"ORDER\"", {}},
      {"select NAME from T where not NAME = 'a'", {}},
      {"select NAME from T where (NAME = 'a')", {}},
      {"select NAME from T where 1 = TRUE", {}},
      {"select NAME from T where NAME in (select NAME from T where \"ORDER\" = 2)", {}},
      {"update T set NAME = 'b' where NAME = :OLD_NAME and \"ORDER\" = 3", {{1, "NAME"}, {1, "ORDER"}}},
      {"delete from T where T.NAME = 'a'", {{1, "NAME"}}},
  };
  for (const auto& [q, want] : cases) {
    // A new resolver for each case, so the table is number 1 every time.
    FakeResolver r;
    EXPECT_EQ(translate(q, r).indexHints, want) << q;
  }
}

}  // namespace
}  // namespace rt::sql::detail


namespace rt::sql::detail {
namespace {

TEST(Functions, LikeAndDates) {
  EXPECT_TRUE(likeMatch("%5.3%", "2.1 5.3 6.1"));
  EXPECT_FALSE(likeMatch("%5.3%", "5,3"));
  EXPECT_TRUE(likeMatch("_ї_", "їїї"));
  EXPECT_FALSE(likeMatch("Ї%", "їжак"));
  EXPECT_TRUE(likeMatch("%%a%b%%", "xxaxxbxx"));
  // After the escape sign, % matches only itself, so 1000 fails in the next check.
  EXPECT_TRUE(likeMatch("100!%", "100%", U'!'));
  EXPECT_FALSE(likeMatch("100!%", "1000", U'!'));
  EXPECT_EQ(parseDateText("31.12.2020"), text::encodeDate(2020, 12, 31));
  // With slashes the month comes first, with dots the day. A month of 13 gives no date.
  EXPECT_EQ(parseDateText("12/31/2020"), text::encodeDate(2020, 12, 31));
  EXPECT_EQ(parseDateText("2020-12-31"), text::encodeDate(2020, 12, 31));
  EXPECT_EQ(parseDateText("31.13.2020"), std::nullopt);
}

TEST(Functions, CastNumberText) {
  // Fifteen significant digits hide the binary tail of 0.1, and whole numbers get no decimal
  // point.
  const std::pair<double, const char*> cases[] = {
      {3, "3"}, {-2, "-2"}, {0.1, "0.1"}, {2.5, "2.5"}, {1.0 / 3, "0.333333333333333"}, {1e20, "1e+20"}};
  for (const auto& [d, want] : cases) EXPECT_EQ(castNumberText(d), want) << d;
}

}  // namespace
}  // namespace rt::sql::detail
