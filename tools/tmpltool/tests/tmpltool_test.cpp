/*
 * Runs template sources written as string literals through the tool: parse turns the text into a
 * Template, and the descriptor, merged areas, row heights and spreadsheet are derived from that.
 * Faults travel as SourceError and are compared as whole messages, so a change of wording or of a
 * reported line breaks a test here. The sources share one heading line, from which the line
 * numbers in the expected faults count. Two tests also have xmllint parse the written spreadsheet,
 * so that program must be installed.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/os/testing/run.h"
#include "tools/tmpltool/fods.h"
#include "tools/tmpltool/sheet.h"

namespace tmpltool {
namespace {

// A source of the given table lines under a few directives.
std::string source(const std::string& directives, const std::string& table) {
  return "template t\n" + directives + "\n" + table;
}

// Takes a source through parse, describe and checkWords in that order and gives the message of the
// first SourceError, so a source with several faults shows the one that the earliest stage meets.
// An exception of another type is not caught and fails the calling test.
std::string faultOf(const std::string& text) {
  try {
    const Template t = parse(text, "t.sheet");
    describe(t);
    checkWords(t);
  } catch (const SourceError& e) {
    return e.what();
  }
  return "(no fault)";
}

// The table's rows count from 1: caption 1, text 2, two heads 3 and 4, band 5, total 6, text 7.
TEST(Tmpltool, DescriptorOfBandsSinglesTotalsAndGroupOptions) {
  const Template t = parse(source("columns 20 20 20 20 20\n"
                                  "block src single\n"
                                  "block list band   # the band\n"
                                  "block com single",
                                  "caption | | | | Таблиця 1.1 | < |\n"
                                  "text    | Джерело | {src.ISTOCHN} | | | |\n"
                                  "head    | Номер | Джерело виділення | < | Викид | < |\n"
                                  "head    | ^ | номер | назва | г/с | т/рік |\n"
                                  "band list | {ISTOCHN once} | {CODE_PUS once=ISTOCHN+CODE_PUS} | "
                                  "{NAME_PUS once=CODE_PUS+ISTOCHN} | {V_GS} | {V_TG once=ISTOCHN} |\n"
                                  "total   | Разом | | | {sum list.V_GS} | |\n"
                                  "text    | {com.NOTE} | < | < | < | < |\n"),
                           "t.sheet");
  const std::vector<DescBlock> d = describe(t);
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].kind, 0);
  EXPECT_EQ(d[0].descRow, 2);
  ASSERT_EQ(d[0].fields.size(), 1u);
  EXPECT_EQ(d[0].fields[0].name, "ISTOCHN");
  EXPECT_EQ(d[0].fields[0].row, 2);
  EXPECT_EQ(d[0].fields[0].col, 2);

  const DescBlock& b = d[1];
  EXPECT_EQ(b.kind, 1);
  // A block's descRow is that of the block before it, plus that block's field count, plus 2. The
  // first block starts at 2 and has one field, so this one starts at 5; the equal number of the
  // band's table row is a coincidence of this source.
  EXPECT_EQ(b.descRow, 2 + 1 + 2);
  EXPECT_EQ(std::vector<int>({b.f1, b.c1, b.f2, b.c2}), std::vector<int>({5, 1, 5, 5}));
  std::vector<std::string> names;
  std::vector<int> groups;
  std::vector<bool> totals;
  for (const DescField& f : b.fields) {
    names.push_back(f.name);
    groups.push_back(f.group);
    totals.push_back(f.totals);
    EXPECT_EQ(f.row, 5);
  }
  // Fields keep the order of their cells. {sum list.V_GS} in the total row adds no sixth name; it
  // shows up as the totals mark on V_GS below.
  EXPECT_EQ(names, std::vector<std::string>({"ISTOCHN", "CODE_PUS", "NAME_PUS", "V_GS", "V_TG"}));
  // ISTOCHN on its own change; CODE_PUS on either; NAME_PUS after CODE_PUS,
  // which stands for both; V_TG after ISTOCHN.
  EXPECT_EQ(groups, std::vector<int>({1, -1, 2, 0, 1}));
  EXPECT_EQ(totals, std::vector<bool>({false, false, false, true, false}));

  EXPECT_EQ(d[2].descRow, b.descRow + 5 + 2);
  EXPECT_EQ(d[2].fields[0].row, 7);

  // The areas: the caption over two cells, the heading's merges.
  const std::vector<Area> a = areas(t);
  // Gives {rows, cols} of the area that starts at the given cell, or an empty vector when none
  // starts there, which the covered check below relies on.
  auto at = [&](int row, int col) {
    for (const Area& x : a)
      if (x.row == row && x.col == col) return std::vector<int>({x.rows, x.cols});
    return std::vector<int>();
  };
  EXPECT_EQ(at(1, 4), std::vector<int>({1, 2}));
  EXPECT_EQ(at(3, 1), std::vector<int>({2, 1}));
  EXPECT_EQ(at(3, 2), std::vector<int>({1, 2}));
  EXPECT_EQ(at(7, 1), std::vector<int>({1, 5}));
  EXPECT_EQ(at(4, 1), std::vector<int>());  // covered
}

TEST(Tmpltool, FaultsOfSources) {
  const std::string cols = "columns 30 30 30\nblock list band\nblock one single";
  struct Case {
    std::string directives, table, fault;
  };
  // The merge case is an L: 'a' spans two columns in its first row and one in the second. The
  // 'once' cases turn on how fields refer to each other: B with once=A+B changes with two fields,
  // so C may not name B alone, and once=A+B needs A or B to have the other in its own 'once'.
  const std::vector<Case> cases = {
      {cols, "weird | a | b | c |\n", "t.sheet:5: unknown row kind 'weird'"},
      {cols, "head | a | b |\n", "t.sheet:5: 2 cells, the table has 3 columns"},
      {cols, "head | a | b | c\n", "t.sheet:5: a table line ends with |"},
      {cols, "head | < | b | c |\n", "t.sheet:5: '<' in the first column"},
      {cols, "head | a | < | c |\nhead | ^ | d | e |\n", "t.sheet:5: the merged area of column 1 is not a rectangle"},
      {cols, "head | a | b | c |\nband list | {A} | {B} | {one.C} |\n",
       "t.sheet:6: {C} of block one in the band row of list"},
      {cols, "band list | {A} | | |\ntext | {list.B} | | |\n", "t.sheet:6: {B} of band list outside its band row"},
      {cols, "band list | {A} | | |\nband list | {B} | | |\n", "t.sheet:6: band list has one row"},
      {cols, "text | {one.A} | | |\n", "t.sheet:3: band list has no row"},
      {cols, "band list | {A} | {B} | |\ntext | {one.C} | | |\ntotal | | {sum list.B} | |\n",
       "t.sheet:7: {sum B} stands in the row right after its band"},
      {cols, "band list | {A} | {B} | |\ntotal | {sum list.B} | {one.C} | |\n",
       "t.sheet:6: {sum B} stands under the band's B"},
      {cols, "band list | {A} | {B} | |\ntotal | | {sum one.C} | |\ntext | {one.C} | | |\n",
       "t.sheet:6: {sum C}: totals are for bands"},
      {cols, "band list | {A} | | |\ntext | {one.B once} | | |\n",
       "t.sheet:6: 'once' of {B}: group options are for bands"},
      {cols, "band list | {A once=X} | | |\ntext | {one.B} | | |\n",
       "t.sheet:5: 'once' names X, no field of band list"},
      {cols, "band list | {A once} | {B once=A+B} | {C once=B} |\ntext | {one.D} | | |\n",
       "t.sheet:5: 'once=B' of C: B has a 'once' of two fields; name both"},
      {cols, "band list | {A once} | {B once} | {C once=A+B} |\ntext | {one.D} | | |\n",
       "t.sheet:5: 'once=A+B' of C: neither field has the other in its own 'once'"},
      {cols, "text | {one.A} | | |\nband list | {B} | | |\ntext | {one.C} | | |\n",
       "t.sheet:4: block one comes after band list but has A above its row"},
      {"columns 30 30 30\nblock list band\nblock one single\nblock two single",
       "text | {two.Z} | | |\nband list | {B} | | |\ntext | {one.C} | | |\n",
       "t.sheet:5: block two comes after band list but has Z above its row"},
      {cols, "band list | {A} | | |\ntext | {B} | | |\n", "t.sheet:6: {B} names its block: {block.B}"},
      {cols, "band list | {A} | | |\n", "t.sheet:4: block one has no field"},
      {cols, "band list | {A} | {B} | < |\ntext | {one.C} | | |\n", "t.sheet:5: a band row has no merged cells (column 2)"},
      {"columns 10", "head | Найменування |\n", "t.sheet:3: 'Найменування' is wider than its cell (64 pt of 24 pt): widen column 1"},
      {"columns 10", "head | a |\ncolumns 10\n", "t.sheet:4: directives come before the table"},
      {"columns 10", "head | [wide] a |\n", "t.sheet:3: unknown flag [wide]"},
      {"columns 10", "head | [lines=2] a |\n", "t.sheet:3: [lines=N] is for a field"},
      {"columns 10", "head | {A} x |\n", "t.sheet:3: a field is the whole of its cell: {A} x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    EXPECT_EQ(faultOf(source(c.directives, c.table)), c.fault);
  }
}

TEST(Tmpltool, RowHeights) {
  const Template t = parse(source("columns 20 20\nfont 10\nblock list band\nblock one single",
                                  "title | A title long enough to need two lines at least here | < |\n"
                                  "head  | a | b b b b b b b b b b b b b b b b b b b b b b b b b b |\n"
                                  "head  | ^ | c |\n"
                                  "band list | {A} | {B} |\n"
                                  "text  | {one.C} | |\n"
                                  "text  | [lines=3] {one.D} | < |\n"),
                           "t.sheet");
  const std::vector<double> h = rowHeights(t);
  ASSERT_EQ(h.size(), 6u);
  // The height of one line at font size 10: 11.7 for the line and a fixed 2.5, 14.2 together. The
  // fixed part counts once per row, so three lines take 3 * 11.7 + 2.5 = 37.6 and not 42.6.
  const double line = 10 * 1.17 + 2.5;
  EXPECT_GT(h[0], line + 5);         // the title wraps
  EXPECT_GT(h[1], 3 * line);         // the long heading
  EXPECT_DOUBLE_EQ(h[2], line);      // one line under it
  EXPECT_EQ(h[3], 0);                // the band follows its content
  EXPECT_EQ(h[4], 0);                // so does a row of fields in their own cells
  EXPECT_DOUBLE_EQ(h[5], 3 * 10 * 1.17 + 2.5);  // a merged field has its lines
  // A heading merged over two rows puts what the first lacks into the last.
  const Template two = parse(source("columns 20 60", "head | b b b b b b b b b b b b b b b b b b b b | x |\n"
                                                     "head | ^ | y |\n"),
                             "t.sheet");
  // This source has no font directive, and the heights match size 10 all the same. The merged
  // heading needs three lines, 37.6; the first row keeps the 14.2 that 'x' needs, and the second
  // gets the remaining 23.4, although 'y' alone would take 14.2.
  const std::vector<double> h2 = rowHeights(two);
  EXPECT_DOUBLE_EQ(h2[0], line);
  EXPECT_GT(h2[1], line);
  EXPECT_DOUBLE_EQ(h2[0] + h2[1], 3 * 10 * 1.17 + 2.5);
  EXPECT_GT(textWidth("Ж", 10, false), textWidth("і", 10, false));
  EXPECT_GT(textWidth("abc", 10, true), textWidth("abc", 10, false));
}

TEST(Tmpltool, TemplateIniAndFlatSpreadsheet) {
  Template a = parse(source("info Опис першої таблиці\ncolumns 30", "caption | Таблиця 1 |\n"), "a.sheet");
  // The name becomes the key in the ini text; it is set by hand because source() heads its sheets
  // with the same 'template t'.
  a.name = "a";
  Template b = parse(source("columns 30", "caption | Таблиця 1 |\n"), "b.sheet");
  Template c = parse(source("info Третя; з «лапками»\ncolumns 30", "caption | x |\n"), "c.sheet");
  c.name = "c";
  // b has no info directive and so gets no line. The text starts with the UTF-8 byte order mark
  // and ends its lines with CR LF; the semicolon and the quotes in the description go through
  // unescaped.
  EXPECT_EQ(templateIni({a, b, c}),
            "\xEF\xBB\xBF[INFO]\r\na.xlt=Опис першої таблиці\r\nc.xlt=Третя; з «лапками»\r\n");

  // The flat spreadsheet is well-formed XML with both sheets; xmllint reads it.
  const Template t = parse(source("columns 30 30\nblock list band",
                                  "caption | & < > \" | Таблиця 1 |\nband list | {A once} | {B} |\n"
                                  "total | Разом | {sum B} |\n"),
                           "t.sheet");
  const std::string xml = flatSpreadsheet(t);
  EXPECT_NE(xml.find("table:name=\"Опис\""), std::string::npos);
  EXPECT_NE(xml.find("table:name=\"Таблиця\""), std::string::npos);
  EXPECT_NE(xml.find("&amp; &lt; &gt; &quot;"), std::string::npos);
  EXPECT_EQ(xml.find("{"), std::string::npos);
  // The process id keeps test runs going on at the same time from writing the same file.
  const auto file = std::filesystem::temp_directory_path() / ("tmpltool_test_" + std::to_string(::getpid()) + ".fods");
  // The stream is a temporary, destroyed at the end of this statement, which flushes and closes
  // the file before xmllint opens it.
  std::ofstream(file) << xml;
  const rt::os::testing::ProgramRun lint = rt::os::testing::runMerged({"xmllint", "--noout", file.string()});
  EXPECT_EQ(lint.status, 0) << lint.out;
  std::filesystem::remove(file);
}

// "[@]" gives a cell the text number format, whatever look it has: one data
// style, named by the styles of the flagged cells alone.
TEST(Tmpltool, TextFormatFlag) {
  const Template t = parse(source("columns 30 30 30\nblock list band",
                                  "head | [@] 001 | [@,title] x | y |\n"
                                  "band list | [@] {CODE_PUS once} | [bold,@] {B} | {C} |\n"),
                           "t.sheet");
  // Rows and cells are indexed from 0 here, unlike the rows in the results of describe and areas,
  // which count from 1.
  const auto& head = t.rows[0].cells;
  const auto& band = t.rows[1].cells;
  EXPECT_TRUE(head[0].look.text);
  EXPECT_TRUE(head[1].look.text);
  EXPECT_TRUE(head[1].look.bold);  // the title's look, the format kept
  EXPECT_FALSE(head[2].look.text);
  EXPECT_EQ(head[0].text, "001");
  EXPECT_TRUE(band[0].look.text);
  EXPECT_TRUE(band[1].look.text && band[1].look.bold);
  EXPECT_FALSE(band[2].look.text);
  EXPECT_FALSE(band[0].look == band[2].look);  // a style of its own

  const std::string xml = flatSpreadsheet(t);
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = xml.find(what); at != std::string::npos; at = xml.find(what, at + 1)) ++n;
    return n;
  };
  // Four cells carry the flag, yet the data style is written once and shared by name.
  EXPECT_EQ(count("<number:text-style style:name=\"NText\"><number:text-content/></number:text-style>"), 1u);
  // The styles of head 1, head 2 and the band's first two cells.
  EXPECT_EQ(count("style:data-style-name=\"NText\""), 4u);
  // A prefix unlike that of the test above: within one process the id alone would give both the
  // same file.
  const auto file = std::filesystem::temp_directory_path() / ("tmpltool_text_" + std::to_string(::getpid()) + ".fods");
  std::ofstream(file) << xml;
  const rt::os::testing::ProgramRun lint = rt::os::testing::runMerged({"xmllint", "--noout", file.string()});
  EXPECT_EQ(lint.status, 0) << lint.out;
  std::filesystem::remove(file);
  // A sheet without the flag has no data style.
  EXPECT_EQ(flatSpreadsheet(parse(source("columns 30", "caption | 001 |\n"), "t.sheet")).find("<number:"),
            std::string::npos);
}

}  // namespace
}  // namespace tmpltool
