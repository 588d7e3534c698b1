#include "prep/pages/attach.h"

#include <filesystem>

#include "prep/kit/fileops.h"

namespace prep::pages {

std::string AttachmentName(std::string_view chosenPath) {
  const auto cut = chosenPath.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? chosenPath : chosenPath.substr(cut + 1));
}

bool IsBareFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of("/\\:") == std::string_view::npos;
}

std::string AttachmentPath(const std::string& filesPath, std::string_view name) {
  if (!IsBareFileName(name)) return {};
  return filesPath + "\\" + std::string(name);
}

std::string AttachFile(const std::string& filesPath, const std::string& chosenPath) {
  const std::string name = AttachmentName(chosenPath);
  if (!IsBareFileName(name)) return {};
  if (!ForceDirectories(filesPath)) return {};
  const std::string target = AttachmentPath(filesPath, name);
  std::error_code ec;
  if (FileExists(target) && std::filesystem::equivalent(RealPath(chosenPath), RealPath(target), ec)) return name;
  return CopyFileTo(chosenPath, target, true) ? name : std::string();
}

}  // namespace prep::pages
