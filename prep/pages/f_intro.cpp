#include "prep/pages/f_intro.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QVBoxLayout>
#include <tuple>

#include "common/values.h"
#include "prep/kit/application.h"
#include "prep/kit/dat.h"
#include "prep/shell/f_main.h"
#include "prep/shell/f_open.h"
#include "prep/shell/f_settings.h"
#include "prep/kit/fileops.h"
#include "prep/kit/inifiles.h"
#include "prep/kit/prune.h"
#include "runtime/data/table.h"
#include "runtime/data/textfmt.h"
#include "runtime/tables/table.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dialogs.h"

namespace prep {

TFormIntro* FormIntro = nullptr;

namespace tb = rt::tables;
using rt::data::Query;
using rt::data::Abort;
using rt::data::DataSet;
using rt::data::Field;
using rt::data::UpdateAction;
using rt::data::UpdateKind;
using rt::ui::qs;
using tb::FieldType;

const std::vector<std::string> kRegions = {
    "Автономна Республіка Крим", "Місто Севастополь",       "Вінницька область",    "Волинська область",
    "Дніпропетровська область",  "Донецька область",        "Житомирська область",  "Закарпатська область",
    "Запорізька область",        "Івано-Франківська область", "Київська область",   "Місто Київ",
    "Кіровоградська область",    "Луганська область",       "Львівська область",    "Миколаївська область",
    "Одеська область",           "Полтавська область",      "Рівненська область",   "Сумська область",
    "Тернопільська область",     "Харківська область",      "Херсонська область",   "Хмельницька область",
    "Чернівецька область",       "Черкаська область",       "Чернігівська область"};

const std::vector<std::string> kDozvilTargets = {"отримання дозволу на викиди для новоствореного об’єкта",
                                                 "отримання дозволу на викиди для існуючого об’єкта",
                                                 "внесення змін до існуючого дозволу на викиди"};

namespace {

tb::FieldDef S(const char* name, int size) { return {name, FieldType::String, size, 0}; }
tb::FieldDef F(const char* name) { return {name, FieldType::Float, 0, 0}; }
tb::FieldDef D(const char* name) { return {name, FieldType::Date, 0, 0}; }

const std::vector<tb::FieldDef>& objFields() {
  static const std::vector<tb::FieldDef> f = {
      S("REGION", 120),   S("STREET", 120),   S("HOUSE", 20),     S("OFFICE", 20),     S("RP", 120),
      S("POSRP", 120),    S("EMAIL", 120),    S("EDRPOU", 20),    S("KOATUU", 20),     S("KVED", 20),
      S("KFV", 20),       S("KOFPG", 20),     S("CODU", 20),      S("BRIEFNAME", 120), F("ENTERYEAR"),
      S("DOZVILTARGET", 120), D("DATA"),      S("NAME_OBJ", 255), F("P_INDEX"),        S("NAME_CITY", 120),
      S("DIRECTOR", 120), S("STATUS_R", 120), S("TEL", 20),       F("P_INDEX2"),       S("REGION2", 120),
      S("NAME_CITY2", 120), S("STREET2", 120), S("HOUSE2", 20),   S("OFFICE2", 20),    S("TEL2", 20),
      F("REG_N_R"),       D("DATE_R"),        D("DATE_R_END"),    D("DATE_R_NEW"),     S("REGIST_N", 20),
      D("REGIST_D")};
  return f;
}
const std::vector<tb::FieldDef>& prplFields() {
  static const std::vector<tb::FieldDef> f = {F("PROMPL"),       F("ZIP"),        S("REGION", 120), S("TOWN", 120),
                                              S("STREET", 120),  S("HOUSE", 20),  S("OFFICE", 20),  S("CP", 120),
                                              S("POSCP", 120),   S("TEL", 20),    S("EMAIL", 120),  S("NAME_PR_PL", 255)};
  return f;
}
const std::vector<tb::FieldDef>& othFields() {
  static const std::vector<tb::FieldDef> f = {S("NAME", 255),  F("ZIP"),        S("REGION", 120), S("TOWN", 120),
                                              S("STREET", 120), S("HOUSE", 20), S("OFFICE", 20),  S("TYPE", 20)};
  return f;
}
const std::vector<tb::FieldDef>& devFields() {
  static const std::vector<tb::FieldDef> f = {
      S("NAME", 120),  F("ZIP"),        S("REGION", 120), S("TOWN", 120),    S("STREET", 120), S("HOUSE", 20),
      S("OFFICE", 20), S("DIR", 120),   S("POSDIR", 120), S("RP", 120),      S("POSRP", 120),  S("TEL", 20),
      S("EMAIL", 120), S("QUALIFY", 20), S("PERNUM", 20), D("PERDATE"),      D("PERTERMIN"),   D("DATA")};
  return f;
}
const std::vector<tb::FieldDef>& invFields() {
  static const std::vector<tb::FieldDef> f = {
      S("NAME", 120),   F("ZIP"),        S("REGION", 120), S("TOWN", 120),   S("STREET", 120), S("HOUSE", 20),
      S("OFFICE", 20),  S("DIR", 120),   S("POSDIR", 120), S("TEL", 20),     S("EMAIL", 120),  S("EDRPOU", 20),
      S("PERNUM", 20),  D("PERDATE"),    D("PERTERMIN"),   S("AGRNUM", 20),  D("AGRDATE"),     S("TARGET", 120),
      D("INVDATE")};
  return f;
}

const std::vector<tb::FieldDef>& fieldsOf(const std::string& table) {
  if (table == "OBJ.DB") return objFields();
  if (table == "PRPL.DB") return prplFields();
  if (table == "OTH.DB") return othFields();
  if (table == "DEV.DB") return devFields();
  return invFields();
}

// The fields of the page's queries, in the order they read them.
const std::vector<std::string> kObjQueryFields = {
    "NAME_OBJ", "P_INDEX", "REGION", "NAME_CITY", "STREET", "HOUSE", "OFFICE", "DIRECTOR", "STATUS_R",
    "RP",       "POSRP",   "TEL",    "EMAIL",     "EDRPOU", "KOATUU", "KVED", "KFV",      "KOFPG",
    "CODU",     "BRIEFNAME", "REG_N_R", "DATE_R", "DATE_R_END", "DOZVILTARGET", "DATA"};

// Text fields held in the stored text form.
const std::vector<std::string> kObjStored = {"NAME_OBJ", "REGION", "NAME_CITY", "STREET", "HOUSE",     "OFFICE",
                                             "DIRECTOR", "STATUS_R", "RP",      "POSRP",  "BRIEFNAME", "DT"};
const std::vector<std::string> kPrPlStored = {"NAME_PR_PL", "REGION", "TOWN", "STREET", "HOUSE", "OFFICE", "CP", "POSCP"};
const std::vector<std::string> kOthStored = {"NAME", "REGION", "TOWN", "STREET", "HOUSE", "OFFICE"};
const std::vector<std::string> kDevStored = {"NAME", "REGION", "TOWN", "STREET", "HOUSE", "OFFICE",
                                             "DIR",  "POSDIR", "RP",   "POSRP",  "QUALIFY"};
const std::vector<std::string> kInvStored = {"NAME", "REGION", "TOWN", "STREET", "HOUSE", "OFFICE", "DIR", "POSDIR", "TARGET"};

bool hasField(const std::vector<tb::FieldDef>& defs, const std::string& name) {
  for (const auto& d : defs)
    if (rt::data::fmt::sameTextNoCase(d.name, name)) return true;
  return false;
}

// The text of a site number as the pruning compares it.
std::string numberText(const rt::data::Variant& v) {
  switch (v.kind()) {
    case tb::ValueKind::Float: return tb::numberText(v.asFloat());
    case tb::ValueKind::Integer: return std::to_string(v.asInteger());
    case tb::ValueKind::String: return v.asString();
    default: return {};
  }
}

bool sameKey(const rt::data::Variant& a, const rt::data::Variant& b) {
  if (a.isNull() || b.isNull()) return false;
  if (a.kind() == tb::ValueKind::String && b.kind() == tb::ValueKind::String) return a.asString() == b.asString();
  return common::SameKeyValue(a, b);
}

using NamedValues = std::vector<std::pair<std::string, tb::Value>>;

// Appends a row to a table file, its values given by field name; a field
// the table lacks is skipped, text is cut to the field's width.
void appendRow(const std::string& path, const NamedValues& values) {
  auto t = tb::Table::open(RealPath(path), tb::OpenMode::ReadWrite);
  tb::Record r(t->fields().size());
  for (const auto& [name, value] : values) {
    const int i = t->fieldIndex(name);
    if (i < 0) continue;
    const auto& f = t->fields()[static_cast<std::size_t>(i)];
    tb::Value v = common::ConvertForField(value, f.type);
    if (f.type == FieldType::String && v.kind() == tb::ValueKind::String && f.size > 0)
      v = tb::Value::string(rt::data::fmt::cutToChars(v.asString(), f.size));
    r[static_cast<std::size_t>(i)] = v;
  }
  t->append(r);
}

rt::data::FieldType dataType(FieldType t) {
  switch (t) {
    case FieldType::String: return rt::data::FieldType::String;
    case FieldType::Date: return rt::data::FieldType::Date;
    default: return rt::data::FieldType::Float;
  }
}

// The query's SQL and its fields, declared before the first open so that
// their text handlers and formats are in place before any control reads
// them: the named fields of the table, in the order given (DOZVILTARGET is
// read as DT), of the rows the condition passes.
void defineQuery(Query& q, const char* name, const std::string& table, const std::vector<tb::FieldDef>& defs,
                 const std::vector<std::string>& order, const std::string& where) {
  q.Name = name;
  q.SetCachedUpdates(true);
  std::string columns;
  auto add = [&](const tb::FieldDef& d) {
    const std::string as = d.name == "DOZVILTARGET" ? "DT" : d.name;
    columns += (columns.empty() ? "" : ", ") + (as == d.name ? d.name : d.name + " AS " + as);
    q.AddField(as, dataType(d.type), d.type == FieldType::String ? d.size : 0);
  };
  for (const auto& n : order)
    for (const auto& d : defs)
      if (d.name == n) add(d);
  q.SQL.SetText("SELECT " + columns + "\nFROM \"DOZVIL\\" + table + "\"" + (where.empty() ? "" : "\nWHERE " + where));
}

std::vector<std::string> namesOf(const std::vector<tb::FieldDef>& defs, const char* skip = "") {
  std::vector<std::string> out;
  for (const auto& d : defs)
    if (d.name != skip) out.push_back(d.name);
  return out;
}

// "F1 = :F1, F2 = :F2" over the data set's fields (DT sets DOZVILTARGET).
std::string setList(DataSet& ds) {
  std::string out;
  for (int i = 0; i < ds.FieldCount(); ++i) {
    const std::string& f = ds.Fields(i).FieldName();
    out += (out.empty() ? "" : ", ") + (f == "DT" ? std::string("DOZVILTARGET") : f) + " = :" + f;
  }
  return out;
}

// Runs one statement on the database folder with the current (and, as
// OLD_X, the read) values of the data set's fields; the rows it changed.
int64_t runSql(const std::string& sql, DataSet& ds, const NamedValues& extra = {}) {
  Query q;
  q.SetDatabaseName(Data->DBPath);
  q.SQL.SetText(sql);
  for (int i = 0; i < q.ParamCount(); ++i) {
    rt::data::Param& p = q.Params(i);
    bool set = false;
    for (const auto& [name, v] : extra)
      if (rt::data::fmt::sameTextNoCase(name, p.Name)) {
        p.SetValue(v);
        set = true;
      }
    if (set) continue;
    const bool old = p.Name.size() > 4 && rt::data::fmt::sameTextNoCase(p.Name.substr(0, 4), "OLD_");
    Field& f = ds.FieldByName(old ? p.Name.substr(4) : p.Name);
    p.SetValue(old ? f.OldValue() : f.Value());
  }
  q.ExecSQL();
  return q.RowsAffected();
}

void errorBox(const std::string& text, const std::string& caption) {
  rt::ui::MessageBox(text, caption, rt::ui::MB_OK | rt::ui::MB_ICONERROR);
}

// Runs a handler of a button; a post abandoned by a check ends it quietly,
// any other failure goes to the program's handler.
template <class Fn>
void handler(Fn fn) {
  Guarded([&] {
    try {
      fn();
    } catch (const Abort&) {
    }
  });
}

}  // namespace

TFormIntro::TFormIntro() : PageForm("FormIntro") {
  setBorderStyle(rt::ui::BorderStyle::None);
  setupQueries();

  auto* body = new QWidget(this);
  body->setObjectName("PanelBody");
  client()->add(body, rt::ui::Align::Client);
  auto* top = new QVBoxLayout(body);
  top->setContentsMargins(2, 2, 2, 2);
  auto* header = new QWidget(body);
  header->setObjectName("PanelTop");
  buildHeader(header);
  top->addWidget(header);
  PageControl1 = rt::ui::make<QTabWidget>(body, "PageControl1");
  top->addWidget(PageControl1, 1);
  buildObjectTab();
  buildOtherTab();
  buildDeveloperTab();
  buildInventTab();

  // Ctrl+S anywhere on the page presses "Зберегти".
  rt::ui::bindKey(this, QKeySequence(Qt::CTRL | Qt::Key_S), [this] { BitBtnApply->click(); });
}

TFormIntro::~TFormIntro() { closeAll(); }

std::string TFormIntro::dozvil(const std::string& name) const { return Data->DozvilPath + "\\" + name; }

std::string TFormIntro::t6Ini() const {
  return Data->DBPath + "\\" + (MainForm ? MainForm->DbIniName : std::string("T6.INI"));
}

// --- data sets -----------------------------------------------------------------

void TFormIntro::setupQueries() {
  defineQuery(QueryObj, "QueryObj", "OBJ.DB", objFields(), kObjQueryFields, "");
  defineQuery(QueryPrPl, "QueryPrPl", "PRPL.DB", prplFields(), namesOf(prplFields()), "");
  defineQuery(QueryOth, "QueryOth", "OTH.DB", othFields(), namesOf(othFields()), "TYPE = 'O'");
  defineQuery(QueryNei, "QueryNei", "OTH.DB", othFields(), namesOf(othFields()), "TYPE = 'N'");
  defineQuery(QueryDev, "QueryDev", "DEV.DB", devFields(), namesOf(devFields(), "DATA"), "");
  defineQuery(QueryInv, "QueryInv", "INV.DB", invFields(), namesOf(invFields()), "");

  // The one-row tables: one statement sets the fields in every row.
  for (auto [q, table] : {std::pair{&QueryObj, "OBJ.DB"}, std::pair{&QueryDev, "DEV.DB"}, std::pair{&QueryInv, "INV.DB"}}) {
    q->OnUpdateRecord = [q, table = std::string(table)](DataSet&, UpdateKind kind, UpdateAction& action) {
      if (kind == UpdateKind::Modify) runSql("UPDATE \"DOZVIL\\" + table + "\" SET " + setList(*q), *q);
      action = UpdateAction::Applied;
    };
  }
  // Objects of other entities: keyed by the old NAME and TYPE.
  for (auto [q, u, type] : {std::tuple{&QueryOth, &UpdateOth, "O"}, std::tuple{&QueryNei, &UpdateNei, "N"}}) {
    u->InsertSQL.SetText(
        "INSERT INTO \"DOZVIL\\OTH.DB\" (NAME, ZIP, REGION, TOWN, STREET, HOUSE, OFFICE, TYPE)\n"
        "VALUES (:NAME, :ZIP, :REGION, :TOWN, :STREET, :HOUSE, :OFFICE, '" + std::string(type) + "')");
    u->ModifySQL.SetText(
        "UPDATE \"DOZVIL\\OTH.DB\" SET NAME = :NAME, ZIP = :ZIP, REGION = :REGION, TOWN = :TOWN, STREET = :STREET,\n"
        "  HOUSE = :HOUSE, OFFICE = :OFFICE\nWHERE NAME = :OLD_NAME AND TYPE = :OLD_TYPE");
    u->DeleteSQL.SetText("DELETE FROM \"DOZVIL\\OTH.DB\" WHERE NAME = :OLD_NAME AND TYPE = :OLD_TYPE");
    q->SetUpdateObject(u);
  }
  QueryPrPl.OnUpdateRecord = [this](DataSet&, UpdateKind kind, UpdateAction& action) {
    QueryPrPlUpdateRecord(kind, action);
  };
  QueryPrPl.AfterInsert = [this](DataSet&) { QueryPrPlAfterInsert(); };
  QueryPrPl.BeforePost = [this](DataSet&) { QueryPrPlBeforePost(); };
  QueryPrPl.AfterPost = [this](DataSet&) { QueryPrPlAfterPost(); };
  QueryOth.BeforePost = [this](DataSet&) { QueryOthBeforePost(); };
  QueryOth.AfterPost = [this](DataSet&) { QueryOthAfterPost(); };
  QueryNei.BeforePost = [this](DataSet&) { QueryNeiBeforePost(); };
  QueryNei.AfterPost = [this](DataSet&) { QueryNeiAfterPost(); };

  bindTextHandlers(QueryObj, kObjStored);
  bindTextHandlers(QueryPrPl, kPrPlStored);
  QueryPrPl.FieldByName("ZIP").DisplayFormat = "00000";
  QueryPrPl.FieldByName("PROMPL").SetDisplayLabel("№");
  QueryPrPl.FieldByName("NAME_PR_PL").SetDisplayLabel("Назва");
  bindTextHandlers(QueryOth, kOthStored);
  bindTextHandlers(QueryNei, kOthStored);
  // The neighbours' region, city and street take at most 50 characters.
  for (const char* name : {"REGION", "TOWN", "STREET"})
    QueryNei.FieldByName(name).OnSetText = [this](Field& f, const std::string& t) {
      SetText(f, rt::data::fmt::cutToChars(t, 50));
    };
  bindTextHandlers(QueryDev, kDevStored);
  bindTextHandlers(QueryInv, kInvStored);

  DataSourceObj.SetDataSet(&QueryObj);
  DataSourcePrPl.SetDataSet(&QueryPrPl);
  DataSourceOth.SetDataSet(&QueryOth);
  DataSourceNei.SetDataSet(&QueryNei);
  DataSourceDev.SetDataSet(&QueryDev);
  DataSourceInv.SetDataSet(&QueryInv);
}

void TFormIntro::GetText(Field& Sender, std::string& Text, bool DisplayText) {
  TData::FieldGetText(Sender, Text, DisplayText);
}

void TFormIntro::SetText(Field& Sender, const std::string& Text) { TData::FieldSetText(Sender, Text); }

void TFormIntro::bindTextHandlers(DataSet& ds, const std::vector<std::string>& fields) {
  for (const auto& name : fields) {
    Field& f = ds.FieldByName(name);
    f.OnGetText = [this](Field& s, std::string& t, bool d) { GetText(s, t, d); };
    f.OnSetText = [this](Field& s, const std::string& t) { SetText(s, t); };
  }
}

void TFormIntro::closeAll() {
  for (Query* q : {&QueryObj, &QueryPrPl, &QueryOth, &QueryNei, &QueryDev, &QueryInv})
    if (q->Active()) q->Close();
}

void TFormIntro::ClosePage() { closeAll(); }

bool TFormIntro::OpenPageResult() {
  ClosePage();
  try {
    for (Query* q : {&QueryObj, &QueryPrPl, &QueryOth, &QueryNei, &QueryDev, &QueryInv}) {
      q->SetDatabaseName(Data->DBPath);
      q->Open();
    }
    const int total = ini::ReadInteger(t6Ini(), "PRPL", "prpl_total", 0);
    EditPPC->setText(total > 0 ? QString::number(total) : QString());
    if (FormSettings)
      FormSettings->LoadObjectClass();
    else
      Data->ObjHazardClass = ini::ReadInteger(t6Ini(), "OBJ_HAZARD_CLASS", "class", 0);
    const int index = Data->ObjHazardClass - 1;
    ComboBoxHaz->setCurrentIndex(index >= 0 && index < 3 ? index : -1);
  } catch (const std::exception& e) {
    errorBox(e.what(), "Помилка при відкритті \"Вступна частина: \"" + Data->DBPath + " ");
    ClosePage();
    return false;
  }
  return true;
}

// --- building the tables -----------------------------------------------------------

bool TFormIntro::BuildTablesResult() {
  ClosePage();
  try {
    auto real = [&](const std::string& name) { return RealPath(dozvil(name)); };
    // The rows of a table whose layout is outdated go to the data module's
    // copy before the file is dropped, and come back once it is built again.
    auto saveAndDrop = [&](const std::string& name) {
      Data->CopyToTemp(pointTemp(name));
      try {
        tb::Table::remove(real(name));
      } catch (const std::exception&) {
      }
    };
    auto merge = [&](const std::string& name, const MergeKeys& keys) {
      Data->MergeFromTemp(pointTemp(name), keys.keys, keys.keep);
    };
    auto create = [&](const std::string& name) { tb::Table::create(real(name), fieldsOf(name)); };

    // The entity.
    bool rebuilt = false;
    if (FileExists(dozvil("OBJ.DB")) && !hasField(tb::Table::readFields(real("OBJ.DB")), "NAME_OBJ")) {
      saveAndDrop("OBJ.DB");
      rebuilt = true;
    }
    if (!FileExists(dozvil("OBJ.DB"))) {
      create("OBJ.DB");
      // The first object with a name, joined with the city.
      NamedValues row;
      auto object = tb::Table::open(RealPath(Data->DBPath + "\\OBJECT.DBF"));
      auto city = tb::Table::open(RealPath(Data->DBPath + "\\CITY.DBF"));
      const int nameIndex = object->fieldIndex("NAME_OBJ");
      if (nameIndex < 0) throw tb::TableError(object->path() + ": field 'NAME_OBJ' not found");
      if (city->recordCount() > 0) {
        const int64_t n = object->recordCount();
        for (int64_t i = 0; i < n; ++i) {
          const tb::Record r = object->read(i);
          const tb::Value& name = r[static_cast<std::size_t>(nameIndex)];
          if (name.isNull() || (name.kind() == tb::ValueKind::String && name.asString().empty())) continue;
          for (const char* f : {"NAME_OBJ", "P_INDEX", "DIRECTOR", "STATUS_R", "TEL", "REG_N_R", "DATE_R", "DATE_R_END"}) {
            const int k = object->fieldIndex(f);
            if (k >= 0) row.emplace_back(f, r[static_cast<std::size_t>(k)]);
          }
          const int k = city->fieldIndex("NAME_CITY");
          if (k >= 0) row.emplace_back("NAME_CITY", city->read(0)[static_cast<std::size_t>(k)]);
          break;
        }
      }
      bool named = false;
      for (const auto& [f, v] : row)
        if (f == "NAME_OBJ" && v.kind() == tb::ValueKind::String && !v.asString().empty()) named = true;
      if (!named) row.emplace_back("NAME_OBJ", tb::Value::string(TData::EncodeStoredText("Новий об'єкт")));
      appendRow(dozvil("OBJ.DB"), row);
    }
    if (rebuilt) merge("OBJ.DB", {});

    // The sites: taken from PROM_PL.DBF at every open, the saved values
    // merged back by site number.
    rebuilt = false;
    if (FileExists(dozvil("PRPL.DB")) && !hasField(tb::Table::readFields(real("PRPL.DB")), "NAME")) {
      saveAndDrop("PRPL.DB");
      rebuilt = true;
    }
    if (!FileExists(dozvil("PRPL.DB"))) {
      auto sites = tb::Table::open(RealPath(Data->DBPath + "\\PROM_PL.DBF"));
      const int number = sites->fieldIndex("PROM_PL");
      const int name = sites->fieldIndex("NAME_PR_PL");
      if (number < 0 || name < 0) throw tb::TableError(sites->path() + ": field 'PROM_PL' or 'NAME_PR_PL' not found");
      create("PRPL.DB");
      auto t = tb::Table::open(real("PRPL.DB"), tb::OpenMode::ReadWrite);
      sites->scan([&](int64_t, const tb::Record& r) {
        tb::Record out(t->fields().size());
        out[0] = common::ConvertForField(r[static_cast<std::size_t>(number)], FieldType::Float);
        out[11] = r[static_cast<std::size_t>(name)];
        if (out[11].kind() == tb::ValueKind::String)
          out[11] = tb::Value::string(rt::data::fmt::cutToChars(out[11].asString(), 255));
        t->append(out);
        return true;
      });
    }
    if (rebuilt) merge("PRPL.DB", {{"PROMPL"}, {}});

    // Objects of other entities: NAME widened to 255 characters.
    rebuilt = false;
    if (FileExists(dozvil("OTH.DB"))) {
      const auto defs = tb::Table::readFields(real("OTH.DB"));
      bool narrow = true;
      for (const auto& d : defs)
        if (rt::data::fmt::sameTextNoCase(d.name, "NAME") && d.size >= 255) narrow = false;
      if (narrow) {
        saveAndDrop("OTH.DB");
        rebuilt = true;
      }
    }
    if (!FileExists(dozvil("OTH.DB"))) create("OTH.DB");
    if (rebuilt) merge("OTH.DB", {{"NAME", "TYPE"}, {}});

    for (const char* name : {"DEV.DB", "INV.DB"}) {
      if (FileExists(dozvil(name))) continue;
      create(name);
      appendRow(dozvil(name), {});
    }
  } catch (const std::exception& e) {
    if (Data->TabTemp.Active()) Data->TabTemp.Close();
    errorBox(e.what(), "Помилка при створенні \"Вступна частина\"");
    ClosePage();
    return false;
  }
  return true;
}

rt::data::Table& TFormIntro::pointTemp(const std::string& name) const {
  rt::data::Table& t = Data->TabTemp;
  if (t.Active()) t.Close();
  t.SetDatabaseName(Data->DozvilPath);
  t.SetTableName(name);
  return t;
}

void TFormIntro::rebuildTable(const std::string& name, bool keepData, const MergeKeys& keys) {
  if (keepData) {
    // BuildTables copies and merges the sites through the data module's
    // copy itself, so the rows saved here wait apart until they come back.
    Data->CopyToTemp(pointTemp(name));
    CDSRebuild.Close();
    CDSRebuild.CopyFieldDefs(Data->CDSTemp);
    CDSRebuild.CreateDataSet();
    CDSRebuild.CopyRows(Data->CDSTemp);
    Data->CDSTemp.Close();
  }
  ClosePage();
  tb::Table::remove(RealPath(dozvil(name)));
  if (!BuildTablesResult()) throw Abort();
  if (keepData) {
    Data->CopyToTemp(CDSRebuild);
    Data->MergeFromTemp(pointTemp(name), keys.keys, keys.keep);
  }
}

void TFormIntro::RebuildObjectTables(bool KeepData) {
  rebuildTable("OBJ.DB", KeepData, {});
  rebuildTable("PRPL.DB", KeepData, {{"PROMPL"}, {}});
  OpenPage();
}

void TFormIntro::RebuildOtherTables(bool KeepData) {
  // All three types come back (the technological links included), each by
  // its name within its type.
  rebuildTable("OTH.DB", KeepData, {{"NAME", "TYPE"}, {}});
  OpenPage();
}

void TFormIntro::RebuildDeveloperTables(bool KeepData) {
  rebuildTable("DEV.DB", KeepData, {});
  OpenPage();
}

// --- checks and site changes -------------------------------------------------------

void TFormIntro::QueryPrPlAfterInsert() {
  if (typedFirstSite_) {
    typedFirstSite_ = false;
    return;
  }
  QueryPrPl.FieldByName("PROMPL").SetAsInteger(QueryPrPl.RecordCount() + 1);
}

void TFormIntro::DBGridPrPlKeyPress() {
  Field* f = DBGridPrPl->SelectedField();
  if (QueryPrPl.Active() && QueryPrPl.IsEmpty() && f && f->FieldName() == "PROMPL") typedFirstSite_ = true;
}

void TFormIntro::QueryPrPlBeforePost() {
  Field& f = QueryPrPl.FieldByName("PROMPL");
  if (f.IsNull() || f.AsFloat() == 0) {
    errorBox("Недопустимий код проммайданчика", "Помилка");
    throw Abort();
  }
}

void TFormIntro::checkName(DataSet& ds, const char* message) {
  bool bad = true;
  try {
    bad = ds.FieldByName("NAME").AsString().empty();
  } catch (const std::exception&) {
    throw Abort();
  }
  if (bad) {
    errorBox(message, "Помилка");
    throw Abort();
  }
}

void TFormIntro::QueryOthBeforePost() { checkName(QueryOth, "Недопустима назва об'єкта на території"); }
void TFormIntro::QueryNeiBeforePost() { checkName(QueryNei, "Недопустима назва об'єкта, що межує"); }

// The rows with the key of the posted row are counted (the number for
// sites, the name as stored for other entities); a second one reverts the
// posted change.
void TFormIntro::checkDuplicate(DataSet& ds, const std::string& key, const char* message) {
  const rt::data::Variant value = ds.FieldByName(key).Value();
  const rt::data::Bookmark at = ds.GetBookmark();
  ds.DisableControls();
  int count = 0;
  try {
    for (ds.First(); !ds.Eof(); ds.Next())
      if (sameKey(ds.FieldByName(key).Value(), value)) ++count;
    ds.GotoBookmark(at);
  } catch (...) {
    ds.EnableControls();
    throw;
  }
  ds.EnableControls();
  if (count > 1) {
    errorBox(message, "Помилка");
    ds.RevertRecord();
  }
}

void TFormIntro::QueryPrPlAfterPost() {
  checkDuplicate(QueryPrPl, "PROMPL", "Дублікат по ключовим полям (проммайданчик)");
}
void TFormIntro::QueryOthAfterPost() {
  checkDuplicate(QueryOth, "NAME", "Дублікат по ключовим полям (об'єкт на території)");
}
void TFormIntro::QueryNeiAfterPost() { checkDuplicate(QueryNei, "NAME", "Дублікат по ключовим полям (об'єкт, що межує)"); }

void TFormIntro::QueryPrPlUpdateRecord(UpdateKind kind, UpdateAction& action) {
  static const std::string kFields = "PROMPL, ZIP, REGION, TOWN, STREET, HOUSE, OFFICE, CP, POSCP, TEL, EMAIL, NAME_PR_PL";
  static const std::string kValues =
      ":PROMPL, :ZIP, :REGION, :TOWN, :STREET, :HOUSE, :OFFICE, :CP, :POSCP, :TEL, :EMAIL, :NAME_PR_PL";
  const std::string set = setList(QueryPrPl);
  switch (kind) {
    case UpdateKind::Insert: {
      // A site that an earlier, failed save already wrote into one of the
      // tables is written over there, not added twice.
      if (runSql("UPDATE \"DOZVIL\\PRPL.DB\" SET " + set + " WHERE PROMPL = :PROMPL", QueryPrPl) == 0)
        runSql("INSERT INTO \"DOZVIL\\PRPL.DB\" (" + kFields + ") VALUES (" + kValues + ")", QueryPrPl);
      const NamedValues city = {{"CITY", tb::Value::real(Data->CityCode)}};
      if (runSql("UPDATE \"PROM_PL.DBF\" SET PROM_PL = :PROMPL, NAME_PR_PL = :NAME_PR_PL, CITY = :CITY WHERE PROM_PL = :PROMPL",
                 QueryPrPl, city) == 0)
        runSql("INSERT INTO \"PROM_PL.DBF\" (PROM_PL, NAME_PR_PL, CITY) VALUES (:PROMPL, :NAME_PR_PL, :CITY)", QueryPrPl,
               city);
      break;
    }
    case UpdateKind::Modify:
      runSql("UPDATE \"DOZVIL\\PRPL.DB\" SET " + set + " WHERE PROMPL = :OLD_PROMPL", QueryPrPl);
      runSql("UPDATE \"PROM_PL.DBF\" SET PROM_PL = :PROMPL, NAME_PR_PL = :NAME_PR_PL WHERE PROM_PL = :OLD_PROMPL", QueryPrPl);
      break;
    case UpdateKind::Delete:
      runSql("DELETE FROM \"DOZVIL\\PRPL.DB\" WHERE PROMPL = :OLD_PROMPL", QueryPrPl);
      runSql("DELETE FROM \"PROM_PL.DBF\" WHERE PROM_PL = :OLD_PROMPL", QueryPrPl);
      break;
  }
  action = UpdateAction::Applied;
}

// --- saving ----------------------------------------------------------------------------

void TFormIntro::SaveChanges() {
  rt::ui::commitPendingEdits(this);
  for (Query* q : {&QueryObj, &QueryPrPl, &QueryOth, &QueryNei, &QueryDev, &QueryInv})
    if (q->Active()) q->ApplyUpdates();
  const std::string text = rt::ui::us(EditPPC->text().trimmed());
  if (text.empty()) return;
  const auto n = rt::data::fmt::parseInteger(text);
  if (!n) throw rt::data::ConvertError("'" + text + "' is not a valid integer value");
  if (*n > 0) ini::WriteInteger(t6Ini(), "PRPL", "prpl_total", static_cast<int>(*n));
}

void TFormIntro::BitBtnApplyClick() {
  try {
    SaveChanges();
  } catch (const Abort&) {
  } catch (const std::exception& e) {
    // What was applied before the failure is written; the rest stays pending.
    errorBox(e.what(), "Помилка");
  }
}

// --- commands ------------------------------------------------------------------------------

namespace {
int askRebuild(const char* caption, const char* text) {
  return rt::ui::MessageBox(text, caption, rt::ui::MB_YESNOCANCEL);
}
}  // namespace

void TFormIntro::BitBtn1Click() {
  handler([this] {
    const int r = askRebuild("Таблиці об'єкта та проммайданчиків будуть переформовані!",
                             "Переформувати таблиці та зберегти введені дані?\n\nТак - переформувати таблиці, "
                             "зберігаючи дані,\nНі - заново сформувати таблиці");
    if (r == rt::ui::IDYES) RebuildObjectTables(true);
    if (r == rt::ui::IDNO) RebuildObjectTables(false);
  });
}

void TFormIntro::BitBtn2Click() {
  handler([this] {
    const int r = askRebuild("Таблиці інших суб'єктів будуть переформовані!",
                             "Переформувати таблиці:\nІНШІ суб'єкти на території,\nСУСІДНІ суб'єкти,\nТЕХНЛОГІЧНІ "
                             "зв'язки\nта зберегти введені дані?\n\nТак - переформувати таблиці, зберігаючи дані,\nНі - "
                             "заново сформувати таблиці");
    if (r == rt::ui::IDYES) RebuildOtherTables(true);
    if (r == rt::ui::IDNO) RebuildOtherTables(false);
  });
}

void TFormIntro::BitBtn3Click() {
  handler([this] {
    const int r = askRebuild("Таблиця буде переформована!",
                             "Переформувати цю таблицю та зберегти введені дані?\n\nТак - переформувати таблицю, "
                             "зберігаючи дані,\nНі - заново сформувати таблицю");
    if (r == rt::ui::IDYES) RebuildDeveloperTables(true);
    if (r == rt::ui::IDNO) RebuildDeveloperTables(false);
  });
}

void TFormIntro::BitBtnAddrCpyClick() {
  handler([this] {
    if (!QueryPrPl.Active() || QueryPrPl.IsEmpty() || !QueryObj.Active()) return;
    QueryPrPl.Edit();
    const std::pair<const char*, const char*> pairs[] = {
        {"P_INDEX", "ZIP"}, {"REGION", "REGION"}, {"NAME_CITY", "TOWN"}, {"STREET", "STREET"}, {"HOUSE", "HOUSE"},
        {"OFFICE", "OFFICE"}, {"RP", "CP"},       {"POSRP", "POSCP"},    {"TEL", "TEL"},       {"EMAIL", "EMAIL"}};
    for (const auto& [from, to] : pairs) QueryPrPl.FieldByName(to).SetValue(QueryObj.FieldByName(from).Value());
    QueryPrPl.Post();
  });
}

void TFormIntro::copyAddressInto(DataSet& target) {
  if (!target.Active() || !QueryPrPl.Active()) return;
  if (target.IsEmpty())
    target.Append();
  else
    target.Edit();
  for (const char* f : {"ZIP", "REGION", "TOWN", "STREET", "HOUSE", "OFFICE"})
    target.FieldByName(f).SetValue(QueryPrPl.IsEmpty() ? tb::Value::null() : QueryPrPl.FieldByName(f).Value());
  target.Post();
}

void TFormIntro::BitBtn4Click() { handler([this] { copyAddressInto(QueryOth); }); }
void TFormIntro::BitBtn5Click() { handler([this] { copyAddressInto(QueryNei); }); }

void TFormIntro::ComboBoxHazChange(int index) {
  handler([&] {
    Data->ObjHazardClass = index + 1;
    ini::WriteInteger(t6Ini(), "OBJ_HAZARD_CLASS", "class", Data->ObjHazardClass);
  });
}

void TFormIntro::Button1Click() {
  handler([this] {
    if (!FormOpen) return;
    if (FormOpen->ShowModal() != rt::ui::mrOk) return;
    CopyDeveloperFrom(FormOpen->Folder());
  });
}

void TFormIntro::CopyDeveloperFrom(const std::string& Folder) {
  const std::string source = Folder + "\\DOZVIL\\DEV.DB";
  if (!FileExists(source)) {
    rt::ui::MessageBox("Таблиця не знайдена", "Помилка", rt::ui::MB_OK);
    return;
  }
  ClosePage();
  // The other table is read whole before this one is emptied: it may be
  // this database's own table.
  std::vector<tb::FieldDef> fields;
  std::vector<tb::Record> rows;
  {
    auto other = tb::Table::open(RealPath(source));
    fields = other->fields();
    other->scan([&](int64_t, const tb::Record& r) {
      rows.push_back(r);
      return true;
    });
  }
  {
    auto own = tb::Table::open(RealPath(dozvil("DEV.DB")), tb::OpenMode::ReadWrite);
    own->empty();
  }
  for (const auto& r : rows) {
    NamedValues values;
    for (std::size_t i = 0; i < fields.size() && i < r.size(); ++i) values.emplace_back(fields[i].name, r[i]);
    appendRow(dozvil("DEV.DB"), values);
  }
  OpenPage();
}

void TFormIntro::BitBtn1PrPlClick() { handler([this] { KeepSelectedSite(); }); }

void TFormIntro::KeepSelectedSite() {
  if (!QueryPrPl.Active() || QueryPrPl.IsEmpty()) return;
  const std::string number = numberText(QueryPrPl.FieldByName("PROMPL").Value());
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
  const std::string name = QueryPrPl.FieldByName("NAME_PR_PL").AsString();
  if (CloseAllPages)
    CloseAllPages();
  else if (MainForm)
    MainForm->CloseAllPages();
  else
    ClosePage();
  bool failed = false;
  try {
    TFormVib_Vir2 prune;
    prune.KeepOneSite(Data->DBPath, number, name);
  } catch (const std::exception&) {
    failed = true;
  }
  // A run that failed part-way reports that, and only that.
  if (failed)
    rt::ui::MessageBox("Помилки на етапі видалення. Операція не завершена до кінця. Перевірте дані.",
                       "Помилки при виконанні операції", rt::ui::MB_OK);
  else
    rt::ui::MessageBox("Дані по решті проммайданчиків були видалені", "В об'єкті залишено один проммайданчик",
                       rt::ui::MB_OK);
  OpenPage();
}

}  // namespace prep
