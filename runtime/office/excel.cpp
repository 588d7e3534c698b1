// The spreadsheet object model over LibreOffice Calc.
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/datatransfer/UnsupportedFlavorException.hpp>
#include <com/sun/star/datatransfer/XTransferableSupplier.hpp>
#include <cppuhelper/implbase1.hxx>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/frame/XTitle.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/lang/IndexOutOfBoundsException.hpp>
#include <com/sun/star/script/XLibraryContainer.hpp>
#include <com/sun/star/script/provider/XScript.hpp>
#include <com/sun/star/script/provider/XScriptProviderSupplier.hpp>
#include <com/sun/star/sheet/CellDeleteMode.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/CellInsertMode.hpp>
#include <com/sun/star/sheet/FormulaResult.hpp>
#include <com/sun/star/sheet/XCellAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangeMovement.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XCellSeries.hpp>
#include <com/sun/star/sheet/XSheetCellRangeContainer.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetOperation.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/sheet/XUniqueCellFormatRangesSupplier.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/util/XMergeable.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/NumberFormat.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>
#include <com/sun/star/util/XSearchable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "runtime/office/excel.h"
#include "runtime/office/format_p.h"
#include "runtime/office/session_p.h"
#include "runtime/office/xlsfile_p.h"
#include "runtime/paths/paths.h"
#include <unistd.h>

namespace rt::office {

using namespace detail;
using ::rtl::OUString;
using css::uno::Any;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

// The last row number, counted from 1. Columns and Cells() use it as their nominal end, and Values
// cuts such ranges down to the used area.
constexpr int kMaxRows = 1048576;

// The number of the server run the workbook belongs to. It goes to guarded with each call, and
// flushPuts compares the same number with the session's own to leave out puts of an earlier run.
uint64_t gen(const std::shared_ptr<SheetImpl>& s) { return s->book->generation; }

// Letter case folded for Latin and Cyrillic letters.
std::u16string folded(const OUString& s) {
  std::u16string r;
  r.reserve(static_cast<size_t>(s.getLength()));
  for (sal_Int32 i = 0; i < s.getLength(); ++i) {
    char16_t c = s[i];
    // The letters A to Z and the Cyrillic block from 0x0410 lie 0x20 below their small forms, the
    // block from 0x0400 lies 0x50 below: 0x0407 becomes 0x0457. The pair at 0x0490 is adjacent and
    // needs its own case. Other characters stay as they are and so compare exactly.
    if (c >= u'A' && c <= u'Z')
      c = static_cast<char16_t>(c + 0x20);
    else if (c >= 0x0410 && c <= 0x042F)
      c = static_cast<char16_t>(c + 0x20);
    else if (c >= 0x0400 && c <= 0x040F)
      c = static_cast<char16_t>(c + 0x50);
    else if (c == 0x0490)
      c = 0x0491;
    r += c;
  }
  return r;
}

// Rows and columns count from 1 here. Rows passes column 1 and Columns passes row 1, so that only
// the other number is really tested.
void checkCell(int row, int col) {
  if (row < 1 || col < 1 || row > kMaxRows || col > 16384)
    throw OfficeError("cell (" + std::to_string(row) + ", " + std::to_string(col) + ") is outside the sheet");
}

int maxColumns(SheetImpl& s) {
  // 0 means not asked yet; the count is fetched from the server once for each SheetImpl.
  if (s.maxColumns == 0) {
    Reference<css::table::XColumnRowRange> cr(s.sheet, UNO_QUERY_THROW);
    s.maxColumns = cr->getColumns()->getCount();
  }
  return s.maxColumns;
}

// The interface is kept in the SheetImpl, so repeated row inserts and deletes query it once. The
// returned reference is good only as long as that SheetImpl holds it.
css::table::XTableRows& rowsOf(SheetImpl& s) {
  if (!s.rows.is()) s.rows = Reference<css::table::XColumnRowRange>(s.sheet, UNO_QUERY_THROW)->getRows();
  return *s.rows;
}

css::sheet::XCellRangeMovement& movementOf(SheetImpl& s) {
  if (!s.movement.is()) s.movement.set(s.sheet, UNO_QUERY_THROW);
  return *s.movement;
}

int maxColumns(SheetImpl& s);

// Whole rows and the whole sheet end at the sheet's last column.
Reference<css::table::XCellRange> rangeOf(SheetImpl& s, int r1, int c1, int r2, int c2) {
  // A nominal end of 16384 on a sheet of 1024 columns becomes 1024. Ranges ending at column 1024
  // or before skip the question for the count, and the max keeps the end from falling left of the
  // start.
  if (c2 > 1024) c2 = std::max(c1, std::min(c2, maxColumns(s)));
  // The server counts from 0 and includes both ends, hence the 1 taken off each number.
  return s.sheet->getCellRangeByPosition(c1 - 1, r1 - 1, c2 - 1, r2 - 1);
}

// Each cell of a range's grid (row by row, from the range's first cell) set
// by the groups of cells that share a format: `value` gives a group's value
// from its properties, one read a group; cells of no group keep `none`.
template <class T, class Value>
std::vector<std::vector<T>> byFormatGroup(SheetImpl& s, int r1, int c1, int r2, int c2, T none, Value value) {
  // The grid starts full of `none`, which is why a group with that value can be skipped below
  // without touching its cells.
  std::vector<std::vector<T>> out(static_cast<size_t>(r2 - r1 + 1), std::vector<T>(static_cast<size_t>(c2 - c1 + 1), none));
  Reference<css::sheet::XUniqueCellFormatRangesSupplier> formats(rangeOf(s, r1, c1, r2, c2), UNO_QUERY_THROW);
  Reference<css::container::XIndexAccess> groups = formats->getUniqueCellFormatRanges();
  for (sal_Int32 i = 0, n = groups->getCount(); i < n; ++i) {
    const Any group = groups->getByIndex(i);
    Reference<css::sheet::XSheetCellRangeContainer> ranges;
    if (!(group >>= ranges)) ranges.set(group, UNO_QUERY_THROW);
    const T v = value(Reference<css::beans::XPropertySet>(ranges, UNO_QUERY_THROW));
    if (v == none) continue;
    // The addresses count from 0 on the sheet, while r1 and c1 count from 1: for a range that
    // starts in row 5 a StartRow of 4 gives index 0. A group may consist of several separate
    // rectangles.
    for (const auto& a : ranges->getRangeAddresses())
      for (int row = a.StartRow; row <= a.EndRow; ++row)
        for (int col = a.StartColumn; col <= a.EndColumn; ++col)
          out[static_cast<size_t>(row + 1 - r1)][static_cast<size_t>(col + 1 - c1)] = v;
  }
  return out;
}

sal_Int16 sheetIndex(SheetImpl& s) {
  // The position is kept together with the structure number it was read under. Worksheet::Delete
  // and a macro run raise that number, and the next use reads the position again; without this a
  // copy could go to the wrong sheet after a deletion.
  if (s.indexStructure != s.book->structure) {
    Reference<css::sheet::XCellRangeAddressable> a(s.sheet, UNO_QUERY_THROW);
    s.index = a->getRangeAddress().Sheet;
    s.indexStructure = s.book->structure;
  }
  return s.index;
}

// Unlike rangeOf this does not cut the last column to the sheet, so copyOrMove and FillDown
// replace the nominal 16384 by the real count before they call it.
css::table::CellRangeAddress addressOf(SheetImpl& s, int r1, int c1, int r2, int c2) {
  css::table::CellRangeAddress a;
  a.Sheet = sheetIndex(s);
  a.StartColumn = c1 - 1;
  a.StartRow = r1 - 1;
  a.EndColumn = c2 - 1;
  a.EndRow = r2 - 1;
  return a;
}

CellValue anyToValue(const Any& a) {
  double d = 0;
  OUString s;
  // The order matters little for numbers and texts, but a boolean is not taken as a double by UNO,
  // so it needs its own test and becomes 1 or 0. An Any that holds none of the three counts as an
  // empty cell.
  if (a >>= d) return d;
  if (a >>= s) return fromU(s);
  bool b = false;
  if (a >>= b) return b ? 1.0 : 0.0;
  return std::monostate{};
}

std::shared_ptr<BookImpl> makeBook(const Reference<css::lang::XComponent>& c) {
  auto b = std::make_shared<BookImpl>();
  b->role = Role::Sheet;
  b->component = c;
  // Plain queries leave an empty reference instead of throwing, so that a file of another kind can
  // still be closed below.
  b->model.set(c, UNO_QUERY);
  b->doc.set(c, UNO_QUERY);
  if (!b->doc.is() || !b->model.is()) {
    Reference<css::util::XCloseable> cl(c, UNO_QUERY);
    // The document is already loaded at this point; without the close it would stay open in the
    // server with nobody holding it.
    if (cl.is()) cl->close(true);
    throw OfficeError("the file is not a spreadsheet");
  }
  // The view is asked for when it is needed (copies through the clipboard,
  // windows).
  Session& s = Session::get();
  s.addDocument(b);
  s.applyView(*b);
  return b;
}

// The cast is not checked at run time: the caller must have picked the document by Role::Sheet, as
// Workbooks::Item, ActiveWorkbook and ExcelApplication::Run do.
std::shared_ptr<BookImpl> asBook(const std::shared_ptr<DocBase>& d) { return std::static_pointer_cast<BookImpl>(d); }

void checkBook(const BookImpl& b) {
  // The server run is checked before the closed flag, so a workbook from an ended server is
  // reported as that and not as closed.
  Session::get().checkAlive(b.generation);
  if (b.closed) throw OfficeError("the workbook is closed");
}

// The cells of a copied range as a web page: of the forms the sheet offers,
// the one a text document takes as a table with its borders. It is taken at
// the copy, so the workbook may close before the paste.
class SnapshotTransferable : public cppu::WeakImplHelper1<css::datatransfer::XTransferable> {
 public:
  SnapshotTransferable(const css::datatransfer::DataFlavor& flavor, const Any& data) : flavor_(flavor), data_(data) {}
  Any SAL_CALL getTransferData(const css::datatransfer::DataFlavor& flavor) override {
    if (!isDataFlavorSupported(flavor)) throw css::datatransfer::UnsupportedFlavorException();
    return data_;
  }
  Sequence<css::datatransfer::DataFlavor> SAL_CALL getTransferDataFlavors() override {
    return Sequence<css::datatransfer::DataFlavor>(&flavor_, 1);
  }
  sal_Bool SAL_CALL isDataFlavorSupported(const css::datatransfer::DataFlavor& flavor) override {
    // Only the base types are compared, so a request for "text/html" is met by a flavor that
    // carries a charset parameter, and the other way round.
    return base(flavor.MimeType) == base(flavor_.MimeType);
  }

 private:
  static OUString base(const OUString& mime) {
    // Parameters after the semicolon are dropped: "Text/HTML; charset=utf-8" gives "text/html".
    sal_Int32 semi = mime.indexOf(';');
    return (semi < 0 ? mime : mime.copy(0, semi)).trim().toAsciiLowerCase();
  }
  css::datatransfer::DataFlavor flavor_;
  Any data_;
};

// Whether a web page's head names UTF-8 as its charset.
bool declaresUtf8(std::string_view page) {
  // Only the first 1024 bytes are searched, which spares a copy of a long page. They are put in
  // lower case first, so "UTF-8" is found as well.
  std::string head(page.substr(0, std::min<std::size_t>(page.size(), 1024)));
  for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return head.find("charset=utf-8") != std::string::npos;
}

Reference<css::datatransfer::XTransferable> asTableSnapshot(const Reference<css::datatransfer::XTransferable>& t) {
  // The first HTML flavor wins. When the sheet offers none, the transferable goes back unchanged.
  for (const auto& f : t->getTransferDataFlavors()) {
    if (!f.MimeType.startsWith("text/html")) continue;
    Any data = t->getTransferData(f);
    Sequence<sal_Int8> bytes;
    // Data that is not a byte sequence is passed on as it came, without the lighter page and the
    // mark.
    if (data >>= bytes) {
      std::string page =
          lighterTablePage(std::string_view(reinterpret_cast<const char*>(bytes.getConstArray()), bytes.getLength()));
      // A page in UTF-8 (the sheet writes its pages so) gets the byte-order
      // mark: without it the text document's import first guesses the
      // encoding of the whole page by statistics (a sixth of the import of
      // a 60-row table).
      static constexpr std::string_view kBom = "\xEF\xBB\xBF";
      // A page that has the mark already does not get a second one, and a page that does not
      // declare UTF-8 gets none, since the mark would contradict its real encoding.
      if (!page.starts_with(kBom) && declaresUtf8(page)) page.insert(0, kBom);
      data <<= Sequence<sal_Int8>(reinterpret_cast<const sal_Int8*>(page.data()), static_cast<sal_Int32>(page.size()));
    }
    return new SnapshotTransferable(f, data);
  }
  return t;
}

// Selects the range in its workbook's view and takes its transferable.
const Reference<css::frame::XController>& controllerOf(BookImpl& b) {
  // Asked for on first use and then kept in the workbook, so a workbook that is never copied
  // through the clipboard does not need its controller here.
  if (!b.controller.is()) b.controller = b.model->getCurrentController();
  return b.controller;
}

Reference<css::datatransfer::XTransferable> transferableOf(SheetImpl& s, int r1, int c1, int r2, int c2) {
  Reference<css::view::XSelectionSupplier> sel(controllerOf(*s.book), UNO_QUERY_THROW);
  // The supplier hands out whatever is selected, so the selection has to come first. It stays on
  // the copied range afterwards.
  sel->select(Any(rangeOf(s, r1, c1, r2, c2)));
  // Reads the field directly: the controllerOf call above has filled it.
  Reference<css::datatransfer::XTransferableSupplier> ts(s.book->controller, UNO_QUERY_THROW);
  return ts->getTransferable();
}

std::string fileNameOf(const OUString& url) {
  std::string p = urlToPath(url);
  auto slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

OUString sheetFilter(const std::string& path, int format) {
  // An explicit format beats the extension: with kXlExcel8 even a path ending in ".ods" is written
  // as Excel 97. Otherwise the extension decides, in any letter case, and an unknown or absent one
  // falls back to Excel 97 too. SaveAs also uses the result to decide whether the written file
  // needs keepHiddenSheets.
  if (format == kXlExcel8) return "MS Excel 97";
  std::string ext;
  if (auto dot = path.rfind('.'); dot != std::string::npos) ext = path.substr(dot + 1);
  for (auto& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (ext == "ods") return "calc8";
  if (ext == "ots") return "calc8_template";
  if (ext == "xlsx") return "Calc MS Excel 2007 XML";
  if (ext == "xlt") return "MS Excel 97 Vorlage/Template";
  if (ext == "csv") return "Text - txt - csv (StarCalc)";
  return "MS Excel 97";
}


}  // namespace

namespace {

// Puts of one sheet in queue order, one setDataArray per run of adjacent
// cells of a row; formulas one by one.
void flushRuns(const std::vector<PendingPut>& q, size_t from, size_t to) {
  size_t i = from;
  while (i < to) {
    const PendingPut& p = q[i];
    if (p.kind == PendingPut::Formula) {
      // setDataArray would store the formula as plain text, so it has to go through setFormula,
      // and a formula also ends the run before it.
      p.sheet->sheet->getCellByPosition(p.col, p.row)->setFormula(p.text);
      ++i;
      continue;
    }
    // A run grows while the next put lies in the same row, one column to the right. Puts to A1,
    // B1, C1 and A2 give A1:C1 and then A2. A second put to the same cell is not adjacent, so it
    // starts a new run and, being later, wins.
    size_t j = i + 1;
    while (j < to && q[j].kind != PendingPut::Formula && q[j].row == p.row && q[j].col == q[j - 1].col + 1) ++j;
    // A lone number takes the cheaper single-cell call. A lone text still goes through
    // setDataArray, which stores it as text without reading it as a number or formula.
    if (j == i + 1 && p.kind == PendingPut::Number) {
      p.sheet->sheet->getCellByPosition(p.col, p.row)->setValue(p.number);
      ++i;
      continue;
    }
    Sequence<Any> row(static_cast<sal_Int32>(j - i));
    Any* out = row.getArray();
    for (size_t k = i; k < j; ++k) out[k - i] = q[k].kind == PendingPut::Number ? Any(q[k].number) : Any(q[k].text);
    // The data is a list of rows; here it holds just one.
    Sequence<Sequence<Any>> data(&row, 1);
    Reference<css::sheet::XCellRangeData> rd(p.sheet->sheet->getCellRangeByPosition(p.col, p.row, q[j - 1].col, p.row),
                                             UNO_QUERY_THROW);
    rd->setDataArray(data);
    i = j;
  }
}

// Many puts of one sheet (a filled band): the last put of each cell counts.
// The cells with values go out as whole rectangles in a few setDataArray
// calls; a cell of the rectangle that no put names gets its own constant
// back, read before. Cells whose content a rewrite would change (formulas,
// notes, formatted text) are never rewritten: a column that holds such a
// cell without a put goes out in runs of its own. Formulas follow one by one.
// False when the puts are too scattered for rectangles.
bool flushRectangles(const std::vector<PendingPut>& q, size_t from, size_t to) {
  // Needs at least one put, all of the same sheet. The positions in the queue count from 0, so
  // they go to the server as they are.
  SheetImpl& sheet = *q[from].sheet;
  int r1 = q[from].row, r2 = r1, c1 = q[from].col, c2 = c1;
  for (size_t k = from; k < to; ++k) {
    r1 = std::min(r1, q[k].row);
    r2 = std::max(r2, q[k].row);
    c1 = std::min(c1, q[k].col);
    c2 = std::max(c2, q[k].col);
  }
  const int rows = r2 - r1 + 1, cols = c2 - c1 + 1;
  const size_t area = static_cast<size_t>(rows) * static_cast<size_t>(cols);
  // 16 puts allow a rectangle of up to 96 cells; 16 puts along a diagonal span 256 and are
  // refused. This is decided before anything is written, so flushPuts can safely hand the same
  // puts to flushRuns.
  if (area > 2 * (to - from) + 64) return false;
  // The last put of every cell, by position in the rectangle.
  std::vector<int32_t> last(area, -1);
  // Walking in queue order lets a later put overwrite the index of an earlier one for the same
  // cell.
  for (size_t k = from; k < to; ++k)
    last[static_cast<size_t>(q[k].row - r1) * static_cast<size_t>(cols) + static_cast<size_t>(q[k].col - c1)] =
        static_cast<int32_t>(k);
  auto putAt = [&](int r, int c) -> const PendingPut* {
    int32_t k = last[static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c)];
    return k < 0 ? nullptr : &q[static_cast<size_t>(k)];
  };
  auto isValue = [](const PendingPut* p) { return p && p->kind != PendingPut::Formula; };

  // A cell whose last put is a formula counts as a gap too, as it has no value to put into the
  // rectangle.
  bool gaps = false;
  for (int r = 0; r < rows && !gaps; ++r)
    for (int c = 0; c < cols && !gaps; ++c) gaps = !isValue(putAt(r, c));
  Sequence<Sequence<Any>> current;
  std::vector<char> keep;  // columns (of the rectangle) not to rewrite
  keep.assign(static_cast<size_t>(cols), 0);
  if (gaps) {
    Reference<css::table::XCellRange> whole = sheet.sheet->getCellRangeByPosition(c1, r1, c2, r2);
    // Read only when there are gaps: a fully covered rectangle saves this round trip and the query
    // after it.
    current = Reference<css::sheet::XCellRangeData>(whole, UNO_QUERY_THROW)->getDataArray();
    Reference<css::sheet::XCellRangesQuery> query(whole, UNO_QUERY_THROW);
    using namespace css::sheet::CellFlags;
    // Of the cells found, only those without a value put matter. One such cell marks its whole
    // column, because a block write across the column would replace the cell by its bare value.
    const auto ranges =
        query->queryContentCells(static_cast<sal_Int16>(FORMULA | ANNOTATION | FORMATTED))->getRangeAddresses();
    for (const auto& a : ranges)
      for (int r = a.StartRow; r <= a.EndRow; ++r)
        for (int c = a.StartColumn; c <= a.EndColumn; ++c)
          if (!isValue(putAt(r - r1, c - c1))) keep[static_cast<size_t>(c - c1)] = 1;
  }
  auto valueOf = [](const PendingPut& p) { return p.kind == PendingPut::Number ? Any(p.number) : Any(p.text); };
  auto put = [&](int rr1, int cc1, int rr2, int cc2, const Sequence<Sequence<Any>>& data) {
    Reference<css::sheet::XCellRangeData>(sheet.sheet->getCellRangeByPosition(cc1, rr1, cc2, rr2), UNO_QUERY_THROW)
        ->setDataArray(data);
  };
  // Columns are taken from left to right, marked ones singly and the others in blocks as wide as
  // possible. With five columns and the middle one marked, there is a block of two, the runs of
  // the middle one, and another block of two.
  int c = 0;
  while (c < cols) {
    if (keep[static_cast<size_t>(c)]) {
      // Runs down the column of the cells that have a value put.
      int r = 0;
      while (r < rows) {
        if (!isValue(putAt(r, c))) {
          ++r;
          continue;
        }
        // r and e are the first and last row of a run without a gap, so the write cannot touch the
        // cells between runs.
        int e = r;
        while (e + 1 < rows && isValue(putAt(e + 1, c))) ++e;
        Sequence<Sequence<Any>> data(e - r + 1);
        for (int k = r; k <= e; ++k) {
          Any v = valueOf(*putAt(k, c));
          // Each row of a one-column range is a sequence of one value.
          data.getArray()[k - r] = Sequence<Any>(&v, 1);
        }
        put(r1 + r, c1 + c, r1 + e, c1 + c, data);
        r = e + 1;
      }
      ++c;
      continue;
    }
    int e = c;
    while (e + 1 < cols && !keep[static_cast<size_t>(e + 1)]) ++e;
    Sequence<Sequence<Any>> data(rows);
    for (int r = 0; r < rows; ++r) {
      Sequence<Any> line(e - c + 1);
      Any* out = line.getArray();
      for (int k = c; k <= e; ++k) {
        const PendingPut* p = putAt(r, k);
        // `current` is filled whenever this branch needs it: a cell without a value put is exactly
        // what set `gaps`. A cell waiting for its formula gets its old content here for the
        // moment.
        out[k - c] = isValue(p) ? valueOf(*p) : current[r][k];
      }
      data.getArray()[r] = line;
    }
    put(r1, c1 + c, r2, c1 + e, data);
    c = e + 1;
  }
  // Formulas have to come after the blocks, which would otherwise write the old content over them.
  for (int r = 0; r < rows; ++r)
    for (int k = 0; k < cols; ++k)
      if (const PendingPut* p = putAt(r, k); p && p->kind == PendingPut::Formula)
        sheet.sheet->getCellByPosition(c1 + k, r1 + r)->setFormula(p->text);
  return true;
}

}  // namespace

// The queued puts go out sheet by sheet: a few as one setDataArray per run of
// adjacent cells, many (a filled band) as rectangles.
void Session::flushPuts() {
  if (puts_.empty()) return;
  std::vector<PendingPut> q;
  // The queue is emptied before the first write, so a write that throws does not leave puts behind
  // to be sent a second time.
  q.swap(puts_);
  constexpr size_t kRectangleFrom = 16;
  size_t i = 0;
  while (i < q.size()) {
    const PendingPut& p = q[i];
    // Only neighbours in the queue are grouped. Puts that alternate between two sheets therefore
    // make many small groups, but their order is kept.
    size_t j = i + 1;
    while (j < q.size() && q[j].sheet == p.sheet) ++j;
    // Puts for a workbook that was closed in the meantime, or that belongs to an earlier server
    // run, are dropped without an error.
    if (!p.sheet->book->closed && p.sheet->book->generation == generation_) {
      // A group under 16 puts goes straight to runs; a larger one does so only when
      // flushRectangles finds it too scattered.
      if (j - i < kRectangleFrom || !flushRectangles(q, i, j)) flushRuns(q, i, j);
    }
    i = j;
  }
}

void Session::queuePut(PendingPut put) {
  // Checked when the put is queued, so the error reaches the caller of SetValue and not some later
  // call that happens to flush. Nothing goes to the sheet here, and errors of the write itself
  // appear only at the flush.
  checkAlive(put.sheet->book->generation);
  if (put.sheet->book->closed) throw OfficeError("the workbook is closed");
  puts_.push_back(std::move(put));
}

// ---- SheetRange ----

CellValue SheetRange::Value() const {
  return guarded("Value", gen(sheet_), [&]() -> CellValue {
    // Two calls: the cell as a range, and its data (a number, or a text;
    // an empty cell gives an empty text).
    Reference<css::sheet::XCellRangeData> rd(rangeOf(*sheet_, row1_, col1_, row1_, col1_), UNO_QUERY_THROW);
    // Only the first cell is read, however large the range is; Values reads them all.
    Sequence<Sequence<Any>> data = rd->getDataArray();
    if (data.getLength() < 1 || data[0].getLength() < 1) return std::monostate{};
    CellValue v = anyToValue(data[0][0]);
    // A formula whose result is an empty text therefore reads the same as an empty cell.
    if (auto* t = std::get_if<std::string>(&v); t && t->empty()) return std::monostate{};
    return v;
  });
}

std::vector<std::vector<CellValue>> SheetRange::Values() const {
  return guarded("Value", gen(sheet_), [&] {
    int r2 = row2_, c2 = col2_;
    // These limits pick out ranges that run to a nominal end, where one value per cell would mean
    // millions of them.
    if (r2 - row1_ >= 65536 || c2 - col1_ >= 1024 || entireRows_) {
      // Whole rows, columns or the sheet: up to the end of the used area.
      Reference<css::sheet::XSheetCellCursor> cur = sheet_->sheet->createCursor();
      Reference<css::sheet::XUsedAreaCursor> used(cur, UNO_QUERY_THROW);
      used->gotoEndOfUsedArea(false);
      auto a = Reference<css::sheet::XCellRangeAddressable>(cur, UNO_QUERY_THROW)->getRangeAddress();
      // The cursor's address counts from 0, hence the 1 added. For a whole column on a sheet used
      // down to row 200 the end row drops from 1048576 to 200, so the grid can be smaller than the
      // range.
      r2 = std::min(r2, a.EndRow + 1);
      c2 = std::min(c2, a.EndColumn + 1);
    }
    std::vector<std::vector<CellValue>> out;
    // The range begins beyond the used area: the result has no rows at all.
    if (r2 < row1_ || c2 < col1_) return out;
    Reference<css::sheet::XCellRangeData> rd(rangeOf(*sheet_, row1_, col1_, r2, c2), UNO_QUERY_THROW);
    const Sequence<Sequence<Any>> data = rd->getDataArray();
    out.reserve(static_cast<size_t>(data.getLength()));
    for (const Sequence<Any>& line : data) {
      std::vector<CellValue>& row = out.emplace_back();
      row.reserve(static_cast<size_t>(line.getLength()));
      for (const Any& a : line) {
        CellValue v = anyToValue(a);
        if (auto* t = std::get_if<std::string>(&v); t && t->empty()) v = std::monostate{};
        row.push_back(std::move(v));
      }
    }
    return out;
  });
}

// Writes the range's first cell only. The text is interpreted as if typed into the cell, so it may
// end up as a number, a formula or a text, and it is queued, not written at once.
void SheetRange::SetValue(std::string_view text) const {
  PendingPut p;
  p.sheet = sheet_;
  p.row = row1_ - 1;
  p.col = col1_ - 1;
  TypedInput in = interpretTypedInput(text);
  if (in.kind == TypedInput::Number) {
    p.kind = PendingPut::Number;
    p.number = in.number;
  } else if (in.kind == TypedInput::Formula) {
    p.kind = PendingPut::Formula;
    // The conversion gets the position of the cell counted from 1, while the put beside it counts
    // from 0.
    p.text = toU(formulaToApi(in.text, row1_, col1_));
  } else {
    p.kind = PendingPut::Text;
    p.text = toU(in.text);
  }
  Session::get().queuePut(std::move(p));
}

void SheetRange::SetValue(double number) const {
  PendingPut p;
  p.sheet = sheet_;
  p.row = row1_ - 1;
  p.col = col1_ - 1;
  p.kind = PendingPut::Number;
  p.number = number;
  Session::get().queuePut(std::move(p));
}

void SheetRange::SetValue(const CellValue& value) const {
  // A text goes through the same interpretation as typed input, so a string that looks like a
  // number may be stored as one. An empty value is written as an empty text.
  if (auto* d = std::get_if<double>(&value))
    SetValue(*d);
  else if (auto* s = std::get_if<std::string>(&value))
    SetValue(std::string_view(*s));
  else
    SetValue(std::string_view());
}

std::vector<std::vector<bool>> SheetRange::TextFormats() const {
  return guarded("NumberFormat", gen(sheet_), [&] {
    // The result has an element for every cell, so a range with a nominal end is refused before
    // anything is allocated.
    if (row2_ - row1_ >= 65536 || col2_ - col1_ >= 1024 || entireRows_)
      throw OfficeError("NumberFormat: the range is too large to list its cells");
    Reference<css::util::XNumberFormats> numberFormats =
        Reference<css::util::XNumberFormatsSupplier>(sheet_->book->doc, UNO_QUERY_THROW)->getNumberFormats();
    return byFormatGroup<bool>(*sheet_, row1_, col1_, row2_, col2_, false,
                               [&](const Reference<css::beans::XPropertySet>& ps) {
                                 sal_Int32 key = 0;
                                 // The property holds only a key; the kind of format is found in
                                 // the document's format table under that key.
                                 ps->getPropertyValue("NumberFormat") >>= key;
                                 sal_Int16 type = 0;
                                 numberFormats->getByKey(key)->getPropertyValue("Type") >>= type;
                                 // Type is a set of bits and a user-defined format carries a
                                 // further one, so the text bit is tested alone instead of
                                 // comparing the whole number.
                                 return (type & css::util::NumberFormat::TEXT) != 0;
                               });
  });
}

std::string SheetRange::Text() const {
  return guarded("Text", gen(sheet_), [&] {
    Reference<css::text::XText> t(sheet_->sheet->getCellByPosition(col1_ - 1, row1_ - 1), UNO_QUERY_THROW);
    // The text as the cell shows it, with its number format applied, where Value gives the bare
    // number.
    return fromU(t->getString());
  });
}

std::string SheetRange::Formula() const {
  return guarded("Formula", gen(sheet_), [&] {
    Reference<css::table::XCell> cell = sheet_->sheet->getCellByPosition(col1_ - 1, row1_ - 1);
    // For a constant getFormula would return the constant itself, so the type is tested first and
    // such a cell gives an empty text. The result is in the server's notation, the one
    // formulaToApi produces for writing.
    if (cell->getType() != css::table::CellContentType_FORMULA) return std::string();
    return fromU(cell->getFormula());
  });
}

namespace {

// Excel's underline style of the server's font underline.
int underlineStyle(sal_Int16 u) {
  // The server knows more line styles than Excel's two, such as dotted and wavy ones; they all
  // read as single.
  switch (u) {
    case 0:
      return kUnderlineNone;
    case 2:
      return kUnderlineDouble;
    default:
      return kUnderlineSingle;
  }
}

}  // namespace

int SheetRange::FontRef::Underline() const {
  return guarded("Font.Underline", gen(r_->sheet_), [&] {
    // The getters of FontRef look at the first cell alone, while the setters change the whole
    // range. In a range of mixed formats the value read says nothing about the other cells.
    Reference<css::beans::XPropertySet> ps(r_->sheet_->sheet->getCellByPosition(r_->col1_ - 1, r_->row1_ - 1),
                                           UNO_QUERY_THROW);
    sal_Int16 u = 0;
    ps->getPropertyValue("CharUnderline") >>= u;
    return underlineStyle(u);
  });
}

std::vector<std::vector<int>> SheetRange::FontRef::Underlines() const {
  return guarded("Font.Underline", gen(r_->sheet_), [&] {
    const SheetRange& r = *r_;
    if (r.row2_ - r.row1_ >= 65536 || r.col2_ - r.col1_ >= 1024 || r.entireRows_)
      throw OfficeError("Font.Underline: the range is too large to list its cells");
    // kUnderlineNone fills the grid beforehand, so groups without an underline cost one property
    // read and no writes.
    return byFormatGroup<int>(*r.sheet_, r.row1_, r.col1_, r.row2_, r.col2_, kUnderlineNone,
                              [](const Reference<css::beans::XPropertySet>& ps) {
                                sal_Int16 u = 0;
                                ps->getPropertyValue("CharUnderline") >>= u;
                                return underlineStyle(u);
                              });
  });
}

void SheetRange::FontRef::SetUnderline(int style) const {
  guarded("Font.Underline", gen(r_->sheet_), [&] {
    // The reverse of underlineStyle, except that any style other than none and double is written
    // as single.
    sal_Int16 u = style == kUnderlineNone ? 0 : style == kUnderlineDouble ? 2 : 1;
    Reference<css::beans::XPropertySet> ps(rangeOf(*r_->sheet_, r_->row1_, r_->col1_, r_->row2_, r_->col2_),
                                           UNO_QUERY_THROW);
    ps->setPropertyValue("CharUnderline", Any(u));
  });
}

double SheetRange::FontRef::Size() const {
  return guarded("Font.Size", gen(r_->sheet_), [&] {
    Reference<css::beans::XPropertySet> ps(r_->sheet_->sheet->getCellByPosition(r_->col1_ - 1, r_->row1_ - 1),
                                           UNO_QUERY_THROW);
    float h = 0;
    ps->getPropertyValue("CharHeight") >>= h;
    return static_cast<double>(h);
  });
}

void SheetRange::FontRef::SetSize(double points) const {
  guarded("Font.Size", gen(r_->sheet_), [&] {
    Reference<css::beans::XPropertySet> ps(rangeOf(*r_->sheet_, r_->row1_, r_->col1_, r_->row2_, r_->col2_),
                                           UNO_QUERY_THROW);
    // The server keeps the height as a float, so the value is narrowed before it is wrapped.
    ps->setPropertyValue("CharHeight", Any(static_cast<float>(points)));
  });
}

bool SheetRange::FontRef::Bold() const {
  return guarded("Font.Bold", gen(r_->sheet_), [&] {
    Reference<css::beans::XPropertySet> ps(r_->sheet_->sheet->getCellByPosition(r_->col1_ - 1, r_->row1_ - 1),
                                           UNO_QUERY_THROW);
    float w = 0;
    ps->getPropertyValue("CharWeight") >>= w;
    // 100 is the normal weight and SetBold writes 150; anything heavier than normal, such as a
    // semi-bold 110, counts as bold.
    return w > 100.0f;
  });
}

void SheetRange::FontRef::SetBold(bool bold) const {
  guarded("Font.Bold", gen(r_->sheet_), [&] {
    Reference<css::beans::XPropertySet> ps(rangeOf(*r_->sheet_, r_->row1_, r_->col1_, r_->row2_, r_->col2_),
                                           UNO_QUERY_THROW);
    ps->setPropertyValue("CharWeight", Any(bold ? 150.0f : 100.0f));
  });
}

// The columns of the range are given up for the full width. 16384 is a nominal end that rangeOf
// cuts to the sheet, and the last argument makes Insert and Delete work on rows.
SheetRange SheetRange::EntireRow() const { return SheetRange(sheet_, row1_, 1, row2_, 16384, true); }

void SheetRange::Insert() const {
  guarded("Insert", gen(sheet_), [&] {
    if (entireRows_) {
      // Rows 5 to 7 give index 4 and count 3: three empty rows appear and the old row 5 becomes
      // row 8.
      rowsOf(*sheet_).insertByIndex(row1_ - 1, row2_ - row1_ + 1);
    } else {
      // Only the cells below, within the range's columns, move down; the columns beside them stay
      // where they are.
      movementOf(*sheet_).insertCells(addressOf(*sheet_, row1_, col1_, row2_, col2_), css::sheet::CellInsertMode_DOWN);
    }
  });
}

void SheetRange::Delete() const {
  guarded("Delete", gen(sheet_), [&] {
    if (entireRows_) {
      rowsOf(*sheet_).removeByIndex(row1_ - 1, row2_ - row1_ + 1);
    } else {
      // The gap is closed from below in the range's columns alone.
      movementOf(*sheet_).removeRange(addressOf(*sheet_, row1_, col1_, row2_, col2_), css::sheet::CellDeleteMode_UP);
    }
  });
}

namespace {

void copyOrMove(const std::shared_ptr<SheetImpl>& src, int r1, int c1, int r2, int c2, bool entire,
                const std::shared_ptr<SheetImpl>& dst, int dr, int dc, bool move) {
  // The nominal 16384 must not reach addressOf, which takes the column as given.
  if (entire) c2 = maxColumns(*src);
  // Within a workbook the server copies or moves directly, without a view, a selection or the
  // clipboard.
  if (src->book == dst->book) {
    css::sheet::XCellRangeMovement& mv = movementOf(*dst);
    css::table::CellAddress to;
    to.Sheet = sheetIndex(*dst);
    to.Column = dc - 1;
    to.Row = dr - 1;
    auto from = addressOf(*src, r1, c1, r2, c2);
    if (move)
      mv.moveRange(to, from);
    else
      mv.copyRange(to, from);
    return;
  }
  // Between workbooks the view's clipboard carries the cells.
  Reference<css::datatransfer::XTransferable> t = transferableOf(*src, r1, c1, r2, c2);
  Reference<css::view::XSelectionSupplier> sel(controllerOf(*dst->book), UNO_QUERY_THROW);
  // The paste lands at the selection of the target's view, so the target's first cell has to be
  // selected before insertTransferable.
  sel->select(Any(dst->sheet->getCellByPosition(dc - 1, dr - 1)));
  Reference<css::datatransfer::XTransferableSupplier> ts(dst->book->controller, UNO_QUERY_THROW);
  ts->insertTransferable(t);
  if (move) {
    // A move between workbooks is a copy followed by clearing the source. The clearing comes last,
    // so a paste that throws leaves the source as it was. Values, dates, texts, formulas, hard
    // formatting and notes go; the cells themselves stay and nothing shifts.
    Reference<css::sheet::XSheetOperation> op(rangeOf(*src, r1, c1, r2, c2), UNO_QUERY_THROW);
    op->clearContents(css::sheet::CellFlags::VALUE | css::sheet::CellFlags::DATETIME | css::sheet::CellFlags::STRING |
                      css::sheet::CellFlags::FORMULA | css::sheet::CellFlags::HARDATTR |
                      css::sheet::CellFlags::ANNOTATION);
  }
}

}  // namespace

void SheetRange::Copy(const SheetRange& destination) const {
  guarded("Copy", gen(sheet_), [&] {
    // guarded was given the source's run only, so the target workbook needs its own check.
    checkBook(*destination.sheet_->book);
    copyOrMove(sheet_, row1_, col1_, row2_, col2_, entireRows_, destination.sheet_, destination.row1_,
               destination.col1_, false);
  });
}

void SheetRange::FillDown() const {
  guarded("FillDown", gen(sheet_), [&] {
    // The number of rows below the top one; with a single row there is nothing to fill.
    const int n = row2_ - row1_;
    if (n <= 0) return;
    const int c2 = entireRows_ ? maxColumns(*sheet_) : col2_;
    Reference<css::sheet::XCellRangesQuery> top(rangeOf(*sheet_, row1_, col1_, row1_, c2), UNO_QUERY_THROW);
    if (top->queryContentCells(css::sheet::CellFlags::ANNOTATION)->getRangeAddresses().getLength() == 0) {
      Reference<css::sheet::XCellSeries> series(rangeOf(*sheet_, row1_, col1_, row2_, c2), UNO_QUERY_THROW);
      // A simple fill repeats the top row and does not count upwards; the step of 1 and the end
      // value of 0 play no part in this mode.
      series->fillSeries(css::sheet::FillDirection_TO_BOTTOM, css::sheet::FillMode_SIMPLE,
                         css::sheet::FillDateMode_FILL_DATE_DAY, 1, 0);
      return;
    }
    // A fill leaves notes behind, copies take them: the top row and the
    // copies so far, doubled down.
    css::sheet::XCellRangeMovement& mv = movementOf(*sheet_);
    // `have` counts the rows finished so far, the top one included. For seven rows (n = 6) the
    // copies take 1, 2 and then 3 rows, so three calls do the work of six. m is never more than
    // `have`, so source and target do not overlap.
    for (int have = 1; have <= n;) {
      const int m = std::min(have, n + 1 - have);
      css::table::CellAddress to;
      to.Sheet = sheetIndex(*sheet_);
      to.Column = col1_ - 1;
      to.Row = row1_ - 1 + have;
      mv.copyRange(to, addressOf(*sheet_, row1_, col1_, row1_ + m - 1, c2));
      have += m;
    }
  });
}

void SheetRange::Copy() const {
  guarded("Copy", gen(sheet_), [&] {
    int r2 = row2_, c2 = col2_;
    if (row1_ == 1 && col1_ == 1 && (r2 >= kMaxRows || entireRows_ || c2 >= 16384)) {
      // The whole sheet: its used area.
      Reference<css::sheet::XSheetCellCursor> cur = sheet_->sheet->createCursor();
      Reference<css::sheet::XUsedAreaCursor> used(cur, UNO_QUERY_THROW);
      used->gotoEndOfUsedArea(false);
      auto a = Reference<css::sheet::XCellRangeAddressable>(cur, UNO_QUERY_THROW)->getRangeAddress();
      r2 = a.EndRow + 1;
      c2 = a.EndColumn + 1;
    } else if (entireRows_) {
      c2 = maxColumns(*sheet_);
    }
    // Kept in the session, not in the range, so it remains until another copy replaces it or
    // SetCutCopyMode(false) clears it.
    Session::get().clipboard().data = asTableSnapshot(transferableOf(*sheet_, row1_, col1_, r2, c2));
    Session::get().clipboard().fromSheet = true;
  });
}

void SheetRange::Cut(const SheetRange& destination) const {
  guarded("Cut", gen(sheet_), [&] {
    checkBook(*destination.sheet_->book);
    // The same path as Copy with a destination, except for the last argument, which asks for a
    // move.
    copyOrMove(sheet_, row1_, col1_, row2_, col2_, entireRows_, destination.sheet_, destination.row1_,
               destination.col1_, true);
  });
}

std::optional<SheetRange> SheetRange::Find(std::string_view what) const {
  return guarded("Find", gen(sheet_), [&]() -> std::optional<SheetRange> {
    Reference<css::util::XSearchable> s(rangeOf(*sheet_, row1_, col1_, row2_, col2_), UNO_QUERY_THROW);
    Reference<css::util::XSearchDescriptor> d = s->createSearchDescriptor();
    d->setSearchString(toU(what));
    Reference<css::beans::XPropertySet> dp(d, UNO_QUERY_THROW);
    // Letter case is ignored and the text may be just a part of the cell's content.
    dp->setPropertyValue("SearchCaseSensitive", Any(false));
    dp->setPropertyValue("SearchWords", Any(false));
    // The hit is an interface that may stand for a cell or for a range. The query gives an empty
    // reference when it is not a single cell, and also when nothing was found.
    Reference<css::sheet::XCellAddressable> found(s->findFirst(d), UNO_QUERY);
    if (!found.is()) {
      // Searched again, this time taking the hit as a range, of which the first cell is returned.
      // If this is empty as well there is no hit.
      Reference<css::sheet::XCellRangeAddressable> fr(s->findFirst(d), UNO_QUERY);
      if (!fr.is()) return std::nullopt;
      auto a = fr->getRangeAddress();
      return SheetRange(sheet_, a.StartRow + 1, a.StartColumn + 1, a.StartRow + 1, a.StartColumn + 1, false);
    }
    auto a = found->getCellAddress();
    return SheetRange(sheet_, a.Row + 1, a.Column + 1, a.Row + 1, a.Column + 1, false);
  });
}

double SheetRange::ColumnWidth() const {
  return guarded("ColumnWidth", gen(sheet_), [&] {
    Reference<css::table::XColumnRowRange> cr(sheet_->sheet, UNO_QUERY_THROW);
    Reference<css::beans::XPropertySet> col(cr->getColumns()->getByIndex(col1_ - 1), UNO_QUERY_THROW);
    // The server's unit is a hundredth of a millimetre, 2540 to the inch. Only the range's first
    // column is read.
    sal_Int32 w = 0;
    col->getPropertyValue("Width") >>= w;
    // Excel's unit: the width of a digit (7 pixels at 96 dpi) plus 5 pixels.
    double px = w * 96.0 / 2540.0;
    // A width of 1693 is 63.99 pixels, which gives 58.99 / 7 = 8.43 characters. Columns narrower
    // than the 5 extra pixels would come out negative and read as 0.
    return std::max(0.0, std::round((px - 5.0) / 7.0 * 100.0) / 100.0);
  });
}

void SheetRange::SetColumnWidth(double characters) const {
  guarded("ColumnWidth", gen(sheet_), [&] {
    Reference<css::table::XColumnRowRange> cr(sheet_->sheet, UNO_QUERY_THROW);
    auto cols = cr->getColumns();
    // The reverse of ColumnWidth: 8.43 characters are 64.01 pixels, or 1694 after rounding.
    // Reading that back gives 8.43 again.
    auto w = static_cast<sal_Int32>(std::lround((characters * 7.0 + 5.0) * 2540.0 / 96.0));
    // At most 1024 columns are set, so a range with the nominal end of 16384 does not lead to a
    // server call for each of them.
    for (int c = col1_; c <= std::min(col2_, col1_ + 1023); ++c) {
      Reference<css::beans::XPropertySet> col(cols->getByIndex(c - 1), UNO_QUERY_THROW);
      col->setPropertyValue("Width", Any(w));
    }
  });
}

void SheetRange::Merge() const {
  guarded("Merge", gen(sheet_), [&] {
    Reference<css::util::XMergeable> m(rangeOf(*sheet_, row1_, col1_, row2_, col2_), UNO_QUERY_THROW);
    m->merge(true);
  });
}

Worksheet SheetRange::Parent() const { return Worksheet(sheet_); }

// ---- Worksheet ----

std::string Worksheet::Name() const {
  return guarded("Name", gen(impl_), [&] {
    return fromU(Reference<css::container::XNamed>(impl_->sheet, UNO_QUERY_THROW)->getName());
  });
}

bool Worksheet::Visible() const {
  return guarded("Visible", gen(impl_), [&] {
    // Stays true when the property yields no boolean.
    bool v = true;
    Reference<css::beans::XPropertySet>(impl_->sheet, UNO_QUERY_THROW)->getPropertyValue("IsVisible") >>= v;
    return v;
  });
}

void Worksheet::SetVisible(bool visible) const {
  guarded("Visible", gen(impl_), [&] {
    Reference<css::beans::XPropertySet>(impl_->sheet, UNO_QUERY_THROW)->setPropertyValue("IsVisible", Any(visible));
    // Remembered for the saves, where the index is known already.
    BookImpl& b = *impl_->book;
    // The index is used only if it was read under the present structure; otherwise nothing is
    // recorded. keepHiddenSheets asks the server about a sheet that has no record.
    if (impl_->indexStructure != b.structure) return;
    // Records made under another structure refer to positions that may since have moved, so they
    // are all dropped before the new one goes in.
    if (b.visibilityStructure != b.structure) b.visibilitySet.clear();
    b.visibilityStructure = b.structure;
    // One record for each sheet index: the newest replaces the one before.
    std::erase_if(b.visibilitySet, [&](const auto& e) { return e.first == impl_->index; });
    b.visibilitySet.emplace_back(impl_->index, visible);
  });
}

namespace {

// The code of a sheet is the Basic module of the sheet's name in the
// workbook's library Standard: it goes with the sheet.
void removeCodeModule(BookImpl& b, const OUString& sheetName) {
  Reference<css::beans::XPropertySet> ps(b.model, UNO_QUERY);
  // A document without Basic libraries, or without the library Standard, has no module to remove;
  // each such case ends quietly, since the sheet itself is already gone.
  if (!ps.is()) return;
  Reference<css::script::XLibraryContainer> libs(ps->getPropertyValue("BasicLibraries"), UNO_QUERY);
  if (!libs.is() || !libs->hasByName("Standard")) return;
  // The modules of a library can be reached only once it is loaded.
  if (!libs->isLibraryLoaded("Standard")) libs->loadLibrary("Standard");
  Reference<css::container::XNameContainer> lib(libs->getByName("Standard"), UNO_QUERY);
  if (!lib.is()) return;
  const std::u16string n = folded(sheetName);
  for (const OUString& m : lib->getElementNames()) {
    if (folded(m) == n) {
      lib->removeByName(m);
      return;
    }
  }
}

}  // namespace

void Worksheet::Delete() const {
  guarded("Delete", gen(impl_), [&] {
    checkBook(*impl_->book);
    // The name is read before the removal, because the sheet cannot be asked for it afterwards and
    // removeCodeModule still needs it.
    OUString name = Reference<css::container::XNamed>(impl_->sheet, UNO_QUERY_THROW)->getName();
    impl_->book->doc->getSheets()->removeByName(name);
    // Makes the positions and visibility records kept under the old number stale, as the sheets
    // after the deleted one have moved up.
    ++impl_->book->structure;
    removeCodeModule(*impl_->book, name);
  });
}

SheetRange Worksheet::Cells(int row, int column) const {
  // Checked right here, so a wrong number is reported where the cell is named and not at some
  // later call on the range.
  checkCell(row, column);
  return SheetRange(impl_, row, column, row, column, false);
}

// Both ends are nominal. Values recognises such a range by its size and stops at the used area.
SheetRange Worksheet::Cells() const { return SheetRange(impl_, 1, 1, kMaxRows, 16384, false); }

SheetRange Worksheet::Range(const SheetRange& cell1, const SheetRange& cell2) const {
  // The corners may come in any order: C5 and A2 give A2:C5. When an argument is itself a range,
  // its far corner counts. The result lies on this sheet, whichever sheet the arguments belong to.
  return SheetRange(impl_, std::min(cell1.Row(), cell2.Row()), std::min(cell1.Column(), cell2.Column()),
                    std::max(cell1.LastRow(), cell2.LastRow()), std::max(cell1.LastColumn(), cell2.LastColumn()),
                    false);
}

SheetRange Worksheet::Range(std::string_view a1) const {
  auto parsed = parseA1Range(a1);
  if (!parsed) throw OfficeError("not a cell reference: " + std::string(a1));
  auto [r1, c1, r2, c2] = *parsed;
  checkCell(r1, c1);
  checkCell(r2, c2);
  return SheetRange(impl_, r1, c1, r2, c2, false);
}

SheetRange Worksheet::Rows(int row) const {
  checkCell(row, 1);
  // The last argument marks whole rows, which is what makes Insert and Delete act on rows instead
  // of cells.
  return SheetRange(impl_, row, 1, row, 16384, true);
}

SheetRange Worksheet::Columns(int column) const {
  checkCell(1, column);
  // Not marked as whole rows; Values knows a full column by its row count alone.
  return SheetRange(impl_, 1, column, kMaxRows, column, false);
}

SheetRange Worksheet::UsedRange() const {
  return guarded("UsedRange", gen(impl_), [&] {
    Reference<css::sheet::XSheetCellCursor> cur = impl_->sheet->createCursor();
    Reference<css::sheet::XUsedAreaCursor> used(cur, UNO_QUERY_THROW);
    used->gotoStartOfUsedArea(false);
    // Passing true extends the selection from the start found before; with false, as in Values,
    // the cursor would jump to the last cell and the start would be lost.
    used->gotoEndOfUsedArea(true);
    auto a = Reference<css::sheet::XCellRangeAddressable>(cur, UNO_QUERY_THROW)->getRangeAddress();
    return SheetRange(impl_, a.StartRow + 1, a.StartColumn + 1, a.EndRow + 1, a.EndColumn + 1, false);
  });
}

// ---- Worksheets ----

namespace {

// The collection is queried once and kept in the workbook, like the access by name below, so going
// through the sheets does not repeat the query for each of them.
css::container::XIndexAccess& sheetsByIndex(BookImpl& b) {
  if (!b.sheetsByIndex.is()) b.sheetsByIndex.set(b.doc->getSheets(), UNO_QUERY_THROW);
  return *b.sheetsByIndex;
}

css::container::XNameAccess& sheetsByName(BookImpl& b) {
  if (!b.sheetsByName.is()) b.sheetsByName.set(b.doc->getSheets(), UNO_QUERY_THROW);
  return *b.sheetsByName;
}

std::shared_ptr<SheetImpl> sheetOf(const std::shared_ptr<BookImpl>& book, const Any& a, int index = -1) {
  auto s = std::make_shared<SheetImpl>();
  s->book = book;
  if (!(a >>= s->sheet)) s->sheet.set(a, UNO_QUERY_THROW);
  // Found by number, the sheet's position is known at once and sheetIndex need not ask for it.
  // Found by name it is left unknown until something needs it.
  if (index >= 0) {
    s->index = static_cast<sal_Int16>(index);
    s->indexStructure = book->structure;
  }
  return s;
}

}  // namespace

int Worksheets::Count() const {
  return guarded("WorkSheets.Count", book_->generation, [&] {
    checkBook(*book_);
    return static_cast<int>(sheetsByIndex(*book_).getCount());
  });
}

Worksheet Worksheets::Item(int index) const {
  return guarded("WorkSheets", book_->generation, [&] {
    checkBook(*book_);
    // Caught here because index - 1 would be negative. Too large a number is left to the server,
    // whose exception is translated below; that saves asking for the count each time.
    if (index < 1) throw OfficeError("no worksheet " + std::to_string(index));
    try {
      return Worksheet(sheetOf(book_, sheetsByIndex(*book_).getByIndex(index - 1), index - 1));
    } catch (const css::lang::IndexOutOfBoundsException&) {
      throw OfficeError("no worksheet " + std::to_string(index));
    }
  });
}

Worksheet Worksheets::Item(std::string_view name) const {
  return guarded("WorkSheets", book_->generation, [&] {
    checkBook(*book_);
    css::container::XNameAccess& na = sheetsByName(*book_);
    // The server's own lookup by name is not enough for this comparison, so the names are walked
    // through and the sheet is then fetched by the spelling it really has.
    std::u16string n = folded(toU(name));
    // Sheet names compare without letter case, as Excel's do.
    for (const OUString& e : na.getElementNames())
      if (folded(e) == n) return Worksheet(sheetOf(book_, na.getByName(e)));
    throw OfficeError("no worksheet \"" + std::string(name) + "\"");
  });
}

// ---- Workbook ----

namespace {

// The prefix covers both names sheetFilter can return for this format, the workbook's and the
// template's.
bool isBiff8Filter(const OUString& filter) { return filter.startsWith("MS Excel 97"); }

// After the server wrote the workbook as an Excel 97-2003 file: the sheet
// the file shows hidden when the workbook has it hidden (the server's
// export shows it).
void keepHiddenSheets(BookImpl& b, const std::string& file) {
  hideDisplayedSheetOfXls(file, [&](int sheet) {
    // The records made by SetVisible are used only while their structure number is current; they
    // spare a call to the server. A sheet without a record is asked for its property.
    if (b.visibilityStructure == b.structure)
      for (const auto& [index, visible] : b.visibilitySet)
        if (index == sheet) return !visible;
    bool visible = true;
    Reference<css::beans::XPropertySet>(sheetsByIndex(b).getByIndex(sheet), UNO_QUERY_THROW)
            ->getPropertyValue("IsVisible") >>= visible;
    // The callback answers whether the sheet is hidden, the opposite of what the records and the
    // property hold.
    return !visible;
  });
}

}  // namespace

void Workbook::SaveAs(const std::string& path, int format) const {
  guarded("SaveAs", impl_->generation, [&] {
    checkBook(*impl_);
    OUString url = fileUrl(path);
    // Resolved in the same way as the `file` of the other documents, so two spellings of one path
    // compare equal.
    const std::string target = rt::os::resolvePath(path);
    for (auto& d : Session::get().documents())
      if (d.get() != impl_.get() && !d->closed && d->file == target)
        throw OfficeError("SaveAs: the file is open in another document: " + path);
    if (lockedByAnotherOfficeProgram(path))
      throw OfficeError("SaveAs: the file is open in another office program: " + path);
    Reference<css::frame::XStorable> st(impl_->component, UNO_QUERY_THROW);
    const OUString filter = sheetFilter(path, format);
    st->storeAsURL(url, seqOf({prop("FilterName", Any(filter)), prop("Overwrite", Any(true))}));
    // Resolved again now that the file exists. Later SaveAs calls of other documents compare their
    // target with this.
    impl_->file = rt::os::resolvePath(path);
    // Works on the finished file, so it can only follow the store.
    if (isBiff8Filter(filter)) keepHiddenSheets(*impl_, impl_->file);
    Session::get().setActive(impl_);
  });
}

void Workbook::Save() const {
  guarded("Save", impl_->generation, [&] {
    checkBook(*impl_);
    Reference<css::frame::XStorable> st(impl_->component, UNO_QUERY_THROW);
    // A workbook from Workbooks::Add has no location until its first SaveAs.
    if (!st->hasLocation()) throw OfficeError("Save: the workbook has no file yet");
    st->store();
    // Save is not told a format, so the filter is looked up among the arguments the document was
    // loaded or last stored with.
    for (const auto& a : impl_->model->getArgs()) {
      OUString filter;
      if (a.Name == "FilterName" && (a.Value >>= filter) && isBiff8Filter(filter))
        keepHiddenSheets(*impl_, urlToPath(impl_->model->getURL()));
    }
  });
}

void Workbook::Close(bool saveChanges) const {
  // A second Close does nothing, even when the server run has ended, because this comes before the
  // check in guarded.
  if (impl_->closed) return;
  guarded("Close", impl_->generation, [&] { closeDocument(*impl_, saveChanges); });
}

std::string Workbook::Name() const {
  return guarded("Name", impl_->generation, [&] {
    checkBook(*impl_);
    OUString url = impl_->model->getURL();
    // A workbook that was never saved has no URL; its window title stands in for the name.
    if (!url.isEmpty()) return fileNameOf(url);
    Reference<css::frame::XTitle> t(impl_->model, UNO_QUERY);
    return t.is() ? fromU(t->getTitle()) : std::string();
  });
}

std::string Workbook::FullName() const {
  return guarded("FullName", impl_->generation, [&] {
    checkBook(*impl_);
    return urlToPath(impl_->model->getURL());
  });
}

bool Workbook::Saved() const {
  return guarded("Saved", impl_->generation, [&] {
    checkBook(*impl_);
    return !Reference<css::util::XModifiable>(impl_->model, UNO_QUERY_THROW)->isModified();
  });
}

void Workbook::SetSaved(bool saved) const {
  guarded("Saved", impl_->generation, [&] {
    checkBook(*impl_);
    // Only the modified flag is changed, nothing is written: after SetSaved(true) the workbook
    // merely counts as unchanged.
    Reference<css::util::XModifiable>(impl_->model, UNO_QUERY_THROW)->setModified(!saved);
  });
}

namespace {

OUString basicScriptUri(std::string_view macro) {
  std::string m(macro);
  // The script address needs library, module and macro. "Module1.Main" has one dot and becomes
  // "Standard.Module1.Main"; with two dots the name is used as it is, and without a dot the module
  // is unknown.
  int dots = static_cast<int>(std::count(m.begin(), m.end(), '.'));
  if (dots == 0) throw OfficeError("Run: no module in the macro name \"" + m + "\"");
  if (dots == 1) m = "Standard." + m;
  return toU("vnd.sun.star.script:" + m + "?language=Basic&location=document");
}

CellValue runIn(BookImpl& b, const OUString& uri, const std::vector<std::string>& args) {
  // Workbooks::Add sets the flag for templates from the program folder, and for those the file was
  // also loaded with macros on.
  if (!b.macrosAllowed) throw OfficeError("Run: the workbook's macros are off (it is not a template of the program)");
  Reference<css::script::provider::XScriptProviderSupplier> sps(b.model, UNO_QUERY_THROW);
  Reference<css::script::provider::XScript> script = sps->getScriptProvider()->getScript(uri);
  Sequence<Any> in(static_cast<sal_Int32>(args.size()));
  // Every argument reaches the macro as text; a macro that wants a number has to convert it.
  for (size_t i = 0; i < args.size(); ++i) in.getArray()[i] <<= toU(args[i]);
  Sequence<sal_Int16> outIdx;
  Sequence<Any> out;
  // Raised before the call, so the kept sheet positions are dropped even when the macro changes
  // something and then fails.
  ++b.structure;  // the macro may add or move sheets
  // Only the return value is used; values the macro assigns to its parameters are ignored.
  return anyToValue(script->invoke(in, outIdx, out));
}

}  // namespace

CellValue Workbook::Run(std::string_view macro, const std::vector<std::string>& args) const {
  return guarded("Run", impl_->generation, [&] {
    checkBook(*impl_);
    return runIn(*impl_, basicScriptUri(macro), args);
  });
}

// ---- Workbooks ----

namespace {

// Only the program's own templates may bring macros: a workbook taken from
// anywhere else (a database folder, say) loads with its macros off.
bool inProgramFolder(const std::string& resolved) {
  std::string folder = rt::os::resolvePath(rt::os::programFolder());
  // The slash at the end keeps a neighbour out: without it "/opt/app2/x.xls" would pass as lying
  // in "/opt/app".
  if (!folder.empty() && folder.back() != '/') folder += '/';
  // The comparison is purely textual, so a path that starts in the folder and leaves it again
  // through ".." has to be refused separately.
  return !folder.empty() && resolved.compare(0, folder.size(), folder) == 0 &&
         resolved.find("/../") == std::string::npos;
}

}  // namespace

Workbook Workbooks::Add(const std::string& templatePath) const {
  Session& s = Session::get();
  return guarded("Workbooks.Add", s.generation(), [&] {
    if (templatePath.empty()) return Workbook(makeBook(s.load("private:factory/scalc", false, false)));
    std::string p = rt::os::resolvePath(templatePath);
    // Tested beforehand so that a missing or unreadable template is reported under the name the
    // caller gave.
    if (::access(p.c_str(), R_OK) != 0) throw OfficeError("Workbooks.Add: no template " + templatePath);
    // One answer serves both the loading and the later check in runIn, so the two cannot disagree.
    const bool trusted = inProgramFolder(p);
    auto book = makeBook(s.load(fileUrl(p), true, trusted));
    book->macrosAllowed = trusted;
    return Workbook(book);
  });
}

Workbook Workbooks::Open(const std::string& path) const {
  Session& s = Session::get();
  return guarded("Workbooks.Open", s.generation(), [&] {
    std::string p = Session::pathToOpen(path, "Workbooks.Open");
    auto opened = makeBook(s.load(fileUrl(p), false, false));
    // Lets SaveAs of another document notice that this file is in use.
    opened->file = p;
    return Workbook(opened);
  });
}

int Workbooks::Count() const { return Session::get().countOf(Role::Sheet); }

Workbook Workbooks::Item(int index) const {
  if (auto d = Session::get().itemOf(Role::Sheet, index)) return Workbook(asBook(d));
  throw OfficeError("no workbook " + std::to_string(index));
}

// ---- ExcelApplication ----

std::optional<ExcelApplication> ExcelApplication::Attach() {
  // Without a server there is no object at all, so the caller has to test the result before using
  // it.
  if (!attach(OfficeRole::Sheet)) return std::nullopt;
  return ExcelApplication();
}

Workbook ExcelApplication::ActiveWorkbook() const {
  Session& s = Session::get();
  s.checkAlive(s.generation());
  auto d = s.active(Role::Sheet);
  if (!d) throw OfficeError("ActiveWorkbook: no workbook is open");
  return Workbook(asBook(d));
}

CellValue ExcelApplication::Run(std::string_view macro, const std::vector<std::string>& args) const {
  Session& s = Session::get();
  return guarded("Run", s.generation(), [&]() -> CellValue {
    // Built before the search, so a name without a module fails at once and not once per workbook.
    OUString uri = basicScriptUri(macro);
    std::vector<std::shared_ptr<DocBase>> order;
    // The active workbook is tried first and the others follow in the session's order; the
    // condition below keeps it from being tried twice.
    if (auto a = s.active(Role::Sheet)) order.push_back(a);
    for (auto& d : s.documents())
      if (d->role == Role::Sheet && (order.empty() || d != order.front())) order.push_back(d);
    // Holds the message of the last workbook that failed. It stays empty when no open workbook
    // allows macros, and the error then names the macro only.
    OUString why;
    for (auto& d : order) {
      if (!asBook(d)->macrosAllowed) continue;  // macros off: not a place to look
      try {
        return runIn(*asBook(d), uri, args);
      } catch (const css::lang::DisposedException&) {
        // This one is itself a UNO exception, so it has to be caught ahead of the general case. It
        // means the document or server is gone, and going on to the next workbook would hide that.
        throw;
      } catch (const css::uno::Exception& e) {
        // Not in this workbook (or it failed there): try the next.
        why = e.Message;
      }
    }
    throw OfficeError("Run: no macro \"" + std::string(macro) + "\"" + (why.isEmpty() ? "" : ": " + fromU(why)));
  });
}

void ExcelApplication::SetCutCopyMode(bool on) const {
  // Turning the mode on has no effect here; only switching it off does something, namely forget
  // the copied cells.
  if (!on) Session::get().clipboard().data.clear();
}

}  // namespace rt::office
