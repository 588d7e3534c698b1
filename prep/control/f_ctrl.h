// The proposals-and-control page "Пропозиції, контроль": per emission source
// and substance the proposals for approved emission limits and the control
// measures (DOZVIL\CTRL.DB), per source, source of release and substance the
// technological emission standards (DOZVIL\TN.DB), and the output tables 8.1
// (T81.DB), 9.1/9.2 (T9X.DB) and 12.1 (T12.DB) derived from them, which both
// generators read. The tables are declared in common/layouts/control.txt.
//
// The page's table build runs in stages, in this order: the proposals and
// standards, then 9.x, 8.1 and 12.1 (8.1 reads T9X.DB); each stage makes its
// table only when it is missing. The options of the output tables live in
// REPORT.INI, sections T8, T9, T12 and Prop.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "prep/control/widegrid.h"
#include "prep/kit/page.h"
#include "runtime/data/query.h"
#include "runtime/data/table.h"
#include "runtime/data/updatesql.h"
// The output sheets and the exclusion buttons.
#include "prep/kit/rebuild.h"
#include "runtime/ui/dbcontrols.h"
#include "runtime/ui/dbgrid.h"

namespace prep {

// The marks of the output tables ("8.1", "9.1", "9.2", "12.1") that `from`
// holds anywhere in its text, appended to `excl` in that order, each
// followed by a blank (and after one, where `excl` ends without it); a mark
// `excl` holds already is not added again.
std::string AppendExclusionMarks(std::string excl, const std::string& from);

// The rows of tables 9.x after a rebuild of one source: `saved` as it was,
// with its rows of that source from its first one on, while they are the
// source's, replaced at the same place by the rows of the source in `fresh`
// from its first one on, in their order (a source that `saved` lacks gets
// its fresh rows at the end).
std::vector<NamedValues> SpliceSourceRows(std::vector<NamedValues> saved, const std::vector<NamedValues>& fresh,
                                          const rt::tables::Value& source);

// The code text of a substance row of table 8.1: its 2-TP code, "-" when
// it has none, a code of four digits with a "0" before it (03000), then,
// when given, a line feed and the substance's code.
std::string T81CodeText(const rt::data::Field& grOblik, const std::optional<std::string>& subst);

// The grouping columns of a query over SUBA.DB (alias "sa", each column
// followed by a blank) switched to the code, name and 2-TP code under which
// tables 9.x show a substance (SUBST_GR, NAME_SUBST_GR, GR_OBLIK_GR), or
// back to the substance's own; letter case ignored, so either way twice
// gives the same text.
std::string SpecNamesSql(std::string sql, bool groupNames);

// What the condition of a picked standard is composed of: the standard's
// short condition, name, fuel and fuel state, and its item's kind
// ("поточний"), installation ("існуюча") and number, as shown.
struct NormCondition {
  std::string nameShort, name, fuel, fuelState, persp, equip, sec;
};
// The short condition when given; else the name (of 2 characters or more)
// and ", ", "паливо - " with the fuel or else the fuel state and ", ", then
// "<persp> норматив, <equip> установка (п.<sec>)".
std::string ComposeNormCondition(const NormCondition& c);

// The copies from an earlier row of both editing sheets: the control
// measures (TBEGIN, TBEGIN2, PERIOD, PER, METOD, SAMPL) and the term TEND.
extern const EarlierRowCopy kMeasuresCopy;
extern const EarlierRowCopy kTermCopy;

// A row of an output table of the page: its fields' values by name.
using OutputRow = std::vector<std::pair<const char*, rt::data::Variant>>;

class TFormCtrl : public PageForm {
  Q_OBJECT

 public:
  TFormCtrl();
  ~TFormCtrl() override;

  // --- the page contract
  // The options read, the proposals and standards opened, an empty
  // proposals table filled from the emissions once, the output tables
  // opened; false (the page closed again, nothing shown) when a data set
  // does not open.
  bool OpenPage() override;
  // Every data set closed (edits not saved are dropped); the edited flag
  // cleared.
  bool ClosePage() override;
  // The stages in their order; each makes and fills its table when it is
  // missing. Errors of the sources reach the caller.
  bool BuildTables() override;
  // True at once when the proposals were not saved since the output tables
  // were built; else the "Нагадування" question (Yes rebuilds them).
  bool ConfirmLeave() override;
  // "Зберегти" and Ctrl+S: BitBtnApplyClick.
  void SaveChanges() override;

  // --- the stages of BuildTables; each gives whether it made its table
  // The standards TN.DB made empty when missing; the control-point mode
  // chosen by the year; the proposals CTRL.DB made and filled from the
  // emissions when missing, and brought to the full layout when outdated.
  bool BuildProposalTables();
  bool BuildT9XTable();
  bool BuildT81Table();
  bool BuildT12Table();

  // --- the page's routines
  // The options written into REPORT.INI in their order (nothing while they
  // are being read).
  void SaveSettings();
  // The pending edits of the proposals and standards applied, the output
  // tables' open edits posted, then T9X and T12 completed and the data sets
  // opened again. A save that fails is reported and keeps the edits: the
  // rest is not done and the result is false.
  bool FinishTables();
  void ReopenGrids();
  // A table made again from its sources (the page closed and opened around
  // it); Keep puts the rows entered before back by the table's merge keys.
  void RebuildCtrl(bool Keep);
  // Only the source of the 9.x grid's current row when OnlySelected: the
  // other sources' rows stay as they were, hand edits included.
  void RebuildT9X(bool OnlySelected);
  void RebuildT81(bool Keep);
  void RebuildT12(bool Keep);
  // After its question: 9.x, 8.1 and 12.1 made again, under the progress
  // window.
  void RebuildOutputTables();

  // --- the output sheets (f_ctrl_output.cpp)
  // "Сформувати заново" of 8.1, 9.x and 12.1, each after its question.
  void BitBtn4Click();
  void BitBtn1Click();
  void BitBtn3Click();
  // The subtotal boxes that the order by norm groups allows.
  void CheckBoxSortGrNormClick();
  // _MG_M3_SHOW and _GS_SHOW of a 12.1 row: the value of its 9.x row of the
  // same date, else of the substance's first 9.x row.
  void Tab12CalcFields(rt::data::DataSet& DataSet);

  // --- exclusion under technological standards (f_ctrl_excl.cpp)
  // The rows of the standards' sources and substances deleted from T9X.DB,
  // T12.DB or T81.DB, each after its question; then the offer to mark the
  // proposals so that later builds leave them out.
  void ButtonDelNClick();
  void ButtonDelN12Click();
  void ButtonDelN8Click();

  // --- the proposals sheet (f_ctrl_prop.cpp, f_ctrl_prop_fill.cpp)
  // Column navigation of DBGridRight.
  void ButtonBegClick();
  void ButtonLeftClick();
  void ButtonRightClick();
  void ButtonEndClick();
  // The commands above the wide grid's columns, on the current row or, with
  // CheckBoxAll, on every row of CTRL.DB.
  void ButtonCopyClick();
  void ButtonCopyTEndClick();
  void ButtonCopyTBeginClick();
  void ButtonGDVLoadClick();
  void ButtonGDVClick();
  void ButtonLoadGSClick();
  void ButtonGODClick();
  void ButtonFillZGDVClick();
  // The source or the substance of the row chosen by the list grid's column.
  void DBGrid5DblClick(rt::ui::DBGrid& Sender);
  void SpeedButtonExclClick();
  void BitBtn2Click();
  void QueryCtrlBeforePost(rt::data::DataSet& DataSet);
  void QueryCtrlAfterPost(rt::data::DataSet& DataSet);

  // --- event handlers
  void BitBtnApplyClick();
  void BitBtnTabReClick();
  void SpeedButtonTabClick();
  void CheckBox3kClick();
  void CheckBox3000Click();
  // NORM_KG (the standard's mass-flow range in kg/h) and CODE_SUBST (the
  // 2-TP code, with "+ сан. код" the substance's code under it) of a row of
  // the 8.1 source query.
  void QueryTab8CalcFields(rt::data::DataSet& DataSet);
  // RASHOD2 of a norm group's totals: none (0) when one of its members has
  // no upper bound, else the largest.
  void QueryTab9GCalcFields(rt::data::DataSet& DataSet);

  // --- the standards sheet (f_ctrl_tn.cpp)
  // "Сформувати заново" of TN.DB, keeping the entered rows or not.
  void BitBtn5Click();
  void RebuildTN(bool Keep);
  // The emission (source, source of release, substance) of the row chosen
  // from VIBR.DB; the row waits unposted.
  void DBGrid3DblClick();
  void QueryTNBeforePost(rt::data::DataSet& DataSet);
  void QueryTNAfterPost(rt::data::DataSet& DataSet);
  // The current or the perspective standard from the norms picker, after
  // its questions; the row posted with the row checks.
  void Button12Click();
  void Button13Click();
  // Column navigation of DBGridRightT ("|<" and "Вимоги", "<", ">", ">|"
  // and "заходи").
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void Button10Click();
  // The fills and copies above the wide grid's columns, on the current row
  // or, with CheckBoxAll2, on every row: ZGDV := TNORM, ZGDV2 := TNORM2,
  // ZGDV := MAX_FC, ZGDV2 := MAX_FC, TEND from an earlier row, the starts of
  // control from the terms, the control measures from an earlier row.
  void Button1Click();
  void Button11Click();
  void Button9Click();
  void Button6Click();
  void Button2Click();
  void Button8Click();
  void Button7Click();
  // The condition of the picker's current standard and item, in the stored
  // text form.
  std::string ComposeNormCondition();

  // --- state
  // The proposals were saved since the output tables were last built.
  bool Edited = false;
  // The options are being read (their boxes save nothing meanwhile).
  bool Loading = false;
  // Between the decision to fill an empty proposals table and the opening
  // that follows the fill.
  bool Refilling = false;
  // The proposals come from the companion's control points of the year
  // (<db>\KTVX_<year>.DBF exists); CtrlSource is the source query of the
  // proposals, QueryCtrlKtv then, else QueryCtrlDat.
  bool ControlPointMode = false;
  rt::data::Query* CtrlSource = nullptr;
  // The current calendar year, of the computer's clock unless set.
  std::function<int()> CurrentYear;

  // --- data sets
  rt::data::Query QueryCtrl, QueryTN;
  rt::data::UpdateSQL UpdateSQLCtrl, UpdateSQLTN;
  // The sources of new proposals: the emission totals with their sources
  // and substances, or the control points of the year.
  rt::data::Query QueryCtrlDat, QueryCtrlKtv;
  rt::data::Table TabCtrl, TabTN;
  rt::data::Table Tab8, Tab9, Tab12, Tab12s;
  // The sources of table 8.1 (the emissions per production, source and
  // substance with their standards) and of table 12.1 (the control measures
  // of the proposals).
  rt::data::Query QueryTab8, QueryTab12;
  // The emission list of the standards' emission choice.
  rt::data::Query QueryIV;
  rt::data::DataSource DSourceIV;

  // The lines of tables 9.x (one per source and substance as shown there),
  // the totals of a class (source, norm group and standard) and of a norm
  // group, read by the lines' lookup fields, and the members of one class.
  rt::data::Query QueryTab9, QueryTab9C, QueryTab9G, QueryTab9CS;
  // The 2-TP groups of the reference base that get a heading: the whole
  // thousands below 6000 or above 9000.
  rt::data::Query QueryGr;
  rt::data::DataSource DataSourceCtrl, DataSourceTN, DSourceTab8, DSourceTab9, DSourceTab12;
  // The standards with the 2-TP code and the 9.x code and group of their
  // substance, for the exclusion buttons.
  rt::data::Query QueryTNS;
  // The lists of the source and substance choices.
  rt::data::Query QueryIs, QueryS;
  rt::data::DataSource DSourceIs, DSourceS;

  // --- components
  QLabel* LabelTitle;
  QPushButton* BitBtnApply;
  QPushButton* SpeedButtonTab;  // "Редагування вихідних таблиць вручну", a toggle
  QPushButton* BitBtnTabRe;
  QTabWidget* PageControl1;
  QWidget* TabSheet4;   // "Пропозиції та контроль"
  QWidget* TabSheet1;   // "Тех. нормативи"
  QWidget* TabSheet8;   // "т. 8.1"
  QWidget* TabSheet9;   // "т. 9.1 / 9.2"
  QWidget* TabSheet12;  // "т. 12.1"
  // The standards sheet.
  QLabel *LabelTNFirst, *LabelTNLast, *LabelTNNote;
  rt::ui::DBGrid* DBGrid3;
  rt::ui::DBGrid* DBGridCh;  // the emission list, never shown on the page
  rt::ui::DBNavigator* DBNavigator5;
  QPushButton* BitBtn5;
  WideGrid* ScrollBoxRightT;
  rt::ui::DBGrid* DBGridRightT;
  QPushButton *Button1, *Button9, *Button2, *Button12, *Button11, *Button6, *Button13, *Button8, *Button7;
  QPushButton *Button3, *Button4, *Button5, *Button10;
  QCheckBox* CheckBoxAll2;  // "Застосувати команди до всіх записів", never saved

  // The options of the output tables.
  QCheckBox* CheckBox8Subst;
  QCheckBox* CheckBoxGr;
  QCheckBox* CheckBoxSelNorm;
  QCheckBox* CheckBoxSelOver;
  QCheckBox* CheckBox8Null;
  QCheckBox* CheckBox3k;
  QCheckBox* CheckBoxSortGrNorm;
  QCheckBox* CheckBoxGrNorm;
  QCheckBox* CheckBoxMg;
  QCheckBox* CheckBoxSum2TP;
  QCheckBox* CheckBoxSumCl;
  QCheckBox* CheckBoxSumGr;
  QCheckBox* CheckBoxPerX;
  QCheckBox* CheckBox3000;
  QCheckBox* CheckBoxNull;  // never shown; its key is kept in the file
  // The output sheets: grids, navigators, "Сформувати заново".
  rt::ui::DBGrid* DBGrid8;
  rt::ui::DBGrid* DBGrid1;
  rt::ui::DBGrid* DBGrid2;
  rt::ui::DBNavigator *DBNavigator8, *DBNavigator9, *DBNavigator12;
  QPushButton *BitBtn4, *BitBtn1, *BitBtn3;
  QCheckBox* CheckBoxReloadSrc;  // "переформувати лише обране джерело", never saved
  // The exclusion buttons of the standards sheet, on the panel PanelExcl.
  QWidget* PanelExcl;
  QPushButton *ButtonDelN, *ButtonDelN12, *ButtonDelN8;
  // The proposals sheet.
  rt::ui::DBGrid* DBGrid5;
  rt::ui::DBNavigator* DBNavigator4;
  QPushButton* SpeedButtonExcl;  // "Показати виключення", a toggle
  QPushButton* BitBtn2;
  WideGrid* ScrollBoxRight;
  rt::ui::DBGrid* DBGridRight;
  QPushButton *ButtonFillZGDV, *ButtonLoadGS, *ButtonGOD, *ButtonCopyTEnd, *ButtonGDVLoad, *ButtonCopyTBegin,
      *ButtonCopy;
  QPushButton *ButtonBeg, *ButtonLeft, *ButtonRight, *ButtonEnd;
  QCheckBox* CheckBoxAll;  // "Застосувати команди до всіх записів", never saved

 private:
  // One option: its key in REPORT.INI, the default, and its control.
  struct Option {
    const char* section;
    const char* key;
    int defaultValue;
    QAbstractButton* control;
  };
  void setupDataSets();
  void setupOutputDataSets();
  void buildOutputGrids();
  // The panel of the exclusion buttons, for the standards sheet's left side.
  QWidget* buildExclusionButtons();
  // The frame of the exclusion buttons (see ButtonDelNClick): the output
  // table, its name in the questions, how a standard's rows are deleted
  // from it, and the marks.
  void excludeUnderStandards(rt::data::Table& table, const char* name,
                             const std::function<void(rt::data::Table&)>& deleteRows, const char* marks);
  void markProposals(const char* marks);
  void setupT81DataSets();
  void setupT12DataSets();
  void setupT9xDataSets();
  void buildProposalsSheet();
  // The emission command "= викид" of ZGS or GG: its question, then the
  // value of CtrlSource's row of the same source and substance (V_G_S times
  // pointFactor at the control points, else the totals' field times
  // totalsFactor; an empty value giving 0).
  void fillFromEmission(const char* title, const char* text, const char* field, double pointFactor,
                        const char* totalsField, double totalsFactor);
  // The main-source mark (BASE_IST) of every source of IST.DB, for the
  // control-point mode, whose source query holds none.
  std::map<double, std::string> mainSourceMarks() const;
  void buildOutputSheet(QWidget* sheet, const std::vector<QCheckBox*>& boxes);
  QCheckBox* makeOption(QWidget* parent, const char* name, const char* caption, void (TFormCtrl::*click)() = nullptr);
  // The options read from REPORT.INI into their boxes (saving nothing),
  // then the manual-edit mode applied as its button's click does, which
  // writes them all back.
  void loadSettings();
  // The options read into their boxes only; false when the file could not
  // be read to the end (the boxes read so far keep their values).
  bool readSettings();
  // An empty proposals table filled from the emissions and the page opened
  // again (once per opening); whether it was.
  bool refillWhenEmpty();
  // An output table made from its layout when it is missing and filled by
  // `fill` before it takes its place; whether it was made.
  bool buildOutputTable(const std::string& table, const std::function<void(const std::string& path)>& fill);
  // The new table of an output table's build (the real path that
  // buildOutputTable gives) as a data set for `fill`; it and the build's
  // `sources` are closed afterwards, after a failure too.
  static void fillNewTable(const std::string& path, std::initializer_list<rt::data::DataSet*> sources,
                           const std::function<void(rt::data::Table& table)>& fill);
  // Opens the table, appends the rows, and closes it.
  static void appendRows(rt::data::Table& table, const std::vector<OutputRow>& rows);
  // The output tables rebuilt in their order under the progress window.
  void rebuildAllOutputTables();
  void chooseCtrlSource();
  // New proposals from the organised sources of CtrlSource.
  void fillProposals(rt::data::Table& table);
  // The mass flow and the marks of kept proposals from their emissions.
  void refreshProposals(rt::data::Table& table);
  // The rows of table 8.1 in their order, the totals of the summary groups
  // before their members.
  void fillT81(rt::data::Table& table);
  // The rows of table 12.1, a second one where a perspective start is set.
  void fillT12(rt::data::Table& table);
  // The texts of QueryTab9 and QueryTab9CS brought to the options.
  void adaptT9xQueries();
  // The rows of tables 9.1 and 9.2 from the proposals, in their order.
  void fillT9x(rt::data::Table& table);
  static std::string reportIni();
  // The standards sheet: its data sets, the list column, the details box.
  void setupStandardsDataSets();
  void buildStandardsList(QVBoxLayout* left);
  QWidget* buildStandardsDetails();
  void buildStandardsSheet();
  void pickStandard(bool perspective);
  // "= термінам ЗГДВ" of both editing sheets: after its question, the
  // starts of control TBEGIN, TBEGIN2 := the terms TEND, TEND2 (every row:
  // only rows whose PERIOD is set).
  void copyTermsToStarts(bool all, rt::data::DataSet& current, rt::data::Table& table);
  // "= норм." and "= викид" of the standards sheet, after their questions.
  void fillLimitFromStandard(const char* limit, const char* standard);
  void fillLimitFromEmission(const char* limit);
  // The norms picker's tables, open while the page is.
  void openNorms();
  void closeNorms();

  std::vector<Option> options_;
  // The control-point query as designed, with its placeholder.
  std::string ktvSql_;
};

extern TFormCtrl* FormCtrl;

}  // namespace prep
