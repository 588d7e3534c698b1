// Small string routines on UTF-8 text: letter case for Latin and Cyrillic,
// comparison without letter case, trimming, replacement, character counts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rt::text {

// Letter case of one code point. Covers ASCII, Latin-1 letters and the
// Cyrillic block U+0400..U+045F with Ґ/ґ (all Ukrainian and Russian
// letters, Ё ё Є є І і Ї ї Ў ў included); other code points are unchanged.
char32_t toUpper(char32_t c);
char32_t toLower(char32_t c);

// The same on UTF-8 text. Bytes that are not valid UTF-8 pass unchanged.
// A letter and its other case take the same number of bytes, so the
// result is as long as the text, and a match found without letter case is
// as long as what was looked for.
std::string toUpper(std::string_view s);
std::string toLower(std::string_view s);

// Comparison without letter case (the letters above folded to lower case,
// then code point order). compareNoCase returns <0, 0 or >0.
bool equalsNoCase(std::string_view a, std::string_view b);
int compareNoCase(std::string_view a, std::string_view b);
// Byte offset of the first occurrence of needle without letter case, or
// npos. An empty needle is found at 0.
std::size_t findNoCase(std::string_view haystack, std::string_view needle);
bool startsWithNoCase(std::string_view s, std::string_view prefix);

// Removes characters up to the blank (control characters and ' ') from
// both ends, the start or the end.
std::string trim(std::string_view s);
std::string trimLeft(std::string_view s);
std::string trimRight(std::string_view s);

// Every occurrence of `from` replaced by `to`, left to right, without
// rescanning replaced text; case-sensitive. An empty `from` changes nothing.
std::string replaceAll(std::string_view s, std::string_view from, std::string_view to);
// Number of occurrences replaced, in place.
std::size_t replaceAllInPlace(std::string& s, std::string_view from, std::string_view to);
// The same, `from` found without regard to letter case (findNoCase).
std::string replaceAllNoCase(std::string_view s, std::string_view from, std::string_view to);

// Splits at every occurrence of the separator; "a;;b" gives three parts,
// the empty text gives one empty part.
std::vector<std::string> split(std::string_view s, char separator);
// The words of a line: the runs of characters between blanks (' '); blanks
// at the ends or in a row make no empty word.
std::vector<std::string> words(std::string_view s);

// Number of characters (code points) of UTF-8 text; a broken byte counts
// as one character.
std::size_t utf8Length(std::string_view s);
// The first `count` characters of UTF-8 text (never cuts a character).
std::string utf8Left(std::string_view s, std::size_t count);

}  // namespace rt::text
