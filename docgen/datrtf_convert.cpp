// The conversion of the table workbooks (<db>\Tables\*.xls) and of the
// pictures (<db>\FILES) into the fragments of TABLES\RTF, over the office
// server: a workbook's output sheet is pasted into a new text document, which
// is saved as RTF and rewritten against the document's template
// (datrtf_fragment.h). The documents of a pass have no window. A pass
// closes what it opened and, of the rest of the server, only documents
// without unsaved changes (the finished tables a run leaves open); the
// server ends only when nothing is left in it. Every server call returns
// when it is done, so there is no waiting after a document is closed;
// TData.Delay stays the pause the user set after each file.
#include <cmath>
#include <fstream>

#include "common/fileops.h"
#include "common/storedtext.h"
#include "docgen/datrtf.h"
#include "docgen/datrtf_fragment.h"
#include "runtime/os/files.h"
#include "runtime/os/process.h"
#include "runtime/paths/paths.h"
#include "runtime/text/codepage.h"
#include "runtime/text/strings.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/forms.h"
#include "runtime/ui/progress.h"

namespace docgen {

using rt::data::Query;
using namespace rt::office;

namespace {

// Messages are handled on both sides of the pause, because the sleep itself handles none: input
// that queued up meanwhile is taken before the next table starts.
void messagesAndPause(int ms) {
  rt::ui::ProcessMessages();
  if (ms > 0) rt::os::pause(ms);
  rt::ui::ProcessMessages();
}

// A file that cannot be opened gives an empty string and no exception. The fragment rewriters
// answer empty text with an empty result, and their callers then write nothing.
std::string readFile(const std::string& spelled) {
  std::ifstream in(rt::os::resolvePath(spelled), std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return s;
}

void writeFile(const std::string& spelled, const std::string& bytes) {
  std::ofstream out(rt::os::resolvePath(spelled), std::ios::binary | std::ios::trunc);
  out << bytes;
  // The explicit flush brings a failed write to light here, as an exception; left to the stream's
  // destructor it would pass unnoticed.
  if (!out.flush()) throw OfficeError("cannot write " + spelled);
}

// The font and colour tables of the document's template, which the
// fragments are written against.
RtfTables templateTables(const std::string& templatePath) {
  std::string head = readFile(templatePath);
  // The font and colour tables stand in the RTF header, ahead of the body, so the search is held
  // to the first 65536 bytes and a large template costs no more than a small one.
  if (head.size() > 65536) head.resize(65536);
  return ReadRtfTables(head);
}

// The table number of a workbook's caption: t9_1(12) gives 9.1, t10_1 10.1,
// t8_11 8.1.
std::string captionNumber(const std::string& name) {
  // Drops the leading letter, turns underscores into dots and keeps one character after the first
  // dot. t13_2(5) becomes 13.2(5) and then 13.2; t12_T gives 12.T. The name must not be empty,
  // since substr(1) would throw.
  std::string n = name.substr(1);
  for (char& c : n)
    if (c == '_') c = '.';
  const std::size_t dot = n.find('.');
  return dot == std::string::npos ? n : n.substr(0, dot + 2);
}

}  // namespace

// --- the servers -----------------------------------------------------------------------

bool TDataRtf::StartWord(bool /*visible*/) {
  Word = WordApplication::Attach();
  if (!Word) {
    rt::ui::MessageBox("Встановіть MS Office", "Помилка", rt::ui::MB_OK | rt::ui::MB_ICONERROR);
    return false;
  }
  return true;
}

// Leaves Excel empty on failure, which ConvertTable checks before it opens a workbook.
bool TDataRtf::StartExcel(bool /*visible*/) {
  Excel = ExcelApplication::Attach();
  if (!Excel) {
    rt::ui::MessageBox("Встановіть MS Office", "Помилка", rt::ui::MB_OK | rt::ui::MB_ICONERROR);
    return false;
  }
  // These settings are a convenience: a server that refuses one still counts as started, and the
  // settings after the refused one are skipped.
  try {
    Excel->SetVisible(false);
    Excel->SetScreenUpdating(false);
    Excel->SetDisplayAlerts(false);
  } catch (const OfficeError&) {
  }
  return true;
}

namespace {

// The server ends once it holds no document of either kind.
void endServerWhenEmpty() {
  if (!serverRunning()) return;
  try {
    auto word = WordApplication::Attach();
    auto excel = ExcelApplication::Attach();
    // One server holds both kinds of document, and either release can lead here, so both counts
    // must be zero; otherwise ending it would take the other kind's open documents with it.
    if (word && excel && word->Documents().Count() == 0 && excel->Workbooks().Count() == 0) shutdownServer();
  } catch (const OfficeError&) {
  }
}

}  // namespace

// The order matters: the current document is closed without saving, then the other documents
// without changes, and Word is reset last because both the sweep and the end of the server test
// it. Each step swallows its own OfficeError, so a failed close does not stop the steps after it.
void TDataRtf::ReleaseWord(bool quit) {
  try {
    if (Doc) Doc->Close(false);
  } catch (const OfficeError&) {
  }
  // Dropped even when the close failed, so a later release does not try the same document again.
  Doc.reset();
  try {
    ReleaseWordDocuments();
  } catch (const OfficeError&) {
  }
  if (quit && Word) endServerWhenEmpty();
  Word.reset();
}

// Mirrors ReleaseWord for workbooks. Where both are called in turn, the first leaves the server
// running while the other kind still has something open, and the second can then end it.
void TDataRtf::ReleaseExcel(bool quit) {
  try {
    if (Workbook) Workbook->Close(false);
  } catch (const OfficeError&) {
  }
  Workbook.reset();
  try {
    ReleaseWorkbooks();
  } catch (const OfficeError&) {
  }
  if (quit && Excel) endServerWhenEmpty();
  Excel.reset();
}

// --- tables ------------------------------------------------------------------------------

bool TDataRtf::ConvertTable(const std::string& name, bool title) {
  // Once the flag is set, each remaining table of the pass returns here at once, so the pass runs
  // out quickly without touching the servers.
  if (Generator.Closing && *Generator.Closing) return false;
  const std::string fragment = RtfFolder + name + ".rtf";
  // ConvertMode holds the answer to the question in TableStageBases, and 7 is the Windows value of
  // IDNO: convert just what has no fragment yet. An existing fragment counts as success but does
  // not set ConvertedAny.
  if (ConvertMode == 7 && common::FileExists(fragment)) {
    ConvertLog.push_back("файл вже існує: " + fragment);
    return true;
  }
  try {
    const std::string xls = Generator.DBPath + "\\TABLES\\" + name + ".xls";
    // A missing workbook is logged and counted but returns true, so by itself it does not make the
    // pass fail.
    if (!common::FileExists(xls)) {
      ConvertLog.push_back("ФАЙЛ НЕ ЗНАЙДЕНО: " + xls);
      NotFoundCount += 1;
      return true;
    }
    // Either one is empty after a restart that failed further down; the tables that follow then
    // fail here one by one.
    if (!Excel || !Word) return false;
    Workbook = Excel->Workbooks().Add(xls);
    // The caption cell of the sheet that is copied gets the sentinel letter.
    if (name.find('_') != std::string::npos) {
      // For t9_1(12) the cell searched for reads "Таблиця 9.1". A caption that is not found, or a
      // cell that cannot be set, leaves the sheet as it is and the conversion goes on. The
      // workbook is later closed without saving, so the letter goes no further than the copy.
      try {
        if (auto cell = Workbook->WorkSheets(2).Cells().Find("Таблиця " + captionNumber(name))) cell->SetValue("Ъ");
      } catch (const OfficeError&) {
      }
    }
    // The copy goes through the clipboard, so the workbook stays open until the paste below is
    // done.
    Workbook->WorkSheets(2).Cells().Copy();
    Doc = Word->Documents().Add();
    WordSelection selection = Doc->Selection();
    selection.Paste();
    // After the paste the cursor stands below the table. One line up puts it inside, so that
    // Tables().Item(1) of the selection finds the table.
    selection.MoveUp(kWdLine, 1, kWdMove);
    // The title page keeps the fonts of its sheet; the other tables are set to Arial 8 throughout.
    if (!title) {
      selection.Tables().Item(1).Select();
      selection.Font().SetSize(8);
      selection.Font().SetName("Arial");
    }
    selection.Tables().Item(1).AutoFitBehavior(kWdAutoFitWindow);
    // Ends the copy mode, which has to wait until the paste has used the copied range.
    Excel->SetCutCopyMode(false);
    // Marked as unchanged before the close: if the close fails, ReleaseWorkbooks, which passes
    // over workbooks with changes, can still close it later. The document below is marked for the
    // same reason.
    Workbook->SetSaved(true);
    Workbook->Close(false);
    Workbook.reset();
    Doc->SetSaved(true);
    Doc->SaveAs(fragment, kWdFormatRTF);
    Doc->SetSaved(true);
    // Closed before the fragment is read back, because the same file is then rewritten in place
    // and the server must have let go of it.
    Doc->Close(false);
    Doc.reset();
    const std::string rewritten = RewriteTableFragment(readFile(fragment), templateTables(TemplatePath));
    // An empty result means no table was found in the text; the file then stays as the server
    // saved it.
    if (!rewritten.empty()) writeFile(fragment, rewritten);
    ReleaseWordDocuments();
    ReleaseWorkbooks();
  } catch (const std::exception&) {
    try {
      if (Workbook) Workbook->Close(false);
      if (Doc) Doc->Close(false);
    } catch (const OfficeError&) {
    }
    // Both handles are dropped whichever close failed, so the next table does not meet a leftover
    // of this one.
    Workbook.reset();
    Doc.reset();
    return false;
  }
  messagesAndPause(Generator.Delay);
  if (common::FileExists(fragment)) {
    ConvertLog.push_back("файл сконвертовано: " + fragment);
    ConvertedAny = true;
  } else {
    ConvertLog.push_back("ФАЙЛ НЕ СКОНВЕРТОВАНО: " + fragment);
    NotConvertedCount += 1;
  }
  // Restarts the servers after every Pack tables to keep a long run from piling up in them.
  // PackCounter starts at 1, so with Pack = 20 the first restart follows the 20th table that gets
  // this far; tables that returned earlier are not counted. Testing Pack first also avoids a
  // division by zero.
  if (Generator.Pack > 0 && PackCounter % Generator.Pack == 0) {
    ReleaseWord(true);
    ReleaseExcel(true);
    if (!StartExcel(false) || !StartWord(true)) return false;
    if (AfterRestart) AfterRestart();
  }
  PackCounter += 1;
  return true;
}

void TDataRtf::ReleaseWordDocuments() {
  if (!Word) return;
  // Counts down because each close shortens the collection: closing number 3 of 3 leaves 1 and 2
  // in place, while closing number 1 first would move 2 into its position and skip it. Documents
  // with unsaved changes stay open.
  for (int i = Word->Documents().Count(); i >= 1; --i) {
    WordDocument d = Word->Documents().Item(i);
    if (d.Saved()) d.Close(false);
  }
}

void TDataRtf::ReleaseWorkbooks() {
  if (!Excel) return;
  for (int i = Excel->Workbooks().Count(); i >= 1; --i) {
    // The type is spelled out in full because the member Workbook hides its name here.
    rt::office::Workbook w = Excel->Workbooks().Item(i);
    if (w.Saved()) w.Close(false);
  }
}

bool TDataRtf::ConvertTables() {
  bool ok = true;
  if (!StartExcel(false) || !StartWord(true)) return false;
  struct Entry {
    // Null leaves the label and the progress bar as the row before set them; position is then
    // unused.
    const char* label;
    int position;
    const char* name;
    // False for tables whose failure does not make the pass fail.
    bool counts;
    bool permit;   // also in the permit's list
    bool tnOnly;   // only with TNMode > 0
  };
  static const Entry kList[] = {
      {"Титульна сторінка", 2, "title", true, false, false},
      {"Таблиця 2.1", 5, "t2_1", true, false, false},
      {"Таблиця 4.1", 10, "t4_1", true, false, false},
      {"Таблиця 4.2", 15, "t4_2", true, false, false},
      {"Таблиця 5.1", 20, "t5_1", true, false, false},
      {"Таблиця 5.2", 25, "t5_2", true, false, false},
      {"Таблиця 5.3", 30, "t5_3", true, false, false},
      {"Таблиця 6.1", 35, "t6_1", true, false, false},
      {"Таблиця 6.2", 40, "t6_2", true, false, false},
      {"Таблиця 6.3", 45, "t6_3", true, false, false},
      {"Таблиця 6.4", 50, "t6_4", true, false, false},
      {"Таблиця 6.5", 55, "t6_5", true, false, false},
      {"Таблиця 6.6", 60, "t6_6", true, false, false},
      {"Таблиця 8.1", 65, "t8_1", true, false, false},
      {nullptr, -1, "t8_11", false, false, true},
      {"Таблиця 11.1", 70, "t11_1", true, false, false},
      {"Таблиця 13.1", 75, "t13_1", true, false, false},
      {"Таблиця 7.1", 80, "t7_1", true, true, false},
      {"Таблиця 10.1", 85, "t10_1", true, true, false},
      {"Таблиця 10.2", 90, "t10_2", true, true, false},
      {"Таблиця 12.1", 95, "t12_1", true, true, false},
      {"Таблиця 12.1(ТН)", 95, "t12_T", false, true, true},
  };
  if (Generator.Progress) Generator.Progress->SetSubInfo("Конвертація таблиць");
  PackCounter = 1;
  for (const Entry& e : kList) {
    // Kind 0 takes the whole list, the other kinds just the rows marked permit, from 7.1 on.
    if (DocKind != 0 && !e.permit) continue;
    if (e.tnOnly && Generator.TNMode <= 0) continue;
    if (e.label) {
      SubSubLabel(e.label);
      SetProgress(e.position);
    }
    rt::ui::ProcessMessages();
    // ConvertTable has to stand first in the condition: with counts in front, the rows that do not
    // count would not be converted at all.
    if (!ConvertTable(e.name, std::string_view(e.name) == "title") && e.counts) ok = false;
  }

  SetProgress(0);
  {
    const ClosedAtEnd closer(QueryIst);
    Reopen(QueryIst);
    auto convert = [&](const std::string& name) {
      if (!ConvertTable(name, false)) ok = false;
    };
    // The two literals look alike but are different letters, the Cyrillic О and the Latin O, so a
    // source stored with either belongs to table 9.1. The next filter is the exact opposite and
    // takes the other values for 9.2.
    EachSource(QueryIst, "BASE_IST = 'О' OR BASE_IST = 'O'", "Таблиця 9.1 - джерело № ", "t9_1", convert);
    EachSource(QueryIst, "BASE_IST <> 'О' AND BASE_IST <> 'O'", "Таблиця 9.2 - джерело № ", "t9_2", convert);
    if (Generator.TNMode > 0) {
      const ClosedAtEnd tnCloser(QueryIstNAll);
      Reopen(QueryIstNAll);
      // With no records the loop body does not run, so the division by count is not reached.
      // Record 3 of 8 gives 37.5, rounded to 38.
      const int count = QueryIstNAll.RecordCount();
      for (; !QueryIstNAll.Eof(); QueryIstNAll.Next()) {
        const std::string source = QueryIstNAll.FieldByName("ISTOCHN").AsString();
        const std::string release = QueryIstNAll.FieldByName("CODE_PUS").AsString();
        SubSubLabel("Таблиця 9.X(ТН) - джерело № " + source + ", дж.вид. № " + release);
        SetProgress(static_cast<int>(std::lround(static_cast<double>(QueryIstNAll.RecNo()) / count * 100)));
        // The result is ignored on purpose of the same rule as counts = false above: these tables
        // do not make the pass fail. Source 12 with release 3 gives the name t9_T(12.3).
        ConvertTable("t9_T(" + source + "." + release + ")", false);
      }
    }
  }

  if (DocKind == 0) {
    SetProgress(0);
    const ClosedAtEnd closer(QueryPro);
    Reopen(QueryPro);
    const int count = QueryPro.RecordCount();
    for (; !QueryPro.Eof(); QueryPro.Next()) {
      const std::string code = QueryPro.FieldByName("TCODE").AsString();
      SubSubLabel("Таблиця 13.2 - виробництво " + code);
      SetProgress(static_cast<int>(std::lround(static_cast<double>(QueryPro.RecNo()) / count * 100)));
      if (!ConvertTable("t13_2(" + code + ")", false)) ok = false;
    }
  }

  SubSubLabel("");
  SetProgress(100);
  ReleaseWord(true);
  ReleaseExcel(true);
  if (Generator.Progress) Generator.Progress->SetSubInfo("");
  return ok;
}

// --- pictures ----------------------------------------------------------------------------

bool TDataRtf::ConvertPicture(const std::string& fileName) {
  // Only a plain name of the FILES folder: a separator or ".." counts as a
  // missing picture, so nothing is read or written elsewhere.
  if (fileName.empty() || fileName.find('/') != std::string::npos || fileName.find('\\') != std::string::npos ||
      fileName.find("..") != std::string::npos)
    return true;
  const std::string path = Generator.DBPath + "\\FILES\\" + fileName;
  // A picture named in the database but absent from the folder is no error; the document simply
  // gets no fragment for it.
  if (!common::FileExists(path)) return true;
  const std::size_t dot = fileName.find('.');
  // The fragment is named after the part before the first dot: plan.v2.jpg gives plan.rtf.
  const std::string fragment = RtfFolder + (dot == std::string::npos ? fileName : fileName.substr(0, dot)) + ".rtf";
  try {
    if (!Word) return false;
    Doc = Word->Documents().Add();
    Doc->Selection().AddPicture(path);
    Doc->SaveAs(fragment, kWdFormatRTF);
    Doc->SetSaved(true);
    Doc->Close(false);
    Doc.reset();
    const std::string rewritten = RewritePictureFragment(readFile(fragment), templateTables(TemplatePath));
    if (!rewritten.empty()) writeFile(fragment, rewritten);
  } catch (const std::exception&) {
    try {
      if (Doc) Doc->Close(false);
    } catch (const OfficeError&) {
    }
    Doc.reset();
    return false;
  }
  return true;
}

bool TDataRtf::ConvertPictures() {
  // Pictures belong to document kind 0, so for the others there is nothing to do and that is a
  // success.
  if (DocKind != 0) return true;
  if (!StartWord(true)) return false;
  bool ok = true;
  if (Generator.Progress) Generator.Progress->SetSubInfo("Конвертація рисунків");
  {
    const ClosedAtEnd closer(QueryFiles);
    Reopen(QueryFiles);
    SubSubLabel("Генеральний план");
    SetProgress(30);
    // Without a record the field is not read. An empty name is harmless, since ConvertPicture
    // accepts it and returns true.
    if (!QueryFiles.Eof() && !ConvertPicture(common::DecodeStoredText(QueryFiles.FieldByName("GENPLAN").AsString())))
      ok = false;
    SubSubLabel("Ситуаційна карта-схема");
    SetProgress(60);
    if (!QueryFiles.Eof() && !ConvertPicture(common::DecodeStoredText(QueryFiles.FieldByName("KARTA").AsString())))
      ok = false;
  }
  {
    const ClosedAtEnd closer(QueryInd);
    Reopen(QueryInd);
    SubSubLabel("Іллюстрації для галузей");
    const int count = QueryInd.RecordCount();
    for (; !QueryInd.Eof(); QueryInd.Next()) {
      // The branch pictures share the stretch from 60 to 90: record 1 of 2 gives 15 + 60 = 75.
      SetProgress(static_cast<int>(std::lround(static_cast<double>(QueryInd.RecNo()) / count * 30)) + 60);
      if (!ConvertPicture(common::DecodeStoredText(QueryInd.FieldByName("ILLFILE").AsString()))) ok = false;
    }
  }
  SubSubLabel("");
  SetProgress(100);
  ReleaseWord(true);
  if (Generator.Progress) Generator.Progress->SetSubInfo("");
  return ok;
}

// Replaces the previous log. The lines are gathered as UTF-8 and converted to code page 1251 in
// one go; binary mode keeps the "\r\n" from being expanded again. ConvertLog itself is left alone,
// so the callers clear it.
void TDataRtf::SaveConvertLog() const {
  std::string text;
  for (const std::string& line : ConvertLog) text += line + "\r\n";
  const std::string path = rt::os::programFolder() + "convert.log";
  std::ofstream out(rt::os::resolvePath(path), std::ios::binary | std::ios::trunc);
  out << rt::text::fromUtf8(text, rt::text::CodePage::CP1251);
}

// --- the result -------------------------------------------------------------------------

std::string TDataRtf::DocPathOf(const std::string& rtfPath) {
  // The ending is compared without regard to case: bases3.RTF gives bases3.doc. A path without it,
  // or shorter than four characters, just gets ".doc" appended.
  const std::size_t dot = rtfPath.size() >= 4 ? rtfPath.size() - 4 : std::string::npos;
  if (dot == std::string::npos || rt::text::toLower(rtfPath.substr(dot)) != ".rtf") return rtfPath + ".doc";
  return rtfPath.substr(0, dot) + ".doc";
}

void TDataRtf::OpenResult(bool updateContents, const std::string& formatQuestion) {
  if (!StartWord(true)) return;
  try {
    Doc = Word->Documents().Open(OutPath);
    if (updateContents) {
      try {
        // A contents table that cannot be updated does not keep the document from being opened.
        Doc->UpdateTablesOfContents();
      } catch (const OfficeError&) {
      }
    }
    if (rt::ui::MessageBox(formatQuestion, "Змінити формат?", rt::ui::MB_YESNO | rt::ui::MB_ICONQUESTION) ==
        rt::ui::IDYES) {
      const std::string doc = DocPathOf(OutPath);
      try {
        Doc->SaveAs(doc, kWdFormatDocument);
        // The RTF is deleted only once the DOC is there on disk, so a save that failed leaves the
        // user the original.
        if (common::FileExists(doc)) rt::os::deleteFile(OutPath);
      } catch (const OfficeError&) {
      }
    }
    Word->SetVisible(true);
    Word->SetScreenUpdating(true);
    Word->SetDisplayAlerts(true);
  } catch (const OfficeError&) {
  }
  // Just the handles are dropped, without a Close: the document stays open in the server for the
  // user.
  Doc.reset();
  Word.reset();
}

}  // namespace docgen
