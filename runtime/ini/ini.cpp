/*
 * Reads and edits INI files while keeping the lines it does not change, with their comments and
 * line endings. Public calls go through refresh, which reloads the cached lines when the file's
 * stamp differs. Writers change a copy of those lines and hand it to save, which replaces the file
 * through a temporary one and only then updates the cache. Names of sections and keys are compared
 * without regard to case, and lookups take the first match.
 */
#include "runtime/ini/ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "runtime/paths/paths.h"
#include "runtime/text/codepage.h"
#include "runtime/text/format.h"
#include "runtime/text/strings.h"

namespace rt::ini {
namespace {

using text::equalsNoCase;
using text::trim;
using text::trimLeft;

// Its presence at the start of the file selects UTF-8 on loading, and save puts it back; without
// it the file is code page 1251.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Text after the bracket is ignored, and a header without a closing bracket takes the rest of the
// line: "[ Main ] x" and "[Main" both name "Main".
bool parseHeader(std::string_view line, std::string& name) {
  const std::string t = trimLeft(line);
  if (t.empty() || t[0] != '[') return false;
  const std::size_t close = t.find(']');
  name = trim(std::string_view(t).substr(1, close == std::string::npos ? std::string::npos : close - 1));
  return true;
}

// Strips one pair of matching quotes. The size test keeps a lone quote character from being taken
// as both ends.
std::string unquote(std::string v) {
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
  return v;
}

// Splits at the first equals sign, so "a=b=c" is key "a" with value "b=c". A null value pointer
// asks for the key alone.
bool parseKey(std::string_view line, std::string& key, std::string* value) {
  const std::string t = trimLeft(line);
  if (t.empty() || t[0] == ';' || t[0] == '[') return false;
  const std::size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  key = trim(std::string_view(t).substr(0, eq));
  if (key.empty()) return false;
  if (value) *value = unquote(trim(std::string_view(t).substr(eq + 1)));
  return true;
}

// Line indexes of one section; its body runs from header + 1 up to but not including end.
struct Range {
  std::size_t header;
  std::size_t end;  // the next section's header, or the end
};

template <typename Lines>
std::optional<Range> findSection(const Lines& lines, std::string_view section, std::size_t from = 0) {
  std::string name;
  for (std::size_t i = from; i < lines.size(); ++i) {
    if (!parseHeader(lines[i].text, name) || !equalsNoCase(name, section)) continue;
    std::size_t end = i + 1;
    while (end < lines.size() && !parseHeader(lines[end].text, name)) ++end;
    return Range{i, end};
  }
  return std::nullopt;
}

// The value is overwritten by each key line passed on the way, so it means something only when an
// index is returned.
template <typename Lines>
std::optional<std::size_t> findKey(const Lines& lines, const Range& r, std::string_view key, std::string* value) {
  std::string k;
  for (std::size_t i = r.header + 1; i < r.end; ++i) {
    if (parseKey(lines[i].text, k, value) && equalsNoCase(k, key)) return i;
  }
  return std::nullopt;
}

// A line break inside a value would start a new line in the file, which could then be read as
// another key or header.
std::string oneLine(std::string_view value) {
  std::string v(value);
  for (char& c : v) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return v;
}

// The umask is read from /proc because umask() can report it only by changing it for the whole
// process. A mask of 022 gives mode 0644; the same mask is assumed when the line is not found.
mode_t newFileMode() {
  mode_t mask = 022;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
      break;
    }
  }
  return static_cast<mode_t>(0666 & ~mask);
}

std::string errnoText() { return std::strerror(errno); }

}  // namespace

IniFile::IniFile(std::string_view fileName) : spelled_(fileName), path_(os::resolvePath(fileName)) {}

IniFile::Stamp IniFile::stampOf() const {
  struct stat st {};
  Stamp s;
  if (::stat(path_.c_str(), &st) != 0) return s;
  s.exists = true;
  s.device = static_cast<uint64_t>(st.st_dev);
  s.inode = static_cast<uint64_t>(st.st_ino);
  s.size = static_cast<int64_t>(st.st_size);
  s.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return s;
}

void IniFile::refresh() const {
  Stamp now = stampOf();
  if (!now.exists) {
    // Another spelling may have appeared since.
    path_ = os::resolvePath(spelled_);
    now = stampOf();
  }
  // Device, inode, size and modification time together stand for the content; an equal stamp skips
  // the reading.
  if (loaded_ && now == stamp_) return;
  // The stamp is taken before the reading, so a write that lands in between leaves an older stamp
  // here and the next call can notice it.
  stamp_ = now;
  load();
}

// A missing file loads as no lines and may be written later, while one that exists but cannot be
// read is marked so that save refuses to replace it.
void IniFile::load() const {
  loaded_ = true;
  lines_.clear();
  utf8_ = false;
  unreadable_ = false;
  if (!stamp_.exists) return;
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    unreadable_ = true;
    return;
  }
  std::ifstream in(path_, std::ios::binary);
  std::ostringstream buf;
  // For an empty file this sets the fail bit on buf, not on in, so the check below still accepts
  // it.
  if (in) buf << in.rdbuf();
  if (!in || in.bad()) {
    unreadable_ = true;
    return;
  }
  std::string bytes = buf.str();
  std::string textAll;
  if (bytes.compare(0, kBom.size(), kBom) == 0) {
    utf8_ = true;
    textAll = bytes.substr(kBom.size());
  } else {
    textAll = text::toUtf8(bytes, text::CodePage::CP1251);
  }
  std::size_t pos = 0;
  // Each line keeps its own ending: "a\r\nb" becomes "a" with "\r\n" and "b" with none. A final
  // line break adds no empty line after it.
  while (pos < textAll.size()) {
    const std::size_t e = textAll.find_first_of("\r\n", pos);
    Line line;
    if (e == std::string::npos) {
      line.text = textAll.substr(pos);
      pos = textAll.size();
    } else {
      line.text = textAll.substr(pos, e - pos);
      const std::size_t len = (textAll[e] == '\r' && e + 1 < textAll.size() && textAll[e + 1] == '\n') ? 2 : 1;
      line.eol = textAll.substr(e, len);
      pos = e + len;
    }
    lines_.push_back(std::move(line));
  }
}

// New lines follow the first ending found in the file; a file without one gets CR LF.
std::string IniFile::eolOfFile() const {
  for (const Line& l : lines_) {
    if (!l.eol.empty()) return l.eol;
  }
  return "\r\n";
}

// Takes the complete new set of lines. The cache changes only after the rename has succeeded, so a
// throw leaves it matching the old file.
void IniFile::save(const std::vector<Line>& lines) {
  if (unreadable_) throw Error("Unable to write to " + path_ + ": the file cannot be read");
  const std::string eol = eolOfFile();
  std::string textAll;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    textAll += lines[i].text;
    if (!lines[i].eol.empty()) {
      textAll += lines[i].eol;
    } else if (i + 1 < lines.size()) {
      textAll += eol;
    }
  }
  std::string bytes;
  if (utf8_) {
    bytes = std::string(kBom) + textAll;
  } else {
    std::size_t bad = 0;
    // Conversion comes before any file is created, so unsuitable text is refused with the disk
    // untouched.
    bytes = text::fromUtf8(textAll, text::CodePage::CP1251, &bad);
    if (bad > 0) throw Error("Unable to write to " + path_ + ": the text has characters that code page 1251 cannot hold");
  }

  // Write through a symbolic link to the file it names.
  std::string target = path_;
  // A rename onto the link would replace the link itself, so the path behind it becomes the
  // target.
  struct stat lst {};
  if (::lstat(path_.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    if (char* real = ::realpath(path_.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  // mkstemp creates its file for the owner alone, so the mode to restore is worked out here and
  // set by fchmod below.
  const mode_t mode = exists ? static_cast<mode_t>(st.st_mode & 07777) : newFileMode();

  const std::size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  // The temporary file sits beside the target because rename cannot cross file systems: "/a/b.ini"
  // gives "/a/.b.ini.XXXXXX".
  std::string tmp = (slash == std::string::npos ? std::string() : dir) + "." + base + ".XXXXXX";
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) throw Error("Unable to write to " + path_ + ": " + errnoText());
  bool ok = true;
  std::string why;
  std::size_t done = 0;
  // write may take only part of the bytes or be interrupted by a signal, so the loop goes on from
  // what is done.
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      why = errnoText();
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  if (ok && ::fchmod(fd, mode) != 0) {
    ok = false;
    why = errnoText();
  }
  // The data is flushed before the rename, so that the new name does not reach the disk ahead of
  // its content.
  if (ok && ::fdatasync(fd) != 0) {
    ok = false;
    why = errnoText();
  }
  // The descriptor is closed even after an earlier failure, whose message is then kept.
  if (::close(fd) != 0 && ok) {
    ok = false;
    why = errnoText();
  }
  if (ok && ::rename(tmp.c_str(), target.c_str()) != 0) {
    ok = false;
    why = errnoText();
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    throw Error("Unable to write to " + path_ + ": " + why);
  }
  lines_ = lines;
  // The last line keeps what it had; lines before it all end now.
  for (std::size_t i = 0; i + 1 < lines_.size(); ++i) {
    if (lines_[i].eol.empty()) lines_[i].eol = eol;
  }
  // The rename brought in a new inode; without a fresh stamp the next call would read the file
  // again.
  stamp_ = stampOf();
}

// --- reading ---

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view defaultValue) const {
  refresh();
  if (auto r = findSection(lines_, section)) {
    std::string value;
    // A key present with an empty value returns that empty text, not the default.
    if (findKey(lines_, *r, key, &value)) return value;
  }
  return std::string(defaultValue);
}

int IniFile::readInteger(std::string_view section, std::string_view key, int defaultValue) const {
  return text::tryStrToInt(readString(section, key)).value_or(defaultValue);
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool defaultValue) const {
  // The default travels as 1 or 0; any integer other than 0 reads as true.
  return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

double IniFile::readFloat(std::string_view section, std::string_view key, double defaultValue) const {
  const std::string v = readString(section, key);
  // An empty value counts as missing here, unlike in readString.
  if (v.empty()) return defaultValue;
  return text::tryStrToFloat(v).value_or(defaultValue);
}

double IniFile::readDateTime(std::string_view section, std::string_view key, double defaultValue) const {
  const std::string v = readString(section, key);
  if (v.empty()) return defaultValue;
  return text::tryStrToDateTime(v).value_or(defaultValue);
}

std::vector<std::string> IniFile::readSection(std::string_view section) const {
  std::vector<std::string> keys;
  for (auto& kv : readSectionValues(section)) keys.push_back(std::move(kv.first));
  return keys;
}

std::vector<std::pair<std::string, std::string>> IniFile::readSectionValues(std::string_view section) const {
  refresh();
  std::vector<std::pair<std::string, std::string>> out;
  auto r = findSection(lines_, section);
  if (!r) return out;
  std::string key;
  std::string value;
  for (std::size_t i = r->header + 1; i < r->end; ++i) {
    if (!parseKey(lines_[i].text, key, &value)) continue;
    bool seen = false;
    for (const auto& kv : out) seen = seen || equalsNoCase(kv.first, key);
    // The first of repeated keys is kept, the same one readString would find.
    if (!seen) out.emplace_back(key, value);
  }
  return out;
}

std::vector<std::string> IniFile::readSections() const {
  refresh();
  std::vector<std::string> out;
  std::string name;
  for (const Line& l : lines_) {
    if (!parseHeader(l.text, name)) continue;
    bool seen = false;
    for (const auto& s : out) seen = seen || equalsNoCase(s, name);
    // Sections repeated in another letter case are listed once, in the spelling met first.
    if (!seen) out.push_back(name);
  }
  return out;
}

bool IniFile::sectionExists(std::string_view section) const {
  refresh();
  return findSection(lines_, section).has_value();
}

bool IniFile::valueExists(std::string_view section, std::string_view key) const {
  refresh();
  auto r = findSection(lines_, section);
  return r && findKey(lines_, *r, key, nullptr).has_value();
}

// --- writing ---

void IniFile::setValue(std::vector<Line>& lines, std::string_view section, std::string_view key,
                       std::string_view value) const {
  // The edit works on the caller's lines, not the cache, so several edits can be gathered before
  // one save.
  const std::string v = oneLine(value);
  if (auto r = findSection(lines, section)) {
    if (auto k = findKey(lines, *r, key, nullptr)) {
      std::string& t = lines[*k].text;
      // Keeps the key's spelling and the blanks after the equals sign: "Key = old" set to "new"
      // becomes "Key = new". findKey has already made sure the sign is there.
      std::size_t cut = t.find('=') + 1;
      while (cut < t.size() && (t[cut] == ' ' || t[cut] == '\t')) ++cut;
      t = t.substr(0, cut) + v;
    } else {
      // After the section's last line that is not blank.
      std::size_t at = r->end;
      while (at > r->header + 1 && trim(lines[at - 1].text).empty()) --at;
      // Blank lines before the next header stay below the new key. With the header at 0, a key at
      // 1, a blank at 2 and the next header at 3, the key goes in at 2.
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), Line{std::string(key) + "=" + v, eolOfFile()});
    }
  } else {
    const std::string eol = eolOfFile();
    // A new section is set off by one blank line, unless the file is empty or already ends with a
    // blank one.
    if (!lines.empty() && !trim(lines.back().text).empty()) {
      if (lines.back().eol.empty()) lines.back().eol = eol;
      lines.push_back(Line{"", eol});
    } else if (!lines.empty() && lines.back().eol.empty()) {
      lines.back().eol = eol;
    }
    lines.push_back(Line{"[" + std::string(section) + "]", eol});
    lines.push_back(Line{std::string(key) + "=" + v, eol});
  }
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
  refresh();
  std::vector<Line> lines = lines_;
  setValue(lines, section, key, value);
  save(lines);
}

void IniFile::writeStrings(std::string_view section, const std::vector<std::pair<std::string, std::string>>& values) {
  refresh();
  std::vector<Line> lines = lines_;
  // All pairs go into one save, so the file gets all of them or none. For a repeated key the last
  // value stays.
  for (const auto& [key, value] : values) setValue(lines, section, key, value);
  save(lines);
}

void IniFile::writeInteger(std::string_view section, std::string_view key, int64_t value) {
  writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value) {
  writeString(section, key, value ? "1" : "0");
}

void IniFile::writeFloat(std::string_view section, std::string_view key, double value) {
  writeString(section, key, text::floatToStr(value));
}

void IniFile::writeDateTime(std::string_view section, std::string_view key, double value) {
  writeString(section, key, text::dateTimeToStr(value));
}

void IniFile::eraseSection(std::string_view section) {
  refresh();
  std::vector<Line> lines = lines_;
  bool changed = false;
  // Removes every section of this name, with the comments inside it. The search starts over each
  // time because erasing shifts the indexes.
  while (auto r = findSection(lines, section)) {
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(r->header),
                lines.begin() + static_cast<std::ptrdiff_t>(r->end));
    changed = true;
  }
  if (changed) save(lines);
}

void IniFile::deleteKey(std::string_view section, std::string_view key) {
  refresh();
  std::vector<Line> lines = lines_;
  auto r = findSection(lines, section);
  if (!r) return;
  bool changed = false;
  // Repeated keys go too, since a remaining one would become the value that reads find. Only the
  // first section of this name is searched.
  while (auto k = findKey(lines, *r, key, nullptr)) {
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*k));
    // The section is now a line shorter; with the old end the search would run into the next
    // section.
    --r->end;
    changed = true;
  }
  if (changed) save(lines);
}

}  // namespace rt::ini
