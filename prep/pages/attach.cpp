#include "prep/pages/attach.h"

#include <filesystem>

#include "prep/kit/actions.h"
#include "prep/kit/dat.h"
#include "prep/kit/fileops.h"
#include "runtime/ui/dialogs.h"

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

bool ChooseAttachment(rt::data::DataSet& dataSet, const std::string& field, const std::string& filter) {
  rt::ui::FileDialogOptions options;
  options.title = "Оберіть файл";
  options.filter = filter;
  options.initialDir = Data->DBPath;
  const auto chosen = rt::ui::OpenFileDialog(options);
  if (!chosen) return false;
  const std::string name = AttachFile(Data->FilesPath, *chosen);
  if (name.empty()) {
    ErrorBox("Не вдалося скопіювати файл \"" + *chosen + "\" до каталогу FILES бази даних.");
    return false;
  }
  dataSet.Edit();
  dataSet.FieldByName(field).SetText(name);
  return true;
}

}  // namespace prep::pages
