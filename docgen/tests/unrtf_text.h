// The text of an RTF document as unrtf (an independent reader) sees it: its
// HTML output with the tags and line breaks dropped and the character
// references as UTF-8. unrtf puts the text before the first paragraph mark
// into the head, so the whole output is read. Pictures are not written out
// (unrtf would put each into a file in the current folder).
#pragma once

#include <string>

#include "runtime/os/testing/run.h"
#include "runtime/text/codepage.h"

namespace docgen::testing {

inline std::string unrtfText(const std::string& unrtf, const std::string& path) {
  rt::os::testing::RunOptions quiet;
  quiet.errors = rt::os::testing::Errors::Dropped;
  const std::string html = rt::os::testing::runProgram({unrtf, "--nopict", "--html", path}, quiet).out;
  static const std::pair<const char*, const char*> kNamed[] = {
      {"&quot;", "\""}, {"&laquo;", "«"}, {"&raquo;", "»"}, {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}};
  std::string out;
  for (std::size_t i = 0; i < html.size(); ++i) {
    if (html[i] == '<') {
      i = html.find('>', i);
      if (i == std::string::npos) break;
      continue;
    }
    if (html[i] == '\n') continue;
    if (html.compare(i, 2, "&#") == 0) {
      const std::size_t end = html.find(';', i);
      rt::text::appendUtf8(out, static_cast<char32_t>(std::stoul(html.substr(i + 2, end - i - 2))));
      i = end;
      continue;
    }
    bool named = false;
    for (const auto& [entity, text] : kNamed)
      if (html.compare(i, std::char_traits<char>::length(entity), entity) == 0) {
        out += text;
        i += std::char_traits<char>::length(entity) - 1;
        named = true;
        break;
      }
    if (!named) out += html[i];
  }
  return out;
}

}  // namespace docgen::testing
