// The contract between the main window and its page forms, and the
// services of other forms the main window calls. Each page form derives from
// PageForm and is registered with the main window under its class name
// ("TFormIntro"); a page that is not registered is skipped wherever the main
// window would call it, and its contents item docks nothing.
#pragma once

#include <functional>
#include <string>

#include "runtime/tables/value.h"
#include "runtime/ui/forms.h"

namespace prep {

class PageForm : public rt::ui::Form {
  Q_OBJECT

 public:
  using Form::Form;

  // Once for every page at each database open (under the progress window):
  // creates, upgrades and fills the page's tables.
  virtual void BuildTables() {}
  // When the user picks the page: closes, points and opens its data sets.
  virtual void OpenPage() {}
  // When the user leaves the page (and when a database is opened or the
  // window closes): closes its data sets; unapplied edits are dropped.
  virtual void ClosePage() {}
  // Right after OpenPage of the emission-source, source-of-release,
  // emissions and gas-cleaning pages: loads the page's field captions into
  // the field/constraint filter dialog.
  virtual void SetupFilterFields() {}
  // Asked before the page is left (the proposals page); false keeps it.
  virtual bool ConfirmLeave() { return true; }
};

// Operations of forms other than the pages' contract; a service that no form
// provides yet does nothing.
struct ShellServices {
  std::function<void()> EnsureRules;         // TFormVibrFill.EnsureRules
  std::function<void()> SubExclBuildTables;  // TFormSubExcl.BuildTables
  std::function<void()> SubExclDialog;       // TFormSubExcl: OpenPage, modal, ClosePage
  std::function<void()> RulesEditor;         // TFormVibrFill: PrepareEditor, modal, CloseEditor
  std::function<void(bool run)> ShowCheck;   // TFormCheck shown; run: BitBtnCheck pressed
  std::function<void()> ShowSubstances;      // TFormSubstances.Reopen, shown
  // Cash-flow pages (contents item 15).
  std::function<void()> AnalizPKCloseTables;  // TFormAnalizPK: TableKvart, TableAPK closed
  std::function<void()> KvartReopen;          // tables pointed at DOZVIL, TFormKvart.ReopenTable
  std::function<void()> KvartFillQuarters;    // TFormKvart.FillQuarters (docks the analysis page)
  // The CITY field of the meteorological page's query, first row, while the
  // page is open.
  std::function<rt::tables::Value()> MeteoCity;
};

}  // namespace prep
