// The table engine: descriptor, bands, totals, macro step, saving.
#include "docgen/genrep.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <variant>

#include <filesystem>
#include <system_error>

#include "common/storedtext.h"
#include "docgen/tablefile.h"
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
  bool MacroSheet = false;  // the template has the macro sheet "tarsa6"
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

// What the engine reads of a template besides filling its table: the cells
// of the descriptor sheet, the underlines of each band's field names,
// whether it carries the macro sheet, which cells of its table have the text
// format. The templates are the program's own files: each is read once per
// content (the tables made one per production or source from one template
// read it once), and again when its file changes.
struct TemplateFacts {
  std::optional<std::vector<std::vector<CellValue>>> descriptor;
  std::map<int, std::vector<std::vector<int>>> underlines;  // by the block's descriptor row
  std::optional<bool> macroSheet;
  std::vector<std::vector<bool>> textFormats;  // from A1, as far as read
  int textRows = 0, textColumns = 0;
};

// The facts of the template the engine has open (found by its file's path
// and content when the template is opened).
TemplateFacts* gFacts = nullptr;

void findTemplateFacts() {
  static std::map<std::string, TemplateFacts> known;
  static TemplateFacts unknown;
  const std::string path = rt::os::resolvePath(engine().TemplatePath);
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  if (in) bytes << in.rdbuf();
  if (!in) {
    unknown = {};
    gFacts = &unknown;
    return;
  }
  gFacts = &known[path + "\n" + std::to_string(std::hash<std::string>{}(bytes.str()))];
}

TemplateFacts& templateFacts() { return *gFacts; }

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
  TemplateFacts& facts = templateFacts();
  if (rows > facts.textRows || columns > facts.textColumns) {
    rows = std::max(rows, facts.textRows);
    columns = std::max(columns, facts.textColumns);
    facts.textFormats = e.OutSheet->Range(e.OutSheet->Cells(1, 1), e.OutSheet->Cells(rows, columns)).TextFormats();
    facts.textRows = rows;
    facts.textColumns = columns;
  }
  const std::vector<std::vector<bool>>& text = facts.textFormats;
  for (int k = 0; k < blocks; ++k)
    for (TFieldsValue& f : e.Blocks[static_cast<size_t>(k)].Fields)
      if (f.Row >= 1 && f.Row <= rows && f.Column >= 1 && f.Column <= columns)
        f.TextCell = text[static_cast<size_t>(f.Row - 1)][static_cast<size_t>(f.Column - 1)];
}

// The blocks of the descriptor sheet; returns their number N.
int readDescriptor() {
  Engine& e = engine();
  const Worksheet& sheet = *e.DescSheet;
  TemplateFacts& facts = templateFacts();
  // The sheet's used area in one call: row 1 and every row its blocks reach.
  if (!facts.descriptor) facts.descriptor = sheet.Cells().Values();
  const Descriptor d(*facts.descriptor);
  const Descriptor& head = d;
  int n = head.integer(1, 2);
  if (n > 0 && !isOpen(ReportDataSet.ForBlock(0))) n = 0;
  if (n > kMaxReportBlocks) throw TemplateRefused{};
  for (int k = 0; k < n; ++k)
    if (head.integer(1, k + 3) < 1) throw DescriptorFault{};
  for (int k = 0; k < n; ++k) {
    TDataSetInReport& b = e.Blocks[static_cast<size_t>(k)];
    b = TDataSetInReport{};
    b.DataSet = ReportDataSet.ForBlock(k);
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

// The first record goes into the band row itself and each further one into
// a copy of it below: the rows end as record by record, where every record
// gets a copy of the band row and the band row goes at the end.
bool fillBandBatched(int block, int& records) {
  Engine& e = engine();
  TDataSetInReport& b = e.Blocks[static_cast<size_t>(block)];
  const Worksheet& out = *e.OutSheet;
  const int f1 = b.BandFirstRow, s = e.Shift;
  std::vector<std::pair<SheetRange, CellContent>> puts;
  int n = 0;
  while (!b.DataSet->Eof()) {
    e.Shift = s + n;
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
  if (n > 1) {
    // n - 1 empty rows below the band row, then the band row copied into
    // each of them.
    out.Range(out.Cells(f1 + s + 1, 1), out.Cells(f1 + s + n - 1, 1)).EntireRow().Insert();
    bandRows(out, f1 + s, f1 + s + n - 1, b).FillDown();
  }
  for (const auto& [cell, content] : puts) putContent(cell, content);
  e.Shift = n > 0 ? s + n - 1 : s;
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
    if (batchable(b)) {
      if (!fillBandBatched(block, records)) return false;
    } else {
      if (!fillBandRowByRow(block, records)) return false;
      if (records > 0) {
        out.Rows(b.BandFirstRow + s).EntireRow().Delete();
        --e.Shift;
      }
    }
  }
  if (b.DataSet) b.DataSet->First();
  // Totals: the row after the band sums the records (the band row itself
  // when there were none). Each total is written as its value: the
  // formulas go out together, their results come back in one read.
  if (b.Fields.empty()) return true;
  const int m = e.Shift - s + 1;
  const int row = b.BandFirstRow + e.Shift + 1;
  TemplateFacts& facts = templateFacts();
  auto known = facts.underlines.find(b.DescRow);
  if (known == facts.underlines.end() || known->second.size() != b.Fields.size()) {
    const Worksheet& desc = *e.DescSheet;
    const auto names =
        desc.Range(desc.Cells(b.DescRow + 1, 1), desc.Cells(b.DescRow + static_cast<int>(b.Fields.size()), 1));
    known = facts.underlines.insert_or_assign(b.DescRow, names.Font().Underlines()).first;
  }
  const auto& underlines = known->second;
  std::vector<int> columns;
  for (size_t j = 0; j < b.Fields.size(); ++j)
    if (underlines.at(j).at(0) == rt::office::kUnderlineSingle) columns.push_back(b.Fields[j].Column);
  if (columns.empty()) return true;
  for (int c : columns) out.Cells(row, c).SetValue("=SUM(R[-" + std::to_string(m) + "]C:R[-1]C)");
  const auto [first, last] = std::minmax_element(columns.begin(), columns.end());
  const auto values = out.Range(out.Cells(row, *first), out.Cells(row, *last)).Values();
  for (int c : columns) {
    const auto& line = values.empty() ? std::vector<rt::office::CellValue>{} : values.front();
    const size_t at = static_cast<size_t>(c - *first);
    out.Cells(row, c).SetValue(at < line.size() ? line[at] : rt::office::CellValue{});
  }
  return true;
}

// --- the output file ------------------------------------------------------------

std::string outputPath(const std::string& templatePath, const std::string& suffix) {
  std::string name = rt::os::extractFileName(templatePath);
  size_t chars = rt::text::utf8Length(name);
  std::string base = chars > 4 ? rt::text::utf8Left(name, chars - 4) : std::string();
  return genrepShell().DBPath() + "\\Tables\\" + TableFileName(base, suffix);
}

// Whether the template carries the macro sheet "tarsa6" (asked once).
bool hasMacroSheet() {
  TemplateFacts& facts = templateFacts();
  if (!facts.macroSheet) {
    try {
      engine().Book->WorkSheets("tarsa6");
      facts.macroSheet = true;
    } catch (const OfficeError&) {
      facts.macroSheet = false;
    }
  }
  return *facts.macroSheet;
}

// Whether the macro step runs the template's macro: only a template with
// the macro sheet has one; then for the tables 8, 9 and 12 by the
// template's file name, for every table when TData.T6Include is set.
bool macroRuns() {
  if (!engine().MacroSheet) return false;
  const std::string name = rt::os::extractFileName(engine().TemplatePath);
  return name.find("t9") != std::string::npos || name.find("t8") != std::string::npos ||
         name.find("t12") != std::string::npos || genrepShell().T6Include() > 0;
}

// The workbooks of this program's server that hold the file: a table of
// this run or of an earlier one, left open when it was made (no user can
// close it in a server without windows). Each is closed, unless it was
// changed since it was saved (a user working on it in its window).
void closeOwnWorkbooks(const std::string& path) {
  Engine& e = engine();
  if (!rt::office::isDocumentOpen(path)) return;
  // By name: the file may be gone since (a folder removed by hand).
  std::error_code ec;
  const std::filesystem::path target = std::filesystem::weakly_canonical(rt::os::resolvePath(path), ec);
  const rt::office::Workbooks books = e.Excel->Workbooks();
  for (int i = books.Count(); i >= 1; --i) {
    const Workbook book = books.Item(i);
    const std::string file = book.FullName();
    if (!file.empty() && std::filesystem::weakly_canonical(file, ec) == target && book.Saved()) book.Close();
  }
}

// The output name made free for the new workbook: a workbook this program
// left open under it is closed first; a file that another document of the
// server (changed since) or another office program holds cannot go: the
// user is told to close it.
bool freeOutputName() {
  Engine& e = engine();
  try {
    const std::string tables = genrepShell().DBPath() + "\\Tables";
    if (!rt::os::folderExists(tables)) rt::os::createFolder(tables);
    e.OutputPath = outputPath(e.TemplatePath, e.Suffix);
    closeOwnWorkbooks(e.OutputPath);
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
// with it). A template without the sheet has nothing to do here.
void macroStep(bool runMacro) {
  Engine& e = engine();
  if (!e.MacroSheet) return;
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
  findTemplateFacts();
  e.MacroSheet = hasMacroSheet();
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
