// The text-import dialog "Імпортувати умови з тексту" of the permit-conditions
// page: a pasted text of numbered conditions becomes items coded as in
// DOZVIL\UmDozV.DB, which the page hands to its transfer.
#pragma once

#include <QPlainTextEdit>
#include <QPushButton>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/data/clientdataset.h"
#include "runtime/ui/forms.h"

namespace prep {

// One parsed item: three numbers, the letter (empty when none) and the text
// as it stands after the code, its leading blank included.
struct PermitTextItem {
  int Code1 = 0;
  int Code2 = 0;
  int Code3 = 0;
  std::string Code4;
  std::string Text;
  bool operator==(const PermitTextItem&) const = default;
};

// The fields of an in-memory table of permit-condition items, as the
// transfer reads them: Code1, Code2, Code3 (Float), Code4 (String 1) and
// TextMemo (Memo, in the stored text form).
void AddPermitItemFields(rt::data::DataSet& items);

// A part of a code that is not a whole number, or a code of four numbers.
class PermitTextError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The paragraphs of a text: hard line breaks end lines (a CR before one is
// dropped); a line of blanks only ends the paragraph, every other line joins
// it unchanged, with nothing between lines.
std::vector<std::string> PermitTextParagraphs(const std::string& text);
// One paragraph's code and text: whole numbers before full stops while a
// digit 1..9 follows the stop; the character after the last stop is the
// letter when a full stop or a closing parenthesis follows it. A paragraph
// without a full stop gives 0.0.0 and no text.
PermitTextItem ParsePermitParagraph(const std::string& paragraph);
// Every paragraph's item, in the order of the text.
std::vector<PermitTextItem> ParsePermitText(const std::string& text);

class TFormMemoUm : public rt::ui::Form {
  Q_OBJECT

 public:
  TFormMemoUm();

  // ClientDataSet1 made anew from the text of Memo1, on its first row.
  void ParseText();
  // One row; the letter and the text go in the stored text form.
  void AppendItem(int Code1, int Code2, int Code3, const std::string& Code4, const std::string& Text);
  // "Імпортувати": the parse, then the result 1; a failed parse shows
  // "Помилка при копіюванні" and leaves the dialog open.
  void BitBtn1Click();
  // "Очистити".
  void Button1Click();

  rt::data::ClientDataSet ClientDataSet1;
  QPlainTextEdit* Memo1;
  QPlainTextEdit* Memo2;
  QPushButton* BitBtn1;
  QPushButton* ButtonCancel;
  QPushButton* Button1;
};

extern TFormMemoUm* FormMemoUm;

}  // namespace prep
