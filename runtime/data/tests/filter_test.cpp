// Filter expressions accepted and refused, over a small in-memory table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "runtime/data/clientdataset.h"
#include "runtime/text/format.h"
#include "runtime/text/datetime.h"

using namespace rt::data;

namespace {

// Every test here starts from the same four rows and judges a filter by the rows it leaves. SetUp
// builds the table, row() posts one record from texts, and ids() switches a filter on, walks the
// view and joins the ID values, so "14" means that rows 1 and 4 passed in table order. The tests
// that refuse texts call SetFilter directly, because they check the error and the state left
// behind.
class Filters : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before any row is written, because SetAsString reads "0,6" and "31.12.2025" by the
    // current format settings.
    rt::text::setFormatSettings(rt::text::FormatSettings{});
    auto& d = ds.FieldDefs();
    d.Add("ID", FieldType::Integer);
    d.Add("MODEL", FieldType::Float);
    d.Add("L", FieldType::Float);
    d.Add("T", FieldType::Float);
    d.Add("ND", FieldType::Float);
    d.Add("VENT", FieldType::Integer);
    d.Add("DST", FieldType::String, 20);
    // The size counts characters, not bytes: the Cyrillic letter stored in row 1 takes two bytes
    // in UTF-8 and still fits.
    d.Add("TYPE_IST", FieldType::String, 1);
    d.Add("NAME", FieldType::String, 20);
    d.Add("SUBST", FieldType::String, 4);
    d.Add("X_1", FieldType::Float);
    d.Add("D", FieldType::Date);
    d.Add("OK", FieldType::Boolean);
    ds.CreateDataSet();
    // ID MODEL L T ND VENT DST TYPE_IST NAME SUBST X_1 D OK
    row({"1", "444", "12", "6", "0,6", "0", "A_1", "О", "Котел", "0301", "6", "31.12.2025", "True"});
    row({"2", "666", "5", "1", "0,4", "1", "N_2", "O", "котел", "0337", "", "", "False"});
    row({"3", "555", "20", "3", "", "2", "AI_3", "", "", "301", "4", "01.01.2026", ""});
    row({"4", "", "", "7", "1", "0", "XX", "Н", "O'Brien", "", "", "", "True"});
  }
  // Values go by position in the order of the FieldDefs, and v needs one for each field since the
  // index is unchecked. An empty text leaves the field null, which the IS NULL cases rely on.
  void row(const std::vector<std::string>& v) {
    ds.Append();
    for (int i = 0; i < ds.FieldCount(); ++i) ds.Fields(i).SetAsString(v[static_cast<size_t>(i)]);
    ds.Post();
  }
  // Filtering is switched off again before returning, but the filter text stays set. The IDs have
  // one digit each, so they need no separator.
  std::string ids(const std::string& filter) {
    ds.SetFilter(filter);
    ds.SetFiltered(true);
    std::string s;
    for (ds.First(); !ds.Eof(); ds.Next()) s += ds.FieldByName("ID").AsString();
    ds.SetFiltered(false);
    return s;
  }
  ClientDataSet ds;
};

// Filter literals take a decimal point although the rows were entered with a comma. For
// ((T>5)OR(T<2)) AND (ND>0.5), T is 6, 1, 3, 7, which keeps rows 1, 2 and 4; ND 0.4 then drops row
// 2, giving "14". A null number fails every comparison, but a null text compares as an empty one:
// row 3 has no TYPE_IST and still passes the two <> terms.
TEST_F(Filters, Accepted) {
  struct Case {
    const char* filter;
    const char* rows;
  } cases[] = {
      {"(MODEL=444 OR MODEL=666) AND (L>10)", "1"},
      {"((T>5)OR(T<2)) AND (ND>0.5)", "14"},
      {"(X_1 > 5)", "1"},
      {"(X_1> 5)", "1"},
      {"(DST = 'A_*') OR (DST = 'N_*')", "12"},
      {"(DST = 'AI_*') OR (DST = 'NI_*')", "3"},
      {"(DST <> 'A_*') AND (DST <> 'N_*') AND (DST <> 'AI_*')", "4"},
      {"TYPE_IST = 'О' OR TYPE_IST = 'O'", "12"},  // Cyrillic, then Latin
      {"TYPE_IST <> 'О' AND TYPE_IST <> 'O'", "34"},
      {"TYPE_IST = 'О'", "1"},
      {"NAME='Котел'", "1"},  // exact letter case
      {"NAME = 'O''Brien'", "4"},
      {"NAME = ''", "3"},
      {"MODEL is null", "4"},
      {"ND IS NOT NULL", "124"},
      {"NOT (VENT=0)", "23"},
      {"not VENT=0 and not VENT=1", "3"},
      {"VENT=0 and L>10", "1"},
      {"MODEL <>0 or L <> 0", "123"},  // null takes part in no comparison
      {"MODEL=444OR(MODEL=666)", "12"},
      {"ID=3", "3"},
      {"SUBST=0301", "1"},  // a number against a text field compares as written
      {"SUBST='301'", "3"},
      {"L > -1", "123"},
      {"VENT = -1", ""},
      {"D = 31.12.2025", "1"},
      {"D >= '01.01.2026'", "3"},
      {"D < 01.01.2026 00:00:01", "13"},
      {"OK", "14"},
      {"OK = FALSE", "2"},
      {"[MODEL] = 555", "3"},
      {"ID = 2 AND SUBST = '0337' AND VENT = 1", "2"},
      {"X_1 = NULL", ""},
      {"  ( ( ID = 1 ) )  ", "1"},
  };
  for (const Case& c : cases) EXPECT_EQ(ids(c.filter), c.rows) << c.filter;
}

// Positions start at 1 and count characters, and the end of the text is one past the last.
// NAME='Київ' OR has 14 characters, so its end is 15, although the four Cyrillic letters take
// eight bytes.
TEST_F(Filters, Refused) {
  struct Case {
    const char* filter;
    const char* what;
  } cases[] = {
      {"(VENT(VENT=0)OR(VENT=1))", "unknown function \"VENT\" at position 2"},
      {"MODEL=", "expected a field or a value at the end at position 7"},
      {"(MODEL=1", "missing \")\" at position 9"},
      {"MODEL=1)", "unexpected \")\" at position 8"},
      {"NAME='abc", "unterminated string at position 6"},
      {"MODEL 1", "expected a comparison operator before \"1\" at position 7"},
      {"MODEL=1 AND", "expected a field or a value at the end at position 12"},
      {"MODEL==1", "expected a field or a value before \"=\" at position 7"},
      {"MODEL=1 # 2", "unexpected character \"#\" at position 9"},
      {"MODEL='abc'", "type mismatch for field \"MODEL\" at position 7"},
      {"MODEL=31.12.2025", "type mismatch for field \"MODEL\" at position 7"},
      {"NOSUCH=1", "field \"NOSUCH\" not found at position 1"},
      {"MODEL=1.2.3.4", "invalid number \"1.2.3.4\" at position 7"},
      {"D=32.13.2025", "invalid date \"32.13.2025\" at position 3"},
      {"()", "empty parentheses at position 2"},
      {"NAME='Київ' OR", "expected a field or a value at the end at position 15"},
      {"NAME='Київ' ||", "unexpected character \"|\" at position 13"},
      {"'a'", "expected a comparison operator at the end at position 4"},
      {"ID=1 ID=2", "unexpected \"ID\" at position 6"},
  };
  // A working filter is in force before the first refusal, so the loop can show that a refused
  // text changes neither the filter nor the view.
  ds.SetFilter("ID=1");
  ds.SetFiltered(true);
  for (const Case& c : cases) {
    try {
      ds.SetFilter(c.filter);
      // This records a failure without leaving the loop, so the remaining texts are still tried.
      ADD_FAILURE() << "accepted: " << c.filter;
    } catch (const DatabaseError& e) {
      EXPECT_EQ(e.what(), "Filter expression \"" + std::string(c.filter) + "\": " + c.what) << c.filter;
    }
    // Only row 1 has ID 1, so a count of 1 shows that the old filter is still applied, not just
    // remembered.
    EXPECT_EQ(ds.Filter(), "ID=1");
    EXPECT_EQ(ds.RecordCount(), 1);
  }
}

// Long texts neither overflow the stack nor take long: chains of any length
// are accepted, nesting deeper than 200 levels is refused.
TEST_F(Filters, LongChainsAndDeepNesting) {
  // No row has ID 9, so each of the 30000 terms is false and the last one alone decides.
  std::string orChain;
  for (int i = 0; i < 30000; ++i) orChain += "ID=9 OR ";
  EXPECT_EQ(ids(orChain + "ID=3"), "3");
  std::string andChain;
  // Here each repeated term is true for every row, so again the result hangs on the last term.
  for (int i = 0; i < 30000; ++i) andChain += "ID<>9 AND ";
  EXPECT_EQ(ids(andChain + "ID<>3"), "124");
  // Exactly 200 levels is the deepest nesting accepted.
  EXPECT_EQ(ids(std::string(200, '(') + "ID=2" + std::string(200, ')')), "2");
  std::string nots;
  // An even number of NOTs cancels out, so the result is that of ID=2 alone.
  for (int i = 0; i < 100; ++i) nots += "NOT ";
  EXPECT_EQ(ids(nots + "ID=2"), "2");
  // Gives only the reason of a refusal. The message quotes the whole filter text first, so the
  // search runs from the back for the closing quote and colon, and 3 skips the quote, the colon
  // and the space.
  auto refusal = [&](const std::string& text) {
    try {
      ds.SetFilter(text);
    } catch (const DatabaseError& e) {
      std::string m = e.what();
      return m.substr(m.rfind("\": ") + 3);
    }
    // Both returns must have the type std::string, or the lambda's return type could not be
    // deduced.
    return std::string("accepted");
  };
  EXPECT_EQ(refusal(std::string(100000, '(') + "ID=2" + std::string(100000, ')')),
            "expression nested too deeply at position 201");
  std::string deepNots;
  for (int i = 0; i < 100000; ++i) deepNots += "NOT ";
  // Each NOT counts as one level and takes four characters, so the 201st starts at 200 * 4 + 1 =
  // 801.
  EXPECT_EQ(refusal(deepNots + "OK"), "expression nested too deeply at position 801");
  // Parentheses and NOT share one limit. "(NOT " uses two levels and five characters, 198 more
  // parentheses reach level 200, and the next one stands at 5 + 199 = 204.
  EXPECT_EQ(refusal("(NOT " + std::string(199, '(') + "ID=2" + std::string(200, ')')),
            "expression nested too deeply at position 204");
}

TEST_F(Filters, UnknownFieldOfAClosedDataSetIsRefusedWhenFilteringStarts) {
  ds.Close();
  ds.SetFilter("NOSUCH=1");  // fields are not known yet
  ds.Open();                 // not filtered: opens
  // The field names are checked when filtering starts on an open data set, and the failure leaves
  // filtering off.
  EXPECT_THROW(ds.SetFiltered(true), DatabaseError);
  EXPECT_FALSE(ds.Filtered());
  ds.Close();
  ds.SetFilter("ID=1");
  ds.SetFiltered(true);
  // The data set is closed, so even with filtering on the unknown field is accepted until Open.
  ds.SetFilter("NOSUCH=1");
  EXPECT_THROW(ds.Open(), DatabaseError);  // filtered: the open fails
  EXPECT_FALSE(ds.Active());
  ds.SetFilter("");
  ds.Open();
  // Once the data set is open, the same text is refused as soon as it is set.
  EXPECT_THROW(ds.SetFilter("NOSUCH=1"), DatabaseError);
}

// Filters of equality terms repeated with other constants (a child's rows
// by each parent's key) are served from an index of the rows after their
// first use: the rows found stay exactly those a look at every row finds,
// in the same order, while rows are edited, added and deleted between.
TEST(FilterIndex, KeyedFiltersFindWhatEveryRowGives) {
  ClientDataSet ds;
  ds.FieldDefs().Add("ID", FieldType::Integer);
  ds.FieldDefs().Add("K", FieldType::String, 4);
  ds.FieldDefs().Add("N", FieldType::Float);
  ds.CreateDataSet();
  // A nullptr leaves K unset while "" is assigned, and K='' has to find both. The stored "a*" is
  // plain data; as a filter, 'a*' is a prefix that also takes "a" and "ab".
  const char* keys[] = {"a", "b", "", nullptr, "a*", "ab"};
  // 0 and -0.0 compare equal but differ in their bits, so N=0 must find rows of both kinds.
  const double nums[] = {1, 2, 0, -0.0, 2.5};
  for (int i = 0; i < 300; ++i) {
    ds.Append();
    ds.Fields(0).SetAsInteger(i);
    if (const char* k = keys[i % 6]) ds.Fields(1).SetAsString(k);
    // The NaN test comes first, so row 207 gets NaN although 207 % 7 is 4, the remainder that
    // otherwise leaves N null. Row 5 gets K "ab" and N 2.5, a match for the case that asks for
    // both.
    if (i % 50 == 7)
      ds.Fields(2).SetAsFloat(NAN);  // neither less nor more than any number
    else if (i % 7 != 4)
      ds.Fields(2).SetAsFloat(nums[i % 7 == 5 ? 4 : i % 4]);
    ds.Post();
  }
  using Row = std::function<bool(const Variant& k, const Variant& n)>;
  const auto text = [](const Variant& k) { return k.isNull() ? std::string() : k.asString(); };
  // Equality here means neither less nor more, so a NaN row counts as equal to every number. The
  // N>0 case uses a plain comparison, which NaN fails.
  const auto num = [](const Variant& n, double v) { return !n.isNull() && !(n.asFloat() < v) && !(n.asFloat() > v); };
  struct Case {
    std::string filter;
    Row accepts;
  };
  // Each filter is paired with a predicate that must accept the same rows; a new case needs both
  // halves.
  const std::vector<Case> cases = {
      {"K='a'", [&](auto& k, auto&) { return text(k) == "a"; }},
      {"K=''", [&](auto& k, auto&) { return text(k).empty(); }},
      {"K IS NULL", [&](auto& k, auto&) { return k.isNull(); }},
      {"K='a*'", [&](auto& k, auto&) { return text(k).rfind("a", 0) == 0; }},
      {"N=2", [&](auto&, auto& n) { return num(n, 2); }},
      {"N=0", [&](auto&, auto& n) { return num(n, 0); }},
      {"N IS NULL AND K='b'", [&](auto& k, auto& n) { return n.isNull() && text(k) == "b"; }},
      {"K='ab' AND N=2.5", [&](auto& k, auto& n) { return text(k) == "ab" && num(n, 2.5); }},
      {"K='b' AND N>0", [&](auto& k, auto& n) { return text(k) == "b" && !n.isNull() && n.asFloat() > 0; }},
      {"K='a' OR N=1", [&](auto& k, auto& n) { return text(k) == "a" || num(n, 1); }},
      {"K='zz'", [&](auto& k, auto&) { return text(k) == "zz"; }},
  };
  // Walks all rows and applies the predicate itself, so it must run with filtering off. found()
  // leaves it that way.
  const auto expected = [&](const Case& c) {
    std::string s;
    for (ds.First(); !ds.Eof(); ds.Next())
      if (c.accepts(ds.Fields(1).Value(), ds.Fields(2).Value())) s += ds.Fields(0).AsString() + " ";
    return s;
  };
  const auto found = [&](const Case& c) {
    ds.SetFilter(c.filter);
    ds.SetFiltered(true);
    std::string s;
    for (ds.First(); !ds.Eof(); ds.Next()) s += ds.Fields(0).AsString() + " ";
    ds.SetFiltered(false);
    ds.SetFilter("");
    return s;
  };
  const auto check = [&](const char* when) {
    for (const Case& c : cases) {
      const std::string want = expected(c);
      // Repeating the same filter compares its first use with the later ones that an index may
      // serve. The wanted rows are computed once because found() changes no data.
      for (int round = 0; round < 3; ++round) EXPECT_EQ(found(c), want) << c.filter << " " << when << " " << round;
    }
  };
  check("at first");
  // Interleaved keys, as parents ask: the kinds of terms alternate.
  for (int i = 0; i < 2; ++i)
    for (const Case& c : cases) EXPECT_EQ(found(c), expected(c)) << c.filter;
  ds.First();
  // Lands on ID 10, whose key was "a*". Its new key gives K='zz' a first match and takes the row
  // away from K='a*'.
  ds.MoveBy(10);
  ds.Edit();
  ds.Fields(1).SetAsString("zz");
  ds.Post();
  ds.Last();
  ds.Delete();
  ds.First();
  ds.Delete();
  ds.Append();
  ds.Fields(0).SetAsInteger(1000);
  ds.Fields(1).SetAsString("a");
  ds.Fields(2).SetAsFloat(2);
  ds.Post();
  ds.First();
  // ID 0 is deleted by now, so three steps from ID 1 reach ID 4 and the new row goes before it. A
  // row added late but placed early shows whether the rows found keep table order.
  ds.MoveBy(3);
  ds.Insert();
  ds.Fields(0).SetAsInteger(1001);
  ds.Fields(1).SetAsString("ab");
  ds.Fields(2).SetAsFloat(2.5);
  ds.Post();
  check("after edits");
  // Without NaN rows the numeric terms are indexed too.
  for (ds.First(); !ds.Eof();) {
    // Delete puts the cursor on the following row, so only the other branch calls Next; stepping
    // after a delete would skip a row.
    if (!ds.Fields(2).IsNull() && std::isnan(ds.Fields(2).AsFloat()))
      ds.Delete();
    else
      ds.Next();
  }
  check("without NaN");
  // An order by an index field keeps its order among the rows found.
  ds.SetIndexFieldNames("N");
  check("in the order of N");
}

// A filter switched off gives every row again, in order, also after rows
// were edited, deleted or added, or the order changed, while it was on.
TEST(FilterIndex, RowsComeBackAfterChangesUnderAFilter) {
  ClientDataSet ds;
  ds.FieldDefs().Add("ID", FieldType::Integer);
  ds.FieldDefs().Add("K", FieldType::String, 4);
  ds.CreateDataSet();
  for (int i = 0; i < 100; ++i) {
    ds.Append();
    ds.Fields(0).SetAsInteger(i);
    ds.Fields(1).SetAsString(i % 2 ? "odd" : "even");
    ds.Post();
  }
  // Writes each row as its ID and the first letter of K, as in "0e 1o 2e ". The steps below edit a
  // string of this same form.
  const auto all = [&] {
    std::string s;
    for (ds.First(); !ds.Eof(); ds.Next()) s += ds.Fields(0).AsString() + ds.Fields(1).AsString().substr(0, 1) + " ";
    return s;
  };
  std::string want = all();
  // Changes the first occurrence only, and from must be present, since replace throws when find
  // gives npos. "0e " also occurs inside "10e ", but row 0 stands first.
  const auto replace = [&](const std::string& from, const std::string& to) {
    want.replace(want.find(from), from.size(), to);
  };
  // underFilter changes the data set while a filter is on, and model makes the same change to
  // want.
  struct Step {
    const char* what;
    std::function<void()> underFilter, model;
  };
  // The steps build on one another, because want and the rows carry over, so their order matters.
  const std::vector<Step> steps = {
      {"nothing", [] {}, [] {}},
      {"an edit",
       [&] {
         // Under K='even' the first row is ID 0, and its new key takes it out of the filter when
         // it is posted.
         ds.First();
         ds.Edit();
         ds.Fields(1).SetAsString("zero");
         ds.Post();
       },
       [&] { replace("0e ", "0z "); }},
      {"a delete",
       [&] {
         // The last row in view is ID 98; ID 99 is odd and hidden, and must survive the delete.
         ds.Last();
         ds.Delete();
       },
       [&] { replace("98e ", ""); }},
      {"an append",
       [&] {
         ds.Append();
         ds.Fields(0).SetAsInteger(100);
         ds.Fields(1).SetAsString("even");
         ds.Post();
       },
       [&] { want += "100e "; }},
      {"another order",
       [&] { ds.SetIndexFieldNames("K;ID"); },
       [&] {
         // by K (its first letter orders the texts here), then by ID
         std::vector<std::pair<char, int>> rows;
         // Splits the text back into rows. For "12e " at 0, end is 3, the letter is at 2 and the
         // number is the two characters before it.
         for (size_t at = 0, end; (end = want.find(' ', at)) != std::string::npos; at = end + 1)
           rows.emplace_back(want[end - 1], std::stoi(want.substr(at, end - 1 - at)));
         // Pairs sort by letter and then by ID as a number, so 100 follows 96, and row 0, now "z",
         // goes last.
         std::sort(rows.begin(), rows.end());
         want.clear();
         for (auto& [k, id] : rows) want += std::to_string(id) + k + " ";
       }},
  };
  for (const Step& step : steps) {
    // Round 1 asks for another key in between, so the rows have to come back after a change of
    // constant as well.
    for (int round = 0; round < 3; ++round) {  // the second filter on is served by the index
      ds.SetFilter(round == 1 ? "K='odd'" : "K='even'");
      ds.SetFiltered(true);
      ds.SetFiltered(false);
      EXPECT_EQ(all(), want) << step.what << " " << round;
    }
    ds.SetFilter("K='even'");
    ds.SetFiltered(true);
    step.underFilter();
    step.model();
    // Switching off must bring back the hidden rows together with the change made while they were
    // hidden.
    ds.SetFiltered(false);
    EXPECT_EQ(all(), want) << "after " << step.what;
  }
}

TEST(FilterSpeed, TenThousandRowsReevaluateQuickly) {
  ClientDataSet ds;
  ds.FieldDefs().Add("ISTOCHN", FieldType::Float);
  ds.FieldDefs().Add("SUBST", FieldType::String, 4);
  ds.FieldDefs().Add("DST", FieldType::String, 20);
  ds.CreateDataSet();
  for (int i = 0; i < 10000; ++i) {
    ds.Append();
    // ISTOCHN repeats every 100 rows and SUBST every 50, so SUBST is 301 only where ISTOCHN is 1
    // or 51, outside the range asked for. Rows inside the range therefore pass by the DST pattern
    // alone, as row 12 does.
    ds.Fields(0).SetAsInteger(i % 100);
    ds.Fields(1).SetAsString(std::to_string(300 + i % 50));
    ds.Fields(2).SetAsString(i % 3 ? "A_X" : "NI_Y");
    ds.Post();
  }
  ds.SetFilter("(ISTOCHN > 10 AND ISTOCHN < 50) AND (SUBST = '301' OR DST = 'NI_*')");
  // The clock starts after SetFilter, so the limit covers switching the filter on and not reading
  // its text.
  auto t0 = std::chrono::steady_clock::now();
  ds.SetFiltered(true);
  auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_GT(ds.RecordCount(), 0);
  EXPECT_LT(ms, 50.0);  // the benchmark holds the 10 ms figure; this only catches a collapse
}

}  // namespace

namespace {

// Garbled texts either parse or are refused with a DatabaseError; nothing
// else escapes and nothing crashes.
TEST_F(Filters, GarbledTextsAreRefusedCleanly) {
  // The pieces include a lone quote, which can open a string that never ends, and a single byte
  // \xD0, which is an incomplete UTF-8 character.
  const char* bits[] = {"MODEL", "=", "<>", "<", ">=", "(", ")", "'", "'абв'", "AND", "OR", "NOT", " ", "1",
                          ".",     "-", "12.5", "31.12.2025", "*", "IS", "NULL", "[", "]", "NAME", "ї", "\xD0"};
  // The fixed seed gives the same texts on every run, so a failure can be repeated.
  uint32_t seed = 12345;
  // Unsigned arithmetic wraps around by definition, which this generator relies on.
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  int accepted = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    int n = 1 + static_cast<int>(next() % 8);
    for (int k = 0; k < n; ++k) text += bits[next() % (sizeof bits / sizeof *bits)];
    try {
      ds.SetFilter(text);
      ds.SetFiltered(true);
      (void)ds.RecordCount();
      ds.SetFiltered(false);
      ++accepted;
    } catch (const DatabaseError&) {
    }
  }
  // Without this the test would also pass if every text were refused and no garbled filter ever
  // reached the rows.
  EXPECT_GT(accepted, 0);
}

}  // namespace
