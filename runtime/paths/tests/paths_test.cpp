/*
 * Checks separators, lookup without letter case, the program folder and the splitting of paths.
 * The lookups run on real files, while the splitting tests need none. Two tests change state of
 * the whole process, the current directory and the program folder with its variable, and restore
 * or clear it afterwards.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "runtime/os/tests/tempdir.h"
#include "runtime/paths/paths.h"

using namespace rt::os;

TEST(Paths, NativeSeparators) {
  EXPECT_EQ(toNativeSeparators("DOZVIL\\UmDozV.db"), "DOZVIL/UmDozV.db");
  EXPECT_EQ(toNativeSeparators("/db\\\\DOZVIL\\"), "/db/DOZVIL/");
  EXPECT_EQ(toNativeSeparators("pdk.dbf"), "pdk.dbf");
}

TEST(Paths, ResolveFindsEveryComponentWhateverItsCase) {
  TempDir t;
  t.put("DOZVIL/UmDozV.DB", "x");
  t.put("Дані/Їжак.dbf", "x");
  EXPECT_EQ(resolvePath(t.path() + "\\dozvil\\umdozv.db"), t / "DOZVIL/UmDozV.DB");
  // Cyrillic letters fold too, in folder and file names alike.
  EXPECT_EQ(resolvePath(t.path() + "/ДАНІ/їЖАК.DBF"), t / "Дані/Їжак.dbf");
  // A trailing separator stays.
  EXPECT_EQ(resolvePath(t.path() + "\\Dozvil\\"), t / "DOZVIL/");
  // A new file keeps its spelling under the resolved folder.
  EXPECT_EQ(resolvePath(t.path() + "\\dozvil\\NEW.DB"), t / "DOZVIL/NEW.DB");
  // No folder none exists, so everything after it stays as spelled, Dozvil included.
  EXPECT_EQ(resolvePath(t.path() + "/none/Dozvil/x.db"), t / "none/Dozvil/x.db");
  // The exact spelling wins; of two other spellings, the same one each time.
  t.put("a.db", "1");
  t.put("A.DB", "2");
  EXPECT_EQ(resolvePath(t / "a.db"), t / "a.db");
  // Neither file is spelled a.Db; the capital A has the smaller byte value, so A.DB is chosen.
  EXPECT_EQ(resolvePath(t / "a.Db"), t / "A.DB");
}

TEST(Paths, ResolveRelativePaths) {
  TempDir t;
  t.put("PDK.DBF", "x");
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(t.path());
  EXPECT_EQ(resolvePath("pdk.dbf"), "PDK.DBF");
  // The leading "." is kept as it is and not looked up.
  EXPECT_EQ(resolvePath(".\\Pdk.Dbf"), "./PDK.DBF");
  EXPECT_EQ(resolvePath("new.dbf"), "new.dbf");
  // The old directory is restored before the temporary one is removed.
  std::filesystem::current_path(old);
}

TEST(Paths, ProgramFolder) {
  setProgramFolder("/opt/tarsa");
  EXPECT_EQ(programFolder(), "/opt/tarsa/");
  setProgramFolder("C:\\TARSA\\");
  // Only the separators change; a drive letter has no special meaning.
  EXPECT_EQ(programFolder(), "C:/TARSA/");
  ::unsetenv("TARSA_PROGRAM_FOLDER");
  setProgramFolder("");
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  EXPECT_EQ(programFolder(), exe.substr(0, exe.rfind('/') + 1));
  ::setenv("TARSA_PROGRAM_FOLDER", "/srv/demo", 1);
  // Clearing again is needed because the call above cached the executable's folder.
  setProgramFolder("");
  EXPECT_EQ(programFolder(), "/srv/demo/");
  ::unsetenv("TARSA_PROGRAM_FOLDER");
  setProgramFolder("");
}

TEST(Paths, PartsOfAPath) {
  EXPECT_EQ(extractFileName("C:\\db\\FILES\\plan.jpg"), "plan.jpg");
  EXPECT_EQ(extractFileName("/db/FILES/plan.jpg"), "plan.jpg");
  EXPECT_EQ(extractFileName("plan.jpg"), "plan.jpg");
  // After a trailing separator there is no name left.
  EXPECT_EQ(extractFileName("/db/FILES/"), "");
  EXPECT_EQ(extractFilePath("C:\\db\\FILES\\plan.jpg"), "C:\\db\\FILES\\");
  EXPECT_EQ(extractFilePath("plan.jpg"), "");
  EXPECT_EQ(extractFileExt("/db/DOZVIL/IST.DB"), ".DB");
  // The dot belongs to the folder, so the file has no extension.
  EXPECT_EQ(extractFileExt("/db.d/README"), "");
  EXPECT_EQ(changeFileExt("/db/DOZVIL/IST.DB", ".DB0"), "/db/DOZVIL/IST.DB0");
  EXPECT_EQ(changeFileExt("/db.d/README", ".txt"), "/db.d/README.txt");
  // Only the last extension is replaced, here by nothing.
  EXPECT_EQ(changeFileExt("a.tar.gz", ""), "a.tar");
}
