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
}

}  // namespace
}  // namespace prep::pages
