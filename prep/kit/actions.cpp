#include "prep/kit/actions.h"

#include "runtime/data/dataset.h"
#include "runtime/sql/sql.h"
#include "runtime/tables/table.h"
#include "runtime/text/format.h"
#include "runtime/ui/application.h"
#include "runtime/ui/dialogs.h"

namespace prep {

void RunAction(const std::function<void()>& action) {
  try {
    action();
  } catch (const rt::data::Abort&) {
  } catch (const rt::data::DatabaseError& e) {
    ErrorBox(e.what());
  } catch (const rt::data::ConvertError& e) {
    ErrorBox(e.what());
  } catch (const rt::text::ConvertError& e) {
    ErrorBox(e.what());
  } catch (const rt::tables::TableError& e) {
    ErrorBox(e.what());
  } catch (const rt::sql::SqlError& e) {
    ErrorBox(e.what());
  } catch (...) {
    rt::ui::Application::handleException(std::current_exception());
  }
}

void OnClick(QAbstractButton* button, std::function<void()> action) {
  QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] { RunAction(action); });
}

void ErrorBox(const std::string& text, const std::string& caption) {
  rt::ui::MessageBox(ErrorText(text), caption, rt::ui::MB_OK | rt::ui::MB_ICONERROR);
}

std::string ErrorText(const std::string& message) {
  // "... PATH: no right to write in the table's folder ...", the path after
  // the text's last ": " before it.
  const std::string mark = std::string(": ") + rt::tables::kNoWriteRight;
  const std::size_t at = message.find(mark);
  if (at == std::string::npos || at == 0) return message;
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
