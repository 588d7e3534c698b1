// The district page "Район": the geodetic coordinates of the object, its
// productions and the equipment that is to adopt the best available
// technologies, as latitude and longitude in degrees, minutes and seconds,
// in the one row of DOZVIL\GEO.DB (declared in common/layouts/district.txt).
// The ranges beside the boxes are hints: values are stored as entered.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <array>

#include "prep/kit/page.h"
#include "runtime/data/query.h"
#include "runtime/ui/dbcontrols.h"

namespace prep {

class TFormGeo : public PageForm {
  Q_OBJECT

 public:
  TFormGeo();
  ~TFormGeo() override;

  // Makes GEO.DB with its one empty row when it is missing; a failure
  // closes the page and gives false without a box.
  bool BuildTables() override;
  // A failure closes the page without a box.
  bool OpenPage() override;

  rt::data::Query QueryGeo;
  rt::data::DataSource DataSourceGeo;

  QLabel* LabelTitle;
  QLabel* LabelCoordinates;
  QLabel* LabelNote;
  // GRADLA, MINLA, SECLA, GRADLO, MINLO, SECLO.
  std::array<rt::ui::DBEdit*, 6> DBEdit{};
  QPushButton* BitBtnApply;
};

extern TFormGeo* FormGeo;

}  // namespace prep
