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
  rt::ui::MessageBox(text, caption, rt::ui::MB_OK | rt::ui::MB_ICONERROR);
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
