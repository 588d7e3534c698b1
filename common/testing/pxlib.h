// Test support: Paradox tables read back through pxlib, an independent
// reader (the pxcheck tool of runtime/tables/tests), so that the tests of
// every program check the files they write against another reader.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace common::testing {

// A Paradox table as pxlib reads it (the memo file beside the table read
// when there is one), its text turned from cp866, the code page of the
// system's Paradox tables, into UTF-8: the first line lists NAME:TYPE:LEN
// of the fields, then one line a row, the values separated by '|' (null
// text as "NULL", a blank number as pxlib reads it, 0); a line
// "pxcheck failed" ends the text when pxlib reported an error.
std::string pxlibRows(const std::string& path);

// The same rows, each a map from field name to value: text unescaped (a
// line feed as itself) and still in the stored form, numbers with up to 15
// significant digits, dates as yyyy-mm-dd, empty for null text and an
// empty date (a blank number reads 0). A table pxlib cannot read fails the
// test.
std::vector<std::map<std::string, std::string>> pxlibRecords(const std::string& path);

}  // namespace common::testing
