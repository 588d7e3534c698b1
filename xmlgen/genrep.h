// The XML template engine: turns an XML template into the XML document of
// one database folder.
//
// The template holds every element the document can contain, once, with
// placeholder content. The engine copies it from left to right into the
// output file; where it meets the element of a registered data set it
// repeats the element for every record, fills the leaves and attributes
// that the fields name, descends into the elements of child data sets and
// drops or nil-marks what has no data. Which element a data set or a field
// fills is told only by its Tag and DisplayLabel:
//
// - data set Tag: the tag of its element (the absolute value counts);
// - field Tag 0 with label "ID" or "REF": the value goes into the next
//   ID="..." or REF="..." attribute (an empty REF value removes it); any
//   other label: the field is ignored;
// - field Tag 1 to 99: the element of child data set number Tag, unfiltered
//   when the label is the field name, else filtered by the key list of the
//   label ("ISTOCHN;SUBST;GR_OBLIK;-TEND": this record's values of these
//   fields; a "-" term is left out when its value is null);
// - field Tag 100 to 460 or -460 to -100 (the absolute value counts): label
//   "SKIP" moves the cursor to that element; the data set's own tag makes
//   the value its element's text; "F" embeds the file of that name in the
//   database's FILES folder as base64 with its MIME type; "TRIM" cuts a
//   memo's trailing bracketed note; anything else is an ordinary leaf.
//
// What a template must satisfy: the first occurrence of an element's name
// from the cursor on is the element's opening tag, and the elements of a
// data set's fields stand in field order; an element closes with "</" +
// name + ">" or, failing that, with a tag ending in ":" + name + ">"; a
// leaf holds placeholder content without "<", and the element of a data
// set that fills its own text exactly one placeholder character; a
// nillable leaf carries an attribute beginning with "xsi:nil"; an
// embedded-file element carries a type and then an ID attribute; an ID or
// REF attribute filled by a Tag-0 field stands after the cursor, before the
// next field's element.
//
// The template's bytes are copied unchanged; lines end in CR LF. Values are
// written in the code page that the template's XML declaration names
// (windows-1251 unless it names another), a character the code page lacks
// as a character reference. In values "<", ">" and "&" are escaped, and in
// attribute values the double quote; in string values the markers
// "@TARSA!&LT@" and "@TARSA!&GT@" become "<" and ">", so that a calculated
// value can carry markup. A bare line feed in an element's text is written
// as CR LF, like the document's own line ends.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/text/codepage.h"

namespace rt::data {
class DataSet;
class Field;
}  // namespace rt::data

namespace xmlgen {

inline constexpr int kXmlDataSetCount = 100;

// The data sets of the document by number, 0 (the root) to 99, filled by
// the run before every document; the engine reads a slot when a field
// names it.
extern std::array<rt::data::DataSet*, kXmlDataSetCount> XmlDataSets;

// A data set or field that names a data set outside 0 to 99, an empty slot
// or an element tag outside 100 to 460: a fault of the data module. The
// message names the field (or the data set); the document ends there.
class XmlLinkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The output document, written through a buffer: Flush writes what is
// buffered (throws std::runtime_error on a failed write), Close writes it as
// far as it can and closes the file. Template text is written as it is;
// value text (UTF-8) in the document's code page.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the file anew; throws std::runtime_error on failure.
  void Create(const std::string& path);
  void Flush();
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // The code page of values; UTF-8 when none (std::nullopt).
  void SetCodePage(std::optional<rt::text::CodePage> cp);
  void Write(std::string_view bytes);
  void WriteText(std::string_view utf8);

 private:
  void writeOut(std::string_view bytes);
  int byteOf(char32_t c);

  int fd_ = -1;
  std::string path_;
  std::string buffer_;
  std::optional<rt::text::CodePage> codePage_ = rt::text::CodePage::CP1251;
  // The code page's byte of each code point below kLowCodePoints (-1: none),
  // made at the first value that needs it.
  std::vector<int16_t> lowBytes_;
};

// The 1-based position of the first occurrence of SubStr in Text at or after
// position Start (a Start before 1 counts as 1); 0 when there is none, when
// SubStr is empty or Start lies past the text. Case-sensitive.
int PosFrom(std::string_view SubStr, std::string_view Text, int Start);

// One to three bytes as four characters of the standard base64 alphabet
// with "=" padding.
std::string EncodeBase64Group(std::string_view Bytes);

// Where a value goes: an element's text or an attribute's value (in
// double quotes).
enum class ValuePlace { Content, Attribute };

// Writes one field's value by its type:
// - string: the display text in display form (the stored text form
//   decoded), escaped, the markup markers restored;
// - integer, date, date-time: the display text;
// - float: the display text, after the field gets the display format
//   "#0.##########" when it has none (the field keeps it);
// - memo: the stored text in display form, escaped; with the label "TRIM"
//   trimmed and without a trailing bracketed note;
// - every other type: nothing.
void WriteFieldValue(OutputFile& Out, rt::data::Field& Field, ValuePlace Place = ValuePlace::Content);

// Expands the element of data set Number found at or after template
// position Pos, with Filter (empty: none) on the data set; writes the
// template from Pos through the end of the element and returns the position
// after its closing tag (Pos when the element is missing: the box "Помилка
// в шаблоні" is shown). Only while GenerateXmlFromTemplate runs.
int ExpandTemplateBlock(int Number, int Pos, const std::string& Filter);

// Writes the document of the open database into the database folder's xml
// folder, as the file-name box's text + ".xml". A template that cannot be
// read throws before anything is written; a failure while the document is
// written leaves the file with what was written so far (CheckOutputBrackets
// is then false); an XmlLinkError does the same and is passed on.
void GenerateXmlFromTemplate(const std::string& TemplatePath);

// The path of the document that GenerateXmlFromTemplate writes now.
std::string OutputFileName();

// True when the last document written exists and its angle brackets
// balance, no ">" coming before its "<".
bool CheckOutputBrackets();

}  // namespace xmlgen
