/*
 * Runs the file and folder calls of runtime/os/files.h on real entries in a TempDir. Many checks
 * spell a path in another letter case or with backslashes and then look at the disk under the
 * exact name, so a call that made a second entry beside the existing one is caught. Failures are
 * checked by the false result and, in several tests, by what is left in the folder. The tree
 * helper turns a folder into a sorted list that the folder copy tests compare in one step.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>

#include "runtime/os/files.h"
#include "runtime/os/tests/tempdir.h"

using namespace rt::os;
namespace fs = std::filesystem;

TEST(Files, CopyFileWithTheOverwriteRule) {
  TempDir t;
  t.put("EmptyDbf/CITY.DBF", "template");
  t.put("db/city.dbf", "own data");
  std::string error;
  // Keep: the existing file (of another letter case) stays.
  EXPECT_FALSE(copyFile(t / "EmptyDbf/CITY.DBF", t / "db/CITY.DBF", IfExists::Keep, &error));
  // The error names the entry found on disk, city.dbf, not the CITY.DBF that was asked for.
  EXPECT_EQ(error, "the file exists: " + (t / "db/city.dbf"));
  EXPECT_EQ(t.get("db/city.dbf"), "own data");
  // Replace: replaced under its existing name, no second file.
  EXPECT_TRUE(copyFile(t.path() + "\\emptydbf\\city.dbf", t / "db/CITY.DBF", IfExists::Replace));
  EXPECT_EQ(t.get("db/city.dbf"), "template");
  // A case-sensitive file system lets city.dbf and CITY.DBF stand side by side, so a count of one
  // shows that the existing file was written.
  EXPECT_EQ(std::distance(fs::directory_iterator(t / "db"), fs::directory_iterator()), 1);
  // A new file; its modification time is the source's.
  fs::last_write_time(t / "EmptyDbf/CITY.DBF", fs::file_time_type(std::chrono::seconds(1000000000)));
  EXPECT_TRUE(copyFile(t / "EmptyDbf/CITY.DBF", t / "db/NEW.DBF", IfExists::Keep));
  EXPECT_EQ(t.get("db/NEW.DBF"), "template");
  // The source was given a fixed time, so a copy stamped with the moment of writing would differ.
  EXPECT_EQ(fs::last_write_time(t / "db/NEW.DBF"), fs::last_write_time(t / "EmptyDbf/CITY.DBF"));
}

TEST(Files, CopyFileFailures) {
  TempDir t;
  t.put("a.txt", "a");
  std::string error;
  // A.TXT resolves to a.txt, so source and target are one file; opening it for writing would empty
  // the source before it was read.
  EXPECT_FALSE(copyFile(t / "a.txt", t / "A.TXT", IfExists::Replace, &error));
  EXPECT_EQ(error, "a file cannot be copied onto itself: " + (t / "a.txt"));
  EXPECT_EQ(t.get("a.txt"), "a");
  EXPECT_FALSE(copyFile(t / "missing", t / "b.txt", IfExists::Replace, &error));
  // The missing folder is not made for the copy, unlike in copyFolder, which creates the target's
  // parents.
  EXPECT_FALSE(copyFile(t / "a.txt", t / "nofolder/b.txt", IfExists::Replace, &error));
  fs::create_directory(t / "dir");
  // A folder is refused as the target even under Replace, and on the next line as the source.
  EXPECT_FALSE(copyFile(t / "a.txt", t / "dir", IfExists::Replace, &error));
  EXPECT_FALSE(copyFile(t / "dir", t / "c.txt", IfExists::Replace, &error));
  // Nothing half-written is left behind.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(t.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // A partial b.txt or c.txt, or a leftover temporary file, would show up in this list.
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "dir"}));
}

TEST(Files, WriteFileReplacesWholeOrNotAtAll) {
  TempDir t;
  t.put("DOZVIL/check.txt", "old log");
  ::chmod((t / "DOZVIL/check.txt").c_str(), 0640);
  std::string error;
  // Written under the existing name of another letter case, keeping its mode.
  EXPECT_TRUE(writeFile(t.path() + "\\dozvil\\CHECK.TXT", std::string("new\r\n\0log", 9), &error)) << error;
  // The length 9 is given because the text holds a zero byte; built from the bare literal, the
  // string would end after the 5 bytes before it.
  EXPECT_EQ(t.get("DOZVIL/check.txt"), std::string("new\r\n\0log", 9));
  struct stat st {};
  ASSERT_EQ(::stat((t / "DOZVIL/check.txt").c_str(), &st), 0);
  // The mask drops the file type bits of st_mode and leaves the permissions to compare with the
  // 0640 set above.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // A new file; an empty one too.
  EXPECT_TRUE(writeFile(t / "DOZVIL/EMPTY.TXT", ""));
  EXPECT_EQ(t.get("DOZVIL/EMPTY.TXT"), "");
  // Failures leave nothing behind: no folder, a folder in the way, a folder
  // that takes no new file (the old file stays whole).
  EXPECT_FALSE(writeFile(t / "NONE/CHECK.TXT", "x", &error));
  EXPECT_FALSE(writeFile(t / "DOZVIL", "x", &error));
  EXPECT_EQ(error, "the target is not a file: " + (t / "DOZVIL"));
  // Root may write into a folder whatever its mode, so the refusal can be seen only as another
  // user.
  if (::geteuid() != 0) {
    ::chmod((t / "DOZVIL").c_str(), 0555);
    // The old file itself is still writable by its owner; it is the folder's mode 0555, which bars
    // new entries, that must make the write fail.
    EXPECT_FALSE(writeFile(t / "DOZVIL/check.txt", "lost", &error));
    ::chmod((t / "DOZVIL").c_str(), 0755);
    EXPECT_EQ(t.get("DOZVIL/check.txt"), std::string("new\r\n\0log", 9));
  }
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(t / "DOZVIL")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // Names sort by byte, so the capital E comes before the small c.
  EXPECT_EQ(names, (std::vector<std::string>{"EMPTY.TXT", "check.txt"}));
}

TEST(Files, FoldersAndExistence) {
  TempDir t;
  EXPECT_TRUE(createFolder(t / "DB"));
  EXPECT_FALSE(createFolder(t / "db"));  // exists already (another case)
  EXPECT_FALSE(createFolder(t / "no/parent"));
  // The path goes through the existing DB although spelled db, makes the two missing levels below
  // it and tolerates the trailing separator.
  EXPECT_TRUE(forceFolders(t.path() + "\\db\\DOZVIL\\deep\\"));
  EXPECT_TRUE(fs::is_directory(t / "DB/DOZVIL/deep"));
  // A folder that is already there counts as success here, while createFolder returns false for
  // it.
  EXPECT_TRUE(forceFolders(t / "db/dozvil"));
  t.put("DB/CITY.DBF", "x");
  // CITY.DBF is a file, so no folder can be made beneath it.
  EXPECT_FALSE(forceFolders(t / "db/city.dbf/sub"));
  EXPECT_TRUE(fileExists(t / "db/City.Dbf"));
  EXPECT_FALSE(fileExists(t / "db/dozvil"));
  EXPECT_TRUE(folderExists(t / "db/DOZVIL"));
  EXPECT_FALSE(folderExists(t / "db/city.dbf"));
  // deleteFile takes files only; a folder needs removeFolder, even when it is empty.
  EXPECT_FALSE(deleteFile(t / "db/dozvil/deep"));
  EXPECT_TRUE(deleteFile(t / "db/city.DBF"));
  // The file went with the call before, and deleting a missing file reports false.
  EXPECT_FALSE(deleteFile(t / "db/city.DBF"));
  EXPECT_FALSE(removeFolder(t / "db/dozvil"));  // not empty
  EXPECT_TRUE(removeFolder(t / "db/dozvil/Deep"));
  EXPECT_FALSE(folderExists(t / "DB/DOZVIL/deep"));
}

namespace {

// Lists what lies below root by relative path, a regular file with its content and a folder by its
// name alone: "DOZVIL/IST.DB=ist" but "FILES". Directory iteration has no set order, so the list
// is sorted before it is compared.
std::vector<std::string> tree(const std::string& root) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string rel = fs::relative(e.path(), root).string();
    if (e.is_regular_file()) {
      std::ifstream in(e.path());
      std::ostringstream s;
      s << in.rdbuf();
      rel += "=" + s.str();
    }
    out.push_back(rel);
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST(Files, CopyFolderTree) {
  TempDir t;
  t.put("db/CITY.DBF", "city");
  t.put("db/.hidden", "h");
  t.put("db/DOZVIL/IST.DB", "ist");
  fs::create_directories(t / "db/FILES");
  int steps = 0;
  EXPECT_TRUE(copyFolder(t.path() + "\\db\\", t / "copy/of/db", IfExists::Replace, [&] { ++steps; }));
  EXPECT_EQ(tree(t / "copy/of/db"),
            (std::vector<std::string>{".hidden=h", "CITY.DBF=city", "DOZVIL", "DOZVIL/IST.DB=ist", "FILES"}));
  // Three files and the folders DOZVIL and FILES make five steps; the copied folder itself is not
  // counted.
  EXPECT_EQ(steps, 5);

  // Keep leaves the target's files (of any letter case); Replace replaces them.
  t.put("target/city.dbf", "mine");
  t.put("target/dozvil/other.db", "other");
  // Leaving city.dbf alone under Keep is not a failure, so the result is still true.
  EXPECT_TRUE(copyFolder(t / "db", t / "target", IfExists::Keep));
  EXPECT_EQ(t.get("target/city.dbf"), "mine");
  // DOZVIL was merged into the existing dozvil instead of being made beside it.
  EXPECT_EQ(t.get("target/dozvil/IST.DB"), "ist");
  EXPECT_TRUE(copyFolder(t / "db", t / "target", IfExists::Replace));
  EXPECT_EQ(t.get("target/city.dbf"), "city");
  // Replace works file by file: a file that only the target has survives.
  EXPECT_EQ(t.get("target/dozvil/other.db"), "other");
  EXPECT_FALSE(fs::exists(t / "target/CITY.DBF"));
}

TEST(Files, CopyFolderIntoItselfSkipsTheTarget) {
  TempDir t;
  t.put("db/CITY.DBF", "city");
  t.put("db/DOZVIL/IST.DB", "ist");
  // The target lies inside the source, so a walk that entered it would go on copying its own
  // output.
  EXPECT_TRUE(copyFolder(t / "db", t / "db/copy", IfExists::Replace));
  EXPECT_EQ(tree(t / "db/copy"), (std::vector<std::string>{"CITY.DBF=city", "DOZVIL", "DOZVIL/IST.DB=ist"}));
  // Deeper inside the source as well.
  EXPECT_TRUE(copyFolder(t / "db", t / "db/DOZVIL/inner", IfExists::Replace));
  // The first copy is now ordinary content of db and is copied along; only inner, the present
  // target, is missing under DOZVIL.
  EXPECT_EQ(tree(t / "db/DOZVIL/inner"),
            (std::vector<std::string>{"CITY.DBF=city", "DOZVIL", "DOZVIL/IST.DB=ist", "copy", "copy/CITY.DBF=city",
                                      "copy/DOZVIL", "copy/DOZVIL/IST.DB=ist"}));
  // DB resolves to db itself, and a folder copied onto itself is refused.
  EXPECT_FALSE(copyFolder(t / "db", t / "DB", IfExists::Replace));
}

TEST(Files, CopyFolderReportsAnyFailedEntry) {
  TempDir t;
  t.put("db/A.DB", "a");
  t.put("db/Z.DB", "z");
  // A pipe is neither file nor folder, and opening one to read would wait for a writer, so the
  // copy must pass it by and report false.
  ASSERT_EQ(::mkfifo((t / "db/pipe").c_str(), 0600), 0);
  EXPECT_FALSE(copyFolder(t / "db", t / "out", IfExists::Replace));
  EXPECT_EQ(t.get("out/A.DB"), "a");
  EXPECT_EQ(t.get("out/Z.DB"), "z");
  // A file where the target wants a folder.
  TempDir u;
  u.put("db/DOZVIL/X.DB", "x");
  u.put("db/B.DB", "b");
  u.put("out/dozvil", "a file");
  // The file dozvil blocks the folder DOZVIL, yet B.DB beside it is still copied: one failed entry
  // does not end the walk.
  EXPECT_FALSE(copyFolder(u / "db", u / "out", IfExists::Replace));
  EXPECT_EQ(u.get("out/B.DB"), "b");
  EXPECT_FALSE(copyFolder(t / "missing", t / "out2", IfExists::Replace));
  // A missing source is noticed before the target folder is made.
  EXPECT_FALSE(fs::exists(t / "out2"));
  EXPECT_FALSE(copyFolder(t / "db", t / "db/A.DB/x", IfExists::Replace));
}

TEST(Files, CopyFolderSurvivesALinkLoop) {
  TempDir t;
  t.put("db/A.DB", "a");
  fs::create_directory_symlink(t / "db", t / "db/loop");
  // The link leads back to its own parent, so following it gives loop/loop/loop and so on. The
  // call has to return, report false and still deliver A.DB.
  EXPECT_FALSE(copyFolder(t / "db", t / "out", IfExists::Replace));
  EXPECT_EQ(t.get("out/A.DB"), "a");
}
