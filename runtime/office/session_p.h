// Inside the office layer: the connection to the server, the call gate and
// the state behind the public handles. Only runtime/office includes this.
#pragma once

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/datatransfer/XTransferable.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/XCellRangeMovement.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/XSearchDescriptor.hpp>
#include <com/sun/star/uno/Sequence.hxx>
#include <rtl/ustring.hxx>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/office/application.h"
#include "runtime/office/server.h"

namespace rt::office::detail {

namespace css = ::com::sun::star;
using css::uno::Reference;
using ::rtl::OUString;
using ::rtl::OString;

OUString toU(std::string_view s);
std::string fromU(const OUString& s);
// A program path ("db\Tables\t4_.xls") as a file URL; relative paths resolve
// against the current folder.
OUString fileUrl(const std::string& path);
std::string urlToPath(const OUString& url);
css::beans::PropertyValue prop(const char* name, const css::uno::Any& value);
// Whether an office program other than this run's server has the file open.
bool lockedByAnotherOfficeProgram(const std::string& path);

template <class T>
css::uno::Sequence<T> seqOf(std::initializer_list<T> items) {
  css::uno::Sequence<T> s(static_cast<sal_Int32>(items.size()));
  T* p = s.getArray();
  for (const T& i : items) *p++ = i;
  return s;
}

using Role = OfficeRole;

struct DocBase {
  Role role;
  uint64_t generation = 0;
  Reference<css::lang::XComponent> component;
  Reference<css::frame::XModel> model;
  Reference<css::frame::XController> controller;
  bool closed = false;
  // The file the document was opened from or saved to last (its server
  // keeps a lock file beside it).
  std::string file;
  // A text document records no undo steps while its application is hidden
  // (Session::applyView).
  bool undoLocked = false;
};

// Closes a document (saved first when `save` and it has a file) and
// forgets it.
void closeDocument(DocBase& d, bool save);

struct BookImpl : DocBase {
  Reference<css::sheet::XSpreadsheetDocument> doc;
  // Counts changes of the sheet list (sheet indexes cached below).
  uint64_t structure = 1;
  // Its macros may run: a workbook made from a template of the program
  // folder.
  bool macrosAllowed = false;
  // Its list of sheets, asked for once.
  Reference<css::container::XIndexAccess> sheetsByIndex;
  Reference<css::container::XNameAccess> sheetsByName;
  // Sheets (by index, from 0) made visible or hidden through this layer
  // since the sheet list last changed (structure).
  std::vector<std::pair<sal_Int16, bool>> visibilitySet;
  uint64_t visibilityStructure = 0;
};

// A sheet with the interfaces the band loop needs, asked for once.
struct SheetImpl {
  std::shared_ptr<BookImpl> book;
  Reference<css::sheet::XSpreadsheet> sheet;
  Reference<css::table::XTableRows> rows;
  Reference<css::sheet::XCellRangeMovement> movement;
  int maxColumns = 0;
  sal_Int16 index = -1;
  uint64_t indexStructure = 0;
};

struct DocImpl : DocBase {
  Reference<css::text::XTextDocument> doc;
  Reference<css::text::XTextViewCursor> cursor;
  // The search of the selection's Find.
  std::string findText;
  bool findForward = true;
  Reference<css::util::XSearchDescriptor> desc;
  std::string descText;
  bool descForward = true;
  // The table that WordTable::Select selected, until the cursor moves.
  Reference<css::text::XTextTable> selectedTable;
  // Cells of one row selected by extending to the right, until the cursor
  // moves: row, first and last column from 1.
  Reference<css::text::XTextTable> cellTable;
  int cellRow = 0, cellCol1 = 0, cellCol2 = 0;
  int sectionCount = 0;
  // The controllers are locked since a sheet range was pasted: the server
  // lays the table out once, when a call first needs the layout, instead of
  // after the paste and after each change of its cells' font or its width.
  bool layoutHeld = false;
  // Held with the layout once the paste has made the document modified:
  // its changes no longer set the modified state (already set), so a font
  // over the table's cells is not a notice of a changed document per cell.
  bool modifiedHeld = false;
};

struct TableImpl {
  std::shared_ptr<DocImpl> doc;
  Reference<css::text::XTextTable> table;
};

// One queued cell put.
struct PendingPut {
  std::shared_ptr<SheetImpl> sheet;
  int row = 0;  // 0-based
  int col = 0;
  enum Kind { Number, Text, Formula } kind = Number;
  double number = 0;
  OUString text;
};

// The clipboard of this run.
struct Clipboard {
  Reference<css::datatransfer::XTransferable> data;
  bool fromSheet = false;
  // Texts of table cells copied from a row of a document's table.
  std::vector<OUString> cells;
};

struct AppState {
  bool attached = false;  // from Attach to Quit
  bool visible = false;
  bool screenUpdating = true;
  bool displayAlerts = true;
};

class Session {
 public:
  static Session& get();

  // Starts the server when none is up; false when not available.
  bool ensureStarted();
  bool running() const;
  uint64_t generation() const { return generation_; }
  long pid() const;
  const std::string& lastStartError() const { return startError_; }
  const std::string& profileDir() const { return profileDir_; }
  void shutdown(bool atExit);

  const Reference<css::uno::XComponentContext>& context() const { return ctx_; }
  const Reference<css::frame::XDesktop2>& desktop() const { return desktop_; }

  // Call gate: every member that talks to the server runs through here.
  void enter();   // arms the watchdog
  void leave();   // disarms
  [[noreturn]] void fail(const char* what, const OUString& message, bool disposed);
  void checkAlive(uint64_t generation) const;

  void queuePut(PendingPut put);
  void flushPuts();

  std::vector<std::shared_ptr<DocBase>>& documents() { return docs_; }
  void addDocument(const std::shared_ptr<DocBase>& doc);
  void removeDocument(const DocBase* doc);
  std::shared_ptr<DocBase> active(Role role) const;
  void setActive(const std::shared_ptr<DocBase>& doc);
  // The open documents of one role: their count, and the index-th (from 1),
  // nullptr when there is none such.
  int countOf(Role role);
  std::shared_ptr<DocBase> itemOf(Role role, int index);
  // The resolved path of a file to open; throws when it cannot be read. A
  // stale lock file beside it goes.
  static std::string pathToOpen(const std::string& path, const char* what);
  // Loads a document (hidden, shown when the role's application is visible).
  Reference<css::lang::XComponent> load(const OUString& url, bool asTemplate, bool allowMacros);
  void applyView(DocBase& doc);

  AppState& app(Role role) { return role == Role::Sheet ? sheetApp_ : textApp_; }
  Clipboard& clipboard() { return clipboard_; }

 private:
  Session() = default;
  bool start();
  void killServer();
  bool processAlive();
  void markDead();
  void watchdog();

  Reference<css::uno::XComponentContext> localCtx_;
  Reference<css::uno::XComponentContext> ctx_;
  Reference<css::frame::XDesktop2> desktop_;
  Reference<css::lang::XComponent> bridge_;
  uint64_t generation_ = 0;
  bool up_ = false;
  long pid_ = 0;
  std::string profileDir_;
  std::string pipeName_;
  std::string startError_;
  std::vector<std::shared_ptr<DocBase>> docs_;
  std::weak_ptr<DocBase> activeSheet_, activeText_;
  std::vector<PendingPut> puts_;
  AppState sheetApp_, textApp_;
  Clipboard clipboard_;
  int depth_ = 0;
  bool atexitRegistered_ = false;
};

// Runs f inside the call gate; UNO exceptions become OfficeError.
template <class F>
auto guarded(const char* what, uint64_t generation, F&& f) -> decltype(f()) {
  Session& s = Session::get();
  s.checkAlive(generation);
  s.enter();
  struct Leave {
    Session& s;
    ~Leave() { s.leave(); }
  } leave{s};
  try {
    s.flushPuts();
    return f();
  } catch (const css::lang::DisposedException& e) {
    s.fail(what, e.Message, true);
  } catch (const css::uno::Exception& e) {
    s.fail(what, e.Message, false);
  }
}

}  // namespace rt::office::detail
