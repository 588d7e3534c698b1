/*
 * Opens, creates, copies and deletes Paradox and dBase tables, and holds the value conversion and
 * staged-write rules shared by both formats. Table's static functions choose the format from the
 * file extension or, where that says nothing, from the header bytes, and hand over to the
 * format-specific open and create functions. Copying and deleting treat a table as a family of
 * files with one base name, gathered by a directory scan. In the detail namespace, coerce fits a
 * value to its field type before storage, TableBase guards unreadable fields and text encoding,
 * and StagedWrites fixes the order in which changes are applied. The default code pages are
 * process-wide state that create falls back on when its options name none.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>

#include "runtime/tables/engine.h"
#include "runtime/text/datetime.h"
#include "runtime/text/strings.h"

namespace rt::tables {

using namespace detail;

// Maps many storage types onto the few value kinds that coerce works with. The switch has no
// default label, so a compiler can warn when a new FieldType is left out; a number outside the
// enum falls through to Null.
ValueKind valueKindOf(FieldType t) {
  switch (t) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::FmtMemo: return ValueKind::String;
    case FieldType::Blob:
    case FieldType::Graphic:
    case FieldType::Ole:
    case FieldType::Bytes: return ValueKind::Bytes;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Bcd: return ValueKind::Float;
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::AutoInc: return ValueKind::Integer;
    case FieldType::Logical: return ValueKind::Logical;
    case FieldType::Date: return ValueKind::Date;
    case FieldType::Time: return ValueKind::Time;
    case FieldType::Timestamp: return ValueKind::DateTime;
  }
  return ValueKind::Null;
}

// Returns string literals, so the caller has nothing to free. The format matters because the same
// storage type goes by different names: Ole is "OLE" in Paradox and "General" otherwise.
const char* fieldTypeName(FieldType t, Format f) {
  const bool px = f == Format::Paradox;
  switch (t) {
    case FieldType::String: return px ? "Alpha" : "Character";
    case FieldType::Memo: return "Memo";
    case FieldType::FmtMemo: return "Formatted memo";
    case FieldType::Blob: return px ? "Binary" : "Binary memo";
    case FieldType::Graphic: return px ? "Graphic" : "Picture";
    case FieldType::Ole: return px ? "OLE" : "General";
    case FieldType::Bytes: return "Bytes";
    case FieldType::Float: return px ? "Number" : "Numeric";
    case FieldType::Currency: return px ? "Money" : "Currency";
    case FieldType::Bcd: return "BCD";
    case FieldType::Integer: return px ? "Long integer" : "Integer";
    case FieldType::SmallInt: return "Short";
    case FieldType::AutoInc: return px ? "Autoincrement" : "Autoincrement";
    case FieldType::Logical: return "Logical";
    case FieldType::Date: return "Date";
    case FieldType::Time: return "Time";
    case FieldType::Timestamp: return "Timestamp";
  }
  return "?";
}

namespace {
// Process-wide defaults that start from the member values of DriverCodePages. Each is read and
// written atomically on its own; the two are not exchanged as one unit.
std::atomic<text::CodePage> gParadoxCodePage{DriverCodePages{}.paradox};
std::atomic<text::CodePage> gDBaseCodePage{DriverCodePages{}.dbase};
}  // namespace

void setDriverCodePages(const DriverCodePages& cps) {
  gParadoxCodePage = cps.paradox;
  gDBaseCodePage = cps.dbase;
}

DriverCodePages driverCodePages() { return {gParadoxCodePage.load(), gDBaseCodePage.load()}; }

// Finds a code page from fragments of a driver name, ignoring ASCII case. The order of the tests
// counts, since the first match wins. An empty or unrecognised name gives nullopt, leaving the
// choice to the caller.
std::optional<text::CodePage> codePageOfDriver(std::string_view driver) {
  std::string d = lowerAscii(driver);
  if (d.empty()) return std::nullopt;
  if (d.find("866") != std::string::npos) return text::CodePage::CP866;
  if (d.find("1251") != std::string::npos || d.find("cyr") != std::string::npos) return text::CodePage::CP1251;
  // Has to come before the general "win" test: "DBWINWE0" contains both "dbwinwe" and "win", and
  // would otherwise come out as CP1251.
  if (d.find("1252") != std::string::npos || d.find("dbwinwe") != std::string::npos ||
      d.find("ancii") != std::string::npos)
    return text::CodePage::CP1252;
  // ANSI drivers without a code page of their own ("DBWINUS0", "ascii")
  // pass the bytes of the machine's ANSI code page: cp1251 on the targets.
  if (d.find("win") != std::string::npos || d == "ascii") return text::CodePage::CP1251;
  return std::nullopt;
}

namespace detail {

text::CodePage driverCodePage(Format f) { return f == Format::Paradox ? gParadoxCodePage.load() : gDBaseCodePage.load(); }

// Returns the position of the first match, or -1. The cheaper comparison runs over all fields
// first, so a match there wins even over an earlier field that only the text-aware comparison
// would accept.
int TableBase::fieldIndex(const std::string& name) const {
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (equalsNoCase(fields_[i].name, name)) return static_cast<int>(i);
  // Names with Cyrillic letters.
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (text::equalsNoCase(fields_[i].name, name)) return static_cast<int>(i);
  return -1;
}

// Compares only the number of values with the number of fields; fitting each value to its field
// type is the work of coerce.
void TableBase::checkRecord(const Record& r) const {
  if (r.size() != fields_.size())
    fail("a record of " + std::to_string(r.size()) + " values for a table of " + std::to_string(fields_.size()) +
         " fields");
}

// One unreadable field makes the whole table read-only, whereas checkWanted lets reads through as
// long as they leave that field out.
void TableBase::checkFieldsWritable() const {
  for (std::size_t i = 0; i < unreadable_.size(); ++i)
    if (!unreadable_[i].empty()) fail("the table is read-only: " + unreadable_[i]);
}

// Fails only when the caller asks for an unreadable field, so the other columns of such a table
// can still be read.
void TableBase::checkWanted(const FieldSet& wanted) const {
  for (std::size_t i = 0; i < unreadable_.size(); ++i)
    if (!unreadable_[i].empty() && isWanted(wanted, i)) fail(unreadable_[i]);
}

// unreadable_ is indexed by field and grows on demand, so it may be shorter than fields_; a
// missing or empty entry means the field is readable. The reason passed in must therefore not be
// empty, or the mark has no effect.
void TableBase::noteUnreadable(std::size_t field, const std::string& why) {
  if (unreadable_.size() <= field) unreadable_.resize(field + 1);
  unreadable_[field] = why;
}

// Converts the whole text in one go and looks at single characters only after that has failed, to
// build the message. Text that does not fit is refused as a whole; no partly converted bytes are
// returned.
std::string TableBase::encodeField(const FieldDef& f, std::string_view utf8) const {
  const auto cp = codec_.systemCodePage();
  if (!cp) fail("field " + f.name + ": text is not written in " + codec_.description());
  std::size_t bad = 0;
  std::string bytes = text::fromUtf8BestFit(utf8, *cp, &bad);
  if (bad > 0) {
    // The characters themselves, each once, so the user can find them.
    std::string chars;
    // nextCodePoint moves i past one character, so start and i bound its UTF-8 bytes.
    for (std::size_t i = 0; i < utf8.size();) {
      const std::size_t start = i;
      text::nextCodePoint(utf8, i);
      const std::string_view one = utf8.substr(start, i - start);
      std::size_t unmapped = 0;
      text::fromUtf8BestFit(one, *cp, &unmapped);
      // chars is a space-separated list, and padding both sides with spaces makes the search match
      // whole entries. If a text holds the same unmappable character twice, the second finds
      // itself between spaces and is not added again.
      if (unmapped > 0 && (" " + chars + " ").find(" " + std::string(one) + " ") == std::string::npos)
        chars += (chars.empty() ? "" : " ") + std::string(one);
    }
    fail("field " + f.name + ": the text has characters that code page " + text::codePageName(*cp) +
         " cannot hold: " + chars);
  }
  return bytes;
}

// Only builds the message; raising the error is left to the caller. The shift by 20 turns the byte
// limit into whole megabytes.
std::string memoTooLarge(const std::string& field, int64_t bytes) {
  return "field " + field + ": a memo of " + std::to_string(bytes) + " bytes is more than a memo may hold (" +
         std::to_string(kMaxMemoBytes >> 20) + " MB); the memo file is damaged";
}

// Valid rows are 0 to start_ - 1, so a row appended in the same batch cannot be addressed here. An
// empty removed_ stands for no removals; once filled, it must have an entry for each row below
// start_.
void StagedWrites::checkIndex(int64_t index) const {
  checkOpen();
  if (index < 0 || index >= start_)
    fail(path_, "row " + std::to_string(index) + " out of range (" + std::to_string(start_) + " rows)");
  if (!removed_.empty() && removed_[static_cast<std::size_t>(index)]) fail(path_, "row " + std::to_string(index) + " was removed");
}

void StagedWrites::checkOpen() const {
  if (done_) fail(path_, "the writes were committed or abandoned");
}

// Gives updates first, then removals from the highest index down, then appends. Updates keep their
// staged order, so a later change to a row is applied after an earlier one, and they run while row
// numbers still mean what they meant at staging. The pointers refer into ops_, which must not
// change while the result is in use.
std::vector<const StagedOp*> StagedWrites::commitOrder() const {
  std::vector<const StagedOp*> order;
  order.reserve(ops_.size());
  for (const StagedOp& op : ops_)
    if (op.kind == StagedOp::Update) order.push_back(&op);
  const std::size_t firstRemoval = order.size();
  for (const StagedOp& op : ops_)
    if (op.kind == StagedOp::Remove) order.push_back(&op);
  // Sorts the removals only, leaving the updates in front alone. With rows 3 and 7 to remove, 7
  // goes first and 3 keeps its number; the other way round, row 7 would have become row 6.
  std::sort(order.begin() + static_cast<std::ptrdiff_t>(firstRemoval), order.end(),
            [](const StagedOp* a, const StagedOp* b) { return a->index > b->index; });
  for (const StagedOp& op : ops_)
    if (op.kind == StagedOp::Append) order.push_back(&op);
  return order;
}

// Also true when nothing is staged, because all_of accepts an empty range.
bool StagedWrites::onlyAppends() const {
  return std::all_of(ops_.begin(), ops_.end(), [](const StagedOp& op) { return op.kind == StagedOp::Append; });
}

// Gives the fewest digits that read back as the same double, with a point as the decimal separator
// whatever the locale. The test for zero also turns negative zero into "0" instead of "-0".
std::string shortestNumber(double d) {
  if (std::isnan(d)) return "NaN";
  if (d == 0) return "0";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, d);
  std::string s(buf, res.ptr);
  // to_chars may choose the exponent form; prefer plain digits while short.
  if (s.find('e') != std::string::npos && std::fabs(d) >= 1e-6 && std::fabs(d) < 1e21) {
    // For 1e20 the first call gives "1e+20" and this one "100000000000000000000". The limits on
    // the magnitude keep the plain form well inside the 64-byte buffer.
    res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    s.assign(buf, res.ptr);
  }
  return s;
}

namespace {

// Accepts a decimal comma as well as a point and needs the whole text to be a number. "1,5" gives
// 1.5, while "1,234.5" becomes "1.234.5", stops at the second point and is refused.
bool parseDouble(std::string_view s, double& out) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  if (s.empty()) return false;
  std::string t(s);
  for (char& c : t)
    if (c == ',') c = '.';
  const char* b = t.data();
  // from_chars does not accept a leading plus sign, so it is stepped over.
  if (*b == '+') ++b;
  auto res = std::from_chars(b, t.data() + t.size(), out);
  return res.ec == std::errc() && res.ptr == t.data() + t.size();
}

// Reads YYYY-MM-DD from the first ten characters and ignores what follows, which lets coerce use
// it for both plain dates and date-times. serial is set only on success.
bool parseIsoDate(std::string_view s, int32_t& serial) {
  int y = 0, m = 0, d = 0;
  if (s.size() >= 10 && s[4] == '-' && s[7] == '-') {
    auto r1 = std::from_chars(s.data(), s.data() + 4, y);
    auto r2 = std::from_chars(s.data() + 5, s.data() + 7, m);
    auto r3 = std::from_chars(s.data() + 8, s.data() + 10, d);
    if (r1.ec != std::errc() || r2.ec != std::errc() || r3.ec != std::errc()) return false;
    auto e = text::encodeDate(y, m, d);
    if (!e) return false;
    serial = *e;
    return true;
  }
  return false;
}

}  // namespace

// Returns the value in the kind its field needs, or fails with the field's name. Null passes for
// any field type, and a value already of the right kind is returned as it is, without a range
// check.
Value coerce(const std::string& path, const FieldDef& f, const Value& v) {
  if (v.isNull()) return v;
  const ValueKind want = valueKindOf(f.type);
  // Runs before the comparison of kinds, so empty text is stored as null even in a text field; the
  // same goes for empty bytes below.
  if (v.kind() == ValueKind::String && v.asString().empty()) return Value::null();
  if (v.kind() == ValueKind::Bytes && v.asBytes().empty()) return Value::null();
  if (v.kind() == want) return v;
  // The names are picked by the numeric value of ValueKind, so the list must stay in the order of
  // that enum. The declared return type lets the cases below write return bad(), although fail
  // leaves by raising the error.
  auto bad = [&]() -> Value {
    static const char* kinds[] = {"null", "text", "number", "integer", "logical", "date", "time", "date-time", "bytes"};
    fail(path, "field " + f.name + ": cannot store a " + kinds[static_cast<int>(v.kind())] + " value in a " +
                   fieldTypeName(f.type, Format::Paradox) + " field");
  };
  switch (want) {
    case ValueKind::String:
      switch (v.kind()) {
        case ValueKind::Float: return Value::string(shortestNumber(v.asFloat()));
        case ValueKind::Integer: return Value::string(std::to_string(v.asInteger()));
        case ValueKind::Bytes: return Value::string(v.asBytes());
        default: return bad();
      }
    case ValueKind::Bytes:
      if (v.kind() == ValueKind::String) return Value::bytes(v.asString());
      return bad();
    case ValueKind::Float:
      if (v.kind() == ValueKind::Integer) return Value::real(static_cast<double>(v.asInteger()));
      if (v.kind() == ValueKind::Logical) return Value::real(v.asLogical() ? 1 : 0);
      if (v.kind() == ValueKind::String) {
        double d = 0;
        if (parseDouble(v.asString(), d)) return Value::real(d);
      }
      return bad();
    case ValueKind::Integer:
      if (v.kind() == ValueKind::Float) {
        double d = v.asFloat();
        // Checked before llround, whose result is unspecified when it does not fit. The limit lies
        // just under the largest 64-bit integer, about 9.223e18. Halves round away from zero: 2.5
        // gives 3 and -2.5 gives -3.
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18) return bad();
        return Value::integer(std::llround(d));
      }
      if (v.kind() == ValueKind::Logical) return Value::integer(v.asLogical() ? 1 : 0);
      if (v.kind() == ValueKind::String) {
        double d = 0;
        // Text such as "nan" parses as a number but fails this comparison, since NaN is not less
        // than anything, and so ends in the error.
        if (parseDouble(v.asString(), d) && std::fabs(d) < 9.2e18) return Value::integer(std::llround(d));
      }
      return bad();
    case ValueKind::Logical:
      if (v.kind() == ValueKind::Integer) return Value::logical(v.asInteger() != 0);
      if (v.kind() == ValueKind::Float) return Value::logical(v.asFloat() != 0);
      if (v.kind() == ValueKind::String) {
        // Only these exact words count, in any letter case; the text is not trimmed, and "yes" is
        // refused.
        std::string s = lowerAscii(v.asString());
        if (s == "t" || s == "true" || s == "y" || s == "1") return Value::logical(true);
        if (s == "f" || s == "false" || s == "n" || s == "0") return Value::logical(false);
      }
      return bad();
    case ValueKind::Date:
      // floor rather than a plain cast, so that a negative day number with a fraction goes to the
      // earlier day: -1.5 gives -2, not -1.
      if (v.kind() == ValueKind::DateTime) return Value::date(static_cast<int32_t>(std::floor(v.asDateTime())));
      if (v.kind() == ValueKind::String) {
        int32_t s = 0;
        if (parseIsoDate(v.asString(), s)) return Value::date(s);
      }
      return bad();
    case ValueKind::Time:
      if (v.kind() == ValueKind::DateTime) return Value::time(text::fractionToTime(v.asDateTime()));
      // The integer is taken as milliseconds, the unit that the date-time case below also builds.
      if (v.kind() == ValueKind::Integer) return Value::time(static_cast<int32_t>(v.asInteger()));
      return bad();
    case ValueKind::DateTime:
      if (v.kind() == ValueKind::Date) return Value::dateTime(v.asDate());
      if (v.kind() == ValueKind::Float) return Value::dateTime(v.asFloat());
      if (v.kind() == ValueKind::String) {
        int32_t s = 0;
        const std::string& t = v.asString();
        if (parseIsoDate(t, s)) {
          double days = s;
          int hh = 0, mi = 0, ss = 0;
          // Sixteen characters are the shortest date with hours and minutes, and seconds are
          // optional because two parsed numbers suffice. "2024-05-17 10:30" adds 10 * 3600 + 30 *
          // 60 = 37800 seconds, passed on as 37800000 milliseconds. Without such a time part the
          // value is midnight of that day.
          if (t.size() >= 16 && (t[10] == ' ' || t[10] == 'T') &&
              std::sscanf(t.c_str() + 11, "%d:%d:%d", &hh, &mi, &ss) >= 2)
            days += text::timeToFraction((hh * 3600 + mi * 60 + ss) * 1000);
          return Value::dateTime(days);
        }
      }
      return bad();
    default: return bad();
  }
}

}  // namespace detail

namespace {

// Unknown means that the extension does not settle the format. sniff resolves it to one of the
// other two, while create refuses it.
enum class Kind { Paradox, DBase, Unknown };

Kind kindOf(const std::string& path) {
  std::string ext = extensionOf(path);
  if (ext == ".db") return Kind::Paradox;
  if (ext == ".dbf") return Kind::DBase;
  return Kind::Unknown;
}

// A known extension decides without reading the file. For other names the first six bytes are
// examined, and whatever does not look like Paradox counts as dBase, including a file that is too
// short or cannot be read.
Kind sniff(const std::string& path) {
  Kind k = kindOf(path);
  if (k != Kind::Unknown) return k;
  unsigned char b[6] = {};
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(b), sizeof b);
  if (in.gcount() < 6) return Kind::DBase;
  // A Paradox header: record size, header size, file type 0 or 2, block
  // size in kilobytes.
  if ((b[4] == 0 || b[4] == 2) && b[5] >= 1 && b[5] <= 32 && (le16(b + 2) % 0x800 == 0 || le16(b + 2) < 0x800))
    return Kind::Paradox;
  return Kind::DBase;
}

// dir is empty or ends in a slash, so dir plus a member name is a usable path. The members keep
// the spelling found on disk.
struct Family {
  std::string dir;
  std::string base;
  std::vector<std::string> members;  // file names in dir
};

// Expects the extension in lower case with its dot. Besides the fixed lists, Paradox index names
// are matched by pattern: ".x0a" and ".yg1" belong to the family, ".xyz" does not.
bool isFamilyExt(Kind k, const std::string& extLower) {
  if (k == Kind::Paradox) {
    static const char* exts[] = {".db", ".mb", ".px", ".val", ".tv", ".fam"};
    for (const char* e : exts)
      if (extLower == e) return true;
    // .Xnn .Ynn .XGn .YGn secondary indexes.
    if (extLower.size() == 4 && (extLower[1] == 'x' || extLower[1] == 'y')) {
      char a = extLower[2], b = extLower[3];
      bool digitOrHex = (std::isxdigit(static_cast<unsigned char>(a)) || a == 'g') &&
                        std::isxdigit(static_cast<unsigned char>(b));
      return digitOrHex;
    }
    return false;
  }
  static const char* exts[] = {".dbf", ".dbt", ".mdx", ".ndx", ".fpt", ".cdx"};
  for (const char* e : exts)
    if (extLower == e) return true;
  return false;
}

// Scans the directory instead of composing names, because companions may differ in letter case:
// ORDERS.DB also finds orders.mb. Names are compared up to the last dot. If the directory cannot
// be opened, the family comes back without members.
Family familyOf(const std::string& path, Kind k) {
  Family fam;
  auto slash = path.rfind('/');
  fam.dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  fam.base = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string wantBase = lowerAscii(fam.base);
  if (DIR* d = ::opendir(fam.dir.empty() ? "." : fam.dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      auto p = n.rfind('.');
      if (p == std::string::npos) continue;
      if (lowerAscii(n.substr(0, p)) != wantBase) continue;
      if (!isFamilyExt(k, lowerAscii(n.substr(p)))) continue;
      if (!fileExists(fam.dir + n)) continue;
      fam.members.push_back(n);
    }
    ::closedir(d);
  }
  return fam;
}

// Copies in 64 KB blocks until a read returns nothing. commit comes after the last write, so an
// error on the way leaves without reaching it.
void copyFile(const std::string& from, const std::string& to) {
  File src = File::open(from, false);
  Replacement out(to);
  std::vector<char> buf(1 << 16);
  int64_t off = 0;
  for (;;) {
    std::size_t n = src.readSome(off, buf.data(), buf.size());
    if (n == 0) break;
    out.file().write(off, buf.data(), n);
    off += static_cast<int64_t>(n);
  }
  out.commit();
}

}  // namespace

namespace detail {
// The main file is a family member too, so its extension must be in keepExts if it is to survive.
// Entries there have to be lower case with the dot, such as ".db", because that is the form they
// are compared with.
void removeCompanions(const std::string& path, Format f, const std::vector<std::string>& keepExts) {
  Family fam = familyOf(path, f == Format::Paradox ? Kind::Paradox : Kind::DBase);
  for (const auto& m : fam.members) {
    std::string ext = lowerAscii(m.substr(m.rfind('.')));
    if (std::find(keepExts.begin(), keepExts.end(), ext) != keepExts.end()) continue;
    std::string p = fam.dir + m;
    ::unlink(p.c_str());
  }
}
}  // namespace detail

std::unique_ptr<Table> Table::open(const std::string& path, OpenMode mode) {
  if (!fileExists(path)) fail(path, "the table does not exist");
  if (sniff(path) == Kind::Paradox) return openParadox(path, mode, false);
  return openDBase(path, mode, false);
}

// The format comes from the extension alone, as there are no contents to examine yet. All checks
// run before either format's create function is called, so a refused request writes nothing.
void Table::create(const std::string& path, const std::vector<FieldDef>& fields, const CreateOptions& opts) {
  Kind k = kindOf(path);
  if (k == Kind::Unknown) fail(path, "a new table's name must end in .db (Paradox) or .dbf (dBase)");
  if (fields.empty()) fail(path, "a table needs at least one field");
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].name.empty()) fail(path, "field " + std::to_string(i + 1) + " has no name");
    // Compares each name with the earlier ones only, so each pair is tested once. Case is ignored,
    // as in fieldIndex: "Name" and "NAME" would be indistinguishable there.
    for (std::size_t j = 0; j < i; ++j)
      if (equalsNoCase(fields[i].name, fields[j].name)) fail(path, "field " + fields[i].name + " appears twice");
  }
  if (k == Kind::Paradox) createParadox(path, fields, opts.codePage.value_or(driverCodePage(Format::Paradox)));
  else createDBase(path, fields, opts.codePage.value_or(driverCodePage(Format::DBase)));
}

bool Table::exists(const std::string& path) { return fileExists(path); }

namespace {

// Row by row through readSelected.
class ReadingCursor final : public RowCursor {
 public:
  ReadingCursor(Table& t, FieldSet wanted) : t_(t), wanted_(std::move(wanted)), count_(t.recordCount()) {}
  // Has to be called before the first row is read, since index_ starts at -1. At the end index_
  // stays at count_ and further calls return false; an empty table gets there on the first call.
  // The index moves before the read, so if a read fails, the next call goes on to the following
  // row.
  bool next() override {
    if (index_ + 1 >= count_) {
      index_ = count_;
      return false;
    }
    row_ = t_.readSelected(++index_, wanted_);
    return true;
  }
  int64_t index() const override { return index_; }
  // A field past the end of the row reads as null instead of failing. The reference points into
  // the current row, so it should not be kept across next.
  const Value& value(std::size_t field) override { return field < row_.size() ? row_[field] : null_; }

 private:
  Table& t_;
  FieldSet wanted_;
  int64_t count_;
  int64_t index_ = -1;
  Record row_;
  Value null_;
};

}  // namespace

std::unique_ptr<RowCursor> Table::rows(const FieldSet& wanted) { return std::make_unique<ReadingCursor>(*this, wanted); }

// Deletes the table with all its companions and stops at the first file that cannot be deleted;
// those removed before it stay removed. A file that has already gone by the time of its turn is
// not an error.
void Table::removeFiles(const std::string& path) {
  Kind k = kindOf(path);
  if (k == Kind::Unknown) k = sniff(path);
  Family fam = familyOf(path, k);
  for (const auto& m : fam.members) {
    std::string p = fam.dir + m;
    if (::unlink(p.c_str()) != 0 && errno != ENOENT) fail(p, std::string("cannot delete (") + std::strerror(errno) + ")");
  }
}

// Copies each family member under the target's base name. The format is taken from the source, and
// companions follow the letter case of the target's extension.
void Table::copy(const std::string& from, const std::string& to, bool overwrite) {
  if (!fileExists(from)) fail(from, "the table does not exist");
  Kind k = kindOf(from);
  if (k == Kind::Unknown) k = sniff(from);
  if (fileExists(to)) {
    if (!overwrite) fail(to, "the table already exists");
    // Device and inode show whether two paths lead to the same file. Without this test, copying a
    // table onto itself with overwrite set would delete the source in removeFiles below.
    auto a = pathId(from), b = pathId(to);
    if (a.dev == b.dev && a.ino == b.ino) return;
  }
  Family src = familyOf(from, k);
  auto slash = to.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : to.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? to : to.substr(slash + 1);
  auto dot = name.rfind('.');
  std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  std::string toExt = dot == std::string::npos ? std::string() : name.substr(dot);
  // True for "orders.db" and for a name without an extension, false for "ORDERS.DB".
  bool lower = lowerAscii(toExt) == toExt;
  // Clears the target's whole family, not just its main file, so that an old memo or index file
  // does not stay beside data it does not belong to.
  if (overwrite) removeFiles(to);
  const std::string mainExt = extensionOf(from);
  // Companions first, the main file last: a reader that sees the new main
  // file finds its memo file in place.
  std::string mainMember;
  for (const auto& m : src.members) {
    std::string ext = m.substr(m.rfind('.'));
    if (lowerAscii(ext) == mainExt) {
      mainMember = m;
      continue;
    }
    copyFile(src.dir + m, dir + base + extensionInCase(ext, lower));
  }
  copyFile(from, to);
}

// Opens the table read-only just to take its field list; the temporary table is released when the
// function returns.
std::vector<FieldDef> Table::readFields(const std::string& path) {
  if (!fileExists(path)) fail(path, "the table does not exist");
  if (sniff(path) == Kind::Paradox) return openParadox(path, OpenMode::ReadOnly, true)->fields();
  return openDBase(path, OpenMode::ReadOnly, true)->fields();
}

}  // namespace rt::tables

namespace rt::tables {
// Makes the number format that coerce uses for text fields available outside detail, so both give
// the same text for a value.
std::string numberText(double d) { return detail::shortestNumber(d); }
}  // namespace rt::tables
