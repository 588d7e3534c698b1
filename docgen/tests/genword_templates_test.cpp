// The Word route's templates against the selection of the office layer:
// every block that a chapter repeats or removes is exactly the lines that
// the chapter's search and moves select, and every template holds its
// headings and markers in the order the chapters search them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/office/tests/office_fixture.h"
#include "runtime/office/word.h"

namespace docgen {
namespace {

using namespace rt::office;
namespace fs = std::filesystem;

// The built template: TEMPLATE/<name>.dot of the program folder when the
// build stored it, else the flat document it is stored from.
std::string templateFile(const std::string& name) {
  fs::path dot = fs::path(TARSA_BINARY_DIR) / "dist" / "TEMPLATE" / (name + ".dot");
  if (fs::exists(dot)) return dot.string();
  return (fs::path(TARSA_BINARY_DIR) / "CMakeFiles" / "tarsa-word-templates" / (name + ".fodt")).string();
}

// The paragraphs of a template source as the document holds them (a table
// row as its cells' texts).
std::vector<std::string> sourceParagraphs(const std::string& name) {
  std::ifstream in(std::string(TARSA_WORD_SOURCES_DIR) + "/" + name + ".text");
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (!line.empty() && line[0] == '#') continue;
    if (line == "[contents]") continue;
    if (line.rfind("[page]", 0) == 0) {
      line.erase(0, 6);
      line.erase(0, line.find_first_not_of(' ') == std::string::npos ? line.size() : line.find_first_not_of(' '));
    }
    if (!line.empty() && line[0] == '|') {
      // A one-row table: the selection's text holds its cells one a line.
      std::string cells;
      size_t at = 1;
      for (size_t bar; (bar = line.find('|', at)) != std::string::npos; at = bar + 1) {
        std::string cell = line.substr(at, bar - at);
        cell.erase(0, cell.find_first_not_of(' '));
        cell.erase(cell.find_last_not_of(' ') + 1);
        cells += (cells.empty() ? "" : "\n") + cell;
      }
      line = cells;
    }
    for (const char* prefix : {"== ", "= ", "> "})
      if (line.rfind(prefix, 0) == 0) {
        line = line.substr(std::string(prefix).size());
        break;
      }
    out.push_back(line);
  }
  return out;
}

class TemplatesTest : public rt::office::testing::OfficeTest {
 protected:
  void SetUp() override {
    OfficeTest::SetUp();
    auto w = WordApplication::Attach();
    ASSERT_TRUE(w.has_value()) << lastStartError();
    word_ = *w;
  }
  WordDocument open(const std::string& name) {
    std::string file = templateFile(name);
    EXPECT_TRUE(fs::exists(file)) << file;
    return word_->Documents().Add(file);
  }
  std::optional<WordApplication> word_;
};

bool find(const WordSelection& sel, const std::string& text, bool forward = true) {
  sel.Find().ClearFormatting();
  sel.Find().SetText(text);
  sel.Find().SetForward(forward);
  bool found = sel.Find().Execute();
  sel.Find().SetForward(true);
  return found;
}

// n source paragraphs from the one that holds `first` (its occ-th), each
// with its paragraph end.
std::string sourceLines(const std::vector<std::string>& src, const std::string& first, int n, int occurrence = 1) {
  int seen = 0;
  for (size_t i = 0; i < src.size(); ++i) {
    if (src[i].find(first) == std::string::npos || ++seen < occurrence) continue;
    std::string out;
    for (size_t k = i; k < i + static_cast<size_t>(n) && k < src.size(); ++k) out += src[k] + "\n";
    return out;
  }
  return "(not in the source: " + first + ")";
}

// The source paragraphs above the one that holds `first`.
std::string linesAbove(const std::vector<std::string>& src, const std::string& first, int n, int occurrence = 1) {
  int seen = 0;
  for (size_t i = 0; i < src.size(); ++i) {
    if (src[i].find(first) == std::string::npos || ++seen < occurrence) continue;
    std::string out;
    for (size_t k = i - static_cast<size_t>(n); k < i; ++k) out += src[k] + "\n";
    return out;
  }
  return "(not in the source: " + first + ")";
}

TEST(TemplateSources, TheFlatDocumentsAreBuilt) {
  for (const char* name : {"bases1", "bases2", "bases3", "bases1n", "bases2n", "bases3n", "dozvil", "zayava"})
    EXPECT_TRUE(fs::exists(templateFile(name))) << name;
}

// A forward block: the search (after two screens up) and the moves down
// select the block's lines, and with an empty data set the heading lines
// above it are what the move up selects.
struct ForwardCase {
  std::vector<std::string> templates;
  std::string marker;
  int lines;
  int headingLines;
  int occurrence;  // the how-many-th block of that marker in the source
  std::string after = {};  // the text the search starts after
};

TEST_F(TemplatesTest, ForwardBlocksSelectExactlyTheirLines) {
  const std::vector<std::string> bases = {"bases1", "bases2", "bases3"};
  const std::vector<std::string> all = {"bases1", "bases2", "bases3", "bases1n", "bases2n", "bases3n"};
  const std::vector<ForwardCase> cases = {
      {bases, "PR_PL", 2, 0, 1},          {bases, "NOSTRA_NAME", 1, 4, 1}, {bases, "NEIGHB_NAME", 1, 3, 1},
      {bases, "TLINK_NAME", 1, 3, 1},     {bases, "PR_PL", 2, 0, 2, "Пропозиції на отримання"},       {{"bases1n", "bases2n", "bases3n"}, "PR_PL", 2, 0, 1},
      {{"bases1n", "bases2n", "bases3n"}, "TLINK_NAME", 1, 3, 1},        {all, "REFID", 1, 4, 1},
  };
  for (const ForwardCase& c : cases)
    for (const std::string& name : c.templates) {
      SCOPED_TRACE(name + " " + c.marker + " #" + std::to_string(c.occurrence));
      std::vector<std::string> src = sourceParagraphs(name);
      WordDocument doc = open(name);
      WordSelection sel = doc.Selection();
      sel.HomeKey(kWdStory);
      if (!c.after.empty()) {
        ASSERT_TRUE(find(sel, c.after));
      }
      ASSERT_TRUE(find(sel, c.marker));
      sel.MoveDown(kWdLine, c.lines, kWdExtend);
      EXPECT_EQ(sel.Text(), sourceLines(src, c.marker, c.lines, c.occurrence));
      if (c.headingLines > 0) {
        sel.Delete();
        sel.MoveUp(kWdLine, c.headingLines, kWdExtend);
        EXPECT_EQ(sel.Text(), linesAbove(src, c.marker, c.headingLines, c.occurrence));
      }
      doc.Close();
    }
}

// A backward block: its lines from the marker (from the line's start where
// the chapter goes there first) down to the line before the empty one that
// follows; with no record the lines from the heading the chapter searches.
struct BackwardCase {
  std::string marker;
  bool homeFirst;
  int lines;
  std::string emptyHeading;
  int emptyLines;
};

TEST_F(TemplatesTest, BackwardBlocksSelectExactlyTheirLines) {
  const std::vector<BackwardCase> cases = {
      {"CODE_IND", false, 28, "CODE_IND", 28},   {"TCODE", false, 20, "Опис виробництв", 20},
      {"TCODE", true, 6, "TCODE", 6},            {"EQGROUP", false, 8, "Опис груп", 10},
      {"REGIM", true, 2, "Режими роботи", 3},
  };
  for (const std::string name : {"bases1", "bases2", "bases3", "bases1n", "bases2n", "bases3n"})
    for (const BackwardCase& c : cases) {
      SCOPED_TRACE(name + " " + c.marker + " " + std::to_string(c.lines));
      std::vector<std::string> src = sourceParagraphs(name);
      WordDocument doc = open(name);
      WordSelection sel = doc.Selection();
      sel.HomeKey(kWdStory);
      ASSERT_TRUE(find(sel, c.marker));
      if (c.homeFirst) sel.HomeKey(kWdLine, kWdMove);
      sel.MoveDown(kWdLine, c.lines, kWdExtend);
      EXPECT_EQ(sel.Text(), sourceLines(src, c.marker, c.lines));
      sel.HomeKey(kWdStory);
      if (c.emptyHeading != c.marker) {
        ASSERT_TRUE(find(sel, "Перелік та опис виробництв"));
        sel.MoveDown(kWdLine, 1, kWdMove);
      }
      ASSERT_TRUE(find(sel, c.emptyHeading));
      sel.MoveDown(kWdLine, c.emptyLines, kWdExtend);
      EXPECT_EQ(sel.Text(), sourceLines(src, c.emptyHeading, c.emptyLines));
      doc.Close();
    }
}

// Every paragraph of a template's source (its headings and markers among
// them) is in the built template, in the source's order.
TEST_F(TemplatesTest, EveryTemplateHoldsItsParagraphsInOrder) {
  for (const std::string name : {"bases1", "bases2", "bases3", "bases1n", "bases2n", "bases3n", "dozvil", "zayava"}) {
    SCOPED_TRACE(name);
    WordDocument doc = open(name);
    const std::string text = doc.Content();
    size_t at = 0;
    int found = 0;
    for (const std::string& p : sourceParagraphs(name)) {
      if (p.empty() || p.find('\n') != std::string::npos) continue;  // empty lines, table rows
      size_t next = text.find(p, at);
      ASSERT_NE(next, std::string::npos) << "not in order: " << p;
      at = next + p.size();
      ++found;
    }
    EXPECT_GT(found, 10);
    // The substantiations hold a table of contents, still an index.
    if (name.rfind("bases", 0) == 0) {
      EXPECT_NO_THROW(doc.UpdateTablesOfContents());
    }
    doc.Close();
  }
}

// The conditions lines: from the marker, the line's start to its end; with
// no condition the four lines above go too.
TEST_F(TemplatesTest, ConditionLinesAndTheirHeadings) {
  for (const std::string name : {"bases1", "bases2", "bases3", "bases1n", "bases2n", "bases3n", "dozvil"}) {
    std::vector<std::string> src = sourceParagraphs(name);
    WordDocument doc = open(name);
    WordSelection sel = doc.Selection();
    sel.HomeKey(kWdStory);
    int occurrence = 0;
    while (find(sel, "CASENUM")) {
      ++occurrence;
      SCOPED_TRACE(name + " CASENUM #" + std::to_string(occurrence));
      sel.HomeKey(kWdLine, kWdMove);
      sel.EndKey(kWdLine, kWdExtend);
      EXPECT_EQ(sel.Text() + "\n", sourceLines(src, "CASENUM", 1, occurrence));
      if (name != "dozvil") {
        long at = sel.End();
        sel.Collapse(kWdCollapseStart);
        sel.MoveUp(kWdLine, 4, kWdExtend);
        EXPECT_EQ(sel.Text(), linesAbove(src, "CASENUM", 4, occurrence));
        sel.SetStart(at);
      }
      sel.EndKey(kWdLine, kWdMove);
    }
    EXPECT_EQ(occurrence, name == "dozvil" ? 1 : (name.back() == 'n' ? 2 : 3)) << name;
    doc.Close();
  }
}

}  // namespace
}  // namespace docgen
