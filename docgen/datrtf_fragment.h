// Table and picture fragments as the composer inserts them, from the RTF
// files the office server writes: that writer gives every Cyrillic letter as
// \uN with a "?" fallback, numbers fonts and colours by its own tables and
// refers to its own styles, none of which the templates share. A fragment is
// rewritten against a template's font and colour tables:
//   - each letter that code page 1251 holds as \' and two lower-case
//     hexadecimal digits, without the \uN ("Ъ" exactly \'da);
//   - font numbers onto the template's font of the same name (Arial for a
//     name the template lacks), colour numbers onto the template's colour of
//     the same value (the nearest one otherwise);
//   - style references dropped;
//   - a table fragment: the table from its first \trowd, the last byte "}";
//     a picture fragment: its picture after the first \par.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace docgen {

struct RtfTables {
  std::vector<std::pair<int, std::string>> fonts;  // number, name
  std::vector<std::array<int, 3>> colours;         // from index 0 (the automatic colour)
  std::string fontGroup, colourGroup;              // the groups as written
};

// The font and colour tables of an RTF text.
RtfTables ReadRtfTables(std::string_view rtf);

// The table fragment of an RTF text written by the office; empty when the
// text holds no table.
std::string RewriteTableFragment(std::string_view rtf, const RtfTables& target);
// The picture fragment of an RTF text written by the office; empty when the
// text holds no picture.
std::string RewritePictureFragment(std::string_view rtf, const RtfTables& target);

}  // namespace docgen
