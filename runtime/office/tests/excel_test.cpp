// The spreadsheet object model against a real office server.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "runtime/office/excel.h"
#include "runtime/office/tests/office_fixture.h"

namespace rt::office::testing {
namespace {

// A small template: a descriptor sheet (an underlined name cell marks a
// totals field) and a table sheet with a caption, a header, one band row
// (bold first cell), a totals row and a footer; a Basic module "tarsa6".
const char* kTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:ooo="http://openoffice.org/2004/office"
 xmlns:script="urn:oasis:names:tc:opendocument:xmlns:script:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:scripts>
  <office:script script:language="ooo:Basic">
   <ooo:libraries>
    <ooo:library-embedded ooo:name="Standard">
     <ooo:module ooo:name="tarsa6">
      <ooo:source-code>Function tarsa6_(folder As String) As String
 ThisComponent.Sheets.getByIndex(1).getCellByPosition(5, 0).setString(folder)
 tarsa6_ = "ok"
End Function
</ooo:source-code>
     </ooo:module>
    </ooo:library-embedded>
   </ooo:libraries>
  </office:script>
 </office:scripts>
 <office:automatic-styles>
  <style:style style:name="ul" style:family="table-cell"><style:text-properties style:text-underline-style="solid" style:text-underline-width="auto" style:text-underline-color="font-color"/></style:style>
  <style:style style:name="bold" style:family="table-cell"><style:text-properties fo:font-weight="bold"/></style:style>
 </office:automatic-styles>
 <office:body><office:spreadsheet>
  <table:table table:name="Опис">
   <table:table-row><table:table-cell/><table:table-cell office:value-type="float" office:value="1"><text:p>1</text:p></table:table-cell></table:table-row>
   <table:table-row><table:table-cell office:value-type="string"><text:p>NAME</text:p></table:table-cell></table:table-row>
   <table:table-row><table:table-cell table:style-name="ul" office:value-type="string"><text:p>QTY</text:p></table:table-cell></table:table-row>
  </table:table>
  <table:table table:name="Таблиця">
   <table:table-row><table:table-cell office:value-type="string"><text:p>Таблиця 4.1</text:p></table:table-cell></table:table-row>
   <table:table-row><table:table-cell office:value-type="string"><text:p>Назва</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>Кількість</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>Ціна</text:p></table:table-cell></table:table-row>
   <table:table-row><table:table-cell table:style-name="bold"/><table:table-cell/><table:table-cell office:value-type="string"><text:p>-</text:p></table:table-cell></table:table-row>
   <table:table-row><table:table-cell office:value-type="string"><text:p>Разом</text:p></table:table-cell></table:table-row>
   <table:table-row><table:table-cell office:value-type="string"><text:p>Кінець</text:p></table:table-cell></table:table-row>
  </table:table>
 </office:spreadsheet></office:body></office:document>
)";

class ExcelTest : public OfficeTest {
 protected:
  void SetUp() override {
    OfficeTest::SetUp();
    writeFile(path("t4_.fods"), kTemplate);
    auto a = ExcelApplication::Attach();
    ASSERT_TRUE(a.has_value()) << lastStartError();
    app_ = *a;
  }
  std::optional<ExcelApplication> app_;
};

TEST_F(ExcelTest, FillsBandRowsWithTotalsAndSavesXls) {
  ExcelApplication& app = *app_;
  app.SetVisible(false);
  app.SetScreenUpdating(false);
  Workbook book = app.Workbooks().Add(path("t4_.fods"));
  EXPECT_EQ(app.ActiveWorkbook().Name(), book.Name());
  Worksheet desc = book.WorkSheets(1);
  Worksheet out = book.WorkSheets(2);
  EXPECT_EQ(out.Name(), "Таблиця");
  EXPECT_EQ(book.WorkSheets("таблиця").Name(), "Таблиця");

  // The descriptor as the engine reads it.
  EXPECT_EQ(desc.Cells(1, 2).Value(), CellValue(1.0));
  EXPECT_EQ(desc.Cells(1, 3).Value(), CellValue());
  EXPECT_EQ(desc.Cells(2, 1).Text(), "NAME");
  EXPECT_EQ(desc.Cells(3, 1).Font().Underline(), kUnderlineSingle);
  EXPECT_EQ(desc.Cells(2, 1).Font().Underline(), kUnderlineNone);

  app.SetDisplayAlerts(false);
  std::filesystem::create_directories(path("Tables"));
  std::string target = dir_.string() + "\\Tables\\t4_1.xls";
  book.SaveAs(target, kXlExcel8);
  EXPECT_EQ(book.Name(), "t4_1.xls");
  EXPECT_TRUE(isDocumentOpen(target));

  // Band of three records: insert, copy the template band row, fill.
  struct Rec {
    const char* name;
    const char* qty;
    double price;
  };
  const Rec recs[] = {{"Сталь", "12,5", 3.5}, {"Мідь", "7", 10}, {"Олово", "0101", 2.25}};
  const int F1 = 3, S = 0;
  int shift = 0;
  for (const Rec& r : recs) {
    out.Rows(F1 + shift + 1).EntireRow().Insert();
    out.Range(out.Cells(F1 + S, 1), out.Cells(F1 + S, 3)).Copy(out.Range(out.Cells(F1 + shift + 1, 1), out.Cells(F1 + shift + 1, 3)));
    ++shift;
    out.Cells(F1 + shift, 1).SetValue(r.name);
    out.Cells(F1 + shift, 2).SetValue(r.qty);
    out.Cells(F1 + shift, 3).SetValue(r.price);
  }
  out.Rows(F1 + S).EntireRow().Delete();
  --shift;
  SheetRange total = out.Cells(F1 + shift + 1, 2);
  total.SetValue("=SUM(R[-" + std::to_string(shift - S + 1) + "]C:R[-1]C)");
  EXPECT_EQ(total.Formula(), "=SUM(B3:B5)");
  CellValue sum = total.Value();
  ASSERT_TRUE(std::holds_alternative<double>(sum));
  EXPECT_DOUBLE_EQ(std::get<double>(sum), 12.5 + 7 + 101);
  total.SetValue(std::get<double>(sum));

  // Typed input made numbers of number texts; the band's format was copied.
  EXPECT_EQ(out.Cells(3, 2).Value(), CellValue(12.5));
  EXPECT_EQ(out.Cells(3, 1).Value(), CellValue(std::string("Сталь")));
  EXPECT_TRUE(out.Cells(5, 1).Font().Bold());
  EXPECT_FALSE(out.Cells(6, 1).Font().Bold());
  EXPECT_EQ(out.Cells(6, 1).Text(), "Разом");
  auto found = out.Cells().Find("кінець");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->Row(), 7);
  EXPECT_EQ(found->Column(), 1);
  EXPECT_FALSE(out.Cells().Find("немає такого").has_value());
  SheetRange used = out.UsedRange();
  EXPECT_EQ(used.LastRow(), 7);
  EXPECT_EQ(used.LastColumn(), 3);

  // A missing macro is a failure the caller may ignore; the template's own
  // Basic macro runs with its argument.
  EXPECT_THROW(app.Run("tarsa6.nosuch", {"x"}), OfficeError);
  EXPECT_EQ(app.Run("tarsa6.tarsa6_", {"/templates/"}), CellValue(std::string("ok")));
  EXPECT_EQ(out.Cells(1, 6).Text(), "/templates/");
  EXPECT_THROW(book.WorkSheets("tarsa6"), OfficeError);

  desc.SetVisible(false);
  EXPECT_FALSE(desc.Visible());
  EXPECT_FALSE(book.Saved());
  book.Save();
  EXPECT_TRUE(book.Saved());
  book.Close();
  EXPECT_FALSE(isDocumentOpen(target));

  auto sheets = sheetsAsCsv(path("Tables/t4_1.xls"));
  ASSERT_EQ(sheets.count("Таблиця"), 1u);
  EXPECT_EQ(sheets["Таблиця"],
            "Таблиця 4.1,,,,,/templates/\n"
            "Назва,Кількість,Ціна,,,\n"
            "Сталь,12.5,3.5,,,\n"
            "Мідь,7,10,,,\n"
            "Олово,101,2.25,,,\n"
            "Разом,120.5,,,,\n"
            "Кінець,,,,,\n");
}

// A workbook taken from outside the program folder (a database folder)
// loads with its macros off: its macro cannot run.
TEST_F(ExcelTest, MacrosRunOnlyFromTheProgramFolder) {
  ExcelApplication& app = *app_;
  const std::filesystem::path other = dir_.string() + "_db";
  std::filesystem::create_directories(other);
  writeFile((other / "t4_.fods").string(), kTemplate);
  Workbook book = app.Workbooks().Add((other / "t4_.fods").string());
  EXPECT_THROW(app.Run("tarsa6.tarsa6_", {"/templates/"}), OfficeError);
  EXPECT_TRUE(book.WorkSheets(2).Cells(1, 6).Text().empty());
  book.Close(false);
  std::filesystem::remove_all(other);
}

TEST_F(ExcelTest, CopiesAndCutsRangesAndColumnsBetweenWorkbooks) {
  ExcelApplication& app = *app_;
  Workbook a = app.Workbooks().Add(path("t4_.fods"));
  Workbook b = app.Workbooks().Add();
  EXPECT_EQ(app.Workbooks().Count(), 2);
  EXPECT_EQ(app.Workbooks().Item(2).Name(), b.Name());
  Worksheet t = a.WorkSheets(2);
  // Within a sheet: copy a heading block one column right, then cut it on.
  t.Cells(4, 3).SetValue("4");
  t.Cells(6, 3).SetValue("'2008");
  t.Range(t.Cells(2, 3), t.Cells(6, 3)).Copy(t.Cells(2, 4));
  EXPECT_EQ(t.Cells(2, 4).Text(), "Ціна");
  EXPECT_EQ(t.Cells(4, 4).Value(), CellValue(4.0));
  EXPECT_EQ(t.Cells(6, 4).Value(), CellValue(std::string("2008")));
  t.Range("D2:D6").Cut(t.Cells(10, 2));
  EXPECT_EQ(t.Cells(2, 4).Value(), CellValue());
  EXPECT_EQ(t.Cells(10, 2).Text(), "Ціна");
  // To another workbook.
  t.Range(t.Cells(1, 1), t.Cells(2, 3)).Copy(b.WorkSheets(1).Cells(5, 5));
  EXPECT_EQ(b.WorkSheets(1).Cells(6, 7).Text(), "Ціна");
  t.Columns(2).SetColumnWidth(20);
  EXPECT_NEAR(t.Cells(1, 2).ColumnWidth(), 20, 0.2);
  a.WorkSheets("опис").Delete();
  EXPECT_EQ(a.WorkSheets().Count(), 1);
  EXPECT_EQ(a.WorkSheets(1).Name(), "Таблиця");
  EXPECT_THROW(a.WorkSheets(2), OfficeError);
  b.Close();
  a.Close();
  EXPECT_EQ(app.Workbooks().Count(), 0);
  EXPECT_THROW(a.WorkSheets(1), OfficeError);
}

TEST_F(ExcelTest, TemplateSavedAsXltMakesUntitledWorkbooks) {
  ExcelApplication& app = *app_;
  Workbook a = app.Workbooks().Add(path("t4_.fods"));
  a.SaveAs(path("t11_1.xlt"));
  a.Close();
  Workbook b = app.Workbooks().Add(path("T11_1.XLT"));  // letter case of the file name does not matter
  EXPECT_EQ(b.WorkSheets(2).Cells(1, 1).Text(), "Таблиця 4.1");
  EXPECT_EQ(b.FullName(), "");
  EXPECT_THROW(b.Save(), OfficeError);
  b.Close();
  EXPECT_THROW(app.Workbooks().Add(path("missing.xlt")), OfficeError);
  Workbook c = app.Workbooks().Open(path("t11_1.xlt"));
  EXPECT_EQ(c.Name(), "t11_1.xlt");
  // Other files serve as templates too, and stay as they are.
  c.SaveAs(path("t4_.xls"), kXlExcel8);
  c.SaveAs(path("t4_.ods"));
  c.Close();
  for (const char* file : {"t4_.xls", "t4_.ods"}) {
    SCOPED_TRACE(file);
    Workbook d = app.Workbooks().Add(path(file));
    EXPECT_EQ(d.FullName(), "");
    EXPECT_EQ(d.WorkSheets(2).Cells(2, 2).Text(), "Кількість");
    d.WorkSheets(2).Cells(2, 2).SetValue("змінено");
    d.Close(true);
  }
  EXPECT_EQ(app.Workbooks().Count(), 0);
  Workbook e = app.Workbooks().Open(path("t4_.ods"));
  EXPECT_EQ(e.WorkSheets(2).Cells(2, 2).Text(), "Кількість");
  // The caption cell found gets the sentinel letter.
  auto caption = e.WorkSheets(2).Cells().Find("Таблиця 4.1");
  ASSERT_TRUE(caption.has_value());
  caption->SetValue("Ъ");
  EXPECT_EQ(e.WorkSheets(2).Cells(1, 1).Text(), "Ъ");
  e.Close();
}

}  // namespace
}  // namespace rt::office::testing

namespace rt::office::testing {
namespace {

// The cells of an HTML page's table as "|text[colspan x rowspan]", a line
// per row.
std::string htmlCells(const std::string& html) {
  std::string out;
  size_t at = 0;
  while ((at = html.find("<t", at)) != std::string::npos) {
    char k = at + 2 < html.size() ? html[at + 2] : 0;
    if (k == 'r' && html.compare(at, 4, "<tr>") == 0 && !out.empty()) out += "\n";
    if (k != 'd') {
      ++at;
      continue;
    }
    size_t close = html.find('>', at);
    std::string tag = html.substr(at, close - at);
    size_t end = html.find("</td>", close);
    std::string body = html.substr(close + 1, end - close - 1);
    std::string text;
    bool inTag = false;
    for (char c : body) {
      if (c == '<') inTag = true;
      else if (c == '>') inTag = false;
      else if (!inTag && c != '\n') text += c;
    }
    auto span = [&tag](const char* name) {
      size_t p = tag.find(name);
      return p == std::string::npos ? std::string("1") : tag.substr(p + std::strlen(name), tag.find_first_not_of("0123456789", p + std::strlen(name)) - p - std::strlen(name));
    };
    out += "|" + text + "[" + span("colspan=") + "x" + span("rowspan=") + "]";
    at = end;
  }
  // Rows of empty cells at the end depend on how far the file's used area
  // reaches.
  for (size_t nl; (nl = out.rfind('\n')) != std::string::npos;) {
    std::string last = out.substr(nl + 1);
    for (size_t p; (p = last.find("|[1x1]")) != std::string::npos;) last.erase(p, 6);
    if (!last.empty()) break;
    out.erase(nl);
  }
  return out;
}

TEST_F(ExcelTest, CopyKeepsMergesFormatsAndValues) {
  ExcelApplication& app = *app_;
  Workbook a = app.Workbooks().Add();
  Worksheet s = a.WorkSheets(1);
  // A band: a merged heading over two columns and a bold number.
  s.Cells(1, 1).SetValue("Джерело");
  s.Range(s.Cells(1, 1), s.Cells(1, 2)).Merge();
  s.Cells(1, 3).SetValue("12,5");
  s.Cells(1, 3).Font().SetBold(true);
  s.Cells(2, 1).SetValue("x");
  s.Range(s.Cells(2, 1), s.Cells(3, 1)).Merge();
  // Within the sheet and into another workbook.
  s.Range(s.Cells(1, 1), s.Cells(3, 3)).Copy(s.Range(s.Cells(5, 1), s.Cells(7, 3)));
  Workbook b = app.Workbooks().Add();
  s.Range(s.Cells(1, 1), s.Cells(3, 3)).Copy(b.WorkSheets(1).Cells(1, 1));
  EXPECT_EQ(s.Cells(5, 1).Text(), "Джерело");
  EXPECT_EQ(s.Cells(5, 3).Value(), CellValue(12.5));
  EXPECT_TRUE(s.Cells(5, 3).Font().Bold());
  EXPECT_EQ(b.WorkSheets(1).Cells(1, 3).Value(), CellValue(12.5));
  EXPECT_TRUE(b.WorkSheets(1).Cells(1, 3).Font().Bold());
  a.SaveAs(path("a.xls"), kXlExcel8);
  b.SaveAs(path("b.xls"), kXlExcel8);
  a.Close();
  b.Close();
  EXPECT_EQ(htmlCells(sheetAsHtml(path("a.xls"))),
            "|Джерело[2x1]|12.5[1x1]\n|x[1x2]|[1x1]|[1x1]\n|[1x1]|[1x1]\n|[1x1]|[1x1]|[1x1]\n"
            "|Джерело[2x1]|12.5[1x1]\n|x[1x2]|[1x1]|[1x1]");
  EXPECT_EQ(htmlCells(sheetAsHtml(path("b.xls"))),
            "|Джерело[2x1]|12.5[1x1]\n|x[1x2]|[1x1]|[1x1]");
}

}  // namespace
}  // namespace rt::office::testing

namespace rt::office::testing {
namespace {

// A sheet whose first row holds what a rewrite would change: a formula, a
// cell with a note, a cell of formatted text; then a plain text and a
// number.
const char* kKeepTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:automatic-styles>
  <style:style style:name="T1" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
  <style:style style:name="ul" style:family="table-cell"><style:text-properties style:text-underline-style="solid" style:text-underline-width="auto" style:text-underline-color="font-color"/></style:style>
  <style:style style:name="dbl" style:family="table-cell"><style:text-properties style:text-underline-style="solid" style:text-underline-type="double" style:text-underline-width="auto" style:text-underline-color="font-color"/></style:style>
 </office:automatic-styles>
 <office:body><office:spreadsheet>
  <table:table table:name="Опис">
   <table:table-row><table:table-cell office:value-type="string"><text:p>A</text:p></table:table-cell><table:table-cell table:style-name="ul" office:value-type="string"><text:p>B</text:p></table:table-cell></table:table-row>
   <table:table-row><table:table-cell table:style-name="dbl" office:value-type="string"><text:p>C</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="4"/><table:table-cell table:style-name="ul"/></table:table-row>
  </table:table>
  <table:table table:name="Аркуш">
   <table:table-row><table:table-cell table:formula="of:=1+1" office:value-type="float" office:value="2"/><table:table-cell office:value-type="string"><office:annotation><text:p>примітка</text:p></office:annotation><text:p>з приміткою</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p><text:span text:style-name="T1">жир</text:span>ний</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>простий</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="7"/></table:table-row>
  </table:table>
 </office:spreadsheet></office:body></office:document>
)";

// xlrd's view of the first-row cells of the second sheet: notes, formatted
// text runs, and the visibility of each sheet.
std::string xlrdView(const std::string& path) {
  return commandOutput({"/usr/bin/python3", "-c",
                        "import sys, xlrd\n"
                        "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                        "s = b.sheet_by_index(1)\n"
                        "print([x.visibility for x in b.sheets()])\n"
                        "print(sorted((k, n.text) for k, n in s.cell_note_map.items()))\n"
                        "print(sorted(s.rich_text_runlist_map))\n"
                        "print([s.cell_value(0, c) for c in range(5)])",
                        path});
}

// Many puts on one sheet go out as rectangles; the cells among them that no
// put names keep their formula, note and formatted text.
TEST_F(ExcelTest, ManyPutsKeepTheCellsTheyDoNotName) {
  writeFile(path("keep.fods"), kKeepTemplate);
  Workbook book = app_->Workbooks().Add(path("keep.fods"));
  Worksheet s = book.WorkSheets(2);
  // Rows 2 to 10, F1 and a formula in B12: the first five cells of row 1
  // lie among the puts without one.
  s.Cells(1, 6).SetValue("крайній");
  for (int r = 2; r <= 10; ++r)
    for (int c = 1; c <= 5; ++c) s.Cells(r, c).SetValue(c == 1 ? std::to_string(r * 10) : "т" + std::to_string(r) + std::to_string(c));
  s.Cells(12, 2).SetValue("=SUM(A2:A10)");
  EXPECT_EQ(s.Cells(1, 1).Formula(), "=1+1");
  EXPECT_EQ(s.Cells(12, 2).Value(), CellValue(540.0));
  EXPECT_EQ(s.Cells(10, 5).Text(), "т105");
  // One call for a rectangle of values, empty cells included.
  auto values = s.Range(s.Cells(1, 4), s.Cells(3, 6)).Values();
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0], (std::vector<CellValue>{std::string("простий"), 7.0, std::string("крайній")}));
  EXPECT_EQ(values[2][0], CellValue(std::string("т34")));
  // The whole sheet ends with the used area.
  auto all = s.Cells().Values();
  EXPECT_EQ(all.size(), 12u);
  EXPECT_EQ(all[0].size(), 6u);
  EXPECT_EQ(all[11][1], CellValue(540.0));
  // Underlines of a rectangle, row by row.
  Worksheet d = book.WorkSheets(1);
  EXPECT_EQ(d.Range(d.Cells(1, 1), d.Cells(2, 3)).Font().Underlines(),
            (std::vector<std::vector<int>>{{kUnderlineNone, kUnderlineSingle, kUnderlineNone},
                                           {kUnderlineDouble, kUnderlineNone, kUnderlineSingle}}));
  // A hidden first sheet stays hidden in an .xls file, with the next one
  // shown.
  d.SetVisible(false);
  book.SaveAs(path("keep.xls"), kXlExcel8);
  book.Close();
  EXPECT_EQ(xlrdView(path("keep.xls")),
            "[1, 0]\n[((0, 1), 'примітка')]\n[(0, 2)]\n[2.0, 'з приміткою', 'жирний', 'простий', 7.0]\n");
  Workbook again = app_->Workbooks().Open(path("keep.xls"));
  EXPECT_FALSE(again.WorkSheets(1).Visible());
  EXPECT_TRUE(again.WorkSheets(2).Visible());
  again.WorkSheets(1).SetVisible(true);
  again.Save();
  again.Close();
  EXPECT_EQ(xlrdView(path("keep.xls")).substr(0, 7), "[0, 0]\n");
}

// FillDown copies the top row into the rows below it as Copy would: with a
// note in the top row by copies, without one by a fill.
TEST_F(ExcelTest, FillDownCopiesTheTopRow) {
  writeFile(path("keep.fods"), kKeepTemplate);
  Workbook book = app_->Workbooks().Add(path("keep.fods"));
  Worksheet s = book.WorkSheets(2);
  s.Cells(1, 6).SetValue("=E1*2");
  s.Range(s.Cells(1, 7), s.Cells(1, 8)).Merge();
  s.Range(s.Cells(1, 1), s.Cells(6, 8)).FillDown();
  // Without a note: columns D to H into rows 1 to 6 below.
  s.Range(s.Cells(1, 4), s.Cells(1, 8)).Copy(s.Cells(8, 4));
  s.Range(s.Cells(8, 4), s.Cells(10, 8)).FillDown();
  EXPECT_EQ(s.Cells(6, 6).Formula(), "=E6*2");
  EXPECT_EQ(s.Cells(10, 6).Formula(), "=E10*2");
  EXPECT_EQ(s.Cells(10, 4).Text(), "простий");
  EXPECT_EQ(s.Cells(5, 3).Text(), "жирний");
  book.SaveAs(path("fill.xls"), kXlExcel8);
  book.Close();
  EXPECT_EQ(commandOutput({"/usr/bin/python3", "-c",
                           "import sys, xlrd\n"
                           "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                           "s = b.sheet_by_index(1)\n"
                           "print(sorted(k for k in s.cell_note_map))\n"
                           "print(sorted(s.rich_text_runlist_map))\n"
                           "print(sorted(s.merged_cells))",
                           path("fill.xls")}),
            "[(0, 1), (1, 1), (2, 1), (3, 1), (4, 1), (5, 1)]\n"
            "[(0, 2), (1, 2), (2, 2), (3, 2), (4, 2), (5, 2)]\n"
            "[(0, 1, 6, 8), (1, 2, 6, 8), (2, 3, 6, 8), (3, 4, 6, 8), (4, 5, 6, 8), (5, 6, 6, 8), (7, 8, 6, 8), (8, 9, 6, 8), "
            "(9, 10, 6, 8)]\n");
}

// A sheet's code is the Basic module of its name: deleting the sheet
// removes it, so the macro cannot run any more.
TEST_F(ExcelTest, DeletingASheetRemovesItsModule) {
  std::string t = kTemplate;
  const std::string tables = "</table:table>\n </office:spreadsheet>";
  t.replace(t.rfind(tables), tables.size(),
            "</table:table><table:table table:name=\"TARSA6\"><table:table-row><table:table-cell/></table:table-row>"
            "</table:table>\n </office:spreadsheet>");
  writeFile(path("t9_.fods"), t);
  Workbook book = app_->Workbooks().Add(path("t9_.fods"));
  EXPECT_EQ(book.Run("tarsa6.tarsa6_", {"x"}), CellValue(std::string("ok")));
  book.WorkSheets("tarsa6").Delete();
  EXPECT_EQ(book.WorkSheets().Count(), 2);
  EXPECT_THROW(book.Run("tarsa6.tarsa6_", {"x"}), OfficeError);
  book.Close();
}

}  // namespace
}  // namespace rt::office::testing
