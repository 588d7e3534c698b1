/*
 * Runs the life of the proposals page: it binds the data sets, opens and closes them, saves edits
 * and remakes the output tables. Edits of the proposals and standards wait in QueryCtrl and
 * QueryTN until FinishTables applies them, completes T9X.DB and T12.DB and opens the grids again.
 * Rebuilds then derive the output tables from what was saved, so saving has to come first. Three
 * flags tie the routines together: Edited records a save that the output tables do not reflect
 * yet, Loading keeps option boxes from writing while they are read, and Refilling stops the
 * automatic fill from starting itself again.
 */
#include "prep/control/f_ctrl.h"

#include <filesystem>

#include "common/layouts.h"
#include "prep/kit/actions.h"
#include "prep/kit/dat.h"
#include "prep/kit/fileops.h"
#include "prep/kit/inifiles.h"
#include "prep/kit/rebuild.h"
#include "prep/shell/f_progress.h"
#include "runtime/paths/paths.h"
#include "runtime/tables/table.h"
#include "runtime/text/datetime.h"
#include "runtime/ui/dbcontrols.h"
#include "runtime/ui/dialogs.h"

namespace prep {

TFormCtrl* FormCtrl = nullptr;

namespace tb = rt::tables;
using rt::data::DataSet;
using rt::data::DataSetState;
using rt::data::Field;
using rt::data::FieldKind;
using rt::data::FieldType;

namespace {

// The three answers explained in this text are the branches of ConfirmLeave; text and switch have
// to change together.
const char* const kLeaveText =
    "Дані редагувались. Для відображення змін у вихідних таблицях 8.1, 9.х та 12.1 слід їх оновити. Виконати "
    "оновлення автоматично?\n\nТак - переформувати всі ці таблиці по новим даним\nНі - залишити дані як є\n"
    "Відміна - повернутись у розділ \"Пропозиції, контроль\" та прийняти рішення самостійно";
const char* const kRebuildAllTitle = "Таблиці будуть переформовані!";
const char* const kRebuildAllText =
    "Переформувати вихідні дані таблиць 8.1, 9.х та 12.1? Попередні дані (в т.ч. редаговані вручну) будуть "
    "втрачені!";

// The emission totals with the mark of their source and the standard of
// their substance.
const char* const kCtrlDatSql =
    "SELECT V.ISTOCHN, V.SUBST, V.EXCL, V.FC AS VIBR_MG, V.VIBR_05 AS VIBR_GS, V.V_05_KG AS VIBR_KG,\n"
    "  I.BASE_IST, I.TYPE_IST, S.GR_NORM, S.RASHOD1, S.RASHOD2, S.GDV\n"
    "FROM \"DOZVIL\\VIBRS.DB\" V\n"
    "LEFT JOIN \"DOZVIL\\IST.DB\" I ON I.ISTOCHN = V.ISTOCHN\n"
    "LEFT JOIN \"DOZVIL\\SUB.DB\" S ON S.SUBST = V.SUBST\n"
    "ORDER BY V.ISTOCHN, V.SUBST";
// The companion's emissions that have a control point in the year's table
// (named by its placeholder).
const char* const kCtrlKtvSql =
    "SELECT C.ISTOCHN, C.SUBST, I.TYPE_IST, K.V_MG_M3, K.V_G_S, K.C_POINT, S.RASHOD1, S.RASHOD2, S.GDV\n"
    "FROM SOSTAV.DBF C\n"
    "INNER JOIN KTV_BASE_FILE K ON (K.ISTOCHN = C.ISTOCHN) AND (K.SUBST = C.SUBST)\n"
    "LEFT JOIN ISTOCHN.DBF I ON I.ISTOCHN = C.ISTOCHN\n"
    "LEFT JOIN \"DOZVIL\\SUB.DB\" S ON S.SUBST = C.SUBST\n"
    "ORDER BY C.ISTOCHN, C.SUBST";

// The columns of a declared table read under an alias ("C.ISTOCHN, C.SUBST").
std::string aliasedColumns(const std::string& table, const std::string& alias) {
  std::string out;
  // Taking the names from the layout keeps the select list in step with the declared table; the
  // separator goes before every name except the first.
  for (const auto& f : common::GetLayout(table).fields) out += (out.empty() ? "" : ", ") + alias + "." + f.name;
  return out;
}

// A row being inserted counts as well as one being changed: both are lost on closing unless
// posted.
bool editing(const DataSet& ds) { return ds.State() == DataSetState::Edit || ds.State() == DataSetState::Insert; }

}  // namespace

// The data sets are members and still exist at this point; they are closed before their own
// destruction begins.
TFormCtrl::~TFormCtrl() { ClosePage(); }

// No separator is added, so programFolder() has to end with one.
std::string TFormCtrl::reportIni() { return rt::os::programFolder() + "REPORT.INI"; }

// --- data sets -------------------------------------------------------------------

void TFormCtrl::setupDataSets() {
  // A function and not a stored number, so that the year is worked out anew at each call and can
  // be replaced.
  CurrentYear = [] { return rt::text::decodeDate(rt::text::today()).year; };

  // The proposals with the substance's name and the determined emission;
  // the update statements write CTRL.DB alone, a row found by its old
  // source and substance.
  DefineQuery(QueryCtrl, "QueryCtrl", "DOZVIL\\CTRL.DB");
  UseKeyedUpdate(QueryCtrl, UpdateSQLCtrl, {"ISTOCHN", "SUBST"});
  AddLayoutField(QueryCtrl, "SUB.DB", "NAME_SUBST");
  // The added fields must bear the names of the joined columns in the SQL text below, while
  // V_05_GG is absent from it because OnCalcFields fills it.
  QueryCtrl.AddField("V_05_KG", FieldType::Float);
  QueryCtrl.AddField("V_05_GG", FieldType::Float, 0, FieldKind::Calculated);
  // The left joins keep a proposal in the grid when its substance or its emission is missing; the
  // joined columns are then empty.
  QueryCtrl.SQL.SetText("SELECT " + aliasedColumns("CTRL.DB", "C") + ", S.NAME_SUBST, V.V_05_KG\n" +
                        "FROM \"DOZVIL\\CTRL.DB\" C\n"
                        "LEFT JOIN \"DOZVIL\\SUB.DB\" S ON S.SUBST = C.SUBST\n"
                        "LEFT JOIN \"DOZVIL\\VIBRS.DB\" V ON (V.SUBST = C.SUBST) AND (V.ISTOCHN = C.ISTOCHN)\n"
                        "ORDER BY C.ISTOCHN, C.SUBST");
  QueryCtrl.OnCalcFields = [](DataSet& ds) {
    const Field& kg = ds.FieldByName("V_05_KG");
    // A missing emission leaves the calculated field empty instead of showing 0; 1.5 in V_05_KG
    // gives 1500.
    if (!kg.IsNull()) ds.FieldByName("V_05_GG").SetAsFloat(kg.AsFloat() * 1000);
  };
  for (const char* f : {"ZGDV", "ZGDV2"}) QueryCtrl.FieldByName(f).DisplayFormat = "#0.###";
  DataSourceCtrl.SetDataSet(&QueryCtrl);

  // The standards with the names of the substance and the source of release
  // and the emission's maximum concentration there.
  DefineQuery(QueryTN, "QueryTN", "DOZVIL\\TN.DB");
  UseKeyedUpdate(QueryTN, UpdateSQLTN, {"ISTOCHN", "CODE_PUS", "SUBST"});
  AddLayoutField(QueryTN, "SUB.DB", "NAME_SUBST");
  Field& namePus = QueryTN.AddField("NAME_PUS", FieldType::String, 255);
  namePus.OnGetText = [this](Field& f, std::string& t, bool d) { GetText(f, t, d); };
  namePus.OnSetText = [this](Field& f, const std::string& t) { SetText(f, t); };
  QueryTN.AddField("MAX_FC", FieldType::Float);
  QueryTN.SQL.SetText(
      "SELECT " + aliasedColumns("TN.DB", "T") + ", S.NAME_SUBST, P.NAME_PUS, V.MAX_FC\n" +
      "FROM \"DOZVIL\\TN.DB\" T\n"
      "LEFT JOIN \"DOZVIL\\SUB.DB\" S ON S.SUBST = T.SUBST\n"
      "LEFT JOIN \"DOZVIL\\ISTV.DB\" P ON (P.ISTOCHN = T.ISTOCHN) AND (P.CODE_PUS = T.CODE_PUS)\n"
      "LEFT JOIN \"DOZVIL\\VIBR.DB\" V ON (V.SUBST = T.SUBST) AND (V.ISTOCHN = T.ISTOCHN) AND (V.CODE_PUS = T.CODE_PUS)\n"
      "ORDER BY T.ISTOCHN, T.CODE_PUS, T.SUBST");
  DataSourceTN.SetDataSet(&QueryTN);
  setupStandardsDataSets();

  QueryCtrlDat.Name = "QueryCtrlDat";
  QueryCtrlDat.SQL.SetText(kCtrlDatSql);
  QueryCtrlKtv.Name = "QueryCtrlKtv";
  // The text is kept apart from the query because it holds the placeholder KTV_BASE_FILE; once a
  // real table name stands in the query, the placeholder can be found only here.
  ktvSql_ = kCtrlKtvSql;
  QueryCtrlKtv.SQL.SetText(ktvSql_);
  // The emission totals are the source until the control-point mode is chosen.
  CtrlSource = &QueryCtrlDat;

  DefineTable(TabCtrl, "TabCtrl", "CTRL.DB");
  DefineTable(TabTN, "TabTN", "TN.DB");
  DefineTable(Tab8, "Tab8", "T81.DB");
  DefineTable(Tab9, "Tab9", "T9X.DB");
  DefineTable(Tab12, "Tab12", "T12.DB");
  // A second data set on T12.DB, bound to no data source here: FinishTables walks and changes the
  // rows through it while Tab12, which the grid shows, is closed.
  DefineTable(Tab12s, "Tab12s", "T12.DB");
  setupOutputDataSets();
  DSourceTab8.SetDataSet(&Tab8);
  DSourceTab9.SetDataSet(&Tab9);
  DSourceTab12.SetDataSet(&Tab12);
  setupT81DataSets();
  setupT12DataSets();
  setupT9xDataSets();
}

// --- the page contract -----------------------------------------------------------

bool TFormCtrl::OpenPage() {
  // Starts from closed data sets, so calling it on an open page reads everything afresh.
  ClosePage();
  loadSettings();
  const bool opened = AttemptQuietly([this] {
    // QueryCtrl has to be open before refillWhenEmpty, which looks at its rows.
    OpenDataSet(QueryCtrl);
    OpenDataSet(QueryTN);
    // After a fill the opening that follows it has opened the page.
    if (refillWhenEmpty()) return;
    OpenDataSet(Tab8);
    OpenDataSet(Tab9);
    OpenDataSet(Tab12);
    Edited = false;
  });
  if (opened) openNorms();
  return opened;
}

// RebuildCtrl closes the page and opens it again, so OpenPage runs a second time inside the first.
// That inner call finds Refilling set, clears it, returns false here and opens the output tables;
// the outer call then gets true and has nothing left to open.
bool TFormCtrl::refillWhenEmpty() {
  if (Refilling) {
    Refilling = false;
    return false;
  }
  const auto zeroOrEmpty = [this](const char* name) {
    const Field& f = QueryCtrl.FieldByName(name);
    return f.IsNull() || f.AsFloat() == 0;
  };
  // A single row with an empty or zero SUBST or ISTOCHN counts as an empty table: one row with
  // source 0 leads to a fill, two rows never do. The fields are read only when a row exists.
  if (QueryCtrl.RecordCount() > 1 || !(QueryCtrl.IsEmpty() || zeroOrEmpty("SUBST") || zeroOrEmpty("ISTOCHN")))
    return false;
  const std::string emissions = Data->DozvilPath + "\\VIBR.DB";
  // Without emissions there is nothing to fill from; the file is tested first so that a missing
  // one is not opened.
  if (!FileExists(emissions) || tb::Table::open(RealPath(emissions))->recordCount() == 0) return false;
  // The opening after the fill sees the flag and does not test again.
  Refilling = true;
  try {
    RebuildCtrl(false);
  } catch (...) {
    // Left set, the flag would make the next opening skip its test.
    Refilling = false;
    throw;
  }
  Refilling = false;
  // The inner opening reports failure by its result and not by an exception. A closed QueryCtrl
  // shows that it failed, and the Abort makes the outer opening fail too.
  if (!QueryCtrl.Active()) throw rt::data::Abort();
  return true;
}

bool TFormCtrl::ClosePage() {
  closeNorms();
  PageForm::ClosePage();
  Edited = false;
  return true;
}

bool TFormCtrl::BuildTables() {
  ClosePage();
  // The builds follow the options saved in REPORT.INI, also at a database
  // open before the page was ever shown.
  readSettings();
  // Each result goes into its own variable: joined directly by ||, the first true would keep the
  // later stages from running.
  const bool proposals = BuildProposalTables();
  const bool t9x = BuildT9XTable();
  const bool t81 = BuildT81Table();
  const bool t12 = BuildT12Table();
  // New tables still lack the values that FinishTables completes; when none was made, the page
  // stays closed.
  if (proposals || t9x || t81 || t12) FinishTables();
  return true;
}

bool TFormCtrl::buildOutputTable(const std::string& table, const std::function<void(const std::string& path)>& fill) {
  return EnsureTable(Data->DozvilPath, table, fill) == TableBuild::Created;
}

bool TFormCtrl::ConfirmLeave() {
  if (!Edited) return true;
  switch (rt::ui::MessageBox(kLeaveText, "Нагадування", rt::ui::MB_YESNOCANCEL)) {
    case rt::ui::IDYES:
      RunAction([this] { RebuildOutputTables(); });
      return true;
    case rt::ui::IDNO:
      // The output tables stay as they are, and the question does not return until another save
      // sets the flag.
      Edited = false;
      return true;
    default:
      return false;
  }
}

void TFormCtrl::SaveChanges() { BitBtnApplyClick(); }

// --- options ------------------------------------------------------------------------

void TFormCtrl::loadSettings() {
  // Nothing here stops the page from opening.
  if (!readSettings()) return;
  try {
    SpeedButtonTabClick();
  } catch (...) {
  }
}

bool TFormCtrl::readSettings() {
  // A file that cannot be read gives the defaults.
  bool read = true;
  try {
    // Setting a box can run its click routine, which saves all options; without the flag, boxes
    // not read yet would overwrite their keys in the file.
    Loading = true;
    const std::string ini = reportIni();
    for (const Option& o : options_) o.control->setChecked(ini::ReadInteger(ini, o.section, o.key, o.defaultValue) == 1);
  } catch (...) {
    read = false;
  }
  // Cleared after the catch, so that a failed read does not block later saving.
  Loading = false;
  return read;
}

void TFormCtrl::SaveSettings() {
  if (Loading) return;
  const std::string ini = reportIni();
  for (const Option& o : options_) ini::WriteInteger(ini, o.section, o.key, o.control->isChecked() ? 1 : 0);
}

void TFormCtrl::SpeedButtonTabClick() {
  const bool manual = SpeedButtonTab->isChecked();
  // Leaves an output sheet before its tab is hidden.
  if (!manual && PageControl1->currentIndex() >= 2) PageControl1->setCurrentIndex(0);
  for (QWidget* sheet : {TabSheet8, TabSheet9, TabSheet12}) PageControl1->setTabVisible(PageControl1->indexOf(sheet), manual);
  BitBtnTabRe->setVisible(manual);
  SaveSettings();
}

void TFormCtrl::CheckBox3kClick() {
  // The two boxes show one option on different sheets. Setting a box to the state it already has
  // triggers nothing in Qt, so the mirroring cannot run in a circle.
  CheckBox3000->setChecked(CheckBox3k->isChecked());
  SaveSettings();
}

void TFormCtrl::CheckBox3000Click() {
  CheckBox3k->setChecked(CheckBox3000->isChecked());
  SaveSettings();
}

// --- saving and completing -------------------------------------------------------------

bool TFormCtrl::FinishTables() {
  try {
    if (QueryCtrl.Active()) {
      // Posts the row still being edited. It must come before the next line, otherwise that row
      // would not yet count as a pending update and Edited would stay unset.
      QueryCtrl.CheckBrowseMode();
      if (QueryCtrl.UpdatesPending()) Edited = true;
      QueryCtrl.ApplyUpdates();
    }
    if (QueryTN.Active()) QueryTN.ApplyUpdates();
    for (rt::data::Table* t : {&Tab8, &Tab9, &Tab12})
      if (t->Active() && editing(*t)) t->Post();
  } catch (const rt::data::Abort&) {
    // An Abort ends the save without a message box, unlike other errors.
    return false;
  } catch (const std::exception& e) {
    // What was not saved stays in the grids, to be saved again.
    ErrorBox(e.what());
    return false;
  }
  // Completion of the output tables: what a standard applies to in T9X, the
  // date that links a 12.1 row to its 9.x row in T12.
  try {
    if (!Tab9.Active()) OpenDataSet(Tab9);
    for (Tab9.First(); !Tab9.Eof(); Tab9.Next()) {
      const Field& add = Tab9.FieldByName("NORM_ADD");
      // NORM_ADD wins when it is set; otherwise the substance's own name becomes NORM_GR.
      const rt::data::Variant value = add.IsNull() ? Tab9.FieldByName("NAME_SUBST").Value() : add.Value();
      // Rows that already hold the value are not written again.
      if (Tab9.FieldByName("NORM_GR").Value() == value) continue;
      Tab9.Edit();
      Tab9.FieldByName("NORM_GR").SetValue(value);
      Tab9.Post();
    }
    Tab9.First();
    // Both data sets read the same file, so both are closed before Tab12s opens it for the
    // completion.
    Tab12.Close();
    Tab12s.Close();
    OpenDataSet(Tab12s);
    for (Tab12s.First(); !Tab12s.Eof(); Tab12s.Next()) {
      // Only an empty TEND takes over TBEGIN; a date already there is kept.
      if (!Tab12s.FieldByName("TEND").IsNull()) continue;
      Tab12s.Edit();
      Tab12s.FieldByName("TEND").SetValue(Tab12s.FieldByName("TBEGIN").Value());
      Tab12s.Post();
    }
    Tab12s.Close();
    OpenDataSet(Tab12);
    Tab12.First();
  } catch (...) {
  }
  // Reached also when the completion above failed: the edits are saved by then, so the grids are
  // opened again and the result is true.
  ReopenGrids();
  return true;
}

void TFormCtrl::ReopenGrids() {
  // Calls the base version on purpose: the page's own ClosePage would also clear Edited, which was
  // just set, and close the norms.
  PageForm::ClosePage();
  for (DataSet* ds : std::initializer_list<DataSet*>{&QueryCtrl, &QueryTN, &Tab8, &Tab9, &Tab12}) OpenDataSet(*ds);
}

void TFormCtrl::appendRows(rt::data::Table& table, const std::vector<OutputRow>& rows) {
  table.Open();
  for (const OutputRow& row : rows) {
    table.Append();
    // Fields that the row does not name are left unset.
    for (const auto& [field, value] : row) table.FieldByName(field).SetValue(value);
    table.Post();
  }
  table.Close();
}

void TFormCtrl::fillNewTable(const std::string& path, std::initializer_list<DataSet*> sources,
                             const std::function<void(rt::data::Table& table)>& fill) {
  rt::data::Table table;
  // The folder of the path serves as the database and the file name as the table.
  table.SetDatabaseName(std::filesystem::path(path).parent_path().string());
  table.SetTableName(std::filesystem::path(path).filename().string());
  // Its destructor closes the sets on return and on an exception alike. Being declared after
  // table, it is destroyed before it, so the pointer added below is still valid then.
  struct Closed {
    std::vector<DataSet*> sets;
    ~Closed() {
      for (DataSet* ds : sets)
        if (ds->Active()) ds->Close();
    }
  } closed{{sources}};
  closed.sets.push_back(&table);
  fill(table);
}

void TFormCtrl::BitBtnApplyClick() {
  // Brings text still being typed in a control into its data set; otherwise the save would miss
  // it.
  rt::ui::commitPendingEdits(this);
  // The builds read the saved tables, so a failed save must not lead on to them.
  if (!FinishTables()) return;
  // On the proposals sheet, outside manual editing, every save builds the
  // output tables again.
  if (PageControl1->currentIndex() <= 0 && !SpeedButtonTab->isChecked()) rebuildAllOutputTables();
}

// --- rebuilds ---------------------------------------------------------------------------

void TFormCtrl::RebuildCtrl(bool Keep) { RebuildTables({"CTRL.DB"}, Keep); }
void TFormCtrl::RebuildT81(bool Keep) { RebuildTables({"T81.DB"}, Keep); }
void TFormCtrl::RebuildT12(bool Keep) { RebuildTables({"T12.DB"}, Keep); }

void TFormCtrl::RebuildOutputTables() {
  if (rt::ui::MessageBox(kRebuildAllText, kRebuildAllTitle, rt::ui::MB_YESNO) != rt::ui::IDYES) return;
  // The question belongs to this routine alone; saving from the proposals sheet calls the rebuild
  // without asking.
  rebuildAllOutputTables();
}

void TFormCtrl::BitBtnTabReClick() { RebuildOutputTables(); }

void TFormCtrl::rebuildAllOutputTables() {
  // 9.x first: the 8.1 build reads T9X.DB. The window goes away on every
  // path.
  struct Shown {
    // FormProgress may be null; the rebuild then runs without a window.
    Shown() {
      if (!FormProgress) return;
      FormProgress->SetProgress(25);
      FormProgress->Show();
    }
    ~Shown() {
      if (FormProgress) FormProgress->Close();
    }
    static void at(int position) {
      if (FormProgress) FormProgress->SetProgress(position);
    }
  } shown;
  RebuildT9X(false);
  Shown::at(50);
  RebuildT81(false);
  Shown::at(75);
  RebuildT12(false);
  Shown::at(100);
  // Reached only after all three rebuilds have returned without an exception.
  Edited = false;
}

}  // namespace prep
