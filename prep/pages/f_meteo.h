// The meteorological-conditions page "Метеоумови": the characteristics and
// coefficients of the settlement that determine the dispersion of
// pollutants, edited directly in the companion table CITY.DBF at the root
// of the database folder. At every database open an older CITY.DBF without
// RELIEF takes the layout of the program folder's EmptyDbf\CITY.DBF,
// keeping its row. The main window reads the database's city code through
// the page's query.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <array>

#include "prep/kit/page.h"
#include "runtime/data/query.h"
#include "runtime/tables/value.h"
#include "runtime/ui/dbcontrols.h"

namespace prep {

class TFormMeteo : public PageForm {
  Q_OBJECT

 public:
  TFormMeteo();
  ~TFormMeteo() override;

  // The upgrade of an older CITY.DBF (nothing when there is none, or when
  // EmptyDbf holds no template); failures go to the caller.
  bool BuildTables() override;
  // A failure closes the page without a box.
  bool OpenPage() override;
  // CITY of the query's first row while the page is open (null when there
  // is no row).
  rt::tables::Value CityOfFirstRow();

  void QueryMeteoUpdateRecord(rt::data::UpdateKind kind, rt::data::UpdateAction& action);

  rt::data::Query QueryMeteo;
  rt::data::DataSource DataSourceMeteo;

  QLabel* LabelTitle;
  QLabel* LabelRose;
  // NAME_CITY, KOEF, RELIEF, T_MAX, T_MIN, V, then the wind rose from the
  // north clockwise: ROZA_S, ROZA_SV, ROZA_V, ROZA_UV, ROZA_U, ROZA_UZ,
  // ROZA_Z, ROZA_SZ.
  std::array<rt::ui::DBEdit*, 14> DBEdit{};
  QPushButton* BitBtnApply;
};

extern TFormMeteo* FormMeteo;

}  // namespace prep
