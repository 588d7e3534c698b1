/*
 * Turns a pasted text of numbered conditions into rows of the in-memory ClientDataSet1. The import
 * button runs ParseText, which has the text cut into paragraphs, each paragraph split into code
 * and text, and each resulting item appended as a row. The parsing functions use no dialog state
 * and report a malformed code by throwing PermitTextError, which BitBtn1Click catches so that the
 * dialog stays open. After a successful import the dialog ends with mrOk and the rows wait in
 * ClientDataSet1.
 */
#include "prep/pages/f_memoum.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <climits>

#include "prep/kit/actions.h"
#include "prep/kit/dat.h"
#include "prep/kit/widgets.h"
#include "runtime/text/strings.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dialogs.h"

namespace prep {

TFormMemoUm* FormMemoUm = nullptr;

using rt::ui::qs;
using rt::ui::us;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The whole number of a code part: blanks before the digits, nothing else.
int CodeNumber(const std::string& part) {
  std::size_t i = 0;
  while (i < part.size() && IsBlank(part[i])) ++i;
  // Reached for an empty or blank part, as when a paragraph begins with a full stop.
  if (i == part.size()) throw PermitTextError("no number in \"" + part + "\"");
  long long value = 0;
  for (; i < part.size(); ++i) {
    const char c = part[i];
    // A blank after the digits is refused too, so "1 ." fails. So does a paragraph that starts
    // with plain words and has a full stop later, since the words are taken as a code part.
    if (c < '0' || c > '9') throw PermitTextError("\"" + part + "\" is not a whole number");
    value = value * 10 + (c - '0');
    // Checking after each digit keeps value at or below INT_MAX before the next multiplication, so
    // long long cannot overflow however many digits follow.
    if (value > INT_MAX) throw PermitTextError("\"" + part + "\" is too large");
  }
  return static_cast<int>(value);
}

// The length in bytes of the UTF-8 character that begins at `at`.
std::size_t CharLength(const std::string& s, std::size_t at) {
  const auto c = static_cast<unsigned char>(s[at]);
  // The lead byte tells the length: a Cyrillic letter such as "а" (D0 B0) takes 2 bytes. The
  // result is cut to what is left of the string, so a truncated character cannot reach past its
  // end. The caller must pass a position inside the string.
  std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  return std::min(n, s.size() - at);
}

}  // namespace

void AddPermitItemFields(rt::data::DataSet& items) {
  items.AddField("Code1", rt::data::FieldType::Float);
  items.AddField("Code2", rt::data::FieldType::Float);
  items.AddField("Code3", rt::data::FieldType::Float);
  items.AddField("Code4", rt::data::FieldType::String, 1);
  items.AddField("TextMemo", rt::data::FieldType::Memo);
}

std::vector<std::string> PermitTextParagraphs(const std::string& text) {
  std::vector<std::string> paragraphs;
  std::string current;
  for (std::string line : rt::text::split(text, '\n')) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (rt::text::trim(line).empty()) {
      // Several blank lines in a row give no empty paragraphs. The clear() below is needed because
      // a moved-from string has no guaranteed content.
      if (!current.empty()) paragraphs.push_back(std::move(current));
      current.clear();
    } else {
      current += line;
    }
  }
  // The last paragraph usually has no blank line after it, so it is added here.
  if (!current.empty()) paragraphs.push_back(std::move(current));
  return paragraphs;
}

// Walks from full stop to full stop. For "1.2.а) Текст" the first stop gives Code1 = 1, and the
// digit after it continues the code; the second gives Code2 = 2, and since "а" is followed by a
// parenthesis, Code4 is "а" and Text is " Текст". Code3 stays 0.
PermitTextItem ParsePermitParagraph(const std::string& p) {
  PermitTextItem item;
  int* codes[] = {&item.Code1, &item.Code2, &item.Code3};
  int count = 0;
  std::size_t partStart = 0;
  for (std::size_t stop = p.find('.'); stop != std::string::npos; stop = p.find('.', partStart)) {
    // Must come before the write below, as codes has three entries; "1.2.3.4." throws here.
    if (count == 3) throw PermitTextError("a code of more than three numbers: " + p);
    *codes[count++] = CodeNumber(p.substr(partStart, stop - partStart));
    const std::size_t next = stop + 1;
    // A 0 after the stop does not continue the code, so in "1.0. x" the "0" ends up in Code4.
    if (next < p.size() && p[next] >= '1' && p[next] <= '9') {
      partStart = next;
      continue;
    }
    // The code ends at this full stop.
    if (next < p.size()) {
      // The character is measured in bytes, so a two-byte letter is kept whole and the mark is
      // looked for behind it.
      const std::size_t after = next + CharLength(p, next);
      if (after < p.size() && (p[after] == '.' || p[after] == ')')) {
        item.Code4 = p.substr(next, after - next);
        item.Text = p.substr(after + 1);
        return item;
      }
    }
    // No letter follows: "3. Текст" gives 3.0.0 with an empty Code4. Full stops further on belong
    // to the text and are not examined.
    item.Text = p.substr(next);
    return item;
  }
  return item;
}

std::vector<PermitTextItem> ParsePermitText(const std::string& text) {
  std::vector<PermitTextItem> items;
  for (const std::string& paragraph : PermitTextParagraphs(text)) items.push_back(ParsePermitParagraph(paragraph));
  return items;
}

TFormMemoUm::TFormMemoUm() : Form("FormMemoUm") {
  SetCaption("Імпортувати умови з тексту");
  SetBorderStyle(rt::ui::BorderStyle::Dialog);
  SetPosition(rt::ui::FormPosition::ScreenCenter);
  SetClientSize(640, 480);
  ClientDataSet1.Name = "ClientDataSet1";
  // The fields have to be defined before ParseText calls CreateDataSet.
  AddPermitItemFields(ClientDataSet1);

  auto* body = new QWidget(this);
  body->setObjectName("PanelBody");
  client()->add(body, rt::ui::Align::Client);
  auto* v = new QVBoxLayout(body);
  Memo2 = rt::ui::make<QPlainTextEdit>(body, "Memo2");
  Memo2->setReadOnly(true);
  Memo2->setPlainText(qs("Вставте текст у поле (вставка - через меню по правій кнопці миші). \n"
                         "Пункти мають буди відокремлені порожніми рядками. \n"
                         "Після цифр мають стояти крапки, після букви - також може бути дужка.\n"
                         "Пробілів у позначенні номера не має бути."));
  Memo2->setFixedHeight(Memo2->fontMetrics().lineSpacing() * 5 + 10);
  v->addWidget(Memo2);
  Memo1 = rt::ui::make<QPlainTextEdit>(body, "Memo1");
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  v->addWidget(Memo1, 1);
  auto* buttons = new QHBoxLayout();
  Button1 = MakeButton(body, "Button1", "Очистити", [this] { Button1Click(); });
  BitBtn1 = MakeButton(body, "BitBtn1", "Імпортувати", [this] { BitBtn1Click(); });
  BitBtn1->setDefault(true);
  ButtonCancel = rt::ui::make<QPushButton>(body, "ButtonCancel", qs("Відміна"));
  SetCancelButton(ButtonCancel);
  SetButtonModalResult(ButtonCancel, rt::ui::mrCancel);
  buttons->addWidget(Button1);
  buttons->addStretch(1);
  buttons->addWidget(BitBtn1);
  buttons->addWidget(ButtonCancel);
  v->addLayout(buttons);
}

void TFormMemoUm::AppendItem(int Code1, int Code2, int Code3, const std::string& Code4, const std::string& Text) {
  ClientDataSet1.Append();
  ClientDataSet1.FieldByName("Code1").SetAsFloat(Code1);
  ClientDataSet1.FieldByName("Code2").SetAsFloat(Code2);
  ClientDataSet1.FieldByName("Code3").SetAsFloat(Code3);
  ClientDataSet1.FieldByName("Code4").SetAsString(TData::EncodeStoredText(Code4));
  ClientDataSet1.FieldByName("TextMemo").SetAsString(TData::EncodeStoredText(Text));
  ClientDataSet1.Post();
}

void TFormMemoUm::ParseText() {
  // The set is rebuilt on each attempt, so rows of an earlier import do not mix with the new ones.
  ClientDataSet1.Close();
  ClientDataSet1.CreateDataSet();
  ClientDataSet1.EmptyDataSet();
  // The whole text is parsed before the first row is appended, so a bad paragraph anywhere leaves
  // the set empty rather than half filled.
  for (const PermitTextItem& item : ParsePermitText(us(Memo1->toPlainText())))
    AppendItem(item.Code1, item.Code2, item.Code3, item.Code4, item.Text);
  ClientDataSet1.First();
}

void TFormMemoUm::BitBtn1Click() {
  try {
    ParseText();
  } catch (const std::exception&) {
    rt::ui::ShowMessage("Помилка при копіюванні");
    // Leaving without a modal result keeps the dialog and the text in Memo1, so the user can
    // correct it and import again.
    return;
  }
  SetModalResult(rt::ui::mrOk);
}

void TFormMemoUm::Button1Click() { Memo1->clear(); }

}  // namespace prep
