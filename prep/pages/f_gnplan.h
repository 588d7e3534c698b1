// The site-plan page "Генеральний план": the pictures of the object's
// general plan and of its situation map, kept in the database's FILES
// folder and named in the one row of DOZVIL\FILES.DB (declared in
// common/layouts/siteplan.txt). The names are bare file names held in the
// stored text form, as the document generators read them; a picture is
// only ever looked for inside FILES.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <string>

#include "prep/kit/page.h"
#include "runtime/data/query.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dbcontrols.h"

namespace prep {

// The text drawn over a picture that the page does not show.
inline constexpr const char* kGifNotice = "Малюнок тут не відображається (для GIF)";

class TFormGenPlan : public PageForm {
  Q_OBJECT

 public:
  TFormGenPlan();
  ~TFormGenPlan() override;

  // Makes FILES.DB with its one empty row when it is missing; a failure
  // closes the page and gives false without a box.
  bool BuildTables() override;
  // Opens the names and shows both pictures; a failure closes the page
  // without a box.
  bool OpenPage() override;

  // "..." of the general plan and of the situation map: the chosen file is
  // copied into FILES (unless it is there already) and named in the row
  // (pages::ChooseAttachment); a failed copy is reported.
  void BitBtnBrowseClick();
  void BitBtn1Click();
  // Both pictures shown after the names are read or a row is posted; any
  // picture that cannot be shown clears both, without a box.
  void QueryGPlanAfterOpen();
  void QueryGPlanAfterPost();
  void QueryGPlanAfterClose();

  rt::data::Query QueryGPlan;
  rt::data::DataSource DataSourceGPlan;

  QLabel* LabelTitle;
  QPushButton* BitBtnApply;
  QTabWidget* PageControl1;
  QWidget* TabSheetPlan;
  QWidget* TabSheetMap;
  rt::ui::ImageView* Image;
  rt::ui::ImageView* ImageK;
  rt::ui::DBEdit* DBEditFileName;
  rt::ui::DBEdit* DBEditFileNameK;
  QPushButton* BitBtnBrowse;
  QPushButton* BitBtn1;

 private:
  void showPictures();
  // One picture by the name its field holds: an empty name leaves it; a
  // ".gif" name shows the notice; false when the picture cannot be shown.
  bool showPicture(rt::ui::ImageView* view, const std::string& field);
  void choosePicture(const std::string& field, rt::ui::ImageView* view);
  QWidget* makeTab(const char* name, const char* caption, rt::ui::ImageView*& image, const char* imageName,
                   rt::ui::DBEdit*& edit, const char* editName, const char* field, QPushButton*& browse,
                   const char* browseName, void (TFormGenPlan::*onBrowse)());
};

extern TFormGenPlan* FormGenPlan;

}  // namespace prep
