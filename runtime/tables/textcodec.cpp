#include "runtime/tables/textcodec.h"

#include <errno.h>
#include <iconv.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace rt::tables::detail {
namespace {
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1));
}  // namespace

// What iconv made of one code page, made once per process and kept.
struct TextCodec::Foreign {
  enum class Kind { SingleByte, MultiByte, Utf8 } kind = Kind::SingleByte;
  // Single-byte code pages: the UTF-8 bytes of each of the 256 bytes.
  std::array<std::array<char, 4>, 256> bytes{};
  std::array<unsigned char, 256> len{};
  // Multi-byte code pages: one converter, used under the lock.
  iconv_t cd = kNoConverter;
  mutable std::mutex lock;
};

namespace {

std::string iconvName(int number) {
  switch (number) {
    case 10000: return "MACINTOSH";
    case 10007: return "MAC-CYRILLIC";
    case 10029: return "MAC-CENTRALEUROPE";
    default: return "CP" + std::to_string(number);
  }
}

// The code point of one byte alone: -1 when the byte begins a longer
// sequence (a multi-byte code page), -2 when the code page leaves it
// undefined.
long singleByte(iconv_t cd, unsigned char b) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char in[1] = {static_cast<char>(b)};
  char32_t out[4] = {};
  char* ip = in;
  auto* op = reinterpret_cast<char*>(out);
  std::size_t il = 1, ol = sizeof out;
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1)) return errno == EINVAL ? -1 : -2;
  // Code pages that combine letters with the marks after them (cp1255)
  // hold a letter back until the end.
  iconv(cd, nullptr, nullptr, &op, &ol);
  if (sizeof out - ol != sizeof(char32_t)) return -2;
  return static_cast<long>(out[0]);
}

std::unique_ptr<TextCodec::Foreign> makeForeign(int number) {
  auto f = std::make_unique<TextCodec::Foreign>();
  if (number == 65001) {
    f->kind = TextCodec::Foreign::Kind::Utf8;
    return f;
  }
  iconv_t probe = iconv_open("UTF-32LE", iconvName(number).c_str());
  if (probe == kNoConverter) return nullptr;
  std::array<long, 256> cps{};
  bool multi = false;
  for (int b = 0; b < 256 && !multi; ++b) {
    cps[static_cast<std::size_t>(b)] = singleByte(probe, static_cast<unsigned char>(b));
    multi = cps[static_cast<std::size_t>(b)] == -1;
  }
  iconv_close(probe);
  if (multi) {
    f->kind = TextCodec::Foreign::Kind::MultiByte;
    f->cd = iconv_open("UTF-8", iconvName(number).c_str());
    if (f->cd == kNoConverter) return nullptr;
    return f;
  }
  for (int b = 0; b < 256; ++b) {
    long cp = cps[static_cast<std::size_t>(b)];
    std::string s;
    text::appendUtf8(s, cp < 0 ? static_cast<char32_t>(b) : static_cast<char32_t>(cp));
    f->len[static_cast<std::size_t>(b)] = static_cast<unsigned char>(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) f->bytes[static_cast<std::size_t>(b)][i] = s[i];
  }
  return f;
}

// One entry per code page number asked for; nullptr when iconv does not
// know it. The entries live as long as the process (never destroyed, so
// that no table read at exit finds its converter gone).
const TextCodec::Foreign* foreignOf(int number) {
  static std::mutex m;
  static auto& made = *new std::map<int, std::unique_ptr<TextCodec::Foreign>>;
  std::lock_guard g(m);
  auto it = made.find(number);
  if (it == made.end()) it = made.emplace(number, makeForeign(number)).first;
  return it->second.get();
}

}  // namespace

TextCodec::TextCodec(text::CodePage cp) : number_(text::codePageNumber(cp)), system_(cp) {}

std::optional<TextCodec> TextCodec::ofNumber(int number) {
  if (auto cp = text::codePageFromNumber(number)) return TextCodec(*cp);
  const Foreign* f = number > 0 ? foreignOf(number) : nullptr;
  if (!f) return std::nullopt;
  TextCodec c;
  c.number_ = number;
  c.system_.reset();
  c.foreign_ = f;
  return c;
}

TextCodec TextCodec::unknown(std::string label) {
  TextCodec c;
  c.number_ = 0;
  c.system_.reset();
  c.unknown_ = true;
  c.label_ = std::move(label);
  return c;
}

std::string TextCodec::name() const {
  if (system_) return text::codePageName(*system_);
  if (unknown_) return label_;
  if (number_ == 65001) return "utf-8";
  return "cp" + std::to_string(number_);
}

std::string TextCodec::foreignToUtf8(std::string_view bytes) const {
  std::string out;
  switch (foreign_->kind) {
    case Foreign::Kind::SingleByte:
      out.reserve(bytes.size() * 2);
      for (unsigned char b : bytes) out.append(foreign_->bytes[b].data(), foreign_->len[b]);
      return out;
    case Foreign::Kind::Utf8:
      if (text::isValidUtf8(bytes)) return std::string(bytes);
      for (std::size_t i = 0; i < bytes.size();) text::appendUtf8(out, text::nextCodePoint(bytes, i));
      return out;
    case Foreign::Kind::MultiByte: break;
  }
  std::lock_guard g(foreign_->lock);
  iconv(foreign_->cd, nullptr, nullptr, nullptr, nullptr);
  out.resize(bytes.size() * 4 + 8);
  char* ip = const_cast<char*>(bytes.data());
  std::size_t il = bytes.size();
  char* op = out.data();
  std::size_t ol = out.size();
  while (il > 0) {
    if (iconv(foreign_->cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) break;  // cannot happen: four bytes out for every byte in
    // A broken or cut sequence: U+FFFD for its first byte, then go on.
    static const char kReplacement[] = "\xEF\xBF\xBD";
    if (ol < 3) break;
    for (char c : std::string_view(kReplacement, 3)) *op++ = c;
    ol -= 3;
    ++ip;
    --il;
    iconv(foreign_->cd, nullptr, nullptr, nullptr, nullptr);
  }
  out.resize(static_cast<std::size_t>(op - out.data()));
  return out;
}

}  // namespace rt::tables::detail
