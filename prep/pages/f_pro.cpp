#include "prep/pages/f_pro.h"

#include <map>

#include "prep/kit/actions.h"
#include "prep/kit/dat.h"
#include "prep/kit/datasets.h"
#include "prep/kit/f_ind.h"
#include "prep/kit/f_select.h"
#include "prep/kit/fileops.h"
#include "prep/kit/rebuild.h"
#include "prep/pages/attach.h"
#include "prep/pages/f_intro.h"
#include "prep/shell/f_progress.h"
#include "runtime/tables/table.h"
#include "runtime/text/format.h"
#include "runtime/text/strings.h"
#include "runtime/ui/dialogs.h"

namespace prep {

TFormPro* FormPro = nullptr;

namespace tb = rt::tables;
using rt::data::Abort;
using rt::data::DataSet;
using rt::data::DataSetState;
using rt::data::Field;
using rt::data::Query;

const std::vector<OperatingMode> kOperatingModes = {
    {"base", "Базовий (максимальний) режим"},
    // The two average modes begin with the Latin capital C, in the stored
    // files' code map and in the grid's pick list alike.
    {"averageWinter", "Cередній розрахунковий режим, зима"},
    {"averageSummer", "Cередній розрахунковий режим, літо"},
    {"accident", "Аварійний режим"},
    {"salvo", "Залповий викид"}};

const std::vector<std::string> kProcessTypes = {
    "основний", "допоміжний",  "підсобний", "побічний",     "циклічний", "нециклічний", "безперервний",
    "напівбезперервний", "дискретний", "закритий", "відкритий", "напівзакритий", "інший"};

namespace {

const char* const kOpenCaption = "Помилка при відкритті \"Виробництво\" ";

bool editing(const DataSet& ds) { return ds.State() == DataSetState::Edit || ds.State() == DataSetState::Insert; }

// A production number as the code text of CODE_PRO and PRO.DBF.
std::string codeText(const tb::Value& number) {
  switch (number.kind()) {
    case tb::ValueKind::Float: return rt::text::floatToStr(number.asFloat());
    case tb::ValueKind::Integer: return std::to_string(number.asInteger());
    default: return {};
  }
}

std::string textOf(const tb::Value& v) { return v.kind() == tb::ValueKind::String ? v.asString() : std::string(); }

// Runs a query on the database folder and hands over each row.
void eachRow(const std::string& sql, const std::function<void(Query& q)>& row) {
  Query q;
  q.SetDatabaseName(Data->DBPath);
  q.SQL.SetText(sql);
  q.Open();
  for (q.First(); !q.Eof(); q.Next()) row(q);
  q.Close();
}

// One production for each row of PRO.DBF in the order of its codes (a code
// with several products gives several): the code, its number (0 when it is
// none) and name.
void seedProductions(const std::string& path) {
  eachRow("SELECT CODE_PRO, NAME_PRO FROM \"PRO.DBF\" ORDER BY CODE_PRO", [&](Query& q) {
    const std::string code = q.FieldByName("CODE_PRO").AsString();
    const auto number = rt::text::tryStrToFloat(rt::text::trim(code));
    AppendRow(path, {{"CODE_PRO", tb::Value::string(code)},
                     {"TCODE", tb::Value::real(number ? *number : 0)},
                     {"TNAME", q.FieldByName("NAME_PRO").Value()},
                     {"BEST", tb::Value::real(0)}});
  });
}

// The kinds of products of PRO.DBF with their summed output, when the first
// kind's output is more than 0.
void seedProducts(const std::string& path) {
  std::vector<NamedValues> rows;
  eachRow("SELECT NAME_PROD, SI_PROD, SUM(QUON_PROD) AS QUON FROM \"PRO.DBF\"\n"
          "GROUP BY NAME_PROD, SI_PROD ORDER BY NAME_PROD, SI_PROD",
          [&](Query& q) {
            rows.push_back({{"NAME_PROD", q.FieldByName("NAME_PROD").Value()},
                            {"QUON_PROD", q.FieldByName("QUON").Value()},
                            {"SI_PROD", q.FieldByName("SI_PROD").Value()}});
          });
  if (rows.empty()) return;
  const tb::Value& first = rows.front()[1].second;
  const bool positive = first.kind() == tb::ValueKind::Float     ? first.asFloat() > 0
                        : first.kind() == tb::ValueKind::Integer ? first.asInteger() > 0
                                                                 : false;
  if (!positive) return;
  for (const auto& r : rows) AppendRow(path, r);
}

// The first equipment group of each branch, from the productions.
void seedBranchGroups(const std::string& path) {
  std::string last;
  bool any = false;
  eachRow("SELECT DISTINCT INDUST, EQGROUP FROM \"DOZVIL\\PRO.DB\"\n"
          "WHERE INDUST IS NOT NULL AND EQGROUP IS NOT NULL ORDER BY INDUST, EQGROUP",
          [&](Query& q) {
            const std::string branch = q.FieldByName("INDUST").AsString();
            if (any && branch == last) return;
            any = true;
            last = branch;
            AppendRow(path, {{"NAME_IND", tb::Value::string(branch)}, {"EQGROUP", q.FieldByName("EQGROUP").Value()}});
          });
}

// An older PRO.DB kept the branch codes in INDUST: each becomes the name of
// its branch (the first branch of that code).
void branchNamesForCodes() {
  std::map<std::string, std::string> names;
  auto ind = tb::Table::open(RealPath(Data->DozvilPath + "\\IND.DB"));
  const int code = ind->fieldIndex("CODE_IND"), name = ind->fieldIndex("NAME_IND");
  ind->scan([&](int64_t, const tb::Record& r) {
    const std::string c = textOf(r[static_cast<std::size_t>(code)]);
    if (!c.empty()) names.emplace(c, textOf(r[static_cast<std::size_t>(name)]));
    return true;
  });
  if (names.empty()) return;
  auto pro = tb::Table::open(RealPath(Data->DozvilPath + "\\PRO.DB"), tb::OpenMode::ReadWrite);
  const auto indust = static_cast<std::size_t>(pro->fieldIndex("INDUST"));
  std::vector<std::pair<int64_t, tb::Record>> changed;
  pro->scan([&](int64_t i, const tb::Record& r) {
    if (auto it = names.find(textOf(r[indust])); it != names.end()) {
      tb::Record out = r;
      out[indust] = it->second.empty() ? tb::Value() : tb::Value::string(it->second);
      changed.emplace_back(i, std::move(out));
    }
    return true;
  });
  for (const auto& [i, r] : changed) pro->update(i, r);
}

}  // namespace

TFormPro::~TFormPro() { ClosePage(); }

// --- data sets ---------------------------------------------------------------------

void TFormPro::setupQueries() {
  DefineQuery(QueryTlink, "QueryTlink", "DOZVIL\\OTH.DB", {.where = "TYPE = 'T'"});
  UseKeyedUpdate(QueryTlink, UpdateTlink, {"NAME", "TYPE"}, {{"TYPE", "T"}});
  DefineTable(TabProduct, "TabProduct", "PDC.DB");
  DefineQuery(QueryInd, "QueryInd", "DOZVIL\\IND.DB");
  UseKeyedUpdate(QueryInd, UpdateInd, {"NAME_IND"});
  DefineQuery(QueryIndEq, "QueryIndEq", "DOZVIL\\IEQ.DB",
              {.columns = {"NAME_IND", "EQGROUP AS EGP"}, .where = "NAME_IND = :NAME_IND"});
  UseKeyedUpdate(QueryIndEq, UpdateIndEq, {"NAME_IND", "EQGROUP"});
  DefineQuery(QueryEq, "QueryEq", "DOZVIL\\EQ.DB",
              {.columns = {"EQGROUP AS EGP", "PRPOW", "FACTPOW", "RESPOW", "POWUNIT", "POWUNIT2", "TERMIN", "AMORT",
                           "LASTMOD"},
               .orderBy = "EQGROUP"});
  UseKeyedUpdate(QueryEq, UpdateEq, {"EQGROUP"});
  DefineQuery(QueryRegim, "QueryRegim", "DOZVIL\\EQR.DB",
              {.columns = {"EQGROUP AS EGP", "RTYPE", "DAYSPER", "STOPHOUR", "WORKHOUR", "RDESC"},
               .where = "EQGROUP = :EGP"});
  UseKeyedUpdate(QueryRegim, UpdateRegim, {"EQGROUP", "RTYPE"});
  DefineQuery(QueryPro, "QueryPro", "DOZVIL\\PRO.DB", {.orderBy = "CODE_PRO"});
  // Productions may share their code, even be alike in every field (one
  // row per product of a companion production): each is written as the
  // row it was read.
  UseWholeRowUpdate(QueryPro);
  DefineQuery(QueryBalance, "QueryBalance", "DOZVIL\\BAL.DB", {.where = "CODE_PRO = :CODE_PRO"});
  UseKeyedUpdate(QueryBalance, UpdateBalance, {"CODE_PRO", "MATIN", "MATOUT"});
  // A detail is saved before its master, whose save reads the detail anew.
  SetSaveOrder({&QueryTlink, &QueryIndEq, &QueryInd, &QueryBalance, &QueryPro, &QueryRegim, &QueryEq, &TabProduct});

  // The productions show their branch and group by name from the lists.
  const auto lookup = [this](const char* name, const char* key, DataSet& list, const char* listField) {
    Field& f = AddLookupField(QueryPro, name, rt::data::FieldType::String, 120, key, list, listField, listField);
    f.OnGetText = [this](Field& s, std::string& t, bool d) { GetText(s, t, d); };
    f.OnSetText = [this](Field& s, const std::string& t) { SetText(s, t); };
  };
  lookup("_IND", "INDUST", QueryInd, "NAME_IND");
  lookup("_EQ", "EQGROUP", QueryEq, "EGP");

  QueryIndEq.SetDataSource(&DataSourceInd);
  QueryRegim.SetDataSource(&DataSourceEq);
  QueryBalance.SetDataSource(&DataSourcePro);
  link(QueryPro, QueryBalance);
  link(QueryEq, QueryRegim);
  link(QueryInd, QueryIndEq);
  // A production names its branch from the list of branches: a branch being
  // entered (typed, or picked from the classifier) is posted before a
  // production is edited, so that the production can name it and its
  // column shows the name at once.
  for (auto* hook : {&QueryPro.BeforeEdit, &QueryPro.BeforeInsert})
    *hook = [this, before = *hook](DataSet& ds) {
      postBranch();
      if (before) before(ds);
    };

  QueryTlink.BeforePost = [](DataSet& ds) { RequireText(ds, "NAME", "Недопустима назва об'єкта тех. зв'язку"); };
  QueryTlink.AfterPost = [](DataSet& ds) { CheckDuplicate(ds, {"NAME"}, "Дублікат по ключовим полям (тех.зв'язки)"); };
  QueryPro.AfterInsert = [this](DataSet&) { QueryProAfterInsert(); };
  QueryPro.BeforePost = [this](DataSet&) { QueryProBeforePost(); };
  // A number given or changed must be the production's own; a production
  // that keeps the number it shares with another (read so) can be edited.
  QueryPro.AfterPost = [](DataSet& ds) {
    const Field& number = ds.FieldByName("TCODE");
    if (ds.GetUpdateStatus() != rt::data::UpdateStatus::Inserted && number.Value() == number.OldValue()) return;
    CheckDuplicate(ds, {"TCODE"}, "Дублікат по ключовим полям (код виробництва)");
  };
  QueryBalance.AfterInsert = [this](DataSet&) { QueryBalanceAfterInsert(); };
  QueryBalance.BeforePost = [this](DataSet&) { QueryBalanceBeforePost(); };
  QueryBalance.AfterPost = [](DataSet& ds) {
    CheckDuplicate(ds, {"MATIN", "MATOUT", "CODE_PRO"}, "Дублікат по ключовим полям (матеріальний баланс)");
  };
  QueryEq.BeforePost = [](DataSet& ds) {
    if (ds.FieldByName("EGP").AsString().empty()) throw Abort();
  };
  QueryEq.AfterPost = [](DataSet& ds) { CheckDuplicate(ds, {"EGP"}, "Дублікат по ключовим полям (група обладнання)"); };
  QueryRegim.AfterInsert = [this](DataSet&) { QueryRegimAfterInsert(); };
  QueryRegim.BeforePost = [](DataSet& ds) {
    if (ds.FieldByName("RTYPE").AsString().empty()) throw Abort();
  };
  QueryRegim.AfterPost = [](DataSet& ds) {
    CheckDuplicate(ds, {"RTYPE", "EGP"}, "Дублікат по ключовим полям (режим роботи обладнання)");
  };
  Field& rtype = QueryRegim.FieldByName("RTYPE");
  rtype.OnGetText = [this](Field& s, std::string& t, bool d) { QueryRegimRTYPEGetText(s, t, d); };
  rtype.OnSetText = [this](Field& s, const std::string& t) { QueryRegimRTYPESetText(s, t); };
  QueryInd.BeforePost = [this](DataSet&) { QueryIndBeforePost(); };
  QueryInd.AfterPost = [](DataSet& ds) { CheckDuplicate(ds, {"NAME_IND"}, "Дублікат по ключовим полям (галузь)"); };
  QueryInd.AfterClose = [this](DataSet&) { QueryIndAfterClose(); };
  QueryInd.AfterOpen = [this](DataSet&) { Memo1->setEnabled(true); };
  QueryInd.FieldByName("ILLFILE").OnSetText = [this](Field& f, const std::string& t) {
    const std::string name = rt::text::trim(t);
    if (!name.empty() && !pages::IsBareFileName(name))
      throw rt::data::ConvertError("\"" + name + "\": вкажіть лише ім'я файлу з каталогу FILES бази даних");
    SetText(f, name);
  };
  // The group of a branch is picked from the list (pickGroup), never typed.
  QueryIndEq.FieldByName("EGP").OnSetText = [](Field&, const std::string&) {};
  QueryIndEq.AfterInsert = [this](DataSet&) { QueryIndEqAfterInsert(); };
  QueryIndEq.BeforePost = [](DataSet& ds) {
    if (ds.FieldByName("EGP").AsString().empty()) throw Abort();
  };
  QueryIndEq.AfterPost = [](DataSet& ds) {
    CheckDuplicate(ds, {"EGP"}, "Дублікат по ключовим полям (групи обладнання в галузі)");
  };

  // The list of the groups a branch picks from: the design capacity as the
  // code (hidden while it is shown) and the name.
  QueryEqList.Name = "QueryEqList";
  QueryEqList.SQL.SetText("SELECT PRPOW AS CODE, EQGROUP AS NAME FROM \"DOZVIL\\EQ.DB\" ORDER BY EQGROUP");
  QueryEqList.AddField("CODE", rt::data::FieldType::Float);
  Field& groupName = QueryEqList.AddField("NAME", rt::data::FieldType::String, 120);
  groupName.OnGetText = [this](Field& s, std::string& t, bool d) { GetText(s, t, d); };

  DataSourceTlink.SetDataSet(&QueryTlink);
  DataSourcePro.SetDataSet(&QueryPro);
  DataSourceBalance.SetDataSet(&QueryBalance);
  DataSourceEq.SetDataSet(&QueryEq);
  DataSourceRegim.SetDataSet(&QueryRegim);
  DataSourceInd.SetDataSet(&QueryInd);
  DataSourceIndEq.SetDataSet(&QueryIndEq);
  DataSourceProduct.SetDataSet(&TabProduct);
  DataSourceEqList.SetDataSet(&QueryEqList);
  // The description box follows the branch shown; while the branch is
  // edited it holds what is being typed.
  DataSourceInd.OnDataChange = [this](rt::data::DataSource&, Field* f) {
    if (!f) fillMemo();
  };
}

void TFormPro::link(Query& master, Query& detail) {
  const auto postMaster = [&master](DataSet&) {
    if (editing(master)) master.Post();
  };
  detail.BeforeInsert = postMaster;
  detail.BeforeEdit = postMaster;
  // The detail's rows are read anew for the next master row: what was
  // entered is saved first, and a save that fails keeps the master where it
  // is, with the entries still pending.
  const auto saveDetail = [&detail](DataSet&) {
    if (!detail.Active()) return;
    try {
      if (editing(detail)) detail.Post();
      detail.ApplyUpdates();
    } catch (const Abort&) {
      throw;
    } catch (const std::exception& e) {
      ErrorBox(e.what());
      throw Abort();
    }
  };
  master.BeforeScroll = saveDetail;
  master.BeforeEdit = saveDetail;
}

bool TFormPro::OpenPage() {
  ClosePage();
  if (!Attempt(kOpenCaption, [this] { repairDuplicateCodes(); })) return false;
  const std::pair<const char*, std::vector<DataSet*>> steps[] = {
      {"TLINK", {&QueryTlink}}, {"PROD", {&TabProduct}},   {"IND", {&QueryInd, &QueryIndEq}}, {"EQ", {&QueryEq}},
      {"REG", {&QueryRegim}},   {"PRO", {&QueryPro}},      {"BAL", {&QueryBalance}}};
  for (const auto& [name, sets] : steps)
    if (!Attempt(kOpenCaption + std::string(name), [&] {
          for (DataSet* ds : sets) OpenDataSet(*ds);
        }))
      return false;
  ButtonInd->setVisible(FileExists(Data->NSIPath + "\\Industr.db"));
  ButtonTechnol->setVisible(FileExists(Data->NSIPath + "\\Technol.db"));
  return true;
}

// --- building the tables -------------------------------------------------------------

bool TFormPro::BuildTables() {
  ClosePage();
  return Attempt("Помилка при створенні \"Виробництво\"", [] {
    EnsureTable(Data->DozvilPath, "IND.DB");
    EnsureTable(Data->DozvilPath, "PDC.DB", seedProducts);
    if (EnsureTable(Data->DozvilPath, "PRO.DB", seedProductions) == TableBuild::Rebuilt) branchNamesForCodes();
    for (const char* table : {"EQ.DB", "BAL.DB", "EQR.DB"}) EnsureTable(Data->DozvilPath, table);
    EnsureTable(Data->DozvilPath, "IEQ.DB", seedBranchGroups);
  });
}

// The technological links are rows of the introductory page's OTH.DB: that
// page builds it, and all three kinds come back by name within their kind.
void TFormPro::RebuildLinkTables(bool KeepData) {
  RebuildTables({"OTH.DB"}, KeepData, [] {
    if (FormIntro) return FormIntro->BuildTables();
    EnsureTable(Data->DozvilPath, "OTH.DB");
    return true;
  });
}

void TFormPro::RebuildProductTables(bool KeepData) { RebuildTables({"PDC.DB"}, KeepData); }

void TFormPro::RebuildEquipmentTables(bool KeepData) { RebuildTables({"EQR.DB", "EQ.DB"}, KeepData); }

void TFormPro::RebuildProductionTables(bool KeepData) {
  RebuildTables({"IND.DB", "BAL.DB", "PRO.DB", "IEQ.DB"}, KeepData);
}

// --- duplicate production codes -------------------------------------------------------

// Productions that share a code (several products of one code in PRO.DBF,
// say): when the user agrees, the first row of each such code, and every
// other row of it that has a number of its own (renumbered since), takes
// its number as its code. The closing box says what was changed and what
// could not be: a code still shared by rows whose number is that code.
void TFormPro::repairDuplicateCodes() {
  const std::string path = RealPath(Data->DozvilPath + "\\PRO.DB");
  if (!FileExists(path)) return;
  std::vector<std::string> codes;  // shared codes, in the order first met
  std::map<std::string, int> counts;
  {
    auto t = tb::Table::open(path);
    const auto code = static_cast<std::size_t>(t->fieldIndex("CODE_PRO"));
    const auto number = static_cast<std::size_t>(t->fieldIndex("TCODE"));
    t->scan([&](int64_t, const tb::Record& r) {
      if (r[number].isNull() || r[code].isNull()) return true;
      if (++counts[textOf(r[code])] == 2) codes.push_back(textOf(r[code]));
      return true;
    });
  }
  if (codes.empty()) return;
  if (rt::ui::MessageBox("Одне або кілька виробництв мають однаковий ключ, \r\nщо може призвести до некоректного "
                         "відображення вихідних документів. Виправити?",
                         "Дублікат у БД", rt::ui::MB_YESNO) != rt::ui::IDYES)
    return;
  std::vector<std::string> changed, unchanged, failed;
  for (const std::string& shared : codes) {
    try {
      auto t = tb::Table::open(path, tb::OpenMode::ReadWrite);
      const auto code = static_cast<std::size_t>(t->fieldIndex("CODE_PRO"));
      const auto number = static_cast<std::size_t>(t->fieldIndex("TCODE"));
      std::vector<std::pair<int64_t, tb::Record>> rows;  // the rows of the code, in the table's order
      t->scan([&](int64_t i, const tb::Record& r) {
        if (!r[number].isNull() && textOf(r[code]) == shared) rows.emplace_back(i, r);
        return true;
      });
      int left = 0;  // rows that keep the shared code
      std::vector<std::string> taken;
      for (auto& [at, row] : rows) {
        const std::string own = codeText(row[number]);
        if (own == shared || own.empty()) {
          ++left;
          continue;
        }
        row[code] = tb::Value::string(own);
        t->update(at, row);
        taken.push_back(own);
      }
      for (const std::string& own : taken) changed.push_back(shared + " → " + own);
      if (left > 1) unchanged.push_back(shared);
    } catch (const std::exception&) {
      ErrorBox("Помилка при виправленні коду виробницва!");
      failed.push_back(shared);
    }
  }
  const auto list = [](const std::vector<std::string>& items) {
    std::string out;
    for (const auto& s : items) out += (out.empty() ? "" : ", ") + s;
    return out;
  };
  const std::string check =
      "Перевірте наявність кодів виробництв у таб. \"Джерела виділення\"\r\nта, за потреби, додайте пропущені коди.";
  std::string text;
  if (unchanged.empty() && failed.empty()) {
    text = "Виправлення завершено.\r\n" + check;
  } else {
    if (!changed.empty()) text += "Змінено коди виробництв: " + list(changed) + ".\r\n";
    if (!unchanged.empty())
      text += "Не змінено коди " + list(unchanged) +
              ": кілька виробництв з таким кодом мають його й своїм номером (\"Код\"). Змініть номер "
              "виробництва з повторюваним кодом або видаліть зайвий рядок.\r\n";
    if (!failed.empty()) text += "Не вдалося змінити коди " + list(failed) + ".\r\n";
    if (!changed.empty()) text += check;
  }
  ErrorBox(text);
}

// --- productions and their balances -----------------------------------------------------

void TFormPro::DBGrid6KeyPress() {
  Field* f = DBGrid6->SelectedField();
  if (QueryPro.Active() && QueryPro.IsEmpty() && f && f->FieldName() == "TCODE") typedFirstCode_ = true;
}

void TFormPro::QueryProAfterInsert() {
  if (typedFirstCode_) {
    typedFirstCode_ = false;
    return;
  }
  QueryPro.FieldByName("TCODE").SetAsInteger(QueryPro.RecordCount() + 1);
}

// A production needs a number; 0 is one (the number of a companion code that
// is no number).
void TFormPro::QueryProBeforePost() {
  if (QueryPro.FieldByName("TCODE").IsNull()) {
    ErrorBox("Недопустимий код виробництва");
    throw Abort();
  }
  Field& code = QueryPro.FieldByName("CODE_PRO");
  if (code.AsString().empty()) code.SetAsString(codeText(QueryPro.FieldByName("TCODE").Value()));
}

void TFormPro::QueryBalanceAfterInsert() {
  QueryBalance.FieldByName("CODE_PRO").SetValue(QueryPro.FieldByName("CODE_PRO").Value());
}

void TFormPro::QueryBalanceBeforePost() {
  if (QueryBalance.FieldByName("MATIN").AsString().empty() || QueryBalance.FieldByName("MATOUT").AsString().empty()) {
    ErrorBox("Недопустима назва вх./вих. матеріалу в балансі");
    throw Abort();
  }
}

// --- equipment groups and their modes -----------------------------------------------------

void TFormPro::QueryRegimAfterInsert() {
  QueryRegim.FieldByName("EGP").SetValue(QueryEq.FieldByName("EGP").Value());
}

void TFormPro::QueryRegimRTYPEGetText(Field& Sender, std::string& Text, bool) {
  Text.clear();
  for (const auto& m : kOperatingModes)
    if (Sender.AsString() == m.code) Text = m.text;
}

void TFormPro::QueryRegimRTYPESetText(Field& Sender, const std::string& Text) {
  for (const auto& m : kOperatingModes)
    if (Text == m.text) Sender.SetAsString(m.code);
}

// --- branches ------------------------------------------------------------------------------

void TFormPro::QueryIndBeforePost() {
  RequireText(QueryInd, "NAME_IND", "Недопустима назва галузі");
  QueryInd.FieldByName("DESCR").SetAsString(TData::EncodeStoredText(rt::ui::us(Memo1->toPlainText())));
}

void TFormPro::postBranch() {
  if (editing(QueryInd)) QueryInd.CheckBrowseMode();
}

void TFormPro::QueryIndAfterClose() {
  fillingMemo_ = true;
  Memo1->clear();
  fillingMemo_ = false;
  Memo1->setEnabled(false);
}

void TFormPro::fillMemo() {
  if (fillingMemo_ || !QueryInd.Active() || QueryInd.State() == DataSetState::Edit ||
      (QueryInd.State() == DataSetState::Insert && QueryInd.Modified()))
    return;
  const QString text = rt::ui::qs(TData::DecodeStoredText(QueryInd.FieldByName("DESCR").AsString()));
  if (Memo1->toPlainText() == text) return;
  fillingMemo_ = true;
  Memo1->setPlainText(text);
  fillingMemo_ = false;
}

// A change typed into the box puts the branch into editing and into its
// description at once, so the edit counts as a change: moving to another
// branch or saving posts it instead of dropping an edit that seems empty.
void TFormPro::Memo1Change() {
  if (fillingMemo_ || !QueryInd.Active()) return;
  fillingMemo_ = true;
  try {
    if (!editing(QueryInd)) QueryInd.Edit();
    QueryInd.FieldByName("DESCR").SetAsString(TData::EncodeStoredText(rt::ui::us(Memo1->toPlainText())));
  } catch (...) {
    fillingMemo_ = false;
    throw;
  }
  fillingMemo_ = false;
}

void TFormPro::BitBtnBrowseClick() {
  rt::ui::FileDialogOptions o;
  o.title = "Оберіть файл іллюстрації техпроцесу";
  o.filter = "BMP|*.bmp|JPEG|*.jpg|GIF|*.gif";
  o.initialDir = Data->FilesPath;
  if (const auto chosen = rt::ui::OpenFileDialog(o)) AttachIllustration(*chosen);
}

void TFormPro::AttachIllustration(const std::string& ChosenPath) {
  if (QueryInd.Active()) pages::SetAttachment(QueryInd, "ILLFILE", ChosenPath);
}

void TFormPro::ButtonIndClick() {
  if (!IndForm || !QueryInd.Active()) return;
  IndForm->CheckBoxInd->setChecked(true);
  IndForm->CheckBoxGr->setChecked(false);
  IndForm->CheckBoxPro->setChecked(false);
  IndForm->OpenList();
  try {
    try {
      IndForm->QueryPro.Locate("C1", QueryInd.FieldByName("CODE_IND").Value());
    } catch (const std::exception&) {
    }
    if (IndForm->ShowModal() == rt::ui::mrOk) {
      QueryInd.Edit();
      QueryInd.FieldByName("CODE_IND").SetValue(IndForm->QueryPro.FieldByName("CODE").Value());
      QueryInd.FieldByName("NAME_IND").SetValue(IndForm->QueryPro.FieldByName("NAME").Value());
    }
  } catch (...) {
    IndForm->CloseList();
    throw;
  }
  IndForm->CloseList();
}

void TFormPro::ButtonTechnolClick() {
  if (!IndForm || !QueryPro.Active()) return;
  for (QCheckBox* c : {IndForm->CheckBoxInd, IndForm->CheckBoxGr, IndForm->CheckBoxPro}) c->setChecked(true);
  IndForm->OpenList();
  try {
    try {
      IndForm->QueryPro.Locate("C1", tb::Value::string(codeText(QueryPro.FieldByName("TCODE").Value())));
    } catch (const std::exception&) {
    }
    if (IndForm->ShowModal() == rt::ui::mrOk) {
      postBranch();
      QueryPro.Edit();
      QueryPro.FieldByName("TCODE").SetAsString(IndForm->QueryPro.FieldByName("CODE").AsString());
      QueryPro.FieldByName("TNAME").SetValue(IndForm->QueryPro.FieldByName("NAME").Value());
      QueryPro.FieldByName("INDUST").SetValue(IndForm->QueryPro.FieldByName("I1").Value());
    }
  } catch (...) {
    IndForm->CloseList();
    throw;
  }
  IndForm->CloseList();
}

// --- the equipment groups of a branch -------------------------------------------------------

void TFormPro::QueryIndEqAfterInsert() { pickGroup(); }

// The group of the branch's current row picked from the equipment groups:
// OK takes it (the row stays in editing), Cancel drops a new row and leaves
// an existing one as it was.
void TFormPro::pickGroup() {
  if (!FormSelect) return;
  const bool isNew = QueryIndEq.State() == DataSetState::Insert;
  const std::string current = QueryIndEq.FieldByName("EGP").AsString();
  QueryEqList.SetDatabaseName(Data->DBPath);
  QueryEqList.Open();
  rt::ui::Column& code = FormSelect->DBGridSelect->Columns()[0];
  code.Visible = false;
  FormSelect->DBGridSelect->columnsChanged();
  FormSelect->SetDataSource(&DataSourceEqList);
  int result = rt::ui::mrCancel;
  try {
    try {
      QueryEqList.Locate("NAME", tb::Value::string(current));
    } catch (const std::exception&) {
    }
    result = FormSelect->ShowModal();
  } catch (...) {
    result = rt::ui::mrCancel;
  }
  const tb::Value picked = result == rt::ui::mrOk && !QueryEqList.IsEmpty() ? QueryEqList.FieldByName("NAME").Value()
                                                                           : tb::Value();
  FormSelect->SetDataSource(nullptr);
  code.Visible = true;
  FormSelect->DBGridSelect->columnsChanged();
  QueryEqList.Close();
  if (result == rt::ui::mrOk) {
    QueryIndEq.Edit();
    QueryIndEq.FieldByName("EGP").SetValue(picked);
    QueryIndEq.FieldByName("NAME_IND").SetValue(QueryInd.FieldByName("NAME_IND").Value());
  } else if (isNew) {
    QueryIndEq.Cancel();
  }
}

void TFormPro::DBGrid8DblClick() {
  if (!QueryIndEq.Active()) return;
  if (QueryIndEq.IsEmpty())
    QueryIndEq.Insert();
  else
    pickGroup();
}

// --- saving, rebuilding, exporting ----------------------------------------------------------

// A save that fails shows its error and keeps what was not applied: the page
// is read anew from the tables only after everything was written.
void TFormPro::SaveChanges() {
  PageForm::SaveChanges();
  ClosePage();
  OpenPage();
}

void TFormPro::BitBtn1Click() {
  AskRebuild("Таблиця виробництв буде переформована!",
             "Переформувати ці таблиці та зберегти введені дані?\n\nТак - переформувати таблиці, зберігаючи дані,\nНі - "
             "заново сформувати таблиці",
             [this](bool keep) { RebuildProductionTables(keep); });
}

void TFormPro::BitBtn2Click() {
  AskRebuild("Таблиця обладнання буде переформована!",
             "Переформувати цю таблицю та зберегти введені дані?\n\nТак - переформувати таблицю, зберігаючи дані,\nНі "
             "- заново сформувати таблицю",
             [this](bool keep) { RebuildEquipmentTables(keep); });
}

void TFormPro::BitBtn3Click() {
  AskRebuild("Таблиця буде переформована!",
             "Переформувати цю таблицю та зберегти введені дані?\n\nТак - переформувати таблицю, зберігаючи дані,\nНі "
             "- заново сформувати таблицю",
             [this](bool keep) { RebuildProductTables(keep); });
}

void TFormPro::BitBtn4Click() {
  AskRebuild("Таблиці інших суб'єктів будуть переформовані!",
             "Переформувати таблиці:\nІНШІ суб'єкти на території,\nСУСІДНІ суб'єкти,\nТЕХНЛОГІЧНІ зв'язки\nта "
             "зберегти введені дані?\n\nТак - переформувати таблиці, зберігаючи дані,\nНі - заново сформувати таблиці",
             [this](bool keep) { RebuildLinkTables(keep); });
}

void TFormPro::BitBtn5Click() {
  if (rt::ui::MessageBox("Ви впевнені, що хочете експортувати дані по виробництвам у відповідну таблицю Калдор? "
                         "Попередні дані Калдор будуть замінені!!!",
                         "Експортувати дані по виробництвам в Калдор?", rt::ui::MB_YESNO) != rt::ui::IDYES)
    return;
  ExportProductions();
}

// PRO.DBF gets one row for each production, as the page shows them (the
// edits not yet saved included): its number as the code and its name. The
// new table, in the old one's layout and code page, replaces the old one
// only once it is written whole.
void TFormPro::ExportProductions() {
  const std::string spelled = Data->DBPath + "\\PRO.DBF";
  auto old = tb::Table::open(RealPath(spelled));
  for (const char* f : {"CODE_PRO", "NAME_PRO"})
    if (old->fieldIndex(f) < 0) throw tb::TableError(old->path() + ": field '" + std::string(f) + "' not found");
  const std::vector<tb::FieldDef> fields = old->fields();
  const tb::CreateOptions options{old->codePage()};
  old.reset();
  if (!QueryPro.Active()) OpenDataSet(QueryPro);
  QueryPro.CheckBrowseMode();
  std::vector<NamedValues> rows;
  Field& number = QueryPro.FieldByName("TCODE");
  Field& name = QueryPro.FieldByName("TNAME");
  for (int i = 0; i < QueryPro.RecordCount(); ++i) {
    const std::string code = codeText(QueryPro.RowValue(i, number));
    rows.push_back({{"CODE_PRO", code.empty() ? tb::Value() : tb::Value::string(code)},
                    {"NAME_PRO", QueryPro.RowValue(i, name)}});
  }
  if (FormProgress) {
    FormProgress->SetProgress(0);
    FormProgress->Show();
  }
  try {
    ReplaceTable(Data->DBPath, "PRO.DBF", fields, [&](const std::string& path) {
      for (std::size_t i = 0; i < rows.size(); ++i) {
        if (FormProgress) FormProgress->SetProgress(static_cast<int>((i + 1) * 100 / rows.size()));
        AppendRow(path, rows[i]);
      }
    }, options);
  } catch (...) {
    if (FormProgress) FormProgress->Close();
    throw;
  }
  if (FormProgress) FormProgress->Close();
  rt::ui::MessageBox("Експорт завершено", "Експорт", rt::ui::MB_OK);
}

}  // namespace prep
