/*
 * Composes an RTF document by streaming a template into an output file, replacing markers between
 * asterisks with data-set values, table fragments and picture fragments. PreparePaths sets the
 * paths and counters, OpenOutput makes a working copy of the template with rejoined markers,
 * ReplaceSection and FillDatasetRtf go through that copy, and CloseDocument appends the rest and
 * removes it. SourcePos is the offset in the working copy up to which text is dealt with, while
 * OutHandle is only appended to. Sections therefore have to be handled in the order in which the
 * template holds them.
 */
#include "docgen/datrtf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

#include "common/storedtext.h"
#include "runtime/data/dataset.h"
#include "runtime/os/files.h"
#include "runtime/paths/paths.h"
#include "runtime/text/codepage.h"
#include "runtime/ui/dialogs.h"

namespace docgen {

TDataRtf* DataRtf = nullptr;

namespace {

// Every file operation of the composer reads and writes at most this much.
constexpr std::size_t kBlock = 1000;
// The second pass of a search starts this far after the first.
constexpr int64_t kHalfBlock = 500;

std::string errnoText() { return std::strerror(errno); }

// The first pass of FindInFile: blocks of kBlock bytes from start on.
int64_t findPass(const RtfFile& file, int64_t start, std::string_view text) {
  char buffer[kBlock];
  int64_t blockPos = start;
  for (;;) {
    const std::size_t n = file.ReadAt(blockPos, buffer, kBlock);
    const std::string_view block(buffer, n);
    const std::size_t at = block.find(text);
    if (at != std::string_view::npos) return blockPos + static_cast<int64_t>(at);
    // A short block means the end of the file. A file that ends exactly on a block boundary gives
    // one more read of 0 bytes and ends here too.
    if (n < kBlock) return -1;
    blockPos += static_cast<int64_t>(n);
  }
}

void appendHex(std::string& out, unsigned char byte) {
  // The digits are lower case because escaped markers are searched for byte by byte: the template
  // has to spell its escapes the same way.
  static const char digits[] = "0123456789abcdef";
  out += "\\'";
  out += digits[byte >> 4];
  out += digits[byte & 0x0F];
}

// A code point that code page 1251 lacks, as RTF's Unicode escape with "?"
// for readers that do not know it (UTF-16 units as signed numbers).
void appendUnicode(std::string& out, char32_t c) {
  auto unit = [&out](unsigned u) {
    out += "\\u";
    // RTF takes a signed 16-bit number, so units above 32767 wrap to negative ones: 0xD83D (55357)
    // is written as -10179.
    out += std::to_string(u > 0x7FFF ? static_cast<int>(u) - 0x10000 : static_cast<int>(u));
    out += '?';
  };
  if (c > 0xFFFF) {
    // Code points above the 16-bit range become a surrogate pair: U+1F600 leaves 0xF600, whose
    // upper bits give 0xD83D and whose lower ten bits give 0xDE00.
    const char32_t v = c - 0x10000;
    unit(0xD800 + static_cast<unsigned>(v >> 10));
    unit(0xDC00 + static_cast<unsigned>(v & 0x3FF));
  } else {
    unit(static_cast<unsigned>(c));
  }
}

// Turns UTF-8 text into RTF bytes: ASCII stays as it is, characters of code page 1251 become hex
// escapes, the others Unicode escapes. With value set, backslash and braces are escaped too, so
// that data cannot open a group or start a control word.
std::string escape(std::string_view text, bool value) {
  std::string out;
  out.reserve(text.size() * 2);
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      if (value && (lead == '\\' || lead == '{' || lead == '}')) out += '\\';
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    // Moves i past the whole character, which is why this branch has no increment of its own.
    const char32_t c = rt::text::nextCodePoint(text, i);
    const int byte = rt::text::codePointToByte(c, rt::text::CodePage::CP1251);
    if (byte >= 0x80)
      appendHex(out, static_cast<unsigned char>(byte));
    else if (byte >= 0)
      out += static_cast<char>(byte);
    else
      appendUnicode(out, c);
  }
  return out;
}

// The table number in a fragment's file name: the name without its first
// letter, "_" read as "."; up to the first "." and one more character, save
// "8.11" (t8_11.rtf), which is table 8.1.1. t2_1.rtf gives 2.1, t10_1.rtf
// 10.1, t9_1(12).rtf 9.1, t13_2(4).rtf 13.2.
std::string tableNumberOfFileName(const std::string& fileName) {
  std::string s = fileName.empty() ? std::string() : fileName.substr(1);
  std::replace(s.begin(), s.end(), '_', '.');
  const std::size_t dot = s.find('.');
  const std::size_t p = dot == std::string::npos ? 0 : dot + 1;  // 1-based, 0: none
  // For t8_11.rtf the text is "8.11.rtf" and p is 2, so four characters are compared here; the
  // return below would give "8.1".
  if (s.substr(0, p + 2) == "8.11") return "8.1.1";
  return s.substr(0, p + 1);
}

// The permit target of a newly created object, as DOZVIL\OBJ.DB stores it.
const std::string& newObjectTarget() {
  // Kept in the stored encoding, since PreparePaths compares it with the permit target byte for
  // byte.
  static const std::string target = common::EncodeStoredText("отримання дозволу на викиди для новоствореного об’єкта");
  return target;
}

}  // namespace

// --- RtfFile -------------------------------------------------------------

RtfFile::RtfFile(RtfFile&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }

// Closes the descriptor held so far, then takes over the other one and leaves -1 behind, so that
// each descriptor is closed once. Without the self-check, assigning an object to itself would
// close its own file.
RtfFile& RtfFile::operator=(RtfFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

RtfFile::~RtfFile() { Close(); }

// Gives false, with the object left closed, when the path cannot be opened or is not a regular
// file. The test is needed because opening a folder read-only succeeds on POSIX systems.
bool RtfFile::OpenRead(const std::string& path) {
  Close();
  const std::string native = rt::os::resolvePath(path);
  const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  path_ = path;
  return true;
}

bool RtfFile::Create(const std::string& path) {
  Close();
  const std::string native = rt::os::resolvePath(path);
  // Opened for reading as well as writing, because the working copy is first written and then
  // searched through the same handle. An existing file is emptied.
  const int fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  fd_ = fd;
  path_ = path;
  return true;
}

void RtfFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int64_t RtfFile::Size() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) throw RtfFileError("Unable to read " + path_ + ": " + errnoText());
  return static_cast<int64_t>(st.st_size);
}

// Reads at an absolute position without moving the file offset, so searches do not disturb where
// Write appends. Partial reads are continued, so a count below n means the end of the file; errors
// throw.
std::size_t RtfFile::ReadAt(int64_t position, char* buffer, std::size_t n) const {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t r = ::pread(fd_, buffer + done, n - done, static_cast<off_t>(position) + static_cast<off_t>(done));
    if (r < 0) {
      if (errno == EINTR) continue;
      throw RtfFileError("Unable to read " + path_ + ": " + errnoText());
    }
    if (r == 0) break;
    done += static_cast<std::size_t>(r);
  }
  return done;
}

void RtfFile::Write(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only part of the bytes or be interrupted by a signal; the loop goes on from
    // what was written.
    const ssize_t r = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      throw RtfFileError("Unable to write to " + path_ + ": " + errnoText());
    }
    done += static_cast<std::size_t>(r);
  }
}

// --- TDataRtf --------------------------------------------------------------

TDataRtf::~TDataRtf() { AbandonDocument(); }

// For markers and captions: backslash and braces pass through unescaped, unlike in RtfValueText,
// which is for data.
std::string TDataRtf::RtfEscape(std::string_view text) { return escape(text, false); }

std::string TDataRtf::RtfValueText(std::string_view text) { return escape(text, true); }

void TDataRtf::ShowError(std::string_view text) {
  rt::ui::MessageBox(text, "Помилка", rt::ui::MB_OK | rt::ui::MB_ICONERROR);
}

// Gives the offset of the first occurrence at or after start, or -1. A match that straddles two
// blocks of one pass lies inside a block of the other: 10 bytes at offset 995 are missed in 0-999
// but found in 500-1499. This holds for texts of up to 501 bytes; a longer one can be missed by
// both passes.
int64_t TDataRtf::FindInFile(const RtfFile& file, int64_t start, std::string_view text) const {
  if (start < 0) start = 0;
  const int64_t first = findPass(file, start, text);
  const int64_t second = findPass(file, start + kHalfBlock, text);
  if (first < 0) return second;
  if (second < 0) return first;
  return std::min(first, second);
}

// Copies the bytes from "from" up to, but not including, "to" and returns how many were copied. An
// empty or reversed range copies nothing, and the end of the source stops the copy early.
int64_t TDataRtf::CopyRange(const RtfFile& source, RtfFile& target, int64_t from, int64_t to) {
  char buffer[kBlock];
  int64_t count = 0;
  while (to - (from + count) >= static_cast<int64_t>(kBlock)) {
    const std::size_t n = source.ReadAt(from + count, buffer, kBlock);
    target.Write(std::string_view(buffer, n));
    count += static_cast<int64_t>(n);
    if (n < kBlock) return count;
  }
  const int64_t rest = to - (from + count);
  if (rest > 0) {
    const std::size_t n = source.ReadAt(from + count, buffer, static_cast<std::size_t>(rest));
    target.Write(std::string_view(buffer, n));
    count += static_cast<int64_t>(n);
  }
  return count;
}

// Adds to the output only; SourcePos stays, so the caller has to step over the marker that the
// text replaces.
void TDataRtf::WriteOut(std::string_view bytes) { OutHandle.Write(bytes); }

void TDataRtf::PreparePaths(const std::string& documentName, const std::string& outputName) {
  const std::string& db = Generator.DBPath;
  RtfFolder = db + "\\TABLES\\RTF\\";
  if (!rt::os::folderExists(db + "\\Docs")) rt::os::createFolder(db + "\\Docs");
  if (!rt::os::folderExists(RtfFolder)) rt::os::createFolder(RtfFolder);

  TemplatePath = rt::os::programFolder() + "Template\\" + documentName + ".rtf";
  WorkPath = RtfFolder + documentName + ".rtf";
  OutPath = db + "\\DOCS\\" + (outputName.empty() ? documentName : outputName) + ".rtf";

  // Without a PermitTarget callback the target is empty, which never equals the stored text, so
  // NewObject becomes 0.
  const std::string target = Generator.PermitTarget ? Generator.PermitTarget() : std::string();
  NewObject = target == newObjectTarget() ? 1 : 0;

  TableNo = 1;
  ChapterTableNo = 1;
}

// Starts a document: whatever an earlier one left open is dropped first, then the output and the
// working copy are made. On failure or an exception the handles are closed and the working copy is
// deleted, so true means both are ready for ReplaceSection.
bool TDataRtf::OpenOutput() {
  AbandonDocument();
  SourcePos = 0;
  if (!OutHandle.Create(OutPath)) return false;
  try {
    if (PrepareWorkingCopy()) return true;
  } catch (...) {
    AbandonDocument();
    throw;
  }
  AbandonDocument();
  return false;
}

// Copies the template while removing line breaks inside markers, since later searches need a
// marker as one unbroken run of bytes. RTF readers ignore such breaks, so the text stays the same.
// Only markers whose first character is a hex escape are recognised.
bool TDataRtf::PrepareWorkingCopy() {
  if (!WorkHandle.Create(WorkPath)) return false;
  if (!TemplateHandle.OpenRead(TemplatePath)) return false;
  const RtfFile& tpl = TemplateHandle;
  const std::string_view opening = "*\\'";
  const std::string_view brokenOpening = "*\r\n\\'";

  // The next opening of each form at or after pos; a hit stays valid until
  // pos passes it, so each form is searched again only then.
  int64_t pos = 0;
  int64_t a = FindInFile(tpl, pos, opening);
  int64_t b = FindInFile(tpl, pos, brokenOpening);
  for (;;) {
    if (a >= 0 && a < pos) a = FindInFile(tpl, pos, opening);
    if (b >= 0 && b < pos) b = FindInFile(tpl, pos, brokenOpening);
    if (a < 0 && b < 0) break;
    // Takes the nearer of the two openings; -1 means that form does not occur again and must not
    // win the minimum.
    const int64_t m = a < 0 ? b : b < 0 ? a : std::min(a, b);
    CopyRange(tpl, WorkHandle, pos, m);
    // The search starts one byte on, or it would find the opening asterisk itself. The marker,
    // both asterisks included, has to fit the buffer of kBlock bytes.
    const int64_t close = FindInFile(tpl, m + 1, "*");
    if (close < 0 || close + 1 - m > static_cast<int64_t>(kBlock)) {
      // Outside the template format: the rest goes to the working copy as it
      // is, and its markers stay unfilled.
      CopyRange(tpl, WorkHandle, m, tpl.Size());
      TemplateHandle.Close();
      ShowError("У шаблоні " + rt::os::toNativeSeparators(TemplatePath) + " маркер з позиції " + std::to_string(m) +
                " не закрито зірочкою в межах 1000 байтів. Решту шаблону скопійовано без змін.");
      // Still a success: the document is composed, with the markers up to this place rejoined.
      return true;
    }
    const int64_t e = close + 1;
    char buffer[kBlock];
    const std::size_t n = tpl.ReadAt(m, buffer, static_cast<std::size_t>(e - m));
    std::string marker(buffer, n);
    std::string joined;
    joined.reserve(marker.size());
    for (std::size_t i = 0; i < marker.size(); ++i) {
      // Only the pair CR LF is dropped; a lone CR or LF is kept.
      if (marker[i] == '\r' && i + 1 < marker.size() && marker[i + 1] == '\n') {
        ++i;
        continue;
      }
      joined += marker[i];
    }
    WorkHandle.Write(joined);
    // Going on behind the closing asterisk keeps it from being taken for the opening of another
    // marker when a hex escape follows it.
    pos = e;
  }
  CopyRange(tpl, WorkHandle, pos, tpl.Size());
  TemplateHandle.Close();
  return true;
}

void TDataRtf::CloseDocument() {
  // The destructor closes the files and deletes the working copy even when the copy below throws.
  struct Finish {
    TDataRtf& rtf;
    ~Finish() { rtf.AbandonDocument(); }
  } finish{*this};
  if (WorkHandle.IsOpen() && OutHandle.IsOpen()) CopyRange(WorkHandle, OutHandle, SourcePos, WorkHandle.Size());
}

void TDataRtf::AbandonDocument() {
  // Noted before the handles are closed, because it decides the deletion: the file at WorkPath is
  // removed only if this object had it open. The output file stays on disk.
  const bool working = WorkHandle.IsOpen();
  TemplateHandle.Close();
  WorkHandle.Close();
  OutHandle.Close();
  if (working && rt::os::fileExists(WorkPath)) rt::os::deleteFile(WorkPath);
}

// Handles the section between two occurrences of marker, neither of which reaches the output. The
// text "0" drops the section without calling writer; other texts replace its first "$". With the
// 3-byte marker at 100 and 200, "0" copies up to 100 and moves SourcePos to 203.
void TDataRtf::ReplaceSection(std::string_view marker, std::string_view chapterText, const Writer& writer) {
  const int64_t len = static_cast<int64_t>(marker.size());
  const int64_t p1 = FindInFile(WorkHandle, SourcePos, marker);
  const int64_t p2 = p1 < 0 ? -1 : FindInFile(WorkHandle, p1 + 1, marker);
  if (p1 < 0 || p2 < 0) {
    // Without a complete pair the writer still runs, from the unchanged SourcePos.
    if (writer) writer();
    return;
  }
  CopyRange(WorkHandle, OutHandle, SourcePos, p1);
  if (chapterText != "0") {
    SourcePos = p1 + len;
    const int64_t d = FindInFile(WorkHandle, SourcePos, "$");
    // A "$" behind the closing marker belongs to later text and is left alone.
    if (d >= 0 && d < p2) {
      CopyRange(WorkHandle, OutHandle, SourcePos, d);
      WriteOut(chapterText);
      SourcePos = d + 1;
    }
    // A chapter text starts the table numbering of that chapter anew; an empty one lets it run on.
    if (!chapterText.empty()) ChapterTableNo = 1;
    if (writer) writer();
    // Copies what the writer left of the section. The writer has to move SourcePos past the text
    // it copied itself, or that text would appear twice.
    CopyRange(WorkHandle, OutHandle, SourcePos, p2);
  }
  // A writer that went past the section's end (a marker it needs is missing
  // inside) keeps its position: what lies before it is in the output already.
  SourcePos = std::max(SourcePos, p2 + len);
}

// Fills markers from data set number index, starting at its current record, and returns the
// position in the working copy where the caller goes on. With a blockMarker, the text between its
// two occurrences is repeated for each remaining record; without one, a single record is filled in
// and the text behind its last marker is left to the caller. If either block marker is missing,
// nothing is copied and position comes back unchanged.
int64_t TDataRtf::FillDatasetRtf(int index, int64_t position, std::string_view blockMarker) {
  if (index < 0 || index >= static_cast<int>(DataSets.size()) || !DataSets[static_cast<std::size_t>(index)])
    throw std::logic_error("RTF data set " + std::to_string(index) + " is not set");
  rt::data::DataSet& d = *DataSets[static_cast<std::size_t>(index)];
  const bool block = !blockMarker.empty();
  const int64_t blockLen = static_cast<int64_t>(blockMarker.size());
  int64_t p2 = -1;
  if (block) {
    const int64_t p1 = FindInFile(WorkHandle, position, blockMarker);
    if (p1 < 0) return position;
    p2 = FindInFile(WorkHandle, p1 + 1, blockMarker);
    if (p2 < 0) return position;
    CopyRange(WorkHandle, OutHandle, position, p1);
    position = p1 + blockLen;
    // No records: the block and both its markers are left out of the output.
    if (d.Eof()) return p2 + blockLen;
  }

  int64_t b = position;
  do {
    // Each record starts again at the top of the block, so the same template text is read once per
    // record.
    b = position;
    for (int i = 0; i < d.FieldCount(); ++i) {
      rt::data::Field& f = d.Fields(i);
      // Tag 4 names a table fragment that is inserted at the current place, without looking for a
      // marker; an empty name inserts nothing.
      if (f.Tag == 4) {
        const std::string name = f.AsString();
        if (!name.empty()) {
          WriteOut("\\par \\par ");
          InsertTableFragment(name);
        }
        continue;
      }
      if (f.Tag == 0) continue;
      const std::string marker = RtfEscape("*" + f.DisplayLabel() + "*");
      // The search goes forward from the previous marker, so the fields have to come in the order
      // of their markers in the text.
      const int64_t m = FindInFile(WorkHandle, b, marker);
      // A field whose marker the block lacks ends the record's fields; the
      // same label further on belongs to another part of the document.
      if (m < 0 || (block && m >= p2)) break;
      CopyRange(WorkHandle, OutHandle, b, m);
      const int64_t after = m + static_cast<int64_t>(marker.size());
      // Tag 1 is a plain value. An empty value, or a data set at its end, still consumes the
      // marker, so no label is left in the document.
      if (f.Tag == 1) {
        if (!d.Eof()) {
          const std::string value = RtfValueText(common::DecodeStoredText(f.AsString()));
          if (!value.empty()) WriteOut(value);
        }
        b = after;
      } else if (f.Tag == 2) {
        std::string name = common::DecodeStoredText(f.AsString());
        const std::size_t dot = name.find('.');
        // The name is cut at its first dot, since the fragment's own extension is added later:
        // "plan.bmp" becomes "plan".
        if (dot != std::string::npos) name.erase(dot);
        InsertPictureFragment(name);
        b = after;
      } else if (f.Tag < 0) {
        // A negative tag nests another data set: -2 repeats data set 2 between two occurrences of
        // this field's marker. The call starts at m, so that it finds the first of them itself; if
        // the second is missing, b stays at m.
        b = FillDatasetRtf(-f.Tag, m, marker);
      } else {
        // A tag without a meaning here: the marker stays in the text.
        b = m;
      }
    }
    if (!d.Eof()) {
      // Ends the record with the text between its last marker and the end of the block.
      if (block) CopyRange(WorkHandle, OutHandle, b, p2);
      d.Next();
    }
  } while (!d.Eof() && block);
  return block ? p2 + blockLen : b;
}

// The caption by numbering mode: from the file name, the running number in the document, or
// chapter and number within it, as in "3.2". Other modes give an empty caption.
std::string TDataRtf::TableCaption(const std::string& path) const {
  switch (Generator.NumMode) {
    case 1:
      return "Таблиця " + tableNumberOfFileName(rt::os::extractFileName(path));
    case 2:
      return "Таблиця " + std::to_string(TableNo);
    case 3:
      return "Таблиця " + std::to_string(ChapterNo) + "." + std::to_string(ChapterTableNo);
    default:
      return {};
  }
}

// Inserts a table from its first row on and returns the bytes written. A file that is absent,
// cannot be opened or has no row gives 0 and leaves the counters alone, so no number is skipped.
int64_t TDataRtf::InsertRtfTable(const std::string& path) {
  if (!rt::os::fileExists(path)) return 0;
  RtfFile file;
  if (!file.OpenRead(path)) return 0;
  // The fragment's header in front of the first row is left out, as the output already has the
  // template's.
  const int64_t p0 = FindInFile(file, 0, "\\trowd");
  if (p0 < 0) return 0;
  // This letter marks the place of the caption in the fragment; it is searched for in its escaped
  // form, \'da.
  const std::string sentinel = RtfEscape("Ъ");
  const int64_t s = FindInFile(file, p0 + 1, sentinel);
  int64_t written = 0;
  int64_t resume = p0;
  if (s >= 0) {
    written += CopyRange(file, OutHandle, p0, s);
    const std::string caption = RtfEscape(TableCaption(path));
    WriteOut(caption);
    written += static_cast<int64_t>(caption.size());
    resume = s + static_cast<int64_t>(sentinel.size());
  }
  // Stops one byte before the end: a closing brace there would end the document's own group. The
  // fragment therefore has to end with that brace as its last byte.
  written += CopyRange(file, OutHandle, resume, file.Size() - 1);
  // Counted even when the table has no place for a caption, so the numbers follow the tables
  // inserted.
  TableNo += 1;
  ChapterTableNo += 1;
  return written;
}

int64_t TDataRtf::InsertTableFragment(const std::string& name) { return InsertRtfTable(RtfFolder + name + ".rtf"); }

int64_t TDataRtf::InsertPictureFragment(const std::string& name) {
  const std::string path = RtfFolder + name + ".rtf";
  if (!rt::os::fileExists(path)) return 0;
  RtfFile file;
  if (!file.OpenRead(path)) return 0;
  // The copy starts at the first paragraph control word, which drops the header; \pard matches
  // too, as it begins with the same bytes. The last byte is left out as in InsertRtfTable, but no
  // table number is used up.
  const int64_t p = FindInFile(file, 0, "\\par");
  if (p < 0) return 0;
  return CopyRange(file, OutHandle, p, file.Size() - 1);
}

}  // namespace docgen
