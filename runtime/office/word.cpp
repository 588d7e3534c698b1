// The word-processor object model over LibreOffice Writer.
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/text/XParagraphCursor.hpp>
#include <com/sun/star/text/XRelativeTextContentInsert.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/datatransfer/XTransferableSupplier.hpp>
#include <com/sun/star/document/XDocumentInsertable.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/frame/XTitle.hpp>
#include <com/sun/star/graphic/GraphicProvider.hpp>
#include <com/sun/star/graphic/XGraphic.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/style/BreakType.hpp>
#include <com/sun/star/style/XStyle.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/document/XEmbeddedScripts.hpp>
#include <com/sun/star/script/vba/XVBACompatibility.hpp>
#include <com/sun/star/text/HoriOrientation.hpp>
#include <com/sun/star/text/TextContentAnchorType.hpp>
#include <com/sun/star/util/XRefreshable.hpp>
#include <com/sun/star/text/XDocumentIndexesSupplier.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextRangeCompare.hpp>
#include <com/sun/star/text/XTextTablesSupplier.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/util/XModifiable2.hpp>
#include <com/sun/star/util/XSearchable.hpp>
#include <com/sun/star/view/XLineCursor.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <com/sun/star/view/XViewCursor.hpp>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "runtime/office/format_p.h"
#include "runtime/office/session_p.h"
#include "runtime/office/word.h"
#include "runtime/paths/paths.h"

namespace rt::office {

using namespace detail;
using ::rtl::OUString;
using css::uno::Any;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

// Gate that onDoc and onDocModel both run before their callback, so no callback reaches the
// references of a document whose closed flag is set. The session's check of the document's
// generation comes first, and the flag is looked at only once that check has returned.
void checkDoc(const DocImpl& d) {
  Session::get().checkAlive(d.generation);
  if (d.closed) throw OfficeError("the document is closed");
}

// Locks on a document model nest, each needing its own unlock. The flag keeps this to one lock
// however often it is called, matching the single unlock in releaseLayout. Paste calls this before
// it inserts, so the insertion itself is not laid out.
void holdLayout(DocImpl& d) {
  if (d.layoutHeld) return;
  d.model->lockControllers();
  d.layoutHeld = true;
}

// Once a held paste has made the document modified, its further changes
// until the layout is released do not set the modified state again: each
// cell's font would otherwise be a notice of a changed document to the
// document's listeners (the macro event look-up among them), which doubled
// the font's time over a 366-cell table. Nothing can save the document
// meanwhile (saving releases the layout first), so it stays modified.
void holdModified(DocImpl& d) {
  // Acting only under a held layout ties the two flags together: modifiedHeld implies layoutHeld.
  // releaseLayout depends on this, since it returns at once when no layout is held and would then
  // never enable the modified state again.
  if (!d.layoutHeld || d.modifiedHeld) return;
  Reference<css::util::XModifiable2> m(d.model, UNO_QUERY);
  // The document must already be modified, or the change would never be recorded while setting is
  // disabled. If setting was disabled elsewhere, it is left alone, and modifiedHeld stays false so
  // that releaseLayout does not enable what was not disabled here.
  if (m.is() && m->isModified() && m->isSetModifiedEnabled()) {
    m->disableSetModified();
    d.modifiedHeld = true;
  }
}

// The unlock alone lays out only what the view shows, and moves by lines
// would then pass over the rest of the table: the view's page count lays
// out whatever is not laid out yet (the document's refresh would format
// all of it anew).
void releaseLayout(DocImpl& d) {
  if (!d.layoutHeld) return;
  // Each flag is cleared before the call that undoes its hold, so if that call throws, the next
  // onDoc does not undo the same hold a second time.
  d.layoutHeld = false;
  if (d.modifiedHeld) {
    d.modifiedHeld = false;
    Reference<css::util::XModifiable2>(d.model, UNO_QUERY_THROW)->enableSetModified();
  }
  d.model->unlockControllers();
  Reference<css::beans::XPropertySet>(d.controller, UNO_QUERY_THROW)->getPropertyValue("PageCount");
}

// A call on the document: one that may need its layout (line and screen
// moves, the view's positions, saving) first lets the server lay out what a
// paste held back.
template <class F>
auto onDoc(const char* what, const std::shared_ptr<DocImpl>& d, F&& f) -> decltype(f(*d)) {
  return guarded(what, d->generation, [&] {
    checkDoc(*d);
    // Must follow checkDoc, because releasing calls the model and the controller, which a closed
    // document no longer offers.
    releaseLayout(*d);
    return f(*d);
  });
}

// A call that works on the document model alone (character moves, the
// tables, their cells' font and width): a held layout stays held.
template <class F>
auto onDocModel(const char* what, const std::shared_ptr<DocImpl>& d, F&& f) -> decltype(f(*d)) {
  // A callback here must not depend on lines, pages or the view's placement, as a held layout is
  // still pending. For example, after a sheet is pasted, Tables.Item, Select, SetSize and
  // AutoFitBehavior all run through here, and the table is laid out once, by the next call that
  // goes through onDoc.
  return guarded(what, d->generation, [&] {
    checkDoc(*d);
    return f(*d);
  });
}

// Turns a freshly loaded component into a document of the session, for both Add and Open.
// Registration comes after every query that can throw, so a component that turns out unusable
// never enters the session's list.
std::shared_ptr<DocImpl> makeDoc(const Reference<css::lang::XComponent>& c) {
  auto d = std::make_shared<DocImpl>();
  d->role = Role::Text;
  d->component = c;
  d->model.set(c, UNO_QUERY);
  d->doc.set(c, UNO_QUERY);
  if (!d->doc.is() || !d->model.is()) {
    Reference<css::util::XCloseable> cl(c, UNO_QUERY);
    // No DocImpl is registered for this component, so nothing else here would close it later.
    // Passing true hands ownership to whoever vetoes the close, who then has to close it.
    if (cl.is()) cl->close(true);
    throw OfficeError("the file is not a text document");
  }
  // A document in a Word format otherwise has the server look for its macro
  // event handlers on every notification of a change, failing each time
  // since it has none: a cell's font set over a pasted table of 366 cells
  // took twice as long. Nothing of it is saved in the file.
  if (Reference<css::document::XEmbeddedScripts> es{d->model, UNO_QUERY}; es.is()) {
    Reference<css::script::vba::XVBACompatibility> vc(es->getBasicLibraries(), UNO_QUERY);
    if (vc.is() && !vc->getVBACompatibilityMode()) vc->setVBACompatibilityMode(true);
  }
  d->controller = d->model->getCurrentController();
  Reference<css::text::XTextViewCursorSupplier> vs(d->controller, UNO_QUERY_THROW);
  // This one view cursor is the document's selection. The WordSelection methods read and move it,
  // and selectedTable and cellTable only add to it what it cannot express.
  d->cursor = vs->getViewCursor();
  Session& s = Session::get();
  s.addDocument(d);
  s.applyView(*d);
  return d;
}

// The cast is not checked at run time. It holds because both callers ask the session for documents
// of Role::Text, the role that makeDoc gives to each DocImpl.
std::shared_ptr<DocImpl> asDoc(const std::shared_ptr<DocBase>& d) { return std::static_pointer_cast<DocImpl>(d); }

// A path of /tmp/report.doc gives report.doc; a path without a slash is returned whole.
std::string fileNameOf(const OUString& url) {
  std::string p = urlToPath(url);
  auto slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

OUString textFilter(const std::string& path, int format) {
  if (format == kWdFormatDocument) return "MS Word 97";
  if (format == kWdFormatRTF) return "Rich Text Format";
  std::string ext;
  if (auto dot = path.rfind('.'); dot != std::string::npos) ext = path.substr(dot + 1);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // the bytes of a non-ASCII path can be where char is signed.
  for (auto& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (ext == "rtf") return "Rich Text Format";
  if (ext == "odt") return "writer8";
  if (ext == "docx") return "MS Word 2007 XML";
  if (ext == "txt") return "Text (encoded)";
  if (ext == "dot") return "MS Word 97 Vorlage";
  return "MS Word 97";
}


// The cursor moved: a table selected by WordTable::Select is no longer.
void moved(DocImpl& d) {
  // Each method that moves the cursor must come through here, or a later font change, Copy or
  // MoveRight would still act on the old table or cells. cellRow, cellCol1 and cellCol2 are left
  // as they are, since they mean something only while cellTable is set.
  d.selectedTable.clear();
  d.cellTable.clear();
}

// The selection as a cursor of the document model: the view cursor's own
// text access does not reach into table cells of a document without a
// window.
Reference<css::text::XTextCursor> modelCursor(DocImpl& d) {
  // The result is a separate cursor over the same range. Moving it or inserting through it is
  // followed in the callers by a gotoRange on the view cursor, which puts the selection where the
  // edit ended.
  return d.cursor->getText()->createTextCursorByRange(Reference<css::text::XTextRange>(d.cursor.get()));
}

// The table and cell (row, column from 1) of the cursor, if it is in one.
bool cellAtCursor(DocImpl& d, Reference<css::text::XTextTable>& table, int& row, int& col,
                  Reference<css::text::XText>* cellText = nullptr) {
  // The position comes from the cell's name: B3 gives row 3, column 2. row and col are written
  // only when the result is true, but table may be set even when it is false. Pass empty
  // references, since a property without a value leaves its target as it was.
  Reference<css::beans::XPropertySet> ps(d.cursor, UNO_QUERY_THROW);
  Reference<css::beans::XPropertySet> cell;
  ps->getPropertyValue("TextTable") >>= table;
  ps->getPropertyValue("Cell") >>= cell;
  if (!table.is() || !cell.is()) return false;
  OUString name;
  cell->getPropertyValue("CellName") >>= name;
  auto rc = parseA1Range(fromU(name));
  if (!rc) return false;
  row = std::get<0>(*rc);
  col = std::get<1>(*rc);
  if (cellText) cellText->set(cell, UNO_QUERY);
  return true;
}

Reference<css::text::XText> cellText(const Reference<css::text::XTextTable>& t, int row, int col) {
  // Row 2, column 3 asks for the cell C2. The reference is empty when the table yields no text for
  // that name, which happens in rows that have fewer cells than the table has columns.
  return Reference<css::text::XText>(t->getCellByName(toU(columnName(col) + std::to_string(row))), UNO_QUERY);
}

Reference<css::text::XTextTable> tableAtCursor(DocImpl& d) {
  // A table remembered by Select takes precedence over what the view cursor reports. Without one,
  // the result is the table around the cursor, or an empty reference outside any table.
  if (d.selectedTable.is()) return d.selectedTable;
  Reference<css::beans::XPropertySet> ps(d.cursor, UNO_QUERY_THROW);
  Reference<css::text::XTextTable> t;
  ps->getPropertyValue("TextTable") >>= t;
  return t;
}

// Character offset of a position in the body text; a position inside a table
// counts as the table's anchor.
long offsetOf(DocImpl& d, const Reference<css::text::XTextRange>& pos) {
  Reference<css::text::XText> body = d.doc->getText();
  Reference<css::text::XTextCursor> tc = body->createTextCursor();
  tc->gotoStart(false);
  try {
    // Throws when pos belongs to another text than the body, such as a table cell; the handler
    // below then works out the offset of the table's anchor.
    tc->gotoRange(pos, true);
  } catch (const css::lang::DisposedException&) {
    // DisposedException derives from css::uno::Exception, so it needs its own handler ahead of the
    // general one. A lost document or server must reach guarded and not be taken for a position
    // inside a table. The same pair of handlers appears in applyCharProperty and sameRange.
    throw;
  } catch (const css::uno::Exception&) {
    // In a table: the position after the paragraph before the table.
    Reference<css::beans::XPropertySet> ps(d.cursor, UNO_QUERY_THROW);
    Reference<css::text::XTextContent> t;
    ps->getPropertyValue("TextTable") >>= t;
    // Outside a table this function has no explanation for the failure, so the original exception
    // goes on to the caller.
    if (!t.is()) throw;
    Reference<css::uno::XInterface> id(t, UNO_QUERY);
    Reference<css::container::XEnumeration> en =
        Reference<css::container::XEnumerationAccess>(body, UNO_QUERY_THROW)->createEnumeration();
    Reference<css::text::XTextRange> previous;
    while (en->hasMoreElements()) {
      Reference<css::uno::XInterface> e(en->nextElement(), UNO_QUERY);
      if (e == id) break;
      Reference<css::text::XTextRange> r(e, UNO_QUERY);
      // Elements that offer no text range, as tables do, are stepped over, so previous ends up as
      // the last paragraph before the table.
      if (r.is()) previous = r;
    }
    // A table with no paragraph before it counts as offset 0.
    if (!previous.is()) return 0;
    tc->gotoRange(previous->getEnd(), true);
    // The added 1 stands for the break that ends the previous paragraph. If the body is the
    // paragraph abc followed by a table, each position in that table gives 3 + 1 = 4.
    return tc->getString().getLength() + 1;
  }
  return tc->getString().getLength();
}

// goRight takes a 16-bit count, so long distances go in steps: 70000 is walked as 32000, 32000 and
// 6000. A position past the end stops at the end of the text, and zero or a negative one gives its
// start.
Reference<css::text::XTextCursor> cursorAt(DocImpl& d, long position) {
  Reference<css::text::XTextCursor> tc = d.doc->getText()->createTextCursor();
  tc->gotoStart(false);
  while (position > 0) {
    auto step = static_cast<sal_Int16>(std::min<long>(position, 32000));
    if (!tc->goRight(step, false)) break;
    position -= step;
  }
  return tc;
}

// Lines are those of the view's layout, so callers must have released a held layout, which they do
// by going through onDoc. The count is split to fit the 16-bit argument, and zero or a negative
// count moves nothing.
void goBy(DocImpl& d, bool up, int lines, bool extend) {
  Reference<css::view::XViewCursor> v(d.cursor, UNO_QUERY_THROW);
  while (lines > 0) {
    auto step = static_cast<sal_Int16>(std::min(lines, 32000));
    if (up)
      v->goUp(step, extend);
    else
      v->goDown(step, extend);
    lines -= step;
  }
}

// Works for the view cursor and for a model cursor, as both carry PageStyleName. The style
// returned is the shared one: changing it changes each page that uses it, not only the page at the
// cursor.
Reference<css::beans::XPropertySet> pageStyleAt(DocImpl& d, const Reference<css::beans::XPropertySet>& at) {
  OUString name;
  at->getPropertyValue("PageStyleName") >>= name;
  Reference<css::style::XStyleFamiliesSupplier> fs(d.doc, UNO_QUERY_THROW);
  Reference<css::container::XNameAccess> pages(fs->getStyleFamilies()->getByName("PageStyles"), UNO_QUERY_THROW);
  return Reference<css::beans::XPropertySet>(pages->getByName(name), UNO_QUERY_THROW);
}

void setOrientation(const Reference<css::beans::XPropertySet>& style, bool landscape) {
  sal_Int32 w = 0, h = 0;
  style->getPropertyValue("Width") >>= w;
  style->getPropertyValue("Height") >>= h;
  style->setPropertyValue("IsLandscape", Any(landscape));
  // The sides are swapped only when they contradict the wanted orientation, so repeating the call
  // changes nothing. A page of 21000 by 29700 turned to landscape becomes 29700 by 21000. The size
  // was read before IsLandscape was set, so the comparison uses the page as it was.
  if ((landscape && w < h) || (!landscape && w > h)) {
    style->setPropertyValue("Width", Any(h));
    style->setPropertyValue("Height", Any(w));
  }
}

// With a selected table the property is tried on ever smaller pieces: the whole table as one
// range, then runs of equal rows, then single cells. Fewer pieces mean fewer calls to the server.
// Without a selected table it goes to the text of the selection.
void applyCharProperty(DocImpl& d, const char* name, const Any& value) {
  if (d.selectedTable.is()) {
    Reference<css::table::XCellRange> cr(d.selectedTable, UNO_QUERY_THROW);
    Sequence<OUString> names = d.selectedTable->getCellNames();
    if (names.getLength() == 0) return;
    try {
      // The first and last names span the table only when its rows have matching cells. If the
      // range is refused, the exception is swallowed below and the row-wise way takes over.
      Reference<css::beans::XPropertySet> ps(cr->getCellRangeByName(names[0] + ":" + names[names.getLength() - 1]),
                                             UNO_QUERY_THROW);
      ps->setPropertyValue(OUString::createFromAscii(name), value);
      return;
    } catch (const css::lang::DisposedException&) {
      throw;
    } catch (const css::uno::Exception&) {
    }
    // A table whose rows differ in their cells (a caption merged over the
    // row): one range per run of rows with the same cells, each cell on its
    // own only where a range is refused.
    std::vector<std::pair<int, int>> rowCells;  // row, number of cells, in name order
    // Stays true only while each row lists its cells from column 1 without a gap, because a row is
    // then fully described by its number and its cell count. Names A1, C1 break this, as column 3
    // is not 1 + 1, and so does a name that is not a plain cell reference.
    bool byRows = true;
    for (const OUString& n : names) {
      auto rc = parseA1Range(fromU(n));
      if (!rc) {
        byRows = false;
        break;
      }
      int row = std::get<0>(*rc), col = std::get<1>(*rc);
      if (!rowCells.empty() && rowCells.back().first == row) {
        if (col != rowCells.back().second + 1) byRows = false;
        rowCells.back().second = col;
      } else {
        if (col != 1) byRows = false;
        rowCells.emplace_back(row, col);
      }
    }
    if (byRows) {
      std::vector<std::string> failed;
      for (size_t i = 0; i < rowCells.size();) {
        size_t j = i;
        // A run grows only over directly following rows with the same number of cells, since any
        // other mix would not form a rectangle.
        while (j + 1 < rowCells.size() && rowCells[j + 1].second == rowCells[i].second &&
               rowCells[j + 1].first == rowCells[j].first + 1)
          ++j;
        // For a caption merged over row 1 above two rows of three cells, rowCells is (1,1), (2,3),
        // (3,3), and the ranges are A1:A1 and A2:C3.
        const std::string range = "A" + std::to_string(rowCells[i].first) + ":" + columnName(rowCells[i].second) +
                                  std::to_string(rowCells[j].first);
        try {
          Reference<css::beans::XPropertySet>(cr->getCellRangeByName(toU(range)), UNO_QUERY_THROW)
              ->setPropertyValue(OUString::createFromAscii(name), value);
        } catch (const css::lang::DisposedException&) {
          throw;
        } catch (const css::uno::Exception&) {
          // The cell names can be rebuilt from row and count because byRows has shown that there
          // are no gaps. They are collected here and set one at a time once all the runs have been
          // tried.
          for (size_t k = i; k <= j; ++k)
            for (int c = 1; c <= rowCells[k].second; ++c) failed.push_back(columnName(c) + std::to_string(rowCells[k].first));
        }
        i = j + 1;
      }
      for (const std::string& n : failed) {
        Reference<css::text::XText> t(d.selectedTable->getCellByName(toU(n)), UNO_QUERY_THROW);
        Reference<css::text::XTextCursor> tc = t->createTextCursor();
        tc->gotoEnd(true);
        Reference<css::beans::XPropertySet>(tc, UNO_QUERY_THROW)->setPropertyValue(OUString::createFromAscii(name), value);
      }
      return;
    }
    // Reached when the names do not form regular rows. Each cell is then addressed by the exact
    // name the table gave, so nothing has to be derived from it.
    for (const OUString& n : names) {
      Reference<css::text::XText> t(d.selectedTable->getCellByName(n), UNO_QUERY_THROW);
      Reference<css::text::XTextCursor> tc = t->createTextCursor();
      tc->gotoEnd(true);
      Reference<css::beans::XPropertySet>(tc, UNO_QUERY_THROW)->setPropertyValue(OUString::createFromAscii(name), value);
    }
    return;
  }
  Reference<css::beans::XPropertySet>(modelCursor(d), UNO_QUERY_THROW)->setPropertyValue(OUString::createFromAscii(name), value);
}

// Whether the range covers exactly the selection.
bool sameRange(DocImpl& d, const Reference<css::text::XTextRange>& range) {
  try {
    Reference<css::text::XTextRangeCompare> cmp(range->getText(), UNO_QUERY);
    Reference<css::text::XTextRange> sel(d.cursor.get());
    // Only 0 means the same position, and both ends have to agree: a selection that merely begins
    // where the match begins does not count.
    return cmp.is() && cmp->compareRegionStarts(range, sel) == 0 && cmp->compareRegionEnds(range, sel) == 0;
  } catch (const css::lang::DisposedException&) {
    throw;
  } catch (const css::uno::Exception&) {
    return false;  // in different texts (a table cell and the body)
  }
}

bool inTable(DocImpl& d) {
  Reference<css::text::XTextTable> t;
  Reference<css::beans::XPropertySet>(d.cursor, UNO_QUERY_THROW)->getPropertyValue("TextTable") >>= t;
  return t.is();
}

// Whether the view cursor stands at the start, or at the end, of its
// paragraph, asked of the model (a held layout has not placed the lines).
bool cursorAtParagraph(DocImpl& d, bool start) {
  // Looks at the start of the selection even when text is selected. In an empty paragraph both the
  // start and the end question are answered with true, which is how the paste clean-up recognises
  // one.
  Reference<css::text::XParagraphCursor> pc(d.cursor->getText()->createTextCursorByRange(d.cursor->getStart()),
                                            UNO_QUERY_THROW);
  return start ? pc->isStartOfParagraph() : pc->isEndOfParagraph();
}

// A range pasted from a sheet brings the empty last paragraph of its
// clipboard document along after the table; a table pasted in Word stands
// right before the cursor's paragraph, so that paragraph goes.
// When the cursor stood at the start of a paragraph, the paste also split
// off an empty paragraph before the table; that goes too. Works on the
// model alone, so that the paste's layout can wait.
void dropParagraphsAroundPastedTable(DocImpl& d, bool pastedAtParagraphStart) {
  Reference<css::text::XTextRange> here = d.cursor->getStart();
  d.cursor->collapseToStart();
  // The clean-up applies only where the cursor ended up outside the table, at the start of a
  // paragraph. In any other place nothing is removed.
  if (inTable(d) || !cursorAtParagraph(d, true)) return;
  // Looks for a table by really stepping one character left, so the cursor is displaced
  // afterwards. Both branches below put it back to here.
  auto tableLeft = [&] {
    d.cursor->goLeft(1, false);
    Reference<css::text::XTextTable> t;
    Reference<css::beans::XPropertySet>(d.cursor, UNO_QUERY_THROW)->getPropertyValue("TextTable") >>= t;
    return t;
  };
  Reference<css::text::XTextTable> table = tableLeft();
  // The first step left landed in a paragraph that is both at its start and at its end, so it is
  // empty. One more step tells whether the table comes right before it; only then may the
  // paragraph go.
  if (!table.is() && cursorAtParagraph(d, true) && cursorAtParagraph(d, false)) {
    // An empty paragraph between the table and the cursor.
    table = tableLeft();
    d.cursor->gotoRange(here, false);
    if (table.is()) {
      // Selects the break between the empty paragraph and the cursor's own, and replacing it with
      // nothing joins the two. The sequence table, empty paragraph, text becomes table, text, with
      // the cursor still before the text.
      d.cursor->goLeft(1, true);
      d.cursor->setString(OUString());
      d.cursor->collapseToEnd();
    }
  } else {
    d.cursor->gotoRange(here, false);
  }
  // The second part removes a paragraph before the table, which the paste creates only when it
  // splits at a paragraph's start. The caller must therefore have noted that before inserting.
  if (!table.is() || !pastedAtParagraphStart) return;
  Reference<css::text::XText> body = d.doc->getText();
  if (d.cursor->getText() != body) return;
  // The element before the table in the body, found left of its first cell
  // (a walk through the body's elements up to the table took two calls of
  // the server per paragraph before it). A table there, or none, stays.
  Reference<css::text::XText> firstCell(table->getCellByName("A1"), UNO_QUERY);
  if (!firstCell.is()) return;
  // Remembered because the search below moves the view cursor through the table. The last line
  // restores it whether or not a paragraph was removed.
  Reference<css::text::XTextRange> back = d.cursor->getStart();
  d.cursor->gotoRange(firstCell->getStart(), false);
  const bool left = d.cursor->goLeft(1, false);
  // Three cases are left alone: no move was possible because nothing precedes the table, the step
  // ended in another table, or it ended in a text other than the body.
  if (left && !inTable(d) && d.cursor->getText() == body) {
    // Enumerating from a collapsed cursor starts with the paragraph that holds it, so the first
    // element is the one before the table.
    Reference<css::container::XEnumerationAccess> ea(body->createTextCursorByRange(d.cursor->getStart()),
                                                     UNO_QUERY_THROW);
    Reference<css::container::XEnumeration> en = ea->createEnumeration();
    if (en->hasMoreElements()) {
      Reference<css::text::XTextContent> previous(en->nextElement(), UNO_QUERY);
      Reference<css::lang::XServiceInfo> si(previous, UNO_QUERY);
      Reference<css::text::XTextRange> pr(previous, UNO_QUERY);
      // An empty string alone is not enough, as the element must also be a paragraph. Disposing a
      // paragraph of Writer removes it from the document, so one holding text must never get this
      // far.
      if (si.is() && pr.is() && si->supportsService("com.sun.star.text.Paragraph") && pr->getString().isEmpty())
        Reference<css::lang::XComponent>(previous, UNO_QUERY_THROW)->dispose();
    }
  }
  d.cursor->gotoRange(back, false);
}

}  // namespace

// ---- WordTable ----

void WordTable::Select() const {
  onDocModel("Tables.Select", impl_->doc, [&](DocImpl& d) {
    Reference<css::view::XSelectionSupplier> sel(d.controller, UNO_QUERY_THROW);
    sel->select(Any(impl_->table));
    // Remembered as well as selected in the view: applyCharProperty, MoveUp, MoveDown, InsertBreak
    // and the selection's Tables take the table from here. It lasts until a method calls moved().
    d.selectedTable = impl_->table;
  });
}

void WordTable::Delete() const {
  onDoc("Tables.Delete", impl_->doc, [&](DocImpl& d) {
    // Forgets the remembered tables first, so that none of them refers to the table disposed on
    // the next line.
    moved(d);
    Reference<css::lang::XComponent>(impl_->table, UNO_QUERY_THROW)->dispose();
  });
}

void WordTable::AutoFitBehavior(int behavior) const {
  onDocModel("Tables.AutoFitBehavior", impl_->doc, [&](DocImpl&) {
    // Other behaviours are accepted and ignored. The one handled stretches the table over the full
    // width between the margins.
    if (behavior != kWdAutoFitWindow) return;
    Reference<css::beans::XPropertySet> ps(impl_->table, UNO_QUERY_THROW);
    ps->setPropertyValue("HoriOrient", Any(css::text::HoriOrientation::FULL));
  });
}

int WordTable::RowsCount() const {
  return onDocModel("Tables.Rows", impl_->doc, [&](DocImpl&) { return static_cast<int>(impl_->table->getRows()->getCount()); });
}

int WordTable::ColumnsCount() const {
  return onDocModel("Tables.Columns", impl_->doc,
               [&](DocImpl&) { return static_cast<int>(impl_->table->getColumns()->getCount()); });
}

std::string WordTable::CellText(int row, int column) const {
  return onDocModel("Tables.Cell", impl_->doc, [&](DocImpl&) {
    // Row and column count from 1, so (2, 3) reads C2. A position without a cell ends in an
    // OfficeError that names both numbers.
    Reference<css::text::XText> t(impl_->table->getCellByName(toU(columnName(column) + std::to_string(row))), UNO_QUERY);
    if (!t.is()) throw OfficeError("no cell (" + std::to_string(row) + ", " + std::to_string(column) + ")");
    return fromU(t->getString());
  });
}

// ---- WordTables ----

int WordTables::Count() const {
  return onDocModel("Tables.Count", doc_, [&](DocImpl& d) {
    // A selection never reports more than one table, since only the remembered table or the one
    // around the cursor is known.
    if (ofSelection_) return tableAtCursor(d).is() ? 1 : 0;
    Reference<css::text::XTextTablesSupplier> ts(d.doc, UNO_QUERY_THROW);
    return static_cast<int>(Reference<css::container::XIndexAccess>(ts->getTextTables(), UNO_QUERY_THROW)->getCount());
  });
}

WordTable WordTables::Item(int index) const {
  return onDocModel("Tables.Item", doc_, [&](DocImpl& d) {
    auto t = std::make_shared<TableImpl>();
    t->doc = doc_;
    if (ofSelection_) {
      if (index == 1) t->table = tableAtCursor(d);
    } else {
      Reference<css::text::XTextTablesSupplier> ts(d.doc, UNO_QUERY_THROW);
      Reference<css::container::XIndexAccess> ia(ts->getTextTables(), UNO_QUERY_THROW);
      // Callers count from 1 and the collection from 0. An index out of range leaves the table
      // empty, so both ways of looking it up share the one error below.
      if (index >= 1 && index <= ia->getCount()) t->table.set(ia->getByIndex(index - 1), UNO_QUERY);
    }
    if (!t->table.is()) throw OfficeError("Tables.Item: no table " + std::to_string(index));
    return WordTable(t);
  });
}

// ---- WordPageSetup ----

int WordPageSetup::Orientation() const {
  return onDoc("PageSetup.Orientation", doc_, [&](DocImpl& d) {
    // The whole document is judged by the page style at one cursor of the body text, so it gives a
    // single answer even when its sections differ.
    Reference<css::beans::XPropertySet> at =
        ofSelection_ ? Reference<css::beans::XPropertySet>(d.cursor, UNO_QUERY_THROW)
                     : Reference<css::beans::XPropertySet>(d.doc->getText()->createTextCursor(), UNO_QUERY_THROW);
    bool l = false;
    pageStyleAt(d, at)->getPropertyValue("IsLandscape") >>= l;
    return l ? kWdLandscape : kWdPortrait;
  });
}

void WordPageSetup::SetOrientation(int orientation) const {
  onDoc("PageSetup.Orientation", doc_, [&](DocImpl& d) {
    if (ofSelection_) {
      // This turns the page style at the cursor, and with it each page using that style. To turn
      // one part only, that part needs a style of its own, which InsertBreak creates for
      // kWdSectionBreakNextPage.
      setOrientation(pageStyleAt(d, Reference<css::beans::XPropertySet>(d.cursor, UNO_QUERY_THROW)),
                     orientation == kWdLandscape);
      return;
    }
    // The whole document: every page style in use.
    Reference<css::style::XStyleFamiliesSupplier> fs(d.doc, UNO_QUERY_THROW);
    Reference<css::container::XNameAccess> pages(fs->getStyleFamilies()->getByName("PageStyles"), UNO_QUERY_THROW);
    for (const OUString& n : pages->getElementNames()) {
      Reference<css::style::XStyle> st(pages->getByName(n), UNO_QUERY_THROW);
      if (st->isInUse()) setOrientation(Reference<css::beans::XPropertySet>(st, UNO_QUERY_THROW), orientation == kWdLandscape);
    }
  });
}

// ---- WordFind ----

void WordFind::ClearFormatting() const {}
// The search text and direction are kept in the document, so each WordFind on that document sees
// the same settings. Setting them does not call the server; Execute passes them on.
std::string WordFind::Text() const { return doc_->findText; }
void WordFind::SetText(std::string_view text) const { doc_->findText = std::string(text); }
bool WordFind::Forward() const { return doc_->findForward; }
void WordFind::SetForward(bool forward) const { doc_->findForward = forward; }

bool WordFind::Execute() const {
  return onDoc("Find.Execute", doc_, [&](DocImpl& d) {
    if (d.findText.empty()) return false;
    Reference<css::util::XSearchable> s(d.doc, UNO_QUERY_THROW);
    // The descriptor is created once and reused. descText and descForward mirror what it currently
    // holds, so only a changed setting costs a call. The values set here match a new descriptor:
    // no text, searching forward.
    if (!d.desc.is()) {
      d.desc = s->createSearchDescriptor();
      Reference<css::beans::XPropertySet>(d.desc, UNO_QUERY_THROW)->setPropertyValue("SearchCaseSensitive", Any(false));
      d.descText.clear();
      d.descForward = true;
    }
    if (d.descText != d.findText) {
      d.desc->setSearchString(toU(d.findText));
      d.descText = d.findText;
    }
    if (d.descForward != d.findForward) {
      Reference<css::beans::XPropertySet>(d.desc, UNO_QUERY_THROW)
          ->setPropertyValue("SearchBackwards", Any(!d.findForward));
      d.descForward = d.findForward;
    }
    Reference<css::util::XSearchDescriptor> desc(d.desc.get());
    // Starts at the near end of the selection so that a match beginning there is not missed. In
    // aXbX, searching for X from the start selects offset 1 to 2. The next call finds that match
    // again, sees it equals the selection, searches on from 2 and selects 3 to 4.
    Reference<css::text::XTextRange> from = d.findForward ? d.cursor->getStart() : d.cursor->getEnd();
    Reference<css::text::XTextRange> found(s->findNext(from, desc), UNO_QUERY);
    // A selection that is the match itself (the last Execute found it) is
    // passed over, so that repeated calls go on to the next match.
    if (found.is() && !d.cursor->isCollapsed() && sameRange(d, found)) {
      from = d.findForward ? d.cursor->getEnd() : d.cursor->getStart();
      found.set(s->findNext(from, desc), UNO_QUERY);
    }
    // The search does not wrap around. After the last match the result is false and the selection
    // stays on that match.
    if (!found.is()) return false;
    moved(d);
    d.cursor->gotoRange(found->getStart(), false);
    sal_Int32 length = found->getString().getLength();
    d.cursor->goRight(static_cast<sal_Int16>(std::min<sal_Int32>(length, 32000)), true);
    return true;
  });
}

// ---- WordSelection ----

double WordSelection::FontRef::Size() const {
  return onDoc("Font.Size", doc_, [&](DocImpl& d) {
    // Stays 0 if the property holds no value that converts to a float.
    float h = 0;
    Reference<css::beans::XPropertySet>(d.cursor, UNO_QUERY_THROW)->getPropertyValue("CharHeight") >>= h;
    return static_cast<double>(h);
  });
}

void WordSelection::FontRef::SetSize(double points) const {
  // CharHeight is a float property, so the value is narrowed before it is wrapped. This call
  // leaves a held layout pending, so sizing a freshly pasted table does not lay it out.
  onDocModel("Font.Size", doc_, [&](DocImpl& d) { applyCharProperty(d, "CharHeight", Any(static_cast<float>(points))); });
}

std::string WordSelection::FontRef::Name() const {
  return onDoc("Font.Name", doc_, [&](DocImpl& d) {
    OUString n;
    Reference<css::beans::XPropertySet>(d.cursor, UNO_QUERY_THROW)->getPropertyValue("CharFontName") >>= n;
    return fromU(n);
  });
}

void WordSelection::FontRef::SetName(std::string_view name) const {
  onDoc("Font.Name", doc_, [&](DocImpl& d) { applyCharProperty(d, "CharFontName", Any(toU(name))); });
}

void WordSelection::TypeText(std::string_view text) const {
  onDoc("TypeText", doc_, [&](DocImpl& d) {
    moved(d);
    Reference<css::text::XTextCursor> tc = modelCursor(d);
    // The last argument makes the text replace what is selected. The view cursor then goes to the
    // end of the insertion, so successive calls append to one another.
    tc->getText()->insertString(Reference<css::text::XTextRange>(tc.get()), toU(text), true);
    d.cursor->gotoRange(tc->getEnd(), false);
  });
}

void WordSelection::TypeParagraph() const {
  onDoc("TypeParagraph", doc_, [&](DocImpl& d) {
    moved(d);
    Reference<css::text::XTextCursor> tc = modelCursor(d);
    tc->getText()->insertControlCharacter(Reference<css::text::XTextRange>(tc.get()),
                                          css::text::ControlCharacter::PARAGRAPH_BREAK, true);
    tc->collapseToEnd();
    d.cursor->gotoRange(tc->getEnd(), false);
  });
}

void WordSelection::Delete() const {
  onDoc("Delete", doc_, [&](DocImpl& d) {
    moved(d);
    Reference<css::text::XTextCursor> tc = modelCursor(d);
    // With nothing selected, the character to the right goes, as with the Delete key. At the end
    // of the text the cursor cannot extend, and replacing an empty range changes nothing.
    if (tc->isCollapsed()) tc->goRight(1, true);
    tc->setString(OUString());
    d.cursor->gotoRange(tc->getStart(), false);
  });
}

void WordSelection::Copy() const {
  onDoc("Copy", doc_, [&](DocImpl& d) {
    Reference<css::datatransfer::XTransferableSupplier> ts(d.controller, UNO_QUERY_THROW);
    Clipboard& clip = Session::get().clipboard();
    clip.data = ts->getTransferable();
    // Both fields must be reset on each copy, or Paste would treat this content as a sheet's table
    // or write the cells of an earlier copy.
    clip.fromSheet = false;
    clip.cells.clear();
    // Cells remembered by MoveRight are kept as plain strings, one per column: columns 2 to 4 give
    // three. A column without a cell adds an empty string so that the later ones keep their place.
    if (d.cellTable.is())
      for (int c = d.cellCol1; c <= d.cellCol2; ++c) {
        Reference<css::text::XText> t = cellText(d.cellTable, d.cellRow, c);
        clip.cells.push_back(t.is() ? t->getString() : OUString());
      }
  });
}

void WordSelection::Paste() const {
  onDoc("Paste", doc_, [&](DocImpl& d) {
    auto& clip = Session::get().clipboard().data;
    // Checked before moved(), so a failed paste leaves a remembered table or cells in place.
    if (!clip.is()) throw OfficeError("Paste: the clipboard is empty");
    moved(d);
    // Copied cells of a table row go into the cells from the cursor's on.
    const auto& cells = Session::get().clipboard().cells;
    Reference<css::text::XTextTable> table;
    int row = 0, col = 0;
    if (!cells.empty() && cellAtCursor(d, table, row, col)) {
      int columns = table->getColumns()->getCount();
      // Writing stops at the table's last column. With the cursor in column 4 of 5 and three cells
      // copied, the first two go to columns 4 and 5 and the third is dropped.
      for (size_t i = 0; i < cells.size() && col + static_cast<int>(i) <= columns; ++i) {
        Reference<css::text::XText> t = cellText(table, row, col + static_cast<int>(i));
        if (t.is()) t->setString(cells[i]);
      }
      // The cursor stays at the start of the first cell written.
      d.cursor->gotoRange(cellText(table, row, col)->getStart(), false);
      return;
    }
    bool fromSheet = Session::get().clipboard().fromSheet;
    // Has to be asked before inserting, since the paste splits the paragraph and moves the cursor.
    const bool atParagraphStart = fromSheet && cursorAtParagraph(d, true);
    Reference<css::datatransfer::XTransferableSupplier> ts(d.controller, UNO_QUERY_THROW);
    // A sheet's table is laid out when a later call needs it: the font and
    // the width that callers set on it next then cost no layout of their own.
    if (fromSheet) holdLayout(d);
    ts->insertTransferable(clip);
    if (fromSheet) {
      // The order matters: the paste has to have made the document modified before holdModified
      // can hold that state. The layout stays held when this returns, until the next call made
      // through onDoc.
      dropParagraphsAroundPastedTable(d, atParagraphStart);
      holdModified(d);
    }
  });
}

void WordSelection::HomeKey(int unit, int extend) const {
  onDoc("HomeKey", doc_, [&](DocImpl& d) {
    moved(d);
    // Any unit other than kWdStory moves within the line. Lines exist only in the view's layout,
    // so this cannot run while a layout is held.
    if (unit == kWdStory)
      d.cursor->gotoStart(extend == kWdExtend);
    else
      Reference<css::view::XLineCursor>(d.cursor, UNO_QUERY_THROW)->gotoStartOfLine(extend == kWdExtend);
  });
}

void WordSelection::EndKey(int unit, int extend) const {
  onDoc("EndKey", doc_, [&](DocImpl& d) {
    moved(d);
    if (unit == kWdStory)
      d.cursor->gotoEnd(extend == kWdExtend);
    else
      Reference<css::view::XLineCursor>(d.cursor, UNO_QUERY_THROW)->gotoEndOfLine(extend == kWdExtend);
  });
}

// A selected table is left from its first cell upwards and from its last
// cell downwards.
static void fromSelectedTable(DocImpl& d, bool up, bool extend) {
  // Has to run before moved(), which clears the table read here. When extending, the cursor stays
  // put, because jumping into a cell would lose the selection's anchor.
  if (!d.selectedTable.is() || extend) return;
  Sequence<OUString> names = d.selectedTable->getCellNames();
  if (names.getLength() == 0) return;
  Reference<css::text::XText> cell(d.selectedTable->getCellByName(up ? names[0] : names[names.getLength() - 1]),
                                   UNO_QUERY_THROW);
  d.cursor->gotoRange(up ? cell->getStart() : cell->getEnd(), false);
}

// Moving without extending, a selection is left from its first line
// upwards and from its last line downwards.
void WordSelection::MoveUp(int unit, int count, int extend) const {
  onDoc("MoveUp", doc_, [&](DocImpl& d) {
    fromSelectedTable(d, true, extend == kWdExtend);
    moved(d);
    if (extend != kWdExtend) d.cursor->collapseToStart();
    // A screen is counted as kLinesPerScreen lines, whatever the real size of the view.
    goBy(d, true, unit == kWdScreen ? count * kLinesPerScreen : count, extend == kWdExtend);
  });
}

void WordSelection::MoveDown(int unit, int count, int extend) const {
  onDoc("MoveDown", doc_, [&](DocImpl& d) {
    fromSelectedTable(d, false, extend == kWdExtend);
    moved(d);
    if (extend != kWdExtend) d.cursor->collapseToEnd();
    goBy(d, false, unit == kWdScreen ? count * kLinesPerScreen : count, extend == kWdExtend);
  });
}

void WordSelection::MoveLeft(int /*unit*/, int count, int extend) const {
  onDocModel("MoveLeft", doc_, [&](DocImpl& d) {
    moved(d);
    // Collapsing uses up one of the moves. With text selected, a count of 1 only collapses to its
    // start, and a count of 3 collapses and then goes two characters left. The unit is ignored and
    // characters are counted.
    if (extend != kWdExtend && !d.cursor->isCollapsed()) {
      d.cursor->collapseToStart();
      --count;
    }
    if (count > 0) d.cursor->goLeft(static_cast<sal_Int16>(std::min(count, 32000)), extend == kWdExtend);
  });
}

void WordSelection::MoveRight(int /*unit*/, int count, int extend) const {
  onDoc("MoveRight", doc_, [&](DocImpl& d) {
    if (extend != kWdExtend && d.cellTable.is()) {
      // Collapsing selected cells puts the cursor in the cell after them.
      Reference<css::text::XTextTable> t = d.cellTable;
      int row = d.cellRow, col = d.cellCol2 + 1;
      // Past the last column the cursor goes on to the next row. In a table of five columns, cells
      // 2 to 3 of row 4 lead to D4, and cells 4 to 5 lead to A5.
      if (col > t->getColumns()->getCount()) ++row, col = 1;
      moved(d);
      if (row <= t->getRows()->getCount()) {
        d.cursor->gotoRange(cellText(t, row, col)->getStart(), false);
      } else {
        // Cells of the last row: the cursor stays in the row, at the end of
        // its last selected cell (a row inserted there goes above it).
        d.cursor->gotoRange(cellText(t, d.cellRow, d.cellCol2)->getEnd(), false);
      }
      // Leaving the cells counted as the first move, so one less remains.
      if (count > 1) d.cursor->goRight(static_cast<sal_Int16>(std::min(count - 1, 32000)), false);
      return;
    }
    if (extend == kWdExtend && !d.cellTable.is()) {
      // From the end of a cell's text the selection grows by whole cells of
      // the row, as in Word.
      Reference<css::text::XTextTable> t;
      Reference<css::text::XText> text;
      int row = 0, col = 0;
      // Only a selection that ends exactly at the end of the cell's text grows by cells. Anywhere
      // else in the cell, extending goes on character by character below.
      if (cellAtCursor(d, t, row, col, &text) && text.is() &&
          Reference<css::text::XTextRangeCompare>(text, UNO_QUERY_THROW)->compareRegionEnds(Reference<css::text::XTextRange>(d.cursor.get()), text->getEnd()) == 0) {
        // The cursor's own cell is the first one counted: from column 2 a count of 3 reaches 2 + 3
        // - 1 = 4, limited to the table's last column.
        int last = std::min(col + count - 1, static_cast<int>(t->getColumns()->getCount()));
        moved(d);
        // The view keeps a text selection: the cells are remembered here.
        d.cursor->gotoRange(text->getStart(), false);
        d.cursor->gotoRange(text->getEnd(), true);
        // Set after moved(), which would otherwise clear it at once. The view shows only the first
        // cell's text as selected, so Copy and the next MoveRight rely on these fields for the
        // full span.
        d.cellTable = t;
        d.cellRow = row;
        d.cellCol1 = col;
        d.cellCol2 = last;
        return;
      }
    }
    moved(d);
    if (extend != kWdExtend && !d.cursor->isCollapsed()) {
      d.cursor->collapseToEnd();
      --count;
    }
    if (count > 0) d.cursor->goRight(static_cast<sal_Int16>(std::min(count, 32000)), extend == kWdExtend);
  });
}

void WordSelection::Collapse(int direction) const {
  onDoc("Collapse", doc_, [&](DocImpl& d) {
    moved(d);
    if (direction == kWdCollapseStart)
      d.cursor->collapseToStart();
    else
      d.cursor->collapseToEnd();
  });
}

long WordSelection::Start() const {
  return onDoc("Start", doc_, [&](DocImpl& d) { return offsetOf(d, d.cursor->getStart()); });
}

long WordSelection::End() const {
  return onDoc("End", doc_, [&](DocImpl& d) { return offsetOf(d, d.cursor->getEnd()); });
}

void WordSelection::SetStart(long position) const {
  onDoc("Start", doc_, [&](DocImpl& d) {
    moved(d);
    // The end is read before the cursor moves, and -1 marks a selection that had no extent. With 5
    // to 10 selected, a start of 7 gives 7 to 10, while a start of 12 leaves an empty selection at
    // 12.
    long end = d.cursor->isCollapsed() ? -1 : offsetOf(d, d.cursor->getEnd());
    d.cursor->gotoRange(cursorAt(d, std::max(0L, position))->getStart(), false);
    if (end > position) d.cursor->gotoRange(cursorAt(d, end)->getStart(), true);
  });
}

void WordSelection::SetEnd(long position) const {
  onDoc("End", doc_, [&](DocImpl& d) {
    moved(d);
    long start = offsetOf(d, d.cursor->getStart());
    // An end at or before the start collapses the selection there: with 5 to 10 selected, an end
    // of 3 gives an empty selection at 3, and an end of 8 gives 5 to 8.
    if (position <= start) {
      d.cursor->gotoRange(cursorAt(d, std::max(0L, position))->getStart(), false);
      return;
    }
    d.cursor->gotoRange(cursorAt(d, start)->getStart(), false);
    d.cursor->gotoRange(cursorAt(d, position)->getStart(), true);
  });
}

std::string WordSelection::Text() const {
  return onDoc("Text", doc_, [&](DocImpl& d) { return fromU(modelCursor(d)->getString()); });
}

void WordSelection::InsertRows(int count) const {
  onDoc("InsertRows", doc_, [&](DocImpl& d) {
    Reference<css::beans::XPropertySet> ps(d.cursor, UNO_QUERY_THROW);
    Reference<css::text::XTextTable> t;
    ps->getPropertyValue("TextTable") >>= t;
    Reference<css::beans::XPropertySet> cell;
    ps->getPropertyValue("Cell") >>= cell;
    if (!t.is() || !cell.is()) throw OfficeError("InsertRows: the cursor is not in a table");
    OUString name;
    cell->getPropertyValue("CellName") >>= name;
    std::string n = fromU(name);
    // The column letters are skipped and the digits read as the row, so B12 gives 12. A name
    // without a row number fails below, before the document is touched.
    size_t i = 0;
    while (i < n.size() && std::isalpha(static_cast<unsigned char>(n[i]))) ++i;
    int row = 0;
    while (i < n.size() && std::isdigit(static_cast<unsigned char>(n[i]))) row = row * 10 + (n[i++] - '0');
    if (row < 1) throw OfficeError("InsertRows: cannot tell the row of cell " + n);
    moved(d);
    // The index counts from 0 and new rows go in before it. With the cursor in row 3, two rows
    // inserted at index 2 become rows 3 and 4, and the old row 3 becomes row 5. The cursor then
    // goes to A3, the first new row.
    t->getRows()->insertByIndex(row - 1, count);
    Reference<css::text::XText> first(t->getCellByName(toU("A" + std::to_string(row))), UNO_QUERY_THROW);
    d.cursor->gotoRange(first->getStart(), false);
  });
}

void WordSelection::InsertBreak(int type) const {
  onDoc("InsertBreak", doc_, [&](DocImpl& d) {
    // Has to be read before moved(), which forgets a table chosen with Select.
    Reference<css::text::XTextTable> table = tableAtCursor(d);
    moved(d);
    Reference<css::beans::XPropertySet> target;
    if (table.is()) {
      // The break goes before the table, in an empty paragraph of its own:
      // a page style or break set on the table itself does not survive the
      // Word 97-2003 format.
      Reference<css::lang::XMultiServiceFactory> f(d.doc, UNO_QUERY_THROW);
      Reference<css::text::XTextContent> para(f->createInstance("com.sun.star.text.Paragraph"), UNO_QUERY_THROW);
      Reference<css::text::XTextContent> tc(table, UNO_QUERY_THROW);
      Reference<css::text::XRelativeTextContentInsert> rel(d.doc->getText(), UNO_QUERY_THROW);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
      // Still the one call that puts a paragraph before a table.
      rel->insertTextContentBefore(para, tc);
#pragma GCC diagnostic pop
      // The cursor into that paragraph (the line above the first cell).
      Reference<css::text::XText> first(table->getCellByName("A1"), UNO_QUERY_THROW);
      d.cursor->gotoRange(first->getStart(), false);
      // Moving up by a line reaches the new paragraph only because onDoc has released any held
      // layout, so the lines above the first cell are known.
      Reference<css::view::XViewCursor>(d.cursor, UNO_QUERY_THROW)->goUp(1, false);
      target.set(d.cursor, UNO_QUERY_THROW);
    } else {
      d.cursor->collapseToStart();
      d.cursor->getText()->insertControlCharacter(Reference<css::text::XTextRange>(d.cursor.get()),
                                                  css::text::ControlCharacter::PARAGRAPH_BREAK, false);
      target.set(d.cursor, UNO_QUERY_THROW);
    }
    if (type != kWdSectionBreakNextPage) {
      // Each type other than the next-page section ends here as a plain page break, and the page
      // style stays the same on both sides of it.
      target->setPropertyValue("BreakType", Any(css::style::BreakType_PAGE_BEFORE));
      if (table.is()) {
        Reference<css::text::XText> first(table->getCellByName("A1"), UNO_QUERY_THROW);
        d.cursor->gotoRange(first->getStart(), false);
      }
      return;
    }
    // A section of its own: a new page style copied from the current one.
    Reference<css::beans::XPropertySet> current =
        pageStyleAt(d, Reference<css::beans::XPropertySet>(d.cursor, UNO_QUERY_THROW));
    Reference<css::lang::XMultiServiceFactory> f(d.doc, UNO_QUERY_THROW);
    Reference<css::beans::XPropertySet> style(f->createInstance("com.sun.star.style.PageStyle"), UNO_QUERY_THROW);
    Reference<css::style::XStyleFamiliesSupplier> fs(d.doc, UNO_QUERY_THROW);
    Reference<css::container::XNameContainer> pages(fs->getStyleFamilies()->getByName("PageStyles"), UNO_QUERY_THROW);
    OUString name;
    do {
      // The counter lives in the document, and names already taken are skipped. If the file
      // already contains Section 1 and Section 2, the first break made here uses Section 3.
      name = toU("Section " + std::to_string(++d.sectionCount));
    } while (pages->hasByName(name));
    // The style has to be in the family before PageDescName can refer to it by name below.
    pages->insertByName(name, Any(style));
    // Only the page size, orientation and margins carry over. Other settings of the current style,
    // such as headers and footers, keep the values of a new style.
    for (const char* p : {"Width", "Height", "IsLandscape", "LeftMargin", "RightMargin", "TopMargin", "BottomMargin"}) {
      OUString pn = OUString::createFromAscii(p);
      style->setPropertyValue(pn, current->getPropertyValue(pn));
    }
    // Naming a page style on a paragraph starts a new page in that style. The section can then be
    // turned through the selection's page setup without touching the pages before it.
    target->setPropertyValue("PageDescName", Any(name));
    // Back in the table, which stays where the cursor is.
    if (table.is()) {
      Reference<css::text::XText> first(table->getCellByName("A1"), UNO_QUERY_THROW);
      d.cursor->gotoRange(first->getStart(), false);
    }
  });
}

void WordSelection::AddPicture(const std::string& path) const {
  onDoc("InlineShapes.AddPicture", doc_, [&](DocImpl& d) {
    std::string p = rt::os::resolvePath(path);
    if (::access(p.c_str(), R_OK) != 0) throw OfficeError("AddPicture: no file " + path);
    Reference<css::graphic::XGraphicProvider> gp = css::graphic::GraphicProvider::create(Session::get().context());
    Reference<css::graphic::XGraphic> g = gp->queryGraphic(seqOf({prop("URL", Any(fileUrl(p)))}));
    if (!g.is()) throw OfficeError("AddPicture: not a picture " + path);
    Reference<css::beans::XPropertySet> gps(g, UNO_QUERY_THROW);
    css::awt::Size size;
    gps->getPropertyValue("Size100thMM") >>= size;
    if (size.Width <= 0 || size.Height <= 0) {
      css::awt::Size px;
      gps->getPropertyValue("SizePixel") >>= px;
      // Some pictures carry no physical size, so it is derived from the pixels at 96 per inch,
      // with 2540 hundredths of a millimetre to the inch: 192 pixels become 5080.
      size.Width = px.Width * 2540 / 96;
      size.Height = px.Height * 2540 / 96;
    }
    // Not wider than the text area of an A4 page.
    constexpr sal_Int32 kMaxWidth = 17000;
    if (size.Width > kMaxWidth) {
      // The height is scaled before the width is overwritten, as the ratio needs the old width:
      // 34000 by 10000 becomes 17000 by 5000. Working in double keeps the product from overflowing
      // 32 bits.
      size.Height = static_cast<sal_Int32>(static_cast<double>(size.Height) * kMaxWidth / size.Width);
      size.Width = kMaxWidth;
    }
    Reference<css::lang::XMultiServiceFactory> f(d.doc, UNO_QUERY_THROW);
    Reference<css::beans::XPropertySet> obj(f->createInstance("com.sun.star.text.TextGraphicObject"), UNO_QUERY_THROW);
    obj->setPropertyValue("Graphic", Any(g));
    // Anchored as a character, the picture sits in the line and flows with the text around it.
    obj->setPropertyValue("AnchorType", Any(css::text::TextContentAnchorType_AS_CHARACTER));
    obj->setPropertyValue("Size", Any(size));
    moved(d);
    d.cursor->getText()->insertTextContent(Reference<css::text::XTextRange>(d.cursor.get()),
                                           Reference<css::text::XTextContent>(obj, UNO_QUERY_THROW), true);
  });
}

void WordSelection::InsertFile(const std::string& path) const {
  onDoc("InsertFile", doc_, [&](DocImpl& d) {
    std::string p = rt::os::resolvePath(path);
    if (::access(p.c_str(), R_OK) != 0) throw OfficeError("InsertFile: no file " + path);
    moved(d);
    // The file goes in at the start of the selection, and the selected text is not replaced.
    Reference<css::text::XTextCursor> tc = d.cursor->getText()->createTextCursorByRange(d.cursor->getStart());
    Reference<css::document::XDocumentInsertable> ins(tc, UNO_QUERY_THROW);
    ins->insertDocumentFromURL(fileUrl(p), css::uno::Sequence<css::beans::PropertyValue>());
  });
}

// ---- WordDocument ----

void WordDocument::SaveAs(const std::string& path, int format) const {
  onDoc("SaveAs", impl_, [&](DocImpl& d) {
    OUString url = fileUrl(path);
    // Two open documents must not share one file, or saving one would overwrite the other. The
    // document itself is left out of the comparison, so saving it again under its own name is
    // allowed.
    for (auto& o : Session::get().documents())
      if (o.get() != &d && !o->closed && o->model->getURL() == url)
        throw OfficeError("SaveAs: the file is open in another document: " + path);
    if (lockedByAnotherOfficeProgram(path))
      throw OfficeError("SaveAs: the file is open in another office program: " + path);
    Reference<css::frame::XStorable> st(d.component, UNO_QUERY_THROW);
    // Storing this way also makes the new file the document's location, so a later Save writes
    // there. An existing file is replaced.
    st->storeAsURL(url, seqOf({prop("FilterName", Any(textFilter(path, format))), prop("Overwrite", Any(true))}));
    d.file = rt::os::resolvePath(path);
  });
}

void WordDocument::Save() const {
  onDoc("Save", impl_, [&](DocImpl& d) {
    Reference<css::frame::XStorable> st(d.component, UNO_QUERY_THROW);
    // A document made by Add has no location until SaveAs gives it one.
    if (!st->hasLocation()) throw OfficeError("Save: the document has no file yet");
    st->store();
  });
}

void WordDocument::Close(bool saveChanges) const {
  // Closing twice is harmless. guarded is called directly because onDoc would throw for a closed
  // document, and the layout is released by hand for the same reason.
  if (impl_->closed) return;
  guarded("Close", impl_->generation, [&] {
    releaseLayout(*impl_);
    closeDocument(*impl_, saveChanges);
  });
}

bool WordDocument::Saved() const {
  return onDoc("Saved", impl_, [&](DocImpl& d) {
    return !Reference<css::util::XModifiable>(d.model, UNO_QUERY_THROW)->isModified();
  });
}

void WordDocument::SetSaved(bool saved) const {
  // onDoc has ended a held paste first, so the document accepts changes to its modified state
  // again by the time it is set here.
  onDoc("Saved", impl_,
        [&](DocImpl& d) { Reference<css::util::XModifiable>(d.model, UNO_QUERY_THROW)->setModified(!saved); });
}

std::string WordDocument::Name() const {
  return onDoc("Name", impl_, [&](DocImpl& d) {
    OUString url = d.model->getURL();
    // A document that was never saved has no URL, so its title stands in for the file name.
    if (!url.isEmpty()) return fileNameOf(url);
    Reference<css::frame::XTitle> t(d.model, UNO_QUERY);
    return t.is() ? fromU(t->getTitle()) : std::string();
  });
}

std::string WordDocument::FullName() const {
  return onDoc("FullName", impl_, [&](DocImpl& d) { return urlToPath(d.model->getURL()); });
}

void WordDocument::UpdateTablesOfContents() const {
  onDoc("TablesOfContents.Update", impl_, [&](DocImpl& d) {
    Reference<css::text::XDocumentIndexesSupplier> is(d.doc, UNO_QUERY_THROW);
    Reference<css::container::XIndexAccess> ia = is->getDocumentIndexes();
    if (ia->getCount() == 0) throw OfficeError("TablesOfContents: the document has none");
    // The collection holds every index of the document, not only tables of contents, so
    // alphabetical and other indexes are refreshed as well.
    for (sal_Int32 i = 0; i < ia->getCount(); ++i)
      Reference<css::util::XRefreshable>(ia->getByIndex(i), UNO_QUERY_THROW)->refresh();
  });
}

std::string WordDocument::Content() const {
  return onDoc("Content", impl_, [&](DocImpl& d) { return fromU(d.doc->getText()->getString()); });
}

// ---- WordDocuments ----

WordDocument WordDocuments::Add(const std::string& templatePath) const {
  Session& s = Session::get();
  return guarded("Documents.Add", s.generation(), [&] {
    if (templatePath.empty()) return WordDocument(makeDoc(s.load("private:factory/swriter", false, false)));
    std::string p = rt::os::resolvePath(templatePath);
    if (::access(p.c_str(), R_OK) != 0) throw OfficeError("Documents.Add: no template " + templatePath);
    // Unlike Open, this does not record the path as the document's file: the template is only the
    // source, and the new document has yet to be saved somewhere.
    return WordDocument(makeDoc(s.load(fileUrl(p), true, false)));
  });
}

WordDocument WordDocuments::Open(const std::string& path) const {
  Session& s = Session::get();
  return guarded("Documents.Open", s.generation(), [&] {
    std::string p = Session::pathToOpen(path, "Documents.Open");
    auto opened = makeDoc(s.load(fileUrl(p), false, false));
    // Set only after makeDoc has accepted the component, so a file that is not a text document
    // leaves no entry behind.
    opened->file = p;
    return WordDocument(opened);
  });
}

int WordDocuments::Count() const { return Session::get().countOf(Role::Text); }

WordDocument WordDocuments::Item(int index) const {
  if (auto d = Session::get().itemOf(Role::Text, index)) return WordDocument(asDoc(d));
  throw OfficeError("no document " + std::to_string(index));
}

// ---- WordApplication ----

std::optional<WordApplication> WordApplication::Attach() {
  if (!attach(OfficeRole::Text)) return std::nullopt;
  return WordApplication();
}

WordDocument WordApplication::ActiveDocument() const {
  Session& s = Session::get();
  s.checkAlive(s.generation());
  auto d = s.active(Role::Text);
  if (!d) throw OfficeError("ActiveDocument: no document is open");
  return WordDocument(asDoc(d));
}

// The active document is looked up anew on each call, so the result can belong to another document
// than last time. With none open, it throws like ActiveDocument.
WordSelection WordApplication::Selection() const { return ActiveDocument().Selection(); }

}  // namespace rt::office
