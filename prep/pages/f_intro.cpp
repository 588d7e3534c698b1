/*
 * Keeps the page's data in queries over five tables of the DOZVIL folder, and two further numbers,
 * the site count and the object class, in an ini file. BuildTables creates and seeds the tables,
 * OpenPage then opens the page and fills the two controls that no table field feeds, and
 * SaveChanges adds the site count to what the page base saves. A site lives in two tables at once,
 * PRPL.DB and PROM_PL.DBF, so its insert, change and delete are each written to both by one
 * handler. The rebuild buttons and the pruning to one site work on the tables themselves, and the
 * pruning closes the open pages first.
 */
#include "prep/pages/f_intro.h"

#include "common/values.h"
#include "prep/kit/actions.h"
#include "prep/kit/dat.h"
#include "prep/kit/datasets.h"
#include "prep/kit/fileops.h"
#include "prep/kit/inifiles.h"
#include "prep/kit/prune.h"
#include "prep/kit/rebuild.h"
#include "prep/shell/f_main.h"
#include "prep/shell/f_open.h"
#include "prep/shell/f_settings.h"
#include "runtime/data/textfmt.h"
#include "runtime/tables/table.h"
#include "runtime/text/strings.h"
#include "runtime/ui/dbcontrols.h"
#include "runtime/ui/dialogs.h"

namespace prep {

TFormIntro* FormIntro = nullptr;

namespace tb = rt::tables;
using rt::data::DataSet;
using rt::data::Field;
using rt::data::UpdateAction;
using rt::data::UpdateKind;

// Closing in the body matters: the queries and data sources are members, destroyed only after the
// body ends, so they are still whole while the page closes.
TFormIntro::~TFormIntro() { ClosePage(); }

// The path is put together at each call, so it follows a change of the database folder or of the
// main form's ini name. Without a main form the name is T6.INI: a folder D:\OBJ1 gives
// D:\OBJ1\T6.INI.
std::string TFormIntro::t6Ini() const {
  return Data->DBPath + "\\" + (MainForm ? MainForm->DbIniName : std::string("T6.INI"));
}

// --- data sets ---------------------------------------------------------------------

void TFormIntro::setupQueries() {
  // The columns are listed one by one, and the controls bind by these names, so a column dropped
  // here must leave its control too. DOZVILTARGET is read under the alias DT, which is the name
  // the purpose list in the header uses.
  DefineQuery(QueryObj, "QueryObj", "DOZVIL\\OBJ.DB",
              {.columns = {"NAME_OBJ", "P_INDEX", "REGION", "NAME_CITY", "STREET", "HOUSE", "OFFICE", "DIRECTOR",
                           "STATUS_R", "RP", "POSRP", "TEL", "EMAIL", "EDRPOU", "KOATUU", "KVED", "KFV", "KOFPG", "CODU",
                           "BRIEFNAME", "REG_N_R", "DATE_R", "DATE_R_END", "DOZVILTARGET AS DT", "DATA"}});
  DefineQuery(QueryPrPl, "QueryPrPl", "DOZVIL\\PRPL.DB");
  // Two lists share OTH.DB and are told apart by TYPE alone. Rows of a further type, such as the
  // technological links, appear in neither.
  DefineQuery(QueryOth, "QueryOth", "DOZVIL\\OTH.DB", {.where = "TYPE = 'O'"});
  DefineQuery(QueryNei, "QueryNei", "DOZVIL\\OTH.DB", {.where = "TYPE = 'N'"});
  DefineQuery(QueryDev, "QueryDev", "DOZVIL\\DEV.DB", {.except = {"DATA"}});
  DefineQuery(QueryInv, "QueryInv", "DOZVIL\\INV.DB");

  // The one-row tables: one statement sets the fields in every row. The
  // objects of other entities are keyed by the old NAME and TYPE.
  for (rt::data::Query* q : {&QueryObj, &QueryDev, &QueryInv}) UseOneRowUpdate(*q);
  // The TYPE given here has to match the letter in the query's WHERE above. A row stored with
  // another letter would be missing from this list at the next reading.
  UseKeyedUpdate(QueryOth, UpdateOth, {"NAME", "TYPE"}, {{"TYPE", "O"}});
  UseKeyedUpdate(QueryNei, UpdateNei, {"NAME", "TYPE"}, {{"TYPE", "N"}});
  // A site needs its own handler because one edit must reach two tables whose key columns have
  // different names, PROMPL and PROM_PL.
  QueryPrPl.OnUpdateRecord = [this](DataSet&, UpdateKind kind, UpdateAction& action) {
    QueryPrPlUpdateRecord(kind, action);
  };

  QueryPrPl.AfterInsert = [this](DataSet&) { QueryPrPlAfterInsert(); };
  // PROMPL ties the site to its rows in both tables, so a bad number is stopped before the post
  // and a repeated one is looked for straight after it.
  QueryPrPl.BeforePost = [](DataSet& ds) { RequireNumber(ds, "PROMPL", "Недопустимий код проммайданчика"); };
  QueryPrPl.AfterPost = [](DataSet& ds) { CheckDuplicate(ds, {"PROMPL"}, "Дублікат по ключовим полям (проммайданчик)"); };
  QueryOth.BeforePost = [](DataSet& ds) { RequireText(ds, "NAME", "Недопустима назва об'єкта на території"); };
  QueryOth.AfterPost = [](DataSet& ds) {
    CheckDuplicate(ds, {"NAME"}, "Дублікат по ключовим полям (об'єкт на території)");
  };
  QueryNei.BeforePost = [](DataSet& ds) { RequireText(ds, "NAME", "Недопустима назва об'єкта, що межує"); };
  QueryNei.AfterPost = [](DataSet& ds) { CheckDuplicate(ds, {"NAME"}, "Дублікат по ключовим полям (об'єкт, що межує)"); };

  QueryPrPl.FieldByName("ZIP").DisplayFormat = "00000";
  QueryPrPl.FieldByName("PROMPL").SetDisplayLabel("№");
  QueryPrPl.FieldByName("NAME_PR_PL").SetDisplayLabel("Назва");
  // The neighbours' region, city and street take at most 50 characters.
  for (const char* name : {"REGION", "TOWN", "STREET"})
    QueryNei.FieldByName(name).OnSetText = [this](Field& f, const std::string& t) {
      // A longer text is cut, not refused. The cut goes by characters because a Cyrillic letter
      // takes two bytes in UTF-8 and a cut by bytes could split one.
      SetText(f, rt::text::utf8Left(t, 50));
    };

  DataSourceObj.SetDataSet(&QueryObj);
  DataSourcePrPl.SetDataSet(&QueryPrPl);
  DataSourceOth.SetDataSet(&QueryOth);
  DataSourceNei.SetDataSet(&QueryNei);
  DataSourceDev.SetDataSet(&QueryDev);
  DataSourceInv.SetDataSet(&QueryInv);
}

bool TFormIntro::OpenPage() {
  // All steps run inside Attempt, whose result is the method's own; the heading passed to it
  // carries the database folder.
  return Attempt("Помилка при відкритті \"Вступна частина: \"" + Data->DBPath + " ", [this] {
    PageForm::OpenPage();
    const int total = ini::ReadInteger(t6Ini(), "PRPL", "prpl_total", 0);
    // A count of 0 is shown as an empty box, and SaveChanges reads an empty box as 0, so opening
    // and saving without an edit changes nothing.
    EditPPC->setText(total > 0 ? QString::number(total) : QString());
    // Either branch has to leave the class in Data->ObjHazardClass, since the list position below
    // is worked out from it. A missing ini key counts as 0.
    if (FormSettings)
      FormSettings->LoadObjectClass();
    else
      Data->ObjHazardClass = ini::ReadInteger(t6Ini(), "OBJ_HAZARD_CLASS", "class", 0);
    const int index = Data->ObjHazardClass - 1;
    // Class 2 selects position 1. Class 0 gives -1 and class 4 gives 3, which is past the end, and
    // both leave the list without a choice. Setting the position from code does not emit the
    // activated signal, so nothing is written back to the ini file here.
    ComboBoxHaz->setCurrentIndex(index >= 0 && index < 3 ? index : -1);
  });
}

// --- building the tables -----------------------------------------------------------

namespace {

// The entity from the first object with a name, joined with the city; with
// none, "Новий об'єкт".
void seedEntity(const std::string& path) {
  // Stays empty until an object with a name is found; that emptiness is what later selects the
  // placeholder name.
  NamedValues row;
  auto object = tb::Table::open(RealPath(Data->DBPath + "\\OBJECT.DBF"));
  auto city = tb::Table::open(RealPath(Data->DBPath + "\\CITY.DBF"));
  const int nameIndex = object->fieldIndex("NAME_OBJ");
  // Without this column no named object could be recognised, so the seeding stops with an error
  // and does not fall back to the placeholder.
  if (nameIndex < 0) throw tb::TableError(object->path() + ": field 'NAME_OBJ' not found");
  // An empty CITY.DBF sets the loop count to 0, so the read of city row 0 inside the loop happens
  // only when that row exists.
  const int64_t n = city->recordCount() > 0 ? object->recordCount() : 0;
  for (int64_t i = 0; i < n; ++i) {
    const tb::Record r = object->read(i);
    const tb::Value& name = r[static_cast<std::size_t>(nameIndex)];
    if (name.isNull() || (name.kind() == tb::ValueKind::String && name.asString().empty())) continue;
    // A column that OBJECT.DBF lacks is left out of the new row and is no error.
    for (const char* f : {"NAME_OBJ", "P_INDEX", "DIRECTOR", "STATUS_R", "TEL", "REG_N_R", "DATE_R", "DATE_R_END"})
      if (const int k = object->fieldIndex(f); k >= 0) row.emplace_back(f, r[static_cast<std::size_t>(k)]);
    // The city is taken from the first row of CITY.DBF, whichever object was chosen.
    if (const int k = city->fieldIndex("NAME_CITY"); k >= 0)
      row.emplace_back("NAME_CITY", city->read(0)[static_cast<std::size_t>(k)]);
    break;
  }
  // A found object has put at least NAME_OBJ into the row, so an empty row means that none was
  // found. The literal must be turned into the stored text form first; the values read from the
  // tables are passed on as they are.
  if (row.empty()) row.emplace_back("NAME_OBJ", tb::Value::string(TData::EncodeStoredText("Новий об'єкт")));
  AppendRow(path, row);
}

// One site for each row of PROM_PL.DBF, in its order: number and name.
void seedSites(const std::string& path) {
  auto sites = tb::Table::open(RealPath(Data->DBPath + "\\PROM_PL.DBF"));
  const int number = sites->fieldIndex("PROM_PL");
  const int name = sites->fieldIndex("NAME_PR_PL");
  // Both columns are checked before PRPL.DB is opened for writing, so a source without them leaves
  // the target as it was.
  if (number < 0 || name < 0) throw tb::TableError(sites->path() + ": field 'PROM_PL' or 'NAME_PR_PL' not found");
  auto t = tb::Table::open(path, tb::OpenMode::ReadWrite);
  // The cast relies on the column being there: a name that PRPL.DB does not have would give a
  // negative index.
  const auto to = [&](const char* f) { return static_cast<std::size_t>(t->fieldIndex(f)); };
  sites->scan([&](int64_t, const tb::Record& r) {
    tb::Record out(t->fields().size());
    // The number goes in as a float whatever type the source column has; KeepSelectedSite later
    // writes out only a float as text.
    out[to("PROMPL")] = common::ConvertForField(r[static_cast<std::size_t>(number)], tb::FieldType::Float);
    out[to("NAME_PR_PL")] = r[static_cast<std::size_t>(name)];
    // Only a string is cut; a null name is passed on, since asString is meant for strings.
    if (out[to("NAME_PR_PL")].kind() == tb::ValueKind::String)
      out[to("NAME_PR_PL")] = tb::Value::string(rt::text::utf8Left(out[to("NAME_PR_PL")].asString(), 255));
    t->append(out);
    return true;
  });
}

}  // namespace

bool TFormIntro::BuildTables() {
  // The page's queries are closed before the tables are made or refilled, and OpenPage has to be
  // called afterwards to show them again.
  ClosePage();
  // The sites are taken from PROM_PL.DBF at every open, and each gets its
  // saved values back by number; OTH.DB upgrades to NAME 255 wide.
  return Attempt("Помилка при створенні \"Вступна частина\"", [] {
    EnsureTable(Data->DozvilPath, "OBJ.DB", seedEntity);
    EnsureTable(Data->DozvilPath, "PRPL.DB", seedSites);
    // These three are made without a seeding function, as nothing in the other tables is used to
    // fill them.
    for (const char* table : {"OTH.DB", "DEV.DB", "INV.DB"}) EnsureTable(Data->DozvilPath, table);
  });
}

// KeepData is the answer to the question asked by BitBtn1Click: true keeps the entered data, false
// forms both tables anew.
void TFormIntro::RebuildObjectTables(bool KeepData) { RebuildTables({"OBJ.DB", "PRPL.DB"}, KeepData); }

// All three types come back, the technological links included, each by its
// name within its type.
void TFormIntro::RebuildOtherTables(bool KeepData) { RebuildTables({"OTH.DB"}, KeepData); }

void TFormIntro::RebuildDeveloperTables(bool KeepData) { RebuildTables({"DEV.DB"}, KeepData); }

// --- sites ---------------------------------------------------------------------------

void TFormIntro::QueryPrPlAfterInsert() {
  // The first site keeps the number typed into "№" when that key started
  // the row; any other new row (the navigator's "+" after a stray key
  // included) is numbered.
  const bool typed = typedFirstSite_ && DBGridPrPl->StartingRowFromKey();
  // The mark is dropped at every insert, whether it was used or not, so an old key press cannot
  // influence a later row.
  typedFirstSite_ = false;
  if (typed) return;
  // The number comes from the count and not from the highest number in use: a count of 2 gives 3,
  // whatever numbers those two sites carry. Uniqueness is left to the duplicate check after the
  // post.
  QueryPrPl.FieldByName("PROMPL").SetAsInteger(QueryPrPl.RecordCount() + 1);
}

// Only leaves a mark. Whether the key really started a row is known later, so QueryPrPlAfterInsert
// asks the grid before it trusts the mark.
void TFormIntro::DBGridPrPlKeyPress() {
  Field* f = DBGridPrPl->SelectedField();
  if (QueryPrPl.Active() && QueryPrPl.IsEmpty() && f && f->FieldName() == "PROMPL") typedFirstSite_ = true;
}

void TFormIntro::QueryPrPlUpdateRecord(UpdateKind kind, UpdateAction& action) {
  // The three texts list the same twelve columns in the same order; a new column of the site has
  // to be added to each of them.
  static const std::string kFields = "PROMPL, ZIP, REGION, TOWN, STREET, HOUSE, OFFICE, CP, POSCP, TEL, EMAIL, NAME_PR_PL";
  static const std::string kValues =
      ":PROMPL, :ZIP, :REGION, :TOWN, :STREET, :HOUSE, :OFFICE, :CP, :POSCP, :TEL, :EMAIL, :NAME_PR_PL";
  static const std::string kSet =
      "PROMPL = :PROMPL, ZIP = :ZIP, REGION = :REGION, TOWN = :TOWN, STREET = :STREET, HOUSE = :HOUSE, "
      "OFFICE = :OFFICE, CP = :CP, POSCP = :POSCP, TEL = :TEL, EMAIL = :EMAIL, NAME_PR_PL = :NAME_PR_PL";
  switch (kind) {
    case UpdateKind::Insert: {
      // A site that an earlier, failed save already wrote into one of the
      // tables is written over there, not added twice.
      if (RunStatement("UPDATE \"DOZVIL\\PRPL.DB\" SET " + kSet + " WHERE PROMPL = :PROMPL", QueryPrPl) == 0)
        RunStatement("INSERT INTO \"DOZVIL\\PRPL.DB\" (" + kFields + ") VALUES (" + kValues + ")", QueryPrPl);
      // CITY is no field of the sites query, so its value is handed over beside the row.
      // PROM_PL.DBF gets its own update-then-insert, because an earlier save may have reached
      // PRPL.DB and not this table.
      const NamedValues city = {{"CITY", tb::Value::real(Data->CityCode)}};
      if (RunStatement("UPDATE \"PROM_PL.DBF\" SET PROM_PL = :PROMPL, NAME_PR_PL = :NAME_PR_PL, CITY = :CITY "
                       "WHERE PROM_PL = :PROMPL",
                       QueryPrPl, city) == 0)
        RunStatement("INSERT INTO \"PROM_PL.DBF\" (PROM_PL, NAME_PR_PL, CITY) VALUES (:PROMPL, :NAME_PR_PL, :CITY)",
                     QueryPrPl, city);
      break;
    }
    // The row is found by the number it had before the edit, since the number itself may be what
    // changed: renumbering 2 to 5 sets PROMPL = 5 where it was 2. CITY is left as stored.
    case UpdateKind::Modify:
      RunStatement("UPDATE \"DOZVIL\\PRPL.DB\" SET " + kSet + " WHERE PROMPL = :OLD_PROMPL", QueryPrPl);
      RunStatement("UPDATE \"PROM_PL.DBF\" SET PROM_PL = :PROMPL, NAME_PR_PL = :NAME_PR_PL WHERE PROM_PL = :OLD_PROMPL",
                   QueryPrPl);
      break;
    // Removes the site's own rows only; data in other tables under the same number is not touched
    // here. Deleting a number that is already gone matches no row, so a repeated save gets past
    // this step.
    case UpdateKind::Delete:
      RunStatement("DELETE FROM \"DOZVIL\\PRPL.DB\" WHERE PROMPL = :OLD_PROMPL", QueryPrPl);
      RunStatement("DELETE FROM \"PROM_PL.DBF\" WHERE PROM_PL = :OLD_PROMPL", QueryPrPl);
      break;
  }
  // Reached only when no statement threw; it tells the data set that the change has been written
  // here.
  action = UpdateAction::Applied;
}

// --- saving and commands -------------------------------------------------------------

void TFormIntro::SaveChanges() {
  // The page base saves first, so a site count refused below does not hold back that save.
  PageForm::SaveChanges();
  // An empty field or 0 clears a stored count (0: the number of sites in
  // the list); a text that is no whole number is refused.
  const std::string text = rt::ui::us(EditPPC->text().trimmed());
  const auto n = text.empty() ? std::optional<int64_t>(0) : rt::data::fmt::parseInteger(text);
  if (!n) throw rt::data::ConvertError("Введені некоректні значення");
  // Typing 12 stores 12. An empty box overwrites a stored 12 with 0, but with nothing stored it
  // writes nothing, so the key is not created needlessly.
  if (*n > 0)
    ini::WriteInteger(t6Ini(), "PRPL", "prpl_total", static_cast<int>(*n));
  else if (*n == 0 && ini::ReadInteger(t6Ini(), "PRPL", "prpl_total", 0) != 0)
    ini::WriteInteger(t6Ini(), "PRPL", "prpl_total", 0);
}

void TFormIntro::BitBtn1Click() {
  AskRebuild("Таблиці об'єкта та проммайданчиків будуть переформовані!",
             "Переформувати таблиці та зберегти введені дані?\n\nТак - переформувати таблиці, зберігаючи дані,\nНі - "
             "заново сформувати таблиці",
             [this](bool keep) { RebuildObjectTables(keep); });
}

void TFormIntro::BitBtn2Click() {
  AskRebuild("Таблиці інших суб'єктів будуть переформовані!",
             "Переформувати таблиці:\nІНШІ суб'єкти на території,\nСУСІДНІ суб'єкти,\nТЕХНЛОГІЧНІ зв'язки\nта "
             "зберегти введені дані?\n\nТак - переформувати таблиці, зберігаючи дані,\nНі - заново сформувати таблиці",
             [this](bool keep) { RebuildOtherTables(keep); });
}

void TFormIntro::BitBtn3Click() {
  AskRebuildTable([this](bool keep) { RebuildDeveloperTables(keep); });
}

void TFormIntro::BitBtnAddrCpyClick() {
  if (!QueryPrPl.Active() || !QueryObj.Active()) return;
  QueryPrPl.Edit();  // on an empty list: a new site, numbered as new rows are
  const std::pair<const char*, const char*> pairs[] = {
      {"P_INDEX", "ZIP"}, {"REGION", "REGION"}, {"NAME_CITY", "TOWN"}, {"STREET", "STREET"}, {"HOUSE", "HOUSE"},
      {"OFFICE", "OFFICE"}, {"RP", "CP"},       {"POSRP", "POSCP"},    {"TEL", "TEL"},       {"EMAIL", "EMAIL"}};
  // Values are copied over whatever the site holds, empty ones included, so a blank field of the
  // entity blanks the site's. The site's number and name are not in the list and stay.
  for (const auto& [from, to] : pairs) QueryPrPl.FieldByName(to).SetValue(QueryObj.FieldByName(from).Value());
  QueryPrPl.Post();
}

void TFormIntro::copyAddressInto(DataSet& target) {
  if (!target.Active() || !QueryPrPl.Active()) return;
  if (target.IsEmpty())
    target.Append();
  else
    target.Edit();
  // The site and both target lists use the same names here, so one list serves both sides. With no
  // site in the list the six fields are cleared; contacts are not copied.
  for (const char* f : {"ZIP", "REGION", "TOWN", "STREET", "HOUSE", "OFFICE"})
    target.FieldByName(f).SetValue(QueryPrPl.IsEmpty() ? tb::Value::null() : QueryPrPl.FieldByName(f).Value());
  target.Post();
}

void TFormIntro::BitBtn4Click() { copyAddressInto(QueryOth); }
void TFormIntro::BitBtn5Click() { copyAddressInto(QueryNei); }

// Position 1, shown as "2", is stored as class 2, the reverse of the step in OpenPage. It goes
// into the ini file at once, without waiting for "Зберегти".
void TFormIntro::ComboBoxHazChange(int index) {
  Data->ObjHazardClass = index + 1;
  ini::WriteInteger(t6Ini(), "OBJ_HAZARD_CLASS", "class", Data->ObjHazardClass);
}

void TFormIntro::Button1Click() {
  if (!FormOpen || FormOpen->ShowModal() != rt::ui::mrOk) return;
  CopyDeveloperFrom(FormOpen->Folder());
}

void TFormIntro::CopyDeveloperFrom(const std::string& Folder) { CopyTableFromObject(Folder, "DEV.DB"); }

void TFormIntro::BitBtn1PrPlClick() { KeepSelectedSite(); }

void TFormIntro::KeepSelectedSite() {
  if (!QueryPrPl.Active() || QueryPrPl.IsEmpty()) return;
  // The number as the pruning compares it: a whole number without decimals.
  const rt::data::Variant site = QueryPrPl.FieldByName("PROMPL").Value();
  const std::string number = site.kind() == tb::ValueKind::Float ? tb::numberText(site.asFloat()) : std::string();
  // Up to the second confirmation nothing has been changed, and any answer other than Yes ends the
  // command.
  if (rt::ui::MessageBox("Ви впевнені, що хочете ВИДАЛИТИ з БД усю інформацію, пов'язану з іншими проммайданчиками, "
                         "крім обраного (№ " + number + ")?\n\nТак - залишити дані лише по обраному проммайданчику,\n"
                         "Ні - відмінити операцію.",
                         "Увага! Запит про видалення даних", rt::ui::MB_YESNO) != rt::ui::IDYES)
    return;
  if (rt::ui::MessageBox("УВАГА. Інформація про інші проммайданчики (їх джерела, викиди тощо) буде ВИДАЛЕНА! Для "
                         "запобігання втрати даних, упевніться, що Ви працюєте з копією БД. Якщо є невідповідності у "
                         "заповненні даних в таблицях Калдор та Тарси, результат може відрізнятися від бажаного.\n\n"
                         "Так - продовжити видалення зайвих проммайданчиків,\nНі - відмінити операцію.",
                         "Увага! Дані будуть видалені!", rt::ui::MB_YESNO) != rt::ui::IDYES)
    return;
  // Like the number, the name has to be read now: once the pages are closed the query has no
  // current row.
  const std::string name = QueryPrPl.FieldByName("NAME_PR_PL").AsString();
  // The pruning changes tables that other pages may hold open, so all of them are closed; without
  // a main form there is only this page to close.
  if (MainForm)
    MainForm->CloseAllPages();
  else
    ClosePage();
  std::string refused;
  bool failed = false;
  try {
    TFormVib_Vir2 prune;
    prune.KeepOneSite(Data->DBPath, number, name);
  } catch (const KeepOneSiteRefused& e) {
    // The text names the tables that cannot be changed and, being non-empty, also selects the
    // first of the three messages below.
    refused = e.what();
  } catch (const std::exception&) {
    failed = true;
  }
  // A run refused before its first deletion says so and names the tables;
  // a run that failed part-way reports that, and only that.
  if (!refused.empty())
    ErrorBox("Видалення не розпочато, дані не змінено. Ці таблиці не можна змінити:\n" + refused);
  else if (failed)
    rt::ui::MessageBox("Помилки на етапі видалення. Операція не завершена до кінця. Перевірте дані.",
                       "Помилки при виконанні операції", rt::ui::MB_OK);
  else
    rt::ui::MessageBox("Дані по решті проммайданчиків були видалені", "В об'єкті залишено один проммайданчик",
                       rt::ui::MB_OK);
  // The page was closed above, so it is opened again after every outcome, to show what the tables
  // now hold. The other pages stay closed.
  OpenPage();
}

}  // namespace prep
