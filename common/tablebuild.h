// Build folders: where a table is made anew beside the old one, or where the
// old one waits while it is made again, so that a kill at any moment leaves
// nothing lost. A build folder (".tarsa-build-XXXXXX", beside the table) is
// locked by the process that made it for as long as it works in it; one
// whose lock is free was left by a process that ended, and
// RecoverTableBuilds finishes or undoes what that process was doing:
// - marked whole (".whole", naming the new table): the new table takes the
//   old one's place (the move is ended);
// - marked aside (".aside", naming the table): the old table, copied whole
//   into it, is put back in place of whatever stands there;
// - unmarked: the new table was not whole, or the old one's copy was not,
//   and the old table is where it was: the folder goes.
// A folder being removed is renamed ".tarsa-drop-XXXXXX" first, so that a
// kill while removing it leaves no half folder that looks like a build.
#pragma once

#include <string>

namespace common {

class BuildFolder {
 public:
  // Makes the folder beside the table (`table` is named in errors) and
  // locks it; a TableError when the folder takes no new file.
  BuildFolder(const std::string& realFolder, const std::string& table);
  // Removes the folder with what is left in it.
  ~BuildFolder();
  BuildFolder(const BuildFolder&) = delete;
  BuildFolder& operator=(const BuildFolder&) = delete;

  const std::string& path() const { return path_; }
  // The new table `name` in the folder is whole.
  void markWhole(const std::string& name) const;
  // The copy of the table `name` in the folder is whole: from now on the
  // table may be deleted, and a recovery puts the copy back.
  void markAside(const std::string& name) const;
  // Removes the folder now (renamed first, then deleted).
  void remove();

 private:
  std::string path_;
  int fd_ = -1;  // the folder, locked while this object lives
};

// The new table `table`, whole in its build folder, takes the old one's
// place (`oldTable`, a real path; may be missing): the old table's files
// go, the new companions are renamed in, then the main file, the folder
// last. A kill in between leaves the folder with its mark and the main
// file, and a recovery ends the move.
void MoveIn(const std::string& build, const std::string& realFolder, const std::string& table, const std::string& oldTable);

// Ends the moves of whole new builds of the table `name` (any letter case)
// of a folder that a kill interrupted; `oldTable` is the table's real path.
void EndInterruptedMoves(const std::string& realFolder, const std::string& name, const std::string& oldTable);

// Finishes or undoes every build a process that ended left in the folder
// (see above); folders of running builds are left alone. Run on opening a
// database (its folder and DOZVIL) and the program folder, before anything
// reads their tables. Failures are left for the next time.
void RecoverTableBuilds(const std::string& realFolder);

// The same for a database folder (a real path) and its DOZVIL folder: what
// each program runs on opening a database.
void RecoverDatabaseBuilds(const std::string& realDbFolder);

// The build folders' names begin so.
inline constexpr const char* kBuildFolderPrefix = ".tarsa-build-";

}  // namespace common
