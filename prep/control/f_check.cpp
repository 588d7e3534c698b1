/*
 * Runs the validation window, its coloured log and the tests that the section checks share. The
 * start button goes through Guarded to BitBtnCheckClick, which has RunChecks call the sections in
 * order and then writes the log to disk. A section typically opens its data with OpenTab or
 * OpenQuery, tests the fields and hands a Finding to WriteBlock, which counts, prints and colours
 * it. The data sets, the counters and the block positions belong to the window and serve the
 * sections in turn, so the counters must be zero before the first one.
 */
#include "prep/control/f_check.h"

#include <QFont>
#include <algorithm>
#include <cmath>
#include <regex>
#include <stdexcept>

#include "prep/kit/application.h"
#include "prep/kit/choices.h"
#include "prep/kit/dat.h"
#include "prep/shell/f_main.h"
#include "runtime/os/files.h"
#include "runtime/text/codepage.h"
#include "runtime/text/strings.h"

namespace prep {

// Null until CreateFormCheck and again after DestroyFormCheck; the ShowCheck hook tests it on each
// call.
TFormCheck* FormCheck = nullptr;

const std::string kSeparator(66, '_');

const QColor TFormCheck::kRemarkColour(128, 128, 128);
const QColor TFormCheck::kErrorColour(255, 0, 0);
const QColor TFormCheck::kNoteColour(0, 0, 0);

std::string RecordValue(std::string_view label, std::string_view value) {
  std::string s(label);
  s += " = ";
  s += value;
  return s;
}

std::string Quoted(std::string_view text) {
  std::string s = "\"";
  s += text;
  s += '"';
  return s;
}

std::string RowValue(std::string_view name, std::string_view label, std::string_view value) {
  return Quoted(name) + "." + RecordValue(label, value);
}

// Only String and Memo fields go through the decoder; a field of another type already has its
// final text in AsString.
std::string ShownText(const rt::data::Field& field) {
  if (field.DataType() == rt::data::FieldType::String || field.DataType() == rt::data::FieldType::Memo)
    return TData::DecodeStoredText(field.AsString());
  return field.AsString();
}

// --- the window ----------------------------------------------------------------

TFormCheck::TFormCheck() : Form("FormCheck") {
  SetCaption("Перевірка даних");
  SetBorderStyle(rt::ui::BorderStyle::ToolWindow);
  SetBorderIcons(false);
  SetClientSize(492, 262);
  SetPosition(rt::ui::FormPosition::MainFormCenter);

  RichInfo = new rt::ui::RichLog(this, "RichInfo");
  RichInfo->setGeometry(0, 0, 489, 225);
  QFont font("Courier New");
  // If Courier New is not installed, the hint makes Qt choose another typewriter face.
  font.setStyleHint(QFont::TypeWriter);
  font.setPointSize(8);
  RichInfo->setFont(font);
  RichInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RichInfo->setReadOnly(false);

  BitBtnCheck = rt::ui::make<QPushButton>(this, "BitBtnCheck", rt::ui::qs("Почати перевірку"));
  BitBtnCheck->setGeometry(8, 232, std::max(113, BitBtnCheck->sizeHint().width()), 25);
  BitBtnClose = rt::ui::make<QPushButton>(this, "BitBtnClose", rt::ui::qs("Закрити"));
  // Beside the start, each as wide as its caption needs.
  BitBtnClose->setGeometry(BitBtnCheck->geometry().right() + 8, 232, std::max(75, BitBtnClose->sizeHint().width()), 25);
  // A failed run goes to the program's error handling; the validation shows
  // no box of its own.
  connect(BitBtnCheck, &QPushButton::clicked, this, [this] { Guarded([this] { BitBtnCheckClick(); }); });
  connect(BitBtnClose, &QPushButton::clicked, this, [this] { BitBtnCloseClick(); });
  SetCancelButton(BitBtnClose);  // Esc closes the window (not while a run goes on)

  Tab.Name = "Tab";
  Query.Name = "Query";
  QueryTechnol.Name = "QueryTechnol";
  // Only the SQL is prepared here. The query gets no database name and stays closed, so its user
  // must do both.
  QueryTechnol.SQL.Add("select TCODE as CODE, TNAME as NAME from \"technol.db\"");
  QueryTechnol.SQL.Add("order by TCODE");
}

TFormCheck::~TFormCheck() = default;

void TFormCheck::BitBtnCheckClick() {
  BitBtnClose->setEnabled(false);
  try {
    RunChecks();
    std::string error;
    // Reached only when RunChecks has returned, so a failed run leaves the previous CHECK.TXT as
    // it was.
    const std::string path = Data->DBPath + "\\DOZVIL\\CHECK.TXT";
    // Written beside the previous log and renamed over it, so the XML
    // generator never finds half a log.
    if (!rt::os::writeFile(path, LogFileText(), &error))
      throw std::runtime_error("Cannot create file \"" + path + "\": " + error);
  } catch (...) {
    // Without this the window could not be closed by its button after a failed run. The rethrow
    // then carries the same exception on to Guarded.
    BitBtnClose->setEnabled(true);
    throw;
  }
  BitBtnClose->setEnabled(true);
}

void TFormCheck::BitBtnCloseClick() { Close(); }

void TFormCheck::RunChecks() {
  ClearLog();
  MarkLines(BlockStart, BlockEnd, RichInfo->windowTextColor());
  RemarkCount = 0;
  ErrorCount = 0;
  CheckIntro();
  CheckSites();
  CheckDeveloper();
  CheckOtherSubjects();
  CheckProducts();
  CheckMaterials();
  CheckProductions();
  CheckEquipment();
  CheckHazardClasses();
  CheckCashFlowAnalysis();
  CheckEmergencyMeasures();
  CheckControlPeriods();
  CheckPermitConditions();
  CheckCoordinates();
  CheckStratification();
  CheckQuarterlyCashFlows();
  CheckSourceCodes();
  CheckCleaningClasses();
  AppendLine("*** ПЕРЕВІРКУ ЗАКІНЧЕНО ***");
  // The caret is read before and after the line is appended, so the colour covers the total alone
  // and the end line above stays uncoloured.
  BlockStart = RichInfo->caretPosition();
  AppendLine("Всього зауважень: " + std::to_string(RemarkCount));
  BlockEnd = RichInfo->caretPosition();
  MarkLines(BlockStart, BlockEnd, kRemarkColour);
  BlockStart = RichInfo->caretPosition();
  AppendLine("Всього помилок сумісності: " + std::to_string(ErrorCount));
  BlockEnd = RichInfo->caretPosition();
  MarkLines(BlockStart, BlockEnd, kErrorColour);
}

void TFormCheck::MarkLines(int start, int end, const QColor& colour) { RichInfo->colorRange(start, end, colour); }

void TFormCheck::ShowPermitConditionsCheck() {
  ClearLog();
  RemarkCount = 0;
  ErrorCount = 0;
  CheckPermitConditions();
  AppendLine("Результати перевірки пунтків умов дозволу:");
  AppendLine("Зауважень: " + std::to_string(RemarkCount));
  AppendLine("Помилок сумісності: " + std::to_string(ErrorCount));
  BitBtnCheck->hide();
  // The check has already filled the log, so the window opens with the finished result. The
  // clean-up below must wait until it is closed.
  ShowModal();
  // The same window serves the full run, which would have no start button if this one stayed
  // hidden.
  BitBtnCheck->show();
  ClearLog();
  RemarkCount = 0;
  ErrorCount = 0;
}

// --- the log -------------------------------------------------------------------

void TFormCheck::ClearLog() { RichInfo->clear(); }

void TFormCheck::AppendLine(std::string_view line) { RichInfo->appendLine(line); }

// The kind alone decides both the counter and the colour, so a section never touches either
// itself.
void TFormCheck::WriteBlock(const Finding& finding) {
  if (finding.Kind->Error)
    ++ErrorCount;
  else
    ++RemarkCount;
  BlockStart = RichInfo->caretPosition();
  AppendLine("");
  AppendLine(finding.Kind->Line);
  for (const std::string& path : finding.Paths) AppendLine(path);
  // Keeps the value of the latest finding, or an empty text if it had none.
  ValueLine = finding.Value.value_or(std::string());
  // The value is printed at one of two places, or nowhere if absent. CheckStratification sets
  // ValueLast, so its value follows the explanation. A value that is present but empty still takes
  // a line.
  if (finding.Value && !finding.ValueLast) AppendLine(ValueLine);
  AppendLine(finding.Explanation);
  if (finding.Value && finding.ValueLast) AppendLine(ValueLine);
  BlockEnd = RichInfo->caretPosition();
  MarkLines(BlockStart, BlockEnd, finding.Kind->Error ? kErrorColour : kRemarkColour);
  // Appended after BlockEnd was read, so the separator stays outside the coloured range.
  AppendLine(kSeparator);
}

void TFormCheck::WriteNote(const std::vector<std::string>& lines) {
  BlockStart = RichInfo->caretPosition();
  AppendLine("");
  for (const std::string& line : lines) AppendLine(line);
  BlockEnd = RichInfo->caretPosition();
  MarkLines(BlockStart, BlockEnd, kNoteColour);
  AppendLine(kSeparator);
}

std::string TFormCheck::LogFileText() const {
  // The file is a report: a character code page 1251 lacks (none of the
  // fixed texts) is written as its usual stand-in or '?'.
  return rt::text::fromUtf8BestFit(RichInfo->text("\r\n") + "\r\n", rt::text::CodePage::CP1251);
}

// --- work data sets ------------------------------------------------------------

rt::data::Table& TFormCheck::OpenTab(const std::string& folder, const std::string& tableName) {
  Tab.Close();
  Tab.SetDatabaseName(folder);
  Tab.SetTableName(tableName);
  Tab.Open();
  // This is the member itself, not a copy: a second call repoints every reference handed out
  // before. CheckSourceCodes relies on that when it opens ISTV.DB and goes on reading through t.
  return Tab;
}

rt::data::Query& TFormCheck::OpenQuery(const std::string& sql) {
  Query.Close();
  // The SQL is resolved from the database folder, which is why tables in its subfolder are written
  // as "DOZVIL\GEO.DB".
  Query.SetDatabaseName(Data->DBPath);
  Query.SQL.SetText(sql);
  Query.Open();
  return Query;
}

// --- the shared tests ----------------------------------------------------------

namespace {

// Bare ranges without brackets, so that they can also be put inside a class that is already open.
constexpr const wchar_t* kWordClass = L"0-9A-Za-z_";

std::wstring wide(std::string_view utf8) {
  std::wstring out;
  // The loop has no step of its own because nextCodePoint moves i past the character it reads.
  for (std::size_t i = 0; i < utf8.size();) out.push_back(static_cast<wchar_t>(rt::text::nextCodePoint(utf8, i)));
  return out;
}

// The pattern with its word characters and full stops spelled out, so that
// they mean the same whatever the locale: "\w" the ASCII word characters
// (Cyrillic letters are none), "\W" the others, "." outside brackets any
// one character, a line break included.
std::wstring spelledOut(const std::wstring& pattern) {
  std::wstring out;
  // True between "[" and its "]", where a full stop is an ordinary character and "\w" must not
  // bring brackets of its own.
  bool inClass = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const wchar_t c = pattern[i];
    // An escape is consumed as a pair, so "\." or "\[" never reaches the branches below. A lone
    // backslash at the end is copied; it then escapes the closing parenthesis MatchesPattern adds,
    // and the pattern counts as malformed.
    if (c == L'\\' && i + 1 < pattern.size()) {
      const wchar_t next = pattern[++i];
      if (next == L'w')
        out += inClass ? std::wstring(kWordClass) : L"[" + std::wstring(kWordClass) + L"]";
      else if (next == L'W' && !inClass)
        out += L"[^" + std::wstring(kWordClass) + L"]";
      else
        out += {c, next};
    } else if (c == L'[' && !inClass) {
      inClass = true;
      out += c;
      // A "]" right after the opening bracket (or "[^") is a member.
      if (i + 1 < pattern.size() && pattern[i + 1] == L'^') out += pattern[++i];
      // ECMAScript reads "[]" as an empty class, so the bracket is escaped: "[]a]" becomes
      // "[\]a]". Skipping it keeps the next pass from closing the class too early.
      if (i + 1 < pattern.size() && pattern[i + 1] == L']') {
        out += L"\\]";
        ++i;
      }
    } else if (c == L']' && inClass) {
      inClass = false;
      out += c;
    } else if (c == L'.' && !inClass) {
      // For example, "[0-9]{2}.[0-9]{1,2}" becomes "[0-9]{2}[\s\S][0-9]{1,2}", which accepts
      // "01,11" as well as "01.11".
      out += L"[\\s\\S]";
    } else {
      out += c;
    }
  }
  return out;
}

bool inList(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

}  // namespace

bool TFormCheck::MatchesPattern(const std::string& text, const std::string& pattern) {
  // The whole text must match one alternative of the pattern: regex_match
  // ties the match to both ends, and the parentheses hold every "|".
  try {
    const std::wregex re(L"(" + spelledOut(wide(pattern)) + L")", std::regex::ECMAScript);
    return std::regex_match(wide(text), re);
  } catch (const std::exception&) {
    // Catches a pattern that does not compile and also a match the regex library gives up on; both
    // count as no match.
    return false;
  }
}

// 3 passes; 2.5, 0 and -1 do not. NaN fails as well, since it equals nothing.
bool TFormCheck::IsNatural(double x) { return x == std::trunc(x) && x > 0; }

bool TFormCheck::IsWholeNonNegative(double x) { return x == std::trunc(x) && x >= 0; }

bool TFormCheck::IsEmail(const std::string& text) {
  return text.empty() || MatchesPattern(text, "\\w+([-+.]\\w+)*@\\w+([-.]\\w+)*\\.\\w+([-.]\\w+)*");
}

bool TFormCheck::IsMaterialKind(const std::string& text) { return inList(kMaterialKinds, text); }

bool TFormCheck::IsControlPeriod(const std::string& text) { return inList(kControlPeriods, text); }

bool TFormCheck::IsRegion(const std::string& text) { return inList(kRegions, text); }

// Only the length is tested, in characters rather than bytes.
bool TFormCheck::FitsPostalIndex(const std::string& text) { return rt::text::utf8Length(text) <= 5; }

void TFormCheck::CheckNatural(const rt::data::Field& field, const std::string& path, const std::string& head,
                              const FindingKind& error, bool emptyRemark) {
  // Must come before AsFloat, which gives 0 for an empty field and would lead to the error below.
  if (emptyRemark && field.IsNull()) {
    WriteBlock({&kRemarkEmpty, {path}, head + "?", "Порожнє значення. Буде підставлене з шаблону!"});
    return;
  }
  const double x = field.AsFloat();
  if (IsNatural(x)) return;
  const std::string line = head + field.AsString();
  // 2.5 gets the rounding remark. 0.4, 0 and -3 get the caller's error, because the nearest whole
  // number is not above zero.
  if (x >= 0.5)
    WriteBlock({&kRemarkDataType, {path}, line, "Дробове число, а має бути натуральне. Буде округлене!"});
  else
    WriteBlock({&error, {path}, line, "Має бути натуральне число!"});
}

// --- the program's hooks --------------------------------------------------------

void CreateFormCheck(ShellServices* services) {
  FormCheck = new TFormCheck();
  // Without services the window still exists but no hook is set.
  if (!services) return;
  // The hook captures nothing and reads the global pointer, so a call after DestroyFormCheck
  // simply returns.
  services->ShowCheck = [](bool run) {
    if (!FormCheck) return;
    FormCheck->Show();
    // A click rather than a direct call to BitBtnCheckClick, so that a failure still passes
    // through Guarded. Qt ignores it while the button is disabled.
    if (run) FormCheck->BitBtnCheck->click();
  };
}

void DestroyFormCheck() {
  delete FormCheck;
  // Resetting the pointer disarms the hook and makes a second call harmless, as deleting null does
  // nothing.
  FormCheck = nullptr;
}

}  // namespace prep
