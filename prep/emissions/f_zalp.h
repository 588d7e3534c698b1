// The salvo-emissions page "Залпові викиди": for a source and a substance,
// how often a salvo happens in a year, how long it lasts, its multiplicity
// against the ordinary emission and the salvo emission in g/s, per year and
// in mg/m3. A row lives in two tables side by side: the companion table
// IST_Z_V.DBF at the root of the database folder, edited directly, and the
// page's own DOZVIL\ISTZV.DB (common/layouts/salvo.txt) with the
// concentration and the multiplicity. The grid shows their join with the
// names of the source (IST.DB) and of the substance (SUB.DB); every save
// writes both tables together or neither. Both generators read the two
// tables (the salvo-emissions table 6.5 and the salvo emissions of the XML
// substantiation).
#pragma once

#include <QCheckBox>
#include <QPushButton>
#include <string>

#include "prep/kit/page.h"
#include "runtime/data/query.h"
#include "runtime/data/table.h"
#include "runtime/data/updatesql.h"
#include "runtime/ui/dbcontrols.h"
#include "runtime/ui/dbgrid.h"

namespace prep {

// The minutes of a duration written as hours and minutes (h.mm): 0.5 is 50
// minutes, 1.25 is 85, 2 is 120. The minutes are the two digits after the
// point, read from the duration times 100 rounded to a whole number, so a
// stored 0.29 (0.28999... as a double) is 29 minutes.
long long SalvoMinutes(double duration);

// The salvo values of a source and substance from its emission totals
// (VIBR_05 g/s, FC mg/m3), the multiplicity, the salvos a year and the
// duration (h.mm); an empty number counts as 0.
struct SalvoValues {
  double V_ZALP = 0;   // g/s: VIBR_05 × KRAT
  double V_Z_GOD = 0;  // t/year: VIBR_05 × KRAT × PERIOD × minutes × 60 / 1000000
  double V_Z_MG = 0;   // mg/m3: FC × KRAT when multiplied, else FC
};
SalvoValues SalvoFormulas(double VIBR_05, double FC, double KRAT, double PERIOD, double duration,
                          bool multiplyConcentration);

class TFormZalp : public PageForm {
  Q_OBJECT

 public:
  TFormZalp();
  ~TFormZalp() override;

  // --- the contract
  // IST_Z_V.DBF from EmptyDbf when missing, ISTZV.DB made when missing with
  // a row for each row of IST_Z_V.DBF; false after an error.
  bool BuildTables() override;
  bool OpenPage() override;
  bool ClosePage() override;
  // "Зберегти" (Ctrl+S): the grid's changes written into both tables, then
  // the page opened again. The save writes both tables or neither: a change
  // that fails puts back what the changes before it wrote, shows its error
  // and keeps every edit pending in the grid.
  void SaveChanges() override;

  // "Сформувати заново": IST_Z_V.DBF made again from its template with its
  // rows when Keep (rows with an empty source or substance, and repeated
  // ones, dropped), emptied otherwise; then ISTZV.DB made again with a row
  // for each row of IST_Z_V.DBF, taking what it held for that row when Keep.
  bool RebuildKeepingData(bool Keep);

  // The rows of the source's emission totals that IST_Z_V.DBF lacks, added
  // to both tables with the multiplicity K, duration T and periodicity P
  // (the add without its dialogs; the page closed meanwhile).
  void AddSourceEmissions(double Source, double K, double T, double P);

  // --- handlers
  void BitBtn2Click();       // "Сформувати заново"
  void DBGrid1DblClick();    // the pickers (also the ellipsis button)
  void ButtonAddIstClick();  // "Додати викиди з джерела..."
  void ButtonRecalcClick();  // "Перерахувати"
  void QueryZVAfterInsert() {}
  void QueryZVBeforePost();
  void QueryZVAfterPost();
  void QueryZVUpdateRecord(rt::data::UpdateKind UpdateKind, rt::data::UpdateAction& UpdateAction);

  // --- data sets
  rt::data::Query QueryZV;  // the grid's: IST_Z_V.DBF with the names and ISTZV.DB, cached updates
  rt::data::UpdateSQL USQLIstVid;  // IST_Z_V.DBF
  rt::data::UpdateSQL USQLadd;     // ISTZV.DB
  rt::data::DataSource DSourceZV;
  rt::data::Query QueryIst;    // the source picker: CODE, NAME of IST.DB
  rt::data::Query QuerySubst;  // the substance picker: CODE, NAME of SUB.DB
  rt::data::DataSource DSourceIst, DSourceSubst;
  rt::data::Query QueryVibrs;  // the emission totals VIBRS.DB by ISTOCHN, SUBST
  rt::data::Table TabZV;       // IST_Z_V.DBF
  rt::data::Table TabZVadd;    // ISTZV.DB

  // --- components
  rt::ui::DBGrid* DBGrid1;
  rt::ui::DBNavigator* DBNavigator1;
  QCheckBox* CheckBoxMg;  // "кратність Х мг/м3 ?"
  QPushButton* BitBtnApply;
  QPushButton* BitBtn2;
  QPushButton* ButtonAddIst;
  QPushButton* ButtonRecalc;

 private:
  void setupDataSets();
  void buildControls();
  // Runs writes into the two tables: when they fail, each table they
  // changed is put back as it was, so the two agree, and the failure goes on.
  void writeBoth(const std::function<void()>& writes);
  // Shows the pick list of the query (CODE, NAME), placed on `current` when
  // given; true when a row was chosen (the query stays open on it).
  bool pick(rt::data::Query& list, rt::data::DataSource& source, const rt::data::Field* current);
  // The salvo values of the totals row of a source and substance (QueryVibrs
  // open; none: VIBR_05 and FC 0).
  SalvoValues fromTotals(double source, double subst, double K, double P, double T);
};

extern TFormZalp* FormZalp;

}  // namespace prep
