/*
 * Exercises the folder copy, the check of new folder names and the small file helpers against real
 * files. The tests that touch the disk build their own TempDir, so they share no state and can run
 * in any order. Several paths mix separators and letter cases on purpose, because the helpers have
 * to resolve both.
 */
#include <gtest/gtest.h>

#include "prep/kit/fileops.h"
#include "prep/shell/folders.h"
#include "prep/kit/testing/fixture.h"

namespace prep {
namespace {

using testing::exists;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

TEST(CopyFolder, CopiesTreeAndHonoursOverwriteRule) {
  TempDir dir;
  writeFile(dir / "src/CITY.DBF", "new city");
  writeFile(dir / "src/DOZVIL/VIBR.DB", "vibr");
  writeFile(dir / "src/.hidden", "h");
  writeFile(dir / "dst/CITY.DBF", "old city");
  writeFile(dir / "dst/OTHER.TXT", "other");
  testing::makeDirs(dir / "src/FILES");  // an empty folder is copied as well

  int steps = 0;
  EXPECT_TRUE(CopyFolder(dir / "src", dir / "dst", false, [&] { ++steps; }));
  EXPECT_EQ(readFile(dir / "dst/CITY.DBF"), "old city");  // kept
  EXPECT_EQ(readFile(dir / "dst/DOZVIL/VIBR.DB"), "vibr");
  EXPECT_EQ(readFile(dir / "dst/.hidden"), "h");
  EXPECT_TRUE(exists(dir / "dst/FILES"));
  // The source holds five entries: CITY.DBF, DOZVIL, VIBR.DB inside it, .hidden and FILES. The
  // callback must run at least once for each, while the exact count stays open.
  EXPECT_GT(steps, 4);

  EXPECT_TRUE(CopyFolder(dir / "src", dir / "dst", true));
  EXPECT_EQ(readFile(dir / "dst/CITY.DBF"), "new city");  // replaced
  EXPECT_EQ(readFile(dir / "dst/OTHER.TXT"), "other");    // other files stay
}

// On a case-sensitive disk a plain name comparison would miss city.dbf and put a second, empty
// CITY.DBF beside it.
TEST(CopyFolder, ExistingFileInAnotherLetterCaseIsKept) {
  TempDir dir;
  writeFile(dir / "EmptyDbf/CITY.DBF", "empty");
  writeFile(dir / "db/city.dbf", "own");
  EXPECT_TRUE(CopyFolder(dir / "EmptyDbf", dir / "db", false));
  EXPECT_EQ(readFile(dir / "db/city.dbf"), "own");
  EXPECT_FALSE(exists(dir / "db/CITY.DBF"));
}

TEST(CopyFolder, CreatesMissingParentsOfTheTarget) {
  TempDir dir;
  writeFile(dir / "src/A.DBF", "a");
  EXPECT_TRUE(CopyFolder(dir / "src", dir / "x/y/z", true));
  EXPECT_EQ(readFile(dir / "x/y/z/A.DBF"), "a");
}

TEST(CopyFolder, FailsWhenAnyEntryFails) {
  TempDir dir;
  writeFile(dir / "src/A.DBF", "a");
  writeFile(dir / "src/B.DBF", "b");
  writeFile(dir / "src/C.DBF", "c");
  // The folder makes the copy of B.DBF fail, yet A.DBF and C.DBF must still arrive: a failed entry
  // turns the result false without ending the copy.
  testing::makeDirs(dir / "dst/B.DBF");  // a folder where a file must go
  EXPECT_FALSE(CopyFolder(dir / "src", dir / "dst", true));
  EXPECT_EQ(readFile(dir / "dst/A.DBF"), "a");
  EXPECT_EQ(readFile(dir / "dst/C.DBF"), "c");
}

TEST(CopyFolder, RefusesMissingSourceAndTargetInsideSource) {
  TempDir dir;
  EXPECT_FALSE(CopyFolder(dir / "nothing", dir / "dst", true));
  EXPECT_FALSE(exists(dir / "dst"));

  writeFile(dir / "db/CITY.DBF", "c");
  testing::makeDirs(dir / "db/copy");
  EXPECT_FALSE(CopyFolder(dir / "db", dir / "db/copy", true));
  EXPECT_FALSE(exists(dir / "db/copy/CITY.DBF"));
  EXPECT_FALSE(CopyFolder(dir / "db", dir / "db", true));
  // Letter case and backslashes must not hide that the target lies inside the source, or the copy
  // would descend into its own output.
  EXPECT_FALSE(CopyFolder(dir / "db", dir / "DB\\new\\deeper", true));
  EXPECT_FALSE(exists(dir / "db/new"));
  EXPECT_TRUE(IsInsideFolder(dir / "db\\new\\deeper", dir / "db"));
  // A sibling whose name only begins like the source is not inside it.
  EXPECT_FALSE(IsInsideFolder(dir / "db2", dir / "db"));
  EXPECT_TRUE(CopyFolder(dir / "db", dir / "db2", true));
}

TEST(CopyFolder, SourceSpelledInAnotherLetterCase) {
  TempDir dir;
  writeFile(dir / "Src/Dozvil/IST.DB", "ist");
  // Trailing separators are accepted on both sides, and the copied entries keep the spelling found
  // on disk, not the one in the argument.
  EXPECT_TRUE(CopyFolder(dir / "SRC\\", dir / "dst\\", false));
  EXPECT_EQ(readFile(dir / "dst/Dozvil/IST.DB"), "ist");
}

TEST(NewFolderName, RefusesSeparatorsAndDotNames) {
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "/abs", "..\\up"}) EXPECT_FALSE(IsValidNewFolderName(bad)) << bad;
  // Three dots are an ordinary name; the special ones are "." and "..".
  for (const char* good : {"Завод", "db 2", "...", ".hidden", "a.b"}) EXPECT_TRUE(IsValidNewFolderName(good)) << good;
}

TEST(FileOps, CopyWithoutOverwriteKeepsTarget) {
  TempDir dir;
  writeFile(dir / "a", "new");
  writeFile(dir / "b", "old");
  EXPECT_FALSE(CopyFileTo(dir / "a", dir / "b", false));
  EXPECT_EQ(readFile(dir / "b"), "old");
  EXPECT_TRUE(CopyFileTo(dir / "a", dir / "b", true));
  EXPECT_EQ(readFile(dir / "b"), "new");
  EXPECT_FALSE(CopyFileTo(dir / "missing", dir / "c", true));
  // A failed copy must not leave an empty target behind.
  EXPECT_FALSE(exists(dir / "c"));
}

TEST(FileOps, ExecutableFoundWithOrWithoutExe) {
  TempDir dir;
  writeFile(dir / "tarsa6", "x");
  EXPECT_EQ(FindExecutable(dir.path() + "\\tarsa6.exe"), dir / "tarsa6");
  writeFile(dir / "tarsa6.exe", "x");
  // With both files present the name carrying .exe wins over the bare one found earlier.
  EXPECT_EQ(FindExecutable(dir.path() + "\\TARSA6.EXE"), dir / "tarsa6.exe");
  EXPECT_EQ(FindExecutable(dir.path() + "\\tarsaxml.exe"), "");
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(DirectoryExists(""));
}

}  // namespace
}  // namespace prep
