// Typed input and formula text of the spreadsheet layer.
#include "runtime/office/format_p.h"

#include <cctype>
#include <charconv>
#include <system_error>

namespace rt::office::detail {

namespace {

// Converts cell input, formulas, cell references and exported table pages between text forms, by
// left-to-right scans that share no state and call no server. interpretTypedInput sorts a text
// into plain text, number or formula, with plainNumber deciding what counts as a number. It hands
// a formula back as typed; formulaToApi does the conversion separately because relative references
// depend on the cell's row and column. References and numbers that don't fit the expected pattern
// are not errors here: they stay text, or give nullopt.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '$'; }

// Builds a normalized copy with "." as separator for from_chars, so "-0,5" is read as "-0.5". The
// whole trimmed text must match: "1,234" gives 1.234, while "1,234.5" stops at the second
// separator and is refused.
std::optional<double> plainNumber(std::string_view t) {
  size_t b = 0, e = t.size();
  while (b < e && t[b] == ' ') ++b;
  while (e > b && t[e - 1] == ' ') --e;
  t = t.substr(b, e - b);
  if (t.empty()) return std::nullopt;
  std::string s;
  size_t i = 0;
  if (t[i] == '+' || t[i] == '-') s += t[i++];
  size_t digits = 0;
  while (i < t.size() && isDigit(t[i])) s += t[i++], ++digits;
  if (i < t.size() && (t[i] == '.' || t[i] == ',')) {
    s += '.';
    ++i;
    while (i < t.size() && isDigit(t[i])) s += t[i++], ++digits;
  }
  // Digits on both sides of the separator are counted together, so "5." and ",5" pass but "-" and
  // "." do not.
  if (digits == 0) return std::nullopt;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    s += 'e';
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) s += t[i++];
    size_t expDigits = 0;
    while (i < t.size() && isDigit(t[i])) s += t[i++], ++expDigits;
    if (expDigits == 0) return std::nullopt;
  }
  if (i != t.size()) return std::nullopt;
  double v = 0;
  // from_chars accepts a leading minus but no plus, so the plus is skipped.
  const char* first = s.data() + (s[0] == '+' ? 1 : 0);
  auto [p, ec] = std::from_chars(first, s.data() + s.size(), v);
  // A value out of double's range, such as "1e999", gives nullopt and so stays text.
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// One part of an R1C1 reference after "R" or "C": "[n]" relative, "n"
// absolute, nothing for the current row or column.
struct Part {
  enum Kind { None, Relative, Absolute } kind = None;
  int value = 0;
};

// Moves i past the part only on success. A missing part also succeeds, as None with value 0; only
// a malformed bracket returns false.
bool parsePart(std::string_view f, size_t& i, Part& part) {
  if (i < f.size() && f[i] == '[') {
    size_t j = i + 1;
    bool neg = false;
    if (j < f.size() && (f[j] == '-' || f[j] == '+')) neg = f[j++] == '-';
    int v = 0;
    size_t d = j;
    while (j < f.size() && isDigit(f[j])) v = v * 10 + (f[j++] - '0');
    if (j == d || j >= f.size() || f[j] != ']') return false;
    part = {Part::Relative, neg ? -v : v};
    i = j + 1;
    return true;
  }
  if (i < f.size() && isDigit(f[i])) {
    int v = 0;
    while (i < f.size() && isDigit(f[i])) v = v * 10 + (f[i++] - '0');
    part = {Part::Absolute, v};
    return true;
  }
  part = {};
  return true;
}

}  // namespace

TypedInput interpretTypedInput(std::string_view text) {
  TypedInput r;
  // Tested first, so that "'=A1" and "'12" remain text.
  if (!text.empty() && text[0] == '\'') {
    r.text = std::string(text.substr(1));
    return r;
  }
  // A lone "=" is not a formula and ends up as text.
  if (text.size() > 1 && text[0] == '=') {
    r.kind = TypedInput::Formula;
    r.text = std::string(text);
    return r;
  }
  if (auto n = plainNumber(text)) {
    r.kind = TypedInput::Number;
    r.number = *n;
    return r;
  }
  r.text = std::string(text);
  return r;
}

std::string columnName(int column) {
  std::string s;
  while (column > 0) {
    // There is no zero digit, hence the minus one: 28 gives B, then 27 / 26 = 1 gives A, so "AB";
    // 26 gives "Z" and stops.
    int m = (column - 1) % 26;
    s.insert(s.begin(), static_cast<char>('A' + m));
    column = (column - 1) / 26;
  }
  return s;
}

std::string formulaToApi(std::string_view f, int row, int column) {
  std::string out;
  out.reserve(f.size() + 8);
  size_t i = 0;
  while (i < f.size()) {
    char c = f[i];
    if (c == '"') {
      size_t j = f.find('"', i + 1);
      // An unclosed quote takes the rest of the formula. A doubled quote inside a text needs no
      // special case: the second one opens a new quoted piece, copied likewise.
      if (j == std::string_view::npos) j = f.size() - 1;
      out.append(f.substr(i, j - i + 1));
      i = j + 1;
      continue;
    }
    if (c == ',') {
      out += ';';
      ++i;
      continue;
    }
    if ((c == 'R' || c == 'r') && (i == 0 || !isWordChar(f[i - 1]))) {
      size_t j = i + 1;
      Part rp, cp;
      if (parsePart(f, j, rp) && j < f.size() && (f[j] == 'C' || f[j] == 'c')) {
        ++j;
        // RC5 without a row part is left alone, since it is also the A1 name of column RC, row 5.
        // R[0]C5 is converted.
        if (parsePart(f, j, cp) && (j >= f.size() || (!isWordChar(f[j]) && f[j] != '(')) &&
            !(rp.kind == Part::None && cp.kind == Part::Absolute)) {
          // For the cell at row 5, column 3, R[-2]C1 gives row 3 and column 1, written "$A3".
          int r = rp.kind == Part::Absolute ? rp.value : row + rp.value;
          int col = cp.kind == Part::Absolute ? cp.value : column + cp.value;
          if (r >= 1 && col >= 1) {
            if (cp.kind == Part::Absolute) out += '$';
            out += columnName(col);
            if (rp.kind == Part::Absolute) out += '$';
            out += std::to_string(r);
          } else {
            out += "#REF!";
          }
          i = j;
          continue;
        }
      }
    }
    // Also reached when an R turns out not to start a reference: only that letter is copied, and
    // scanning resumes right after it.
    out += c;
    ++i;
  }
  return out;
}

std::optional<std::tuple<int, int, int, int>> parseA1Range(std::string_view ref) {
  auto cell = [](std::string_view s, int& r, int& c) {
    size_t i = 0;
    if (i < s.size() && s[i] == '$') ++i;
    c = 0;
    size_t b = i;
    while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i])))
      c = c * 26 + (std::toupper(static_cast<unsigned char>(s[i++])) - 'A' + 1);
    if (i == b || c > 16384) return false;
    if (i < s.size() && s[i] == '$') ++i;
    r = 0;
    b = i;
    while (i < s.size() && isDigit(s[i]) && r <= 1048576) r = r * 10 + (s[i++] - '0');
    // The digit loop stops once r passes the last row, which prevents overflow; leftover digits or
    // an r too large then fail here.
    return i != b && i == s.size() && r >= 1 && r <= 1048576;
  };
  int r1, c1, r2, c2;
  auto colon = ref.find(':');
  if (colon == std::string_view::npos) {
    if (!cell(ref, r1, c1)) return std::nullopt;
    return std::tuple{r1, c1, r1, c1};
  }
  if (!cell(ref.substr(0, colon), r1, c1) || !cell(ref.substr(colon + 1), r2, c2)) return std::nullopt;
  // Corners may come in either order: "C7:A1" gives 1, 1, 7, 3.
  return std::tuple{std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
}

std::string lighterTablePage(std::string_view page) {
  std::string out;
  out.reserve(page.size());
  static constexpr std::string_view kSides[] = {"border-top: ", "; border-bottom: ", "; border-left: ",
                                                "; border-right: "};
  size_t i = 0;
  bool inTag = false;  // only attributes change, never a cell's text
  while (i < page.size()) {
    // Jumps to the next character that can start an edit or switch inTag; everything between is
    // copied unchanged.
    const size_t at = page.find_first_of(" b<>", i);
    if (at == std::string_view::npos) break;
    out.append(page.substr(i, at - i));
    i = at;
    if (page[i] == '<' || page[i] == '>') {
      inTag = page[i] == '<';
      out.push_back(page[i++]);
      continue;
    }
    std::string_view rest = page.substr(i);
    if (!inTag) {
      out.push_back(page[i++]);
      continue;
    }
    if (rest.starts_with(" sdval=\"") || rest.starts_with(" sdnum=\"")) {
      // Both prefixes are 8 characters long, so the search starts just inside the opening quote.
      const size_t end = page.find('"', i + 8);
      if (end != std::string_view::npos) {
        i = end + 1;
        continue;
      }
    }
    if (rest.starts_with(kSides[0])) {
      // border-top: V; border-bottom: V; border-left: V; border-right: V
      const size_t valueAt = i + kSides[0].size();
      const size_t valueEnd = page.find_first_of(";\"", valueAt);
      if (valueEnd != std::string_view::npos) {
        const std::string_view value = page.substr(valueAt, valueEnd - valueAt);
        size_t j = valueEnd;
        bool same = true;
        for (int side = 1; side < 4 && same; ++side) {
          std::string_view tail = page.substr(j);
          same = tail.starts_with(kSides[side]) && tail.substr(kSides[side].size()).starts_with(value);
          if (same) {
            j += kSides[side].size() + value.size();
            // The value must end here too, otherwise "1px" would match the start of a longer
            // value.
            same = j == page.size() || page[j] == ';' || page[j] == '"';
          }
        }
        if (same) {
          out.append("border: ").append(value);
          // The ";" or quote after the last side is not consumed, so it is copied next.
          i = j;
          continue;
        }
      }
    }
    out.push_back(page[i++]);
  }
  if (i < page.size()) out.append(page.substr(i));
  return out;
}

}  // namespace rt::office::detail
