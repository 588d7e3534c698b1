/*
 * Builds a table in a folder beside the old one and swaps it in once it is filled, leaving marks,
 * moves and removal to the routines of tablebuild.h. An exception before TakePlace only unwinds
 * the build folder, so the old table is not touched by it.
 */
#include "common/replacetable.h"

#include "common/tablebuild.h"

#include <filesystem>
#include <fstream>
#include <utility>

#include "runtime/os/files.h"
#include "runtime/paths/paths.h"
#include "runtime/text/strings.h"

namespace common {

namespace fs = std::filesystem;
namespace tb = rt::tables;

namespace {

std::string realPath(const std::string& spelled) { return spelled.empty() ? std::string() : rt::os::resolvePath(spelled); }

}  // namespace

std::string SpelledTablePath(const std::string& folder, const std::string& name) {
  // "C:\DB" and "OBJ.DB" give "C:\DB\OBJ.DB"; an empty folder counts as unseparated and gives
  // "\OBJ.DB".
  const bool separated = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
  return folder + (separated ? "" : "\\") + name;
}

TableBuildFolder::TableBuildFolder(const std::string& realFolder, const std::string& table) : folder_(realFolder, table) {}

TableBuildFolder::~TableBuildFolder() = default;

void TableBuildFolder::TakePlace(const std::string& realFolder, const std::string& fileName,
                                 const std::string& spelledOld) {
  // The mark comes before the move: a kill after it leaves a build that recovery moves in, a kill
  // before it one that recovery deletes.
  folder_.markWhole(fileName);
  MoveIn(folder_.path(), realFolder, fileName, realPath(spelledOld));
  folder_.remove();
}

void EndInterruptedBuild(const std::string& realFolder, const std::string& name, const std::string& spelledOld) {
  EndInterruptedMoves(realFolder, name, realPath(spelledOld));
}

void ReplaceTable(const std::string& folder, const std::string& name, const std::vector<tb::FieldDef>& fields,
                  const std::function<void(const std::string& path)>& fill, const tb::CreateOptions& options) {
  const std::string realFolder = realPath(folder);
  const std::string spelled = SpelledTablePath(folder, name);
  // Comes before the existence test, because ending an old move can itself put the table in place.
  EndInterruptedBuild(realFolder, name, spelled);
  const bool exists = rt::os::fileExists(spelled);
  const std::string fileName = exists ? fs::path(realPath(spelled)).filename().string() : name;
  TableBuildFolder build(realFolder, realPath(spelled));
  const std::string fresh = build.path() + "/" + fileName;
  tb::Table::create(fresh, fields, options);
  if (fill) fill(fresh);
  build.TakePlace(realFolder, fileName, spelled);
}

}  // namespace common
