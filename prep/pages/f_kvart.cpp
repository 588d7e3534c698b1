/*
 * Lets the user choose the first and last quarter of the cash-flow analysis and opens the analysis
 * page for that range. The two quarters and two years live in the current row of TableKvart, to
 * which the boxes are bound; the quarter fields hold digits, which the text handlers turn into
 * words and back. A click on the fill button saves the row, has RangeOfRow turn it into a checked
 * QuarterRange and hands that to GenName, which prepares FormAnalizPK and shows it.
 * CreateCashFlowForms gives the shell the same steps as callbacks.
 */
#include "prep/pages/f_kvart.h"

#include <QGridLayout>
#include <QHBoxLayout>

#include "prep/kit/actions.h"
#include "prep/kit/dat.h"
#include "prep/kit/fileops.h"
#include "prep/kit/rebuild.h"
#include "prep/kit/widgets.h"
#include "prep/pages/f_analizpk.h"
#include "prep/shell/f_main.h"
#include "runtime/data/textfmt.h"
#include "runtime/text/format.h"
#include "runtime/text/strings.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dialogs.h"

namespace prep {

TFormKvart* FormKvart = nullptr;

using rt::data::DataSet;
using rt::data::DataSetState;
using rt::data::Field;

const std::array<const char*, 4> kQuarterWords = {"Перший", "Другий", "Третій", "Четвертий"};

int QuarterRange::Column(int year, int quarter) const {
  // Counts quarters from the start of the range, beginning with 1. For quarter 3 of 2020 to
  // quarter 2 of 2021, Count() is 4: quarter 1 of 2021 gives 4 + 1 - 3 + 1 = 3, while quarter 2 of
  // 2020 gives 0 and quarter 3 of 2021 gives 5, so both of these return 0.
  const int i = (year - Year1) * 4 + quarter - Number1 + 1;
  return i >= 1 && i <= Count() ? i : 0;
}

TFormKvart::TFormKvart() : PageForm("FormKvart") {
  SetBorderStyle(rt::ui::BorderStyle::None);
  DefineTable(TableKvart, "TableKvart", "Kvart.DB");
  // The quarters are shown and entered as words, stored as digits.
  for (const char* name : {"Number1", "Number2"}) {
    Field& f = TableKvart.FieldByName(name);
    f.OnGetText = [this](Field& s, std::string& t, bool d) { NumberGetText(s, t, d); };
    f.OnSetText = [this](Field& s, const std::string& t) { NumberSetText(s, t); };
  }
  DataSourceKvart.SetDataSet(&TableKvart);

  QWidget* body;
  QVBoxLayout* v = MakeBody(body);
  LabelTitle = MakeHeading(body, "LabelTitle", "Аналіз потоків коштів - формування списку кварталів");
  v->addWidget(LabelTitle);
  QLabel* hint = rt::ui::makeLabel(body, "LabelHint", "Для об'єктів 1 групи");
  rt::ui::setFontStyle(hint, false, true);
  v->addWidget(hint);

  const std::vector<std::string> words(kQuarterWords.begin(), kQuarterWords.end());
  auto quarter = [&](const char* name, const char* field) {
    auto* c = new rt::ui::DBComboBox(body, name, false);
    // The list must offer exactly the words of kQuarterWords, because NumberSetText stores a
    // choice only when it equals one of them.
    c->SetItems(words);
    c->SetDataSource(&DataSourceKvart);
    c->SetDataField(field);
    c->setMinimumContentsLength(10);
    return c;
  };
  auto year = [&](const char* name, const char* field) {
    auto* e = new rt::ui::DBEdit(body, name);
    e->SetDataSource(&DataSourceKvart);
    e->SetDataField(field);
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
    return e;
  };
  DBComboBox1 = quarter("DBComboBox1", "Number1");
  DBEdit2 = year("DBEdit2", "Year1");
  DBComboBox2 = quarter("DBComboBox2", "Number2");
  DBEdit4 = year("DBEdit4", "Year2");
  auto* g = new QGridLayout();
  g->addWidget(rt::ui::makeLabel(body, "Label1", "Квартал початку "), 0, 0);
  g->addWidget(DBComboBox1, 0, 1);
  g->addWidget(rt::ui::makeLabel(body, "Label2", "Рік початку "), 0, 2);
  g->addWidget(DBEdit2, 0, 3);
  g->addWidget(rt::ui::makeLabel(body, "Label3", "Квартал кінця"), 1, 0);
  g->addWidget(DBComboBox2, 1, 1);
  g->addWidget(rt::ui::makeLabel(body, "Label4", "Рік кінця"), 1, 2);
  g->addWidget(DBEdit4, 1, 3);
  g->setColumnStretch(4, 1);
  v->addLayout(g);

  v->addStretch(1);
  ButtonZap = MakeButton(body, "ButtonZap", "Заповнення таблиці", [this] { ButtonZapClick(); });
  BitBtnApply = AddSaveRow(v, body, {}, {ButtonZap});
}

TFormKvart::~TFormKvart() { ClosePage(); }

bool TFormKvart::BuildTables() {
  // The table is closed before EnsureTable works on its file.
  ClosePage();
  return Attempt("Помилка при створенні \"Потоки коштів\"", [] { EnsureTable(Data->DozvilPath, "Kvart.DB"); });
}

bool TFormKvart::OpenPage() {
  return Attempt("Помилка при відкритті \"Потоки коштів\"", [this] { PageForm::OpenPage(); });
}

bool TFormKvart::ReopenTable() {
  try {
    if (TableKvart.Active()) TableKvart.Close();
    // The folder is read from Data again at each reopening, so the table follows a changed
    // DozvilPath; the name is set while the table is closed.
    TableKvart.SetDatabaseName(Data->DozvilPath);
    TableKvart.Open();
    return true;
  } catch (const std::exception&) {
    ClosePage();
    return false;
  }
}

// The last argument is ignored, so a field gives the same word for display and for editing. A
// value other than "1" to "4", an empty one included, gives an empty text.
void TFormKvart::NumberGetText(Field& Sender, std::string& Text, bool) {
  const std::string digit = rt::text::trim(Sender.AsString());
  Text.clear();
  for (std::size_t i = 0; i < kQuarterWords.size(); ++i)
    if (digit == std::to_string(i + 1)) Text = kQuarterWords[i];
}

// The position in the list plus 1 is stored, so "Третій" at index 2 becomes "3". A text that
// matches no word leaves the field as it was.
void TFormKvart::NumberSetText(Field& Sender, const std::string& Text) {
  for (std::size_t i = 0; i < kQuarterWords.size(); ++i)
    if (Text == kQuarterWords[i]) Sender.SetAsString(std::to_string(i + 1));
}

std::optional<QuarterRange> TFormKvart::RangeOfRow() const {
  if (!TableKvart.Active() || TableKvart.IsEmpty()) return std::nullopt;
  auto quarter = [&](const char* name) -> std::optional<int> {
    const std::string digit = rt::text::trim(TableKvart.FieldByName(name).AsString());
    if (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '4') return digit[0] - '0';
    return std::nullopt;
  };
  // A year read through its text, so that one an older table holds as
  // text and that is no whole number is refused like an empty one.
  auto year = [&](const char* name) -> std::optional<int> {
    const auto y = rt::data::fmt::parseInteger(rt::text::trim(TableKvart.FieldByName(name).AsString()));
    // The bounds keep Count() within int: the years differ by at most 2000000, which makes about 8
    // million quarters.
    if (!y || *y < -1000000 || *y > 1000000) return std::nullopt;
    return static_cast<int>(*y);
  };
  const auto n1 = quarter("Number1"), n2 = quarter("Number2");
  const auto y1 = year("Year1"), y2 = year("Year2");
  if (!n1 || !n2 || !y1 || !y2) return std::nullopt;
  const QuarterRange range{*n1, *y1, *n2, *y2};
  // An end before the start gives a count below 1: quarter 4 to quarter 1 of the same year is 1 -
  // 4 + 1 = -2. At the upper end, quarter 1 of 2020 to quarter 1 of 2083 is 63 * 4 + 1 = 253 and
  // still passes; one quarter more is refused.
  if (range.Count() < 1 || range.Count() > kMaxQuarters) return std::nullopt;
  return range;
}

void TFormKvart::FillQuarters() {
  const auto range = RangeOfRow();
  if (!range) {
    rt::ui::MessageBox("Введені некоректні значення", "Помилка", rt::ui::MB_OK | rt::ui::MB_ICONERROR);
    return;
  }
  GenName(*range);
}

void TFormKvart::GenName(const QuarterRange& Range) {
  if (!FormAnalizPK) return;
  // The analysis page is closed first, before its table is made or shown for another range.
  FormAnalizPK->ClosePage();
  // An existing APK.DB keeps the quarter columns it was made with.
  if (!FileExists(Data->DozvilPath + "\\APK.DB") && !FormAnalizPK->BuildTables(Range.Count())) return;
  // The page comes to the front only after it has accepted the range; otherwise the user stays on
  // this page.
  if (!FormAnalizPK->ShowRange(Range)) return;
  if (MainForm) MainForm->ShowPage(FormAnalizPK);
}

void TFormKvart::ButtonZapClick() {
  // RangeOfRow reads the fields of the table and not the boxes, so the edits are saved before the
  // range is checked.
  SaveChanges();
  FillQuarters();
}

// --- the contents item "Потоки коштів" ---------------------------------------------

void CreateCashFlowForms(ShellServices* services) {
  // The page is created even without services; only the callbacks depend on them.
  FormAnalizPK = new TFormAnalizPK();
  if (!services) return;
  // The callbacks look at the global pointers when they are called, not now, so they do nothing
  // while a page does not exist, as after DestroyCashFlowForms.
  services->AnalizPKCloseTables = [] {
    if (FormAnalizPK) FormAnalizPK->ClosePage();
  };
  services->KvartReopen = [] {
    if (FormKvart) FormKvart->ReopenTable();
  };
  services->KvartFillQuarters = [] {
    if (FormKvart) FormKvart->FillQuarters();
  };
}

void DestroyCashFlowForms() {
  // A docked page is taken out of its host before it is deleted, and the pointer is then cleared
  // for the callbacks that test it.
  if (FormAnalizPK && FormAnalizPK->docked()) FormAnalizPK->undock();
  delete FormAnalizPK;
  FormAnalizPK = nullptr;
}

}  // namespace prep
