// The table engine: descriptor, bands, totals, macro step, saving.
#include "docgen/genrep.h"

#include <cmath>
#include <variant>

#include "common/storedtext.h"
#include "runtime/os/files.h"
#include "runtime/paths/paths.h"
#include "runtime/text/format.h"
#include "runtime/text/strings.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/forms.h"
#include "runtime/ui/progress.h"

namespace docgen {

using rt::data::DataSet;
using rt::data::Field;
using rt::data::FieldType;
using rt::office::CellValue;
using rt::office::ExcelApplication;
using rt::office::OfficeError;
using rt::office::SheetRange;
using rt::office::Workbook;
using rt::office::Worksheet;

TReportDataSets ReportDataSet;
bool TableMade = false;

GenrepShell& genrepShell() {
  static GenrepShell shell;
  return shell;
}

namespace {

// What PutFieldCell writes into a cell: a text taken as typed input (for a
// text-formatted cell with the leading "'" that keeps it text), or a number.
using CellContent = std::variant<std::string, double>;

struct Engine {
  std::optional<ExcelApplication> Excel;
  std::optional<Workbook> Book;
  std::optional<Worksheet> DescSheet;
  std::optional<Worksheet> OutSheet;
  std::string TemplatePath;
  std::string OutputPath;
  std::string Suffix;
  int Shift = 0;
  bool FirstRecord = false;
  std::array<TDataSetInReport, kMaxReportBlocks> Blocks;
  bool rowByRowBands = false;
};

Engine& engine() {
  static Engine e;
  return e;
}

void errorBox(std::string_view text) {
  rt::ui::MessageBox(text, kMsgTitle, rt::ui::MB_OK | rt::ui::MB_ICONERROR);
}

// --- the progress window ------------------------------------------------------

void progressStart() {
  if (rt::ui::ProgressForm* p = genrepShell().FormProgress) {
    p->ProgressBar->setRange(0, 100);
    p->SetProgress(0);
    p->Show();
  }
  rt::ui::ProcessMessages();
}

void progressStep(int position) {
  if (rt::ui::ProgressForm* p = genrepShell().FormProgress) p->SetProgress(position);
  rt::ui::ProcessMessages();
}

void progressHide() {
  if (rt::ui::ProgressForm* p = genrepShell().FormProgress) p->Hide();
}

// --- the descriptor -----------------------------------------------------------

struct DescriptorFault {};   // a cell that cannot be read as its value
struct TemplateRefused {};   // beyond the engine's limits, or a kind it does not know

class Descriptor {
 public:
  explicit Descriptor(std::vector<std::vector<CellValue>> cells) : cells_(std::move(cells)) {}

  const CellValue& at(int row, int col) const {
    static const CellValue empty;
    if (row < 1 || col < 1) throw DescriptorFault{};
    if (static_cast<size_t>(row) > cells_.size()) return empty;
    const auto& line = cells_[static_cast<size_t>(row - 1)];
    return static_cast<size_t>(col) > line.size() ? empty : line[static_cast<size_t>(col - 1)];
  }

  // A number read as an integer (a half to the even neighbour); an empty
  // cell reads as 0, a text must read as a number.
  int integer(int row, int col) const {
    const CellValue& v = at(row, col);
    double d = 0;
    if (const double* n = std::get_if<double>(&v)) {
      d = *n;
    } else if (const std::string* s = std::get_if<std::string>(&v)) {
      auto parsed = rt::text::tryStrToFloat(*s);
      if (!parsed) throw DescriptorFault{};
      d = *parsed;
    }
    d = rt::text::roundHalfEven(d);
    if (!(d >= -2147483648.0 && d <= 2147483647.0)) throw DescriptorFault{};
    return static_cast<int>(d);
  }

  std::string text(int row, int col) const {
    const CellValue& v = at(row, col);
    if (const std::string* s = std::get_if<std::string>(&v)) return *s;
    if (const double* n = std::get_if<double>(&v)) return rt::text::floatToStr(*n);
    return {};
  }

 private:
  std::vector<std::vector<CellValue>> cells_;
};

bool isOpen(const DataSet* ds) { return ds && ds->Active(); }

// The blocks of the descriptor sheet; returns their number N.
// Which target cells of the template have the text format (a band's
// copies of its row have the formats of the template's), read in one call.
void markTextCells(int blocks) {
  Engine& e = engine();
  constexpr int kRows = 65536, kColumns = 1024;  // what one call can list
  int rows = 0, columns = 0;
  for (int k = 0; k < blocks; ++k)
    for (const TFieldsValue& f : e.Blocks[static_cast<size_t>(k)].Fields)
      if (f.Row >= 1 && f.Row <= kRows && f.Column >= 1 && f.Column <= kColumns) {
        rows = std::max(rows, f.Row);
        columns = std::max(columns, f.Column);
      }
  if (rows == 0) return;
  const std::vector<std::vector<bool>> text =
      e.OutSheet->Range(e.OutSheet->Cells(1, 1), e.OutSheet->Cells(rows, columns)).TextFormats();
  for (int k = 0; k < blocks; ++k)
    for (TFieldsValue& f : e.Blocks[static_cast<size_t>(k)].Fields)
      if (f.Row >= 1 && f.Row <= rows && f.Column >= 1 && f.Column <= columns)
        f.TextCell = text[static_cast<size_t>(f.Row - 1)][static_cast<size_t>(f.Column - 1)];
}

int readDescriptor() {
  Engine& e = engine();
  const Worksheet& sheet = *e.DescSheet;
  // Row 1 first, then every row its blocks can reach, each in one call.
  Descriptor head(sheet.Range(sheet.Cells(1, 1), sheet.Cells(1, kMaxReportBlocks + 2)).Values());
  int n = head.integer(1, 2);
  if (n > 0 && !isOpen(ReportDataSet.ForBlock(0))) n = 0;
  if (n > kMaxReportBlocks) throw TemplateRefused{};
  int last = 1;
  for (int k = 0; k < n; ++k) {
    const int r = head.integer(1, k + 3);
    if (r < 1) throw DescriptorFault{};
    last = std::max(last, r + kMaxBlockFields);
  }
  constexpr int kReadAtOnce = 4096;  // rows; a descriptor reaching further is read up to its used end
  Descriptor d = n == 0 ? std::move(head)
                 : last <= kReadAtOnce ? Descriptor(sheet.Range(sheet.Cells(1, 1), sheet.Cells(last, 7)).Values())
                                       : Descriptor(sheet.Cells().Values());
  for (int k = 0; k < n; ++k) {
    TDataSetInReport& b = e.Blocks[static_cast<size_t>(k)];
    b = TDataSetInReport{};
    b.DataSet = ReportDataSet.ForBlock(k);
    // Row 1 reaches beyond the 7 columns of the block rows: its own read.
    const int r = head.integer(1, k + 3);
    b.DescRow = r;
    b.FieldCount = d.integer(r, 2);
    if (b.FieldCount > kMaxBlockFields) throw TemplateRefused{};
    b.Kind = d.integer(r, 3);
    if (b.Kind != 0 && b.Kind != 1) throw TemplateRefused{};
    if (b.Kind == 1) {
      b.BandFirstRow = d.integer(r, 4);
      b.BandFirstColumn = d.integer(r, 5);
      b.BandLastRow = d.integer(r, 6);
      b.BandLastColumn = d.integer(r, 7);
      if (b.BandFirstRow < 1 || b.BandFirstColumn < 1 || b.BandLastRow < b.BandFirstRow ||
          b.BandLastColumn < b.BandFirstColumn || b.BandLastColumn > 16384)
        throw TemplateRefused{};
    }
    for (int j = 1; j <= b.FieldCount; ++j) {
      TFieldsValue& f = b.Fields.emplace_back();
      f.Name = d.text(r + j, 1);
      f.Row = d.integer(r + j, 2);
      f.Column = d.integer(r + j, 3);
      if (b.Kind == 1) f.Group = d.integer(r + j, 4);
    }
  }
  markTextCells(n);
  return n;
}

// --- one field ----------------------------------------------------------------

// Whether a field of a band is written in the current record: repeated
// group values stay blank.
bool groupShows(TDataSetInReport& b, int field) {
  Engine& e = engine();
  if (b.Kind != 1 || e.FirstRecord) return true;
  auto fieldAt = [&](int n) -> TFieldsValue& {  // field n of the block, from 1
    if (n < 1 || n > static_cast<int>(b.Fields.size())) throw std::out_of_range("group option beyond the block's fields");
    return b.Fields[static_cast<size_t>(n - 1)];
  };
  auto changed = [&](TFieldsValue& f) { return !(b.DataSet->FieldByName(f.Name).Value() == f.Previous); };
  TFieldsValue& self = b.Fields[static_cast<size_t>(field)];
  const int g = self.Group;
  if (g == 0) return true;
  if (g > 0) {
    TFieldsValue& key = fieldAt(g);
    if (&key == &self) return changed(self);
    if (key.Group < 0) return changed(fieldAt(-key.Group)) || changed(key);
    return changed(key);
  }
  return changed(fieldAt(-g)) || changed(self);
}

// The content of a field that is written, by its data type.
std::optional<std::pair<SheetRange, CellContent>> fieldContent(const TFieldsValue& fv, Field& f) {
  Engine& e = engine();
  SheetRange cell = e.OutSheet->Cells(fv.Row + e.Shift, fv.Column);
  switch (f.DataType()) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Date: {
      std::string s = common::DecodeStoredText(f.AsString());
      if (s.empty()) return std::nullopt;
      return std::pair{cell, CellContent(std::move(s))};
    }
    case FieldType::SmallInt:
    case FieldType::Integer: {
      int64_t v = f.AsInteger();
      if (v == 0) return std::nullopt;
      return std::pair{cell, CellContent(static_cast<double>(v))};
    }
    case FieldType::Float: {
      double v = f.AsFloat();
      if (v == 0) {
        if (f.FieldName() == "DELTA") return std::pair{cell, CellContent(0.0)};
        return std::nullopt;
      }
      if (!f.DisplayFormat.empty()) {
        std::string shown = f.DisplayText();
        // A format that rounds the value away shows its plain text instead.
        if (rt::text::strToFloat(shown) == 0) return std::pair{cell, CellContent(f.AsString())};
        return std::pair{cell, CellContent(std::move(shown))};
      }
      return std::pair{cell, CellContent(f.AsString())};
    }
    default:
      return std::nullopt;
  }
}

// What PutFieldCell writes for the field, and where; nothing when the cell
// keeps what it has. A text for a cell of the text format is put as text
// (the leading "'" of typed input), as Excel keeps it; other cells take it as
// typed input. Throws when the field cannot be written.
std::optional<std::pair<SheetRange, CellContent>> fieldCell(int block, int field) {
  Engine& e = engine();
  TDataSetInReport& b = e.Blocks[static_cast<size_t>(block)];
  if (!b.DataSet) return std::nullopt;  // an empty block
  const TFieldsValue& fv = b.Fields.at(static_cast<size_t>(field));
  Field& f = b.DataSet->FieldByName(fv.Name);
  if (!groupShows(b, field)) return std::nullopt;
  auto c = fieldContent(fv, f);
  if (c && fv.TextCell)
    if (std::string* s = std::get_if<std::string>(&c->second)) s->insert(0, 1, '\'');
  return c;
}

void putContent(const SheetRange& cell, const CellContent& content) {
  if (const std::string* s = std::get_if<std::string>(&content))
    cell.SetValue(std::string_view(*s));
  else
    cell.SetValue(std::get<double>(content));
}

void rememberPrevious(TDataSetInReport& b) {
  for (TFieldsValue& f : b.Fields) f.Previous = b.DataSet->FieldByName(f.Name).Value();
}

// --- bands --------------------------------------------------------------------

// The band of one template row whose fields all stand in that row: its
// records can be computed first and written in a few calls, with the same
// result as record by record (every record's row is a copy of the band row
// with its fields put, and nothing of a later record touches it).
bool batchable(const TDataSetInReport& b) {
  if (engine().rowByRowBands || b.BandFirstRow != b.BandLastRow) return false;
  for (const TFieldsValue& f : b.Fields)
    if (f.Row != b.BandFirstRow) return false;
  return true;
}

SheetRange bandRows(const Worksheet& out, int first, int last, const TDataSetInReport& b) {
  return out.Range(out.Cells(first, b.BandFirstColumn), out.Cells(last, b.BandLastColumn));
}

// Returns false when a field could not be written.
bool fillBandRowByRow(int block, int& records) {
  Engine& e = engine();
  TDataSetInReport& b = e.Blocks[static_cast<size_t>(block)];
  const Worksheet& out = *e.OutSheet;
  const int f1 = b.BandFirstRow, f2 = b.BandLastRow, s = e.Shift;
  while (!b.DataSet->Eof()) {
    out.Rows(f1 + e.Shift + 1).EntireRow().Insert();
    bandRows(out, f1 + s, f2 + s, b).Copy(bandRows(out, f1 + e.Shift + 1, f2 + e.Shift + 1, b));
    ++e.Shift;
    ++records;
    for (int j = 0; j < static_cast<int>(b.Fields.size()); ++j)
      if (!PutFieldCell(block, j)) return false;
    e.FirstRecord = false;
    rememberPrevious(b);
    b.DataSet->Next();
  }
  return true;
}

bool fillBandBatched(int block, int& records) {
  Engine& e = engine();
  TDataSetInReport& b = e.Blocks[static_cast<size_t>(block)];
  const Worksheet& out = *e.OutSheet;
  const int f1 = b.BandFirstRow, s = e.Shift;
  std::vector<std::pair<SheetRange, CellContent>> puts;
  int n = 0;
  while (!b.DataSet->Eof()) {
    e.Shift = s + n + 1;
    for (int j = 0; j < static_cast<int>(b.Fields.size()); ++j) {
      std::optional<std::pair<SheetRange, CellContent>> c;
      try {
        c = fieldCell(block, j);
      } catch (const std::exception&) {
        // As record by record, the table stops at this record; the workbook
        // is closed unsaved, so the rows before it need not be written.
        records = n + 1;
        return false;
      }
      if (c) puts.push_back(std::move(*c));
    }
    e.FirstRecord = false;
    rememberPrevious(b);
    b.DataSet->Next();
    ++n;
  }
  e.Shift = s;
  if (n > 0) {
    // n empty rows below the band row, all of its form, then the band row
    // copied into each of them.
    out.Range(out.Cells(f1 + s + 1, 1), out.Cells(f1 + s + n, 1)).EntireRow().Insert();
    bandRows(out, f1 + s, f1 + s + n, b).FillDown();
    e.Shift = s + n;
    for (const auto& [cell, content] : puts) putContent(cell, content);
  }
  records = n;
  return true;
}

// The band algorithm for one block; false when a field could not be written.
bool fillBand(int block) {
  Engine& e = engine();
  TDataSetInReport& b = e.Blocks[static_cast<size_t>(block)];
  const Worksheet& out = *e.OutSheet;
  const int s = e.Shift;
  int records = 0;
  if (b.DataSet) {
    b.DataSet->First();
    e.FirstRecord = true;
    bool ok = batchable(b) ? fillBandBatched(block, records) : fillBandRowByRow(block, records);
    if (!ok) return false;
  }
  if (records > 0) {
    out.Rows(b.BandFirstRow + s).EntireRow().Delete();
    --e.Shift;
  }
  if (b.DataSet) b.DataSet->First();
  // Totals: the row after the band sums the records (the band row itself
  // when there were none).
  if (b.Fields.empty()) return true;
  const int m = e.Shift - s + 1;
  const Worksheet& desc = *e.DescSheet;
  const auto names = desc.Range(desc.Cells(b.DescRow + 1, 1), desc.Cells(b.DescRow + static_cast<int>(b.Fields.size()), 1));
  const auto underlines = names.Font().Underlines();
  for (size_t j = 0; j < b.Fields.size(); ++j) {
    if (underlines.at(j).at(0) != rt::office::kUnderlineSingle) continue;
    SheetRange cell = out.Cells(b.BandFirstRow + e.Shift + 1, b.Fields[j].Column);
    cell.SetValue("=SUM(R[-" + std::to_string(m) + "]C:R[-1]C)");
    cell.SetValue(cell.Value());
  }
  return true;
}

// --- the output file ------------------------------------------------------------

std::string outputPath(const std::string& templatePath, const std::string& suffix) {
  std::string name = rt::os::extractFileName(templatePath);
  size_t chars = rt::text::utf8Length(name);
  std::string base = chars > 4 ? rt::text::utf8Left(name, chars - 4) : std::string();
  return genrepShell().DBPath() + "\\Tables\\" + base + suffix + ".xls";
}

// Whether the macro step runs the template's macro: for the tables 8, 9 and
// 12 by the template's file name, for every table when TData.T6Include is
// set.
bool macroRuns() {
  const std::string name = rt::os::extractFileName(engine().TemplatePath);
  return name.find("t9") != std::string::npos || name.find("t8") != std::string::npos ||
         name.find("t12") != std::string::npos || genrepShell().T6Include() > 0;
}

// The output name made free for the new workbook. A file that a
// document of the server or another office program holds cannot go: the
// user is told to close it.
bool freeOutputName() {
  Engine& e = engine();
  try {
    const std::string tables = genrepShell().DBPath() + "\\Tables";
    if (!rt::os::folderExists(tables)) rt::os::createFolder(tables);
    e.OutputPath = outputPath(e.TemplatePath, e.Suffix);
    if (rt::office::isDocumentOpen(e.OutputPath)) return false;
    return !rt::os::fileExists(e.OutputPath) || rt::os::deleteFile(e.OutputPath);
  } catch (const std::exception&) {
    return false;
  }
}

// The workbook under the output name, as an Excel 97-2003 workbook whatever
// TData.Version says (the name ends in .xls).
bool saveUnderOutputName() {
  Engine& e = engine();
  try {
    if (genrepShell().Version() == 1)
      e.Book->SaveAs(e.OutputPath, rt::office::kXlExcel8);
    else
      e.Book->SaveAs(e.OutputPath);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void closeWorkbookQuietly() {
  Engine& e = engine();
  if (!e.Book) return;
  try {
    e.Book->Close();
  } catch (const OfficeError&) {
  }
}

// Between the first save and the last, the file under the output name is an
// unfilled copy that the text routes would take for the table: a call that
// ends there in any way closes the workbook and removes the file.
class UnfinishedCopy {
 public:
  explicit UnfinishedCopy(bool written) : armed_(written) {}
  ~UnfinishedCopy() {
    if (!armed_) return;
    closeWorkbookQuietly();
    rt::os::deleteFile(engine().OutputPath);
  }
  void keep() { armed_ = false; }

 private:
  bool armed_;
};

// The macro step: the template's macro, then its sheet goes (and its code
// with it).
void macroStep(bool runMacro) {
  Engine& e = engine();
  try {
    if (runMacro) e.Excel->Run("tarsa6.tarsa6_", {rt::os::extractFilePath(rt::os::resolvePath(e.TemplatePath))});
    e.Excel->SetDisplayAlerts(false);
    e.Excel->ActiveWorkbook().WorkSheets("tarsa6").Delete();
    e.Excel->SetDisplayAlerts(true);
  } catch (const std::exception&) {
  }
}

struct CallDone {
  ~CallDone() { ReportDataSet.CallDone(); }
};

}  // namespace

// --- the interface ------------------------------------------------------------------

void StartExcel(std::optional<ExcelApplication>& application) {
  application.reset();
  application = ExcelApplication::Attach();
  if (!application) {
    errorBox(kMsgInstallOffice);
    return;
  }
  application->SetVisible(false);
  application->SetScreenUpdating(false);
  engine().Excel = application;
}

void ReleaseExcel() {
  Engine& e = engine();
  if (e.Excel) {
    try {
      e.Excel->SetDisplayAlerts(true);
      e.Excel->SetVisible(true);
      e.Excel->SetScreenUpdating(true);
    } catch (const OfficeError&) {
    }
  }
  e.Book.reset();
  e.OutSheet.reset();
  e.DescSheet.reset();
  e.Excel.reset();
}

bool OpenTemplate(const std::string& templatePath) {
  Engine& e = engine();
  e.TemplatePath = templatePath;
  e.Book.reset();
  try {
    if (!e.Excel) throw OfficeError("no spreadsheet application");
    e.Book = e.Excel->Workbooks().Add(templatePath);
    e.DescSheet = e.Book->WorkSheets(1);
    e.OutSheet = e.Book->WorkSheets(2);
    return true;
  } catch (const OfficeError&) {
    closeWorkbookQuietly();  // a template of one sheet leaves nothing open
    errorBox(kMsgTemplateError);
    e.OutSheet.reset();
    e.DescSheet.reset();
    e.Book.reset();
    e.Excel.reset();
    return false;
  }
}

bool PutFieldCell(int block, int field) {
  try {
    if (auto c = fieldCell(block, field)) putContent(c->first, c->second);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void MakeExcelTable(const std::string& templatePath, const std::string& suffix) {
  Engine& e = engine();
  CallDone callDone;
  TableMade = false;
  StartExcel(e.Excel);
  if (!e.Excel) return;
  e.Suffix = suffix;
  if (!OpenTemplate(templatePath)) return;
  progressStart();
  e.Excel->SetDisplayAlerts(false);

  int n = 0;
  try {
    n = readDescriptor();
  } catch (const TemplateRefused&) {
    closeWorkbookQuietly();
    errorBox(kMsgTemplateError);
    ReleaseExcel();
    progressHide();
    return;
  } catch (const DescriptorFault&) {
    ReleaseExcel();
    progressHide();
    return;
  } catch (const OfficeError&) {
    ReleaseExcel();
    progressHide();
    return;
  }

  // The copy of the template is written under the output name before the
  // fill when the template's macro runs (the macro may look at the
  // workbook's file); otherwise the name is only made free, and the filled
  // workbook is written once, at the end.
  const bool runMacro = macroRuns();
  const bool written = runMacro;
  if (!freeOutputName() || (written && !saveUnderOutputName())) {
    errorBox(kMsgDocumentOpen);
    closeWorkbookQuietly();
    ReleaseExcel();
    progressHide();
    return;
  }

  UnfinishedCopy unfinished(written);
  e.Shift = 0;
  for (int k = 0; k < n; ++k) {
    progressStep(static_cast<int>(rt::text::roundHalfEven(static_cast<double>(k + 1) / n * 100)));
    TDataSetInReport& b = e.Blocks[static_cast<size_t>(k)];
    bool ok = true;
    std::string_view message;
    if (b.Kind == 0) {
      message = kMsgSingleBlockError;
      for (int j = 0; j < static_cast<int>(b.Fields.size()) && ok; ++j) ok = PutFieldCell(k, j);
    } else {
      message = kMsgBandError;
      ok = fillBand(k);
    }
    if (!ok) {
      errorBox(message);
      closeWorkbookQuietly();
      ReleaseExcel();
      progressHide();
      return;
    }
  }

  macroStep(runMacro);
  progressHide();
  e.DescSheet->SetVisible(false);
  if (written) {
    e.Book->Save();
    unfinished.keep();
  } else if (!saveUnderOutputName()) {
    errorBox(kMsgDocumentOpen);
    closeWorkbookQuietly();
    ReleaseExcel();
    return;
  }
  TableMade = true;
  ReleaseExcel();
}

namespace genrep_testing {
void SetRowByRowBands(bool on) { engine().rowByRowBands = on; }
}  // namespace genrep_testing

}  // namespace docgen
