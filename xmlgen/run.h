// The generation run of the XML substantiation: from the open database
// folder to <db>\xml\<name>.xml.
//
// One run, in this order: the working tables (NSOST_VID.DB, NSOSTAV.DB,
// DOZVIL\TSAME.DB, 2TP.DB when grouping by 2-TP code, DOZVIL\APKX.DB for
// class 1), the in-memory sets that the run fills itself (the evolving
// sources by T63Mode, the equipment groups of DOZVIL\IEQ.DB), the rows of
// the range queries by T9RMode, every data set opened with the progress
// marks 10/40/60/80/100, the 91 numbers registered in the engine's table
// (variants by T13Group2TP, T62Mode, T9NMode), the switch tags by class
// and format (xmltemplate.h), the template of the class and format through
// the engine, the check of the written file and the closing box.
//
// Every data set the run opened is closed when it ends, however it ends.
// An error that leaves the run (a table or field missing while a data set
// opens, an XmlLinkError of the engine, a template that cannot be read)
// goes on to the caller, the main window's exception handler.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "xmlgen/datasets.h"

namespace xmlgen {

class TData;

// The one box of the run's end and its own texts: "Формування завершено.
// Файл збережено як:" with the path and the question "Відкрити документ?".
std::string FinishedText(const std::string& outputPath);
// The box of step 11: the written file does not balance its brackets.
std::string DamagedText(const std::string& outputPath);

// The text rule of the range queries: with T9RMode 0 only the rows without
// a sum flag, otherwise all rows (the sum rows as pseudo-substances). The
// rule is applied to the query text at every run, so switching back
// restores it.
std::string RangeRowsText(const std::string& sql, int t9rMode);

class BasesRun {
 public:
  BasesRun();
  ~BasesRun();
  BasesRun(const BasesRun&) = delete;
  BasesRun& operator=(const BasesRun&) = delete;

  // The whole run for the data module's folders, settings and class; the
  // format and the file name come from the generator's seam (generator.h).
  void GenerateBasesDocument(TData& data);

  // Steps 1 to 9 alone: the working tables, every data set opened and
  // registered, the switch tags set; false when the run ends early (its box
  // shown). The data sets stay open (CloseAll closes them).
  bool OpenDocumentSets(TData& data);

  DocumentDataSets& Sets() { return sets_; }

  // Opens the written document with the desktop's default program (an
  // argument list, never a shell line); tests put a recorder here.
  std::function<bool(const std::string& path)> OpenDocument;

  // The template that the run reads: the program folder's TEMPXML folder
  // (rt::os::programFolder()) unless set.
  std::string TemplateFolder;

 private:
  bool prepare(TData& data);
  void fillEvolvingSources(TData& data);
  void fillEquipment(TData& data);
  void open(const char* component);
  void setSwitchTags(int objClass, bool newFormat, int assetTag);

  DocumentDataSets sets_;
};

// The run of the program: made once, bound to the data module's
// GenerateBasesDocument.
BasesRun& ProgramRun();
void BindRun(TData& data);

}  // namespace xmlgen
