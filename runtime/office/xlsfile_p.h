// Inside the office layer: a correction of Excel 97-2003 files that the
// server has written. Only runtime/office includes this.
#pragma once

#include <string>
#include <vector>

namespace rt::office::detail {

// The server's Excel 97-2003 export keeps the sheet it takes for the
// displayed one visible, and for a document without a window that is always
// the first sheet, so a hidden first sheet (a template's descriptor) comes
// out visible and active. This sets the hidden state of every sheet of the
// file to `hidden` (one entry a sheet, in order) and makes the first visible
// sheet the displayed one when the displayed one is hidden. The bytes change
// in place and the file keeps its times. False when the file is not such a
// workbook or its sheets do not match; the file is then left as it is.
bool setHiddenSheetsOfXls(const std::string& path, const std::vector<bool>& hidden);

}  // namespace rt::office::detail
