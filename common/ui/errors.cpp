/*
 * Works out from an error's text what went wrong, and reports failed ini writes. Both tests on
 * messages first cut off the SQL statement, so words quoted in a query can't pass for the error
 * itself. They depend on exact wording: a change in the engine's messages makes them answer no.
 */
#include "common/ui/errors.h"

#include "common/fileops.h"
#include "runtime/ini/ini.h"
#include "runtime/ui/dialogs.h"

namespace common::ui {

namespace {

constexpr std::string_view kTableMissing = ": the table does not exist";
constexpr std::string_view kTableFileNotFound = "Table file not found: ";

}  // namespace

std::string_view ErrorSubject(std::string_view message) {
  const auto statement = message.find(" in SQL: ");
  return statement == std::string_view::npos ? message : message.substr(0, statement);
}

std::optional<std::string> MissingTableFile(std::string_view message) {
  const std::string_view subject = ErrorSubject(message);
  // "<data set>: <path>: the table does not exist": the path is what stands
  // between the last ": " before the words and the words.
  if (const auto at = subject.find(kTableMissing); at != std::string_view::npos) {
    const std::string_view before = subject.substr(0, at);
    // In "Q1: C:\DB\A.DB: the table does not exist" the last ": " before the words follows Q1,
    // which gives C:\DB\A.DB; the drive's colon has no blank after it and isn't taken.
    const auto start = before.rfind(": ");
    return std::string(start == std::string_view::npos ? before : before.substr(start + 2));
  }
  // "Table file not found: <name> (<path>) at <position>".
  if (const auto at = subject.find(kTableFileNotFound); at != std::string_view::npos) {
    std::string_view rest = subject.substr(at + kTableFileNotFound.size());
    const auto open = rest.find(" (");
    if (open == std::string_view::npos) return std::string(rest);
    rest = rest.substr(open + 2);
    // Searched from the end, so a path with brackets of its own, such as "A (1).DB", stays whole.
    auto close = rest.rfind(") at ");
    if (close == std::string_view::npos) close = rest.rfind(')');
    return std::string(close == std::string_view::npos ? rest : rest.substr(0, close));
  }
  return std::nullopt;
}

bool IsMissingFieldError(std::string_view message) {
  const std::string_view subject = ErrorSubject(message);
  if (subject.find("Unknown column ") != std::string_view::npos) return true;
  const auto field = subject.find("Field '");
  return field != std::string_view::npos && subject.find("' not found", field) != std::string_view::npos;
}

bool WriteIniFile(const std::string& path, const std::function<void(rt::ini::IniFile& ini)>& write) {
  try {
    rt::ini::IniFile ini(path);
    write(ini);
    return true;
  } catch (const rt::ini::Error&) {
    // Only the ini library's own errors become a message box and false; others go on to the
    // caller.
    rt::ui::MessageBox("Не вдалося записати файл " + common::RealPath(path), "Помилка",
                       rt::ui::MB_OK | rt::ui::MB_ICONERROR);
    return false;
  }
}

}  // namespace common::ui
