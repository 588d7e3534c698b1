// The table engine against a real office server, on small templates that
// the tests write (flat spreadsheet XML with a Basic module, saved under
// .xlt names). The saved workbooks are read back with xlrd.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "docgen/genrep.h"
#include "runtime/data/clientdataset.h"
#include "runtime/office/tests/office_fixture.h"
#include "runtime/paths/paths.h"
#include "runtime/text/format.h"
#include "runtime/text/strings.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/progress.h"

namespace docgen {
namespace {

namespace fs = std::filesystem;
using rt::data::ClientDataSet;
using rt::data::FieldType;
using rt::data::Variant;
using rt::office::testing::readFile;
using rt::office::testing::writeFile;

// --- templates ----------------------------------------------------------------

// A sheet as rows of cells. A cell is its text, after optional styles in
// braces ("{bold,box}text"): "#12" is the number 12, "=..." a formula in
// the file's own syntax ("=[.B3]*2"); styles: bold, ul (single underline),
// box (borders), num2 (two decimals), text (the text format "@"), span2/span3 (merged with the cells to
// its right, which the row leaves out), note (a note "примітка"). A row whose first cell is "!tall"
// gets a row height of its own.
using Grid = std::vector<std::vector<std::string>>;

// Escapes in one pass over the input, so the ampersand of an inserted entity is not escaped again:
// a<b becomes a&lt;b, not a&amp;lt;b. The result fits element text and double-quoted attributes;
// apostrophes stay as they are. Bytes of UTF-8 letters match none of the four cases and pass
// through unchanged.
std::string xmlText(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

// Builds one flat spreadsheet document from pieces. sheet() and basic() append to strings, and
// text() puts them in the order the format wants: scripts, styles, body. Sheets keep the order of
// the calls, which matters because the template's macro finds the table sheet by its index. Call
// text() last, since the styles it prints are gathered while the cells are written.
class TemplateWriter {
 public:
  void sheet(const std::string& name, const Grid& grid) {
    body_ += "<table:table table:name=\"" + xmlText(name) + "\">";
    // The row is copied because the "!tall" marker is erased from it below; the caller's grid
    // stays unchanged and can be used for another template.
    for (std::vector<std::string> row : grid) {
      std::string rowStyle;
      if (!row.empty() && row[0] == "!tall") {
        rowStyle = " table:style-name=\"tall\"";
        row.erase(row.begin());
      }
      body_ += "<table:table-row" + rowStyle + ">";
      // A row element needs at least one cell, so an empty row still gets one and keeps its place
      // in the row count. The check comes after the marker is erased, so a row holding just
      // "!tall" is covered too.
      if (row.empty()) body_ += "<table:table-cell/>";
      for (const std::string& c : row) body_ += cell(c);
      body_ += "</table:table-row>";
    }
    body_ += "</table:table>";
  }
  // The code is escaped because Basic source has quotes and the & operator in it. The module name
  // goes in as it is, so it must be a plain identifier.
  void basic(const std::string& module, const std::string& code) {
    scripts_ += "<ooo:module ooo:name=\"" + module + "\"><ooo:source-code>" + xmlText(code) +
                "</ooo:source-code></ooo:module>";
  }
  // Assembles the document without changing the collected parts, so it can be called again, for
  // instance after another sheet was added.
  std::string text() const {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
        " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
        " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
        " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
        " xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\""
        " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
        " xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\""
        " xmlns:ooo=\"http://openoffice.org/2004/office\""
        " xmlns:script=\"urn:oasis:names:tc:opendocument:xmlns:script:1.0\""
        " office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">";
    // The script element is left out when no module was added, so a template written without
    // basic() carries no macro library at all.
    if (!scripts_.empty())
      s += "<office:scripts><office:script script:language=\"ooo:Basic\"><ooo:libraries>"
           "<ooo:library-embedded ooo:name=\"Standard\">" +
           scripts_ + "</ooo:library-embedded></ooo:libraries></office:script></office:scripts>";
    // The fixed styles come first: two number styles that cell styles refer to by name, and the
    // row style for "!tall". Turning the optimal height off makes the given height hold, where
    // otherwise the office would fit the row to its text.
    s += "<office:automatic-styles>"
         "<number:number-style style:name=\"N2\"><number:number number:decimal-places=\"2\""
         " number:min-integer-digits=\"1\"/></number:number-style>"
         "<number:text-style style:name=\"T0\"><number:text-content/></number:text-style>"
         "<style:style style:name=\"tall\" style:family=\"table-row\"><style:table-row-properties"
         " style:row-height=\"0.9cm\" style:use-optimal-row-height=\"false\"/></style:style>";
    // Prints one cell style for each distinct set of flags that cell() met. The names were given
    // out there and are already in the body, so this loop must use them and not number the styles
    // anew.
    for (const auto& [flags, name] : styles_) {
      s += "<style:style style:name=\"" + name + "\" style:family=\"table-cell\"" +
           (flags.count("num2") ? " style:data-style-name=\"N2\"" : "") +
           (flags.count("text") ? " style:data-style-name=\"T0\"" : "") + ">";
      // The cell properties have to stand before the text properties inside a style, so the border
      // is written first.
      if (flags.count("box")) s += "<style:table-cell-properties fo:border=\"0.5pt solid #000000\"/>";
      s += "<style:text-properties";
      if (flags.count("bold")) s += " fo:font-weight=\"bold\"";
      if (flags.count("ul"))
        s += " style:text-underline-style=\"solid\" style:text-underline-width=\"auto\""
             " style:text-underline-color=\"font-color\"";
      s += "/></style:style>";
    }
    s += "</office:automatic-styles><office:body><office:spreadsheet>" + body_ +
         "</office:spreadsheet></office:body></office:document>\n";
    return s;
  }

 private:
  // Turns one cell of a Grid into XML. The braces are taken off first, then the first character of
  // what remains decides between number, formula and text. "{num2,box}#5" thus becomes a bordered
  // number 5 with two decimals, and "{bold}" an empty cell that still has its style.
  std::string cell(std::string c) {
    std::set<std::string> flags;
    if (!c.empty() && c[0] == '{') {
      // A cell that opens with a brace must also close it. For "{bold,box}text" the closing brace
      // is at index 9, so the eight characters from index 1 are split into the two flags and the
      // cell text starts at index 10.
      size_t close = c.find('}');
      for (const std::string& f : rt::text::split(c.substr(1, close - 1), ',')) flags.insert(f);
      c = c.substr(close + 1);
    }
    int span = flags.count("span3") ? 3 : flags.count("span2") ? 2 : 1;
    // erase() returns how many elements it removed, so this reads the note flag and drops it in
    // one step. The note and the spans belong to the cell itself and not to its style; with them
    // gone, "{span2,box}" and "{box}" share one style.
    const std::string note = flags.erase("note") ? "<office:annotation><text:p>примітка</text:p></office:annotation>" : "";
    flags.erase("span2");
    flags.erase("span3");
    std::string attrs;
    if (!flags.empty()) {
      auto it = styles_.find(flags);
      // The key is a set, so the order of flags in the braces makes no difference. The size is
      // taken before the new entry goes in, which names the styles ce1, ce2 and so on without
      // gaps.
      if (it == styles_.end()) it = styles_.emplace(flags, "ce" + std::to_string(styles_.size() + 1)).first;
      attrs += " table:style-name=\"" + it->second + "\"";
    }
    if (span > 1) attrs += " table:number-columns-spanned=\"" + std::to_string(span) + "\" table:number-rows-spanned=\"1\"";
    std::string xml;
    if (c.empty()) {
      xml = "<table:table-cell" + attrs + ">" + note + "</table:table-cell>";
    } else if (c[0] == '#') {
      // The number is written twice, as the value that the office calculates with and as the text
      // shown. What follows the # goes in unescaped and must be a plain decimal with a point. The
      // note stands before the paragraph, as the format asks.
      xml = "<table:table-cell" + attrs + " office:value-type=\"float\" office:value=\"" + c.substr(1) + "\">" + note +
            "<text:p>" + c.substr(1) + "</text:p></table:table-cell>";
    } else if (c[0] == '=') {
      // The stored 0 is a placeholder for the result. The tests expect calculated values, such as
      // 10 for "=[.B3]*2" beside a 5, so the office has to work the formula out itself.
      xml = "<table:table-cell" + attrs + " table:formula=\"of:" + xmlText(c) +
            "\" office:value-type=\"float\" office:value=\"0\">" + note + "</table:table-cell>";
    } else {
      xml = "<table:table-cell" + attrs + " office:value-type=\"string\">" + note + "<text:p>" + xmlText(c) +
            "</text:p></table:table-cell>";
    }
    // A merged cell must be followed by one covered cell for each further column, or the cells
    // after it would slide left. A span2 in column E puts its covered cell in F, and the next
    // entry of the row lands in G.
    for (int i = 1; i < span; ++i) xml += "<table:covered-table-cell/>";
    return xml;
  }

  // From a set of style flags to the style's name. cell() fills it and text() prints it, so each
  // name used in the body has its definition in the head.
  std::map<std::set<std::string>, std::string> styles_;
  std::string body_;
  std::string scripts_;
};

// One block of a descriptor sheet.
struct FieldSpec {
  // The name of a data set field and the cell it goes to. Row and column count from 1 and mean the
  // template before any rows are inserted. A group of 0 writes the field in each record; a
  // positive number is the 1-based position in the block of the field whose change decides. totals
  // asks for a sum under the band, which descriptor() marks by underlining the name.
  std::string name;
  int row = 0, col = 0, group = 0;
  bool totals = false;
};
// Kind 1 is a band repeated for each record, kind 0 a block filled from one record. The four
// numbers are the band's first row and column and its last row and column, so 3, 1, 3, 4 is A3:D3.
// Blocks of kind 0 leave them at 0, and descriptor() does not write them.
struct BlockSpec {
  int kind = 0;
  std::vector<FieldSpec> fields;
  int f1 = 0, c1 = 0, f2 = 0, c2 = 0;
};

// The # makes cell() write a number; without it the descriptor would hold the digits as text.
std::string num(int n) { return "#" + std::to_string(n); }

// The descriptor sheet: B1 the number of blocks, C1... their rows, the
// blocks one after the other from row 2.
Grid descriptor(const std::vector<BlockSpec>& blocks) {
  // Row 1 is made first because the block rows are added to it while the blocks are appended
  // below.
  Grid g(1);
  g[0] = {"", num(static_cast<int>(blocks.size()))};
  for (const BlockSpec& b : blocks) {
    // The header is not in the grid yet, so its sheet row is the present size plus one. For
    // bandAndNote() the band's header goes to row 2 and its three fields to rows 3 to 5, so the
    // second header is at row 6 and row 1 reads: blank, 2, 2, 6.
    g[0].push_back(num(static_cast<int>(g.size()) + 1));
    std::vector<std::string> head = {"", num(static_cast<int>(b.fields.size())), num(b.kind)};
    // A header holds the field count and the kind in B and C; a band adds its area in D to G. The
    // field rows below follow the same split, with the group option in D for bands alone.
    if (b.kind == 1) head.insert(head.end(), {num(b.f1), num(b.c1), num(b.f2), num(b.c2)});
    g.push_back(head);
    for (const FieldSpec& f : b.fields) {
      std::vector<std::string> row = {(f.totals ? "{ul}" : "") + f.name, num(f.row), num(f.col)};
      if (b.kind == 1) row.push_back(num(f.group));
      g.push_back(row);
    }
  }
  return g;
}

// The template's macro: it writes the folder it is given into H1 of the
// table sheet.
const char* kMacro =
    "Function tarsa6_(folder As String) As String\n"
    " ThisComponent.Sheets.getByIndex(1).getCellByPosition(7, 0).setString(\"macro \" & folder)\n"
    " tarsa6_ = \"ok\"\n"
    "End Function\n";

// The order of the sheets is part of the contract: the descriptor first, the table second, where
// the macro writes by index 1, and the macro's own sheet third. With macroSheet false the third
// sheet and the module are both left out.
std::string workbookTemplate(const Grid& desc, const Grid& table, bool macroSheet = true) {
  TemplateWriter w;
  w.sheet("Опис", desc);
  w.sheet("Таблиця", table);
  if (macroSheet) {
    w.sheet("tarsa6", {{"macro sheet"}});
    w.basic("tarsa6", kMacro);
  }
  return w.text();
}

// --- data sets ----------------------------------------------------------------

struct Col {
  std::string name;
  FieldType type;
  std::string displayFormat;
};

Variant S(const char* s) { return Variant::string(s); }
Variant R(double d) { return Variant::real(d); }
Variant I(int64_t i) { return Variant::integer(i); }

// Returns an open data set standing on its first record. Each row gives its values in the order of
// cols; a shorter row leaves its last fields unset. No rows at all give a set that is open but
// empty, which the tests keep apart from a closed one.
std::unique_ptr<ClientDataSet> dataSet(const std::vector<Col>& cols, const std::vector<std::vector<Variant>>& rows) {
  auto ds = std::make_unique<ClientDataSet>();
  for (const Col& c : cols) ds->FieldDefs().Add(c.name, c.type, c.type == FieldType::String ? 40 : 0);
  ds->CreateDataSet();
  for (const Col& c : cols) ds->FieldByName(c.name).DisplayFormat = c.displayFormat;
  for (const auto& row : rows) {
    ds->Append();
    for (size_t i = 0; i < row.size(); ++i) ds->Fields(static_cast<int>(i)).SetValue(row[i]);
    ds->Post();
  }
  // Merging makes the appended records the base data instead of pending changes. The cursor is
  // then on the last record, so First() takes it back to the start.
  ds->MergeChangeLog();
  ds->First();
  return ds;
}

// --- reading the output ---------------------------------------------------------

std::string readXls(const std::string& path, bool formats = false) {
  // A missing workbook gives a marker text and not an exception, so the comparison in the test
  // fails with a message that shows the cause.
  if (!fs::exists(path)) return "(no file)";
  return rt::office::testing::commandOutput(formats ? std::vector<std::string>{"/usr/bin/python3", TARSA_XLS_READER, "--formats", path}
                                                    : std::vector<std::string>{"/usr/bin/python3", TARSA_XLS_READER, path});
}

// The lines of one sheet of a reader's dump.
std::string sheetOf(const std::string& dump, const std::string& name) {
  // The newline is part of the search, so the name has to match to the end of its line. A sheet
  // listed as hidden has more text after its name and gives the "no sheet" marker.
  size_t at = dump.find("== " + name + "\n");
  if (at == std::string::npos) return "(no sheet " + name + ")";
  at = dump.find('\n', at) + 1;
  // The search starts at the newline that ends the header, so a sheet without lines, followed at
  // once by the next header, gives an empty text. The step past the found newline keeps the last
  // line's own line end in the result. The last sheet runs up to the macros line.
  size_t end = dump.find("\n== ", at - 1);
  if (end == std::string::npos) end = dump.find("macros:", at);
  else ++end;
  return dump.substr(at, end - at);
}

// "Опис (hidden),Таблиця" and whether the file carries macros.
std::string sheetList(const std::string& dump) {
  // Takes the rest of each header line after "== ", so a hidden mark stays with the sheet's name.
  // The macros line follows after a semicolon, which lets one string check the sheets, their
  // order, their visibility and the macros.
  std::string out;
  size_t at = 0;
  while ((at = dump.find("== ", at)) != std::string::npos) {
    size_t nl = dump.find('\n', at);
    out += (out.empty() ? "" : ",") + dump.substr(at + 3, nl - at - 3);
    at = nl;
  }
  size_t m = dump.find("macros: ");
  return out + (m == std::string::npos ? "" : "; " + dump.substr(m, dump.find('\n', m) - m));
}

// --- the fixture ----------------------------------------------------------------

QApplication& qtApp() {
  // Qt allows one application object per process, so it is made on the first call and kept for all
  // tests. It is not deleted, which avoids tearing Qt down among the other statics at exit. The 0
  // for setenv leaves a platform chosen in the environment in force.
  static QApplication* app = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these must
    // outlast the lambda; locals would dangle.
    static int argc = 1;
    static char name[] = "genrep_test";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

// Puts a program folder, a database folder and a progress form in place for the engine, which
// reaches them through the global shell. The office server and the temporary folder behind path()
// come from the base fixture, so its SetUp runs first and its TearDown last.
class GenrepTest : public rt::office::testing::OfficeTest {
 protected:
  void SetUp() override {
    OfficeTest::SetUp();
    rt::text::setFormatSettings(rt::text::FormatSettings{});
    // The program folder and the database folder apart, as installed.
    rt::os::setProgramFolder(path("prog"));
    db_ = path("db");
    fs::create_directories(db_);
    fs::create_directories(prog("TEMPLATE"));
    GenrepShell& shell = genrepShell();
    // The callbacks read the members when the engine asks, so a test can change version_ or
    // t6Include_ after SetUp and the next call sees the new value. They capture this, which is why
    // TearDown has to remove them.
    shell.DBPath = [this] { return db_; };
    shell.Version = [this] { return version_; };
    shell.T6Include = [this] { return t6Include_; };
    qtApp();
    rt::ui::ProgressLayout layout;
    layout.caption = "Тарса 6";
    progress_ = std::make_unique<rt::ui::ProgressForm>("FormProgress", layout);
    shell.FormProgress = progress_.get();
    // The switch is global and some tests leave it set to record by record, so each test starts
    // from the batched way.
    genrep_testing::SetRowByRowBands(false);
  }
  // The shell goes first: it holds a raw pointer to the progress form and callbacks into this
  // fixture. Were the form destroyed before it, the shell would point at freed memory for a
  // moment.
  void TearDown() override {
    genrepShell() = GenrepShell{};
    progress_.reset();
    OfficeTest::TearDown();
  }

  // Runs MakeExcelTable on the template (written under the program folder)
  // with the data sets as elements 0, 1, ...; every box shown is recorded.
  std::vector<std::string> make(const std::string& templateRel, const std::string& content,
                                const std::vector<rt::data::DataSet*>& sets, const std::string& suffix = {}) {
    std::string file = prog(templateRel);
    fs::create_directories(fs::path(file).parent_path());
    writeFile(file, content);
    // Stores just the sets that are given. Higher elements keep the pointers of earlier calls, and
    // the cases about blocks without a stored set depend on the engine not using those.
    for (size_t i = 0; i < sets.size(); ++i) ReportDataSet[static_cast<int>(i)] = sets[i];
    // A box beyond the four answers below is reported as a test failure instead of waiting for a
    // user. The boxes that did appear are returned as texts, so an empty result means that none
    // was shown.
    rt::ui::DialogScript script([](const std::string& m) { ADD_FAILURE() << m; });
    for (int i = 0; i < 4; ++i) script.answer(rt::ui::mrOk);
    // The table routines spell their paths with the programs' separators.
    MakeExcelTable(rt::os::programFolder() + rt::text::replaceAll(templateRel, "/", "\\"), suffix);
    std::vector<std::string> boxes;
    for (const auto& b : script.boxes()) {
      EXPECT_EQ(b.title, "Помилка");
      EXPECT_EQ(b.icon, rt::ui::BoxIcon::Error);
      boxes.push_back(b.text);
    }
    script.clear();
    return boxes;
  }
  std::string table(const std::string& name) { return db_ + "/Tables/" + name; }
  std::string prog(const std::string& rel) const { return path("prog/" + rel); }
  // Closing a workbook moves the later ones down, so the first is closed until none is left.
  // Attach() may give nothing when no server runs, and then there is nothing to close.
  static void closeAll() {
    if (auto a = rt::office::ExcelApplication::Attach())
      while (a->Workbooks().Count() > 0) a->Workbooks().Item(1).Close();
  }

  std::unique_ptr<rt::ui::ProgressForm> progress_;
  std::string db_;
  int version_ = 0;
  int t6Include_ = 0;
};

// The table sheet of most cases: a caption, a header, the band row (A bold,
// B 5, C "-", D 7), a totals row and a note row.
const Grid kTable = {
    {"Таблиця 4.1"},
    {"Назва", "Кількість", "Ціна"},
    {"{bold}", "#5", "-", "#7"},
    {"Разом"},
    {"Примітка"},
};

// Block 0 a band over row 3 (NAME, QTY with totals, PRICE), block 1 one
// record with NOTE in B5.
std::vector<BlockSpec> bandAndNote() {
  // The band covers A3:D3 but has no field for D, so the template's 7 has to be copied into each
  // row. NOTE is given at row 5 of the template; with three records the band grows by two rows and
  // the text belongs in row 7.
  BlockSpec band{1, {{"NAME", 3, 1}, {"QTY", 3, 2, 0, true}, {"PRICE", 3, 3}}, 3, 1, 3, 4};
  BlockSpec note{0, {{"NOTE", 5, 2}}};
  return {band, note};
}

const std::vector<Col> kBandCols = {{"NAME", FieldType::String, ""}, {"QTY", FieldType::Float, ""},
                                    {"PRICE", FieldType::Float, ""}};

TEST_F(GenrepTest, EdgeCasesOfTheTable) {
  auto three = dataSet(kBandCols, {{S("Сталь"), R(12.5), R(3.5)}, {S("Мідь"), R(7), R(10)}, {S("Олово"), R(2), R(2.25)}});
  auto empty = dataSet(kBandCols, {});
  auto note = dataSet({{"NOTE", FieldType::String, ""}}, {{S("так")}});
  // Closed after it was built, so it has fields and no records but is not open. The set named
  // empty differs from it just in being open, and the two lead to different tables.
  auto closed = dataSet(kBandCols, {});
  closed->Close();
  const std::string withBand = workbookTemplate(descriptor(bandAndNote()), kTable);
  // The macro writes the folder it receives into H1, so the expected text needs the resolved path
  // with a slash at its end.
  const std::string templateFolder = rt::os::resolvePath(prog("TEMPLATE")) + "/";

  // Each case is a function, so its work starts inside the loop, after the server was emptied and
  // the flag reset. It also lets a case own its data sets or call make() twice.
  struct Case {
    const char* what;
    std::function<std::vector<std::string>()> run;
    std::string output;  // file under Tables
    std::vector<std::string> boxes;
    std::string sheets;  // sheet list and macro mark of the output
    std::string table;   // the table sheet as read back
  };
  // What the template looks like when no block was filled but the macro ran. Seven bars stand
  // between A1 and the macro's text in H1; the totals row has no sum, because the band was not
  // processed.
  const std::string unfilled = "Таблиця 4.1|||||||macro " + templateFolder +
                               "\nНазва|Кількість|Ціна\n|5|-|7\nРазом\nПримітка\n";
  const std::vector<Case> cases = {
      {"N = 0: the saved copy of the template, with the macro step and the hidden descriptor",
       [&] {
         t6Include_ = 1;
         return make("TEMPLATE/t4_1.xlt", workbookTemplate(descriptor({}), kTable), {three.get()});
       },
       "t4_1.xls", {}, "Опис (hidden),Таблиця; macros: no", unfilled},
      {"element 0 not open: as N = 0",
       [&] {
         t6Include_ = 1;
         return make("TEMPLATE/t4_1.xlt", withBand, {closed.get(), note.get()});
       },
       "t4_1.xls", {}, "Опис (hidden),Таблиця; macros: no", unfilled},
      {"nothing stored since the last call: as N = 0 (element 0 still holds an open set)",
       [&] { return make("TEMPLATE/t4_1.xlt", withBand, {}); },
       "t4_1.xls", {}, "Опис (hidden),Таблиця; macros: no",
       "Таблиця 4.1\nНазва|Кількість|Ціна\n|5|-|7\nРазом\nПримітка\n"},
      {"an empty band keeps its row and sums it (m = 1)",
       [&] { return make("TEMPLATE/t4_1.xlt", withBand, {empty.get(), note.get()}); },
       "t4_1.xls", {}, "Опис (hidden),Таблиця; macros: no",
       "Таблиця 4.1\nНазва|Кількість|Ціна\n|5|-|7\nРазом|5\nПримітка|так\n"},
      {"three records: copies of the band row, the later block 2 rows down, totals of 3",
       [&] { return make("TEMPLATE/t4_1.xlt", withBand, {three.get(), note.get()}); },
       "t4_1.xls", {}, "Опис (hidden),Таблиця; macros: no",
       "Таблиця 4.1\nНазва|Кількість|Ціна\nСталь|12.5|3.5|7\nМідь|7|10|7\nОлово|2|2.25|7\nРазом|21.5\nПримітка|так\n"},
      {"a single-record block over an empty data set writes nothing",
       [&] {
         auto none = dataSet({{"NOTE", FieldType::String, ""}}, {});
         return make("TEMPLATE/t4_1.xlt", withBand, {three.get(), none.get()});
       },
       "t4_1.xls", {}, "Опис (hidden),Таблиця; macros: no",
       "Таблиця 4.1\nНазва|Кількість|Ціна\nСталь|12.5|3.5|7\nМідь|7|10|7\nОлово|2|2.25|7\nРазом|21.5\nПримітка\n"},
      {"a block beyond the elements stored in this call reads as empty",
       [&] { return make("TEMPLATE/t4_1.xlt", withBand, {three.get()}); },
       "t4_1.xls", {}, "Опис (hidden),Таблиця; macros: no",
       "Таблиця 4.1\nНазва|Кількість|Ціна\nСталь|12.5|3.5|7\nМідь|7|10|7\nОлово|2|2.25|7\nРазом|21.5\nПримітка\n"},
      {"group options: 1 on the key, -1, 2 on a field of option -1, 1 on another field",
       [&] {
         // The rows are chosen so that SUB stays the same while KEY changes: from the third to the
         // fourth record SUB is y both times, yet the expected table writes it again under the new
         // key B. Fields held back leave the template's own text, "-" or ".", in their place.
         auto groups = dataSet({{"KEY", FieldType::String, ""}, {"SUB", FieldType::String, ""},
                                {"VAL", FieldType::Integer, ""}, {"NOTE", FieldType::String, ""},
                                {"EXTRA", FieldType::String, ""}},
                               {{S("A"), S("x"), I(1), S("n1"), S("e1")},
                                {S("A"), S("x"), I(2), S("n2"), S("e2")},
                                {S("A"), S("y"), I(3), S("n3"), S("e3")},
                                {S("B"), S("y"), I(4), S("n4"), S("e4")},
                                {S("B"), S("y"), I(5), S("n5"), S("e5")}});
         BlockSpec band{1,
                        {{"KEY", 2, 1, 1}, {"SUB", 2, 2, -1}, {"VAL", 2, 3}, {"NOTE", 2, 4, 2}, {"EXTRA", 2, 5, 1}},
                        2, 1, 2, 5};
         auto boxes = make("TEMPLATE/t2_1.xlt", workbookTemplate(descriptor({band}), {{"Шапка"}, {"", "-", "", "", "."}}),
                           {groups.get()});
         groups.reset();
         return boxes;
       },
       "t2_1.xls", {}, "Опис (hidden),Таблиця; macros: no",
       "Шапка\nA|x|1|n1|e1\n|-|2||.\n|y|3|n3|.\nB|y|4|n4|e4\n|-|5||.\n"},
      {"integer 0 and empty text keep the template's cell, DELTA 0 writes 0, formats",
       [&] {
         // Most of the fields test a value that is near zero or empty. CNT 0, the null TXT and
         // OTHER 0 leave x, y and w standing, while DELTA writes its 0. With the same format 1.26
         // arrives rounded as 1.3 but 0.04 arrives whole, and the logical value leaves the v.
         auto one = dataSet({{"CNT", FieldType::Integer, ""}, {"TXT", FieldType::String, ""},
                             {"DELTA", FieldType::Float, ""}, {"OTHER", FieldType::Float, ""},
                             {"F1", FieldType::Float, "0.0"}, {"F2", FieldType::Float, "0.0"},
                             {"ST", FieldType::String, ""}, {"INT", FieldType::SmallInt, ""},
                             {"YES", FieldType::Boolean, ""}},
                            {{I(0), Variant::null(), R(0), R(0), R(0.04), R(1.26), S("Ўндекс$27 ї#"), I(42),
                              Variant::logical(true)}});
         std::vector<FieldSpec> fields;
         // Field c goes to column c of row 1, so the expected line reads in the order of the data
         // set.
         for (int c = 1; c <= 9; ++c) fields.push_back({one->Fields(c - 1).FieldName(), 1, c});
         auto boxes = make("TEMPLATE/t5_3.xlt",
                           workbookTemplate(descriptor({{0, fields}}), {{"x", "y", "z", "w", "", "", "", "", "v"}}),
                           {one.get()});
         one.reset();
         return boxes;
       },
       "t5_3.xls", {}, "Опис (hidden),Таблиця; macros: no", "x|y|0|w|0.04|1.3|Індекс' єї|42|v\n"},
      {"t4_.xlt with suffix 2 gives t4_2.xls, replacing an older file",
       [&] {
         fs::create_directories(db_ + "/Tables");
         // The older file is not even a workbook, so reading a proper table back proves that it
         // was replaced and not opened or kept.
         writeFile(table("t4_2.xls"), "older");
         return make("TEMPLATE/t4_.xlt", withBand, {three.get(), note.get()}, "2");
       },
       "t4_2.xls", {}, "Опис (hidden),Таблиця; macros: no",
       "Таблиця 4.1\nНазва|Кількість|Ціна\nСталь|12.5|3.5|7\nМідь|7|10|7\nОлово|2|2.25|7\nРазом|21.5\nПримітка|так\n"},
      {"the same table again while the first stays open in the server: the first is closed",
       [&] {
         // The first call leaves its workbook open in the server. The second must close that one
         // before saving under the same name, so one workbook is open at the end and the file
         // holds the three records.
         make("TEMPLATE/t6_5.xlt", withBand, {empty.get(), note.get()});
         auto boxes = make("TEMPLATE/t6_5.xlt", withBand, {three.get(), note.get()});
         EXPECT_EQ(rt::office::ExcelApplication::Attach()->Workbooks().Count(), 1);
         return boxes;
       },
       "t6_5.xls", {}, "Опис (hidden),Таблиця; macros: no",
       "Таблиця 4.1\nНазва|Кількість|Ціна\nСталь|12.5|3.5|7\nМідь|7|10|7\nОлово|2|2.25|7\nРазом|21.5\n"
       "Примітка|так\n"},
      {"the same while it was changed in the server since: the box, and it stays",
       [&] {
         make("TEMPLATE/t6_5.xlt", withBand, {empty.get(), note.get()});
         // The edit makes the open workbook differ from its file, so closing it would lose the
         // change. The expected table is the first call's result from disk, without the new cell,
         // since nothing was saved after the edit.
         rt::office::ExcelApplication::Attach()->Workbooks().Item(1).WorkSheets(2).Cells(9, 1).SetValue("зміна");
         return make("TEMPLATE/t6_5.xlt", withBand, {three.get(), note.get()});
       },
       "t6_5.xls", {std::string(kMsgDocumentOpen)}, "Опис (hidden),Таблиця; macros: no",
       "Таблиця 4.1\nНазва|Кількість|Ціна\n|5|-|7\nРазом|5\nПримітка|так\n"},
      {"a workbook another office program holds open: the box",
       [&] {
         make("TEMPLATE/t6_5.xlt", withBand, {empty.get(), note.get()});
         closeAll();
         // The office marks an open document by a lock file of this name beside it. closeAll()
         // comes first so that the server itself does not hold the workbook, and the lock then
         // names another user. It is removed before the case ends, as it would block later saves
         // under that name.
         writeFile(table(".~lock.t6_5.xls#"), ",user,elsewhere,01.01.2027 10:00,file:///home/user/profile;");
         auto boxes = make("TEMPLATE/t6_5.xlt", withBand, {three.get(), note.get()});
         fs::remove(table(".~lock.t6_5.xls#"));
         return boxes;
       },
       "t6_5.xls", {std::string(kMsgDocumentOpen)}, "Опис (hidden),Таблиця; macros: no",
       "Таблиця 4.1\nНазва|Кількість|Ціна\n|5|-|7\nРазом|5\nПримітка|так\n"},
      {"a suffix made from data keeps the workbook in Tables",
       [&] { return make("TEMPLATE/t13_2.xlt", withBand, {three.get(), note.get()}, "(a/b..c\\d)"); },
       "t13_2(a_b_c_d).xls", {}, "Опис (hidden),Таблиця; macros: no",
       "Таблиця 4.1\nНазва|Кількість|Ціна\nСталь|12.5|3.5|7\nМідь|7|10|7\nОлово|2|2.25|7\nРазом|21.5\n"
       "Примітка|так\n"},
      {"a t9 folder with T6Include 0 runs no macro",
       [&] { return make("t9/t5_1.xlt", withBand, {empty.get(), note.get()}); },
       "t5_1.xls", {}, "Опис (hidden),Таблиця; macros: no",
       "Таблиця 4.1\nНазва|Кількість|Ціна\n|5|-|7\nРазом|5\nПримітка|так\n"},
      {"t9_1.xlt runs the macro with T6Include 0",
       [&] { return make("TEMPLATE/t9_1.xlt", withBand, {empty.get(), note.get()}); },
       "t9_1.xls", {}, "Опис (hidden),Таблиця; macros: no",
       "Таблиця 4.1|||||||macro " + templateFolder + "\nНазва|Кількість|Ціна\n|5|-|7\nРазом|5\nПримітка|так\n"},
      {"a band of two template rows goes record by record",
       [&] {
         // The template has five rows, and the two records after the first add one row each, so
         // seven are expected. The second row of the band, "y" and "z", does not survive the
         // copying.
         BlockSpec band{1, {{"NAME", 3, 1}}, 3, 1, 4, 2};
         return make("TEMPLATE/t7_1.xlt",
                     workbookTemplate(descriptor({band}), {{"Т"}, {"Ш"}, {"-", "x"}, {"y", "z"}, {"Разом"}}),
                     {three.get()});
       },
       "t7_1.xls", {}, "Опис (hidden),Таблиця; macros: no",
       // Each record inserts one row and copies two: the second overwrites
       // the row below.
       "Т\nШ\nСталь|x\nМідь|x\nОлово|x\nСталь|x\nРазом\n"},
  };
  // Both resets come before the case runs, so a case that needs the macro flag sets it itself. The
  // table is read from the saved file and not from the server, which shows what really reached the
  // disk. TableMade must be true exactly when no box was expected.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    closeAll();
    t6Include_ = 0;
    std::vector<std::string> boxes = c.run();
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_EQ(TableMade, c.boxes.empty());
    EXPECT_FALSE(progress_->Visible());
    std::string dump = readXls(table(c.output));
    EXPECT_EQ(sheetList(dump), c.sheets);
    EXPECT_EQ(sheetOf(dump, "Таблиця"), c.table);
  }
  // The bar ends full after the last block.
  EXPECT_EQ(progress_->progress(), 100);
}


// A band filled in a few calls gives the same workbook as the same band
// filled record by record: values, formats, merges, row heights, formulas
// of the band row, group blanks over the band row's own text, a later band
// whose row carries a note, and a later single block.
// A cell the template formats as text takes a text as it is ("0301" keeps
// its zero), in a band and in a single record; any other cell takes it as
// typed input (a number).
TEST_F(GenrepTest, ATextFormattedCellKeepsTheTextAsItIs) {
  // CODE goes to two cells of the same row that differ just in the text format, so the format
  // alone explains a difference between "0301" and 301. The single block stands at row 4 of the
  // template and ends up at row 5, after the band's second record.
  const Grid cells = {{"Коди"}, {"{text}", ""}, {"Разом"}, {"", "{text}", ""}};
  BlockSpec band{1, {{"CODE", 2, 1}, {"CODE", 2, 2}}, 2, 1, 2, 2};
  BlockSpec one{0, {{"CODE", 4, 2}, {"CODE", 4, 3}}};
  auto codes = dataSet({{"CODE", FieldType::String, ""}}, {{S("0301")}, {S("0302")}});
  auto single = dataSet({{"CODE", FieldType::String, ""}}, {{S("0007")}});
  // Both ways of filling a band must give the same text, so one expected string serves for both.
  // The workbook is closed in between because the second round saves under the same name.
  for (bool rowByRow : {false, true}) {
    SCOPED_TRACE(rowByRow ? "record by record" : "batched");
    genrep_testing::SetRowByRowBands(rowByRow);
    EXPECT_TRUE(make("TEMPLATE/t2_1.xlt", workbookTemplate(descriptor({band, one}), cells), {codes.get(), single.get()})
                    .empty());
    closeAll();
    EXPECT_EQ(sheetOf(readXls(table("t2_1.xls")), "Таблиця"), "Коди\n0301|301\n0302|302\nРазом\n|0007|7\n");
  }
}

TEST_F(GenrepTest, BatchedBandEqualsRecordByRecord) {
  std::vector<std::vector<Variant>> rows;
  // Forty records with KEY in runs of 10, 15 and 15, so that group blanks fall inside long
  // stretches. QTY is 0 in the first record and CNT in every third one, which mixes cells that
  // keep the template's content with cells that are written.
  for (int r = 0; r < 40; ++r)
    rows.push_back({S(("Джерело " + std::to_string(r + 1)).c_str()), R(r * 1.5), S(r < 10 ? "A" : r < 25 ? "B" : "C"),
                    S(("текст " + std::to_string(r % 7)).c_str()), r % 3 ? I(r) : I(0)});
  auto data = dataSet({{"NAME", FieldType::String, ""}, {"QTY", FieldType::Float, ""}, {"KEY", FieldType::String, ""},
                       {"VAL", FieldType::String, ""}, {"CNT", FieldType::Integer, ""}},
                      rows);
  auto second = dataSet({{"NAME", FieldType::String, ""}}, {{S("перший")}, {S("другий")}});
  auto note = dataSet({{"NOTE", FieldType::String, ""}}, {{S("так")}});
  // The group option 3 on KEY points at KEY itself, the third field, so it is written when its own
  // value changes. Column D has no field because its formula must follow each row, and F is
  // covered by the merge that starts in E, so CNT goes to column 7.
  BlockSpec band{1,
                 {{"NAME", 3, 1}, {"QTY", 3, 2, 0, true}, {"KEY", 3, 3, 3}, {"VAL", 3, 5}, {"CNT", 3, 7, 0, true}},
                 3, 1, 3, 7};
  BlockSpec band2{1, {{"NAME", 6, 2}}, 6, 1, 6, 3};
  BlockSpec single{0, {{"NOTE", 8, 1}}};
  const Grid sheet = {
      {"Таблиця 6.1"},
      {"Назва", "Кількість", "Ключ", "Подвоєне", "Текст", "", "Число"},
      {"!tall", "{bold,box}", "{num2,box}#5", "{box}-", "{box}=[.B3]*2", "{span2,box}", "{box}"},
      {"Разом"},
      {"Другий"},
      {"{bold}", "{box}", "{box,note}+"},
      {"Кінець"},
      {"Примітка"},
  };
  const std::string content = workbookTemplate(descriptor({band, band2, single}), sheet, false);
  // The suffix gives each way its own file, so both workbooks are there for the comparison after
  // the loop.
  for (const char* suffix : {"a", "b"}) {
    genrep_testing::SetRowByRowBands(suffix[0] == 'b');
    data->First();
    EXPECT_TRUE(make("TEMPLATE/t6_1.xlt", content, {data.get(), second.get(), note.get()}, suffix).empty());
    EXPECT_TRUE(TableMade);
  }
  // The dumps with formats are compared whole, so a difference in a style, a merge, a row height
  // or a note fails the test as well as one in a value.
  const std::string batched = readXls(table("t6_1a.xls"), true), rowByRow = readXls(table("t6_1b.xls"), true);
  EXPECT_EQ(batched, rowByRow);
  // The later band's note went into each of its rows.
  size_t notes = 0;
  for (size_t at = 0; (at = batched.find(" notes 3:примітка\n", at)) != std::string::npos; ++at) ++notes;
  EXPECT_EQ(notes, 2u) << batched;
  // Equality alone would also hold if both ways lost the formatting, so one full line of the
  // second record is checked against fixed text.
  EXPECT_NE(batched.find("\n[510 5:2x1] Джерело 2{bx164}|1.5{x165}|-{x164}|3{x164}|текст 1{x164}|{x164}|1{x164}\n"),
            std::string::npos)
      << batched;
  // And what both hold.
  const std::string plain = sheetOf(readXls(table("t6_1a.xls")), "Таблиця");
  // The first record's QTY is 0, so the template's 5 stays and the formula beside it gives 10.
  EXPECT_NE(plain.find("\nДжерело 1|5|A|10|текст 0\n"), std::string::npos) << plain;
  EXPECT_NE(plain.find("\nДжерело 2|1.5|-|3|текст 1||1\n"), std::string::npos) << plain;
  EXPECT_NE(plain.find("\nДжерело 11|15|B|30|текст 3||10\n"), std::string::npos) << plain;
  // The QTY sum is 1.5 * (0 + ... + 39) = 1170 plus the 5 left in the first row, so 1175. The
  // numbers 0 to 39 add up to 780, and without the multiples of 3, which make 273, CNT gives 507.
  EXPECT_NE(plain.find("\nРазом|1175|||||507\nДругий\n|перший|+\n|другий|+\nКінець\nтак\n"), std::string::npos)
      << plain;
}


// Templates the engine refuses, descriptors it cannot read, fields it
// cannot write, and how the workbook is saved.
TEST_F(GenrepTest, FailuresShowTheirBoxAndLeaveNoTable) {
  auto three = dataSet(kBandCols, {{S("Сталь"), R(12.5), R(3.5)}, {S("Мідь"), R(7), R(10)}, {S("Олово"), R(2), R(2.25)}});
  // The format groups the thousands, so the display text of 1234.5 has a separator in it and does
  // not read as a number. The 1.26 with format "0.0" in the test above shows the case that does
  // read.
  auto formatted = dataSet({{"NAME", FieldType::String, ""}, {"QTY", FieldType::Float, "#,##0.00"}},
                           {{S("Сталь"), R(1234.5)}});
  auto note = dataSet({{"NOTE", FieldType::String, ""}}, {{S("так")}});
  const std::string withBand = workbookTemplate(descriptor(bandAndNote()), kTable);
  auto withBlocks = [](const std::vector<BlockSpec>& blocks) { return workbookTemplate(descriptor(blocks), kTable); };
  // The blocks are empty, and the 256 fields below all name the same valid cell, so the count is
  // the one thing left to refuse.
  std::vector<BlockSpec> many(46, BlockSpec{0, {}});
  BlockSpec wide{0, std::vector<FieldSpec>(256, FieldSpec{"NOTE", 5, 2})};
  TemplateWriter oneSheet;
  oneSheet.sheet("Опис", descriptor(bandAndNote()));
  Grid unreadable = descriptor(bandAndNote());
  // Puts text where B1 should give the number of blocks; the rest of the descriptor stays valid.
  unreadable[0][1] = "abc";

  struct Case {
    const char* what;
    std::string templ;    // under the program folder
    std::string content;  // empty: no file
    std::vector<rt::data::DataSet*> sets;
    std::vector<std::string> boxes;
    int openAfter;  // workbooks open in the server afterwards
  };
  // The templates are wrong in one point each. The band outside the sheet starts at column 0,
  // while columns count from 1, and the group option 2 stands in a block with a single field. For
  // a missing field the single block is given the band's data set, which has no NOTE.
  const std::vector<Case> cases = {
      {"no template", "TEMPLATE/t4_1.xlt", "", {three.get()}, {std::string(kMsgTemplateError)}, 0},
      {"a template of one sheet", "TEMPLATE/t4_1.xlt", oneSheet.text(), {three.get()}, {std::string(kMsgTemplateError)}, 0},
      {"46 blocks", "TEMPLATE/t4_1.xlt", withBlocks(many), {three.get()}, {std::string(kMsgTemplateError)}, 0},
      {"256 fields", "TEMPLATE/t4_1.xlt", withBlocks({wide}), {note.get()}, {std::string(kMsgTemplateError)}, 0},
      {"a kind other than 0 and 1", "TEMPLATE/t4_1.xlt", withBlocks({{2, {{"NAME", 3, 1}}}}), {three.get()},
       {std::string(kMsgTemplateError)}, 0},
      {"a band outside the sheet", "TEMPLATE/t4_1.xlt", withBlocks({{1, {{"NAME", 3, 1}}, 3, 0, 3, 4}}), {three.get()},
       {std::string(kMsgTemplateError)}, 0},
      {"a descriptor that does not read: no box, the unsaved workbook stays open", "TEMPLATE/t4_1.xlt",
       workbookTemplate(unreadable, kTable), {three.get(), note.get()}, {}, 1},
      {"a field the data set lacks in a single block", "TEMPLATE/t4_1.xlt", withBand, {three.get(), three.get()},
       {std::string(kMsgSingleBlockError)}, 0},
      {"the same with the macro's template: the unfilled copy goes again", "TEMPLATE/t9_1.xlt", withBand,
       {three.get(), three.get()}, {std::string(kMsgSingleBlockError)}, 0},
      {"a display text that does not read as a number, in a band", "TEMPLATE/t4_1.xlt",
       withBlocks({{1, {{"NAME", 3, 1}, {"QTY", 3, 2}}, 3, 1, 3, 4}}), {formatted.get()}, {std::string(kMsgBandError)}, 0},
      {"the same in a single block", "TEMPLATE/t4_1.xlt", withBlocks({{0, {{"NAME", 3, 1}, {"QTY", 3, 2}}}}),
       {formatted.get()}, {std::string(kMsgSingleBlockError)}, 0},
      {"a group option beyond the block's fields", "TEMPLATE/t4_1.xlt",
       withBlocks({{1, {{"NAME", 3, 1, 2}}, 3, 1, 3, 4}}), {three.get()}, {std::string(kMsgBandError)}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    closeAll();
    // Removes what an earlier case wrote under the same name. Without this, the case of the
    // missing template could find a file.
    fs::remove(prog(c.templ));
    std::vector<std::string> boxes;
    // make() writes the template before it calls the engine, so the case without a file has to
    // store the sets and script the answer itself.
    if (c.content.empty()) {
      for (size_t i = 0; i < c.sets.size(); ++i) ReportDataSet[static_cast<int>(i)] = c.sets[i];
      rt::ui::DialogScript script([](const std::string& m) { ADD_FAILURE() << m; });
      script.answer(rt::ui::mrOk);
      MakeExcelTable(prog(c.templ), "");
      for (const auto& b : script.boxes()) boxes.push_back(b.text);
    } else {
      boxes = make(c.templ, c.content, c.sets);
    }
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_FALSE(TableMade);
    // The output would carry the template's name with the extension .xls. The check also covers a
    // copy that was saved before the failure and must be gone again, as in the case with the
    // macro.
    EXPECT_FALSE(fs::exists(table(rt::os::changeFileExt(rt::os::extractFileName(c.templ), ".xls"))));
    EXPECT_EQ(rt::office::ExcelApplication::Attach()->Workbooks().Count(), c.openAfter);
    EXPECT_FALSE(progress_->Visible());
  }

  // TData.Version 1 saves as Excel 97-2003 by name, any other value as 0.
  for (int version : {1, 7}) {
    SCOPED_TRACE(version);
    closeAll();
    // The shell's callback reads this member during the call, so setting it here is enough for the
    // engine to see the new version.
    version_ = version;
    EXPECT_TRUE(make("TEMPLATE/t4_1.xlt", withBand, {three.get(), note.get()}).empty());
    EXPECT_TRUE(TableMade);
    EXPECT_EQ(sheetOf(readXls(table("t4_1.xls")), "Таблиця"),
              "Таблиця 4.1\nНазва|Кількість|Ціна\nСталь|12.5|3.5|7\nМідь|7|10|7\nОлово|2|2.25|7\nРазом|21.5\n"
              "Примітка|так\n");
  }
}

// The finished workbook stays open under its file name, where the table
// 11.1 routine looks it up; a template's macro goes with its sheet, and a
// working template in the database folder runs none.
TEST_F(GenrepTest, FinishedWorkbookStaysOpenWithoutItsMacro) {
  auto empty = dataSet(kBandCols, {});
  auto note = dataSet({{"NOTE", FieldType::String, ""}}, {{S("так")}});
  const std::string withBand = workbookTemplate(descriptor(bandAndNote()), kTable);
  // The handle stays in use for the whole test: it looks at the workbooks after each table and
  // tries to run the macro.
  auto app = rt::office::ExcelApplication::Attach();

  EXPECT_TRUE(make("TEMPLATE/t9_1.xlt", withBand, {empty.get(), note.get()}).empty());
  ASSERT_EQ(app->Workbooks().Count(), 1);
  EXPECT_EQ(app->Workbooks().Item(1).Name(), "t9_1.xls");
  // The template had three sheets, so two are left once the macro's sheet was deleted.
  EXPECT_EQ(app->Workbooks().Item(1).WorkSheets().Count(), 2);
  // The macro ran once and its module went with the sheet.
  EXPECT_THROW(app->Run("tarsa6.tarsa6_", {"again"}), rt::office::OfficeError);

  // The working template of table 11.1, written into <db>\Tables: loaded
  // with its macros off, so its macro does not run and the step ends there.
  t6Include_ = 1;
  fs::create_directories(db_ + "/Tables");
  writeFile(db_ + "/Tables/t11_1.xlt", withBand);
  // make() writes its template under the program folder, so this case stores the sets and calls
  // the engine directly.
  ReportDataSet[0] = empty.get();
  ReportDataSet[1] = note.get();
  rt::ui::DialogScript script([](const std::string& m) { ADD_FAILURE() << m; });
  MakeExcelTable(db_ + "\\Tables\\t11_1.xlt", "");
  EXPECT_TRUE(TableMade);
  // The first table is still open, so the new workbook is the second. It keeps the sheet tarsa6,
  // as the step that deletes it comes after the macro, and H1 stays empty.
  ASSERT_EQ(app->Workbooks().Count(), 2);
  EXPECT_EQ(app->Workbooks().Item(2).Name(), "t11_1.xls");
  const std::string dump = readXls(table("t11_1.xls"));
  EXPECT_EQ(sheetList(dump), "Опис (hidden),Таблиця,tarsa6; macros: no");
  EXPECT_EQ(sheetOf(dump, "Таблиця"), "Таблиця 4.1\nНазва|Кількість|Ціна\n|5|-|7\nРазом|5\nПримітка|так\n");
}

// Without an office server: the box, and nothing else.
TEST_F(GenrepTest, NoOfficeServer) {
  // The running server is stopped before the options change; otherwise the engine could go on
  // using it and the wrong program path would have no effect.
  rt::office::shutdownServer();
  rt::office::ServerOptions o = rt::office::testing::testOptions();
  o.program = path("no-such-office");
  rt::office::setServerOptions(o);
  auto note = dataSet({{"NOTE", FieldType::String, ""}}, {{S("так")}});
  EXPECT_EQ(make("TEMPLATE/t4_1.xlt", workbookTemplate(descriptor(bandAndNote()), kTable), {note.get()}),
            std::vector<std::string>{std::string(kMsgInstallOffice)});
  EXPECT_FALSE(TableMade);
  EXPECT_FALSE(fs::exists(table("t4_1.xls")));
  EXPECT_FALSE(rt::office::serverRunning());
  // The options are global, so the working ones are put back for the tests that follow. The checks
  // above are EXPECT and not ASSERT, so this line is reached even when one of them fails.
  rt::office::setServerOptions(rt::office::testing::testOptions());
}

}  // namespace
}  // namespace docgen
