#include "common/replacetable.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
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

constexpr const char* kBuildPrefix = ".tarsa-build-";
// The file a build folder gets once the new table in it is whole.
constexpr const char* kWholeMark = ".whole";

std::string realPath(const std::string& spelled) { return spelled.empty() ? std::string() : rt::os::resolvePath(spelled); }

// The new table `table`, whole in its build folder, takes the old one's
// place: the old table's files go, the new companions are renamed in, then
// the main file, the folder last. A kill in between leaves the build folder
// with its mark and the main file, and the next build of the table ends the
// move.
void moveIn(const fs::path& build, const std::string& realFolder, const std::string& table, const std::string& oldTable) {
  if (tb::Table::exists(oldTable)) tb::Table::removeFiles(oldTable);
  for (const auto& entry : fs::directory_iterator(build)) {
    const fs::path name = entry.path().filename();
    if (name != kWholeMark && name != table) fs::rename(entry.path(), fs::path(realFolder) / name);
  }
  fs::rename(build / table, fs::path(realFolder) / table);
  fs::remove(build / kWholeMark);
  fs::remove(build);
}

}  // namespace

std::string SpelledTablePath(const std::string& folder, const std::string& name) {
  const bool separated = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
  return folder + (separated ? "" : "\\") + name;
}

std::string MakeTableBuildFolder(const std::string& realFolder, const std::string& table) {
  std::string pattern = realFolder + "/" + kBuildPrefix + "XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    const int err = errno;
    if (err == EACCES || err == EPERM || err == EROFS) throw tb::TableError(table + ": " + tb::kNoWriteRight);
    throw tb::TableError(table + ": cannot make a folder for the new table (" + std::strerror(err) + ")");
  }
  return pattern;
}

TableBuildFolder::TableBuildFolder(const std::string& realFolder, const std::string& table)
    : path_(MakeTableBuildFolder(realFolder, table)) {}

TableBuildFolder::~TableBuildFolder() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void TableBuildFolder::TakePlace(const std::string& realFolder, const std::string& fileName,
                                 const std::string& spelledOld) {
  std::ofstream(fs::path(path_) / kWholeMark).put('1');
  moveIn(path_, realFolder, fileName, realPath(spelledOld));
}

void EndInterruptedBuild(const std::string& realFolder, const std::string& name, const std::string& spelledOld) {
  std::error_code ec;
  std::vector<std::pair<fs::path, std::string>> whole;
  for (const auto& entry : fs::directory_iterator(realFolder, ec)) {
    if (!entry.path().filename().string().starts_with(kBuildPrefix) || !entry.is_directory(ec) ||
        !fs::exists(entry.path() / kWholeMark, ec))
      continue;
    for (const auto& file : fs::directory_iterator(entry.path(), ec))
      if (rt::text::equalsNoCase(file.path().filename().string(), name))
        whole.emplace_back(entry.path(), file.path().filename().string());
  }
  for (const auto& [build, table] : whole) moveIn(build, realFolder, table, realPath(spelledOld));
}

void ReplaceTable(const std::string& folder, const std::string& name, const std::vector<tb::FieldDef>& fields,
                  const std::function<void(const std::string& path)>& fill, const tb::CreateOptions& options) {
  const std::string realFolder = realPath(folder);
  const std::string spelled = SpelledTablePath(folder, name);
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
