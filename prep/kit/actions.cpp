/*
 * Runs page actions under one error policy and turns error messages into the Ukrainian text of a
 * box. A click connected by OnClick goes to RunAction, which drops Abort, sends the listed error
 * types to ErrorBox and hands the rest to the application. ErrorBox passes what it shows through
 * ErrorText, which first looks for a refused field value, then for two known message patterns, and
 * otherwise returns the message unchanged. The rebuild questions at the end only ask and call
 * back; they catch nothing themselves.
 */
#include "prep/kit/actions.h"

#include <optional>
#include <regex>

#include "runtime/data/dataset.h"
#include "runtime/sql/sql.h"
#include "runtime/tables/table.h"
#include "runtime/text/format.h"
#include "runtime/text/strings.h"
#include "runtime/ui/application.h"
#include "runtime/ui/dialogs.h"

namespace prep {

// The handlers pass the caught object by reference, so ErrorText can still find the ConvertError
// of a field behind the std::exception.
void RunAction(const std::function<void()>& action) {
  try {
    action();
  } catch (const rt::data::Abort&) {
  } catch (const rt::data::DatabaseError& e) {
    ErrorBox(e);
  } catch (const rt::data::ConvertError& e) {
    ErrorBox(e);
  } catch (const rt::text::ConvertError& e) {
    ErrorBox(e);
  } catch (const rt::tables::TableError& e) {
    ErrorBox(e);
  } catch (const rt::sql::SqlError& e) {
    ErrorBox(e);
  } catch (...) {
    rt::ui::Application::handleException(std::current_exception());
  }
}

void OnClick(QAbstractButton* button, std::function<void()> action) {
  // The button is also the context object, so the connection ends with it. The action is moved
  // into the lambda and lives as long as the connection.
  QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] { RunAction(action); });
}

void ErrorBox(const std::string& text, const std::string& caption) {
  rt::ui::MessageBox(ErrorText(text), caption, rt::ui::MB_OK | rt::ui::MB_ICONERROR);
}

void ErrorBox(const std::exception& error, const std::string& caption) {
  rt::ui::MessageBox(ErrorText(error), caption, rt::ui::MB_OK | rt::ui::MB_ICONERROR);
}

namespace {

// "... field NAME: the text has characters that code page CP cannot hold:
// C1 C2 ..." (then, through a statement, " (no row was changed) at ... in
// SQL: ...").
std::optional<std::string> unencodableText(const std::string& message) {
  // The message is recognised by its wording, so a change of these phrases in the data layer would
  // make the raw message appear instead.
  const std::string mark = ": the text has characters that code page ";
  const std::size_t at = message.find(mark);
  if (at == std::string::npos) return std::nullopt;
  // Searching backwards from the mark finds the nearest "field ", even when earlier text has the
  // word too. The 6 and 14 below are the lengths of "field " and " cannot hold: ".
  const std::size_t field = message.rfind("field ", at);
  const std::size_t hold = message.find(" cannot hold: ", at);
  if (field == std::string::npos || hold == std::string::npos) return std::nullopt;
  const std::string name = message.substr(field + 6, at - field - 6);
  std::string chars = message.substr(hold + 14);
  if (const std::size_t end = chars.find(" (no row was changed)"); end != std::string::npos) chars.resize(end);
  std::string listed;
  for (const std::string& c : rt::text::split(chars, ' '))
    if (!c.empty()) listed += (listed.empty() ? "«" : ", «") + c + "»";
  // The separator's comma tells one character from several: «Ω» takes the singular wording, «Ω»,
  // «≤» the plural.
  const bool one = listed.find(',') == std::string::npos;
  return "Поле «" + FieldCaption(name) + "» не може зберегти " + (one ? "символ " : "символи ") + listed +
         (one ? ": його немає в кодуванні таблиці. Замініть або вилучіть його."
              : ": їх немає в кодуванні таблиці. Замініть або вилучіть їх.");
}

// A text that reads as a number whose value no number holds ("1e400").
bool numberOutOfRange(const std::string& text) {
  // Only the form is tested: "1e400" and "2,5E3" match, "12" and "abc" do not. The answer means
  // "too large" just because the caller asks about text that was already refused.
  static const std::regex number(R"(\s*[+-]?(\d+([.,]\d*)?|[.,]\d+)[eE][+-]?\d+\s*)");
  return std::regex_match(text, number);
}

std::string fieldRefusal(const rt::data::ConvertError& e) {
  using rt::data::FieldType;
  std::string need;
  switch (e.Type) {
    case FieldType::Float:
    case FieldType::Currency: need = numberOutOfRange(e.Value) ? "число завелике" : "потрібне число"; break;
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::AutoInc: need = "потрібне ціле число"; break;
    case FieldType::Date: need = "потрібна дата у вигляді ДД.ММ.РРРР"; break;
    case FieldType::Time: need = "потрібен час у вигляді ГГ:ХХ"; break;
    case FieldType::DateTime: need = "потрібні дата і час у вигляді ДД.ММ.РРРР ГГ:ХХ"; break;
    default: need = "недопустиме значення"; break;
  }
  // The label carried by the error wins; the page is searched for a caption only without one.
  const std::string label = e.Label.empty() ? FieldCaption(e.FieldName) : e.Label;
  return "Поле «" + label + "» не може прийняти значення «" + e.Value + "»: " + need + ".";
}

}  // namespace

std::string ErrorText(const std::exception& error) {
  // A conversion error without a field name has nothing to label, so it falls through to its plain
  // message.
  if (const auto* refusal = dynamic_cast<const rt::data::ConvertError*>(&error); refusal && !refusal->FieldName.empty())
    return fieldRefusal(*refusal);
  return ErrorText(std::string(error.what()));
}

std::string ErrorText(const std::string& message) {
  if (auto text = unencodableText(message)) return *text;
  // "... PATH: no right to write in the table's folder ...", the path after
  // the text's last ": " before it.
  const std::string mark = std::string(": ") + rt::tables::kNoWriteRight;
  const std::size_t at = message.find(mark);
  // With nothing before the mark there is no path to name, and at - 1 below would wrap around.
  if (at == std::string::npos || at == 0) return message;
  // A drive's colon has no space after it, so "insert: C:\base\T.DB" followed by the mark gives
  // the path C:\base\T.DB, then the folder C:\base and the table T.DB.
  const std::size_t before = message.rfind(": ", at - 1);
  const std::string path = message.substr(before == std::string::npos ? 0 : before + 2,
                                          at - (before == std::string::npos ? 0 : before + 2));
  const std::size_t slash = path.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  return "Не вдалося записати таблицю " + path.substr(slash == std::string::npos ? 0 : slash + 1) + ": папка " +
         folder + " доступна лише для читання.";
}

void AskRebuild(const std::string& caption, const std::string& text, const std::function<void(bool keepData)>& rebuild) {
  const int answer = rt::ui::MessageBox(text, caption, rt::ui::MB_YESNOCANCEL);
  // An answer other than Yes or No passes both tests and nothing is rebuilt. An error from rebuild
  // goes on to the caller.
  if (answer == rt::ui::IDYES) rebuild(true);
  if (answer == rt::ui::IDNO) rebuild(false);
}

void AskRebuildTable(const std::function<void(bool keepData)>& rebuild) {
  AskRebuild("Таблиця буде переформована!",
             "Переформувати цю таблицю та зберегти введені дані?\n\nТак - переформувати таблицю, зберігаючи дані,\nНі - "
             "заново сформувати таблицю",
             rebuild);
}

}  // namespace prep
