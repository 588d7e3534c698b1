// INI files with the semantics the programs rely on.
//
// - Sections and keys are found without regard to letter case; the first
//   section of a name and the first key of a name in it win.
// - Values are read trimmed; a value enclosed in a pair of double or single
//   quotes is read without them. Lines beginning with ';' are comments.
// - A write changes the one line of the key in place (or adds it at the end
//   of its section, or adds the section at the end of the file) and keeps
//   every other line, comment, blank line and line ending as it was.
// - Files are cp1251 text with CR LF line ends; a file that begins with the
//   UTF-8 byte-order mark is read and written as UTF-8. Inside the program
//   all text is UTF-8.
// - A missing file reads as empty; the first write creates it (the folder
//   must exist). Every write goes to a new file that is then renamed over
//   the old one, so a failed write leaves the old file whole.
// - The file is looked up through the case-insensitive path resolver and
//   read again whenever it changed on disk since the last access, so a
//   value written by another program is seen.
//
// Failed writes throw rt::ini::Error, as do values that cp1251 cannot hold
// (nothing is written then). Reads never throw: what cannot be read gives
// the default.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rt::ini {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class IniFile {
 public:
  // The file name as the programs spell it ("DOZVIL\\..\\T6.INI").
  explicit IniFile(std::string_view fileName);

  // The resolved path of the file.
  const std::string& fileName() const { return path_; }

  std::string readString(std::string_view section, std::string_view key, std::string_view defaultValue = {}) const;
  // Decimal, or hex after "$" or "0x"; anything else gives the default.
  int readInteger(std::string_view section, std::string_view key, int defaultValue) const;
  // An integer that is not 0 is true; a value that is not an integer gives
  // the default ("true" does, too).
  bool readBool(std::string_view section, std::string_view key, bool defaultValue) const;
  // A number with the system's decimal separator.
  double readFloat(std::string_view section, std::string_view key, double defaultValue) const;
  // A date, or date and time, in the system's short date and long time form.
  double readDateTime(std::string_view section, std::string_view key, double defaultValue) const;

  // The key names of a section, each once, in file order.
  std::vector<std::string> readSection(std::string_view section) const;
  // The section names, each once, in file order.
  std::vector<std::string> readSections() const;
  // Key and value of every key of a section, each key once, in file order.
  std::vector<std::pair<std::string, std::string>> readSectionValues(std::string_view section) const;
  bool sectionExists(std::string_view section) const;
  bool valueExists(std::string_view section, std::string_view key) const;

  // Line breaks in a value are written as blanks (a value is one line).
  void writeString(std::string_view section, std::string_view key, std::string_view value);
  void writeInteger(std::string_view section, std::string_view key, int64_t value);
  // "1" or "0".
  void writeBool(std::string_view section, std::string_view key, bool value);
  // General float text with the system's decimal separator.
  void writeFloat(std::string_view section, std::string_view key, double value);
  void writeDateTime(std::string_view section, std::string_view key, double value);
  // Several keys of one section written in this order, as writeString
  // writes each, in one write of the file.
  void writeStrings(std::string_view section, const std::vector<std::pair<std::string, std::string>>& values);

  // Removes every section of the name with all its lines.
  void eraseSection(std::string_view section);
  // Removes the key's lines from the section.
  void deleteKey(std::string_view section, std::string_view key);

  // The platform's names, for code written against them.
  std::string ReadString(std::string_view s, std::string_view k, std::string_view d) const { return readString(s, k, d); }
  int ReadInteger(std::string_view s, std::string_view k, int d) const { return readInteger(s, k, d); }
  bool ReadBool(std::string_view s, std::string_view k, bool d) const { return readBool(s, k, d); }
  double ReadFloat(std::string_view s, std::string_view k, double d) const { return readFloat(s, k, d); }
  double ReadDateTime(std::string_view s, std::string_view k, double d) const { return readDateTime(s, k, d); }
  std::vector<std::string> ReadSection(std::string_view s) const { return readSection(s); }
  std::vector<std::string> ReadSections() const { return readSections(); }
  std::vector<std::pair<std::string, std::string>> ReadSectionValues(std::string_view s) const {
    return readSectionValues(s);
  }
  bool SectionExists(std::string_view s) const { return sectionExists(s); }
  bool ValueExists(std::string_view s, std::string_view k) const { return valueExists(s, k); }
  void WriteString(std::string_view s, std::string_view k, std::string_view v) { writeString(s, k, v); }
  void WriteInteger(std::string_view s, std::string_view k, int64_t v) { writeInteger(s, k, v); }
  void WriteBool(std::string_view s, std::string_view k, bool v) { writeBool(s, k, v); }
  void WriteFloat(std::string_view s, std::string_view k, double v) { writeFloat(s, k, v); }
  void WriteDateTime(std::string_view s, std::string_view k, double v) { writeDateTime(s, k, v); }
  void EraseSection(std::string_view s) { eraseSection(s); }
  void DeleteKey(std::string_view s, std::string_view k) { deleteKey(s, k); }

 private:
  struct Line {
    std::string text;  // UTF-8, without the line end
    std::string eol;   // "\r\n", "\n", "\r" or empty (last line)
  };
  struct Stamp {
    bool exists = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1;
    int64_t mtimeNs = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
  };

  void refresh() const;
  void load() const;
  Stamp stampOf() const;
  void save(const std::vector<Line>& lines);
  void setValue(std::vector<Line>& lines, std::string_view section, std::string_view key, std::string_view value) const;
  std::string eolOfFile() const;

  std::string spelled_;
  mutable std::string path_;
  mutable std::vector<Line> lines_;
  mutable bool utf8_ = false;
  mutable bool unreadable_ = false;
  mutable bool loaded_ = false;
  mutable Stamp stamp_;
};

using TIniFile = IniFile;

}  // namespace rt::ini
