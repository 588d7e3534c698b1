// Inside the office layer: a correction of Excel 97-2003 files that the
// server has written. Only runtime/office includes this.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace rt::office::detail {

// The server's Excel 97-2003 export keeps the sheet it takes for the
// displayed one visible, and for a document without a window that is always
// the first sheet, so a hidden first sheet (a template's descriptor) comes
// out visible and active. This asks whether the file's displayed sheet
// (from 0) is hidden in the workbook; when it is, the file gets it hidden
// and the first visible sheet becomes the displayed one. The bytes change in
// place and the file keeps its times. False when the file is not such a
// workbook; it is then left as it is.
bool hideDisplayedSheetOfXls(const std::string& path, const std::function<bool(int sheet)>& hiddenInWorkbook);

}  // namespace rt::office::detail
