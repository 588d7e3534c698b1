/*
 * Builds and edits the substance tables of the open database: SUB.DB with limits, groups and
 * marks, and SUBA.DB with the values for tables 9.x. BuildTables seeds SUB.DB from SUBSTAN.DBF and
 * the reference files, then makes SUBA.DB out of SUB.DB, so the order is fixed. On the open page
 * QuerySubst joins both tables with cached updates, and QuerySubstUpdateRecord splits each saved
 * row between them again. Some commands edit rows through QuerySubst; others close the page,
 * change the files through changeSubstances and reopen it. Names are composed from the current row
 * of Reference(), which has to be located first.
 */
#include "prep/pages/f_subst.h"

#include "common/layouts.h"
#include "common/values.h"
#include "prep/kit/actions.h"
#include "prep/kit/dat.h"
#include "prep/kit/datasets.h"
#include "prep/kit/f_select.h"
#include "prep/kit/fileops.h"
#include "prep/kit/inifiles.h"
#include "prep/kit/rebuild.h"
#include "prep/pages/subst_rules.h"
#include "prep/shell/f_progress.h"
#include "runtime/paths/paths.h"
#include "runtime/tables/table.h"
#include "runtime/text/strings.h"
#include "runtime/ui/dialogs.h"

namespace prep {

TFormSubst* FormSubst = nullptr;

namespace tb = rt::tables;
using rt::data::DataSet;
using rt::data::DataSetState;
using rt::data::Field;
using rt::data::UpdateAction;
using rt::data::UpdateKind;
using rt::data::Variant;

namespace {

// --- the statements -------------------------------------------------------------

// The seeding source: every row of SUBSTAN.DBF with its reference values.
const char* const kSubstTabSql = R"(SELECT S.SUBST, S.NAME_SUBST, S.CLASS, P.PDK_MAX AS PDK, P.PDK_DAY, P.OBUV, O.POROG, O.GR_OBLIK
FROM "SUBSTAN.DBF" S
LEFT JOIN PDK_BASE_FILE P ON P.PDK_CODE = S.SUBST
LEFT JOIN OBLIK_BASE_FILE O ON O.GR_OBLIK = P.GR_OBLIK
ORDER BY S.SUBST)";
// The same with the emission standards.
const char* const kSubstNSql = R"(SELECT S.SUBST, S.NAME_SUBST, S.CLASS, P.PDK_MAX AS PDK, P.PDK_DAY, P.OBUV, O.POROG, O.GR_OBLIK,
  N.GR_NORM, N.RASHOD1, N.RASHOD2, N.CONC
FROM "SUBSTAN.DBF" S
LEFT JOIN PDK_BASE_FILE P ON P.PDK_CODE = S.SUBST
LEFT JOIN OBLIK_BASE_FILE O ON O.GR_OBLIK = P.GR_OBLIK
LEFT JOIN PDKN_BASE_FILE N ON N.PDK_CODE = S.SUBST
ORDER BY S.SUBST)";
// The reference: every substance of PDK.DBF with its 2-TP group.
const char* const kSubstTabChSql = R"(SELECT P.PDK_CODE AS CODE, P.PDK_CODE AS SUBST, P.NAME_UKR AS NAME, P.NAME_UKR AS NAME_SUBST,
  P.PDK_MAX AS PDK, P.PDK_DAY, CAST(P.CLASS AS FLOAT) AS CLASS, P.OBUV, O.POROG, O.GR_OBLIK, O.NAME_UKR
FROM PDK_BASE_FILE P
LEFT JOIN OBLIK_BASE_FILE O ON O.GR_OBLIK = P.GR_OBLIK
ORDER BY P.PDK_CODE)";
// The same with the emission standards.
const char* const kSubstNChSql = R"(SELECT P.PDK_CODE AS CODE, P.PDK_CODE AS SUBST, P.NAME_UKR AS NAME, P.NAME_UKR AS NAME_SUBST,
  P.PDK_MAX AS PDK, P.PDK_DAY, CAST(P.CLASS AS FLOAT) AS CLASS, P.OBUV, O.POROG, O.GR_OBLIK, O.NAME_UKR,
  N.GR_NORM, N.RASHOD1, N.RASHOD2, N.CONC, N.NAME AS NAME_GR, N.PDK_CODE_N AS CODE_GR, N.GR_OBLIK_N AS OBLIK_GR
FROM PDK_BASE_FILE P
LEFT JOIN OBLIK_BASE_FILE O ON O.GR_OBLIK = P.GR_OBLIK
LEFT JOIN PDKN_BASE_FILE N ON N.PDK_CODE = P.PDK_CODE
ORDER BY P.PDK_CODE)";
// The substances by their 2-TP groups.
const char* const kSubstCheckSql = R"(SELECT P.PDK_CODE AS SUBST, P.NAME_UKR AS NAME_SUBST, O.GR_OBLIK, O.NAME_UKR, O.POROG
FROM PDK_BASE_FILE P
LEFT JOIN OBLIK_BASE_FILE O ON O.GR_OBLIK = P.GR_OBLIK
ORDER BY O.GR_OBLIK, P.PDK_CODE)";
// Feeds SUBA.DB. GR_NORM is selected because the calculated fields of QuerySubstAdd decide by it
// which group and code a substance gets.
const char* const kSubstAddSql = R"(SELECT SUBST, GR_OBLIK, NAME_SUBST, GR_NORM
FROM "DOZVIL\SUB.DB"
ORDER BY SUBST, GR_OBLIK)";
const char* const kExclSql = R"(SELECT SUBST, EXCL FROM "EXCL.DB")";
const char* const kSubstASql = R"(SELECT SUBST, NAME_SUBST, PDK, HAZ_CLASS FROM "DOZVIL\SUB.DB" ORDER BY SUBST)";

// The fields of SUBA.DB that the grid shows beside those of SUB.DB.
const char* const kAddFields[] = {"NAME_SUBST_GR", "SUBST_GR", "GR_OBLIK_GR"};

std::string reportIni() { return rt::os::programFolder() + "REPORT.INI"; }

// A missing field and a null value both give no number, which keeps them apart from a stored 0.
std::optional<double> numberOf(const Field* f) {
  if (!f || f->IsNull()) return std::nullopt;
  return f->AsFloat();
}
std::optional<double> numberOf(const Field& f) { return numberOf(&f); }
// The text of a field the data set may lack (the reference without the
// standards has no standards name).
std::string textOf(const DataSet& ds, const char* field) {
  const Field* f = ds.FindField(field);
  return f ? f->AsString() : std::string();
}
// A column the query lacks reads as null. QuerySubstAddCalcFields relies on this: the reference
// without the standards has no OBLIK_GR or CODE_GR.
Variant valueOf(const DataSet& ds, const char* field) {
  const Field* f = ds.FindField(field);
  return f ? f->Value() : Variant::null();
}
int groupOf(const Field& f) { return f.IsNull() ? 0 : static_cast<int>(f.AsInteger()); }

bool editing(const DataSet& ds) { return ds.State() == DataSetState::Edit || ds.State() == DataSetState::Insert; }

// A row of a table file being written, its values set by field name.
class RowOf {
 public:
  // Starts with one unset value for each field; the table is held by reference and must outlive
  // the row.
  explicit RowOf(tb::Table& t) : t_(t), r_(t.fields().size()) {}
  // A field the table lacks is skipped without error, so a row can be written to a file with fewer
  // columns. The value is converted to the field's type before it is stored.
  void set(const char* field, const Variant& v) {
    const int i = t_.fieldIndex(field);
    if (i < 0) return;
    const tb::FieldDef& f = t_.fields()[static_cast<std::size_t>(i)];
    Variant value = common::ConvertForField(v, f.type);
    // Checked after the conversion, since the value may become a string there; longer text is cut
    // to the field's size.
    if (f.type == tb::FieldType::String && value.kind() == tb::ValueKind::String && f.size > 0)
      value = Variant::string(rt::text::utf8Left(value.asString(), static_cast<std::size_t>(f.size)));
    r_[static_cast<std::size_t>(i)] = value;
  }
  void append() { t_.append(r_); }

 private:
  tb::Table& t_;
  tb::Record r_;
};

}  // namespace

TFormSubst::~TFormSubst() { ClosePage(); }

// --- data sets ---------------------------------------------------------------------

void TFormSubst::setupQueries() {
  // Sets up fields, statements and handlers without opening anything. The reference queries get
  // their statements and folder later, from prepareQueries.
  const common::Layout& sub = common::GetLayout("SUB.DB");
  QuerySubst.Name = "QuerySubst";
  std::string select;
  // One loop declares the field and names it in the SELECT, which keeps the two lists in step. The
  // first field goes in with a bare S. prefix and later ones with a leading comma.
  for (const auto& f : sub.fields) {
    AddLayoutField(QuerySubst, "SUB.DB", f.name);
    select += (select.empty() ? "S." : ", S.") + f.name;
  }
  for (const char* f : kAddFields) {
    AddLayoutField(QuerySubst, "SUBA.DB", f);
    select += std::string(", A.") + f;
  }
  // The left join keeps a substance that has no SUBA.DB row; its three added fields are then null.
  QuerySubst.SQL.SetText("SELECT " + select +
                         "\nFROM \"DOZVIL\\SUB.DB\" S\nLEFT JOIN \"DOZVIL\\SUBA.DB\" A ON A.SUBST = S.SUBST"
                         "\nORDER BY S.GR_OBLIK, S.SUBST");
  // Posted rows wait in memory until ApplyUpdates, and then reach the two files through
  // OnUpdateRecord, since one statement cannot update a join.
  QuerySubst.SetCachedUpdates(true);
  AddDataSet(QuerySubst, DataFolder::Database);

  // The two update objects: SUB.DB with all its fields, SUBA.DB with the
  // substance and its tables-9.x values; a new substance enters SUBA.DB
  // with its own code, group and name as those values.
  std::string columns, values, set;
  // For two fields SUBST and PDK the strings become "SUBST, PDK", ":SUBST, :PDK" and "SUBST =
  // :SUBST, PDK = :PDK".
  for (const auto& f : sub.fields) {
    columns += (columns.empty() ? "" : ", ") + f.name;
    values += (values.empty() ? ":" : ", :") + f.name;
    set += (set.empty() ? "" : ", ") + f.name + " = :" + f.name;
  }
  USQLSubst.InsertSQL.SetText("INSERT INTO \"DOZVIL\\SUB.DB\" (" + columns + ")\nVALUES (" + values + ")");
  // The row is found by the code it had before the edit, so a changed SUBST still hits the right
  // row.
  USQLSubst.ModifySQL.SetText("UPDATE \"DOZVIL\\SUB.DB\" SET " + set + "\nWHERE SUBST = :OLD_SUBST");
  USQLSubst.DeleteSQL.SetText("DELETE FROM \"DOZVIL\\SUB.DB\" WHERE SUBST = :OLD_SUBST");
  USQLSubstAdd.InsertSQL.SetText(
      "INSERT INTO \"DOZVIL\\SUBA.DB\" (SUBST, GR_OBLIK, NAME_SUBST, SUBST_N, SUBST_GR, GR_OBLIK_GR, NAME_SUBST_GR)\n"
      "VALUES (:SUBST, :GR_OBLIK, :NAME_SUBST, :SUBST, :SUBST, :GR_OBLIK, :NAME_SUBST)");
  USQLSubstAdd.ModifySQL.SetText(
      "UPDATE \"DOZVIL\\SUBA.DB\" SET SUBST = :SUBST, GR_OBLIK = :GR_OBLIK, NAME_SUBST = :NAME_SUBST,\n"
      "  SUBST_GR = :SUBST_GR, GR_OBLIK_GR = :GR_OBLIK_GR, NAME_SUBST_GR = :NAME_SUBST_GR\nWHERE SUBST = :OLD_SUBST");
  USQLSubstAdd.DeleteSQL.SetText("DELETE FROM \"DOZVIL\\SUBA.DB\" WHERE SUBST = :OLD_SUBST");
  QuerySubst.OnUpdateRecord = [this](DataSet&, UpdateKind kind, UpdateAction& action) {
    QuerySubstUpdateRecord(kind, action);
  };

  QuerySubst.AfterInsert = [this](DataSet&) { QuerySubstAfterInsert(); };
  QuerySubst.BeforePost = [](DataSet& ds) { RequireNumber(ds, "SUBST", "Недопустимий код речовини"); };
  QuerySubst.AfterPost = [](DataSet& ds) { CheckDuplicate(ds, {"SUBST"}, "Дублікат по ключовим полям"); };
  Field& norm = QuerySubst.FieldByName("GR_NORM");
  norm.OnGetText = [this](Field& f, std::string& t, bool d) { TYPE_GR_SUBSTGetText(f, t, d); };
  norm.OnSetText = [this](Field& f, const std::string& t) { TYPE_GR_SUBSTSetText(f, t); };
  Field& kat = QuerySubst.FieldByName("KAT");
  kat.OnGetText = [this](Field& f, std::string& t, bool d) { QuerySubstKATGetText(f, t, d); };
  kat.OnSetText = [this](Field& f, const std::string& t) { QuerySubstKATSetText(f, t); };
  DSourceSubst.SetDataSet(&QuerySubst);

  // The seeding sources and the reference lists: PDK_TAB calculated, the
  // names shown decoded.
  struct Named {
    rt::data::Query& query;
    const char* name;
  };
  // These four share the calculated PDK_TAB. The name handlers are attached after opening, because
  // the queries return different sets of name columns and the absent ones are skipped.
  for (const Named& n : {Named{QuerySubstTab, "QuerySubstTab"}, Named{QuerySubstN, "QuerySubstN"},
                         Named{QuerySubstNCh, "QuerySubstNCh"}, Named{QuerySubstTabCh, "QuerySubstTabCh"}}) {
    n.query.Name = n.name;
    n.query.AddField("PDK_TAB", rt::data::FieldType::Float, 0, rt::data::FieldKind::Calculated);
    n.query.OnCalcFields = [this](DataSet& ds) { QuerySubstTabCalcFields(ds); };
    n.query.AfterOpen = [this](DataSet& ds) {
      for (const char* name : {"NAME", "NAME_SUBST", "NAME_UKR", "NAME_GR"})
        if (Field* f = ds.FindField(name))
          f->OnGetText = [this](Field& s, std::string& t, bool d) { GetText(s, t, d); };
    };
  }
  QuerySubstCheck.Name = "QuerySubstCheck";
  QuerySubstAdd.Name = "QuerySubstAdd";
  // Named like the SUBA.DB columns, so UpdateNameRow can copy them across by name.
  QuerySubstAdd.AddField("SUBST_GR", rt::data::FieldType::Float, 0, rt::data::FieldKind::Calculated);
  QuerySubstAdd.AddField("GR_OBLIK_GR", rt::data::FieldType::Float, 0, rt::data::FieldKind::Calculated);
  QuerySubstAdd.AddField("NAME_SUBST_GR", rt::data::FieldType::String, 120, rt::data::FieldKind::Calculated);
  QuerySubstAdd.OnCalcFields = [this](DataSet&) { QuerySubstAddCalcFields(); };
  QueryExcl.Name = "QueryExcl";
  QueryExcl.SQL.SetText(kExclSql);
  QuerySubstA.Name = "QuerySubstA";
  QuerySubstA.SQL.SetText(kSubstASql);
  TabSubst.Name = "TabSubst";
  TabSubstAdd.Name = "TabSubstAdd";
  TabSubstA.Name = "TabSubstA";
  DSourceSubstCh.SetDataSet(&QuerySubstNCh);
}

// Leaves the query closed with the real table names in place. PDK_BASE_FILE is not part of the
// text PDKN_BASE_FILE, so the first replacement does not spoil the third.
void TFormSubst::prepare(rt::data::Query& query, const std::string& sql) {
  query.Close();
  query.SetDatabaseName(Data->DBPath);
  std::vector<std::string> lines = rt::text::split(sql, '\n');
  TData::ReplaceInSQL(lines, "PDK_BASE_FILE", Data->ReferenceTable("PDK.DBF"));
  TData::ReplaceInSQL(lines, "OBLIK_BASE_FILE", Data->ReferenceTable("OBLIK.DBF"));
  TData::ReplaceInSQL(lines, "PDKN_BASE_FILE", Data->ReferenceTable("PDKN.DBF"));
  std::string text;
  for (const auto& line : lines) text += (text.empty() ? "" : "\n") + line;
  query.SQL.SetText(text);
}

// Closes all six queries and decides standards_, so it has to run before the reference or a
// seeding source is opened.
void TFormSubst::prepareQueries() {
  // Without PDKN.DBF nothing reads it: the names, the pick and the tables-9.x
  // values come from the reference without the standards.
  standards_ = FileExists(Data->NSIPath + "\\PDKN.DBF");
  prepare(QuerySubstCheck, kSubstCheckSql);
  prepare(QuerySubstTabCh, kSubstTabChSql);
  prepare(QuerySubstNCh, kSubstNChSql);
  prepare(QuerySubstAdd, kSubstAddSql);
  prepare(QuerySubstTab, kSubstTabSql);
  prepare(QuerySubstN, kSubstNSql);
}

// --- options -----------------------------------------------------------------------

void TFormSubst::LoadOptions() {
  const std::string ini = reportIni();
  // While loading_ is set SaveOptions returns at once; otherwise a control changed here could
  // write half-read options back to the file.
  loading_ = true;
  CheckBoxAuto->setChecked(ini::ReadInteger(ini, "Subst", "auto_spec_names", 1) == 1);
  CheckBoxAuto3k->setChecked(ini::ReadInteger(ini, "Subst", "auto_3k", 0) == 1);
  // One choice of three, set in this order.
  const std::pair<QRadioButton*, std::pair<const char*, int>> radios[] = {
      {RadioButton3konly, {"3k_only", 1}}, {RadioButton309, {"309", 0}}, {RadioButtonSame, {"same", 0}}};
  // When several keys hold 1 the last one wins: with 3k_only and 309 both 1, RadioButton309 ends
  // up checked. When none does, the buttons stay as they were.
  for (const auto& [button, key] : radios)
    if (ini::ReadInteger(ini, "Subst", key.first, key.second) == 1)
      for (const auto& [other, unused] : radios) other->setChecked(other == button);
  // The stored number passes NameRuleOr with the default as fallback, because the file may hold a
  // number that is no rule.
  ComboBoxName->setCurrentIndex(subst::NameRuleOr(ini::ReadInteger(ini, "Subst", "names", subst::kDefaultNameRule),
                                                  subst::kDefaultNameRule));
  ComboBoxNameNorm->setCurrentIndex(subst::NameRuleOr(
      ini::ReadInteger(ini, "Subst", "names_norm", subst::kDefaultNameNormRule), subst::kDefaultNameNormRule));
  loading_ = false;
  optionsRead_ = true;
}

void TFormSubst::SaveOptions() {
  if (loading_) return;
  const std::string ini = reportIni();
  ini::WriteInteger(ini, "Subst", "auto_spec_names", CheckBoxAuto->isChecked() ? 1 : 0);
  ini::WriteInteger(ini, "Subst", "auto_3k", CheckBoxAuto3k->isChecked() ? 1 : 0);
  ini::WriteInteger(ini, "Subst", "3k_only", RadioButton3konly->isChecked() ? 1 : 0);
  ini::WriteInteger(ini, "Subst", "309", RadioButton309->isChecked() ? 1 : 0);
  ini::WriteInteger(ini, "Subst", "same", RadioButtonSame->isChecked() ? 1 : 0);
  ini::WriteInteger(ini, "Subst", "names", ComboBoxName->currentIndex());
  ini::WriteInteger(ini, "Subst", "names_norm", ComboBoxNameNorm->currentIndex());
}

int TFormSubst::NameRule() const { return subst::NameRuleOr(ComboBoxName->currentIndex(), subst::kDefaultNameRule); }
int TFormSubst::NameNormRule() const {
  return subst::NameRuleOr(ComboBoxNameNorm->currentIndex(), subst::kDefaultNameNormRule);
}

// --- rules ---------------------------------------------------------------------------

std::string TFormSubst::ComposeName(int Rule, int StandardsGroup) {
  // Works on the row the reference stands on, so the caller must have located it. Without the
  // standards NAME_GR is absent and an empty text is passed.
  const DataSet& ref = Reference();
  return subst::ComposeName(Rule, {textOf(ref, "NAME"), textOf(ref, "NAME_UKR"),
                                   subst::StandardsName(StandardsGroup, textOf(ref, "NAME_GR"))});
}

// Code and group must both match a reference row, otherwise the name stays as it is. An error
// cancels the edit of this row and is swallowed, so a run over all rows goes on to the next.
void TFormSubst::FillNameFromReference(DataSet& DataSet, const std::string& NameField, int Rule) {
  rt::data::Query& ref = Reference();
  if (!ref.Active()) ref.Open();
  try {
    if (!ref.Locate("SUBST;GR_OBLIK", {DataSet.FieldByName("SUBST").Value(), DataSet.FieldByName("GR_OBLIK").Value()}))
      return;
    DataSet.Edit();
    DataSet.FieldByName(NameField).SetAsString(ComposeName(Rule, groupOf(DataSet.FieldByName("GR_NORM"))));
    DataSet.Post();
  } catch (const std::exception&) {
    if (editing(DataSet)) DataSet.Cancel();
  }
}

std::string TFormSubst::CategoryOf(const Field& CodeField) const {
  return subst::CategoryOf(numberOf(CodeField), Data->Usual, Data->Hazard);
}

// Needs openExcl first. A closed list, an unlisted substance and a failed search all give empty
// marks.
std::string TFormSubst::ExclusionsOf(double Subst) {
  try {
    if (QueryExcl.Active() && QueryExcl.Locate("SUBST", Variant::real(Subst)))
      return QueryExcl.FieldByName("EXCL").AsString();
  } catch (const std::exception&) {
  }
  return {};
}

namespace {
// The exclusion list of the program folder; without it every substance has
// no marks.
void openExcl(rt::data::Query& excl) {
  // Leaves the query closed when the file is missing, which ExclusionsOf tests with Active(). The
  // caller closes it after use.
  excl.Close();
  excl.SetDatabaseName(rt::os::programFolder());
  if (FileExists(rt::os::programFolder() + "EXCL.DB")) excl.Open();
}
}  // namespace

// Takes the first usable limit: PDK 0.2 with PDK_DAY 0.05 gives 0.2, while PDK 0 or null gives
// 0.05. With no value in either, PDK_TAB is null.
void TFormSubst::QuerySubstTabCalcFields(DataSet& ds) {
  const Field* pdk = ds.FindField("PDK");
  const Field* day = ds.FindField("PDK_DAY");
  Field& tab = ds.FieldByName("PDK_TAB");
  if (pdk && !pdk->IsNull() && pdk->AsFloat() != 0)
    tab.SetValue(pdk->Value());
  else if (day)
    tab.SetValue(day->Value());
}

// Works out the tables-9.x group, code and name of one SUB.DB row. With GR_NORM 1 the group is
// 3000 and the code stays null; with another group both come from the standards columns of the
// reference.
void TFormSubst::QuerySubstAddCalcFields() {
  DataSet& q = QuerySubstAdd;
  Field& substGr = q.FieldByName("SUBST_GR");
  Field& groupGr = q.FieldByName("GR_OBLIK_GR");
  Field& nameGr = q.FieldByName("NAME_SUBST_GR");
  const int norm = groupOf(q.FieldByName("GR_NORM"));
  if (norm == 1) groupGr.SetAsFloat(3000);
  bool found = false;
  rt::data::Query& ref = Reference();
  try {
    if (!ref.Active()) ref.Open();
    found = ref.Locate("SUBST", q.FieldByName("SUBST").Value());
    if (found) {
      if (norm != 1) {
        groupGr.SetValue(valueOf(ref, "OBLIK_GR"));
        substGr.SetValue(valueOf(ref, "CODE_GR"));
      }
      nameGr.SetAsString(ComposeName(NameNormRule(), norm));
    }
  } catch (const std::exception& e) {
    rt::ui::MessageBox(e.what(), "", rt::ui::MB_OK);
  }
  // A substance the standards do not list keeps its own group and code.
  if (found && groupGr.IsNull() && substGr.IsNull()) {
    // Reached too when the reference lacks the standards columns, since valueOf gave null for
    // both. A row with GR_NORM 1 does not get here, its group being 3000 already.
    groupGr.SetValue(ref.FieldByName("GR_OBLIK").Value());
    substGr.SetValue(ref.FieldByName("SUBST").Value());
  }
}

void TFormSubst::TYPE_GR_SUBSTGetText(Field& Sender, std::string& Text, bool) {
  Text = subst::StandardsGroupText(Sender.IsNull() ? std::nullopt : std::optional<int>(groupOf(Sender)));
}

// Compares the value before and after to see whether the group really changed. From 1 to 2 the
// three limits and the 9.x name are cleared; from empty to 1 the limits are set and the name is
// cleared; text that names no group changes nothing.
void TFormSubst::TYPE_GR_SUBSTSetText(Field& Sender, const std::string& Text) {
  DataSet& ds = QuerySubst;
  const Variant old = Sender.Value();
  if (Text.empty()) {
    Sender.Clear();
  } else if (const auto group = subst::StandardsGroupOf(Text)) {
    Sender.SetAsFloat(*group);
    if (*group == 1) {
      ds.FieldByName("RASHOD1").SetAsFloat(subst::kGroup1Rashod1);
      ds.FieldByName("RASHOD2").SetAsFloat(subst::kGroup1Rashod2);
      ds.FieldByName("GDV").SetAsFloat(subst::kGroup1Gdv);
    }
  }
  if (common::SameKeyValue(Sender.Value(), old)) return;
  // Another group: the group-1 limit goes, and the name in tables 9.x is
  // composed again on request.
  if (common::SameKeyValue(old, Variant::real(1)))
    for (const char* f : {"RASHOD1", "RASHOD2", "GDV"}) ds.FieldByName(f).Clear();
  ds.FieldByName("NAME_SUBST_GR").Clear();
}

void TFormSubst::QuerySubstKATGetText(Field& Sender, std::string& Text, bool) {
  Text = subst::CategoryText(Sender.AsString());
}

// Unknown text leaves the field alone; a known text that stands for no category clears it to null
// instead of storing an empty string.
void TFormSubst::QuerySubstKATSetText(Field& Sender, const std::string& Text) {
  const auto stored = subst::CategoryOfText(Text);
  if (!stored) return;
  if (stored->empty())
    Sender.Clear();
  else
    Sender.SetAsString(*stored);
}

// --- building the tables -------------------------------------------------------------

bool TFormSubst::BuildTables() {
  ClosePage();
  // The options are read before the first build of a run, and at every
  // opening of the page.
  if (!optionsRead_) LoadOptions();
  return Attempt("", [this] { buildSubstances(); });
}

// Order matters throughout: SUBSTAN.DBF is the source of SUB.DB, and SUB.DB the source of SUBA.DB.
void TFormSubst::buildSubstances() {
  prepareQueries();
  // An older SUBSTAN.DBF without CLASS is upgraded keeping its rows.
  EnsureTable(Data->DBPath, "SUBSTAN.DBF");

  // SUB.DB: seeded when it is made; an older layout without KAT keeps its
  // rows, which get their categories and marks.
  const bool existed = FileExists(Data->DozvilPath + "\\SUB.DB");
  // Set when SUB.DB is seeded with rows or rebuilt, and the later question about renewing names
  // depends on it; an empty SUBSTAN.DBF leaves it false.
  bool added = false;
  // Whether the file existed was read beforehand, because it is there afterwards in either case;
  // an upgraded table keeps its own rows and is not seeded.
  const TableBuild sub = EnsureTable(Data->DozvilPath, "SUB.DB", [&](const std::string& path) {
    if (!existed) {
      seedSubstances(path);
      added = tb::Table::open(path)->recordCount() > 0;
    }
  });
  if (sub == TableBuild::Rebuilt) {
    added = true;
    renewMarks(true);
  }
  // SUBA.DB is there before the grid, which joins it, opens.
  const bool madeAdd = makeAddTable();
  // Names in SUB.DB are renewed first, because UpdateNameTable copies them into SUBA.DB.
  if (added) refreshNamesAfterSeeding();
  if (madeAdd) UpdateNameTable(true);
}

// Fills the new SUB.DB at the path it is given, one row for each row of the source query. The
// reference is a second query, on which each substance is located for its name.
void TFormSubst::seedSubstances(const std::string& path) {
  rt::data::Query& source = standards_ ? QuerySubstN : QuerySubstTab;
  rt::data::Query& ref = Reference();
  source.Open();
  ref.Close();
  ref.Open();
  openExcl(QueryExcl);
  const bool auto3k = CheckBoxAuto3k->isChecked();
  auto t = tb::Table::open(path, tb::OpenMode::ReadWrite);
  for (source.First(); !source.Eof(); source.Next()) {
    RowOf row(*t);
    const Variant subst = source.FieldByName("SUBST").Value();
    const Field& group = source.FieldByName("GR_OBLIK");
    row.set("SUBST", subst);
    row.set("GR_OBLIK", group.Value());
    // The name by the reference row of this substance and group; the row has
    // no standards group yet.
    if (ref.Locate("SUBST;GR_OBLIK", {subst, group.Value()})) row.set("NAME_SUBST", Variant::string(ComposeName(NameRule(), 0)));
    row.set("PDK", source.FieldByName("PDK_TAB").Value());
    row.set("OBUV", source.FieldByName("OBUV").Value());
    row.set("POROG", source.FieldByName("POROG").Value());
    // A class outside 1 to 4, or a group that takes none, leaves HAZ_CLASS unset: 0 or 5 is
    // dropped, 2 is stored if the group allows it.
    const auto hazard = numberOf(source.FieldByName("CLASS"));
    if (hazard && *hazard >= 1 && *hazard <= 4 && !subst::TakesNoHazardClass(numberOf(group)))
      row.set("HAZ_CLASS", Variant::real(*hazard));
    // Just the query with the standards returns these columns; its CONC becomes GDV.
    if (standards_) {
      row.set("GR_NORM", source.FieldByName("GR_NORM").Value());
      row.set("RASHOD1", source.FieldByName("RASHOD1").Value());
      row.set("RASHOD2", source.FieldByName("RASHOD2").Value());
      row.set("GDV", source.FieldByName("CONC").Value());
    }
    // Comes after the standards so that the fixed values of group 1 replace theirs. A null group
    // does not qualify.
    if (auto3k && numberOf(group) && subst::IsGroup3000(*numberOf(group))) {
      row.set("GR_NORM", Variant::real(1));
      row.set("RASHOD1", Variant::real(subst::kGroup1Rashod1));
      row.set("RASHOD2", Variant::real(subst::kGroup1Rashod2));
      row.set("GDV", Variant::real(subst::kGroup1Gdv));
    }
    row.set("KAT", Variant::string(CategoryOf(group)));
    if (const auto code = numberOf(source.FieldByName("SUBST"))) row.set("EXCL", Variant::string(ExclusionsOf(*code)));
    row.append();
  }
  source.Close();
  QueryExcl.Close();
}

// Rewrites EXCL of every SUB.DB row from the list, blanking it for unlisted substances; KAT is
// recomputed just when asked. SUBA.DB is left alone.
void TFormSubst::renewMarks(bool categories) {
  openExcl(QueryExcl);
  changeSubstances(
      [&](DataSet& row) {
        row.Edit();
        if (categories) row.FieldByName("KAT").SetAsString(CategoryOf(row.FieldByName("GR_OBLIK")));
        const auto code = numberOf(row.FieldByName("SUBST"));
        row.FieldByName("EXCL").SetAsString(code ? ExclusionsOf(*code) : std::string());
        row.Post();
        return false;
      },
      std::nullopt);
  QueryExcl.Close();
}

// Uses the page's own query and command, so the user is asked and may decline. Either way the
// cached rows are applied; an error closes the page but does not stop the build.
void TFormSubst::refreshNamesAfterSeeding() {
  try {
    QuerySubst.Close();
    QuerySubst.SetDatabaseName(Data->DBPath);
    QuerySubst.Open();
    ButtonAllClick();
    if (editing(QuerySubst)) QuerySubst.Post();
    QuerySubst.ApplyUpdates();
    QuerySubst.Close();
  } catch (const rt::data::Abort&) {
    ClosePage();
  } catch (const std::exception& e) {
    rt::ui::MessageBox(e.what(), "", rt::ui::MB_OK);
    ClosePage();
  }
}

// Writes rows with the code alone; UpdateNameTable(true) fills in the rest afterwards. True means
// the file was made or remade here.
bool TFormSubst::makeAddTable() {
  // A SUBA.DB of an older layout is made anew from SUB.DB like a missing one.
  const TableBuild add = EnsureTable(Data->DozvilPath, "SUBA.DB", [this](const std::string& path) {
    auto t = tb::Table::open(path, tb::OpenMode::ReadWrite);
    QuerySubstAdd.Open();
    for (QuerySubstAdd.First(); !QuerySubstAdd.Eof(); QuerySubstAdd.Next()) {
      RowOf row(*t);
      row.set("SUBST", QuerySubstAdd.FieldByName("SUBST").Value());
      row.append();
    }
    QuerySubstAdd.Close();
  });
  return add != TableBuild::Present;
}

// With Full the 9.x group, code and name are overwritten too; without it they keep what they hold,
// and just the values copied from SUB.DB are renewed.
void TFormSubst::UpdateNameTable(bool Full) {
  TabSubstAdd.Close();
  TabSubstAdd.SetDatabaseName(Data->DozvilPath);
  TabSubstAdd.SetTableName("SUBA.DB");
  TabSubstAdd.Open();
  QuerySubstAdd.Open();
  for (TabSubstAdd.First(); !TabSubstAdd.Eof(); TabSubstAdd.Next()) UpdateNameRow(Full);
  TabSubstAdd.Close();
  QuerySubstAdd.Close();
}

void TFormSubst::UpdateNameRow(bool Full) {
  DataSet& row = TabSubstAdd;
  DataSet& q = QuerySubstAdd;
  try {
    if (!q.Locate("SUBST", row.FieldByName("SUBST").Value())) return;
    if (Full) {
      row.Edit();
      for (const char* f : {"GR_OBLIK_GR", "NAME_SUBST_GR", "SUBST_GR"})
        row.FieldByName(f).SetValue(q.FieldByName(f).Value());
      row.Post();
    }
    row.Edit();
    row.FieldByName("GR_OBLIK").SetValue(q.FieldByName("GR_OBLIK").Value());
    // Group and code with a line break between them: group 4 and code 301 give 4 above 301.
    row.FieldByName("COR_CODE").SetAsString(q.FieldByName("GR_OBLIK").AsString() + "\n" + q.FieldByName("SUBST").AsString());
    row.FieldByName("NAME_SUBST").SetValue(q.FieldByName("NAME_SUBST").Value());
    row.FieldByName("SUBST_N").SetValue(q.FieldByName("SUBST").Value());
    row.Post();
  } catch (const std::exception&) {
    if (editing(row)) row.Cancel();
  }
}

bool TFormSubst::RebuildTables(bool KeepData) {
  // Each table in turn: its rows saved, the file deleted, the build makes it
  // again (SUB.DB seeded from SUBSTAN.DBF, SUBA.DB from SUB.DB) and the saved
  // values come back by substance, its code, group and name as built.
  PageForm::RebuildTables({"SUB.DB", "SUBA.DB"}, KeepData);
  return true;
}

// Edits SUB.DB directly, so the page should be closed first. The callback posts the row itself and
// returns true when the SUBA.DB row has to follow. An empty refreshFull leaves SUBA.DB closed;
// false renews the copied values, and true the 9.x values as well.
void TFormSubst::changeSubstances(const std::function<bool(DataSet& row)>& change, std::optional<bool> refreshFull) {
  TabSubst.Close();
  TabSubst.SetDatabaseName(Data->DozvilPath);
  TabSubst.SetTableName("SUB.DB");
  TabSubst.Open();
  if (refreshFull) {
    TabSubstAdd.Close();
    TabSubstAdd.SetDatabaseName(Data->DozvilPath);
    TabSubstAdd.SetTableName("SUBA.DB");
    TabSubstAdd.Open();
  }
  for (TabSubst.First(); !TabSubst.Eof(); TabSubst.Next()) {
    if (!change(TabSubst) || !refreshFull) continue;
    if (!TabSubstAdd.Locate("SUBST", TabSubst.FieldByName("SUBST").Value())) continue;
    // Reopened for each changed row, so that it reads the values just posted and recalculates its
    // fields from them.
    QuerySubstAdd.Close();
    QuerySubstAdd.Open();
    UpdateNameRow(*refreshFull);
    QuerySubstAdd.Close();
  }
  TabSubst.Close();
  TabSubstAdd.Close();
}

// --- the page ------------------------------------------------------------------------

bool TFormSubst::OpenPage() {
  ClosePage();
  return Attempt("", [this] {
    // The warning check finishes with SUB.DB before the page's query opens; the reference is
    // reopened last and stays open for the name commands.
    LoadOptions();
    checkGroups3000();
    prepareQueries();
    PageForm::OpenPage();
    Reference().Close();
    Reference().Open();
  });
}

// Closes the reference and the exclusion list besides the base page's data sets; testing Active()
// lets it be called again when nothing is open.
bool TFormSubst::ClosePage() {
  PageForm::ClosePage();
  for (DataSet* ds : std::initializer_list<DataSet*>{&QueryExcl, &QuerySubstNCh, &QuerySubstTabCh})
    if (ds->Active()) ds->Close();
  return true;
}

// Warns when groups from 3000 to below 4000 occur and not one of them has GR_NORM 1. With 3001
// unset and then 3002 at 1, the second row cancels the warning and ends the search.
void TFormSubst::checkGroups3000() {
  bool warn = false;
  if (FileExists(Data->DozvilPath + "\\SUB.DB")) {
    TabSubst.Close();
    TabSubst.SetDatabaseName(Data->DozvilPath);
    TabSubst.SetTableName("SUB.DB");
    TabSubst.Open();
    for (TabSubst.First(); !TabSubst.Eof(); TabSubst.Next()) {
      const auto group = numberOf(TabSubst.FieldByName("GR_OBLIK"));
      if (!group || *group < 3000 || *group >= 4000) continue;
      if (groupOf(TabSubst.FieldByName("GR_NORM")) == 1 && !TabSubst.FieldByName("GR_NORM").IsNull()) {
        warn = false;
        break;
      }
      warn = true;
    }
    TabSubst.Close();
  }
  LabelCaution3k->setVisible(warn);
  if (warn) ButtonSetGrNorm->setFocus();
}

// The base page saves first; the files are then closed because the steps after it open them
// directly. CheckBoxAuto decides whether the stored 9.x values are overwritten.
void TFormSubst::SaveChanges() {
  PageForm::SaveChanges();
  ClosePage();
  BuildTables();
  UpdateNameTable(CheckBoxAuto->isChecked());
  OpenPage();
}

// Called for each cached row during ApplyUpdates. SUB.DB must take exactly one row, or the error
// stops the update; a missing SUBA.DB row is added for a change and ignored for a deletion.
void TFormSubst::QuerySubstUpdateRecord(UpdateKind UpdateKind, UpdateAction& UpdateAction) {
  if (RunStatement(USQLSubst.SQL(UpdateKind).Text(), QuerySubst) != 1) throw rt::data::DatabaseError("Update failed");
  // SUBA.DB follows SUB.DB: a substance that it lacks (SUB.DB made anew from
  // SUBSTAN.DBF beside an older SUBA.DB) gets its row there.
  if (RunStatement(USQLSubstAdd.SQL(UpdateKind).Text(), QuerySubst) == 0 && UpdateKind == UpdateKind::Modify)
    RunStatement(USQLSubstAdd.InsertSQL.Text(), QuerySubst);
  UpdateAction = UpdateAction::Applied;
}

// --- the pick ------------------------------------------------------------------------

bool TFormSubst::pickReference(bool newRow) {
  // Shows the reference in the pick dialog and leaves it on the chosen row, where takeReference
  // reads it. The result is true just for OK.
  rt::data::Query& list = Reference();
  list.Close();
  DSourceSubstCh.SetDataSet(&list);
  list.Open();
  FormSelect->SetDataSource(&DSourceSubstCh);
  FormSelect->AttachGrid(DBGridCh);
  // An existing row starts the pick on its own code and group; a new one has neither yet. A failed
  // search is ignored.
  if (!newRow) try {
      list.Locate("SUBST;GR_OBLIK", {QuerySubst.FieldByName("SUBST").Value(), QuerySubst.FieldByName("GR_OBLIK").Value()});
    } catch (const std::exception&) {
    }
  int result = rt::ui::mrCancel;
  try {
    result = FormSelect->ShowModal();
  } catch (...) {
    FormSelect->DetachGrid(DBGridCh);
    throw;
  }
  FormSelect->DetachGrid(DBGridCh);
  return result == rt::ui::mrOk;
}

// Copies the reference's current row into the row being edited, so it must follow a confirmed
// pickReference directly. The row is left unposted.
void TFormSubst::takeReference(bool newRow) {
  rt::data::Query& ref = Reference();
  DataSet& row = QuerySubst;
  openExcl(QueryExcl);
  if (!editing(row)) row.Edit();
  const Field& group = ref.FieldByName("GR_OBLIK");
  row.FieldByName("SUBST").SetValue(ref.FieldByName("SUBST").Value());
  row.FieldByName("GR_OBLIK").SetValue(group.Value());
  row.FieldByName("NAME_SUBST").SetAsString(ComposeName(NameRule(), groupOf(row.FieldByName("GR_NORM"))));
  row.FieldByName("PDK").SetValue(ref.FieldByName("PDK_TAB").Value());
  row.FieldByName("OBUV").SetValue(ref.FieldByName("OBUV").Value());
  row.FieldByName("POROG").SetValue(ref.FieldByName("POROG").Value());
  const auto hazard = numberOf(ref.FieldByName("CLASS"));
  if (hazard && *hazard >= 1 && *hazard <= 4 && !subst::TakesNoHazardClass(numberOf(group)))
    row.FieldByName("HAZ_CLASS").SetAsFloat(*hazard);
  if (standards_) {
    row.FieldByName("GR_NORM").SetValue(ref.FieldByName("GR_NORM").Value());
    row.FieldByName("RASHOD1").SetValue(ref.FieldByName("RASHOD1").Value());
    row.FieldByName("RASHOD2").SetValue(ref.FieldByName("RASHOD2").Value());
    row.FieldByName("GDV").SetValue(ref.FieldByName("CONC").Value());
  }
  // The 9.x values belonged to the previous substance; a new row has none yet.
  if (!newRow)
    for (const char* f : kAddFields) row.FieldByName(f).Clear();
  row.FieldByName("KAT").SetAsString(CategoryOf(group));
  const auto code = numberOf(ref.FieldByName("SUBST"));
  row.FieldByName("EXCL").SetAsString(code ? ExclusionsOf(*code) : std::string());
  QueryExcl.Close();
}

// Every insert starts with a pick; without a choice the new row is cancelled, so no row without a
// substance stays behind.
void TFormSubst::QuerySubstAfterInsert() {
  if (!pickReference(true)) {
    QuerySubst.Cancel();
    return;
  }
  takeReference(true);
}

void TFormSubst::DBGridNostraDblClick() {
  if (!QuerySubst.Active()) return;
  if (QuerySubst.IsEmpty() && !editing(QuerySubst)) {
    // Append fires AfterInsert, which does the pick, so nothing more is done here.
    QuerySubst.Append();
    return;
  }
  const Field* f = DBGridNostra->SelectedField();
  if (!f || (f->FieldName() != "SUBST" && f->FieldName() != "GR_OBLIK" && f->FieldName() != "NAME_SUBST")) return;
  if (!pickReference(false)) return;
  takeReference(false);
}

// --- commands ------------------------------------------------------------------------

bool TFormSubst::ask(const char* text, const char* caption) const {
  return rt::ui::MessageBox(text, caption, rt::ui::MB_YESNO) == rt::ui::IDYES;
}

void TFormSubst::ButtonCurrentClick() {
  if (QuerySubst.Active() && !QuerySubst.IsEmpty()) FillNameFromReference(QuerySubst, "NAME_SUBST", NameRule());
}

// Display is off for the run, since each step moves the cursor and may post; it has to be switched
// on again on the error path too. The row that was current before is not restored.
void TFormSubst::fillNamesOfAllRows(const std::string& field, int rule) {
  QuerySubst.DisableControls();
  try {
    for (QuerySubst.First(); !QuerySubst.Eof(); QuerySubst.Next()) FillNameFromReference(QuerySubst, field, rule);
  } catch (...) {
    QuerySubst.EnableControls();
    throw;
  }
  QuerySubst.EnableControls();
}

// Also run after seeding and after ButtonSetGrNormClick, so those paths ask this question as well.
void TFormSubst::ButtonAllClick() {
  if (ask("Ви впевнені, що хочете оновити назви для всіх речовин?", "Оновити всі назви речовин?"))
    fillNamesOfAllRows("NAME_SUBST", NameRule());
}

void TFormSubst::ButtonRCurrentClick() {
  if (QuerySubst.Active() && !QuerySubst.IsEmpty()) FillNameFromReference(QuerySubst, "NAME_SUBST_GR", NameNormRule());
}

void TFormSubst::ButtonRAllClick() {
  if (ask("Ви впевнені, що хочете оновити назви у пропозиціях для всіх речовин?", "Оновити всі назви пропозицій?"))
    fillNamesOfAllRows("NAME_SUBST_GR", NameNormRule());
}

// Moves groups 3001 and 3002 into 3000; other groups, 3003 for one, stay.
void TFormSubst::ButtonSet3000Click() {
  if (!ask("Ви впевнені, що хочете встановити код 3000 для всіх речовин з кодами 300х ?", "Код 3000 ?")) return;
  ClosePage();
  // The threshold of group 3000; without a reference row of that group the
  // moved substances keep theirs.
  std::optional<Variant> porog;
  // The optional tells two cases apart: no reference row keeps each POROG, while a found row with
  // an empty threshold overwrites it with null.
  QuerySubstCheck.Close();
  QuerySubstCheck.Open();
  if (QuerySubstCheck.Locate("GR_OBLIK", Variant::real(3000))) porog = QuerySubstCheck.FieldByName("POROG").Value();
  QuerySubstCheck.Close();
  // The false passed last renews the group copied into SUBA.DB but keeps its 9.x values.
  changeSubstances(
      [&](DataSet& row) {
        const auto group = numberOf(row.FieldByName("GR_OBLIK"));
        if (!group || (*group != 3001 && *group != 3002)) return false;
        row.Edit();
        row.FieldByName("GR_OBLIK").SetAsFloat(3000);
        if (porog) row.FieldByName("POROG").SetValue(*porog);
        row.Post();
        return true;
      },
      false);
  OpenPage();
}

void TFormSubst::ButtonSetGrNormClick() {
  if (!ask("Ви впевнені, що хочете встановити першу групу нормування для всіх речовин з кодами 300х ?",
           "Група нормування = 1 ?"))
    return;
  ClosePage();
  // The true passed last recalculates the 9.x values: with GR_NORM now 1 the group there becomes
  // 3000 and the name is composed for group 1.
  changeSubstances(
      [](DataSet& row) {
        const auto group = numberOf(row.FieldByName("GR_OBLIK"));
        if (!group || !subst::IsGroup3000(*group)) return false;
        row.Edit();
        row.FieldByName("GR_NORM").SetAsFloat(1);
        row.FieldByName("RASHOD1").SetAsFloat(subst::kGroup1Rashod1);
        row.FieldByName("RASHOD2").SetAsFloat(subst::kGroup1Rashod2);
        row.FieldByName("GDV").SetAsFloat(subst::kGroup1Gdv);
        row.Post();
        return true;
      },
      true);
  OpenPage();
  // Needs the page open, as it walks QuerySubst; the new names stay cached until saved.
  ButtonAllClick();
}

void TFormSubst::ButtonExclClick() {
  if (!ask("Ви впевнені, що хочете оновити обмеження для всіх речовин з таблиці обмежень?", "Перенести обмеження?"))
    return;
  ClosePage();
  renewMarks(false);
  OpenPage();
}

void TFormSubst::BitBtn1Click() {
  AskRebuild("Таблиця буде переформована!",
             "Переформувати цю таблицю та зберегти введені дані?\n\nТак - переформувати таблицю, зберігаючи дані,\nНі "
             "- заново сформувати таблицю",
             [this](bool keep) { RebuildTables(keep); });
}

// Writes SUB.DB back to SUBSTAN.DBF, the file seedSubstances reads, so a later fresh build starts
// from the exported rows.
void TFormSubst::ButtonExportKaldorClick() {
  if (!ask("Ви впевнені, що хочете експортувати дані по речовинам у відповідну таблицю Калдор? Попередні дані Калдор "
           "будуть замінені!!!",
           "Експортувати дані по речовинам в Калдор?"))
    return;
  // The table keeps the companion product's layout; it is written whole
  // beside the old one, which it replaces only then.
  const std::string spelled = Data->DBPath + "\\SUBSTAN.DBF";
  std::vector<tb::FieldDef> fields = common::GetLayout("SUBSTAN.DBF").fieldDefs();
  tb::CreateOptions options;
  // An existing file decides columns and code page; the program's own layout serves just when
  // there is none. Columns that file lacks are skipped by RowOf. The old table goes out of scope
  // before the replacement.
  if (FileExists(spelled)) {
    auto old = tb::Table::open(RealPath(spelled));
    fields = old->fields();
    options.codePage = old->codePage();
  }
  QuerySubstA.Close();
  QuerySubstA.SetDatabaseName(Data->DBPath);
  QuerySubstA.Open();
  if (FormProgress) FormProgress->Show();
  try {
    ReplaceTable(
        Data->DBPath, "SUBSTAN.DBF", fields,
        [&](const std::string& path) {
          auto t = tb::Table::open(path, tb::OpenMode::ReadWrite);
          const int count = QuerySubstA.RecordCount();
          int n = 0;
          for (QuerySubstA.First(); !QuerySubstA.Eof(); QuerySubstA.Next()) {
            ++n;
            // The loop body needs a row, so count is not 0 here; row 3 of 12 shows 25.
            if (FormProgress) FormProgress->SetProgress(n * 100 / count);
            RowOf row(*t);
            row.set("SUBST", QuerySubstA.FieldByName("SUBST").Value());
            row.set("NAME_SUBST", QuerySubstA.FieldByName("NAME_SUBST").Value());
            row.set("PDK", QuerySubstA.FieldByName("PDK").Value());
            row.set("CLASS", QuerySubstA.FieldByName("HAZ_CLASS").Value());
            row.set("KOEF", Variant::real(1));
            row.append();
          }
        },
        options);
  } catch (...) {
    QuerySubstA.Close();
    if (FormProgress) FormProgress->Hide();
    throw;
  }
  QuerySubstA.Close();
  if (FormProgress) FormProgress->Hide();
  rt::ui::MessageBox("Експорт завершено", "Експорт", rt::ui::MB_OK);
}

}  // namespace prep
