#include "prep/emissions/f_zalp.h"

#include <exception>
#include <utility>
#include <vector>

#include "prep/emissions/gridtoolbar.h"
#include "prep/kit/actions.h"
#include "prep/kit/dat.h"
#include "prep/kit/datasets.h"
#include "prep/kit/f_select.h"
#include "prep/kit/fileops.h"
#include "prep/kit/rebuild.h"
#include "prep/shell/f_small.h"
#include "runtime/paths/paths.h"
#include "runtime/tables/table.h"
#include "runtime/text/format.h"
#include "runtime/text/strings.h"
#include "runtime/ui/dbcontrols.h"
#include "runtime/ui/dialogs.h"

namespace prep {

TFormZalp* FormZalp = nullptr;

namespace tb = rt::tables;
using rt::data::DataSet;
using rt::data::Field;
using rt::data::UpdateAction;
using rt::data::UpdateKind;
using rt::data::Variant;

namespace {

constexpr const char* kCompanion = "IST_Z_V.DBF";
constexpr const char* kOwn = "ISTZV.DB";

// The grid's rows: every salvo emission of the companion table with the
// names of its source and substance and its concentration and multiplicity.
constexpr const char* kGridSql = R"(SELECT Z.CITY, Z.PROM_PL, Z.Z_IST, Z.SUBST, Z.V_REGL, Z.V_ZALP, Z.PERIOD, Z.V_Z_GOD,
  Z.TIME AS TME, I.NAME_IST, S.NAME_SUBST, A.V_Z_MG, A.KRAT
FROM "IST_Z_V.DBF" Z
LEFT JOIN "DOZVIL\IST.DB" I ON I.ISTOCHN = Z.Z_IST
LEFT JOIN "DOZVIL\SUB.DB" S ON S.SUBST = Z.SUBST
LEFT JOIN "DOZVIL\ISTZV.DB" A ON A.Z_IST = Z.Z_IST AND A.SUBST = Z.SUBST
ORDER BY Z.Z_IST, Z.SUBST)";

// A row of either table is named by its source and substance as read.
constexpr const char* kOldKey = "\nWHERE Z_IST = :OLD_Z_IST AND SUBST = :OLD_SUBST";
constexpr const char* kCountCompanion = "SELECT COUNT(*) FROM \"IST_Z_V.DBF\"\nWHERE Z_IST = :OLD_Z_IST AND SUBST = :OLD_SUBST";

std::string companionPath() { return Data->DBPath + "\\" + kCompanion; }
std::string ownPath() { return Data->DozvilPath + "\\" + kOwn; }
std::string templatePath() { return rt::os::programFolder() + "EmptyDbf\\" + kCompanion; }

double numberOf(const Field& f) { return f.IsNull() ? 0 : f.AsFloat(); }

void closeIfOpen(DataSet& ds) {
  if (ds.Active()) ds.Close();
}

// A number typed into the salvo-parameters dialog: an empty edit is 0.
bool readNumber(const QLineEdit* edit, double& value) {
  const std::string text = rt::text::trim(edit->text().toStdString());
  if (text.empty()) {
    value = 0;
    return true;
  }
  const auto number = rt::text::tryStrToFloat(text);
  if (!number) return false;
  value = *number;
  return true;
}

}  // namespace

long long SalvoMinutes(double duration) {
  const int64_t hm = rt::text::roundToInt64(duration * 100);
  return 60 * (hm / 100) + hm % 100;
}

SalvoValues SalvoFormulas(double VIBR_05, double FC, double KRAT, double PERIOD, double duration,
                          bool multiplyConcentration) {
  SalvoValues v;
  v.V_ZALP = VIBR_05 * KRAT;
  v.V_Z_GOD = VIBR_05 * KRAT * PERIOD * static_cast<double>(SalvoMinutes(duration)) * 60 / 1000000;
  v.V_Z_MG = multiplyConcentration ? FC * KRAT : FC;
  return v;
}

TFormZalp::~TFormZalp() {
  ClosePage();
  if (FormSelect && (FormSelect->DBGridSelect->DataSource() == &DSourceIst ||
                     FormSelect->DBGridSelect->DataSource() == &DSourceSubst))
    FormSelect->SetDataSource(nullptr);
}

// --- data sets -----------------------------------------------------------------------

void TFormZalp::setupDataSets() {
  QueryZV.Name = "QueryZV";
  for (const char* f : {"CITY", "PROM_PL", "Z_IST", "SUBST", "V_REGL", "V_ZALP", "PERIOD", "V_Z_GOD"})
    AddLayoutField(QueryZV, kCompanion, f);
  AddLayoutField(QueryZV, kCompanion, "TIME", "TME");
  AddLayoutField(QueryZV, "IST.DB", "NAME_IST");
  AddLayoutField(QueryZV, "SUB.DB", "NAME_SUBST");
  AddLayoutField(QueryZV, kOwn, "V_Z_MG");
  AddLayoutField(QueryZV, kOwn, "KRAT");
  QueryZV.SQL.SetText(kGridSql);
  QueryZV.SetCachedUpdates(true);
  AddDataSet(QueryZV, DataFolder::Database);

  // The companion row with its nine fields (TIME from TME), the own row with
  // the source, the substance, the concentration and the multiplicity.
  USQLIstVid.InsertSQL.SetText(
      "INSERT INTO \"IST_Z_V.DBF\" (CITY, PROM_PL, Z_IST, SUBST, V_REGL, V_ZALP, PERIOD, TIME, V_Z_GOD)\n"
      "VALUES (:CITY, :PROM_PL, :Z_IST, :SUBST, :V_REGL, :V_ZALP, :PERIOD, :TME, :V_Z_GOD)");
  USQLIstVid.ModifySQL.SetText(
      std::string("UPDATE \"IST_Z_V.DBF\" SET CITY = :CITY, PROM_PL = :PROM_PL, Z_IST = :Z_IST, SUBST = :SUBST,\n"
                  "  V_REGL = :V_REGL, V_ZALP = :V_ZALP, PERIOD = :PERIOD, TIME = :TME, V_Z_GOD = :V_Z_GOD") +
      kOldKey);
  USQLIstVid.DeleteSQL.SetText(std::string("DELETE FROM \"IST_Z_V.DBF\"") + kOldKey);
  USQLadd.InsertSQL.SetText(
      "INSERT INTO \"DOZVIL\\ISTZV.DB\" (Z_IST, SUBST, V_Z_MG, KRAT)\nVALUES (:Z_IST, :SUBST, :V_Z_MG, :KRAT)");
  USQLadd.ModifySQL.SetText(
      std::string("UPDATE \"DOZVIL\\ISTZV.DB\" SET Z_IST = :Z_IST, SUBST = :SUBST, V_Z_MG = :V_Z_MG, KRAT = :KRAT") +
      kOldKey);
  USQLadd.DeleteSQL.SetText(std::string("DELETE FROM \"DOZVIL\\ISTZV.DB\"") + kOldKey);
  QueryZV.OnUpdateRecord = [this](DataSet&, UpdateKind kind, UpdateAction& action) {
    QueryZVUpdateRecord(kind, action);
  };
  QueryZV.AfterInsert = [this](DataSet&) { QueryZVAfterInsert(); };
  QueryZV.BeforePost = [this](DataSet&) { QueryZVBeforePost(); };
  QueryZV.AfterPost = [this](DataSet&) { QueryZVAfterPost(); };
  DSourceZV.SetDataSet(&QueryZV);

  const auto picker = [this](rt::data::Query& q, const char* name, const char* sql, const char* table,
                             const char* nameField) {
    q.Name = name;
    q.SQL.SetText(sql);
    AddLayoutField(q, table, nameField == std::string("NAME_IST") ? "ISTOCHN" : "SUBST", "CODE");
    AddLayoutField(q, table, nameField, "NAME");
  };
  picker(QueryIst, "QueryIst", "SELECT ISTOCHN AS CODE, NAME_IST AS NAME FROM \"DOZVIL\\IST.DB\" ORDER BY ISTOCHN",
         "IST.DB", "NAME_IST");
  picker(QuerySubst, "QuerySubst", "SELECT SUBST AS CODE, NAME_SUBST AS NAME FROM \"DOZVIL\\SUB.DB\" ORDER BY SUBST",
         "SUB.DB", "NAME_SUBST");
  DSourceIst.SetDataSet(&QueryIst);
  DSourceSubst.SetDataSet(&QuerySubst);

  QueryVibrs.Name = "QueryVibrs";
  QueryVibrs.SQL.SetText("SELECT ISTOCHN, SUBST, VIBR_05, FC FROM \"DOZVIL\\VIBRS.DB\" ORDER BY ISTOCHN, SUBST");

  TabZV.Name = "TabZV";
  TabZV.SetTableName(kCompanion);
  TabZVadd.Name = "TabZVadd";
  TabZVadd.SetTableName(kOwn);
}

bool TFormZalp::OpenPage() {
  return AttemptQuietly([this] { PageForm::OpenPage(); });
}

bool TFormZalp::ClosePage() {
  PageForm::ClosePage();
  for (DataSet* ds : std::initializer_list<DataSet*>{&QueryIst, &QuerySubst, &QueryVibrs, &TabZV, &TabZVadd})
    closeIfOpen(*ds);
  return true;
}

// --- building the tables ------------------------------------------------------------------

namespace {

// IST_Z_V.DBF from its empty template when missing (a failed copy is found
// by what reads it), and ISTZV.DB made when missing with the source and
// substance of each row of IST_Z_V.DBF.
void buildSalvoTables() {
  if (!FileExists(companionPath())) CopyFileTo(templatePath(), companionPath(), true);
  EnsureTable(Data->DozvilPath, kOwn, [](const std::string& path) {
    for (const NamedValues& row : ReadRows(RealPath(companionPath()))) {
      NamedValues key;
      for (const auto& [name, value] : row)
        if (rt::text::equalsNoCase(name, "Z_IST") || rt::text::equalsNoCase(name, "SUBST")) key.emplace_back(name, value);
      AppendRow(path, key);
    }
  });
}

}  // namespace

bool TFormZalp::BuildTables() {
  ClosePage();
  return AttemptQuietly(buildSalvoTables);
}

bool TFormZalp::RebuildKeepingData(bool Keep) {
  ClosePage();
  const std::string companion = companionPath();
  if (FileExists(companion)) {
    if (Keep) {
      // The rows come back into the template once per source and
      // substance; the old table goes only when the new one is whole.
      if (!RebuildFromTemplate(Data->DBPath, kCompanion, templatePath(), {{"Z_IST", "SUBST"}, {}}))
        throw tb::TableError(RealPath(companion) + ": " + tb::kNoWriteRight);
    } else if (!CopyFileTo(templatePath(), companion, true)) {
      throw tb::TableError(RealPath(templatePath()) + ": the empty table cannot be copied over " + RealPath(companion));
    }
  }
  buildSalvoTables();
  if (!FileExists(ownPath())) {
    OpenPage();
    return true;
  }
  // ISTZV.DB made again with a row for each salvo emission, each taking
  // what it held for that row. Without salvo emissions it ends empty: no
  // row is kept for a salvo emission that is not there.
  const bool keepOwn = Keep && !ReadRows(RealPath(companion)).empty();
  RebuildTables({kOwn}, keepOwn, [] {
    buildSalvoTables();
    return true;
  });
  return true;
}

void TFormZalp::BitBtn2Click() {
  AskRebuildTable([this](bool keep) { RebuildKeepingData(keep); });
}

// --- saving ---------------------------------------------------------------------------------

void TFormZalp::writeBoth(const std::function<void()>& writes) {
  const std::vector<std::string> tables = {companionPath(), ownPath()};
  std::vector<std::vector<NamedValues>> before;
  for (const std::string& t : tables) before.push_back(ReadRows(RealPath(t)));
  try {
    writes();
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    std::string notRestored;
    for (std::size_t i = 0; i < tables.size(); ++i) {
      try {
        if (ReadRows(RealPath(tables[i])) != before[i]) ReplaceRows(tables[i], before[i]);
      } catch (const std::exception& e) {
        notRestored += std::string("\n") + e.what();
      }
    }
    if (notRestored.empty()) std::rethrow_exception(failure);
    std::string what = "Update failed";
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    throw rt::data::DatabaseError(what + notRestored);
  }
}

void TFormZalp::QueryZVUpdateRecord(UpdateKind UpdateKind, UpdateAction& UpdateAction) {
  // The companion row: a change or delete names exactly one row by its key
  // as read, or nothing is written.
  if (UpdateKind != UpdateKind::Insert && CountRows(kCountCompanion, QueryZV) != 1)
    throw rt::data::DatabaseError("Update failed");
  RunStatement(USQLIstVid.SQL(UpdateKind).Text(), QueryZV);
  // The own row follows it: deleted with it, changed with it, and made when
  // the companion row had none (a row that reached IST_Z_V.DBF elsewhere);
  // a new row takes over one left behind by a row deleted elsewhere.
  if (UpdateKind == UpdateKind::Delete) {
    RunStatement(USQLadd.DeleteSQL.Text(), QueryZV);
  } else {
    NamedValues key;
    if (UpdateKind == UpdateKind::Insert)
      key = {{"OLD_Z_IST", QueryZV.FieldByName("Z_IST").Value()}, {"OLD_SUBST", QueryZV.FieldByName("SUBST").Value()}};
    if (RunStatement(USQLadd.ModifySQL.Text(), QueryZV, key) == 0) RunStatement(USQLadd.InsertSQL.Text(), QueryZV);
  }
  // The change stays in the cache until every change is written, so a save
  // that fails later keeps it pending (SaveChanges forgets them after).
  UpdateAction = UpdateAction::Skip;
}

void TFormZalp::SaveChanges() {
  rt::ui::commitPendingEdits(this);
  if (QueryZV.Active()) {
    QueryZV.CheckBrowseMode();
    if (QueryZV.UpdatesPending()) {
      writeBoth([this] { QueryZV.ApplyUpdates(); });
      QueryZV.CommitUpdates();
    }
  }
  ClosePage();
  OpenPage();
}

// --- editing ----------------------------------------------------------------------------------

void TFormZalp::QueryZVBeforePost() {
  bool source = false, subst = false;
  try {
    const Field& z = QueryZV.FieldByName("Z_IST");
    const Field& s = QueryZV.FieldByName("SUBST");
    source = !z.IsNull() && z.AsFloat() > 0;
    subst = !s.IsNull() && s.AsFloat() > 0;
  } catch (...) {
    throw rt::data::Abort();
  }
  if (!source) {
    ErrorBox("Недопустимий код джерела викидиу");
    throw rt::data::Abort();
  }
  if (!subst) {
    ErrorBox("Недопустимий код речовини");
    throw rt::data::Abort();
  }
}

void TFormZalp::QueryZVAfterPost() {
  try {
    CheckDuplicate(QueryZV, {"Z_IST", "SUBST"}, "Дублікат по ключовим полям");
  } catch (...) {
  }
}

bool TFormZalp::pick(rt::data::Query& list, rt::data::DataSource& source, const Field* current) {
  closeIfOpen(list);
  list.SetDatabaseName(Data->DBPath);
  FormSelect->SetDataSource(&source);
  list.Open();
  if (current) {
    try {
      list.Locate("CODE", current->Value());
    } catch (...) {
    }
  }
  return FormSelect->ShowModal() == rt::ui::mrOk;
}

void TFormZalp::DBGrid1DblClick() {
  const Field* selected = DBGrid1->SelectedField();
  if (!selected || !QueryZV.Active()) return;
  const std::string& name = selected->FieldName();
  const bool source = name == "Z_IST" || name == "NAME_IST";
  if (!source && name != "SUBST" && name != "NAME_SUBST") return;
  rt::data::Query& list = source ? QueryIst : QuerySubst;
  Field& code = QueryZV.FieldByName(source ? "Z_IST" : "SUBST");
  if (pick(list, source ? DSourceIst : DSourceSubst, &code)) {
    const Variant chosenCode = list.FieldByName("CODE").Value();
    const Variant chosenName = list.FieldByName("NAME").Value();
    EditRow(QueryZV);
    code.SetValue(chosenCode);
    QueryZV.FieldByName(source ? "NAME_IST" : "NAME_SUBST").SetValue(chosenName);
  }
  list.Close();
}

// --- adding and recalculating ---------------------------------------------------------------

SalvoValues TFormZalp::fromTotals(double source, double subst, double K, double P, double T) {
  double vibr = 0, fc = 0;
  if (QueryVibrs.Locate("ISTOCHN;SUBST", {Variant::real(source), Variant::real(subst)})) {
    vibr = numberOf(QueryVibrs.FieldByName("VIBR_05"));
    fc = numberOf(QueryVibrs.FieldByName("FC"));
  }
  return SalvoFormulas(vibr, fc, K, P, T, CheckBoxMg->isChecked());
}

void TFormZalp::ButtonAddIstClick() {
  if (!pick(QueryIst, DSourceIst, nullptr)) {
    QueryIst.Close();
    return;
  }
  const double source = rt::text::roundHalfEven(numberOf(QueryIst.FieldByName("CODE")));
  QueryIst.Close();
  // Not confirmed: the page and its edits stay as they are.
  if (FormZalpInput->ShowModal() != rt::ui::mrOk) return;
  double K = 0, T = 0, P = 0;
  if (!readNumber(FormZalpInput->EditKrat, K) || !readNumber(FormZalpInput->EditTime, T) ||
      !readNumber(FormZalpInput->EditPeriod, P)) {
    rt::ui::MessageBox("Невірний формат даних", "Помилка", rt::ui::MB_OK);
    return;
  }
  // The grid's edits are saved first; a save that fails adds nothing.
  SaveChanges();
  AddSourceEmissions(source, K, T, P);
}

void TFormZalp::AddSourceEmissions(double Source, double K, double T, double P) {
  ClosePage();
  try {
    QueryVibrs.SetDatabaseName(Data->DBPath);
    QueryVibrs.Open();
    TabZV.SetDatabaseName(Data->DBPath);
    TabZVadd.SetDatabaseName(Data->DozvilPath);
    writeBoth([&] {
      // The tables are closed before a failure puts their rows back.
      struct Closer {
        TFormZalp* page;
        ~Closer() {
          for (DataSet* t : {static_cast<DataSet*>(&page->TabZV), static_cast<DataSet*>(&page->TabZVadd)}) {
            try {
              closeIfOpen(*t);
            } catch (...) {
            }
          }
        }
      } closer{this};
      TabZV.Open();
      TabZVadd.Open();
      for (QueryVibrs.First(); !QueryVibrs.Eof(); QueryVibrs.Next()) {
        const Field& istochn = QueryVibrs.FieldByName("ISTOCHN");
        if (istochn.IsNull() || istochn.AsFloat() != Source) continue;
        const Variant subst = QueryVibrs.FieldByName("SUBST").Value();
        const std::vector<Variant> key = {Variant::real(Source), subst};
        if (subst.isNull() || TabZV.Locate("Z_IST;SUBST", key)) continue;  // an existing row stays as it is
        const SalvoValues v = SalvoFormulas(numberOf(QueryVibrs.FieldByName("VIBR_05")),
                                            numberOf(QueryVibrs.FieldByName("FC")), K, P, T, CheckBoxMg->isChecked());
        TabZV.Append();
        TabZV.FieldByName("Z_IST").SetAsFloat(Source);
        TabZV.FieldByName("SUBST").SetValue(subst);
        TabZV.FieldByName("PERIOD").SetAsFloat(P);
        TabZV.FieldByName("TIME").SetAsFloat(T);
        TabZV.FieldByName("V_ZALP").SetAsFloat(v.V_ZALP);
        TabZV.FieldByName("V_Z_GOD").SetAsFloat(v.V_Z_GOD);
        TabZV.Post();
        // One own row for the salvo emission: one left behind by a row
        // deleted elsewhere is taken over.
        if (TabZVadd.Locate("Z_IST;SUBST", key)) {
          TabZVadd.Edit();
        } else {
          TabZVadd.Append();
          TabZVadd.FieldByName("Z_IST").SetAsFloat(Source);
          TabZVadd.FieldByName("SUBST").SetValue(subst);
        }
        TabZVadd.FieldByName("KRAT").SetAsFloat(K);
        TabZVadd.FieldByName("V_Z_MG").SetAsFloat(v.V_Z_MG);
        TabZVadd.Post();
      }
    });
  } catch (...) {
    ClosePage();
    OpenPage();
    throw;
  }
  ClosePage();
  OpenPage();
}

void TFormZalp::ButtonRecalcClick() {
  if (!QueryZV.Active()) return;
  const double K = numberOf(QueryZV.FieldByName("KRAT"));
  const double P = numberOf(QueryZV.FieldByName("PERIOD"));
  const double T = numberOf(QueryZV.FieldByName("TME"));
  if (K == 0 || P == 0 || T == 0) return;
  closeIfOpen(QueryVibrs);
  QueryVibrs.SetDatabaseName(Data->DBPath);
  QueryVibrs.Open();
  const SalvoValues v =
      fromTotals(numberOf(QueryZV.FieldByName("Z_IST")), numberOf(QueryZV.FieldByName("SUBST")), K, P, T);
  QueryVibrs.Close();
  EditRow(QueryZV);
  QueryZV.FieldByName("V_ZALP").SetAsFloat(v.V_ZALP);
  QueryZV.FieldByName("V_Z_GOD").SetAsFloat(v.V_Z_GOD);
  QueryZV.FieldByName("V_Z_MG").SetAsFloat(v.V_Z_MG);
  QueryZV.Post();
}

}  // namespace prep
