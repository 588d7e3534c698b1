// Writes a template as a flat OpenDocument spreadsheet (.fods), the file the
// build hands to LibreOffice to be stored as an Excel 97-2003 template:
// sheet 1 "Опис" the descriptor the table engine reads, sheet 2 "Таблиця"
// the table the user gets.
#pragma once

#include <string>
#include <vector>

#include "tools/tmpltool/sheet.h"

namespace tmpltool {

inline constexpr const char* kDescriptorSheet = "Опис";
inline constexpr const char* kTableSheet = "Таблиця";
inline constexpr const char* kFontName = "Times New Roman";

std::string flatSpreadsheet(const Template& t);

// TEMPLATE.INI: the [INFO] section with one key "<name>.xlt" per template
// that carries a description, in the given order; UTF-8 with the byte-order
// mark, CR LF.
std::string templateIni(const std::vector<Template>& templates);

}  // namespace tmpltool
