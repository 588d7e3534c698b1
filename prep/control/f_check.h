// The validation window "Перевірка даних": it checks the whole open database
// section by section and lists every finding in a coloured log, a remark in
// grey (the documents can still be made, with a substitute where the
// explanation says so) or a compatibility error in red (the data do not fit
// the documents, above all the XML variant). A full run ends with the two
// totals and writes the log as DOZVIL\CHECK.TXT, which the XML generator
// reads before every run: a kind line of every compatibility error begins
// with "НЕСУМІСНА ПОМИЛКА", and no other fixed text of the validation holds
// it.
//
// The checks only read. The window's work data sets (Tab, Query,
// QueryTechnol) are closed by each check before it sets one up, so one left
// open by a failed run is closed by the next. A table that cannot be opened
// or read ends the run: the blocks written so far stay in the log, and the
// log file is not written.
//
// The checks are split by the parts of the database they read:
// f_check_intro.cpp (the introductory part), f_check_production.cpp
// (products, materials, productions), f_check_measures.cpp (equipment,
// hazard classes, cash flows, measures, control periods, permit conditions)
// and f_check_codes.cpp (coordinates, the city, quarterly cash flows, source
// codes, gas-cleaning classes).
#pragma once

#include <QColor>
#include <QPushButton>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/data/query.h"
#include "runtime/data/table.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/forms.h"

namespace prep {

struct ShellServices;

// The kind line of a finding and the counter it raises.
struct FindingKind {
  const char* Line;
  bool Error;  // a compatibility error (red, ErrorCount); else a remark (grey, RemarkCount)
};

inline constexpr FindingKind kRemarkNotGiven{"Зауваження: значення не вказане", false};
inline constexpr FindingKind kRemarkDataType{"Зауваження: тип даних", false};
inline constexpr FindingKind kRemarkWrongChoice{"Зауваження: некоректний вибір", false};
inline constexpr FindingKind kRemarkNoDirectory{"Зауваження: довідник виробництв не знайдено", false};
inline constexpr FindingKind kRemarkEmpty{"Зауваження: порожнє значення", false};
inline constexpr FindingKind kRemarkItemCode{"Зауваження: код пункту", false};
inline constexpr FindingKind kErrorValue{"НЕСУМІСНА ПОМИЛКА: недопустиме значення", true};
inline constexpr FindingKind kErrorDataType{"НЕСУМІСНА ПОМИЛКА: тип даних", true};
inline constexpr FindingKind kErrorLinks{"НЕСУМІСНА ПОМИЛКА: зв'язність даних", true};
inline constexpr FindingKind kErrorData{"НЕСУМІСНА ПОМИЛКА: некоректні дані", true};
inline constexpr FindingKind kErrorMissing{"НЕСУМІСНА ПОМИЛКА: необхідні дані відсутні", true};
inline constexpr FindingKind kErrorNoTable{"НЕСУМІСНА ПОМИЛКА: таблиця не існує", true};
inline constexpr FindingKind kErrorProductionCode{
    "НЕСУМІСНА ПОМИЛКА (для Мінприроди): нестандартний код виробництва", true};

// One finding as its message block shows it: an empty line, the kind line,
// the path line(s), the value line, the explanation, then the separator.
struct Finding {
  const FindingKind* Kind;
  std::vector<std::string> Paths;    // "[ Тарса6Х ]->..."; one check writes two
  std::optional<std::string> Value;  // none: the block has no value line
  std::string Explanation;
  bool ValueLast = false;            // the value line after the explanation
};

// The line under every block: 66 underscores.
extern const std::string kSeparator;

// Value lines. The record form: label " = " value ("ЄДРПОУ = 12345678");
// the row form: the row's name in double quotes, a full stop, then the
// record form ("\"Котельня\".Код = 3").
std::string RecordValue(std::string_view label, std::string_view value);
std::string RowValue(std::string_view name, std::string_view label, std::string_view value);
// The text in double quotes.
std::string Quoted(std::string_view text);

class TFormCheck : public rt::ui::Form {
  Q_OBJECT

 public:
  TFormCheck();
  ~TFormCheck() override;

  // --- the window
  // "Почати перевірку": a full run (RunChecks), then the log written as
  // DOZVIL\CHECK.TXT of the open database in place of the previous one;
  // "Закрити" is disabled meanwhile. A run that fails writes no file and
  // passes its error on.
  void BitBtnCheckClick();
  // "Закрити": hides the window; the log stays until it is cleared.
  void BitBtnCloseClick();
  // Clears the log and the counters, runs the 18 checks in their order and
  // appends the end line and the two totals.
  void RunChecks();
  // Colours the characters of the log from start up to end; the caret goes
  // to end and new text takes the window-text colour.
  void MarkLines(int start, int end, const QColor& colour);

  // The road of the permit-conditions page's check: the log cleared and the
  // counters set to 0, CheckPermitConditions, the lines of its results, the
  // window shown modally without "Почати перевірку", then the log cleared
  // and the counters set to 0 again. No log file is written.
  void ShowPermitConditionsCheck();

  // --- the log
  void ClearLog();
  // A line with its line break at the end of the log, the caret after it.
  void AppendLine(std::string_view line);
  // The message block of a finding, coloured by its kind, with its counter
  // raised.
  void WriteBlock(const Finding& finding);
  // A block that counts toward neither counter, coloured black: an empty
  // line, the lines, the separator.
  void WriteNote(const std::vector<std::string>& lines);
  // The log as DOZVIL\CHECK.TXT holds it: the plain text in code page 1251,
  // every line ended by CR LF, and one more line break at the end.
  std::string LogFileText() const;

  // --- the 18 sections, in the order RunChecks calls them
  void CheckIntro();
  void CheckSites();
  void CheckDeveloper();
  void CheckOtherSubjects();
  void CheckProducts();
  void CheckMaterials();
  void CheckProductions();
  void CheckEquipment();
  void CheckHazardClasses();
  void CheckCashFlowAnalysis();
  void CheckEmergencyMeasures();
  void CheckControlPeriods();
  // Also run by itself (ShowPermitConditionsCheck): it only appends blocks
  // and raises the counters, and leaves Query closed.
  void CheckPermitConditions();
  void CheckCoordinates();
  void CheckStratification();
  void CheckQuarterlyCashFlows();
  void CheckSourceCodes();
  void CheckCleaningClasses();

  // --- the tests the checks share
  // The whole text matches the regular expression: "\w" is a Latin letter,
  // a digit or the underscore, and a full stop outside brackets any one
  // character. A malformed pattern gives false.
  static bool MatchesPattern(const std::string& text, const std::string& pattern);
  static bool IsNatural(double x);           // whole and greater than 0
  static bool IsWholeNonNegative(double x);  // whole and not negative
  // Empty, or an e-mail address by the pattern.
  static bool IsEmail(const std::string& text);
  // One of the list's texts exactly (whole, letter case, blanks).
  static bool IsMaterialKind(const std::string& text);
  static bool IsControlPeriod(const std::string& text);
  static bool IsRegion(const std::string& text);
  // At most 5 characters: the text of a postal index held as a number, in
  // which an index beginning with 0 is shorter (01001 as 1001).
  static bool FitsPostalIndex(const std::string& text);

  // --- components
  rt::ui::RichLog* RichInfo;
  QPushButton* BitBtnCheck;
  QPushButton* BitBtnClose;
  rt::data::Table Tab;
  rt::data::Query Query;
  rt::data::Query QueryTechnol;  // the production-code directory of the reference folder

  // --- run state
  int RemarkCount = 0;  // remark blocks since the counters were last set to 0
  int ErrorCount = 0;   // compatibility-error blocks since then
  int BlockStart = 0;   // caret position where the block being coloured begins
  int BlockEnd = 0;     // and where it ends
  std::string ValueLine;

  // The colours of the log.
  static const QColor kRemarkColour;  // grey
  static const QColor kErrorColour;   // red
  static const QColor kNoteColour;    // black

 private:
  // Tab closed, pointed at the table in the folder and opened.
  rt::data::Table& OpenTab(const std::string& folder, const std::string& tableName);
  // Query closed, its SQL replaced, opened on the database folder.
  rt::data::Query& OpenQuery(const std::string& sql);
  // The postal-index, region and e-mail rules of the introductory part.
  void CheckEmail(const rt::data::Field& field, const std::string& path, const std::string& valueLine);
  void CheckRegion(const rt::data::Field& field, const std::string& path, const std::string& valueLine);
  void CheckPostalIndex(const rt::data::Field& field, const std::string& path, const std::string& valueLine);
  // The rule of a number that must be natural. With `emptyRemark` an empty
  // field is the remark "порожнє значення" (value `head` + "?"); without
  // it an empty field reads as 0. Otherwise: natural passes, from 0.5 a
  // remark that it will be rounded, below 0.5 the error `error`.
  void CheckNatural(const rt::data::Field& field, const std::string& path, const std::string& head,
                    const FindingKind& error, bool emptyRemark);
};

extern TFormCheck* FormCheck;

// The text of a field as the user sees it: a text decoded from the stored
// form, a number as its general text, a date as its text, nothing for no
// value.
std::string ShownText(const rt::data::Field& field);

// Creates the window and gives the main window its hooks: "Контроль" shows
// it, the tool button also starts a full run. DestroyFormCheck frees it.
void CreateFormCheck(ShellServices* services);
void DestroyFormCheck();

}  // namespace prep
