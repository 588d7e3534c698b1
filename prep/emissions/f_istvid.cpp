/*
 * Keeps the stored table of the sources of release: makes it from other tables, shows it for
 * editing in a grid, refills it by rules and passes its data on. A build or a refill starts with
 * chooseSource, which picks the query to read and the key fields that match its rows to the
 * target, and ends in FormVibrFill, which computes the flow values. New tables are written through
 * ReplaceTable, with the page closed before ISTV.DB is remade. Grid edits are cached and reach the
 * table in SaveChanges, so the export and the names transfer see only what has been saved. The two
 * source queries are shared by builds and refills, and each run closes the one it used.
 */
#include "prep/emissions/f_istvid.h"

#include "common/layouts.h"
#include "prep/emissions/f_vibrfill.h"
#include "prep/kit/actions.h"
#include "prep/kit/dat.h"
#include "prep/kit/datasets.h"
#include "prep/kit/f_select.h"
#include "prep/kit/fileops.h"
#include "prep/kit/rebuild.h"
#include "runtime/text/strings.h"
#include "runtime/paths/paths.h"
#include "runtime/tables/table.h"
#include "runtime/text/format.h"
#include "runtime/ui/dialogs.h"

namespace prep {

TFormIstVid* FormIstVid = nullptr;

namespace tb = rt::tables;
using rt::data::DataSet;
using rt::data::DataSetState;
using rt::data::Field;
using rt::data::FieldKind;
using rt::data::FieldType;
using rt::data::Variant;

// These twelve names also open the column list of QueryIstVid in the same order, so a column that
// moves has to move in both lists and in the labels below.
const std::vector<std::string> kReleaseColumns = {"CODE_PUS", "NAME_PUS", "PROM_PL", "TCODE",  "VENT",  "ISTOCHN",
                                                  "RASHOD",   "T",        "ND",      "NSPEED", "SAMPL", "QUON_PUS"};

// Matched to kReleaseColumns by position alone: the fourth label stands for TCODE, the seventh for
// RASHOD. A label added or dropped without its column shifts the meaning of those after it.
const std::vector<std::string> kReleaseFilterLabels = {
    "№ джерела виділення", "Назва", "Проммайданчик", "Виробництво", "Вентсистема",        "№ джерела викиду",
    "Об'єм ППГС",          "Температура", "Діаметр", "Швидкість",   "Місце відбору проб", "Кількість"};

namespace {

constexpr const char* kReleases = "ISTV.DB";
constexpr const char* kCompanion = "IST_VID.DBF";
// The three fields that identify a row. They key the write-back of grid edits and the duplicate
// check after a post, and a fill of one cell or column refuses to touch them.
const std::vector<std::string> kKey = {"CODE_PUS", "VENT", "ISTOCHN"};

const common::Layout& releasesLayout() { return common::GetLayout(kReleases); }

bool editing(const DataSet& d) { return d.State() == DataSetState::Edit || d.State() == DataSetState::Insert; }
// A row still being inserted is left in that state, so values from a picker join the new row
// before its first post.
void editRow(DataSet& d) {
  if (!editing(d)) d.Edit();
}

// A value of the source row copied into the field of the same name: text
// in its stored form, unchanged (cut to the field's width). A calculated
// field of the source holds nothing and is not copied.
void copyFromSource(DataSet& target, const DataSet& source, const char* field) {
  // A field the source lacks is passed over, so one list of names serves both source queries. With
  // QueryFromIst the fields NAME_PUS, CODE_PRO and QUON_PUS are calculated, and the target keeps
  // what it had in them.
  const Field* from = source.FindField(field);
  if (!from || from->IsCalculated()) return;
  target.FieldByName(field).SetValue(from->Value());
}

}  // namespace

// The page is closed here, while the data sets and the handlers that capture this object still
// exist; the members are destroyed only after this body ends.
TFormIstVid::~TFormIstVid() { ClosePage(); }

// --- data sets -----------------------------------------------------------------------------

void TFormIstVid::setupDataSets() {
  // The fields in the grid's order, the production's number after the site,
  // the other fields after them.
  DefineQuery(QueryIstVid, "QueryIstVid", "DOZVIL\\ISTV.DB",
              {.columns = {"CODE_PUS", "NAME_PUS", "PROM_PL", "TCODE", "VENT", "ISTOCHN", "RASHOD", "T", "ND", "NSPEED",
                           "SAMPL", "QUON_PUS", "TNORM", "P", "PNORM", "OXY", "OXYNORM", "KT", "KP", "KO2", "CODE_PRO",
                           "TNAME"},
               .orderBy = "IVA.ISTOCHN, IVA.CODE_PUS, IVA.VENT",
               .alias = "IVA",
               .joins = "LEFT JOIN \"DOZVIL\\PRO.DB\" P ON (P.CODE_PRO = IVA.CODE_PRO)",
               .joined = {{"P.TCODE", FieldType::Float}, {"P.TNAME", FieldType::String, 255, true}}});
  // Edits are written back through UpdateIstVid and matched by kKey, while TCODE and TNAME come
  // from the joined PRO.DB and are there for display.
  UseKeyedUpdate(QueryIstVid, UpdateIstVid, kKey);
  QueryIstVid.FieldByName("NSPEED").DisplayFormat = "#0.###";
  Field& tcode = QueryIstVid.FieldByName("TCODE");
  tcode.OnGetText = [this](Field& s, std::string& t, bool d) { QueryIstVidTCODEGetText(s, t, d); };
  tcode.OnSetText = [this](Field& s, const std::string& t) { QueryIstVidTCODESetText(s, t); };
  QueryIstVid.AfterInsert = [this](DataSet&) { QueryIstVidAfterInsert(); };
  QueryIstVid.BeforePost = [this](DataSet&) { QueryIstVidBeforePost(); };
  QueryIstVid.AfterPost = [this](DataSet&) { QueryIstVidAfterPost(); };
  DSourceIstVid.SetDataSet(&QueryIstVid);

  // Only the table names are set here. TransferNames gives TabIstVidAdd and TabIstochn their
  // folder just before it opens them, and ExportToKaldor points TabIstVid at the file it is
  // writing.
  TabIstVidAdd.Name = "TabIstVidAdd";
  TabIstVidAdd.SetTableName(kReleases);
  TabIstVid.Name = "TabIstVid";
  TabIstVid.SetTableName(kCompanion);
  TabIstochn.Name = "TabIstochn";
  TabIstochn.SetTableName("IST.DB");

  // Every field of the companion table as it stands.
  QueryKaldor.Name = "QueryKaldor";
  // The left joins keep a companion row whose emission source or production is not found; its
  // joined fields are then null.
  QueryKaldor.SQL.SetText(
      "SELECT IV.*, I.ND, I.NSPEED, I.NRASHOD, P.TCODE, P.TNAME, I.SAMPL\nFROM \"IST_VID.DBF\" IV\n"
      "LEFT JOIN \"DOZVIL\\IST.DB\" I ON (I.ISTOCHN = IV.ISTOCHN)\n"
      "LEFT JOIN \"DOZVIL\\PRO.DB\" P ON (IV.CODE_PRO = P.CODE_PRO)\nORDER BY IV.CODE_PUS, IV.ISTOCHN, IV.VENT");
  // The emission sources with the fields of a source of release that they
  // lack, calculated as nothing.
  QueryFromIst.Name = "QueryFromIst";
  QueryFromIst.SQL.SetText("SELECT I.* FROM \"DOZVIL\\IST.DB\" I ORDER BY I.ISTOCHN");
  // A size of 0 makes a number, any other size a string of that width: VENT is a float, CODE_PUS a
  // string of 6. The calculation handler is empty, so the fields read as null, and fillReleases
  // puts its own defaults for VENT and CODE_PUS. Having the fields here lets it read both source
  // queries in the same way.
  for (const auto& [name, size] : std::vector<std::pair<const char*, int>>{
           {"CODE_PRO", 6}, {"TCODE", 0}, {"RASHOD", 0}, {"QUON_PUS", 0}, {"VENT", 0}, {"CODE_PUS", 6}, {"NAME_PUS", 30}})
    QueryFromIst.AddField(name, size ? FieldType::String : FieldType::Float, size, FieldKind::Calculated);
  QueryFromIst.OnCalcFields = [this](DataSet&) { QueryFromIstCalcFields(); };

  QueryExport.Name = "QueryExport";
  // The left join keeps releases without a production in the export, with an empty TNAME. The sort
  // order becomes the order of the rows in the new companion table.
  QueryExport.SQL.SetText(
      "SELECT IVA.*, P.TNAME FROM \"DOZVIL\\ISTV.DB\" IVA\nLEFT JOIN \"DOZVIL\\PRO.DB\" P ON (P.CODE_PRO = IVA.CODE_PRO)\n"
      "ORDER BY IVA.ISTOCHN, IVA.CODE_PUS, IVA.VENT");

  // Declares the fields of a picker query, with size 0 again meaning a number. The pickers rename
  // their columns to CODE and NAME, and DBGrid1DblClick reads the choice under those names.
  const auto lookup = [this](rt::data::Query& q, const char* name, const std::string& sql,
                             const std::vector<std::pair<const char*, int>>& fields) {
    q.Name = name;
    q.SQL.SetText(sql);
    for (const auto& [field, size] : fields) {
      Field& f = q.AddField(field, size ? FieldType::String : FieldType::Float, size);
      if (std::string(field) == "NAME") BindStoredText(f);
    }
  };
  lookup(QueryIstPrPl, "QueryIstPrPl",
         "SELECT PROMPL AS CODE, NAME_PR_PL AS NAME FROM \"DOZVIL\\PRPL.DB\" ORDER BY PROMPL", {{"CODE", 0}, {"NAME", 255}});
  lookup(QueryIstPro, "QueryIstPro", "SELECT TCODE AS CODE, TNAME AS NAME, CODE_PRO FROM \"DOZVIL\\PRO.DB\" ORDER BY TCODE",
         {{"CODE", 0}, {"NAME", 255}, {"CODE_PRO", 20}});
  // The flow fields are fetched with the code because choosing an emission source also fills the
  // empty flow fields of the grid's row from them.
  lookup(QueryIstIst, "QueryIstIst",
         "SELECT I.ISTOCHN AS CODE, I.NAME_IST AS NAME, I.ND, I.NSPEED, I.T, I.NRASHOD, I.SAMPL\n"
         "FROM \"DOZVIL\\IST.DB\" I ORDER BY I.ISTOCHN",
         {{"CODE", 0}, {"NAME", 255}, {"ND", 0}, {"NSPEED", 0}, {"T", 0}, {"NRASHOD", 0}, {"SAMPL", 255}});
  DSourceIstPrPl.SetDataSet(&QueryIstPrPl);
  DSourceIstPro.SetDataSet(&QueryIstPro);
  DSourceIstIst.SetDataSet(&QueryIstIst);
}

// --- the contract ----------------------------------------------------------------------------

bool TFormIstVid::OpenPage() {
  return AttemptQuietly([this] { PageForm::OpenPage(); });
}

void TFormIstVid::SaveChanges() {
  // The cached edits have to be applied before the page closes. Opening it again runs the query
  // anew, so the rows come back in their sorted order with the production's number and name read
  // afresh.
  PageForm::SaveChanges();
  ClosePage();
  OpenPage();
}

void TFormIstVid::SetupFilterFields() { Tools->SetupFilterFields(); }

// --- building the table ------------------------------------------------------------------------

rt::data::Query& TFormIstVid::chooseSource(bool build, std::string& keys) {
  // The companion query is opened only to see whether it has rows, and is closed again. The caller
  // gets a query that it must point at the database, open and close itself. With no companion rows
  // the key is ISTOCHN alone for a build and for a fill, since QueryFromIst has no vent system or
  // release code of its own.
  if (QueryKaldor.Active()) QueryKaldor.Close();
  QueryKaldor.SetDatabaseName(Data->DBPath);
  QueryKaldor.Open();
  const bool companion = !QueryKaldor.IsEmpty();
  QueryKaldor.Close();
  if (companion) {
    // The build finds a source of release by its emission source and code,
    // a fill by its vent system too.
    keys = build ? "ISTOCHN;CODE_PUS" : "ISTOCHN;CODE_PUS;VENT";
    return QueryKaldor;
  }
  keys = "ISTOCHN";
  return QueryFromIst;
}

// Works in three passes: rows of an older table, then values from the source, then the rules. The
// path is that of the file ReplaceTable is making, not of the ISTV.DB in use, so an exception here
// leaves the stored table as it was.
void TFormIstVid::fillReleases(const std::string& path, rt::data::ClientDataSet* older) {
  std::string keys;
  rt::data::Query& source = chooseSource(true, keys);
  // Tells the two sources apart by the key that chooseSource returned: only QueryFromIst comes
  // with ISTOCHN alone.
  const bool byCode = keys != "ISTOCHN";
  source.SetDatabaseName(Data->DBPath);
  rt::data::Table target;
  target.Name = "TabIstVidAdd";
  PointAtFile(target, path);
  CloseAfter closeSource{source};
  // Decides how source rows are used below: without older rows each one is appended, with them it
  // can only refresh a row already merged in.
  const bool upgraded = older && older->Active();
  // The rows of the older table come back first, once per key, with the
  // fields both layouts have.
  if (upgraded) MergeRows(*older, target, MergeKeysOf(releasesLayout()));
  target.Open();
  source.Open();
  for (source.First(); !source.Eof(); source.Next()) {
    const Variant istochn = source.FieldByName("ISTOCHN").Value();
    if (!upgraded) {
      target.Append();
    } else {
      // An upgrade adds no rows: a source row refreshes the row it matches.
      const bool found = byCode ? target.Locate("ISTOCHN;CODE_PUS", {istochn, source.FieldByName("CODE_PUS").Value()})
                                : target.Locate("ISTOCHN", istochn);
      if (!found) continue;
      target.Edit();
    }
    target.FieldByName("ISTOCHN").SetValue(istochn);
    const Field& vent = source.FieldByName("VENT");
    // VENT is part of the key, so a source without a vent system gets 0 rather than null. New grid
    // rows start with the same value.
    target.FieldByName("VENT").SetValue(vent.IsNull() ? Variant::real(0) : vent.Value());
    const std::string code = source.FieldByName("CODE_PUS").AsString();
    // A release without a code takes the number of its emission source: a row of QueryFromIst for
    // source 12 becomes release "12" on vent system 0.
    target.FieldByName("CODE_PUS").SetAsString(code.empty() ? source.FieldByName("ISTOCHN").AsString() : code);
    for (const char* f : {"NAME_PUS", "CODE_PRO", "PROM_PL", "QUON_PUS"}) copyFromSource(target, source, f);
    // On an upgrade the sampling place stays as merged from the older table; only a newly appended
    // row takes it from the source.
    if (!upgraded) copyFromSource(target, source, "SAMPL");
    target.Post();
  }
  target.Close();
  source.Close();
  // The rules: the temperature, diameter, volume and speed of every row.
  source.Open();
  target.Open();
  // The empty field name asks for all fields and the last argument for all rows. The keys must be
  // the ones chosen together with this source, because the rules find the source row by them.
  // Without the rules form the rows stay as copied above.
  if (FormVibrFill) FormVibrFill->Fill(&source, &target, FillKind::OwnReleases, FillEngine::ModeAll, keys, "", true);
  target.Close();
}

// Leaves the page closed; opening it is up to the caller. An exception inside the block is turned
// into a false result by AttemptQuietly.
bool TFormIstVid::BuildTables() {
  ClosePage();
  return AttemptQuietly([this] {
    const std::string companion = Data->DBPath + "\\" + kCompanion;
    // The companion file is needed even when it has no rows, since chooseSource opens a query on
    // it to find that out.
    if (!FileExists(companion)) {
      const std::string empty = rt::os::programFolder() + "EmptyDbf\\" + kCompanion;
      if (!CopyFileTo(empty, companion, true)) throw tb::TableError(RealPath(companion) + ": cannot be copied from " + empty);
    }
    const std::string istv = Data->DozvilPath + "\\" + kReleases;
    const bool exists = FileExists(istv);
    const bool old = exists && releasesLayout().outdated(tb::Table::readFields(RealPath(istv)));
    // An existing table of the current layout is left as it is, whatever
    // the companion table holds.
    if (exists && !old) return;
    rt::data::ClientDataSet older;
    // The old rows are read into memory before the replacement starts, and fillReleases merges
    // them into the new file. When ISTV.DB is missing there is nothing to save, and a null pointer
    // makes the build append the source rows.
    if (old) {
      rt::data::Table table;
      table.SetDatabaseName(Data->DozvilPath);
      table.SetTableName(kReleases);
      SaveRows(table, older);
    }
    // The new table takes the old one's place only when whole.
    ReplaceTable(Data->DozvilPath, kReleases, releasesLayout().fieldDefs(),
                 [&](const std::string& path) { fillReleases(path, old ? &older : nullptr); });
  });
}

void TFormIstVid::RebuildKeepingData(bool Keep) {
  ClosePage();
  std::string failure;
  try {
    const std::string istv = Data->DozvilPath + "\\" + kReleases;
    rt::data::ClientDataSet saved;
    if (FileExists(istv)) {
      // The rows are held in memory only when they are to be merged back. The copy on disk below
      // is made for either answer.
      if (Keep) {
        rt::data::Table old;
        old.SetDatabaseName(Data->DozvilPath);
        old.SetTableName(kReleases);
        SaveRows(old, saved);
      }
      // The table as it was, for the user to go back to.
      const std::string real = RealPath(istv);
      // A table with rows is copied to ISTV.DB0 first, and a failed copy throws before anything is
      // replaced. An empty table is not copied, so it cannot overwrite an earlier ISTV.DB0.
      if (tb::Table::open(real)->recordCount() > 0 && !CopyFileTo(real, real + "0", true))
        throw tb::TableError(real + "0: the copy of the table cannot be written");
    }
    // Built from the sources as at a database open, then each row still
    // there gets back every value it had.
    const std::string companion = Data->DBPath + "\\" + kCompanion;
    if (!FileExists(companion)) CopyFileTo(rt::os::programFolder() + "EmptyDbf\\" + kCompanion, companion, true);
    ReplaceTable(Data->DozvilPath, kReleases, releasesLayout().fieldDefs(), [&](const std::string& path) {
      fillReleases(path, nullptr);
      if (!Keep) return;
      rt::data::Table fresh;
      PointAtFile(fresh, path);
      // Must come after fillReleases, which ends with the rules: the saved values then have the
      // last word over the computed ones.
      MergeRows(saved, fresh, MergeKeysOf(releasesLayout()));
    });
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // Runs after success and failure alike, so the user gets the page back in both cases. The
  // message is held in failure until then.
  OpenPage();
  if (!failure.empty()) ErrorBox("Таблицю не сформовано заново, вона залишилась як була.\n" + failure);
}

void TFormIstVid::BitBtn2Click() {
  AskRebuild("Таблиця буде переформована!",
             "Переформувати цю таблицю та зберегти введені дані?\n\nТак - переформувати таблицю, зберігаючи дані,\n"
             "Ні - заново сформувати таблицю",
             [this](bool keep) { RebuildKeepingData(keep); });
}

// --- editing ---------------------------------------------------------------------------------------

void TFormIstVid::DBGrid1KeyPress() {
  const Field* f = DBGrid1->SelectedField();
  // Only notes that a key was pressed in CODE_PUS of a grid without rows. The insert that follows
  // reads the flag in QueryIstVidAfterInsert and clears it.
  if (QueryIstVid.Active() && QueryIstVid.IsEmpty() && f && f->FieldName() == "CODE_PUS") TypingFirstRow = true;
}

void TFormIstVid::QueryIstVidAfterInsert() {
  // The code typed into the empty grid stays when its key started the row;
  // any other new row is numbered after the rows.
  const Field* focused = DBGrid1->SelectedField();
  // The row being inserted is not yet counted, so a count of 0 means this is the first one. The
  // flag alone is not enough: the grid must also report that a key is starting the row and
  // CODE_PUS must still be selected, or the row is numbered as usual.
  const bool typed = TypingFirstRow && QueryIstVid.RecordCount() == 0 && DBGrid1->StartingRowFromKey() && focused &&
                     focused->FieldName() == "CODE_PUS";
  // Cleared on every insert, so that an old key press cannot affect a later row.
  TypingFirstRow = false;
  // The number is the count of rows plus one, not the highest code plus one: seven rows give "8".
  // Whether the key is already taken is checked after the post.
  if (!typed) QueryIstVid.FieldByName("CODE_PUS").SetAsString(std::to_string(QueryIstVid.RecordCount() + 1));
  QueryIstVid.FieldByName("VENT").SetAsInteger(0);
  // ND and NSPEED start as null because choosing an emission source fills only fields that are
  // null.
  QueryIstVid.FieldByName("ND").Clear();
  QueryIstVid.FieldByName("NSPEED").Clear();
}

void TFormIstVid::QueryIstVidBeforePost() {
  // Toolbar runs post many rows and set Filling to pass over these checks.
  if (Filling) return;
  RunPostChecks([this] {
    // A code that is no number is refused without a message.
    const auto code = rt::text::tryStrToFloat(QueryIstVid.FieldByName("CODE_PUS").AsString());
    if (!code) throw rt::data::Abort();
    // The code is stored as text but must read as a number above zero: "0" and "-1" bring up the
    // message, while "abc" has already been refused above. Abort cancels the post, so the later
    // checks are not reached.
    if (*code <= 0) {
      ErrorBox("Недопустимий код джерела виділення");
      throw rt::data::Abort();
    }
    RequireValue(QueryIstVid, "VENT", "Не введено вентсистему");
    RequirePositive(QueryIstVid, "ISTOCHN", "Недопустимий код джерела викиду");
  });
}

void TFormIstVid::QueryIstVidAfterPost() {
  if (!Filling) CheckDuplicateQuietly(QueryIstVid, kKey, "Дублікат по ключовим полям");
}

void TFormIstVid::QueryIstVidTCODEGetText(Field& Sender, std::string& Text, bool) {
  // The number is shown only while the row has a CODE_PRO, the value that is really stored;
  // otherwise the cell is blank whatever TCODE holds.
  Text = QueryIstVid.FieldByName("CODE_PRO").AsString().empty() ? std::string() : Sender.AsString();
}

// Text typed into the production column is dropped. The production is changed by the picker in
// DBGrid1DblClick, which writes the code, number and name together, so they cannot drift apart.
void TFormIstVid::QueryIstVidTCODESetText(Field&, const std::string&) {}

// --- pickers ---------------------------------------------------------------------------------------

void TFormIstVid::DBGrid1DblClick() {
  const Field* f = DBGrid1->SelectedField();
  if (!f || !QueryIstVid.Active()) return;
  const std::string& name = f->FieldName();
  if (name == "PROM_PL") {
    // A false result means no choice, and the row is not even put into edit. After a choice the
    // picker query is still open on the chosen row; its values are read first and only then is it
    // closed. The other two pickers work the same way.
    if (!PickFromList(QueryIstPrPl, Data->DBPath, "CODE", {QueryIstVid.FieldByName("PROM_PL").Value()}, &DSourceIstPrPl))
      return;
    editRow(QueryIstVid);
    QueryIstVid.FieldByName("PROM_PL").SetValue(QueryIstPrPl.FieldByName("CODE").Value());
    QueryIstPrPl.Close();
  } else if (name == "TCODE") {
    // The current choice is found by CODE_PRO, since that is what the row stores, and not by the
    // number the grid shows.
    if (!PickFromList(QueryIstPro, Data->DBPath, "CODE_PRO", {QueryIstVid.FieldByName("CODE_PRO").Value()},
                      &DSourceIstPro))
      return;
    // Only the code is saved; the number and name show the choice.
    editRow(QueryIstVid);
    QueryIstVid.FieldByName("CODE_PRO").SetValue(QueryIstPro.FieldByName("CODE_PRO").Value());
    QueryIstVid.FieldByName("TCODE").SetValue(QueryIstPro.FieldByName("CODE").Value());
    QueryIstVid.FieldByName("TNAME").SetValue(QueryIstPro.FieldByName("NAME").Value());
    QueryIstPro.Close();
  } else if (name == "ISTOCHN") {
    if (!PickFromList(QueryIstIst, Data->DBPath, "CODE", {QueryIstVid.FieldByName("ISTOCHN").Value()}, &DSourceIstIst))
      return;
    // The emission source's flow values fill the empty ones of the row.
    editRow(QueryIstVid);
    QueryIstVid.FieldByName("ISTOCHN").SetValue(QueryIstIst.FieldByName("CODE").Value());
    for (const auto& [to, from] : std::vector<std::pair<const char*, const char*>>{
             {"ND", "ND"}, {"NSPEED", "NSPEED"}, {"T", "T"}, {"SAMPL", "SAMPL"}, {"RASHOD", "NRASHOD"}}) {
      Field& field = QueryIstVid.FieldByName(to);
      // ISTOCHN is replaced in any case, but these fields only when null: a row with T of 20 and
      // no ND keeps 20 and takes ND from the emission source. The volume comes from a field of
      // another name, NRASHOD.
      if (field.IsNull()) field.SetValue(QueryIstIst.FieldByName(from).Value());
    }
    QueryIstIst.Close();
  }
}

// --- fill by rules --------------------------------------------------------------------------------

namespace {

// The fields a fill of the sources of release copies straight from the
// source row, which the rules do not give; the key fields no fill writes.
const std::vector<std::string> kCopiedFields = {"NAME_PUS", "PROM_PL", "TCODE", "SAMPL", "QUON_PUS"};

// Compares without regard to case. An empty name, as when no column is selected, matches nothing
// in either list.
bool oneOf(const std::string& name, const std::vector<std::string>& names) {
  for (const auto& n : names)
    if (rt::text::equalsNoCase(n, name)) return true;
  return false;
}

}  // namespace

void TFormIstVid::renewCopied(DataSet& target, rt::data::Query& source, const std::string& keys,
                              const std::vector<std::string>& fields, int mode) {
  std::vector<Variant> values;
  // The key names are split and the target's values gathered in the same order, so
  // "ISTOCHN;CODE_PUS;VENT" gives three values for Locate. A row without a match in the source is
  // left as it is.
  for (const std::string& k : rt::text::split(keys, ';')) values.push_back(target.FieldByName(k).Value());
  if (!source.Locate(keys, values)) return;
  for (const std::string& name : fields) {
    // The production is copied as its stored code, with the number and
    // name the grid shows where the target has them.
    const std::vector<std::string> written =
        rt::text::equalsNoCase(name, "TCODE") ? std::vector<std::string>{"CODE_PRO", "TCODE", "TNAME"}
                                              : std::vector<std::string>{name};
    for (const std::string& f : written) {
      Field* to = target.FindField(f);
      const Field* from = source.FindField(f);
      // When the source is QueryFromIst this leaves out the production, the name and the quantity,
      // which it holds as calculated fields, so a refill does not blank them.
      if (!to || !from || from->IsCalculated()) continue;
      // Each of the production's three fields is tested by itself, so a filled one stays while an
      // empty one beside it is set.
      if (mode != FillEngine::ModeAll && !to->IsNull()) continue;
      // Reached only when there is something to write, so a row with nothing to copy is not put
      // into edit.
      EditRow(target);
      to->SetValue(from->Value());
    }
  }
}

void TFormIstVid::SpeedButtonRenewClick() {
  if (!QueryIstVid.Active()) return;
  const EditScope scope = Tools->Scope();
  const Field* selected = DBGrid1->SelectedField();
  const std::string field = selected ? selected->FieldName() : std::string();
  const bool oneField = scope == EditScope::Cell || scope == EditScope::Column;
  // A key field cannot be refilled, because the keys are what match the row to its source.
  if (oneField && (field.empty() || oneOf(field, kKey))) return;
  const int mode = Tools->AskFillMode(scope);
  // A negative answer ends the run before any data set is opened.
  if (mode < 0) return;
  // The source is chosen anew for every run and closed at its end.
  std::string keys;
  rt::data::Query& source = chooseSource(false, keys);
  CloseAfter closeSource{source};
  // Each pass starts with the source freshly opened, so a rules pass does not depend on where a
  // copying pass left it.
  const auto openSource = [&] {
    if (source.Active()) source.Close();
    source.SetDatabaseName(Data->DBPath);
    source.Open();
  };
  // The rules of the sources of release, for one field or (empty) all.
  const auto rules = [&](DataSet& target, const std::string& f, int m, bool allRows) {
    openSource();
    if (FormVibrFill) FormVibrFill->Fill(&source, &target, FillKind::OwnReleases, m, keys, f, allRows);
  };
  const bool copied = oneOf(field, kCopiedFields);
  switch (scope) {
    case EditScope::Cell:
      if (copied) {
        openSource();
        // A single cell is overwritten even when it holds a value; the mode asked for above
        // matters only in the wider scopes.
        renewCopied(QueryIstVid, source, keys, {field}, FillEngine::ModeAll);
      } else {
        rules(QueryIstVid, field, FillEngine::ModeAll, false);
      }
      break;
    case EditScope::Column:
      // RunOnTarget supplies the data set to work on, so the code inside must use target and not
      // QueryIstVid. Copied fields are handled row by row; for a field of the rules, one call
      // covers all the rows.
      Tools->RunOnTarget([&](DataSet& target, bool) {
        if (copied) {
          openSource();
          Tools->BulkLoop(target, [&](DataSet& row) { renewCopied(row, source, keys, {field}, mode); });
        } else {
          GridToolbar::Progress progress;
          rules(target, field, mode, true);
        }
      });
      break;
    case EditScope::Row:
      openSource();
      EditRow(QueryIstVid);
      // A row the copy cannot change ends the run without a message.
      try {
        renewCopied(QueryIstVid, source, keys, kCopiedFields, mode);
      } catch (const std::exception&) {
        return;
      }
      // The rules run after the copying and for this row only, as the last argument says.
      rules(QueryIstVid, "", mode, false);
      break;
    case EditScope::Table:
      Tools->RunOnTarget([&](DataSet& target, bool) {
        openSource();
        // The copying goes through the whole target first, and the rules then make a second pass
        // over it.
        Tools->BulkLoop(target, [&](DataSet& row) { renewCopied(row, source, keys, kCopiedFields, mode); });
        GridToolbar::Progress progress;
        rules(target, "", mode, true);
      });
      break;
  }
}

// --- export and transfer --------------------------------------------------------------------------

void TFormIstVid::ExportToKaldor() {
  const std::string companion = Data->DBPath + "\\" + kCompanion;
  // The new table has the companion's own layout (else its template's).
  std::string model = companion;
  // Fields and code page are read from the existing companion, so the new file keeps its
  // structure. The template is used only when there is no companion to read.
  if (!FileExists(model)) model = rt::os::programFolder() + "EmptyDbf\\" + kCompanion;
  const auto layout = tb::Table::open(RealPath(model));
  const std::vector<tb::FieldDef> fields = layout->fields();
  const tb::CreateOptions options{layout->codePage()};
  if (QueryExport.Active()) QueryExport.Close();
  QueryExport.SetDatabaseName(Data->DBPath);
  CloseAfter closeRows{QueryExport};
  ReplaceTable(
      Data->DBPath, kCompanion, fields,
      [&](const std::string& path) {
        QueryExport.Open();
        for (QueryExport.First(); !QueryExport.Eof(); QueryExport.Next()) {
          const auto value = [&](const char* f) { return QueryExport.FieldByName(f).Value(); };
          // Temperature and volume are not written here; the rules fill them below. The
          // production's name goes from TNAME into NAME_PRO, and each row gets the same city code.
          AppendRow(path, {{"CITY", Variant::real(Data->CityCode)},
                           {"PROM_PL", value("PROM_PL")},
                           {"ISTOCHN", value("ISTOCHN")},
                           {"VENT", value("VENT")},
                           {"CODE_PRO", value("CODE_PRO")},
                           {"CODE_PUS", value("CODE_PUS")},
                           {"NAME_PRO", value("TNAME")},
                           {"NAME_PUS", value("NAME_PUS")},
                           {"QUON_PUS", value("QUON_PUS")}});
        }
        // The companion's temperature and volume by the rules, each row
        // matched with its source of release.
        PointAtFile(TabIstVid, path);
        CloseAfter closeTable{TabIstVid};
        TabIstVid.Open();
        if (FormVibrFill)
          FormVibrFill->Fill(&QueryExport, &TabIstVid, FillKind::CompanionReleases, FillEngine::ModeAll,
                             "ISTOCHN;CODE_PUS;VENT", "", true);
      },
      options);
}

void TFormIstVid::BitBtn1Click() {
  if (rt::ui::MessageBox("Ви впевнені, що хочете експортувати дані по джерелам виділення у відповідну таблицю Калдор? "
                         "Попередні дані Калдор будуть замінені!",
                         "Експортувати дані по джерелам виділення в Калдор?", rt::ui::MB_YESNO) != rt::ui::IDYES)
    return;
  // The stored table is exported: unsaved edits are saved first or left.
  if (!Tools->OfferToSave("Ні - продовжити, відмовившись від змін")) return;
  {
    // The inner block ends the progress display before the closing message appears. An exception
    // from the export skips that message.
    GridToolbar::Progress progress;
    ExportToKaldor();
  }
  OpenPage();
  rt::ui::MessageBox("Експорт завершено", "Експорт", rt::ui::MB_OK);
}

void TFormIstVid::TransferNames() {
  // Both tables are closed before their folder is changed, as an open table may still be on an
  // earlier one.
  for (rt::data::Table* t : {&TabIstochn, &TabIstVidAdd}) {
    if (t->Active()) t->Close();
    t->SetDatabaseName(Data->DozvilPath);
  }
  TabIstVidAdd.SetTableName(kReleases);
  CloseAfter closeSources{TabIstochn};
  CloseAfter closeReleases{TabIstVidAdd};
  TabIstochn.Open();
  TabIstVidAdd.Open();
  for (TabIstochn.First(); !TabIstochn.Eof(); TabIstochn.Next()) {
    // The first source of release of the emission source, in stored order.
    if (!TabIstVidAdd.Locate("ISTOCHN", TabIstochn.FieldByName("ISTOCHN").Value())) continue;
    TabIstochn.Edit();
    TabIstochn.FieldByName("NAME_IST").SetValue(TabIstVidAdd.FieldByName("NAME_PUS").Value());
    TabIstochn.Post();
  }
}

void TFormIstVid::ButtonNamesToIstClick() {
  if (rt::ui::MessageBox("Ви впевнені, що хочете скопіювати назви джерел виділення у назви джерел викиду? Попередні назви "
                         "джерел викиду будуть замінені!",
                         "Скопіювати назви до джерел викиду?", rt::ui::MB_YESNO) != rt::ui::IDYES)
    return;
  // Reads the stored ISTV.DB, so edits still cached in the grid have no part in the names copied.
  TransferNames();
  rt::ui::MessageBox("Копіювання назв завершено", "Копіювання назв", rt::ui::MB_OK);
}

}  // namespace prep
