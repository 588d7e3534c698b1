#include "tools/dbtool/commands.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <span>
#include <sstream>
#include <stdexcept>

#include "runtime/text/datetime.h"
#include "tools/dbtool/csv.h"

namespace dbtool {

using rt::tables::FieldDef;
using rt::tables::FieldType;
using rt::tables::Format;
using rt::tables::Table;
using rt::tables::Value;
using rt::tables::ValueKind;

namespace {

struct TypeLetter {
  char letter;
  FieldType type;
};

// Type letters as each format spells them.
const TypeLetter kDBaseLetters[] = {
    {'C', FieldType::String}, {'N', FieldType::Float},    {'F', FieldType::Float},     {'D', FieldType::Date},
    {'L', FieldType::Logical}, {'M', FieldType::Memo},    {'I', FieldType::Integer},   {'+', FieldType::AutoInc},
    {'Y', FieldType::Currency}, {'T', FieldType::Timestamp}, {'B', FieldType::Blob},   {'G', FieldType::Ole},
    {'P', FieldType::Graphic},
};
const TypeLetter kParadoxLetters[] = {
    {'A', FieldType::String},  {'N', FieldType::Float},   {'S', FieldType::SmallInt}, {'I', FieldType::Integer},
    {'D', FieldType::Date},    {'L', FieldType::Logical}, {'M', FieldType::Memo},     {'$', FieldType::Currency},
    {'#', FieldType::Bcd},     {'T', FieldType::Time},    {'@', FieldType::Timestamp}, {'+', FieldType::AutoInc},
    {'F', FieldType::FmtMemo}, {'B', FieldType::Blob},    {'G', FieldType::Graphic},  {'O', FieldType::Ole},
    {'Y', FieldType::Bytes},
};

Format formatOfPath(const std::string& path) {
  auto dot = path.rfind('.');
  std::string ext = dot == std::string::npos ? "" : path.substr(dot);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".db") return Format::Paradox;
  if (ext == ".dbf") return Format::DBase;
  throw std::runtime_error(path + ": the name must end in .db (Paradox) or .dbf (dBase)");
}

std::string twoDigits(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

std::string dateText(int32_t serial) {
  auto ymd = rt::text::decodeDate(serial);
  char b[32];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", ymd.year, ymd.month, ymd.day);
  return b;
}

std::string timeText(int32_t ms) {
  std::string s = twoDigits(ms / 3600000) + ":" + twoDigits(ms / 60000 % 60) + ":" + twoDigits(ms / 1000 % 60);
  if (ms % 1000) {
    char b[8];
    std::snprintf(b, sizeof b, ".%03d", ms % 1000);
    s += b;
  }
  return s;
}

bool parseInt(std::string_view s, int& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// HH:MM[:SS[.mmm]] to milliseconds; -1 when malformed.
int32_t parseTime(const std::string& s) {
  int h = 0, m = 0, sec = 0, ms = 0;
  std::size_t p1 = s.find(':');
  if (p1 == std::string::npos) return -1;
  std::size_t p2 = s.find(':', p1 + 1);
  std::string hs = s.substr(0, p1);
  std::string ms1 = s.substr(p1 + 1, p2 == std::string::npos ? std::string::npos : p2 - p1 - 1);
  if (!parseInt(hs, h) || !parseInt(ms1, m)) return -1;
  if (p2 != std::string::npos) {
    std::string rest = s.substr(p2 + 1);
    std::size_t dot = rest.find('.');
    if (!parseInt(rest.substr(0, dot), sec)) return -1;
    if (dot != std::string::npos) {
      std::string frac = rest.substr(dot + 1);
      while (frac.size() < 3) frac += '0';
      if (!parseInt(frac.substr(0, 3), ms)) return -1;
    }
  }
  if (h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59) return -1;
  return ((h * 60 + m) * 60 + sec) * 1000 + ms;
}

int32_t parseDateText(const std::string& s, bool& ok) {
  ok = false;
  int y = 0, m = 0, d = 0;
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return 0;
  if (!parseInt(s.substr(0, 4), y) || !parseInt(s.substr(5, 2), m) || !parseInt(s.substr(8, 2), d)) return 0;
  auto e = rt::text::encodeDate(y, m, d);
  if (!e) return 0;
  ok = true;
  return *e;
}

std::string hexOf(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": cannot open the file");
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int fail(const std::exception& e) {
  std::fprintf(stderr, "dbtool: %s\n", e.what());
  return 1;
}

}  // namespace

std::string cellText(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Null: return {};
    case ValueKind::String: return v.asString();
    case ValueKind::Float: return rt::tables::numberText(v.asFloat());
    case ValueKind::Integer: return std::to_string(v.asInteger());
    case ValueKind::Logical: return v.asLogical() ? "T" : "F";
    case ValueKind::Date: return dateText(v.asDate());
    case ValueKind::Time: return timeText(v.asTime());
    case ValueKind::DateTime: {
      double days = v.asDateTime();
      auto day = static_cast<int32_t>(std::floor(days));
      return dateText(day) + " " + timeText(rt::text::fractionToTime(days - day));
    }
    case ValueKind::Bytes: return hexOf(v.asBytes());
  }
  return {};
}

Value parseCell(const std::string& cell, const FieldDef& f) {
  if (cell.empty()) return Value::null();
  auto bad = [&]() -> Value {
    throw std::runtime_error("field " + f.name + ": cannot read \"" + cell + "\" as " +
                             rt::tables::fieldTypeName(f.type, Format::Paradox));
  };
  switch (rt::tables::valueKindOf(f.type)) {
    case ValueKind::String: return Value::string(cell);
    case ValueKind::Float: {
      double d = 0;
      auto r = std::from_chars(cell.data(), cell.data() + cell.size(), d);
      if (r.ec != std::errc() || r.ptr != cell.data() + cell.size()) return bad();
      return Value::real(d);
    }
    case ValueKind::Integer: {
      int64_t i = 0;
      auto r = std::from_chars(cell.data(), cell.data() + cell.size(), i);
      if (r.ec != std::errc() || r.ptr != cell.data() + cell.size()) return bad();
      return Value::integer(i);
    }
    case ValueKind::Logical:
      if (cell == "T" || cell == "t") return Value::logical(true);
      if (cell == "F" || cell == "f") return Value::logical(false);
      return bad();
    case ValueKind::Date: {
      bool ok = false;
      int32_t s = parseDateText(cell, ok);
      if (!ok) return bad();
      return Value::date(s);
    }
    case ValueKind::Time: {
      int32_t ms = parseTime(cell);
      if (ms < 0) return bad();
      return Value::time(ms);
    }
    case ValueKind::DateTime: {
      bool ok = false;
      int32_t s = parseDateText(cell.substr(0, 10), ok);
      if (!ok) return bad();
      double days = s;
      if (cell.size() > 10) {
        if (cell[10] != ' ' && cell[10] != 'T') return bad();
        int32_t ms = parseTime(cell.substr(11));
        if (ms < 0) return bad();
        days += rt::text::timeToFraction(ms);
      }
      return Value::dateTime(days);
    }
    case ValueKind::Bytes: {
      if (cell.size() % 2) return bad();
      std::string out;
      for (std::size_t i = 0; i < cell.size(); i += 2) {
        int b = 0;
        auto r = std::from_chars(cell.data() + i, cell.data() + i + 2, b, 16);
        if (r.ec != std::errc() || r.ptr != cell.data() + i + 2) return bad();
        out += static_cast<char>(b);
      }
      return Value::bytes(out);
    }
    case ValueKind::Null: break;
  }
  return bad();
}

std::vector<FieldDef> parseSpec(const std::string& spec, Format fmt) {
  std::vector<FieldDef> out;
  std::stringstream ss(spec);
  std::string item;
  while (std::getline(ss, item, ',')) {
    std::vector<std::string> parts;
    std::stringstream is(item);
    std::string p;
    while (std::getline(is, p, ':')) parts.push_back(p);
    if (parts.size() < 2 || parts.size() > 4 || parts[0].empty() || parts[1].size() != 1)
      throw std::runtime_error("bad field \"" + item + "\": expected NAME:TYPE[:SIZE[:DEC]]");
    FieldDef f;
    f.name = parts[0];
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(parts[1][0])));
    bool found = false;
    if (fmt == Format::DBase) {
      for (const auto& t : kDBaseLetters)
        if (t.letter == letter) { f.type = t.type; found = true; }
      if (letter == 'F') f.type = FieldType::Float;
    } else {
      for (const auto& t : kParadoxLetters)
        if (t.letter == letter) { f.type = t.type; found = true; }
    }
    if (!found) throw std::runtime_error("bad field \"" + item + "\": unknown type " + parts[1]);
    if (parts.size() > 2 && !parseInt(parts[2], f.size))
      throw std::runtime_error("bad field \"" + item + "\": size is not a number");
    if (parts.size() > 3 && !parseInt(parts[3], f.decimals))
      throw std::runtime_error("bad field \"" + item + "\": decimals is not a number");
    if (parts.size() < 3) {
      if (f.type == FieldType::String) throw std::runtime_error("bad field \"" + item + "\": a size is needed");
      if (f.type == FieldType::Float && fmt == Format::DBase) f.size = 10;
      if (f.type == FieldType::Memo && fmt == Format::Paradox) f.size = 240;
    }
    out.push_back(f);
  }
  if (out.empty()) throw std::runtime_error("no fields given");
  return out;
}

std::string fieldSpec(const FieldDef& f, Format fmt, const std::string& stored) {
  std::string letter = stored.empty() ? "?" : stored;
  if (stored.empty()) {
    for (const auto& t : fmt == Format::DBase ? std::span<const TypeLetter>(kDBaseLetters) : std::span<const TypeLetter>(kParadoxLetters))
      if (t.type == f.type) {
        letter = std::string(1, t.letter);
        break;
      }
  }
  std::string s = f.name + ":" + letter + ":" + std::to_string(f.size);
  if (f.decimals) s += ":" + std::to_string(f.decimals);
  return s;
}

int runFields(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dbtool fields FILE\n");
    return 2;
  }
  try {
    auto t = Table::open(argv[1]);
    for (std::size_t i = 0; i < t->fields().size(); ++i)
      std::cout << fieldSpec(t->fields()[i], t->format(), t->storedType(static_cast<int>(i))) << '\n';
    return 0;
  } catch (const std::exception& e) {
    return fail(e);
  }
}

int runDump(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dbtool dump FILE\n");
    return 2;
  }
  try {
    auto t = Table::open(argv[1]);
    std::vector<std::string> cells;
    for (const auto& f : t->fields()) cells.push_back(f.name);
    std::string out = csvLine(cells);
    std::fwrite(out.data(), 1, out.size(), stdout);
    t->scan([&](int64_t, const rt::tables::Record& r) {
      cells.clear();
      for (const auto& v : r) cells.push_back(cellText(v));
      std::string line = csvLine(cells);
      std::fwrite(line.data(), 1, line.size(), stdout);
      return true;
    });
    return std::fflush(stdout) == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    return fail(e);
  }
}

int runCreate(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: dbtool create FILE NAME:TYPE[:SIZE[:DEC]],...\n");
    return 2;
  }
  try {
    Table::create(argv[1], parseSpec(argv[2], formatOfPath(argv[1])));
    return 0;
  } catch (const std::exception& e) {
    return fail(e);
  }
}

int runLoad(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: dbtool load FILE CSV\n");
    return 2;
  }
  try {
    auto rows = parseCsv(readFile(argv[2]));
    if (rows.empty()) throw std::runtime_error(std::string(argv[2]) + ": no header row");
    auto t = Table::open(argv[1], rt::tables::OpenMode::ReadWrite);
    std::vector<int> column;  // CSV column -> field index
    for (const auto& name : rows[0]) {
      int i = t->fieldIndex(name);
      if (i < 0) throw std::runtime_error(std::string(argv[2]) + ": the table has no field " + name);
      column.push_back(i);
    }
    const auto& fields = t->fields();
    // Every line is read and checked against the table before the first
    // row is appended: a bad line leaves the table as it was.
    std::vector<rt::tables::Record> records;
    for (std::size_t r = 1; r < rows.size(); ++r) {
      rt::tables::Record rec(fields.size());
      if (rows[r].size() != column.size())
        throw std::runtime_error(std::string(argv[2]) + ": line " + std::to_string(r + 1) + " has " +
                                 std::to_string(rows[r].size()) + " cells, the header " +
                                 std::to_string(column.size()));
      try {
        for (std::size_t c = 0; c < column.size(); ++c)
          rec[static_cast<std::size_t>(column[c])] = parseCell(rows[r][c], fields[static_cast<std::size_t>(column[c])]);
        t->verify(rec);
      } catch (const std::runtime_error& e) {
        throw std::runtime_error(std::string(argv[2]) + ": line " + std::to_string(r + 1) + ": " + e.what());
      }
      records.push_back(std::move(rec));
    }
    for (const auto& rec : records) t->append(rec);
    return 0;
  } catch (const std::exception& e) {
    return fail(e);
  }
}

}  // namespace dbtool
