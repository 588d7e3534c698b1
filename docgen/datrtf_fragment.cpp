/*
 * Rewrites office RTF in one pass over its tokens, without building a document tree. The tokenizer
 * underlies everything: it finds where groups end, reads the font and colour tables and drives the
 * rewriting. For a fragment, the tables of the source text are read first and paired with the
 * template's into number maps; then the wanted part of the body is copied token by token with its
 * references renumbered and put behind a header that carries the template's own tables. Nothing is
 * kept between calls, and the token views point into the caller's text, which must outlive them.
 */
#include "docgen/datrtf_fragment.h"

#include <cctype>
#include <climits>
#include <map>

#include "runtime/text/codepage.h"
#include "runtime/text/strings.h"

namespace docgen {

namespace {

// One token of RTF text: a control word with its parameter, a hexadecimal
// escape, a control symbol, a brace or a plain character.
struct Token {
  enum Kind { Word, Hex, Symbol, Open, Close, Char } kind;
  std::string_view text;  // as written, with the delimiter blank of a word
  std::string word;
  // Tells \b from \b0, as param is 0 in both.
  bool hasParam = false;
  long param = 0;
  int hex = 0;
};

class Tokens {
 public:
  explicit Tokens(std::string_view s) : s_(s) {}
  bool done() const { return i_ >= s_.size(); }
  std::size_t pos() const { return i_; }
  // Must not be called once done() is true, since it reads a character unchecked. Each call moves
  // on by at least one byte, so loops over it end, and the text parts joined together give the
  // input back unchanged.
  Token next() {
    const std::size_t start = i_;
    Token t{Token::Char, {}, {}, false, 0, 0};
    const char c = s_[i_];
    if (c == '{' || c == '}') {
      t.kind = c == '{' ? Token::Open : Token::Close;
      ++i_;
    } else if (c != '\\' || i_ + 1 >= s_.size()) {
      ++i_;
    } else if (std::isalpha(static_cast<unsigned char>(s_[i_ + 1]))) {
      t.kind = Token::Word;
      i_ += 1;
      while (i_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[i_]))) t.word += s_[i_++];
      std::size_t d = i_;
      if (d < s_.size() && (s_[d] == '-' || std::isdigit(static_cast<unsigned char>(s_[d])))) {
        std::size_t e = d + (s_[d] == '-' ? 1 : 0);
        while (e < s_.size() && std::isdigit(static_cast<unsigned char>(s_[e]))) ++e;
        // A minus sign belongs to the word only when a digit follows; otherwise it is left as the
        // next plain character.
        if (e > d + (s_[d] == '-' ? 1 : 0)) {
          t.hasParam = true;
          t.param = std::stol(std::string(s_.substr(d, e - d)));
          i_ = e;
        }
      }
      // A single blank ends the word and is part of it; a second one would be text.
      if (i_ < s_.size() && s_[i_] == ' ') ++i_;
    } else if (s_[i_ + 1] == '\'' && i_ + 3 < s_.size() + 0 && std::isxdigit(static_cast<unsigned char>(s_[i_ + 2])) &&
               std::isxdigit(static_cast<unsigned char>(s_[i_ + 3]))) {
      t.kind = Token::Hex;
      t.hex = std::stoi(std::string(s_.substr(i_ + 2, 2)), nullptr, 16);
      i_ += 4;
    } else {
      // Escaped braces and backslashes land here as symbols, which keeps groupAt from counting \{
      // or \} as group limits.
      t.kind = Token::Symbol;
      i_ += 2;
    }
    t.text = s_.substr(start, i_ - start);
    return t;
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
};

// The group that opens at `open` (a "{"), up to its closing brace.
std::string_view groupAt(std::string_view s, std::size_t open) {
  // A group that is not closed runs to the end of the text.
  Tokens t(s.substr(open));
  int depth = 0;
  while (!t.done()) {
    const Token k = t.next();
    if (k.kind == Token::Open) ++depth;
    if (k.kind == Token::Close && --depth == 0) return s.substr(open, t.pos());
  }
  return s.substr(open);
}

std::string_view groupStarting(std::string_view s, std::string_view head) {
  const std::size_t at = s.find(head);
  return at == std::string_view::npos ? std::string_view() : groupAt(s, at);
}

const char* const kColourWords[] = {"cf",       "cb",         "chcbpat",    "chcfpat",  "highlight", "brdrcf",
                                    "clcbpat",  "clcfpat",    "clcbpatraw", "clcfpatraw", "cbpat",   "cfpat",
                                    "trcbpat",  "trcfpat",    "ulc",        "shdcbpat", "shdcfpat"};

bool isColourWord(const std::string& w) {
  for (const char* c : kColourWords)
    if (w == c) return true;
  return false;
}

// Paragraph, character, section and table styles, in the order tested.
bool isStyleWord(const std::string& w) { return w == "s" || w == "cs" || w == "ds" || w == "ts"; }

struct Maps {
  std::map<long, int> fonts;
  // Stays 0 when the template has no Arial.
  int defaultFont = 0;
  std::map<long, int> colours;
};

Maps mapsOnto(const RtfTables& from, const RtfTables& to) {
  Maps m;
  for (const auto& [n, name] : to.fonts)
    if (rt::text::equalsNoCase(name, "Arial")) m.defaultFont = n;
  for (const auto& [n, name] : from.fonts) {
    int target = m.defaultFont;
    for (const auto& [tn, tname] : to.fonts)
      if (rt::text::equalsNoCase(tname, name)) target = tn;
    m.fonts[n] = target;
  }
  // Index 0, the automatic colour, is not mapped; rewrite turns a number without an entry into 0,
  // which is right for it.
  for (std::size_t i = 1; i < from.colours.size(); ++i) {
    const auto& c = from.colours[i];
    long best = -1, bestDistance = LONG_MAX;
    for (std::size_t j = 1; j < to.colours.size(); ++j) {
      const auto& t = to.colours[j];
      // Squared distance between the colours: 250,0,0 is 25 away from 255,0,0 but 62500 from
      // black. An equal colour gives 0 and wins, and on a tie the lower index stays.
      const long d = (c[0] - t[0]) * (c[0] - t[0]) + (c[1] - t[1]) * (c[1] - t[1]) + (c[2] - t[2]) * (c[2] - t[2]);
      if (d < bestDistance) {
        best = static_cast<long>(j);
        bestDistance = d;
      }
    }
    m.colours[static_cast<long>(i)] = best < 0 ? 0 : static_cast<int>(best);
  }
  return m;
}

void appendHex(std::string& out, int byte) {
  static const char digits[] = "0123456789abcdef";
  out += "\\'";
  out += digits[(byte >> 4) & 0xF];
  out += digits[byte & 0xF];
}

std::string rewrite(std::string_view body, const Maps& m) {
  std::string out;
  out.reserve(body.size());
  Tokens t(body);
  long skip = 1;  // \uc: the fallback characters after each \u
  while (!t.done()) {
    const Token k = t.next();
    if (k.kind != Token::Word) {
      out += k.text;
      continue;
    }
    if (k.word == "uc" && k.hasParam) {
      skip = k.param;
      out += k.text;
    } else if (k.word == "u" && k.hasParam) {
      const char32_t c = static_cast<char32_t>(k.param < 0 ? k.param + 65536 : k.param);
      // The fallback that follows is left out with the \u.
      std::string fallback;
      for (long n = 0; n < skip && !t.done(); ++n) {
        const std::size_t before = t.pos();
        // A second tokenizer looks ahead, so that a word, symbol or brace that ends the fallback
        // early is still there for the main loop.
        Tokens peek(body.substr(before));
        const Token f = peek.next();
        if (f.kind != Token::Hex && f.kind != Token::Char) break;
        fallback += f.text;
        t.next();
      }
      const int byte = rt::text::codePointToByte(c, rt::text::CodePage::CP1251);
      if (byte >= 0x80) {
        appendHex(out, byte);
      } else if (byte > 0 && c != '\\' && c != '{' && c != '}') {
        out += static_cast<char>(byte);
      } else {
        out += k.text;
        out += fallback;
      }
    } else if (k.word == "f" && k.hasParam) {
      const auto it = m.fonts.find(k.param);
      // The blank replaces the delimiter that was part of the old token. Without it, font 0
      // followed by the text 10 would read as \f010.
      out += "\\f" + std::to_string(it == m.fonts.end() ? m.defaultFont : it->second) + " ";
    } else if (isColourWord(k.word) && k.hasParam) {
      const auto it = m.colours.find(k.param);
      out += "\\" + k.word + std::to_string(it == m.colours.end() ? 0 : it->second) + " ";
    } else if (isStyleWord(k.word) && k.hasParam) {
      // dropped
    } else {
      out += k.text;
    }
  }
  return out;
}

// Takes the template's groups as written, so the new numbers mean the same here as in the
// template. The group opened here is closed by the callers.
std::string header(const RtfTables& target) {
  return "{\\rtf1\\ansi\\ansicpg1251\\deff0" + target.fontGroup + target.colourGroup + "\r\n";
}

}  // namespace

RtfTables ReadRtfTables(std::string_view rtf) {
  RtfTables out;
  const std::string_view fonts = groupStarting(rtf, "{\\fonttbl");
  out.fontGroup = fonts;
  // Each font is a group of its own: \fN, then its name up to ";".
  for (std::size_t i = 1; i < fonts.size(); ++i) {
    if (fonts[i] != '{') continue;
    const std::string_view g = groupAt(fonts, i);
    // With the outer braces taken off, the font's own name is at depth 0, and nested groups such
    // as alternative names are passed over.
    Tokens t(g.substr(1, g.size() > 2 ? g.size() - 2 : 0));
    long number = -1;
    std::string name;
    int depth = 0;
    bool ended = false;
    while (!t.done() && !ended) {
      const Token k = t.next();
      if (k.kind == Token::Open) ++depth;
      else if (k.kind == Token::Close) --depth;
      else if (depth > 0) continue;
      else if (k.kind == Token::Word && k.word == "f" && k.hasParam) number = k.param;
      else if (k.kind == Token::Char && k.text == ";") ended = true;
      else if (k.kind == Token::Char) name += k.text;
    }
    if (number >= 0) out.fonts.emplace_back(static_cast<int>(number), rt::text::trim(name));
    // Jumps to the closing brace of this font, so its nested groups are not taken for fonts.
    i += g.size() - 1;
  }
  const std::string_view colours = groupStarting(rtf, "{\\colortbl");
  out.colourGroup = colours;
  if (!colours.empty()) {
    Tokens t(colours.substr(1, colours.size() - 2));
    std::array<int, 3> c{0, 0, 0};
    while (!t.done()) {
      const Token k = t.next();
      if (k.kind == Token::Word && k.hasParam) {
        if (k.word == "red") c[0] = static_cast<int>(k.param);
        if (k.word == "green") c[1] = static_cast<int>(k.param);
        if (k.word == "blue") c[2] = static_cast<int>(k.param);
      } else if (k.kind == Token::Char && k.text == ";") {
        // Each ";" completes an entry. In {\colortbl;\red255\green0\blue0;} the first gives index
        // 0 as 0,0,0 and the second index 1 as 255,0,0; the reset keeps one entry's values out of
        // the next.
        out.colours.push_back(c);
        c = {0, 0, 0};
      }
    }
  }
  return out;
}

std::string RewriteTableFragment(std::string_view rtf, const RtfTables& target) {
  const std::size_t p0 = rtf.find("\\trowd");
  // The last brace closes the source document. The cut stops before it, and a new one is added to
  // match the new header.
  const std::size_t end = rtf.rfind('}');
  if (p0 == std::string_view::npos || end == std::string_view::npos || end < p0) return {};
  const Maps m = mapsOnto(ReadRtfTables(rtf), target);
  return header(target) + rewrite(rtf.substr(p0, end - p0), m) + "}";
}

std::string RewritePictureFragment(std::string_view rtf, const RtfTables& target) {
  // The \shppict group is preferred and a bare \pict is the fallback, so one picture is taken even
  // when the text holds it in both forms.
  std::size_t at = rtf.find("{\\*\\shppict");
  if (at == std::string_view::npos) at = rtf.find("{\\pict");
  if (at == std::string_view::npos) return {};
  const Maps m = mapsOnto(ReadRtfTables(rtf), target);
  return header(target) + "\\par " + rewrite(groupAt(rtf, at), m) + "\\par}";
}

}  // namespace docgen
