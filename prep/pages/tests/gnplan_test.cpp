// The site-plan page: the one FILES.DB row of a new database, the pictures
// of the general plan and the situation map shown from FILES, scaled, the
// GIF notice, pictures that cannot be shown, and choosing a file.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "prep/kit/dat.h"
#include "prep/kit/testing/fixture.h"
#include "prep/pages/f_gnplan.h"
#include "runtime/ui/testing/harness.h"

namespace prep {
namespace {

namespace th = rt::ui::testing;
using rt::tables::Record;
using rt::tables::Value;
using testing::fieldOf;
using testing::rowsOf;
using testing::str;

// A picture of w x h in one colour, saved in the format its extension names.
void savePicture(const std::string& path, int w, int h, QColor color, const char* format) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(color);
  ASSERT_TRUE(img.save(QString::fromStdString(path), format)) << path;
}

class SitePlanPage : public ::testing::Test {
 protected:
  testing::TempDir dir;
  testing::DatabaseFolder folder{dir};
  std::unique_ptr<TFormGenPlan> page;
  void SetUp() override {
    th::app();
    page = std::make_unique<TFormGenPlan>();
    page->resize(640, 480);
    ASSERT_TRUE(page->BuildTables());
    savePicture(folder.path("FILES/plan.jpg"), 400, 200, QColor(200, 30, 30), "JPG");
    savePicture(folder.path("FILES/map.bmp"), 100, 200, QColor(30, 30, 200), "BMP");
  }
  std::string files() const { return folder.dozvil("FILES.DB"); }
  // The one row's two names, stored as the page stores them.
  void name(const std::string& plan, const std::string& map) {
    testing::makeLayoutTable(files(), "FILES.DB",
                             {{{"GENPLAN", str(TData::EncodeStoredText(plan))}, {"KARTA", str(TData::EncodeStoredText(map))}}});
  }
};

TEST_F(SitePlanPage, ANewDatabaseHasOneEmptyRowAndNoPictures) {
  EXPECT_EQ(rowsOf(files()), (std::vector<Record>{{Value(), Value()}}));
  ASSERT_TRUE(page->OpenPage());
  EXPECT_TRUE(page->Image->empty());
  EXPECT_TRUE(page->ImageK->empty());
  // A second open of the database keeps the row.
  ASSERT_TRUE(page->BuildTables());
  EXPECT_EQ(rowsOf(files()).size(), 1u);
}

TEST_F(SitePlanPage, AJpegAndABmpFromFilesAreShownScaledToTheirBoxes) {
  name("plan.jpg", "map.bmp");
  ASSERT_TRUE(page->OpenPage());
  page->show();
  th::processEvents();
  ASSERT_EQ(page->Image->picture().size(), QSize(400, 200));
  EXPECT_NEAR(page->Image->picture().pixelColor(200, 100).red(), 200, 8);
  ASSERT_EQ(page->ImageK->picture().size(), QSize(100, 200));
  EXPECT_EQ(page->ImageK->picture().pixelColor(50, 50), QColor(30, 30, 200));
  // Scaled keeping the proportions, as large as the box allows.
  const QRect plan = page->Image->pictureRect();
  EXPECT_EQ(plan.width(), page->Image->width());
  EXPECT_NEAR(plan.height() * 2, plan.width(), 2);
  EXPECT_EQ(th::shownText(page.get(), "DBEditFileName"), "plan.jpg");
  th::screenshot(page.get(), "siteplan-plan.png");
  th::pick(page.get(), "PageControl1", "Ситуаційна карта-схема");
  th::processEvents();
  const QRect map = page->ImageK->pictureRect();
  EXPECT_EQ(map.height(), page->ImageK->height());
  EXPECT_NEAR(map.width() * 2, map.height(), 2);
  th::screenshot(page.get(), "siteplan-map.png");
  // Closing the page clears both.
  ASSERT_TRUE(page->ClosePage());
  EXPECT_TRUE(page->Image->empty());
  EXPECT_TRUE(page->ImageK->empty());
}

TEST_F(SitePlanPage, PicturesThatCannotBeShownLeaveBothEmptyWithThePageOpen) {
  testing::writeFile(folder.path("FILES/damaged.jpg"), std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10) + "broken");
  savePicture(folder.path("plan-outside.jpg"), 40, 40, Qt::green, "JPG");
  savePicture(folder.path("FILES/upper.GIF"), 40, 40, Qt::green, "BMP");
  struct Case {
    const char* plan;
    const char* map;
    bool planShown, mapShown, notice;
  };
  const Case cases[] = {
      {"plan.jpg", "map.bmp", true, true, false},
      {"plan.jpg", "", true, false, false},
      {"damaged.jpg", "map.bmp", false, false, false},  // the map is not tried
      {"plan.jpg", "damaged.jpg", false, false, false},
      {"plan.jpg", "missing.bmp", false, false, false},
      {"plan.jpg", "map", false, false, false},                // no extension to read it by
      {"plan.jpg", "upper.GIF", false, false, false},          // tried as a picture
      {"..\\plan-outside.jpg", "map.bmp", false, false, false}, // only FILES is looked in
      {"plan.jpg", "анімація.gif", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.plan) + " / " + c.map);
    name(c.plan, c.map);
    ASSERT_TRUE(page->OpenPage());
    EXPECT_TRUE(page->QueryGPlan.Active());
    EXPECT_EQ(!page->Image->picture().isNull(), c.planShown);
    EXPECT_EQ(!page->ImageK->picture().isNull(), c.mapShown);
    // The notice is drawn over an empty picture.
    EXPECT_EQ(!page->ImageK->empty() && page->ImageK->picture().isNull(), c.notice);
    EXPECT_EQ(page->QueryGPlan.FieldByName("GENPLAN").Text(), c.plan);  // the names stay
  }
  page->show();
  th::pick(page.get(), "PageControl1", "Ситуаційна карта-схема");
  th::screenshot(page.get(), "siteplan-gif.png");
}

TEST_F(SitePlanPage, AChosenFileIsCopiedIntoFilesNamedAndSavedByCtrlS) {
  th::ScriptedDialogs dialogs;
  testing::makeDirs(dir / "pictures");
  savePicture(dir / "pictures/схема-і.bmp", 60, 30, Qt::yellow, "BMP");
  ASSERT_TRUE(page->OpenPage());
  page->show();
  dialogs->answerText(dir / "pictures/схема-і.bmp");
  th::press(page.get(), "BitBtn1");
  const rt::ui::BoxRequest& asked = dialogs.boxes().back();
  EXPECT_EQ(asked.kind, rt::ui::BoxKind::OpenFile);
  EXPECT_EQ(asked.title, "Оберіть файл");
  EXPECT_EQ(asked.filter, "BMP|*.bmp|JPEG|*.jpg|GIF|*.gif");
  EXPECT_EQ(asked.initialDir, Data->DBPath);
  EXPECT_TRUE(testing::exists(folder.path("FILES/схема-і.bmp")));
  EXPECT_EQ(page->ImageK->picture().size(), QSize(60, 30));
  EXPECT_TRUE(page->Image->empty());
  EXPECT_EQ(th::shownText(page.get(), "DBEditFileNameK"), "схема-і.bmp");
  EXPECT_TRUE(fieldOf(files(), 0, "KARTA").isNull());  // not saved yet
  th::pressKey(page.get(), "DBEditFileNameK", Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(fieldOf(files(), 0, "KARTA"), str("схема-ў.bmp"));  // the stored text form
  // Reopened, the stored name finds its file.
  ASSERT_TRUE(page->OpenPage());
  EXPECT_EQ(page->ImageK->picture().size(), QSize(60, 30));

  // A file chosen inside FILES is named as it is; a cancelled choice changes
  // nothing.
  dialogs->answerText(folder.path("FILES/plan.jpg"));
  th::press(page.get(), "BitBtnBrowse");
  EXPECT_EQ(page->QueryGPlan.FieldByName("GENPLAN").Text(), "plan.jpg");
  EXPECT_EQ(page->Image->picture().size(), QSize(400, 200));
  dialogs->answerText("", rt::ui::mrCancel);
  th::press(page.get(), "BitBtn1");
  EXPECT_EQ(page->QueryGPlan.FieldByName("KARTA").Text(), "схема-і.bmp");
  th::press(page.get(), "BitBtnApply");
  EXPECT_EQ(fieldOf(files(), 0, "GENPLAN"), str("plan.jpg"));
  EXPECT_EQ(dialogs.boxes().size(), 3u);  // no other box
}

// A failed copy is reported and the name kept; a name with ґ is copied
// under the name the table gives back, so the stored name finds the file.
TEST_F(SitePlanPage, AChosenFileIsReportedWhenNotCopiedAndNamedAsTheTableHoldsIt) {
  th::ScriptedDialogs dialogs;
  name("plan.jpg", "");
  ASSERT_TRUE(page->OpenPage());
  page->show();
  const std::string gone = dir / "pictures/зникло.jpg";
  dialogs->answerText(gone);
  dialogs->answer(rt::ui::mrOk);
  th::press(page.get(), "BitBtnBrowse");
  EXPECT_EQ(dialogs.boxes().back().text, "Не вдалося скопіювати файл \"" + gone + "\" до каталогу FILES бази даних.");
  EXPECT_EQ(dialogs.boxes().back().title, "Помилка");
  EXPECT_EQ(dialogs.boxes().back().icon, rt::ui::BoxIcon::Error);
  EXPECT_EQ(page->QueryGPlan.FieldByName("GENPLAN").Text(), "plan.jpg");
  EXPECT_EQ(page->QueryGPlan.State(), rt::data::DataSetState::Browse);
  EXPECT_EQ(page->Image->picture().size(), QSize(400, 200));

  testing::makeDirs(dir / "pictures");
  savePicture(dir / "pictures/ґанок.bmp", 60, 30, Qt::yellow, "BMP");
  dialogs->answerText(dir / "pictures/ґанок.bmp");
  th::press(page.get(), "BitBtn1");
  EXPECT_TRUE(testing::exists(folder.path("FILES/ганок.bmp")));
  EXPECT_EQ(page->QueryGPlan.FieldByName("KARTA").Text(), "ганок.bmp");
  EXPECT_EQ(page->ImageK->picture().size(), QSize(60, 30));
  th::press(page.get(), "BitBtnApply");
  EXPECT_EQ(fieldOf(files(), 0, "KARTA"), str("ганок.bmp"));
  ASSERT_TRUE(page->OpenPage());
  EXPECT_EQ(page->ImageK->picture().size(), QSize(60, 30));
  EXPECT_EQ(dialogs.boxes().size(), 3u);
}

TEST_F(SitePlanPage, ATypedNameIsStoredAndShownAfterThePost) {
  th::ScriptedDialogs dialogs;
  ASSERT_TRUE(page->OpenPage());
  page->show();
  th::typeInto(page.get(), "DBEditFileName", "plan.jpg");
  th::press(page.get(), "BitBtnApply");
  EXPECT_EQ(fieldOf(files(), 0, "GENPLAN"), str("plan.jpg"));
  EXPECT_EQ(page->Image->picture().size(), QSize(400, 200));
  // Leaving the page without saving drops a typed name.
  th::typeInto(page.get(), "DBEditFileName", "map.bmp");
  ASSERT_TRUE(page->ClosePage());
  EXPECT_EQ(fieldOf(files(), 0, "GENPLAN"), str("plan.jpg"));
  // A missing table: the page stays closed, without a box.
  testing::TempDir other;
  folder.data.DBPath = other.path();
  EXPECT_FALSE(page->OpenPage());
  EXPECT_FALSE(page->QueryGPlan.Active());
  EXPECT_TRUE(dialogs.boxes().empty());
}

}  // namespace
}  // namespace prep
