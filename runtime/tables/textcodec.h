// The text of a table's fields, in the code page its header names, to
// UTF-8. The system's own code pages (cp866, cp1251, cp1252) go through the
// exact tables of runtime/text, the only ones text is written in; any other
// code page a header names is read through glibc's iconv.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/text/codepage.h"

namespace rt::tables::detail {

class TextCodec {
 public:
  explicit TextCodec(text::CodePage cp = text::CodePage::CP1251);
  // A code page by its number (437, 850, 936 ...; 65001 for UTF-8): the
  // system's own for 866, 1251 and 1252, iconv's for the rest; nullopt when
  // iconv knows no such code page.
  static std::optional<TextCodec> ofNumber(int number);
  // The text of a header that names a code page the system cannot read
  // ("code page 895", "the code page of language driver 0x7F"): ASCII text reads as it is,
  // any other byte cannot be read (readable() is false for it).
  static TextCodec unknown(std::string label);

  int number() const { return number_; }
  // The code page when it is one the system writes; nullopt for others.
  std::optional<text::CodePage> systemCodePage() const { return system_; }
  // "cp866", "cp437", "utf-8"; for an unknown one its label.
  std::string name() const;
  // For messages: "code page cp437", or the label of an unknown one.
  std::string description() const { return unknown_ ? label_ : "code page " + name(); }
  // False for text of an unknown code page that is not ASCII.
  bool readable(std::string_view bytes) const {
    if (!unknown_) return true;
    for (unsigned char b : bytes)
      if (b >= 0x80) return false;
    return true;
  }

  // Every byte string converts: a byte a single-byte code page leaves
  // undefined becomes the code point of its value (as the system's own
  // tables do); a broken sequence of a multi-byte code page becomes U+FFFD.
  std::string toUtf8(std::string_view bytes) const {
    if (system_) return text::toUtf8(bytes, *system_);
    if (unknown_) return std::string(bytes);
    return foreignToUtf8(bytes);
  }

  struct Foreign;

 private:
  std::string foreignToUtf8(std::string_view bytes) const;
  int number_ = 1251;
  std::optional<text::CodePage> system_;
  const Foreign* foreign_ = nullptr;
  bool unknown_ = false;
  std::string label_;
};

}  // namespace rt::tables::detail
