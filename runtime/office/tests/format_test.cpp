// Typed input and formula text, without a server.
#include <gtest/gtest.h>

#include "runtime/office/format_p.h"

namespace rt::office::detail {
namespace {

// A comma or a dot may be the decimal mark, but not both with grouping: "1.234,5" stays text.
// Outer spaces and leading zeros drop out of a number, so "0101" gives 101, while a leading
// apostrophe forces text and is itself removed, giving "0101". A lone "=" is text, not an empty
// formula.
TEST(TypedInput, NumbersFormulasAndTexts) {
  struct Case {
    const char* in;
    TypedInput::Kind kind;
    double number;
    const char* text;
  };
  const Case cases[] = {
      {"12", TypedInput::Number, 12, ""},        {"-0,5", TypedInput::Number, -0.5, ""},
      {"3.25", TypedInput::Number, 3.25, ""},    {" 7 ", TypedInput::Number, 7, ""},
      {"0101", TypedInput::Number, 101, ""},     {"1e3", TypedInput::Number, 1000, ""},
      {",5", TypedInput::Number, 0.5, ""},       {"+2", TypedInput::Number, 2, ""},
      {"1.234,5", TypedInput::Text, 0, "1.234,5"}, {"1 234", TypedInput::Text, 0, "1 234"},
      {"12a", TypedInput::Text, 0, "12a"},       {"1e", TypedInput::Text, 0, "1e"},
      {".", TypedInput::Text, 0, "."},           {"-", TypedInput::Text, 0, "-"},
      {"", TypedInput::Text, 0, ""},             {"'0101", TypedInput::Text, 0, "0101"},
      {"=", TypedInput::Text, 0, "="},           {"=A1+1", TypedInput::Formula, 0, "=A1+1"},
      {"01.02.2008", TypedInput::Text, 0, "01.02.2008"}, {"Сталь", TypedInput::Text, 0, "Сталь"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    TypedInput t = interpretTypedInput(c.in);
    EXPECT_EQ(t.kind, c.kind);
    // The expected kind picks the member to compare; the 0 or "" in the other column of the table
    // is filler.
    if (c.kind == TypedInput::Number) {
      EXPECT_DOUBLE_EQ(t.number, c.number);
    } else {
      EXPECT_EQ(t.text, c.text);
    }
  }
}

TEST(FormulaToApi, R1C1ReferencesBecomeA1) {
  struct Case {
    const char* in;
    // The 1-based cell that holds the formula. Relative references count from it: R[-3]C in row 6,
    // column 2 is row 3, column 2, so B3.
    int row, col;
    const char* out;
  };
  // Offsets give plain A1 names and absolute numbers give dollar signs: R2C3 is $C$2. An offset
  // that leaves the sheet, here column 1 - 1 = 0, gives #REF!. Argument commas become semicolons,
  // but text in quotes keeps its commas and its R1C1.
  const Case cases[] = {
      {"=SUM(R[-3]C:R[-1]C)", 6, 2, "=SUM(B3:B5)"},
      {"=RC[1]*R2C3", 4, 1, "=B4*$C$2"},
      {"=R[1]C[-1]", 1, 1, "=#REF!"},
      {"=ROUND(RC,2)", 3, 27, "=ROUND(AA3;2)"},
      {"=IF(A1=\"R1C1, x\",1,0)", 1, 1, "=IF(A1=\"R1C1, x\";1;0)"},
      {"=SUM(B3:B5)", 6, 2, "=SUM(B3:B5)"},
      {"=RC1", 2, 2, "=RC1"},  // a column named RC in A1 form
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(formulaToApi(c.in, c.row, c.col), c.out);
  }
}

TEST(CellReferences, ColumnNamesAndRanges) {
  EXPECT_EQ(columnName(1), "A");
  EXPECT_EQ(columnName(26), "Z");
  EXPECT_EQ(columnName(27), "AA");
  // The last accepted column: X=24, F=6, D=4, so 24*676 + 6*26 + 4 = 16384. XFE below is one past
  // it and is refused.
  EXPECT_EQ(columnName(16384), "XFD");
  // The order is top row, left column, bottom row, right column; a single cell repeats its own
  // position.
  EXPECT_EQ(parseA1Range("B3"), (std::tuple{3, 2, 3, 2}));
  // Corners given in reverse are sorted, and dollar signs and letter case do not matter.
  EXPECT_EQ(parseA1Range("$C$7:a1"), (std::tuple{1, 1, 7, 3}));
  EXPECT_FALSE(parseA1Range("3B").has_value());
  EXPECT_FALSE(parseA1Range("A0").has_value());
  EXPECT_FALSE(parseA1Range("XFE1").has_value());
  EXPECT_FALSE(parseA1Range("A1:").has_value());
}

TEST(TablePage, CellValuesGoAndEqualBorderSidesBecomeOne) {
  // There is no semicolon at the end, so a case can close the attribute here or append another
  // property.
  const std::string sides =
      "border-top: 1px solid #000000; border-bottom: 1px solid #000000; border-left: 1px solid #000000; "
      "border-right: 1px solid #000000";
  struct Case {
    std::string in, out;
  } cases[] = {
      {"<td style=\"" + sides + "\" height=\"17\" align=\"right\" sdval=\"11\" sdnum=\"1033;\">11</td>",
       "<td style=\"border: 1px solid #000000\" height=\"17\" align=\"right\">11</td>"},
      // More after the sides, or sides that differ: kept as they are.
      {"<td style=\"" + sides + "; color: red\">x</td>", "<td style=\"border: 1px solid #000000; color: red\">x</td>"},
      {"<td style=\"border-top: 1px solid #000000; border-bottom: 2px solid #000000; border-left: 1px solid "
       "#000000; border-right: 1px solid #000000\">x</td>",
       "<td style=\"border-top: 1px solid #000000; border-bottom: 2px solid #000000; border-left: 1px solid "
       "#000000; border-right: 1px solid #000000\">x</td>"},
      {"<td style=\"border-top: 1px solid #000000; border-bottom: 1px solid #000000\">x</td>",
       "<td style=\"border-top: 1px solid #000000; border-bottom: 1px solid #000000\">x</td>"},
      // A cell's text is never touched, whatever it says.
      {"<td sdnum=\"1058;0;0.00\">a sdval=\"5\" and " + sides + "</td>", "<td>a sdval=\"5\" and " + sides + "</td>"},
      {"", ""},
      {"<td sdval=\"", "<td sdval=\""},  // cut short: kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(lighterTablePage(c.in), c.out);
  }
}

}  // namespace
}  // namespace rt::office::detail
