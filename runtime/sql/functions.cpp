/*
 * Scalar functions that SQLite calls back while a statement runs, registered per connection by
 * registerFunctions. Each callback reads its arguments as SQLite values, works on UTF-8 text or
 * serial day numbers, and sets one result or an error that fails the statement. LIKE matching,
 * date parsing and number formatting sit in plain functions that need no SQLite context, so other
 * code can call them too. No state is kept between calls, which the deterministic flag at
 * registration relies on.
 */
#include "runtime/sql/functions.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "runtime/text/codepage.h"
#include "runtime/text/datetime.h"
#include "runtime/text/strings.h"

namespace rt::sql::detail {

namespace {

// nextCodePoint moves i past the character it reads, so the loop has no increment of its own.
std::u32string codePoints(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) out += text::nextCodePoint(s, i);
  return out;
}

// Pattern items: a character, '_' (any one) or '%' (any run).
constexpr char32_t kAnyOne = 0xFFFFFFFE;
// Both markers lie above U+10FFFF, the last Unicode code point, so an escaped '%' or '_' kept as a
// plain character cannot be confused with a wildcard.
constexpr char32_t kAnyRun = 0xFFFFFFFF;

// Wildcard matching with backtracking to the last '%' only: time O(n*m).
bool likeItems(const std::u32string& p, const std::u32string& t) {
  // starP is the last '%' met and starT the text position where its run currently ends. With "%ab"
  // on "aab", 'b' fails against the second 'a', so the run grows to one character and matching
  // resumes at pi = 1, ti = 1, where "ab" fits.
  size_t pi = 0, ti = 0, starP = std::u32string::npos, starT = 0;
  while (ti < t.size()) {
    if (pi < p.size() && p[pi] == kAnyRun) {
      starP = pi++;
      starT = ti;
    } else if (pi < p.size() && (p[pi] == kAnyOne || p[pi] == t[ti])) {
      ++pi;
      ++ti;
    } else if (starP != std::u32string::npos) {
      pi = starP + 1;
      ti = ++starT;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == kAnyRun) ++pi;
  return pi == p.size();
}

// The view points into memory owned by the SQLite value, so copy it if it must outlast the
// callback. The text is fetched before the byte count, so that the count is that of the UTF-8
// form.
std::string_view textArg(sqlite3_value* v) {
  const unsigned char* p = sqlite3_value_text(v);
  return p ? std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_value_bytes(v)))
           : std::string_view();
}

// A number as text the way the dialect writes it (1 rather than 1.0).
std::string argText(sqlite3_value* v) {
  if (sqlite3_value_type(v) == SQLITE_FLOAT) return castNumberText(sqlite3_value_double(v));
  return std::string(textArg(v));
}

void resultText(sqlite3_context* ctx, const std::string& s) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, since callers pass strings that die on return.
  sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void fnUpper(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  resultText(ctx, text::toUpper(argText(argv[0])));
}

void fnLower(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  resultText(ctx, text::toLower(argText(argv[0])));
}

// like(pattern, text [, escape]): "text LIKE pattern".
void fnLike(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  // An empty value matches no pattern (false, not unknown: conditions are
  // two-valued).
  for (int i = 0; i < argc; ++i)
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return sqlite3_result_int(ctx, 0);
  // Zero means that no escape character is in force.
  char32_t esc = 0;
  if (argc == 3) {
    std::u32string e = codePoints(textArg(argv[2]));
    if (e.size() != 1) return sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
    esc = e[0];
  }
  std::string pattern = argText(argv[0]);
  std::string text = argText(argv[1]);
  sqlite3_result_int(ctx, likeMatch(pattern, text, esc) ? 1 : 0);
}

void fnChar(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_value* v = argv[0];
  std::string s;
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return sqlite3_result_null(ctx);
    case SQLITE_INTEGER: s = std::to_string(sqlite3_value_int64(v)); break;
    case SQLITE_FLOAT: s = castNumberText(sqlite3_value_double(v)); break;
    default: s = std::string(textArg(v));
  }
  // The length counts characters, not bytes, and whole UTF-8 sequences are copied, so a Cyrillic
  // letter is never cut in half. Zero or less gives an empty text.
  int n = sqlite3_value_int(argv[1]);
  std::string out;
  int count = 0;
  for (size_t i = 0; i < s.size() && count < n; ++count) {
    size_t start = i;
    text::nextCodePoint(s, i);
    out.append(s, start, i - start);
  }
  resultText(ctx, out);
}

// rt_text(x): an operand of ||; a float as CAST to CHAR writes it.
void fnText(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // Everything but a float passes through unchanged, so a null operand stays null.
  if (sqlite3_value_type(argv[0]) != SQLITE_FLOAT) return sqlite3_result_value(ctx, argv[0]);
  resultText(ctx, castNumberText(sqlite3_value_double(argv[0])));
}

void fnDate(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_value* v = argv[0];
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return sqlite3_result_null(ctx);
    case SQLITE_INTEGER: return sqlite3_result_int64(ctx, sqlite3_value_int64(v));
    // Rounds down rather than towards zero, so a fraction of a day falls on the day it belongs to:
    // -1.5 gives -2.
    case SQLITE_FLOAT: return sqlite3_result_int64(ctx, static_cast<int64_t>(std::floor(sqlite3_value_double(v))));
    default: break;
  }
  std::string s(textArg(v));
  auto d = parseDateText(s);
  if (!d) {
    std::string msg = "Cannot convert '" + s + "' to a date";
    return sqlite3_result_error(ctx, msg.c_str(), -1);
  }
  sqlite3_result_int64(ctx, *d);
}

void fnExtract(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_value* v = argv[1];
  int64_t serial = 0;
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return sqlite3_result_null(ctx);
    case SQLITE_INTEGER: serial = sqlite3_value_int64(v); break;
    case SQLITE_FLOAT: serial = static_cast<int64_t>(std::floor(sqlite3_value_double(v))); break;
    default: {
      std::string s(textArg(v));
      auto d = parseDateText(s);
      if (!d) {
        std::string msg = "Cannot convert '" + s + "' to a date";
        return sqlite3_result_error(ctx, msg.c_str(), -1);
      }
      serial = *d;
    }
  }
  text::YMD ymd = text::decodeDate(static_cast<int32_t>(serial));
  std::string part(textArg(argv[0]));
  // The part's name is compared exactly, in capitals; whatever is neither YEAR nor MONTH gives the
  // day.
  sqlite3_result_int(ctx, part == "YEAR" ? ymd.year : part == "MONTH" ? ymd.month : ymd.day);
}

}  // namespace

bool likeMatch(std::string_view pattern, std::string_view text, char32_t escape) {
  std::u32string p = codePoints(pattern), items;
  for (size_t i = 0; i < p.size(); ++i) {
    // With '!' as escape, "10!%" becomes 1, 0 and a literal '%'. An escape character at the very
    // end has nothing to protect and is treated like any other pattern character.
    if (escape && p[i] == escape && i + 1 < p.size()) items += p[++i];
    else if (p[i] == '%') items += kAnyRun;
    else if (p[i] == '_') items += kAnyOne;
    else items += p[i];
  }
  return likeItems(items, codePoints(text));
}

std::optional<int32_t> parseDateText(std::string_view s) {
  int a = 0, b = 0, c = 0;
  char tail = 0;
  std::string str(s);
  // For an all-blank text find_last_not_of gives npos, and adding 1 wraps to 0, leaving an empty
  // string that no format matches.
  auto trimmed = str.substr(0, str.find_last_not_of(' ') + 1);
  // The trailing %c detects leftovers: "31.12.2024" fills three fields and is accepted, while
  // "31.12.2024x" fills four and is refused.
  if (std::sscanf(trimmed.c_str(), "%d.%d.%d%c", &a, &b, &c, &tail) == 3) return text::encodeDate(c, b, a);
  if (std::sscanf(trimmed.c_str(), "%d/%d/%d%c", &a, &b, &c, &tail) == 3) return text::encodeDate(c, a, b);
  if (std::sscanf(trimmed.c_str(), "%d-%d-%d%c", &a, &b, &c, &tail) == 3) return text::encodeDate(a, b, c);
  return std::nullopt;
}

std::string castNumberText(double d) {
  // Whole numbers below 1E15 are exact in a double and fit the buffer easily. From there on %.15g
  // takes over, so 1E15 itself becomes "1e+15".
  if (std::isfinite(d) && std::fabs(d) < 1e15 && d == std::floor(d)) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", d);
    return buf;
  }
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", d);
  return buf;
}

void registerFunctions(sqlite3* db) {
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  sqlite3_create_function(db, "upper", 1, flags, nullptr, fnUpper, nullptr, nullptr);
  sqlite3_create_function(db, "lower", 1, flags, nullptr, fnLower, nullptr, nullptr);
  // Replaces SQLite's built-in like(), which the LIKE operator calls and which ignores the case of
  // ASCII letters. SQLite tells overloads apart by argument count, so the form with ESCAPE needs
  // its own registration.
  sqlite3_create_function(db, "like", 2, flags, nullptr, fnLike, nullptr, nullptr);
  sqlite3_create_function(db, "like", 3, flags, nullptr, fnLike, nullptr, nullptr);
  sqlite3_create_function(db, "rt_char", 2, flags, nullptr, fnChar, nullptr, nullptr);
  sqlite3_create_function(db, "rt_text", 1, flags, nullptr, fnText, nullptr, nullptr);
  sqlite3_create_function(db, "rt_date", 1, flags, nullptr, fnDate, nullptr, nullptr);
  sqlite3_create_function(db, "rt_extract", 2, flags, nullptr, fnExtract, nullptr, nullptr);
}

}  // namespace rt::sql::detail
