/*
 * Shows two pictures, the general plan and the situation map, whose file names stand in the one
 * row of FILES.DB. Each has a tab made by makeTab, with a view, an edit for the name and a "..."
 * button. The views follow the query: opening and posting load the pictures by their stored names,
 * closing clears them. A newly chosen file is shown at once by choosePicture, before the row is
 * posted.
 */
#include "prep/pages/f_gnplan.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "prep/kit/dat.h"
#include "prep/kit/fileops.h"
#include "prep/kit/rebuild.h"
#include "prep/kit/widgets.h"
#include "prep/pages/attach.h"
#include "runtime/paths/paths.h"

namespace prep {

TFormGenPlan* FormGenPlan = nullptr;

using rt::ui::qs;

TFormGenPlan::TFormGenPlan() : PageForm("FormGenPlan") {
  SetBorderStyle(rt::ui::BorderStyle::None);
  DefineQuery(QueryGPlan, "QueryGPlan", "DOZVIL\\FILES.DB");
  UseOneRowUpdate(QueryGPlan);
  QueryGPlan.AfterOpen = [this](rt::data::DataSet&) { QueryGPlanAfterOpen(); };
  // A name typed by hand reaches its picture this way, when the row is posted.
  QueryGPlan.AfterPost = [this](rt::data::DataSet&) { QueryGPlanAfterPost(); };
  QueryGPlan.AfterClose = [this](rt::data::DataSet&) { QueryGPlanAfterClose(); };
  DataSourceGPlan.SetDataSet(&QueryGPlan);

  QWidget* body;
  QVBoxLayout* v = MakeBody(body);
  auto* top = new QHBoxLayout();
  LabelTitle = MakeHeading(body, "LabelTitle", "Генеральний план");
  BitBtnApply = MakeButton(body, "BitBtnApply", "Зберегти");
  BindSave(BitBtnApply);
  top->addWidget(LabelTitle, 1);
  top->addWidget(BitBtnApply);
  v->addLayout(top);
  // The tab control has to exist before makeTab runs, which adds each new tab to it.
  PageControl1 = rt::ui::make<QTabWidget>(body, "PageControl1");
  v->addWidget(PageControl1, 1);
  TabSheetPlan = makeTab("TabSheetPlan", "Генеральний план", Image, "Image", DBEditFileName, "DBEditFileName", "GENPLAN",
                         BitBtnBrowse, "BitBtnBrowse", &TFormGenPlan::BitBtnBrowseClick);
  TabSheetMap = makeTab("TabSheetMap", "Ситуаційна карта-схема", ImageK, "ImageK", DBEditFileNameK, "DBEditFileNameK",
                        "KARTA", BitBtn1, "BitBtn1", &TFormGenPlan::BitBtn1Click);
}

QWidget* TFormGenPlan::makeTab(const char* name, const char* caption, rt::ui::ImageView*& image, const char* imageName,
                               rt::ui::DBEdit*& edit, const char* editName, const char* field, QPushButton*& browse,
                               const char* browseName, void (TFormGenPlan::*onBrowse)()) {
  // The tab is made without a parent because addTab takes it over. The view, edit and button are
  // set through references to the page's members, and onBrowse names the method that the button
  // calls on this page.
  auto* tab = rt::ui::make<QWidget>(nullptr, name);
  PageControl1->addTab(tab, qs(caption));
  auto* v = new QVBoxLayout(tab);
  image = new rt::ui::ImageView(tab, imageName);
  image->setMinimumSize(200, 150);
  v->addWidget(image, 1);
  auto* h = new QHBoxLayout();
  h->addWidget(rt::ui::makeLabel(tab, (std::string("Label") + imageName).c_str(), "Файл (BMP, JPEG)"));
  edit = new rt::ui::DBEdit(tab, editName);
  edit->SetDataSource(&DataSourceGPlan);
  edit->SetDataField(field);
  h->addWidget(edit, 1);
  browse = MakeButton(tab, browseName, "...", [this, onBrowse] { (this->*onBrowse)(); });
  browse->setFixedWidth(browse->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
  h->addWidget(browse);
  v->addLayout(h);
  return tab;
}

// Closing here lets the AfterClose handler clear the views while they still exist; as child
// widgets they go only with the base class.
TFormGenPlan::~TFormGenPlan() { ClosePage(); }

bool TFormGenPlan::BuildTables() {
  ClosePage();
  return AttemptQuietly([] { EnsureTable(Data->DozvilPath, "FILES.DB"); });
}

bool TFormGenPlan::OpenPage() {
  return AttemptQuietly([this] { PageForm::OpenPage(); });
}

// --- pictures ------------------------------------------------------------------------

bool TFormGenPlan::showPicture(rt::ui::ImageView* view, const std::string& field) {
  const std::string name = QueryGPlan.FieldByName(field).Text();
  // No name is not a failure: if it were, showPictures would clear both views whenever just one
  // picture has been chosen.
  if (name.empty()) return true;
  // A GIF is not loaded: a notice is drawn in its place, and that counts as shown, so the other
  // picture stays.
  if (rt::os::extractFileExt(name) == ".gif") {
    view->clear();
    view->drawText(10, 10, kGifNotice);
    return true;
  }
  // A name that is no bare file name (typed by hand) leads nowhere.
  const std::string path = pages::AttachmentPath(Data->FilesPath, name);
  // False here means that there is a name but no picture for it, either because the name is
  // refused or because the file does not load. The caller then clears the view.
  return !path.empty() && view->loadPicture(RealPath(path));
}

void TFormGenPlan::showPictures() {
  // The pictures are shown together or not at all: if the plan fails, the map is not tried, and
  // one failure clears both views.
  if (showPicture(Image, "GENPLAN") && showPicture(ImageK, "KARTA")) return;
  Image->clear();
  ImageK->clear();
}

void TFormGenPlan::QueryGPlanAfterOpen() { showPictures(); }
void TFormGenPlan::QueryGPlanAfterPost() { showPictures(); }

void TFormGenPlan::QueryGPlanAfterClose() {
  Image->clear();
  ImageK->clear();
}

// --- choosing a file -----------------------------------------------------------------

void TFormGenPlan::choosePicture(const std::string& field, rt::ui::ImageView* view) {
  // A failed copy is reported and the name kept; nothing else of this step
  // is: a cancelled choice or a row that cannot be edited leave the name as
  // it was.
  try {
    // The chosen name is in the row but not yet posted, so AfterPost has not run and the picture
    // is loaded from here. If it does not load, only this view is cleared, and the other tab keeps
    // its picture. When no name was set, the view stays as it was.
    if (pages::ChooseAttachment(QueryGPlan, field, "BMP|*.bmp|JPEG|*.jpg|GIF|*.gif") && !showPicture(view, field))
      view->clear();
  } catch (const std::exception&) {
  }
}

void TFormGenPlan::BitBtnBrowseClick() { choosePicture("GENPLAN", Image); }
void TFormGenPlan::BitBtn1Click() { choosePicture("KARTA", ImageK); }

}  // namespace prep
