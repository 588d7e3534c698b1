// The table engine of the document generator: every numbered table of the
// substantiation (and its title page) is a workbook that MakeExcelTable
// fills from a spreadsheet template (.xlt) with the rows of the data sets in
// ReportDataSet and saves as <db>\Tables\<base><suffix>.xls.
//
// A template's first worksheet is its descriptor: B1 holds the number of
// blocks N (at most 45), C1, D1, ... the descriptor row R of each block.
// Row R: B = the number of fields (at most 255), C = the kind (0 a single
// record, 1 a band: one output row per record), for a band D..G = its first
// row, first column, last row and last column on the output sheet. Rows
// R+1.. one per field: A = the data-set field (a single underline marks a
// totals field of a band), B and C = the target row and column, for a band
// D = the group option (0 none; n > 0 shown only when field n of the block
// changes; -n blank while field n and the field itself repeat). The second
// worksheet is the table the user gets. A worksheet "tarsa6" holds the
// template's macro (a Basic module of that name, procedure "tarsa6_"); it
// is deleted from the output. The output keeps the descriptor, hidden.
//
// The engine state is global and kept between calls, as the table routines
// expect: they store their data sets in ReportDataSet, call MakeExcelTable
// and read TableMade.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "docgen/genrep_shell.h"
#include "runtime/data/dataset.h"
#include "runtime/office/excel.h"

namespace docgen {

inline constexpr int kMaxReportBlocks = 45;
inline constexpr int kMaxBlockFields = 255;

// Messages of the engine (title "Помилка", error icon).
inline constexpr std::string_view kMsgInstallOffice = "Встановіть MS Office";
inline constexpr std::string_view kMsgTemplateError = "Помилка в шаблоні";
inline constexpr std::string_view kMsgDocumentOpen = "Документ вже відкрито. Закрийте та продовжуйте роботу";
inline constexpr std::string_view kMsgSingleBlockError = "Помилка при формуванні таблиці";
inline constexpr std::string_view kMsgBandError = "Помилка при формированні таблиці";
inline constexpr std::string_view kMsgTitle = "Помилка";

// The data sets of the blocks: element i feeds block i. The elements keep
// what was stored in them from call to call; a block beyond the highest
// element stored since the previous MakeExcelTable reads as empty (with
// nothing stored, element 0 counts as not open and the template is saved
// unfilled).
class TReportDataSets {
 public:
  class Element {
   public:
    Element& operator=(rt::data::DataSet* ds) {
      owner_->store(index_, ds);
      return *this;
    }
    Element& operator=(rt::data::DataSet& ds) { return *this = &ds; }
    operator rt::data::DataSet*() const { return owner_->sets_.at(static_cast<size_t>(index_)); }

   private:
    friend class TReportDataSets;
    Element(TReportDataSets* owner, int index) : owner_(owner), index_(index) {}
    TReportDataSets* owner_;
    int index_;
  };

  Element operator[](int i) {
    if (i < 0 || i >= kMaxReportBlocks) throw std::out_of_range("ReportDataSet index " + std::to_string(i));
    return Element(this, i);
  }
  // The data set of block i for this call; nullptr when it reads as empty.
  rt::data::DataSet* ForBlock(int i) const {
    return i <= highest_ ? sets_.at(static_cast<size_t>(i)) : nullptr;
  }
  // The end of a MakeExcelTable call: what is stored next counts anew.
  void CallDone() { highest_ = -1; }

 private:
  void store(int i, rt::data::DataSet* ds) {
    sets_.at(static_cast<size_t>(i)) = ds;
    highest_ = std::max(highest_, i);
  }
  std::array<rt::data::DataSet*, kMaxReportBlocks> sets_{};
  int highest_ = -1;
};

extern TReportDataSets ReportDataSet;

// False from the start of each MakeExcelTable call; true once the workbook
// has been filled, its macro step is over and it is saved.
extern bool TableMade;

// One field of a block.
struct TFieldsValue {
  std::string Name;
  int Row = 0;     // target row on the output sheet, before the shift
  int Column = 0;  // target column
  int Group = 0;   // group option (bands only)
  rt::data::Variant Previous;  // the value in the band's previous record
  bool TextCell = false;       // the target cell has the text format: a text stays text
};
using TArrayFields = std::vector<TFieldsValue>;

// One block of the descriptor.
struct TDataSetInReport {
  int FieldCount = 0;
  rt::data::DataSet* DataSet = nullptr;  // nullptr: the block reads as empty
  int Kind = 0;                          // 0 single record, 1 band
  int DescRow = 0;                       // its row on the descriptor sheet
  TArrayFields Fields;
  int BandFirstRow = 0, BandFirstColumn = 0, BandLastRow = 0, BandLastColumn = 0;
};

// Attaches to the office server's spreadsheet application, starting the
// server when none runs (bounded by its start time limit), and leaves it
// hidden with screen updating off. When none can be had: the box
// "Встановіть MS Office" and an empty application. The engine keeps the
// application too, for ReleaseExcel.
void StartExcel(std::optional<rt::office::ExcelApplication>& application);
// Turns the application's alerts, visibility and screen updating on (a
// failure ends that step silently) and drops the engine's references; the
// server keeps running and shows the workbooks.
void ReleaseExcel();
// A new workbook from the template: its worksheets 1 and 2 become the
// descriptor and the output sheet. On failure: "Помилка в шаблоні", nothing
// stays open, false.
bool OpenTemplate(const std::string& templatePath);
// Writes one field (from 0) of the current record of the block's data set
// into the output sheet; false when anything failed.
bool PutFieldCell(int block, int field);
// Fills the template with the data sets of ReportDataSet and saves it as
// TData.DBPath + "\Tables\" + the template's file name without its last
// four characters + suffix + ".xls", the suffix's separators and ".." made
// "_" (TableFileName, docgen/tablefile.h). The workbook stays open in the
// server under that name; the next table of that name closes it first
// (unless it was changed since), so a second run writes every table again.
// Failures are shown in a box and end the call quietly (TableMade stays
// false).
void MakeExcelTable(const std::string& templatePath, const std::string& suffix);

namespace genrep_testing {
// Fills every band record by record (insert a row, copy the band row, put
// the fields), as the engine does for bands it cannot fill in batches; the
// tests compare both ways.
void SetRowByRowBands(bool on);
}  // namespace genrep_testing

}  // namespace docgen
