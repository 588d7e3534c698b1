// wordtmpl: writes a word-processor template source of dist/templates
// (bases1.text ...) as a flat text document (.fodt), which the build's one
// office run stores as a Word 97-2003 template (.dot).
//
//   wordtmpl SOURCE OUTPUT
//
// The source is UTF-8 text, one paragraph per line, so that the line count
// of a block in the source is its line count in the document (every line of
// a block fits one line of the page at the template's font):
//
//   # text          a comment: no paragraph
//   (empty line)    an empty paragraph
//   = text          a chapter heading (level 1 of the table of contents)
//   == text         a section heading (level 2)
//   > text          a centred bold title line
//   [contents]      the table of contents: an index of the headings that
//                   holds one placeholder entry until the document's run
//                   updates it (the entries would otherwise be found by the
//                   searches; an empty index does not survive the .dot)
//   [page] text     a paragraph that starts a new page
//   | a | b | c |   a table row; adjacent row lines make one table
//   anything else   a paragraph of plain text
//
// A line may end in spaces that belong to it; a trailing "¶" marks where it
// ends when they matter (the mark itself is dropped).
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Works byte by byte: the four characters are ASCII, and the bytes of longer UTF-8 sequences never
// equal them, so Cyrillic text passes unchanged. Going over the input once keeps the ampersand of
// an added entity from being escaped again.
std::string escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Runs of two or more spaces keep their width.
std::string spans(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      size_t j = i;
      while (j < text.size() && text[j] == ' ') ++j;
      size_t n = j - i;
      // A reader of the format collapses white space and drops it at a paragraph's ends, so a
      // plain space will do for a single one between two words. A run, or a single space at either
      // end, becomes a text:s element with its count: two spaces between words give a count of 2,
      // one leading space a count of 1.
      if (n == 1 && i > 0 && j < text.size()) {
        out += ' ';
      } else {
        out += "<text:s text:c=\"" + std::to_string(n) + "\"/>";
      }
      i = j;
      continue;
    }
    size_t j = text.find(' ', i);
    if (j == std::string::npos) j = text.size();
    // Words alone are escaped; the space elements join the result directly, as escaping them would
    // turn the markup into text.
    out += escape(text.substr(i, j - i));
    i = j;
  }
  return out;
}

// Cuts the line end first, as the mark is looked for in the last bytes and a CR would hide it.
// With the mark, the mark goes and the spaces before it stay; without it, trailing spaces go.
std::string trimRight(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
  const std::string mark = "\xC2\xB6";  // ¶
  if (s.size() >= mark.size() && s.compare(s.size() - mark.size(), mark.size(), mark) == 0) {
    s.resize(s.size() - mark.size());
  } else {
    while (!s.empty() && s.back() == ' ') s.pop_back();
  }
  return s;
}

// Removes spaces, not tabs, at both ends; text of nothing but spaces gives an empty string. Once a
// is found, b exists too and needs no test of its own.
std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

// Takes off one bar at either end before splitting, as the first would otherwise open the row with
// an empty cell: '| a | b |' gives a and b. A bar is always a separator, so a cell cannot hold
// one. std::getline returns no empty piece at the very end: '|a||' gives a alone, and main fills
// short rows up to the table's width.
std::vector<std::string> cellsOf(const std::string& line) {
  std::vector<std::string> cells;
  std::string body = trim(line);
  if (!body.empty() && body.front() == '|') body.erase(0, 1);
  if (!body.empty() && body.back() == '|') body.pop_back();
  std::stringstream ss(body);
  std::string cell;
  while (std::getline(ss, cell, '|')) cells.push_back(trim(cell));
  return cells;
}

// The document up to the opening of its text, with the styles main refers to by name. P, T, H1 and
// H2 have twins ending in 'Page' that add a page break before; main forms those names by appending
// 'Page', so a rename has to be made in both places. The XML declaration must be the first thing
// in the file, so the literal starts with it and not with a line break. The table width of 17cm is
// the page's 21 less the margins of 2.5 and 1.5.
const char* kHead = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:font-face-decls>
  <style:font-face style:name="Times New Roman" svg:font-family="'Times New Roman'" style:font-family-generic="roman" style:font-pitch="variable"/>
 </office:font-face-decls>
 <office:styles>
  <style:default-style style:family="paragraph">
   <style:paragraph-properties fo:margin-top="0cm" fo:margin-bottom="0cm"/>
   <style:text-properties style:font-name="Times New Roman" fo:font-size="12pt" fo:language="uk" fo:country="UA"/>
  </style:default-style>
  <style:style style:name="Standard" style:family="paragraph" style:class="text"/>
  <style:style style:name="Heading_20_1" style:display-name="Heading 1" style:family="paragraph" style:parent-style-name="Standard" style:next-style-name="Standard" style:default-outline-level="1" style:class="text">
   <style:paragraph-properties fo:keep-with-next="always"/>
   <style:text-properties fo:font-size="12pt" fo:font-weight="bold"/>
  </style:style>
  <style:style style:name="Heading_20_2" style:display-name="Heading 2" style:family="paragraph" style:parent-style-name="Standard" style:next-style-name="Standard" style:default-outline-level="2" style:class="text">
   <style:paragraph-properties fo:keep-with-next="always"/>
   <style:text-properties fo:font-size="12pt" fo:font-weight="bold" fo:font-style="italic"/>
  </style:style>
  <style:style style:name="Title" style:family="paragraph" style:parent-style-name="Standard" style:class="chapter">
   <style:paragraph-properties fo:text-align="center"/>
   <style:text-properties fo:font-weight="bold"/>
  </style:style>
  <style:style style:name="Contents_20_Heading" style:display-name="Contents Heading" style:family="paragraph" style:parent-style-name="Standard" style:class="index">
   <style:paragraph-properties fo:text-align="center"/>
   <style:text-properties fo:font-weight="bold"/>
  </style:style>
  <style:style style:name="Contents_20_1" style:display-name="Contents 1" style:family="paragraph" style:parent-style-name="Standard" style:class="index">
   <style:paragraph-properties><style:tab-stops><style:tab-stop style:position="17cm" style:type="right" style:leader-style="dotted" style:leader-text="."/></style:tab-stops></style:paragraph-properties>
  </style:style>
  <style:style style:name="Contents_20_2" style:display-name="Contents 2" style:family="paragraph" style:parent-style-name="Standard" style:class="index">
   <style:paragraph-properties fo:margin-left="0.5cm"><style:tab-stops><style:tab-stop style:position="16.5cm" style:type="right" style:leader-style="dotted" style:leader-text="."/></style:tab-stops></style:paragraph-properties>
  </style:style>
  <style:style style:name="Table_20_Contents" style:display-name="Table Contents" style:family="paragraph" style:parent-style-name="Standard" style:class="extra"/>
 </office:styles>
 <office:automatic-styles>
  <style:style style:name="P" style:family="paragraph" style:parent-style-name="Standard"/>
  <style:style style:name="PPage" style:family="paragraph" style:parent-style-name="Standard">
   <style:paragraph-properties fo:break-before="page"/>
  </style:style>
  <style:style style:name="T" style:family="paragraph" style:parent-style-name="Title"/>
  <style:style style:name="TPage" style:family="paragraph" style:parent-style-name="Title">
   <style:paragraph-properties fo:break-before="page"/>
  </style:style>
  <style:style style:name="H1" style:family="paragraph" style:parent-style-name="Heading_20_1"/>
  <style:style style:name="H1Page" style:family="paragraph" style:parent-style-name="Heading_20_1">
   <style:paragraph-properties fo:break-before="page"/>
  </style:style>
  <style:style style:name="H2" style:family="paragraph" style:parent-style-name="Heading_20_2"/>
  <style:style style:name="H2Page" style:family="paragraph" style:parent-style-name="Heading_20_2">
   <style:paragraph-properties fo:break-before="page"/>
  </style:style>
  <style:style style:name="Grid" style:family="table">
   <style:table-properties style:width="17cm" table:align="margins"/>
  </style:style>
  <style:style style:name="GridCell" style:family="table-cell">
   <style:table-cell-properties fo:padding="0.05cm" fo:border="0.5pt solid #000000"/>
  </style:style>
  <style:page-layout style:name="A4">
   <style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" style:print-orientation="portrait"
    fo:margin-top="2cm" fo:margin-bottom="2cm" fo:margin-left="2.5cm" fo:margin-right="1.5cm"/>
  </style:page-layout>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Standard" style:page-layout-name="A4"/>
 </office:master-styles>
 <office:body>
  <office:text>
)";

// Outline level 2 takes in headings of levels 1 and 2, the levels main writes on its text:h
// elements. An entry is the heading's text, a tab and the page number; the tab stops that place
// the number are in the styles Contents 1 and Contents 2 of kHead.
const char* kContents = R"(   <text:table-of-content text:name="Зміст" text:protected="false">
    <text:table-of-content-source text:outline-level="2" text:use-index-marks="false">
     <text:index-title-template text:style-name="Contents_20_Heading">ЗМІСТ</text:index-title-template>
     <text:table-of-content-entry-template text:outline-level="1" text:style-name="Contents_20_1"><text:index-entry-text/><text:index-entry-tab-stop style:type="right" style:leader-char="."/><text:index-entry-page-number/></text:table-of-content-entry-template>
     <text:table-of-content-entry-template text:outline-level="2" text:style-name="Contents_20_2"><text:index-entry-text/><text:index-entry-tab-stop style:type="right" style:leader-char="."/><text:index-entry-page-number/></text:table-of-content-entry-template>
    </text:table-of-content-source>
    <text:index-body>
     <text:index-title text:name="Зміст_Head"><text:p text:style-name="Contents_20_Heading">ЗМІСТ</text:p></text:index-title>
     <text:p text:style-name="Contents_20_1">(зміст оновлюється під час формування документа)<text:tab/>1</text:p>
    </text:index-body>
   </text:table-of-content>
)";

// Closes the three elements that kHead leaves open, innermost first.
const char* kTail = R"(  </office:text>
 </office:body>
</office:document>
)";

}  // namespace

// Reads the whole source, builds the body in memory and opens the output last, so a source that
// cannot be opened leaves an existing output untouched. The exit status is 2 for a wrong call and
// 1 for a file that cannot be read or written.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: wordtmpl SOURCE OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "wordtmpl: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::vector<std::string> lines;
  // The lines are kept because a table row has to look ahead to its neighbours. A line break at
  // the end of the file starts no further line, so it adds no empty paragraph.
  for (std::string line; std::getline(in, line);) lines.push_back(trimRight(line));

  std::string body;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // A comment still ends a table: the loop over rows below stops at it, so rows on its two sides
    // make two tables. The mark counts in the first position of the line alone.
    if (!line.empty() && line[0] == '#') continue;
    if (line == "[contents]") {
      body += kContents;
      continue;
    }
    if (!line.empty() && line[0] == '|') {
      std::vector<std::vector<std::string>> rows;
      size_t j = i;
      for (; j < lines.size() && !lines[j].empty() && lines[j][0] == '|'; ++j) rows.push_back(cellsOf(lines[j]));
      // j stands one past the last row, and the loop's own ++i comes next: rows at indices 4 to 6
      // leave j at 7 and i at 6, and the loop goes on at 7.
      i = j - 1;
      // The widest row sets the width, and shorter rows get empty cells, so that the rows agree
      // with the declared column count.
      size_t columns = 0;
      for (auto& r : rows) columns = std::max(columns, r.size());
      // By now i is the index of the table's last row, so i + 1 is that row's number in the
      // source, 7 for rows at 4 to 6. No two tables share a last row, which keeps the names
      // distinct.
      body += "   <table:table table:name=\"Таблиця" + std::to_string(i + 1) + "\" table:style-name=\"Grid\">\n";
      body += "    <table:table-column table:number-columns-repeated=\"" + std::to_string(columns) + "\"/>\n";
      for (auto& r : rows) {
        body += "    <table:table-row>";
        for (size_t c = 0; c < columns; ++c)
          body += "<table:table-cell table:style-name=\"GridCell\" office:value-type=\"string\"><text:p text:style-name=\"Table_20_Contents\">" +
                  spans(c < r.size() ? r[c] : std::string()) + "</text:p></table:table-cell>";
        body += "</table:table-row>\n";
      }
      body += "   </table:table>\n";
      continue;
    }
    // "[page]" before any paragraph kind: it starts a new page.
    std::string text = line;
    bool page = false;
    if (text.rfind("[page]", 0) == 0) {
      page = true;
      // 6 is the length of '[page]'. The trim brings a following kind mark to the front, so
      // '[page] = Intro' goes on as '= Intro' and becomes a heading in style H1Page.
      text = trim(text.substr(6));
    }
    std::string style = page ? "Page" : "";
    // The space is part of the mark: '=x' is plain text, and '== x' does not begin with '= ', so
    // the two heading tests cannot take each other's lines.
    if (text.rfind("== ", 0) == 0) {
      body += "   <text:h text:style-name=\"H2" + style + "\" text:outline-level=\"2\">" + spans(text.substr(3)) + "</text:h>\n";
    } else if (text.rfind("= ", 0) == 0) {
      body += "   <text:h text:style-name=\"H1" + style + "\" text:outline-level=\"1\">" + spans(text.substr(2)) + "</text:h>\n";
    } else if (text.rfind("> ", 0) == 0) {
      body += "   <text:p text:style-name=\"T" + style + "\">" + spans(text.substr(2)) + "</text:p>\n";
    } else {
      // An empty line ends here too and gives an empty paragraph, and '[page]' alone gives an
      // empty one on a new page.
      body += "   <text:p text:style-name=\"P" + style + "\">" + spans(text) + "</text:p>\n";
    }
  }

  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << kHead << body << kTail;
  // Buffered output may fail as late as the flush, so the stream is closed before the test. A
  // failed open leaves the stream failed as well, so this one test covers opening, writing and
  // closing.
  out.close();
  if (!out) {
    std::cerr << "wordtmpl: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
