// Text rules of the spreadsheet layer that need no server: typed input,
// formulas in R1C1 or A1 form, cell references.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace rt::office::detail {

struct TypedInput {
  enum Kind { Text, Number, Formula } kind = Text;
  double number = 0;
  std::string text;
};

// What a cell becomes when the text is typed into it: a plain decimal number
// ("." or "," as separator, optional sign and exponent) is a number, "=..."
// a formula, a leading "'" makes the rest text.
TypedInput interpretTypedInput(std::string_view text);

// A formula as the spreadsheet's programming interface takes it: R1C1
// references (relative to the cell at row, column, from 1) become A1
// references, argument separators "," become ";". Texts in quotes are kept.
std::string formulaToApi(std::string_view formula, int row, int column);

// "A", "AB" for a column from 1.
std::string columnName(int column);

// "B3" or "A1:C7" (with or without "$"): first row, first column, last row,
// last column, from 1.
std::optional<std::tuple<int, int, int, int>> parseA1Range(std::string_view ref);

// The sheet's web page made lighter for the text document's import, with
// the same table: a cell's value and number format (sdval, sdnum) go, so
// that a number arrives as the text the sheet shows (with them the word
// processor formatted the value anew, two decimals: 0.00053 became "0"),
// and the four equal sides of a cell's border become one "border". The
// import then spends less on each cell, and the boxes share their formats.
std::string lighterTablePage(std::string_view page);

}  // namespace rt::office::detail
