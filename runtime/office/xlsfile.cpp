// The sheet records of an Excel 97-2003 workbook file, changed in place: the
// file is a compound file whose stream "Workbook" holds BIFF8 records.
#include "runtime/office/xlsfile_p.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <optional>

namespace rt::office::detail {

namespace {

// Hides the displayed sheet of an .xls workbook by flipping flag bits inside the existing file, so
// no record moves and the file keeps its length. The compound file reader first turns the stream
// name into a list of file offsets, one per stream byte. The stream is then gathered into a
// contiguous copy, its records are walked and edited there, and the bytes that differ go back
// through the same offset list. That works only while the copy keeps its length and order.
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
// Sector numbers above this are markers such as end of chain, so they must not be turned into file
// offsets.
constexpr uint32_t kMaxSector = 0xFFFFFFFA;

// Little-endian: bytes 34 12 give 0x1234. The casts to unsigned stop a byte of 0x80 or more from
// sign-extending into the high half. There is no bounds check, so the caller must know that at + 1
// lies inside b.
uint16_t u16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
uint32_t u32(const std::string& b, size_t at) { return u16(b, at) | static_cast<uint32_t>(u16(b, at + 2)) << 16; }
void put16(std::string& b, size_t at, uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}

// The compound file in memory, enough of it to map a stream's bytes to the
// file's.
class CompoundFile {
 public:
  explicit CompoundFile(std::string bytes) : f_(std::move(bytes)) {}

  // The file offset of every byte of the named stream, in order; nothing
  // when the file is not a compound file or has no such stream.
  std::optional<std::vector<size_t>> streamBytes(const std::u16string& name) {
    if (f_.size() < 512 || std::memcmp(f_.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) != 0) return std::nullopt;
    const unsigned shift = u16(f_, 0x1E), miniShift = u16(f_, 0x20);
    // The header stores sizes as powers of two: a shift of 9 means 512-byte sectors. The bounds
    // keep the shifts and divisions below within sane values.
    if (shift < 7 || shift > 16 || miniShift > shift) return std::nullopt;
    sector_ = size_t{1} << shift;
    // Needs sector_ from the line above, and must come before the first chain(), which follows
    // links through fat_.
    if (!readFat()) return std::nullopt;
    auto dir = chain(u32(f_, 0x30));
    if (!dir) return std::nullopt;
    // Directory entries are 128 bytes each and may lie in scattered sectors, so they are read
    // through an offset list as well.
    std::vector<size_t> dirBytes = bytesOf(*dir, dir->size() * sector_);
    if (dirBytes.size() < 128) return std::nullopt;
    auto entry = [&](size_t i, size_t at) { return static_cast<uint8_t>(f_[dirBytes[i * 128 + at]]); };
    auto entry32 = [&](size_t i, size_t at) {
      return static_cast<uint32_t>(entry(i, at)) | static_cast<uint32_t>(entry(i, at + 1)) << 8 |
             static_cast<uint32_t>(entry(i, at + 2)) << 16 | static_cast<uint32_t>(entry(i, at + 3)) << 24;
    };
    for (size_t i = 0; (i + 1) * 128 <= dirBytes.size(); ++i) {
      if (entry(i, 0x42) != 2) continue;  // not a stream
      // The stored length is in bytes and includes the terminating zero: "Workbook" has 18, which
      // gives 9 units, of which the loop below copies 8.
      size_t len = (static_cast<size_t>(entry(i, 0x40)) | static_cast<size_t>(entry(i, 0x41)) << 8) / 2;
      if (len == 0 || len > 32) continue;
      std::u16string n;
      for (size_t k = 0; k + 1 < len; ++k) n += static_cast<char16_t>(entry(i, 2 * k) | entry(i, 2 * k + 1) << 8);
      if (n != name) continue;
      const uint32_t start = entry32(i, 0x74);
      const size_t size = entry32(i, 0x78);
      // The header's cutoff decides where a stream lives: at or above it in ordinary sectors,
      // below it in the mini stream.
      if (size >= u32(f_, 0x38)) {
        auto c = chain(start);
        if (!c || c->size() * sector_ < size) return std::nullopt;
        return bytesOf(*c, size);
      }
      // A small stream lives in the mini stream of the root entry.
      auto root = chain(entry32(0, 0x74));
      auto miniFat = chain(u32(f_, 0x3C));
      if (!root || !miniFat) return std::nullopt;
      std::vector<size_t> rootBytes = bytesOf(*root, root->size() * sector_);
      std::vector<size_t> miniFatBytes = bytesOf(*miniFat, miniFat->size() * sector_);
      const size_t mini = size_t{1} << miniShift;
      std::vector<size_t> out;
      uint32_t s = start;
      // With 64-byte mini sectors, mini sector 5 covers bytes 320 to 383 of the root entry's
      // stream. The guard ends a chain that loops without reaching size.
      for (size_t guard = 0; out.size() < size; ++guard) {
        if (s > kMaxSector || (s + 1) * mini > rootBytes.size() || guard > rootBytes.size() / mini) return std::nullopt;
        for (size_t k = 0; k < mini && out.size() < size; ++k) out.push_back(rootBytes[s * mini + k]);
        if ((s + 1) * 4 > miniFatBytes.size()) return std::nullopt;
        const size_t at = s * 4;
        s = static_cast<uint32_t>(static_cast<uint8_t>(f_[miniFatBytes[at]])) |
            static_cast<uint32_t>(static_cast<uint8_t>(f_[miniFatBytes[at + 1]])) << 8 |
            static_cast<uint32_t>(static_cast<uint8_t>(f_[miniFatBytes[at + 2]])) << 16 |
            static_cast<uint32_t>(static_cast<uint8_t>(f_[miniFatBytes[at + 3]])) << 24;
      }
      return out;
    }
    return std::nullopt;
  }

  const std::string& bytes() const { return f_; }

 private:
  // The header takes the place of one sector, hence the + 1: with 512-byte sectors, sector 0
  // starts at 512 and sector 2 at 1536.
  size_t offsetOf(uint32_t sector) const { return (static_cast<size_t>(sector) + 1) * sector_; }

  bool readFat() {
    std::vector<uint32_t> fatSectors;
    const uint32_t count = u32(f_, 0x2C);
    // The header has room for 109 FAT sector numbers; further ones come from the linked sectors
    // read below.
    for (size_t i = 0; i < 109 && fatSectors.size() < count; ++i) fatSectors.push_back(u32(f_, 0x4C + i * 4));
    uint32_t difat = u32(f_, 0x44);
    for (size_t guard = 0; fatSectors.size() < count; ++guard) {
      if (difat > kMaxSector || offsetOf(difat) + sector_ > f_.size() || guard > f_.size() / sector_) return false;
      const size_t at = offsetOf(difat);
      // The last four bytes of such a sector link to the next one, so a 512-byte sector yields 127
      // numbers.
      for (size_t i = 0; i + 1 < sector_ / 4 && fatSectors.size() < count; ++i) fatSectors.push_back(u32(f_, at + i * 4));
      difat = u32(f_, at + sector_ - 4);
    }
    for (uint32_t s : fatSectors) {
      if (s > kMaxSector || offsetOf(s) + sector_ > f_.size()) return false;
      for (size_t i = 0; i < sector_ / 4; ++i) fat_.push_back(u32(f_, offsetOf(s) + i * 4));
    }
    return true;
  }

  // Follows the links from start and gives the sectors in order. An immediate end marker gives an
  // empty chain; a link out of range, or more steps than the table has entries, which means a
  // loop, gives nothing.
  std::optional<std::vector<uint32_t>> chain(uint32_t start) const {
    std::vector<uint32_t> c;
    for (uint32_t s = start; s != kEndOfChain;) {
      if (s > kMaxSector || s >= fat_.size() || offsetOf(s) + sector_ > f_.size() || c.size() > fat_.size())
        return std::nullopt;
      c.push_back(s);
      s = fat_[s];
    }
    return c;
  }

  // Stops at size, so the unused tail of the last sector is left out.
  std::vector<size_t> bytesOf(const std::vector<uint32_t>& sectors, size_t size) const {
    std::vector<size_t> out;
    out.reserve(size);
    for (uint32_t s : sectors)
      for (size_t k = 0; k < sector_ && out.size() < size; ++k) out.push_back(offsetOf(s) + k);
    return out;
  }

  std::string f_;
  size_t sector_ = 512;
  // Entry s holds the number of the sector that follows sector s in its chain.
  std::vector<uint32_t> fat_;
};

// One BIFF record of the stream: where its data starts and how long it is.
struct Record {
  uint16_t type = 0;
  size_t data = 0;
  size_t length = 0;
};

// A record is a 2-byte type, a 2-byte length, then the data. Nothing is returned unless header and
// data both fit, so callers may read any field within r.length.
std::optional<Record> recordAt(const std::string& s, size_t at) {
  if (at + 4 > s.size()) return std::nullopt;
  Record r{u16(s, at), at + 4, u16(s, at + 2)};
  if (r.data + r.length > s.size()) return std::nullopt;
  return r;
}

constexpr uint16_t kBof = 0x0809, kEof = 0x000A, kBoundSheet = 0x0085, kWindow1 = 0x003D, kWindow2 = 0x023E;
constexpr uint16_t kSelected = 0x0200, kDisplayed = 0x0400;

}  // namespace

// The callback is asked about one sheet only, the displayed one, by its index from 0. True also
// covers the case where that sheet is to stay visible and the file is left alone.
bool hideDisplayedSheetOfXls(const std::string& path, const std::function<bool(int sheet)>& hiddenInWorkbook) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size <= 0 || st.st_size > (256 << 20)) return false;
  std::string file(static_cast<size_t>(st.st_size), '\0');
  if (::pread(fd, file.data(), file.size(), 0) != static_cast<ssize_t>(file.size())) return false;

  CompoundFile cf(std::move(file));
  auto map = cf.streamBytes(u"Workbook");
  if (!map) return false;
  std::string s(map->size(), '\0');
  for (size_t i = 0; i < map->size(); ++i) s[i] = cf.bytes()[(*map)[i]];
  const std::string before = s;

  // The globals: the sheets and the window.
  std::vector<Record> sheets;
  std::optional<Record> window1;
  auto first = recordAt(s, 0);
  if (!first || first->type != kBof) return false;
  for (size_t at = 0;;) {
    auto r = recordAt(s, at);
    if (!r) return false;
    // The data begins with the stream offset of the sheet's own records, followed by the flags at
    // 4; the length check covers both.
    if (r->type == kBoundSheet && r->length >= 6) sheets.push_back(*r);
    // Fields at 10, 12 and 14 are used later, hence at least 16 bytes.
    if (r->type == kWindow1 && r->length >= 16) window1 = r;
    if (r->type == kEof) break;
    at = r->data + r->length;
  }
  if (sheets.empty() || !window1) return false;
  const uint16_t displayed = u16(s, window1->data + 10);
  if (displayed >= sheets.size()) return false;
  if (!hiddenInWorkbook(displayed)) return true;
  std::vector<bool> hidden;
  for (const Record& r : sheets) hidden.push_back((u16(s, r.data + 4) & 0x3) != 0);
  hidden[displayed] = true;
  size_t firstVisible = 0;
  while (firstVisible < hidden.size() && hidden[firstVisible]) ++firstVisible;
  if (firstVisible == hidden.size()) return false;  // a workbook shows one sheet at least

  for (size_t i = 0; i < sheets.size(); ++i) {
    const size_t flags = sheets[i].data + 4;
    uint16_t g = u16(s, flags);
    const bool isHidden = (g & 0x3) != 0;
    // Sheets whose state already agrees are not rewritten, so one hidden with state 2 keeps it
    // instead of becoming 1.
    if (isHidden != hidden[i]) put16(s, flags, static_cast<uint16_t>((g & ~0x3) | (hidden[i] ? 1 : 0)));
  }
  uint16_t current = u16(s, window1->data + 10);
  // The displayed sheet was just marked hidden, so the first visible one from the left takes over:
  // with sheets 0 and 1 hidden, 2 is shown.
  if (current >= hidden.size() || hidden[current]) current = static_cast<uint16_t>(firstVisible);
  put16(s, window1->data + 10, current);
  // The leftmost tab in the tab bar must not be a hidden sheet either.
  if (uint16_t tab = u16(s, window1->data + 12); tab >= hidden.size() || hidden[tab])
    put16(s, window1->data + 12, static_cast<uint16_t>(firstVisible));

  // The window of each sheet: a hidden sheet is neither selected nor shown.
  uint16_t selected = 0;
  for (size_t i = 0; i < sheets.size(); ++i) {
    for (size_t at = u32(s, sheets[i].data);;) {
      auto r = recordAt(s, at);
      if (!r) return false;
      if (r->type == kWindow2 && r->length >= 2) {
        uint16_t g = u16(s, r->data);
        // The new current sheet gains both bits. Flags of 0x06B6 on a hidden sheet become 0x00B6,
        // while other visible sheets keep their selected bit, so a group selection survives.
        if (i == current)
          g |= kSelected | kDisplayed;
        else if (hidden[i])
          g &= static_cast<uint16_t>(~(kSelected | kDisplayed));
        else
          g &= static_cast<uint16_t>(~kDisplayed);
        if (g & kSelected) ++selected;
        put16(s, r->data, g);
        break;
      }
      if (r->type == kEof) break;
      at = r->data + r->length;
    }
  }
  // The window record holds the number of selected tabs, which has to agree with the bits just
  // set.
  put16(s, window1->data + 14, std::max<uint16_t>(selected, 1));

  if (s == before) return true;
  // Every edit replaced a 16-bit field in place, so index i still matches the offset list and
  // sector tables need no change.
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == before[i]) continue;
    if (::pwrite(fd, &s[i], 1, static_cast<off_t>((*map)[i])) != 1) return false;
  }
  // Writing changed the modification time; both times go back to the values read before the edit.
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ::futimens(fd, times);
  return true;
}

}  // namespace rt::office::detail
