// Tables written anew whole: a new version of a table is made in a build
// folder of its own beside the old one (".tarsa-build-*") and takes the old
// one's place only when it is whole, so that a failed build leaves the old
// table as it was, never half of a new one. The three programs write their
// rebuilt and working tables this way; the data-preparation program's
// keep-data rebuilds (prep/kit/rebuild.h) use the build folders below.
//
// A whole build gets the mark ".whole" in its folder before the move (old
// files out, new companions in, the main file last, the folder removed); a
// build folder with its mark left by a kill is moved in by the next
// ReplaceTable (or EndInterruptedBuild) of the table, or by the recovery
// at the next database open (common/tablebuild.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/tablebuild.h"
#include "runtime/tables/table.h"

namespace common {

// Writes a table of a folder (spelled as the programs spell folders, with
// or without a trailing separator) whole beside the old one: the new table
// with these fields is made in a build folder, `fill` (given its real path)
// writes its rows, and only then does it take the place of the table of
// that name (with its family: memo file, indexes). An existing table keeps
// its file's name as the folder spells it (any letter case); a new one gets
// `name`. A failure, thrown to the caller, leaves the old table as it was.
void ReplaceTable(const std::string& folder, const std::string& name, const std::vector<rt::tables::FieldDef>& fields,
                  const std::function<void(const std::string& path)>& fill,
                  const rt::tables::CreateOptions& options = {});

// --- the build folders, for routines that fill a new table otherwise ------

// The spelled path of a table of a folder spelled with or without its
// trailing separator.
std::string SpelledTablePath(const std::string& folder, const std::string& name);

// A build folder that is removed, with what is left in it, when the object
// goes.
class TableBuildFolder {
 public:
  TableBuildFolder(const std::string& realFolder, const std::string& table);
  ~TableBuildFolder();
  TableBuildFolder(const TableBuildFolder&) = delete;
  TableBuildFolder& operator=(const TableBuildFolder&) = delete;
  const std::string& path() const { return folder_.path(); }

  // The table `fileName`, whole in this folder, takes the place of the
  // table at `spelledOld` in `realFolder`: the folder gets its mark, the
  // old table's files go, the new files are moved in, the main file last.
  void TakePlace(const std::string& realFolder, const std::string& fileName, const std::string& spelledOld);

 private:
  BuildFolder folder_;
};

// Ends the move of a whole build of the table (`name` in any letter case)
// of the real folder that a kill interrupted; builds without their mark are
// left alone.
void EndInterruptedBuild(const std::string& realFolder, const std::string& name, const std::string& spelledOld);

}  // namespace common
