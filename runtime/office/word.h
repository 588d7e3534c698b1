// The word-processor automation object model (Word-like) over the office
// server. Every member may throw OfficeError.
//
// The selection is the document's view cursor. Positions (Start, End) count
// characters from 0 at the start of the document, a paragraph end counting
// as one. A move by screens is a move by kLinesPerScreen lines, so that a run
// does not depend on the size of a window.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/office/application.h"
#include "runtime/office/server.h"

namespace rt::office {

namespace detail {
struct DocImpl;
struct TableImpl;
}  // namespace detail

// Word's constants as the programs pass them.
inline constexpr int kWdCharacter = 1;
inline constexpr int kWdLine = 5;
inline constexpr int kWdStory = 6;
inline constexpr int kWdScreen = 7;
inline constexpr int kWdMove = 0;
inline constexpr int kWdExtend = 1;
inline constexpr int kWdCollapseStart = 1;
inline constexpr int kWdCollapseEnd = 0;
inline constexpr int kWdSectionBreakNextPage = 2;
inline constexpr int kWdPageBreak = 7;
inline constexpr int kWdPortrait = 0;
inline constexpr int kWdLandscape = 1;
inline constexpr int kWdAutoFitWindow = 2;
inline constexpr int kWdFormatDocument = 0;
inline constexpr int kWdFormatRTF = 6;
inline constexpr int kWdFormatDefault = -1;

inline constexpr int kLinesPerScreen = 30;

class WordTable {
 public:
  // Selects the whole table.
  void Select() const;
  void Delete() const;
  // 2: the table takes the width between the margins.
  void AutoFitBehavior(int behavior) const;
  int RowsCount() const;
  int ColumnsCount() const;
  // The text of a cell, rows and columns from 1.
  std::string CellText(int row, int column) const;

 private:
  friend class WordTables;
  friend class WordDocument;
  explicit WordTable(std::shared_ptr<detail::TableImpl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<detail::TableImpl> impl_;
};

class WordTables {
 public:
  int Count() const;
  WordTable Item(int index) const;

 private:
  friend class WordSelection;
  friend class WordDocument;
  WordTables(std::shared_ptr<detail::DocImpl> doc, bool ofSelection) : doc_(std::move(doc)), ofSelection_(ofSelection) {}
  std::shared_ptr<detail::DocImpl> doc_;
  bool ofSelection_;
};

class WordPageSetup {
 public:
  int Orientation() const;
  void SetOrientation(int orientation) const;

 private:
  friend class WordSelection;
  friend class WordDocument;
  WordPageSetup(std::shared_ptr<detail::DocImpl> doc, bool ofSelection) : doc_(std::move(doc)), ofSelection_(ofSelection) {}
  std::shared_ptr<detail::DocImpl> doc_;
  bool ofSelection_;
};

class WordFind {
 public:
  void ClearFormatting() const;
  std::string Text() const;
  void SetText(std::string_view text) const;
  bool Forward() const;
  void SetForward(bool forward) const;
  // Searches from the selection (its start forward, its end backward) to the
  // end (start) of the document, letter case ignored; a match is selected.
  // A selection that is itself a match is passed over, so repeated calls
  // find the following (preceding) matches.
  bool Execute() const;
  // Replacement.ClearFormatting.
  void ReplacementClearFormatting() const {}

 private:
  friend class WordSelection;
  explicit WordFind(std::shared_ptr<detail::DocImpl> doc) : doc_(std::move(doc)) {}
  std::shared_ptr<detail::DocImpl> doc_;
};

class WordSelection {
 public:
  class FontRef {
   public:
    double Size() const;
    void SetSize(double points) const;
    std::string Name() const;
    void SetName(std::string_view name) const;

   private:
    friend class WordSelection;
    explicit FontRef(std::shared_ptr<detail::DocImpl> doc) : doc_(std::move(doc)) {}
    std::shared_ptr<detail::DocImpl> doc_;
  };

  WordFind Find() const { return WordFind(doc_); }
  FontRef Font() const { return FontRef(doc_); }
  WordTables Tables() const { return WordTables(doc_, true); }
  WordPageSetup PageSetup() const { return WordPageSetup(doc_, true); }

  // Replaces the selection by the text; the cursor stands after it.
  void TypeText(std::string_view text) const;
  void TypeParagraph() const;
  // Deletes the selection, or the character after the cursor.
  void Delete() const;
  void Copy() const;
  // Inserts the clipboard of this run: text copied from a document, or a
  // spreadsheet range, which arrives as a text table.
  void Paste() const;

  void HomeKey(int unit = kWdLine, int extend = kWdMove) const;
  void EndKey(int unit = kWdLine, int extend = kWdMove) const;
  // Without extending, a selection is first collapsed to its start (up) or
  // its end (down).
  void MoveUp(int unit = kWdLine, int count = 1, int extend = kWdMove) const;
  void MoveDown(int unit = kWdLine, int count = 1, int extend = kWdMove) const;
  void MoveLeft(int unit = kWdCharacter, int count = 1, int extend = kWdMove) const;
  void MoveRight(int unit = kWdCharacter, int count = 1, int extend = kWdMove) const;
  void Collapse(int direction = kWdCollapseStart) const;

  long Start() const;
  long End() const;
  void SetStart(long position) const;
  void SetEnd(long position) const;
  // The selected text (paragraph ends as "\n").
  std::string Text() const;

  // Inserts rows above the row of the cursor in a table.
  void InsertRows(int count = 1) const;
  // 2 (section, next page) or 7 (page): the text from the cursor on starts a
  // new page; a section break gives it a page setup of its own.
  void InsertBreak(int type = kWdPageBreak) const;
  // Inserts a picture file at the cursor, embedded.
  void AddPicture(const std::string& path) const;
  // Inserts the content of a document file at the cursor.
  void InsertFile(const std::string& path) const;

 private:
  friend class WordDocument;
  friend class WordApplication;
  explicit WordSelection(std::shared_ptr<detail::DocImpl> doc) : doc_(std::move(doc)) {}
  std::shared_ptr<detail::DocImpl> doc_;
};

class WordDocument {
 public:
  // 0: Word 97-2003 .doc; 6: RTF; kWdFormatDefault: by extension (.doc,
  // .rtf, .odt, .docx, .txt). Fails when another open document holds the
  // file.
  void SaveAs(const std::string& path, int format = kWdFormatDefault) const;
  void Save() const;
  void Close(bool saveChanges = false) const;
  bool Saved() const;
  void SetSaved(bool saved) const;
  std::string Name() const;
  std::string FullName() const;
  WordPageSetup PageSetup() const { return WordPageSetup(impl_, false); }
  WordTables Tables() const { return WordTables(impl_, false); }
  // TablesOfContents(1).Update: updates every index of the document;
  // OfficeError when it has none.
  void UpdateTablesOfContents() const;
  WordSelection Selection() const { return WordSelection(impl_); }
  // The whole text (paragraph ends as "\n").
  std::string Content() const;

 private:
  friend class WordDocuments;
  friend class WordApplication;
  explicit WordDocument(std::shared_ptr<detail::DocImpl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<detail::DocImpl> impl_;
};

class WordDocuments {
 public:
  // A new untitled document from a template (.dot, .doc, .rtf ...), or an
  // empty one when the path is empty.
  WordDocument Add(const std::string& templatePath = {}) const;
  WordDocument Open(const std::string& path) const;
  int Count() const;
  WordDocument Item(int index) const;
  WordDocument operator()(int index) const { return Item(index); }

 private:
  friend class WordApplication;
  WordDocuments() = default;
};

class WordApplication : public OfficeApplication {
 public:
  static std::optional<WordApplication> Attach();

  WordDocuments Documents() const { return WordDocuments(); }
  // The document added, opened or used last that is still open.
  WordDocument ActiveDocument() const;
  // The selection of the active document.
  WordSelection Selection() const;

 private:
  WordApplication() : OfficeApplication(OfficeRole::Text) {}
};

}  // namespace rt::office
