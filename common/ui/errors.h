// What the generators' exception handlers recognise in the messages of our
// layers. The handlers test an exception's text for substrings; where the
// layers word a case their own way, these functions find it:
// - a table that does not exist: the table layer's "<path>: the table does
//   not exist" and the SQL layer's "Table file not found: <name> (<path>)",
//   with the file's path;
// - a field that does not exist: the SQL layer's "Unknown column …" and the
//   data layer's "Field '…' not found".
// A wrong number ("… is not a valid floating point value") and a missing
// reference field ("GR_OBLIK") are found by their own words.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace rt::ini {
class IniFile;
}

namespace common::ui {

// The part of a message that the handlers test: an SQL error without the
// statement it quotes after " in SQL: " (a statement names fields and
// tables that have nothing to do with the error).
std::string_view ErrorSubject(std::string_view message);

// The path of the table file that does not exist, when the message says so.
std::optional<std::string> MissingTableFile(std::string_view message);

// True when the message says that a field does not exist.
bool IsMissingFieldError(std::string_view message);

// Runs writes of one INI file (REPORT.INI, T6.INI); a file that refuses
// them is reported in a "Помилка" box, "Не вдалося записати файл " and its
// path, and the result is false (the writes before the failure stay).
bool WriteIniFile(const std::string& path, const std::function<void(rt::ini::IniFile& ini)>& write);

}  // namespace common::ui
