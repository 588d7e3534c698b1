// Conversion between the single-byte code pages of the table and INI files
// and the UTF-8 text used everywhere inside the programs.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace rt::text {

enum class CodePage { CP1251, CP866, CP1252 };

// Name as used in settings and messages: "cp1251", "cp866", "cp1252".
const char* codePageName(CodePage cp);
std::optional<CodePage> codePageFromName(std::string_view name);
// Windows code page number (1251, 866, 1252) to our enum.
std::optional<CodePage> codePageFromNumber(int number);
int codePageNumber(CodePage cp);

// Bytes in the code page to UTF-8. Every byte maps; none is lost.
std::string toUtf8(std::string_view bytes, CodePage cp);

// UTF-8 to bytes in the code page. A character the code page cannot hold
// becomes '?' and is counted in *unmappable (when given); invalid UTF-8
// sequences count the same way. Callers that must not write such text
// silently check the count.
std::string fromUtf8(std::string_view utf8, CodePage cp, std::size_t* unmappable = nullptr);

// As fromUtf8, but a character the code page lacks that has a usual
// stand-in is written as that stand-in, as the desktop platform's best-fit
// conversion does: typographic quotes as '"' or '\'', dashes as '-', the
// ellipsis as "...", Ґ and ґ as Г and г. What has no stand-in is counted in
// *unmappable and becomes '?'.
std::string fromUtf8BestFit(std::string_view utf8, CodePage cp, std::size_t* unmappable = nullptr);

// One code point of a code page byte, and back (-1 when not representable).
char32_t byteToCodePoint(unsigned char b, CodePage cp);
int codePointToByte(char32_t c, CodePage cp);

// UTF-8 helpers shared by the text layer.
void appendUtf8(std::string& out, char32_t c);
// Decodes one code point at s[i], advancing i; returns U+FFFD for a broken
// sequence (consuming one byte).
char32_t nextCodePoint(std::string_view s, std::size_t& i);
bool isValidUtf8(std::string_view s);

}  // namespace rt::text
