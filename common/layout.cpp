/*
 * Reads a text description of tables into layouts, which can then judge existing tables and supply
 * their first records. ParseLayouts feeds numbered lines to a Reader; it splits each into words
 * and adds fields, tests, merge rules or seed rows to the table opened last. A table is checked as
 * a whole when the next one starts or the text ends, and table names are compared once all are
 * read. Malformed input is thrown as LayoutError, to which the Reader adds file and line. Seed
 * rows stay text and are parsed again when records are built.
 */
#include "common/layout.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <set>

#include "common/storedtext.h"
#include "runtime/text/datetime.h"
#include "runtime/text/strings.h"

namespace common {

using rt::tables::FieldDef;
using rt::tables::FieldType;
using rt::tables::Format;
using rt::tables::Record;
using rt::tables::Value;
using rt::tables::ValueKind;

namespace {

struct Letter {
  char letter;
  FieldType type;
};

// Type letters as each format spells them; the first letter of a type is
// the one it is written with.
const Letter kDBaseLetters[] = {
    {'C', FieldType::String},    {'N', FieldType::Float},     {'F', FieldType::Float},   {'D', FieldType::Date},
    {'L', FieldType::Logical},   {'M', FieldType::Memo},      {'I', FieldType::Integer}, {'+', FieldType::AutoInc},
    {'Y', FieldType::Currency},  {'T', FieldType::Timestamp}, {'B', FieldType::Blob},    {'G', FieldType::Ole},
    {'P', FieldType::Graphic},
};
// The same letter can mean different types in the two formats: F is a number in dBase but
// formatted memo here, and G is Ole there but Graphic here. A letter is therefore looked up only
// together with its format.
const Letter kParadoxLetters[] = {
    {'A', FieldType::String},   {'N', FieldType::Float},     {'S', FieldType::SmallInt},  {'I', FieldType::Integer},
    {'D', FieldType::Date},     {'L', FieldType::Logical},   {'M', FieldType::Memo},      {'$', FieldType::Currency},
    {'#', FieldType::Bcd},      {'T', FieldType::Time},      {'@', FieldType::Timestamp}, {'+', FieldType::AutoInc},
    {'F', FieldType::FmtMemo},  {'B', FieldType::Blob},      {'G', FieldType::Graphic},   {'O', FieldType::Ole},
    {'Y', FieldType::Bytes},
};

// Succeeds only when the whole text is a number: "12a" stops early and fails, as do an empty text
// and a leading space or "+". The decimal point is "." whatever the locale. After a failure out
// may already be changed, so callers must not use it.
template <class N>
bool parseNumber(std::string_view s, N& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}

std::optional<FieldType> typeOfLetter(char letter, Format format) {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (format == Format::DBase) {
    for (const auto& l : kDBaseLetters)
      if (l.letter == letter) return l.type;
  } else {
    for (const auto& l : kParadoxLetters)
      if (l.letter == letter) return l.type;
  }
  return std::nullopt;
}

// HH:MM[:SS[.mmm]] in milliseconds; -1 when malformed.
int32_t parseTime(std::string_view s) {
  int h = 0, m = 0, sec = 0, ms = 0;
  const auto p1 = s.find(':');
  if (p1 == std::string_view::npos) return -1;
  const auto p2 = s.find(':', p1 + 1);
  if (!parseNumber(s.substr(0, p1), h) ||
      !parseNumber(s.substr(p1 + 1, p2 == std::string_view::npos ? std::string_view::npos : p2 - p1 - 1), m))
    return -1;
  if (p2 != std::string_view::npos) {
    std::string_view rest = s.substr(p2 + 1);
    const auto dot = rest.find('.');
    if (!parseNumber(rest.substr(0, dot), sec)) return -1;
    if (dot != std::string_view::npos) {
      // The fraction is padded and then cut to three digits, so ".5" means 500 ms and ".1239"
      // means 123 ms. Without the padding ".5" would be read as 5 ms.
      std::string frac(rest.substr(dot + 1));
      while (frac.size() < 3) frac += '0';
      if (!parseNumber(std::string_view(frac).substr(0, 3), ms)) return -1;
    }
  }
  if (h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59) return -1;
  // 01:02:03.5 gives ((1 * 60 + 2) * 60 + 3) * 1000 + 500 = 3723500.
  return ((h * 60 + m) * 60 + sec) * 1000 + ms;
}

std::optional<int32_t> parseDate(std::string_view s) {
  int y = 0, m = 0, d = 0;
  // The fixed width makes the cuts below valid; "2024-3-5" is refused because months and days need
  // two digits.
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  if (!parseNumber(s.substr(0, 4), y) || !parseNumber(s.substr(5, 2), m) || !parseNumber(s.substr(8, 2), d))
    return std::nullopt;
  return rt::text::encodeDate(y, m, d);
}

bool isText(FieldType t) { return t == FieldType::String || t == FieldType::Memo || t == FieldType::FmtMemo; }

// --- reading a layout file ---------------------------------------------------------

// The words of a line, quotes taken off; a '#' that begins a word outside
// quotes ends the line.
std::vector<std::string> words(std::string_view line, const std::string& where) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    // Only the start of a word is tested, so the Paradox type letter in "SUM:#:4" stays part of
    // the field instead of starting a comment.
    if (i >= line.size() || line[i] == '#') break;
    std::string word;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
      // A quote may open in the middle of a word, which lets a row hold spaces: NAME="a b" becomes
      // the single word NAME=a b. Inside quotes "" stands for one quote character, and the word
      // goes on after the closing quote until the next blank.
      if (line[i] != '"') {
        word += line[i++];
        continue;
      }
      ++i;
      for (;;) {
        if (i >= line.size()) throw LayoutError(where + ": a quote is not closed");
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            word += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        word += line[i++];
      }
    }
    out.push_back(std::move(word));
  }
  return out;
}

// A table's file name may begin with a digit ("2TP.DB").
bool isTableName(std::string_view s) {
  // Gets the name without its extension; an empty stem, as in ".DB", fails.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

// Keeps the table being read between calls of line(). Lines must come in file order, and finish()
// must be called last, since it checks the final table and moves the result out.
class Reader {
 public:
  explicit Reader(const std::string& file) : file_(file) {}

  void line(std::string_view text, int number) {
    where_ = file_ + ":" + std::to_string(number);
    const std::vector<std::string> w = words(text, where_);
    if (w.empty()) return;
    if (w[0] == "table") return table(w);
    // The handlers below use current_ without testing it, so this check has to come before them.
    if (!current_) fail("\"" + w[0] + "\" before the first table");
    if (w[0] == "test") return test(w);
    if (w[0] == "rebuild") {
      if (w.size() != 2 || w[1] != "always") fail("expected \"rebuild always\"");
      current_->rebuildAlways = true;
      return;
    }
    if (w[0] == "merge") return merge(w);
    if (w[0] == "row") return row(w);
    // Whatever is no keyword is taken for a field. A field always contains a colon, so one named
    // "row" or "test" is not mistaken for a keyword: its word is "row:C:5".
    field(w);
  }

  std::vector<Layout> finish() {
    close();
    return std::move(layouts_);
  }

 private:
  [[noreturn]] void fail(const std::string& what) const { throw LayoutError(where_ + ": " + what); }

  void table(const std::vector<std::string>& w) {
    // The previous table is checked before the new one is added. Adding may move the layouts in
    // memory, so a pointer kept across it could dangle; current_ is taken afresh afterwards.
    close();
    if (w.size() != 2) fail("expected \"table NAME.DB\" or \"table NAME.DBF\"");
    const auto format = FormatOfName(w[1]);
    const auto dot = w[1].rfind('.');
    if (!format || !isTableName(std::string_view(w[1]).substr(0, dot)))
      fail("\"" + w[1] + "\" is not a table name ending in .DB or .DBF");
    layouts_.emplace_back();
    current_ = &layouts_.back();
    current_->name = w[1];
    current_->format = *format;
    current_->source = where_;
  }

  void field(const std::vector<std::string>& w) {
    if (w[0].find(':') == std::string::npos) fail("cannot read \"" + w[0] + "\"");
    if (w.size() > 2 || (w.size() == 2 && w[1] != "plain")) fail("unexpected \"" + w.back() + "\" after the field");
    FieldDef def;
    try {
      // ParseFieldSpec knows nothing of the file, so its error is caught and thrown again with the
      // position in front.
      def = ParseFieldSpec(w[0], current_->format);
    } catch (const LayoutError& e) {
      fail(e.what());
    }
    if (current_->field(def.name)) fail("field " + def.name + " given twice");
    LayoutField f{def.name, def.type, def.size, def.decimals, w.size() == 2};
    if (f.plain && !isText(f.type)) fail("only a text field can be plain");
    current_->fields.push_back(std::move(f));
  }

  // Looks only at the fields read so far, so a field must be declared above the test, merge and
  // row lines that name it.
  const LayoutField& known(const std::string& name) const {
    const LayoutField* f = current_->field(name);
    if (!f) fail("no field " + name + " in " + current_->name);
    return *f;
  }

  void test(const std::vector<std::string>& w) {
    if (w.size() < 2) fail("a test names a field");
    for (std::size_t i = 1; i < w.size(); ++i) {
      const auto parts = rt::text::split(w[i], ':');
      if (parts.size() > 3 || parts[0].empty()) fail("expected \"test FIELD[:TYPE[:SIZE]]\"");
      LayoutTest t;
      t.field = parts[0];
      const LayoutField& f = known(t.field);
      if (parts.size() > 1) {
        // The condition also assigns: t.type is set here when the letter is known. It stays unset
        // when the test gives no type, and then passes() accepts any type.
        if (parts[1].size() != 1 || !(t.type = typeOfLetter(parts[1][0], current_->format)))
          fail("unknown type " + parts[1]);
        // A table created from this layout would fail such a test and count as outdated again. The
        // size check below guards against the same thing.
        if (*t.type != f.type) fail("the test of " + t.field + " names another type than the field has");
      }
      if (parts.size() > 2) {
        if (!parseNumber(parts[2], t.minSize)) fail("size is not a number");
        if (f.size < t.minSize) fail("the test of " + t.field + " asks more than the field's size");
      }
      current_->tests.push_back(std::move(t));
    }
  }

  // Words before "keep" become merge keys and words after it keep fields: "merge CODE keep NAME"
  // puts CODE in mergeKeys and NAME in keepFields. "all" may stand anywhere. A bare "merge" is
  // valid and still counts as declared.
  void merge(const std::vector<std::string>& w) {
    if (current_->mergeDeclared) fail("merge given twice");
    current_->mergeDeclared = true;
    bool keep = false;
    for (std::size_t i = 1; i < w.size(); ++i) {
      if (w[i] == "all") {
        if (current_->mergeAll) fail("all given twice");
        current_->mergeAll = true;
        continue;
      }
      if (w[i] == "keep") {
        if (keep) fail("keep given twice");
        keep = true;
        continue;
      }
      known(w[i]);
      (keep ? current_->keepFields : current_->mergeKeys).push_back(w[i]);
    }
  }

  void row(const std::vector<std::string>& w) {
    std::vector<std::pair<std::string, std::string>> values;
    for (std::size_t i = 1; i < w.size(); ++i) {
      // The first "=" ends the name, so the value itself may contain more of them.
      const auto eq = w[i].find('=');
      if (eq == std::string::npos || eq == 0) fail("expected FIELD=VALUE, not \"" + w[i] + "\"");
      const std::string name = w[i].substr(0, eq);
      const LayoutField& f = known(name);
      for (const auto& [n, v] : values)
        if (rt::text::equalsNoCase(n, name)) fail("field " + name + " given twice in the row");
      std::string text = w[i].substr(eq + 1);
      Value v;
      try {
        // Parsed here only to report a bad value with its line. The text is what gets kept, and
        // seedRecords() parses it again.
        v = ParseValue(text, f.def());
      } catch (const LayoutError& e) {
        fail(e.what());
      }
      if (v.kind() == ValueKind::String && f.type == FieldType::String) {
        // The length is measured on the text as it will be stored, since encoding can change it,
        // and in characters rather than bytes. Memos have no such limit, and an empty value is
        // null and skips the check.
        const std::string kept = f.plain ? v.asString() : EncodeStoredText(v.asString());
        if (rt::text::utf8Length(kept) > static_cast<std::size_t>(f.size))
          fail("the value of " + name + " is longer than its " + std::to_string(f.size) + " characters");
      }
      values.emplace_back(f.name, std::move(text));
    }
    current_->seeds.push_back(std::move(values));
  }

  // Checks of the whole table once its lines are read.
  void close() {
    // Nothing is open before the first table, or at the end of a text without tables.
    if (!current_) return;
    // Errors point to the line that opened the table, because where_ has already moved on to a
    // later one.
    const std::string at = current_->source;
    if (current_->fields.empty()) throw LayoutError(at + ": " + current_->name + " has no fields");
    // A table with tests or "rebuild always" can be found outdated while it holds data, so the
    // layout must say how that data is merged.
    if ((!current_->tests.empty() || current_->rebuildAlways) && !current_->mergeDeclared)
      throw LayoutError(at + ": " + current_->name + " is rebuilt keeping data and needs a merge line");
    current_ = nullptr;
  }

  std::string file_;
  std::string where_;
  std::vector<Layout> layouts_;
  Layout* current_ = nullptr;
};

}  // namespace

// The first field with a matching name decides, ignoring case. A missing field fails the test, so
// adding a field to a layout together with a test for it marks older tables as outdated.
bool LayoutTest::passes(const std::vector<FieldDef>& existing) const {
  for (const auto& f : existing) {
    if (!rt::text::equalsNoCase(f.name, field)) continue;
    if (type && f.type != *type) return false;
    return f.size >= minSize;
  }
  return false;
}

std::vector<FieldDef> Layout::fieldDefs() const {
  std::vector<FieldDef> out;
  out.reserve(fields.size());
  for (const auto& f : fields) out.push_back(f.def());
  return out;
}

const LayoutField* Layout::field(std::string_view n) const {
  for (const auto& f : fields)
    if (rt::text::equalsNoCase(f.name, n)) return &f;
  return nullptr;
}

// False for an unknown name as well as for plain and non-text fields, so callers need not check
// the name first.
bool Layout::stored(std::string_view n) const {
  const LayoutField* f = field(n);
  return f && isText(f->type) && !f->plain;
}

// One failing test is enough. A layout with neither tests nor rebuildAlways never reports a table
// as outdated.
bool Layout::outdated(const std::vector<FieldDef>& existing) const {
  if (rebuildAlways) return true;
  for (const auto& t : tests)
    if (!t.passes(existing)) return true;
  return false;
}

std::vector<Record> Layout::seedRecords() const {
  std::vector<Record> out;
  for (const auto& seed : seeds) {
    // One value per field in layout order, whatever order the row used; fields the row leaves out
    // keep the default value.
    Record r(fields.size());
    for (const auto& [name, text] : seed) {
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!rt::text::equalsNoCase(fields[i].name, name)) continue;
        Value v = ParseValue(text, fields[i].def());
        // An empty cell parses to null even in a text field, so the kind is tested before the text
        // is taken and encoded.
        if (v.kind() == ValueKind::String && stored(name)) v = Value::string(EncodeStoredText(v.asString()));
        r[i] = std::move(v);
      }
    }
    out.push_back(std::move(r));
  }
  return out;
}

std::vector<Layout> ParseLayouts(std::string_view text, const std::string& file) {
  Reader reader(file);
  int number = 0;
  std::size_t start = 0;
  // With "<=" a last line without a newline is read, and a text ending in a newline yields one
  // more empty line, which the Reader skips. The loop ends because start becomes text.size() + 1
  // after the last line.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    reader.line(text.substr(start, end - start), ++number);
    start = end + 1;
  }
  auto layouts = reader.finish();
  CheckUniqueNames(layouts);
  return layouts;
}

void CheckUniqueNames(const std::vector<Layout>& layouts) {
  std::set<std::string> seen;
  // Names are compared in upper case with their extension: "a.db" and "A.DB" clash, while "A.DB"
  // and "A.DBF" may stand together.
  for (const auto& l : layouts)
    if (!seen.insert(rt::text::toUpper(l.name)).second)
      throw LayoutError(l.source + ": table " + l.name + " is declared twice");
}

// "QTY:N:12:3" gives the name QTY, type Float, size 12 and 3 decimals. The type letter is read in
// the given format, so the same text can yield another type in the other one.
FieldDef ParseFieldSpec(std::string_view spec, Format format) {
  const std::string item(spec);
  const auto parts = rt::text::split(item, ':');
  if (parts.size() < 2 || parts.size() > 4 || parts[0].empty() || parts[1].size() != 1)
    throw LayoutError("bad field \"" + item + "\": expected NAME:TYPE[:SIZE[:DEC]]");
  FieldDef f;
  f.name = parts[0];
  const auto type = typeOfLetter(parts[1][0], format);
  if (!type) throw LayoutError("bad field \"" + item + "\": unknown type " + parts[1]);
  f.type = *type;
  if (parts.size() > 2 && !parseNumber(parts[2], f.size))
    throw LayoutError("bad field \"" + item + "\": size is not a number");
  if (parts.size() > 3 && !parseNumber(parts[3], f.decimals))
    throw LayoutError("bad field \"" + item + "\": decimals is not a number");
  // Defaults apply only when the size part is absent: a dBase number gets 10 and a Paradox memo
  // 240, while a string has no default and is refused. A size that is written out is taken as it
  // stands, even 0.
  if (parts.size() < 3) {
    if (f.type == FieldType::String) throw LayoutError("bad field \"" + item + "\": a size is needed");
    if (f.type == FieldType::Float && format == Format::DBase) f.size = 10;
    if (f.type == FieldType::Memo && format == Format::Paradox) f.size = 240;
  }
  return f;
}

char TypeLetter(FieldType type, Format format) {
  if (format == Format::DBase) {
    for (const auto& l : kDBaseLetters)
      if (l.type == type) return l.letter;
  } else {
    for (const auto& l : kParadoxLetters)
      if (l.type == type) return l.letter;
  }
  // Reached for a type the format has no letter for, such as SmallInt in dBase.
  return '?';
}

std::optional<Format> FormatOfName(std::string_view fileName) {
  // The last dot counts, so "A.DB.BAK" is no table, and the extension matches in either case.
  const auto dot = fileName.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string ext = rt::text::toUpper(fileName.substr(dot));
  if (ext == ".DB") return Format::Paradox;
  if (ext == ".DBF") return Format::DBase;
  return std::nullopt;
}

Value ParseValue(const std::string& cell, const FieldDef& f) {
  // An empty cell is null for every type, so a text field cannot be given an empty string that
  // differs from null.
  if (cell.empty()) return Value::null();
  auto bad = [&]() -> Value {
    throw LayoutError("field " + f.name + ": cannot read \"" + cell + "\" as " +
                      rt::tables::fieldTypeName(f.type, Format::Paradox));
  };
  switch (rt::tables::valueKindOf(f.type)) {
    case ValueKind::String: return Value::string(cell);
    case ValueKind::Float: {
      double d = 0;
      if (!parseNumber(cell, d)) return bad();
      return Value::real(d);
    }
    case ValueKind::Integer: {
      int64_t i = 0;
      if (!parseNumber(cell, i)) return bad();
      return Value::integer(i);
    }
    case ValueKind::Logical:
      if (cell == "T" || cell == "t") return Value::logical(true);
      if (cell == "F" || cell == "f") return Value::logical(false);
      return bad();
    case ValueKind::Date: {
      const auto s = parseDate(cell);
      if (!s) return bad();
      return Value::date(*s);
    }
    case ValueKind::Time: {
      const int32_t ms = parseTime(cell);
      if (ms < 0) return bad();
      return Value::time(ms);
    }
    case ValueKind::DateTime: {
      // A cell shorter than ten characters is cut to what it has and then refused by parseDate.
      // The time is optional: "2024-01-01" alone is accepted, and "2024-01-01 12:00" adds the
      // fraction for 43200000 ms.
      const auto s = parseDate(std::string_view(cell).substr(0, 10));
      if (!s) return bad();
      double days = *s;
      if (cell.size() > 10) {
        if (cell[10] != ' ' && cell[10] != 'T') return bad();
        const int32_t ms = parseTime(std::string_view(cell).substr(11));
        if (ms < 0) return bad();
        days += rt::text::timeToFraction(ms);
      }
      return Value::dateTime(days);
    }
    case ValueKind::Bytes: {
      // Two hex digits make one byte, so "0AFF" gives the bytes 10 and 255. An odd length is
      // refused first, which also keeps the reads of i + 2 inside the cell.
      if (cell.size() % 2) return bad();
      std::string out;
      for (std::size_t i = 0; i < cell.size(); i += 2) {
        int b = 0;
        auto r = std::from_chars(cell.data() + i, cell.data() + i + 2, b, 16);
        // The end pointer must be checked too: "1G" parses as 1 without an error but stops after
        // one digit.
        if (r.ec != std::errc() || r.ptr != cell.data() + i + 2) return bad();
        out += static_cast<char>(b);
      }
      return Value::bytes(out);
    }
    case ValueKind::Null: break;
  }
  return bad();
}

}  // namespace common
