/*
 * Edits a table of numbered text items and merges further items into it from several sources. The
 * grid shows the codes while Memo1 holds the text of the current row, kept in step by fillMemo and
 * memoChanged, with loading_ telling the program's own changes from the user's. Another folder,
 * the defaults, the items of FormMemoUm and the lists made by GenerateItems all end in
 * MergeConditions, which asks through FormSelUmov what to take and then rewrites the table.
 * Rewriting needs the page closed, so MergeConditions and SaveSorted close it, work on rows in
 * memory and open it again.
 */
#include "prep/pages/f_undozvik.h"

#include <QFont>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "prep/control/f_check.h"
#include "prep/kit/actions.h"
#include "prep/kit/dat.h"
#include "prep/kit/fileops.h"
#include "prep/kit/rebuild.h"
#include "prep/kit/widgets.h"
#include "prep/pages/f_memoum.h"
#include "prep/pages/f_selumov.h"
#include "prep/shell/f_open.h"
#include "runtime/text/strings.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dialogs.h"

namespace prep {

TFormundozvik* Formundozvik = nullptr;

using rt::data::DataSet;
using rt::data::Field;
using rt::tables::Value;
using rt::ui::qs;
using rt::ui::us;

namespace {

const char* const kTable = "UmDozV.DB";

// The number of a code field as written: empty is 0.
double CodeNumber(const Field& f) { return f.IsNull() ? 0 : f.AsFloat(); }
// The letter as written: empty is "0".
std::string CodeLetter(const Field& f) {
  const std::string s = f.AsString();
  return s.empty() ? "0" : s;
}

// The pointer leads into the given row and holds while that row is unchanged; null means the row
// has no such field, which differs from a field holding a null value.
const Value* ValueOf(const NamedValues& row, const char* field) {
  for (const auto& [name, value] : row)
    if (rt::text::equalsNoCase(name, field)) return &value;
  return nullptr;
}

// The row holds exactly these codes as stored.
bool HasCodes(const NamedValues& row, double c1, double c2, double c3, const std::string& c4) {
  // A null code matches nothing, not even 0. The numbers are compared as doubles without
  // tolerance, which is exact for whole codes.
  const double codes[] = {c1, c2, c3};
  const char* const names[] = {"Code1", "Code2", "Code3"};
  for (int i = 0; i < 3; ++i) {
    const Value* v = ValueOf(row, names[i]);
    if (!v || v->isNull() || v->asFloat() != codes[i]) return false;
  }
  const Value* v = ValueOf(row, "Code4");
  return v && !v->isNull() && v->asString() == c4;
}

// A field's text as it enters a generated item: text decoded from the stored
// form (a source of release's code is kept as typed), numbers and dates in
// their ordinary text form.
std::string Shown(const DataSet& q, const char* field) {
  const Field& f = q.FieldByName(field);
  if (f.IsNull()) return {};
  const rt::data::FieldType t = f.DataType();
  if ((t == rt::data::FieldType::String || t == rt::data::FieldType::Memo) && !rt::text::equalsNoCase(field, "CODE_PUS"))
    return TData::DecodeStoredText(f.AsString());
  return f.AsString();
}

// Lets the text builder tell a missing value from one that merely shows as empty.
bool Present(const DataSet& q, const char* field) { return !q.FieldByName(field).IsNull(); }

}  // namespace

TFormundozvik::TFormundozvik() : PageForm("Formundozvik") {
  SetBorderStyle(rt::ui::BorderStyle::None);
  DefineTable(TableUmDozVik, "TableUmDozVik", kTable);
  // The text is edited in a plain memo under this caption.
  TableUmDozVik.FieldByName("TextMemo").SetDisplayLabel("Текст підпункту");
  DataSourceUmDozVik.SetDataSet(&TableUmDozVik);
  // These handlers use Memo1, which is created further down, so the table must not be opened
  // before the constructor has finished.
  TableUmDozVik.AfterOpen = [this](DataSet&) {
    Memo1->setEnabled(true);
    fillMemo();
  };
  TableUmDozVik.AfterScroll = [this](DataSet&) { fillMemo(); };
  TableUmDozVik.AfterRefresh = [this](DataSet&) { fillMemo(); };
  TableUmDozVik.AfterClose = [this](DataSet&) {
    // clear() fires textChanged; loading_ keeps memoChanged from taking the emptied memo for an
    // edit.
    loading_ = true;
    Memo1->clear();
    loading_ = false;
    Memo1->setEnabled(false);
  };
  TableUmDozVik.BeforePost = [this](DataSet& ds) {
    // Takes the text from the memo once more as the row is posted. Before the page counts as open
    // the memo need not belong to the row, so it is left out of the post.
    if (pageOpen_) ds.FieldByName("TextMemo").SetAsString(TData::EncodeStoredText(us(Memo1->toPlainText())));
  };

  Query.Name = "Query";
  Query.SQL.Add("select * from \"UmDozV.db\" order by code1, code2, code3, code4");
  ClientDataSet1.Name = "ClientDataSet1";
  AddPermitItemFields(ClientDataSet1);
  Query1.Name = "Query1";

  QWidget* body;
  QVBoxLayout* v = MakeBody(body);
  LabelTitle = MakeHeading(body, "LabelTitle", "Умови, які встановлюються в дозволі на викиди");
  v->addWidget(LabelTitle);
  QLabel* note = rt::ui::makeLabel(
      body, "LabelNote", "Примітка. Для кожного головного пункту (Х.0.0.0) потрібно створити і його підпункт (Х.1.0.0)");
  note->setWordWrap(true);
  v->addWidget(note);

  auto* columns = new QHBoxLayout();
  auto* left = new QVBoxLayout();
  left->addWidget(rt::ui::makeLabel(body, "Label1", "Код підпункту"));
  DBGrid = MakeGrid(body, "DBGrid", &DataSourceUmDozVik, {{"Code1", "1", 36}, {"Code2", "2", 36}, {"Code3", "3", 36}, {"Code4", "а", 36}});
  DBGrid->setFixedWidth(200);
  left->addWidget(DBGrid, 1);
  DBNavigator3 = MakeNavigator(body, "DBNavigator3", &DataSourceUmDozVik);
  left->addWidget(DBNavigator3);
  columns->addLayout(left);
  auto* right = new QVBoxLayout();
  right->addWidget(rt::ui::makeLabel(body, "Label2", "Текст підпункту"));
  Memo1 = rt::ui::make<QPlainTextEdit>(body, "Memo1");
  Memo1->setEnabled(false);
  // Connected once and for all; memoChanged itself sorts out the changes made by the program.
  // RunAction wraps the call because it may raise a data error inside a Qt signal.
  connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { RunAction([this] { memoChanged(); }); });
  right->addWidget(Memo1, 1);
  columns->addLayout(right, 1);
  v->addLayout(columns, 1);

  auto* fills = new QVBoxLayout();
  Button1 = MakeButton(body, "Button1", "Копіювати з іншого об'єкта...", [this] { Button1Click(); });
  Button2 = MakeButton(body, "Button2", "Заповнити \"стандартними\" ...", [this] { Button2Click(); });
  Button3 = MakeButton(body, "Button3", "Копіювати з текстового файлу...", [this] { Button3Click(); });
  fills->addWidget(Button1, 0, Qt::AlignLeft);
  fills->addWidget(Button2, 0, Qt::AlignLeft);
  fills->addWidget(Button3, 0, Qt::AlignLeft);
  v->addLayout(fills);

  auto wrapped = [body](const char* name, const char* text) {
    QLabel* l = rt::ui::makeLabel(body, name, text);
    l->setWordWrap(true);
    return l;
  };
  v->addWidget(wrapped("Label3", "УВАГА. Для формування пропозицій по технологічним нормативам слід внести їх в умови дозволу!"));
  auto* norms = new QHBoxLayout();
  norms->addWidget(wrapped("Label4", "Це можна зробити або у текстовій формі (старий XML-формат):"), 1);
  Button4 = MakeButton(body, "Button4", "Тех. норм.", [this] { Button4Click(); });
  Button5 = MakeButton(body, "Button5", "Контроль ТН", [this] { Button5Click(); });
  norms->addWidget(Button4);
  norms->addWidget(Button5);
  v->addLayout(norms);
  auto* codes = new QHBoxLayout();
  codes->addWidget(wrapped("Label5",
                           "або у табличній: для цього слід додати наприкінці тексту пункту дозволу рівня Х.Х.0.0 або "
                           "Х.Х.Х.Х код таблиці у вигляді [т.9.1.1(1.1)] або [т.12.1.1], де (1.1) - це номер джерела у "
                           "форматі: \"номер дж.викиду\".\"номер дж.виділення\""),
                   1);
  Button6 = MakeButton(body, "Button6", "[т.9.1.1(1.1)]", [this] { Button6Click(); });
  Button7 = MakeButton(body, "Button7", "[т.12.1.1]", [this] { Button7Click(); });
  codes->addWidget(Button6);
  codes->addWidget(Button7);
  v->addLayout(codes);

  ButtonCheck = MakeButton(body, "ButtonCheck", "ПЕРЕВІРИТИ ПРАВИЛЬНІСТЬ ЗАПОВНЕННЯ", [this] { ButtonCheckClick(); });
  BitBtn2 = MakeButton(body, "BitBtn2", "Сформувати заново", [this] { BitBtn2Click(); });
  BitBtnApply = AddSaveRow(v, body, {ButtonCheck}, {BitBtn2});
}

// Inside this destructor the call reaches this class's own ClosePage, and Memo1, which AfterClose
// clears, still exists, as child widgets are deleted later by the base class.
TFormundozvik::~TFormundozvik() { ClosePage(); }

// An exception from EnsureTable goes on to the caller; the result is true whenever the method
// returns at all.
bool TFormundozvik::BuildTables() {
  ClosePage();
  EnsureTable(Data->DozvilPath, kTable);
  return true;
}

bool TFormundozvik::OpenPage() {
  const bool opened = AttemptQuietly([this] { PageForm::OpenPage(); });
  // Set after the base class is done, so BeforePost starts reading the memo when the opening has
  // succeeded and fillMemo has run.
  pageOpen_ = opened;
  return opened;
}

bool TFormundozvik::ClosePage() {
  PageForm::ClosePage();
  // Cleared after the base class has closed the tables, so a row posted on the way out still takes
  // its text from the memo.
  pageOpen_ = false;
  return true;
}

void TFormundozvik::fillMemo() {
  loading_ = true;
  // With the table closed, or without the field, the memo is simply emptied.
  const Field* text = TableUmDozVik.Active() ? TableUmDozVik.FindField("TextMemo") : nullptr;
  Memo1->setPlainText(text ? qs(TData::DecodeStoredText(text->AsString())) : QString());
  loading_ = false;
}

void TFormundozvik::memoChanged() {
  // Lets through typing and appendToMemo, and stops the changes made by fillMemo and AfterClose.
  if (loading_ || !TableUmDozVik.Active()) return;
  const rt::data::DataSetState s = TableUmDozVik.State();
  if (s != rt::data::DataSetState::Edit && s != rt::data::DataSetState::Insert) TableUmDozVik.Edit();
  // The row counts as changed at once, so that moving to another row posts
  // the text and does not cancel the edit.
  TableUmDozVik.FieldByName("TextMemo").SetAsString(TData::EncodeStoredText(us(Memo1->toPlainText())));
}

void TFormundozvik::appendToMemo(const char* code) {
  // loading_ is not set here on purpose of the flow: the change passes through memoChanged and
  // reaches the row just as typed text does. The code goes to the end of the text wherever the
  // cursor stands.
  Memo1->setPlainText(Memo1->toPlainText() + qs(code));
}

void TFormundozvik::Button6Click() { appendToMemo(" [т.9.1.1(1.1)]"); }
void TFormundozvik::Button7Click() { appendToMemo(" [т.12.1.1]"); }

// Puts the rows of the table into code order by reading them sorted and writing them all back. An
// edit in progress is posted first, so that it is part of what is read.
void TFormundozvik::SaveSorted() {
  if (TableUmDozVik.Active()) {
    const rt::data::DataSetState s = TableUmDozVik.State();
    if (s == rt::data::DataSetState::Edit || s == rt::data::DataSetState::Insert) TableUmDozVik.Post();
  }
  ClosePage();
  try {
    rt::data::Query& q = Data->QueryTemp;
    q.Close();
    q.SetDatabaseName(Data->DBPath);
    q.SQL.Clear();
    q.SQL.Add("select * from \"DOZVIL\\UmDozV.db\" order by code1, code2, code3, code4");
    q.Open();
    // Holds the whole table in memory, because ReplaceRows writes to the very file the query
    // reads.
    std::vector<NamedValues> rows;
    for (q.First(); !q.Eof(); q.Next()) {
      const Field& text = q.FieldByName("TextMemo");
      // Empty codes are written out on the way: a row with code 5 and nothing else becomes 5, 0,
      // 0, "0". The memo text stays in its stored form, with no decoding and encoding again.
      rows.push_back({{"Code1", Value::real(CodeNumber(q.FieldByName("Code1")))},
                      {"Code2", Value::real(CodeNumber(q.FieldByName("Code2")))},
                      {"Code3", Value::real(CodeNumber(q.FieldByName("Code3")))},
                      {"Code4", Value::string(CodeLetter(q.FieldByName("Code4")))},
                      {"TextMemo", text.IsNull() ? Value::null() : Value::string(text.AsString())}});
    }
    // Closed before the write, so the query no longer holds the table.
    q.Close();
    ReplaceRows(Data->DozvilPath + "\\" + kTable, rows);
  } catch (...) {
    // On failure the shared query is released and the page opened again before the error goes on,
    // so the user is not left with a closed page.
    Data->QueryTemp.Close();
    OpenPage();
    throw;
  }
  OpenPage();
  // Bold type and the focus point the user to the check after a save; ButtonCheckClick takes the
  // bold away again.
  QFont bold = ButtonCheck->font();
  bold.setBold(true);
  ButtonCheck->setFont(bold);
  ButtonCheck->setFocus();
}

// Folder is the one that holds UmDozV.db itself, not the database folder above it: Button1Click
// adds \DOZVIL, while Button2Click passes the defaults folder as it is.
bool TFormundozvik::LoadConditionsFrom(const std::string& Folder) {
  Query.Close();
  Query.SetDatabaseName(Folder);
  Query.Open();
  // Read whole before anything is written: the folder may be this database's.
  rt::data::ClientDataSet items;
  items.Name = "Items";
  SaveRows(Query, items);
  items.Open();
  items.First();
  const bool done = MergeConditions(items);
  // The list is a local that dies on return. MergeConditions has detached it from FormSelUmov by
  // then, whether the user confirmed or cancelled.
  items.Close();
  return done;
}

// Merges the chosen rows of Source into the table: the dialog fixes the choices, the rows are put
// together in memory, and one ReplaceRows writes the result. False stands for an error.
bool TFormundozvik::MergeConditions(DataSet& Source) {
  FormSelUmov->AttachSource(Source);
  if (FormSelUmov->ShowModal() != rt::ui::mrOk) {
    FormSelUmov->DetachSource();
    // Cancelling is no failure, so the caller gets true with the table untouched.
    return true;
  }
  const int select = FormSelUmov->GroupSelect->ItemIndex();
  const int replace = FormSelUmov->GroupReplace->ItemIndex();
  bool done = true;
  try {
    if (TableUmDozVik.Active()) {
      const rt::data::DataSetState s = TableUmDozVik.State();
      // Brings an edit in progress into the table before ReadRows; otherwise the merge would work
      // without it.
      if (s == rt::data::DataSetState::Edit || s == rt::data::DataSetState::Insert) TableUmDozVik.Post();
    }
    ClosePage();
    const std::string table = Data->DozvilPath + "\\" + kTable;
    EnsureTable(Data->DozvilPath, kTable);
    std::vector<NamedValues> rows;
    // With ClearExisting the list starts empty, so the final write leaves nothing but the imported
    // items.
    if (replace != TFormSelUmov::ClearExisting) rows = ReadRows(RealPath(table));
    for (Source.First(); !Source.Eof(); Source.Next()) {
      // CurrentRowSelected speaks of the row Source stands on, which is why the loop moves Source
      // itself. A choice that is neither of these two takes all rows.
      if (select == TFormSelUmov::SelectMarked && !FormSelUmov->CurrentRowSelected()) continue;
      if (select == TFormSelUmov::SelectUnmarked && FormSelUmov->CurrentRowSelected()) continue;
      const double c1 = CodeNumber(Source.FieldByName("Code1"));
      const double c2 = CodeNumber(Source.FieldByName("Code2"));
      const double c3 = CodeNumber(Source.FieldByName("Code3"));
      const std::string c4 = CodeLetter(Source.FieldByName("Code4"));
      const Field& text = Source.FieldByName("TextMemo");
      NamedValues item = {{"Code1", Value::real(c1)},
                          {"Code2", Value::real(c2)},
                          {"Code3", Value::real(c3)},
                          {"Code4", Value::string(c4)},
                          {"TextMemo", text.IsNull() ? Value::null() : Value::string(text.AsString())}};
      // The search also covers items added earlier in this loop. If Source holds 5.1.0 with letter
      // "0" twice, the second replaces the first under ReplaceExisting and is dropped otherwise.
      auto found = std::find_if(rows.begin(), rows.end(), [&](const NamedValues& r) { return HasCodes(r, c1, c2, c3, c4); });
      if (found == rows.end()) {
        rows.push_back(std::move(item));
      } else if (replace == TFormSelUmov::ReplaceExisting) {
        // Values are copied by field name, so a field of the stored row that the item does not
        // carry keeps its value.
        for (auto& [name, value] : *found)
          for (const auto& [newName, newValue] : item)
            if (rt::text::equalsNoCase(name, newName)) value = newValue;
      }
    }
    // The first write to the rows: an error raised before it leaves them as they were.
    ReplaceRows(table, rows);
  } catch (const rt::data::Abort&) {
    // An Abort means the user has already been told, so no second message is shown.
    done = false;
  } catch (const std::exception& e) {
    ErrorBox(e.what());
    done = false;
  }
  // Reached after success and after the errors caught above, so the page comes back either way.
  OpenPage();
  FormSelUmov->DetachSource();
  return done;
}

// Builds a list of items in ClientDataSet1 from the technological norms: a heading for each pair
// of ISTOCHN and CODE_PUS, then one item per row of the pair. With control the texts describe
// monitoring, without it the permitted amounts. False means that the list was given up and
// emptied.
bool TFormundozvik::GenerateItems(bool control) {
  // The current row is the starting point and an empty table gives zeros. From 5.1.2 the first
  // pair gets the heading 5.1.3 and its items the letters "1", "2" and so on; the next pair gets
  // 5.1.4.
  int c1 = 0, c2 = 0, c3 = 0;
  if (TableUmDozVik.Active() && !TableUmDozVik.IsEmpty()) {
    c1 = static_cast<int>(CodeNumber(TableUmDozVik.FieldByName("Code1")));
    c2 = static_cast<int>(CodeNumber(TableUmDozVik.FieldByName("Code2")));
    c3 = static_cast<int>(CodeNumber(TableUmDozVik.FieldByName("Code3")));
  }
  Query1.Close();
  Query1.SetDatabaseName(Data->DBPath);
  Query1.SQL.Clear();
  // The left joins keep a norm that has no matching substance, source or emission row; Shown then
  // gives empty text for the missing parts.
  Query1.SQL.Add(
      "select T.*, S.NAME_SUBST, S.GR_OBLIK, I.NAME_PUS, V.MAX_FC from \"DOZVIL\\TN.DB\" T"
      " left join \"DOZVIL\\SUB.DB\" S on S.SUBST = T.SUBST"
      " left join \"DOZVIL\\ISTV.DB\" I on (I.ISTOCHN = T.ISTOCHN and I.CODE_PUS = T.CODE_PUS)"
      " left join \"DOZVIL\\VIBR.DB\" V on (V.SUBST = T.SUBST and V.ISTOCHN = T.ISTOCHN and V.CODE_PUS = T.CODE_PUS)");
  if (control) Query1.SQL.Add(" where T.TBEGIN is not null and T.PERIOD is not null");
  // The loop starts a heading whenever the pair changes, so the rows of one pair must lie
  // together.
  Query1.SQL.Add(" order by T.ISTOCHN, T.CODE_PUS, T.SUBST");
  Query1.Open();
  ClientDataSet1.Close();
  ClientDataSet1.CreateDataSet();
  ClientDataSet1.EmptyDataSet();
  // An empty letter leaves Code4 null, which CodeLetter turns into "0" when the heading is merged.
  auto add = [this](int a, int b, int c, const std::string& letter, const std::string& text) {
    ClientDataSet1.Append();
    ClientDataSet1.FieldByName("Code1").SetAsFloat(a);
    ClientDataSet1.FieldByName("Code2").SetAsFloat(b);
    ClientDataSet1.FieldByName("Code3").SetAsFloat(c);
    if (!letter.empty()) ClientDataSet1.FieldByName("Code4").SetAsString(letter);
    ClientDataSet1.FieldByName("TextMemo").SetAsString(TData::EncodeStoredText(text));
    ClientDataSet1.Post();
  };
  const std::string Q = "\"";
  int n = 0;
  bool first = true;
  double source = 0;
  std::string release;
  for (Query1.First(); !Query1.Eof(); Query1.Next()) {
    const double istochn = CodeNumber(Query1.FieldByName("ISTOCHN"));
    const std::string codePus = Query1.FieldByName("CODE_PUS").AsString();
    // The flag is needed because an empty ISTOCHN reads as 0 and an empty CODE_PUS as "", the same
    // as the starting values; without it such a first pair would get no heading.
    if (first || istochn != source || codePus != release) {
      first = false;
      n = 0;
      ++c3;
      source = istochn;
      release = codePus;
      const std::string head = "На джерелі утворення " + Q + Shown(Query1, "CODE_PUS") + "." + Shown(Query1, "NAME_PUS") +
                               Q + " (джерело викиду № " + Shown(Query1, "ISTOCHN") + ") встановлено наступні ";
      add(c1, c2, c3, {},
          control ? head + "заходи з контролю викидів:"
                  : head + "дозволені обсяги викидів " + "згідно технологічного нормативу - Наказ №" +
                        Shown(Query1, "DOC_NUM") + " від " + Shown(Query1, "DOC_DATE") + " " + Q +
                        Shown(Query1, "DOC_NAME") + Q + ":");
    }
    // The running number becomes the letter of the code and must stay a single character, so a
    // tenth row of one pair ends the whole run.
    if (++n > 9) {
      // Put together before Query1 is closed, because it reads the current row.
      const std::string message = "Джерело утворення " + Q + Shown(Query1, "CODE_PUS") + Q + " (джерело викиду № " +
                                  Shown(Query1, "ISTOCHN") +
                                  ") має більше дев'яти речовин: їх пункти не вміщуються в код";
      Query1.Close();
      ClientDataSet1.EmptyDataSet();
      ErrorBox(message);
      return false;
    }
    std::string text;
    if (control) {
      text = Shown(Query1, "NAME_SUBST") + ": масова концентрація " + Shown(Query1, "ZGDV") + " мг/м3 " +
             "починаючи з " + Shown(Query1, "TBEGIN");
      // The second stage is optional: here it depends on TBEGIN2 being filled in, in the other
      // text on ZGDV2 being above 0, where an empty value counts as 0.
      if (Present(Query1, "TBEGIN2"))
        text += ", концентрація " + Shown(Query1, "ZGDV2") + " мг/м3 " + "починаючи з " + Shown(Query1, "TBEGIN2");
      text += ", періодичність контролю - " + Shown(Query1, "PERIOD") + ", методика - " + Shown(Query1, "METOD") +
              ", місце відбору проб - " + Shown(Query1, "SAMPL") + ".";
    } else {
      text = Shown(Query1, "NAME_SUBST") + "- масова концентрація " + Shown(Query1, "ZGDV") + " мг/м3 " + "з " +
             Shown(Query1, "TEND") + " на підставі нормативу " + Shown(Query1, "TNORM") + " мг/м3, " +
             "встановленого за умовами: " + Shown(Query1, "CONDITION_F");
      if (CodeNumber(Query1.FieldByName("ZGDV2")) > 0)
        text += std::string(" А також ") + "- масова концентрація " + Shown(Query1, "ZGDV2") + " мг/м3 " + "з " +
                Shown(Query1, "TEND2") + " на підставі нормативу " + Shown(Query1, "TNORM2") + " мг/м3, " +
                "встановленого за умовами: " + Shown(Query1, "CONDITION_F2");
    }
    add(c1, c2, c3, std::to_string(n), text);
  }
  Query1.Close();
  ClientDataSet1.First();
  // True even when no norm was found; MergeConditions then gets an empty list.
  return true;
}

void TFormundozvik::Button4Click() {
  // After a failure GenerateItems has shown its message, so the selection dialog is not opened.
  if (GenerateItems(false)) MergeConditions(ClientDataSet1);
}

void TFormundozvik::Button5Click() {
  if (GenerateItems(true)) MergeConditions(ClientDataSet1);
}

void TFormundozvik::BitBtn2Click() {
  if (rt::ui::MessageBox("Ви впевнені, що хочете переформувати цю таблицю?", "Таблиця буде очищена!",
                         rt::ui::MB_YESNO) != rt::ui::IDYES)
    return;
  // Rebuilt without keeping the rows, as the question above warns.
  RebuildTables({kTable}, false);
}

void TFormundozvik::Button1Click() {
  if (!FormOpen || FormOpen->ShowModal() != rt::ui::mrOk) return;
  const std::string folder = FormOpen->Folder();
  // Checked beforehand, so a folder without the table ends with a plain message and not with an
  // error from opening the query.
  if (!FileExists(folder + "\\DOZVIL\\UMDOZV.DB")) {
    rt::ui::MessageBox("Таблиця не знайдена", "Помилка", rt::ui::MB_OK);
    return;
  }
  LoadConditionsFrom(folder + "\\DOZVIL");
}

void TFormundozvik::Button2Click() {
  if (rt::ui::MessageBox("Ви впевнені, що хочете заповнити таблицю стандартними даними?",
                         "Заповнити стандартним текстом?", rt::ui::MB_YESNO) != rt::ui::IDYES)
    return;
  LoadConditionsFrom(Data->DefaultsPath);
}

void TFormundozvik::Button3Click() {
  // The items come from the dialog's own data set, so FormMemoUm must keep them after it has
  // closed with OK.
  if (FormMemoUm->ShowModal() == rt::ui::mrOk) MergeConditions(FormMemoUm->ClientDataSet1);
}

void TFormundozvik::ButtonCheckClick() {
  // Undoes the bold type set by SaveSorted, and does so even when there is no FormCheck to show.
  QFont normal = ButtonCheck->font();
  normal.setBold(false);
  ButtonCheck->setFont(normal);
  if (FormCheck) FormCheck->ShowPermitConditionsCheck();
}

}  // namespace prep
