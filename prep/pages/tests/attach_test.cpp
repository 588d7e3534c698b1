#include <gtest/gtest.h>

#include "prep/pages/attach.h"
#include "prep/kit/testing/fixture.h"

namespace prep::pages {
namespace {

TEST(Attachments, NamesAreBareFileNamesInsideFiles) {
  struct Case {
    const char* name;
    bool bare;
  };
  for (const Case& c : {Case{"plan.jpg", true}, {"Генплан 1.bmp", true}, {"", false}, {".", false}, {"..", false},
                        {"..\\KALDOR.INI", false}, {"../../etc/passwd", false}, {"C:plan.jpg", false},
                        {"/tmp/plan.jpg", false}, {"sub\\plan.jpg", false}}) {
    EXPECT_EQ(IsBareFileName(c.name), c.bare) << c.name;
    EXPECT_EQ(AttachmentPath("/db\\FILES", c.name).empty(), !c.bare) << c.name;
  }
  EXPECT_EQ(AttachmentPath("/db\\FILES", "plan.jpg"), "/db\\FILES\\plan.jpg");
  EXPECT_EQ(AttachmentName("/home/u/Фото/plan.jpg"), "plan.jpg");
  EXPECT_EQ(AttachmentName("C:\\pics\\plan.jpg"), "plan.jpg");
}

TEST(Attachments, AChosenFileIsCopiedIntoFilesUnderItsOwnName) {
  testing::TempDir dir;
  testing::writeFile(dir / "pick/plan.jpg", "new");
  testing::writeFile(dir / "DB/FILES/plan.jpg", "old");
  const std::string files = dir.path() + "/DB\\FILES";
  EXPECT_EQ(AttachFile(files, dir / "pick/plan.jpg"), "plan.jpg");
  EXPECT_EQ(testing::readFile(dir / "DB/FILES/plan.jpg"), "new");
  // Chosen inside FILES: stays as it is.
  EXPECT_EQ(AttachFile(files, dir / "DB/FILES/plan.jpg"), "plan.jpg");
  EXPECT_EQ(testing::readFile(dir / "DB/FILES/plan.jpg"), "new");
  // FILES made when missing; a missing source gives no name.
  EXPECT_EQ(AttachFile(dir.path() + "/DB2\\FILES", dir / "pick/plan.jpg"), "plan.jpg");
  EXPECT_TRUE(testing::exists(dir / "DB2/FILES/plan.jpg"));
  EXPECT_EQ(AttachFile(files, dir / "pick/none.jpg"), "");
  // A Linux name with a backslash is a name, not a folder: never another
  // file copied in its place (the paths are spelled as the dialog gives
  // them, not through the fixture's "/" joining).
  const std::string pick = dir.path() + "/pick/";
  testing::makeDirs(pick + "a");
  testing::writeFile(pick + "a/b.jpg", "other");
  testing::writeFile(pick + "a\\b.jpg", "picked");
  EXPECT_EQ(AttachmentName(pick + "a\\b.jpg"), "a\\b.jpg");
  EXPECT_EQ(AttachFile(files, pick + "a\\b.jpg"), "");
  EXPECT_FALSE(testing::exists(dir / "DB/FILES/b.jpg"));
  testing::makeDirs(pick + "c\\d");
  testing::writeFile(pick + "c\\d/e.jpg", "picked");
  testing::makeDirs(pick + "c/d");
  testing::writeFile(pick + "c/d/e.jpg", "other");
  EXPECT_EQ(AttachFile(files, pick + "c\\d/e.jpg"), "e.jpg");
  EXPECT_EQ(testing::readFile(dir / "DB/FILES/e.jpg"), "picked");
}

// The name a DOZVIL table gives back of a stored name: Ґ ґ become Г г in
// cp866; the stored text form's own marks read back as the letters they
// stand for; a name the code page cannot hold has none.
TEST(Attachments, TheNameATableHoldsIsTheNameReadBack) {
  struct Case {
    const char* name;
    std::optional<std::string> held;
  };
  for (const Case& c : {Case{"plan.jpg", "plan.jpg"}, {"Ґанок і ґрунт’ї.bmp", "Ганок і грунт’ї.bmp"},
                        {"Схема-Є'Ї.jpg", "Схема-Є'Ї.jpg"}, {"план#2.jpg", "планї2.jpg"},
                        {"café.jpg", std::nullopt}, {"", ""}}) {
    EXPECT_EQ(HeldAttachmentName(c.name), c.held) << c.name;
  }
}

TEST(Attachments, AFileIsCopiedUnderTheNameTheTablesHold) {
  testing::TempDir dir;
  testing::writeFile(dir / "pick/ґанок.jpg", "new");
  testing::writeFile(dir / "pick/café.jpg", "new");
  const std::string files = dir.path() + "/DB\\FILES";
  EXPECT_EQ(AttachFile(files, dir / "pick/ґанок.jpg"), "ганок.jpg");
  EXPECT_EQ(testing::readFile(dir / "DB/FILES/ганок.jpg"), "new");
  EXPECT_FALSE(testing::exists(dir / "DB/FILES/ґанок.jpg"));
  // Chosen inside FILES under a name the tables do not hold: copied too.
  testing::writeFile(dir / "DB/FILES/ґрунт.bmp", "inside");
  EXPECT_EQ(AttachFile(files, dir / "DB/FILES/ґрунт.bmp"), "грунт.bmp");
  EXPECT_EQ(testing::readFile(dir / "DB/FILES/грунт.bmp"), "inside");
  // No table holds the name: nothing is copied.
  EXPECT_EQ(AttachFile(files, dir / "pick/café.jpg"), "");
  EXPECT_FALSE(testing::exists(dir / "DB/FILES/café.jpg"));
}

}  // namespace
}  // namespace prep::pages
