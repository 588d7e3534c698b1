// The RTF templates of the program folder (TEMPLATE\bases.rtf, dozvil.rtf,
// zayava.rtf) from their readable sources (dist/templates/<name>.rtf.in):
// RTF text in UTF-8, written in code page 1251 with every character from
// 0x80 on as \' and two lower-case hexadecimal digits, the form in which the
// document generator looks for its markers, so each marker "*NAME*" stays one
// run of text. In a source:
//   %% ...          a comment line, left out
//   %include FILE   the lines of FILE (same folder), e.g. the shared header
// Lines end in CR LF in the output. A character that code page 1251 lacks is
// an error naming its line.
#pragma once

#include <string>

namespace tmpltool {

// The template written from a source file; SourceError on a fault.
std::string rtfTemplate(const std::string& sourcePath);
// One line of a source as it is written (without its line break).
std::string rtfLine(const std::string& utf8, const std::string& where);

}  // namespace tmpltool
