// The substances page "Речовини": the pollutants the object emits, one row
// each in DOZVIL\SUB.DB, with their names, codes and groups for tables 9.x
// in SUBA.DB (both declared in common/layouts/subst.txt). Both are built
// from the companion table SUBSTAN.DBF and the reference bases PDK.DBF,
// OBLIK.DBF and PDKN.DBF by the rules of subst_rules.h; the page edits them
// in one grid over their join and exports the list back to SUBSTAN.DBF.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <functional>
#include <optional>
#include <string>

#include "prep/kit/page.h"
#include "runtime/data/query.h"
#include "runtime/data/table.h"
#include "runtime/data/updatesql.h"
#include "runtime/ui/dbcontrols.h"
#include "runtime/ui/dbgrid.h"

namespace prep {

class TFormSubst : public PageForm {
  Q_OBJECT

 public:
  TFormSubst();
  ~TFormSubst() override;

  // --- the page contract
  bool BuildTables() override;
  bool OpenPage() override;
  bool ClosePage() override;
  // "Зберегти" (Ctrl+S): the grid's changes applied to SUB.DB and SUBA.DB,
  // the tables prepared again and SUBA.DB refreshed, the page opened again.
  void SaveChanges() override;
  // "Сформувати заново": both tables made anew from SUBSTAN.DBF, the
  // entered values kept by substance when KeepData.
  bool RebuildTables(bool KeepData);
  // SUBA.DB refreshed from SUB.DB: every row (UpdateNameTable) or the
  // current one of TabSubstAdd (UpdateNameRow, QuerySubstAdd open); with
  // Full the tables-9.x fields are recomputed as well.
  void UpdateNameTable(bool Full);
  void UpdateNameRow(bool Full);

  // --- the rules on the page's queries
  // The name by Rule for the current row of the reference list.
  std::string ComposeName(int Rule, int StandardsGroup);
  // NameField of the data set's current row recomposed by Rule from the
  // reference row of its SUBST and GR_OBLIK; a row the reference does not
  // list keeps its name.
  void FillNameFromReference(rt::data::DataSet& DataSet, const std::string& NameField, int Rule);
  std::string CategoryOf(const rt::data::Field& CodeField) const;
  // The marks of EXCL.DB for a substance (QueryExcl open); empty when none.
  std::string ExclusionsOf(double Subst);

  // Options of REPORT.INI [Subst], as the controls hold them.
  void LoadOptions();
  void SaveOptions();
  int NameRule() const;
  int NameNormRule() const;
  // Whether PDKN.DBF was found by the last build.
  bool Standards() const { return standards_; }
  // The reference list with the standards when PDKN.DBF exists, else the
  // one without them: the list the names, the pick and SUBA.DB read.
  rt::data::Query& Reference() { return standards_ ? QuerySubstNCh : QuerySubstTabCh; }

  // --- commands
  void BitBtn1Click();
  void ButtonExportKaldorClick();
  void SpeedButtonT9Click();
  void SpeedButtonExclClick();
  void ButtonCurrentClick();
  void ButtonAllClick();
  void ButtonRCurrentClick();
  void ButtonRAllClick();
  void ButtonSet3000Click();
  void ButtonSetGrNormClick();
  void ButtonExclClick();
  void CheckBoxAuto3kClick();

  // --- events of the grid query and the grid
  void QuerySubstAfterInsert();
  void QuerySubstUpdateRecord(rt::data::UpdateKind UpdateKind, rt::data::UpdateAction& UpdateAction);
  void QuerySubstAddCalcFields();
  void QuerySubstTabCalcFields(rt::data::DataSet& DataSet);
  void DBGridNostraDblClick();
  void TYPE_GR_SUBSTGetText(rt::data::Field& Sender, std::string& Text, bool DisplayText);
  void TYPE_GR_SUBSTSetText(rt::data::Field& Sender, const std::string& Text);
  void QuerySubstKATGetText(rt::data::Field& Sender, std::string& Text, bool DisplayText);
  void QuerySubstKATSetText(rt::data::Field& Sender, const std::string& Text);

  // --- data sets
  rt::data::Table TabSubst, TabSubstAdd, TabSubstA;
  rt::data::Query QuerySubst, QuerySubstTab, QuerySubstN, QuerySubstNCh, QuerySubstTabCh, QuerySubstCheck,
      QuerySubstAdd, QueryExcl, QuerySubstA;
  rt::data::UpdateSQL USQLSubst, USQLSubstAdd;
  rt::data::DataSource DSourceSubst, DSourceSubstCh;

  // --- components
  QLabel* LabelTitle;
  QPushButton* BitBtnApply;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;
  QToolButton* SpeedButtonT9;
  QToolButton* SpeedButtonExcl;
  QComboBox* ComboBoxName;
  QComboBox* ComboBoxNameNorm;
  QPushButton* ButtonCurrent;
  QPushButton* ButtonAll;
  QPushButton* ButtonRCurrent;
  QPushButton* ButtonRAll;
  QPushButton* ButtonSet3000;
  QPushButton* ButtonSetGrNorm;
  QPushButton* ButtonExcl;
  QCheckBox* CheckBoxAuto;
  QCheckBox* CheckBoxAuto3k;
  QRadioButton* RadioButton3konly;
  QRadioButton* RadioButton309;
  QRadioButton* RadioButtonSame;
  QLabel* LabelCaution3k;
  rt::ui::DBNavigator* DBNavigator1;
  rt::ui::DBGrid* DBGridNostra;
  rt::ui::DBGrid* DBGridCh;

 private:
  void setupQueries();
  void buildControls();
  // The grid's columns for the state of the two view toggles.
  void showColumns();
  // Points a query at the database folder with the reference bases'
  // placeholders replaced.
  void prepare(rt::data::Query& query, const std::string& sql);
  void prepareQueries();
  // The steps of BuildTables inside its guard.
  void buildSubstances();
  void seedSubstances(const std::string& path);
  // Every substance's EXCL from the exclusion list, and its KAT from its
  // group when `categories`.
  void renewMarks(bool categories);
  void refreshNamesAfterSeeding();
  bool makeAddTable();
  // The 3000 warning of the opening.
  void checkGroups3000();
  // A pick from the reference for the grid's current row (new or edited).
  bool pickReference(bool newRow);
  void takeReference(bool newRow);
  // The rows of SUB.DB through TabSubst, each edited by `change` and posted;
  // SUBA.DB's row of a changed substance refreshed (UpdateNameRow with that
  // Full) when refreshFull is given.
  void changeSubstances(const std::function<bool(rt::data::DataSet& row)>& change,
                        std::optional<bool> refreshFull);
  bool ask(const char* text, const char* caption) const;
  // The name field of every row of the grid recomposed by the rule.
  void fillNamesOfAllRows(const std::string& field, int rule);

  bool standards_ = false;
  bool loading_ = false;
  bool optionsRead_ = false;
};

extern TFormSubst* FormSubst;

}  // namespace prep
