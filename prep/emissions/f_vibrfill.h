// The rules form "Правила заповнення даних": the one fill-rule engine of the
// program (the pages of sources, sources of release, gas cleaning and
// emissions run their fills through FormVibrFill, so one run exists at a
// time), FILL.DB's creation at every database open, and the modal rules
// editor over FILL.DB: a grid that shows captions in place of codes, pick
// lists of the captions that fit each column, five groups of destinations
// and the reset to the default rules.
#pragma once

#include <QPushButton>
#include <array>
#include <QRadioButton>

#include "prep/emissions/fillengine.h"
#include "runtime/data/query.h"
#include "runtime/data/table.h"
#include "runtime/ui/dbcontrols.h"
#include "runtime/ui/dbgrid.h"
#include "runtime/ui/forms.h"

namespace prep {

struct ShellServices;

// The filter texts of the five groups of destinations, in the order of
// their buttons from left to right.
struct FillGroup {
  const char* Button;   // component name
  const char* Caption;
  const char* Filter;
};
extern const std::array<FillGroup, 5> FillGroups;
// The group filter the editor starts with (the first group's destinations).
extern const char* const kFillInitialFilter;

class TFormVibrFill : public rt::ui::Form, public FillEngine {
  Q_OBJECT

 public:
  TFormVibrFill();
  ~TFormVibrFill() override;

  // Makes sure FILL.DB exists in the program folder, writing the default
  // rules when it is missing; reports nothing.
  void EnsureRules();
  // Opens the editor's table and fills the pick lists; before the form is
  // shown. CloseEditor closes the table and empties them, after it closed.
  void PrepareEditor();
  void CloseEditor();

  // Cell handlers: captions shown, codes stored.
  void GetText(rt::data::Field& Sender, std::string& Text, bool DisplayText);
  void SetText(rt::data::Field& Sender, const std::string& Text);
  void TabFillSRC2GetText(rt::data::Field& Sender, std::string& Text, bool DisplayText);
  void TabFillSRC2SetText(rt::data::Field& Sender, const std::string& Text);

  void RadioButton1Click();
  void RadioButton2Click();
  void RadioButton3Click();
  void RadioButton4Click();
  void RadioButton5Click();
  // "Сформувати заново": the whole table replaced by the default rules.
  void BitBtn2Click();

  // Sources of the emissions page's runs; the page sets their folder (the
  // database folder) before each use.
  rt::data::Query QueryKaldorVibr;  // companion emission values per source of release
  rt::data::Query QueryOwnVibr;     // own emission values with their totals (cached updates)

  // --- editor
  rt::data::Table TabFill;
  rt::data::DataSource DSourceFill;
  QRadioButton* RadioButton1;
  QRadioButton* RadioButton2;
  QRadioButton* RadioButton3;
  QRadioButton* RadioButton5;
  QRadioButton* RadioButton4;
  QPushButton* BitBtn2;
  rt::ui::DBNavigator* DBNavigator1;
  rt::ui::DBGrid* DBGridFill;

 protected:
  // The editor closes only once its pending edit is posted: an edit the
  // table refuses (text its code page cannot hold) shows "Помилка" with the
  // message and keeps the editor open with the edit.
  bool FormCloseQuery() override;

 private:
  void selectGroup(int group);
  void pointTable();
  // What the grid still holds written into the table.
  void postPendingEdit();
};

extern TFormVibrFill* FormVibrFill;

// Creates FormVibrFill and connects the main window's services to it (the
// rule set-up at every database open, the rules editor of the menu).
void CreateFormVibrFill(ShellServices* services);
void DestroyFormVibrFill();

}  // namespace prep
