// The cash-flow page of the cash-flow analysis: the money table
// DOZVIL\APK.DB, sixteen labelled rows with the amount at the start and one
// column per quarter of the range (kvartal1 .. kvartalN), shown one calendar
// year at a time. The quarter-range page (f_kvart.h) makes the table and
// shows this page.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <array>
#include <string>
#include <vector>

#include "prep/kit/page.h"
#include "prep/pages/f_kvart.h"
#include "runtime/data/table.h"
#include "runtime/ui/dbcontrols.h"
#include "runtime/ui/dbgrid.h"

namespace prep {

class TFormAnalizPK : public PageForm {
  Q_OBJECT

 public:
  TFormAnalizPK();
  ~TFormAnalizPK() override;

  using PageForm::BuildTables;
  // Makes APK.DB with this many quarter columns and the sixteen rows.
  bool BuildTables(int Quarters);
  // Opens APK.DB with a field for each of its columns, whatever number of
  // quarters it was made with.
  bool OpenPage() override;

  // Opens APK.DB for the range and shows its first year; false (the page
  // closed) when the table cannot be opened. A table holding fewer quarter
  // columns than the range is reported, and its missing quarters are shown
  // empty.
  bool ShowRange(const QuarterRange& Range);
  // Binds the four quarter columns to the year's fields and sets the labels
  // and the year buttons.
  void ShowYear(int Year);
  int YearShown() const { return year_; }
  // The field shown in quarter column 1 to 4; empty when none.
  const std::string& QuarterField(int Quarter) const;

  // Event handlers.
  void Button1Click();
  void Button2Click();
  void BitBtn1Click();

  rt::data::Table TableAPK;
  rt::data::DataSource DataSourceAPK;

  QLabel* LabelTitle;
  rt::ui::DBGrid* DBGrid1;
  rt::ui::DBNavigator* DBNavigator1;
  QPushButton* BitBtnApply;
  QPushButton* BitBtn1;
  QPushButton* Button1;
  QPushButton* Button2;
  // Over the quarter columns: "Квартал 1" .. "Квартал 4", then the year.
  std::array<QLabel*, 4> LabelQuarter;  // Label5 .. Label8
  std::array<QLabel*, 4> LabelYear;     // Label9 .. Label12

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Places the title labels over the grid's columns.
  void placeTitles();

  // A title label over columns first .. last of the grid, on a row of the
  // titles.
  struct Title {
    QLabel* label;
    int row, first, last;
  };
  QWidget* titles_;
  std::vector<Title> titleSpans_;
  QuarterRange range_;
  int year_ = 0;
  int columns_ = 0;  // quarter columns the open table holds
};

extern TFormAnalizPK* FormAnalizPK;

}  // namespace prep
