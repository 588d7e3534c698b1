// The spreadsheet automation object model (Excel-like) over the office
// server. Rows and columns count from 1. Objects are cheap handles; every
// member may throw OfficeError.
//
// Cell puts are queued and sent in batches before the next other member of
// any object runs (one call per run of adjacent cells of a row; many puts on
// one sheet, such as a filled band, in a few calls for whole rectangles), so
// a put that cannot be carried out is reported by that next member.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/office/application.h"
#include "runtime/office/server.h"

namespace rt::office {

namespace detail {
struct SheetImpl;
struct BookImpl;
}  // namespace detail

class Worksheet;

// Excel's underline styles as the programs pass them.
inline constexpr int kUnderlineNone = -4142;
inline constexpr int kUnderlineSingle = 2;
inline constexpr int kUnderlineDouble = -4119;

// One cell or a rectangle of cells of a worksheet.
class SheetRange {
 public:
  class FontRef {
   public:
    int Underline() const;
    // The underline style of every cell of the range, row by row, in a few
    // calls (one for each format the cells have).
    std::vector<std::vector<int>> Underlines() const;
    void SetUnderline(int style) const;
    double Size() const;
    void SetSize(double points) const;
    bool Bold() const;
    void SetBold(bool bold) const;

   private:
    friend class SheetRange;
    explicit FontRef(const SheetRange* range) : r_(range) {}
    const SheetRange* r_;
  };

  int Row() const { return row1_; }
  int Column() const { return col1_; }
  int LastRow() const { return row2_; }
  int LastColumn() const { return col2_; }

  // The value of the first cell. A formula cell gives its result.
  CellValue Value() const;
  // The values of every cell, row by row, in one call. A range of whole
  // rows, whole columns or the whole sheet ends with the used area (A1 to
  // its last row and column), so its rows and columns beyond are left out.
  std::vector<std::vector<CellValue>> Values() const;
  // A text is taken as typed input: a plain decimal number ("12", "-0,5",
  // "3.25") becomes a number, a text starting with "=" a formula (A1 or R1C1
  // references, English function names), a leading "'" keeps the rest as
  // text; anything else stays text. An empty text clears the cell.
  void SetValue(std::string_view text) const;
  void SetValue(const char* text) const { SetValue(std::string_view(text)); }
  void SetValue(const std::string& text) const { SetValue(std::string_view(text)); }
  void SetValue(double number) const;
  void SetValue(int number) const { SetValue(static_cast<double>(number)); }
  void SetValue(long long number) const { SetValue(static_cast<double>(number)); }
  void SetValue(const CellValue& value) const;
  // Whether each cell of the range has a text number format (Excel's "@"),
  // row by row, in a few calls (one for each format the cells have). A
  // text put into such a cell in Excel stays text ("0301" keeps its zero).
  std::vector<std::vector<bool>> TextFormats() const;
  // The first cell as it is displayed.
  std::string Text() const;
  // The formula of the first cell in A1 form ("" for a constant).
  std::string Formula() const;

  FontRef Font() const { return FontRef(this); }

  // The whole rows of this range.
  SheetRange EntireRow() const;
  // For whole rows: inserts as many empty rows above them; for other ranges
  // the cells are shifted down.
  void Insert() const;
  // For whole rows: deletes them; for other ranges the cells below shift up.
  void Delete() const;

  // Copies values, formats and merges to the range whose first cell is the
  // destination's first cell (another sheet or workbook is allowed).
  void Copy(const SheetRange& destination) const;
  // Copies the top row of the range into each of its other rows, as Copy
  // would (values, formulas with their references moved, formats, merges,
  // notes), in a few calls.
  void FillDown() const;
  // Copies to the clipboard of this run, from which WordSelection::Paste
  // builds a text table. The whole sheet (Cells()) copies its used area.
  void Copy() const;
  // Moves the cells to the destination; the source cells become empty.
  void Cut(const SheetRange& destination) const;

  // The first cell within this range whose display text contains the text
  // (letter case ignored), row by row.
  std::optional<SheetRange> Find(std::string_view what) const;

  // Column width of the first column in characters of the standard font.
  double ColumnWidth() const;
  void SetColumnWidth(double characters) const;
  void Merge() const;

  Worksheet Parent() const;

 private:
  friend class Worksheet;
  friend struct detail::SheetImpl;
  SheetRange(std::shared_ptr<detail::SheetImpl> sheet, int row1, int col1, int row2, int col2, bool entireRows)
      : sheet_(std::move(sheet)), row1_(row1), col1_(col1), row2_(row2), col2_(col2), entireRows_(entireRows) {}
  std::shared_ptr<detail::SheetImpl> sheet_;
  int row1_, col1_, row2_, col2_;
  bool entireRows_;
};

class Worksheet {
 public:
  std::string Name() const;
  bool Visible() const;
  void SetVisible(bool visible) const;
  // Removes the sheet from its workbook, with its code: the Basic module of
  // the sheet's name (letter case ignored) in the workbook's library
  // Standard.
  void Delete() const;

  SheetRange Cells(int row, int column) const;
  // Every cell of the sheet.
  SheetRange Cells() const;
  SheetRange Range(const SheetRange& cell1, const SheetRange& cell2) const;
  // "B3", "A1:C7".
  SheetRange Range(std::string_view a1) const;
  SheetRange Rows(int row) const;
  SheetRange Columns(int column) const;
  // From the first to the last cell in use (A1 when the sheet is empty).
  SheetRange UsedRange() const;

 private:
  friend class SheetRange;
  friend class Workbook;
  friend class Worksheets;
  explicit Worksheet(std::shared_ptr<detail::SheetImpl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<detail::SheetImpl> impl_;
};

class Worksheets {
 public:
  int Count() const;
  Worksheet Item(int index) const;
  Worksheet Item(std::string_view name) const;
  Worksheet operator()(int index) const { return Item(index); }
  Worksheet operator()(std::string_view name) const { return Item(name); }

 private:
  friend class Workbook;
  explicit Worksheets(std::shared_ptr<detail::BookImpl> book) : book_(std::move(book)) {}
  std::shared_ptr<detail::BookImpl> book_;
};

// Excel's SaveAs file formats the programs use.
inline constexpr int kXlDefault = 0;
inline constexpr int kXlExcel8 = 56;

class Workbook {
 public:
  Worksheets WorkSheets() const { return Worksheets(impl_); }
  Worksheet WorkSheets(int index) const { return WorkSheets().Item(index); }
  Worksheet WorkSheets(std::string_view name) const { return WorkSheets().Item(name); }

  // Stores the workbook under the path and keeps it there: format 56 is the
  // Excel 97-2003 workbook, kXlDefault the format the extension names
  // (.xls, .ods, .xlsx, .csv). Fails when another open document holds the
  // file.
  void SaveAs(const std::string& path, int format = kXlDefault) const;
  void Save() const;
  // Closes the workbook; saves it first only when asked and it has a file.
  void Close(bool saveChanges = false) const;
  // The file name ("t4_1.xls"), or the title of a workbook never saved.
  std::string Name() const;
  std::string FullName() const;
  bool Saved() const;
  void SetSaved(bool saved) const;

  // Runs a Basic macro stored in this workbook: "Module.Procedure" or
  // "Library.Module.Procedure" (library Standard by default).
  CellValue Run(std::string_view macro, const std::vector<std::string>& args = {}) const;

 private:
  friend class Workbooks;
  friend class ExcelApplication;
  friend class Worksheet;
  friend class SheetRange;
  explicit Workbook(std::shared_ptr<detail::BookImpl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<detail::BookImpl> impl_;
};

class Workbooks {
 public:
  // A new untitled workbook from a template (.xlt, .xls, .ods ...), or an
  // empty one when the path is empty.
  Workbook Add(const std::string& templatePath = {}) const;
  Workbook Open(const std::string& path) const;
  int Count() const;
  // 1 .. Count, in the order the workbooks were added or opened.
  Workbook Item(int index) const;
  Workbook operator()(int index) const { return Item(index); }

 private:
  friend class ExcelApplication;
  Workbooks() = default;
};

class ExcelApplication : public OfficeApplication {
 public:
  // The running server's spreadsheet application, after starting the server
  // when none runs; nullopt when no server is available (lastStartError()).
  static std::optional<ExcelApplication> Attach();

  ::rt::office::Workbooks Workbooks() const { return ::rt::office::Workbooks(); }
  // The workbook added, opened or used last that is still open.
  Workbook ActiveWorkbook() const;
  // Runs a macro of the active workbook, else of the first open workbook
  // that has it; OfficeError when none has it or the macro fails.
  CellValue Run(std::string_view macro, const std::vector<std::string>& args = {}) const;
  // False empties this run's clipboard.
  void SetCutCopyMode(bool on) const;

 private:
  ExcelApplication() : OfficeApplication(OfficeRole::Sheet) {}
};

}  // namespace rt::office
