// The quarter-range page of the cash-flow analysis ("Потоки коштів", for
// objects of hazard class 1): the first and the last quarter of the
// analysis, kept in DOZVIL\Kvart.DB (one row, declared in
// common/layouts/cashflow.txt). "Заповнення таблиці" makes the money table
// APK.DB for that range and shows the cash-flow page (f_analizpk.h).
#pragma once

#include <QLabel>
#include <QPushButton>
#include <array>
#include <optional>
#include <string>

#include "prep/kit/page.h"
#include "runtime/data/table.h"
#include "runtime/ui/dbcontrols.h"

namespace prep {

struct ShellServices;

// A range of quarters: quarter Number1 (1 to 4) of Year1 to quarter Number2
// of Year2.
struct QuarterRange {
  int Number1 = 0, Year1 = 0, Number2 = 0, Year2 = 0;
  // N, the number of quarters of the range.
  int Count() const { return (Year2 - Year1) * 4 + Number2 - Number1 + 1; }
  // The money column (1 to N, kvartal1 .. kvartalN) of quarter 1 to 4 of a
  // year; 0 when that quarter lies outside the range.
  int Column(int year, int quarter) const;
};

// The most quarters APK.DB can hold: a Paradox table has at most 255 fields,
// two of them the row label and the amount at the start.
inline constexpr int kMaxQuarters = 253;

// The quarters as the page shows and takes them: "1" is "Перший" ... "4"
// "Четвертий".
extern const std::array<const char*, 4> kQuarterWords;

class TFormKvart : public PageForm {
  Q_OBJECT

 public:
  TFormKvart();
  ~TFormKvart() override;

  // Makes Kvart.DB with one empty row when it is missing.
  bool BuildTables() override;
  bool OpenPage() override;
  // Closes Kvart.DB and opens it again; false (the page closed) on an error.
  bool ReopenTable();

  // The range of the current row; nothing when a quarter is not one of the
  // four, a year is empty or no whole number, or the count of quarters is
  // below 1 or more than APK.DB can hold.
  std::optional<QuarterRange> RangeOfRow() const;
  // Checks the range ("Введені некоректні значення" when it is not one) and
  // shows the cash-flow page for it (GenName).
  void FillQuarters();
  // Makes APK.DB for the range when it is missing and shows the cash-flow
  // page at the range's first year.
  void GenName(const QuarterRange& Range);

  // Event handlers.
  void ButtonZapClick();
  void NumberGetText(rt::data::Field& Sender, std::string& Text, bool DisplayText);
  void NumberSetText(rt::data::Field& Sender, const std::string& Text);

  rt::data::Table TableKvart;
  rt::data::DataSource DataSourceKvart;

  QLabel* LabelTitle;
  rt::ui::DBComboBox* DBComboBox1;
  rt::ui::DBComboBox* DBComboBox2;
  rt::ui::DBEdit* DBEdit2;
  rt::ui::DBEdit* DBEdit4;
  QPushButton* BitBtnApply;
  QPushButton* ButtonZap;
};

extern TFormKvart* FormKvart;

// Creates the cash-flow page and gives the main window the operations of
// its contents item "Потоки коштів"; DestroyCashFlowForms frees it. The
// quarter-range page itself is created from the registration table.
void CreateCashFlowForms(ShellServices* services);
void DestroyCashFlowForms();

}  // namespace prep
