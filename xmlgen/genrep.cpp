#include "xmlgen/genrep.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <sstream>

#include "common/storedtext.h"
#include "runtime/data/dataset.h"
#include "runtime/os/files.h"
#include "runtime/paths/paths.h"
#include "runtime/text/strings.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/forms.h"
#include "runtime/ui/progress.h"
#include "xmlgen/elements.h"
#include "xmlgen/generator.h"

namespace xmlgen {

using rt::data::DataSet;
using rt::data::Field;
using rt::data::FieldType;

std::array<DataSet*, kXmlDataSetCount> XmlDataSets{};
GeneratorSeam Generator;

// ------------------------------------------------------------ output file

namespace {

// What the buffer holds before it goes to the file.
constexpr size_t kBufferSize = 1 << 16;
// Code points below this (Latin, Cyrillic, the general punctuation and the
// letter-like symbols) have their byte in a table.
constexpr char32_t kLowCodePoints = 0x2200;

}  // namespace

OutputFile::~OutputFile() { Close(); }

void OutputFile::Create(const std::string& path) {
  Close();
  path_ = rt::os::resolvePath(path);
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) throw std::runtime_error("Cannot create file \"" + path + "\". " + std::strerror(errno));
  buffer_.clear();
  buffer_.reserve(kBufferSize + 4096);
}

void OutputFile::writeOut(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("Cannot write file \"" + path_ + "\". " + std::strerror(errno));
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void OutputFile::Flush() {
  if (fd_ < 0) throw std::runtime_error("File not open");
  try {
    writeOut(buffer_);
  } catch (const std::runtime_error&) {
    buffer_.clear();  // a failed write is not tried again
    throw;
  }
  buffer_.clear();
}

void OutputFile::Close() {
  if (fd_ < 0) return;
  try {
    writeOut(buffer_);
  } catch (const std::runtime_error&) {
    // The file keeps what reached it; the caller's check of the document tells.
  }
  buffer_.clear();
  ::close(fd_);
  fd_ = -1;
}

void OutputFile::SetCodePage(std::optional<rt::text::CodePage> cp) {
  codePage_ = cp;
  lowBytes_.clear();
}

void OutputFile::Write(std::string_view bytes) {
  if (fd_ < 0) throw std::runtime_error("File not open");
  if (bytes.size() >= kBufferSize) {
    Flush();
    writeOut(bytes);
    return;
  }
  buffer_.append(bytes);
  if (buffer_.size() >= kBufferSize) Flush();
}

int OutputFile::byteOf(char32_t c) {
  if (c >= kLowCodePoints) return rt::text::codePointToByte(c, *codePage_);
  if (lowBytes_.empty()) {
    lowBytes_.resize(kLowCodePoints);
    for (char32_t i = 0; i < kLowCodePoints; ++i)
      lowBytes_[i] = static_cast<int16_t>(rt::text::codePointToByte(i, *codePage_));
  }
  return lowBytes_[c];
}

void OutputFile::WriteText(std::string_view utf8) {
  if (!codePage_) {
    Write(utf8);
    return;
  }
  if (fd_ < 0) throw std::runtime_error("File not open");
  for (size_t i = 0; i < utf8.size();) {
    size_t ascii = i;
    while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80) ++ascii;
    buffer_.append(utf8.data() + i, ascii - i);
    i = ascii;
    if (i == utf8.size()) break;
    const char32_t c = rt::text::nextCodePoint(utf8, i);
    const int b = byteOf(c);
    if (b >= 0) {
      buffer_.push_back(static_cast<char>(b));
    } else {  // the code page lacks it: a character reference keeps it
      buffer_ += "&#";
      buffer_ += std::to_string(static_cast<uint32_t>(c));
      buffer_ += ';';
    }
  }
  if (buffer_.size() >= kBufferSize) Flush();
}

// ------------------------------------------------------------ routines

int PosFrom(std::string_view SubStr, std::string_view Text, int Start) {
  if (Start < 1) Start = 1;
  if (SubStr.empty() || static_cast<size_t>(Start) > Text.size()) return 0;
  size_t p = Text.find(SubStr, static_cast<size_t>(Start - 1));
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

namespace {

// One to three bytes as four base64 characters, appended to out.
void appendBase64Group(std::string& out, std::string_view Bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (Bytes.empty()) return;
  auto byte = [&](size_t i) { return i < Bytes.size() ? static_cast<unsigned char>(Bytes[i]) : 0u; };
  unsigned v = (byte(0) << 16) | (byte(1) << 8) | byte(2);
  out.push_back(kAlphabet[(v >> 18) & 63]);
  out.push_back(kAlphabet[(v >> 12) & 63]);
  out.push_back(Bytes.size() > 1 ? kAlphabet[(v >> 6) & 63] : '=');
  out.push_back(Bytes.size() > 2 ? kAlphabet[v & 63] : '=');
}

}  // namespace

std::string EncodeBase64Group(std::string_view Bytes) {
  std::string out;
  appendBase64Group(out, Bytes);
  return out;
}

namespace {

constexpr std::string_view kMarkerLt = "@TARSA!&LT@";
constexpr std::string_view kMarkerGt = "@TARSA!&GT@";

// A value as XML text, appended to out: "<", ">" and "&" escaped, and the
// double quote in an attribute; with markers, the markup markers of
// calculated values become "<" and ">". A line feed in an element's text
// that no carriage return precedes ends its line in CR LF, as the
// document's lines end (texts typed on Linux hold bare line feeds).
void escapeValue(std::string& out, std::string_view s, bool markers, ValuePlace place) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (markers && s[i] == '@') {
      std::string_view rest = s.substr(i);
      if (rest.starts_with(kMarkerLt) || rest.starts_with(kMarkerGt)) {
        out.push_back(rest.starts_with(kMarkerLt) ? '<' : '>');
        i += kMarkerLt.size() - 1;
        continue;
      }
    }
    switch (s[i]) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '\n':
        if (place == ValuePlace::Content && (i == 0 || s[i - 1] != '\r')) out.push_back('\r');
        out.push_back('\n');
        break;
      case '"':
        if (place == ValuePlace::Attribute)
          out += "&quot;";
        else
          out.push_back('"');
        break;
      default: out.push_back(s[i]);
    }
  }
}

// A memo of the label "TRIM": trimmed, and a trailing "[...]" note cut from
// its last "[" on.
std::string trimNote(std::string_view s) {
  std::string t = rt::text::trim(s);
  if (!t.empty() && t.back() == ']') {
    size_t open = t.rfind('[');
    if (open != std::string::npos) t.erase(open);
  }
  return t;
}

// The value's XML text (UTF-8) into out.
void valueText(std::string& out, Field& F, ValuePlace Place) {
  switch (F.DataType()) {
    case FieldType::String: escapeValue(out, common::DecodeStoredText(F.DisplayText()), true, Place); return;
    case FieldType::Memo: {
      std::string s = common::DecodeStoredText(F.AsString());
      if (F.DisplayLabel() == "TRIM") s = trimNote(s);
      escapeValue(out, s, false, Place);
      return;
    }
    case FieldType::Float:
      if (F.DisplayFormat.empty()) F.DisplayFormat = "#0.##########";
      escapeValue(out, F.DisplayText(), false, Place);
      return;
    case FieldType::Integer:
    case FieldType::Date:
    case FieldType::DateTime: escapeValue(out, F.DisplayText(), false, Place); return;
    default: return;
  }
}

}  // namespace

void WriteFieldValue(OutputFile& Out, Field& F, ValuePlace Place) {
  static std::string text;  // kept from value to value: its room is reused
  text.clear();
  valueText(text, F, Place);
  Out.WriteText(text);
}

std::string OutputFileName() { return Generator.DBPath + "\\xml\\" + Generator.FileName + ".xml"; }

// ------------------------------------------------------------ the engine

namespace {

// The unit's state while a document is written: the template text T
// (positions in it are 1-based) and the output file.
std::string T;
OutputFile* Out = nullptr;
// The last document was cut short by a failure: it is not whole, however
// its brackets count.
bool documentCut = false;

int textLength() { return static_cast<int>(T.size()); }

char charAt(int pos) { return pos >= 1 && pos <= textLength() ? T[static_cast<size_t>(pos - 1)] : '\0'; }

// The texts the engine searches the template for: a few fixed ones and, for
// each element tag, forms of its name.
enum Fixed { kGt, kLt, kQuote, kIdAttr, kRefAttr, kTypeAttr, kNilAttr, kFixedCount };
constexpr std::string_view kFixedTexts[kFixedCount] = {">", "<", "\"", "ID=\"", "REF=\"", "type=\"", "xsi:nil"};
enum Form { kBare, kOpening, kPrefixed, kNameEnd, kClosing, kPrefixedEnd, kFormCount };

int nameKey(int tag, Form form) { return kFixedCount + (tag - kFirstElementTag) * kFormCount + form; }
constexpr int kKeyCount = kFixedCount + (kLastElementTag - kFirstElementTag + 1) * kFormCount;

// Every position (1-based, ascending) where each searched text occurs in T,
// found once per document when first searched: a search from a cursor is
// then a binary search, however often the records repeat it and whether or
// not the text is there (a prefixed form that the template does not use).
std::vector<std::vector<int>> occurrences;
std::vector<bool> indexed;

void resetSearches() {
  occurrences.assign(kKeyCount, {});
  indexed.assign(kKeyCount, false);
}

// The positions of text in T, overlapping ones too.
std::vector<int> positionsOf(std::string_view text) {
  std::vector<int> at;
  for (size_t p = T.find(text); p != std::string::npos; p = T.find(text, p + 1)) at.push_back(static_cast<int>(p) + 1);
  return at;
}

const std::vector<int>& positions(int key) {
  std::vector<int>& at = occurrences[static_cast<size_t>(key)];
  if (indexed[static_cast<size_t>(key)]) return at;
  indexed[static_cast<size_t>(key)] = true;
  if (key < kFixedCount) return at = positionsOf(kFixedTexts[key]);
  const int tag = kFirstElementTag + (key - kFixedCount) / kFormCount;
  const Form form = static_cast<Form>((key - kFixedCount) % kFormCount);
  if (form == kBare) return at = positionsOf(XmlElementNames[tag]);
  // The other forms are the bare name with "<", ":" or "</" before it
  // and/or ">" after it.
  const int length = static_cast<int>(XmlElementNames[tag].size());
  for (const int p : positions(nameKey(tag, kBare))) {
    const bool closed = charAt(p + length) == '>';
    switch (form) {
      case kOpening:
        if (charAt(p - 1) == '<') at.push_back(p - 1);
        break;
      case kPrefixed:
        if (charAt(p - 1) == ':') at.push_back(p - 1);
        break;
      case kNameEnd:
        if (closed) at.push_back(p);
        break;
      case kClosing:
        if (closed && charAt(p - 1) == '/' && charAt(p - 2) == '<') at.push_back(p - 2);
        break;
      case kPrefixedEnd:
        if (closed && charAt(p - 1) == ':') at.push_back(p - 1);
        break;
      default: break;
    }
  }
  return at;
}

// PosFrom(the text of key, T, start).
int find(int key, int start) {
  const std::vector<int>& at = positions(key);
  const auto it = std::lower_bound(at.begin(), at.end(), std::max(start, 1));
  return it == at.end() ? 0 : *it;
}

// Writes T[a, b): the characters from a up to but not including b.
void writeT(int a, int b) {
  a = std::max(a, 1);
  b = std::min(b, textLength() + 1);
  if (b > a) Out->Write(std::string_view(T).substr(static_cast<size_t>(a - 1), static_cast<size_t>(b - a)));
}

int nameLength(std::string_view name) { return static_cast<int>(name.size()); }

// The progress window is painted when it appears and then at most every
// 50 ms, its events let through with it: a document has tens of thousands of
// records, and a paint of the bar costs more than writing a record. Between
// the paints the bar keeps its position but is not painted (a change of the
// position paints it at once otherwise).
using Clock = std::chrono::steady_clock;
Clock::time_point messagesLet;

void letMessagesThrough(bool now) {
  const Clock::time_point t = Clock::now();
  if (!now && t - messagesLet < std::chrono::milliseconds(50)) return;
  messagesLet = t;
  rt::ui::ProgressForm* p = Generator.FormProgress;
  if (p) p->ProgressBar->setUpdatesEnabled(true);
  rt::ui::ProcessMessages();
  if (p) p->ProgressBar->setUpdatesEnabled(false);
}

// The bar at position.
void setBar(rt::ui::ProgressForm& p, int position) {
  position = std::clamp(position, 0, 100);
  if (p.progress() != position) p.ProgressBar->setValue(position);
}

// The window shown; the bar starts at 0 with the document (a data set's
// expansion leaves it where it is until its first record: the bar follows
// the records, and a child of one record under each of many parents does
// not move it at all).
void showProgress(bool fromZero) {
  bool shown = false;
  if (rt::ui::ProgressForm* p = Generator.FormProgress) {
    p->ProgressBar->setRange(0, 100);
    if (!p->isVisible()) {
      p->Show();
      shown = true;
    }
    if (fromZero) setBar(*p, 0);
  }
  letMessagesThrough(shown);
}

void SetProgress(int position) {
  if (rt::ui::ProgressForm* p = Generator.FormProgress) setBar(*p, position);
  letMessagesThrough(false);
}

void hideProgress() {
  if (rt::ui::ProgressForm* p = Generator.FormProgress) {
    p->ProgressBar->setUpdatesEnabled(true);
    p->Hide();
  }
}

std::string fieldName(const Field& f) { return f.DataSet().Name + "." + f.FieldName(); }

[[noreturn]] void badElementTag(const Field& f, int tag) {
  throw XmlLinkError("Поле " + fieldName(f) + ": тег елемента " + std::to_string(tag) + " поза межами від 100 до 460");
}

// Data set number of XmlDataSets, named by the link field (the root: none).
DataSet& dataSetOf(int number, const Field* link) {
  const std::string n = std::to_string(number);
  if (number < 0 || number >= kXmlDataSetCount)
    throw XmlLinkError((link ? "Поле " + fieldName(*link) + ": номер" : std::string("Номер")) + " набору даних " + n +
                       " поза межами від 0 до 99");
  const std::string what = (link ? "Поле " + fieldName(*link) + ": набір даних " : "Набір даних ") + n;
  DataSet* d = XmlDataSets[static_cast<size_t>(number)];
  if (!d) throw XmlLinkError(what + " не зареєстровано");
  if (!isElementTag(std::abs(d->Tag)))
    throw XmlLinkError(what + " (" + d->Name + ") має тег елемента " + std::to_string(d->Tag) +
                       " поза межами від 100 до 460");
  return *d;
}

// The position of Name(G) in its opening tag from cursor C, with or without
// a namespace prefix, whichever comes first.
int namePosition(int G, int C) {
  int A = find(nameKey(G, kOpening), C) + 1;
  int B = find(nameKey(G, kPrefixed), C) + 1;
  return B > 1 && (B < A || A == 1) ? B : A;
}

// The position after the closing tag "name>" of G found from `from`.
int afterClosing(int G, int from) {
  return find(nameKey(G, kNameEnd), from) + nameLength(XmlElementNames[G]) + 1;
}

// The filter of a child data set from the key list of the link field's
// label; empty when the label is the field's name.
std::string childFilter(const Field& link) {
  const std::string& L = link.DisplayLabel();
  if (L == link.FieldName()) return {};
  const DataSet& parent = link.DataSet();
  std::string filter;
  for (const std::string& item : rt::text::split(L, ';')) {
    if (item.empty()) continue;
    const bool dropWhenNull = item.front() == '-';
    const std::string name = dropWhenNull ? item.substr(1) : item;
    const Field& key = parent.FieldByName(name);
    if (dropWhenNull && key.IsNull()) continue;
    std::string term;
    if (key.IsNull())
      term = name + " is null ";
    else if (key.DataType() == FieldType::String)
      term = name + "='" + rt::text::replaceAll(key.AsString(), "'", "''") + "'";
    else
      term = name + "=" + key.AsString();
    if (!filter.empty()) filter += " AND ";
    filter += term;
  }
  return filter;
}

// The MIME type of an embedded file by the last three characters of its name.
std::string_view mimeType(std::string_view fileName) {
  std::string ext = rt::text::toUpper(fileName.substr(fileName.size() >= 3 ? fileName.size() - 3 : 0));
  if (ext == "RTF") return "text/richtext";
  if (ext == "TXT") return "text/plain";
  if (ext == "DOC") return "application/msword";
  if (ext == "BMP") return "image/bmp";
  if (ext == "GIF") return "image/gif";
  if (ext == "JPG") return "image/jpeg";
  return "text/plain";
}

// A file of the FILES folder is named by its bare name; anything that could
// reach another folder is not looked up.
bool bareFileName(std::string_view name) {
  return name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos && name != "." &&
         name != "..";
}

// The content of a file as base64, without line breaks, in groups of three
// bytes (a last group of one or two bytes padded).
void writeBase64(const std::string& path) {
  std::ifstream in(rt::os::resolvePath(path), std::ios::binary);
  if (!in) throw std::runtime_error("Cannot open file \"" + path + "\"");
  std::string chunk(3 * 16384, '\0');
  std::string encoded;
  for (;;) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const size_t got = static_cast<size_t>(in.gcount());
    if (in.bad()) throw std::runtime_error("Cannot read file \"" + path + "\"");
    encoded.clear();
    const std::string_view bytes = std::string_view(chunk).substr(0, got);
    for (size_t i = 0; i < got; i += 3) appendBase64Group(encoded, bytes.substr(i, 3));
    Out->Write(encoded);
    if (got < chunk.size()) break;
  }
}

int expand(int number, int Pos, const std::string& filter, const Field* link);

// A leaf element G for field F from cursor C; returns the new cursor.
int leaf(Field& F, int G, int C) {
  const std::string& L = F.DisplayLabel();
  const uint32_t flags = XmlElementFlags[G];
  const bool embedded = L == "F";
  bool noFile = L == "F0";
  std::string fileName, path;
  if (embedded) {
    fileName = common::DecodeStoredText(F.AsString());
    if (!bareFileName(fileName)) {
      rt::ui::MessageBox("Файл \"" + fileName + "\" (поле " + fieldName(F) +
                             ") не вкладено: вкладаються лише файли з каталогу FILES бази даних.",
                         "Помилка", rt::ui::MB_ICONERROR);
      noFile = true;
    } else {
      path = Generator.DBPath + "\\FILES\\" + fileName;
      noFile = !rt::os::fileExists(path);
    }
  }

  if (!F.IsNull() && !noFile) {
    const int Q = namePosition(G, C);
    writeT(C, Q);
    C = Q;
    int K;
    if (embedded) {
      K = find(kTypeAttr, C);
      writeT(C, K + 6);
      C = K + 6;
      Out->Write(mimeType(fileName));
      Out->Write("\"");
      C = find(kQuote, C) + 1;
      K = find(kIdAttr, C);
      writeT(C, K + 4);
      C = K + 4;
      WriteFieldValue(*Out, F, ValuePlace::Attribute);
      Out->Write("\"");
      C = find(kQuote, C) + 1;
      K = find(kGt, C);
      writeT(C, K + 1);
      writeBase64(path);
    } else {
      K = find(kGt, C);
      writeT(C, K + 1);
      WriteFieldValue(*Out, F);
    }
    C = find(kLt, C);  // the closing tag; the placeholder is dropped
    const int X = afterClosing(G, C);
    writeT(C, X);
    return X;
  }

  const int Q = namePosition(G, C);
  if (flags & kOmissible) {  // the element and the whitespace before it go
    int I = C - 1;
    for (int i = Q; i >= C; --i)
      if (charAt(i - 1) == '>') {
        I = i;
        break;
      }
    writeT(C, I);
    return afterClosing(G, Q + 1);
  }
  if (flags & kNillable) {  // a self-closing tag with xsi:nil="true"
    writeT(C, Q);
    const int W = find(kNilAttr, Q);
    writeT(Q, W);
    Out->Write("xsi:nil=\"true\"/>");
    const int K = find(kGt, W);
    return afterClosing(G, K + 1);
  }
  writeT(C, Q);  // the element as the template has it
  C = afterClosing(G, Q + 1);
  writeT(Q, C);
  return C;
}

// Writes the value of a Tag-0 field into the next attribute `attr` (ID="
// or REF=") at or after C; returns the cursor after the attribute.
int fillAttribute(Field& F, Fixed attr, int C) {
  const int K = find(attr, C);
  const int length = nameLength(kFixedTexts[attr]);
  writeT(C, K + length);
  C = K + length;
  WriteFieldValue(*Out, F, ValuePlace::Attribute);
  Out->Write("\"");
  return find(kQuote, C) + 1;
}

// The rule of one field of the current record of a data set whose element
// has the tag ownTag, from cursor C; returns the new cursor.
int fieldRule(Field& F, int ownTag, int C) {
  const int t = F.Tag;
  const std::string& L = F.DisplayLabel();
  if (t == 0) {
    if (L == "ID") return fillAttribute(F, kIdAttr, C);
    if (L == "REF") {
      if (!F.AsString().empty()) return fillAttribute(F, kRefAttr, C);
      const int K = find(kRefAttr, C);  // the attribute goes, the blank before it stays
      writeT(C, K);
      return find(kQuote, K + 5) + 1;
    }
    return C;
  }
  const int G = t <= -100 ? -t : t;
  if (L == "SKIP") {
    if (!isElementTag(G)) badElementTag(F, t);
    const int Q = namePosition(G, C);
    writeT(C, Q);
    return Q;
  }
  if (G == ownTag) {  // the value is the text of the data set's own element
    const int K = find(kGt, C);
    writeT(C, K + 1);
    WriteFieldValue(*Out, F);
    return K + 2;
  }
  if (G < 100) return expand(G, C, childFilter(F), &F);
  if (!isElementTag(G)) badElementTag(F, t);
  return leaf(F, G, C);
}

bool everyFieldNull(const DataSet& D) {
  for (int i = 0; i < D.FieldCount(); ++i)
    if (!D.Fields(i).IsNull()) return false;
  return true;
}

int expand(int number, int Pos, const std::string& filter, const Field* link) {
  DataSet& D = dataSetOf(number, link);
  const int tag = std::abs(D.Tag);
  const std::string_view name = XmlElementNames[tag];

  const int P = find(nameKey(tag, kBare), Pos);
  if (P == 0) {
    rt::ui::MessageBox("Помилка в шаблоні", "Помилка", rt::ui::MB_ICONERROR);
    return Pos;
  }
  // The block starts after the last ">" before the name: the whitespace in
  // front of the element belongs to it.
  int S = P - 1;
  while (S >= Pos && charAt(S - 1) != '>') --S;
  int H = find(nameKey(tag, kClosing), P);
  int E = H + nameLength(name) + 3;
  if (H == 0) {
    H = find(nameKey(tag, kPrefixedEnd), P);
    E = H + nameLength(name) + 2;
  }
  const uint32_t flags = XmlElementFlags[tag];

  D.SetFilter(filter);
  if (!filter.empty()) D.SetFiltered(true);
  D.First();
  showProgress(false);

  const bool allNull = (flags & kOmissible) && D.RecordCount() == 1 && everyFieldNull(D);
  if (D.RecordCount() == 0 || allNull) {
    writeT(Pos, S);
    if (flags & kOmissible) {
      // the element and the whitespace before it vanish
    } else if (flags & kNillable) {
      writeT(S, find(nameKey(tag, kBare), S));
      Out->Write(name);
      Out->Write(" xsi:nil=\"true\"/>");
    } else {
      writeT(S, E);
    }
  } else {
    writeT(Pos, S);
    for (D.First(); !D.Eof(); D.Next()) {
      SetProgress(D.RecNo() * 100 / D.RecordCount());
      int C = S;
      for (int i = 0; i < D.FieldCount(); ++i) C = fieldRule(D.Fields(i), tag, C);
      writeT(C, E);
    }
  }

  D.SetFiltered(false);
  D.SetFilter("");
  D.First();
  return E;
}

// The template file's lines, each followed by CR LF (a line ends at CR LF,
// LF or CR).
std::string loadTemplate(const std::string& path) {
  std::ifstream in(rt::os::resolvePath(path), std::ios::binary);
  if (!in) throw std::runtime_error("Cannot open file \"" + path + "\". " + std::strerror(errno));
  std::ostringstream s;
  s << in.rdbuf();
  const std::string bytes = s.str();
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 16);
  for (size_t i = 0; i < bytes.size();) {
    size_t e = bytes.find_first_of("\r\n", i);
    if (e == std::string::npos) e = bytes.size();
    text.append(bytes, i, e - i);
    text += "\r\n";
    i = e < bytes.size() ? e + 1 : e;
    if (e < bytes.size() && bytes[e] == '\r' && i < bytes.size() && bytes[i] == '\n') ++i;
  }
  return text;
}

// The code page of values: the encoding the XML declaration names, the
// program's windows-1251 when it names none or one not known here.
std::optional<rt::text::CodePage> documentCodePage(std::string_view text) {
  const int end = PosFrom("?>", text, 1);
  const int decl = PosFrom("<?xml", text, 1);
  if (decl == 0 || end == 0 || decl > end) return rt::text::CodePage::CP1251;
  const std::string_view head = text.substr(static_cast<size_t>(decl - 1), static_cast<size_t>(end - decl));
  const size_t at = head.find("encoding");
  if (at == std::string_view::npos) return rt::text::CodePage::CP1251;
  const size_t q = head.find_first_of("\"'", at);
  if (q == std::string_view::npos) return rt::text::CodePage::CP1251;
  const size_t q2 = head.find(head[q], q + 1);
  const std::string enc = rt::text::toLower(head.substr(q + 1, q2 == std::string_view::npos ? 0 : q2 - q - 1));
  if (enc == "utf-8" || enc == "utf8") return std::nullopt;
  if (enc == "windows-1252") return rt::text::CodePage::CP1252;
  if (enc == "ibm866" || enc == "cp866") return rt::text::CodePage::CP866;
  return rt::text::CodePage::CP1251;
}

}  // namespace

int ExpandTemplateBlock(int Number, int Pos, const std::string& Filter) {
  if (!Out) throw std::logic_error("ExpandTemplateBlock outside GenerateXmlFromTemplate");
  return expand(Number, Pos, Filter, nullptr);
}

void GenerateXmlFromTemplate(const std::string& TemplatePath) {
  T = loadTemplate(TemplatePath);
  resetSearches();
  const std::string folder = Generator.DBPath + "\\xml";
  if (!rt::os::folderExists(folder)) rt::os::createFolder(folder);

  OutputFile out;
  Out = &out;
  documentCut = true;
  std::exception_ptr passOn;
  try {
    const std::string name = OutputFileName();
    if (rt::os::fileExists(name)) rt::os::deleteFile(name);
    out.SetCodePage(documentCodePage(T));
    out.Create(name);
    showProgress(true);
    const int after = ExpandTemplateBlock(0, 1, {});
    writeT(after, textLength() + 1);  // the rest, the final CR LF included
    out.Flush();
    documentCut = false;
  } catch (const XmlLinkError&) {
    passOn = std::current_exception();
  } catch (...) {
    // The file keeps what was written; CheckOutputBrackets tells.
  }
  out.Close();
  Out = nullptr;
  hideProgress();
  std::string().swap(T);
  occurrences.clear();
  indexed.clear();
  if (passOn) std::rethrow_exception(passOn);
}

bool CheckOutputBrackets() {
  const std::string name = OutputFileName();
  if (documentCut || !rt::os::fileExists(name)) return false;
  std::ifstream in(rt::os::resolvePath(name), std::ios::binary);
  int count = 0;
  char buf[65536];
  while (count >= 0 && in) {
    in.read(buf, sizeof buf);
    const std::streamsize n = in.gcount();
    for (std::streamsize i = 0; i < n && count >= 0; ++i) {
      if (buf[i] == '<') ++count;
      if (buf[i] == '>') --count;
    }
  }
  return count == 0;
}

}  // namespace xmlgen
