/*
 * Copies a picked file into the database's files folder and stores its bare name in a record's
 * field. ChooseAttachment asks for the file and passes it to SetAttachment, which has AttachFile
 * do the copy. An empty name reports failure up that chain, and the field changes after the copy
 * has succeeded. Data must be set before either of the first two is called.
 */
#include "prep/pages/attach.h"

#include <filesystem>

#include "common/storedtext.h"
#include "prep/kit/actions.h"
#include "prep/kit/dat.h"
#include "prep/kit/fileops.h"
#include "runtime/tables/table.h"
#include "runtime/text/codepage.h"
#include "runtime/ui/dialogs.h"

namespace prep::pages {

// "C:\tmp\b.pdf" gives "b.pdf", while "/tmp/a\b.pdf" gives "a\b.pdf", which IsBareFileName then
// refuses. A path ending in a separator gives an empty name, refused as well.
std::string AttachmentName(std::string_view chosenPath) {
  // A Linux path (as the file dialog gives it) is cut at its last "/" only:
  // a "\\" in it is part of a name.
  const auto cut = !chosenPath.empty() && chosenPath[0] == '/' ? chosenPath.rfind('/') : chosenPath.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? chosenPath : chosenPath.substr(cut + 1));
}

bool IsBareFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of("/\\:") == std::string_view::npos;
}

std::string AttachmentPath(const std::string& filesPath, std::string_view name) {
  if (!IsBareFileName(name)) return {};
  // Joined with a backslash, so the result goes through RealPath before std::filesystem uses it.
  return filesPath + "\\" + std::string(name);
}

std::optional<std::string> HeldAttachmentName(std::string_view name) {
  const rt::text::CodePage cp = rt::tables::driverCodePages().paradox;
  std::size_t unheld = 0;
  // Best fit may replace a letter with a similar one. Converting back gives the name as the field
  // will return it, so the copy on disk carries that same name.
  const std::string bytes = rt::text::fromUtf8BestFit(common::EncodeStoredText(name), cp, &unheld);
  if (unheld > 0) return std::nullopt;
  return common::DecodeStoredText(rt::text::toUtf8(bytes, cp));
}

std::string AttachFile(const std::string& filesPath, const std::string& chosenPath) {
  const std::optional<std::string> held = HeldAttachmentName(AttachmentName(chosenPath));
  // The converted name is checked, not the picked one, because the conversion can change
  // characters.
  if (!held || !IsBareFileName(*held)) return {};
  const std::string& name = *held;
  if (!ForceDirectories(filesPath)) return {};
  const std::string target = AttachmentPath(filesPath, name);
  std::error_code ec;
  // The picked file as the dialog names it, never split again at "\\".
  const bool literal = !chosenPath.empty() && chosenPath[0] == '/' && std::filesystem::exists(chosenPath, ec);
  const std::string source = literal ? chosenPath : RealPath(chosenPath);
  // A file picked from the files folder itself is kept as it is, since copying it onto itself
  // would fail. If the comparison fails, the copy goes ahead.
  if (FileExists(target) && std::filesystem::equivalent(source, RealPath(target), ec)) return name;
  if (!literal) return CopyFileTo(chosenPath, target, true) ? name : std::string();
  std::filesystem::copy_file(source, RealPath(target), std::filesystem::copy_options::overwrite_existing, ec);
  return ec ? std::string() : name;
}

bool ChooseAttachment(rt::data::DataSet& dataSet, const std::string& field, const std::string& filter) {
  rt::ui::FileDialogOptions options;
  options.title = "Оберіть файл";
  options.filter = filter;
  options.initialDir = Data->DBPath;
  const auto chosen = rt::ui::OpenFileDialog(options);
  // A cancelled dialog returns false without a message.
  return chosen && SetAttachment(dataSet, field, *chosen);
}

bool SetAttachment(rt::data::DataSet& dataSet, const std::string& field, const std::string& chosenPath) {
  const std::string name = AttachFile(Data->FilesPath, chosenPath);
  if (name.empty()) {
    ErrorBox("Не вдалося скопіювати файл \"" + chosenPath + "\" до каталогу FILES бази даних.");
    return false;
  }
  // There is no Post here, so saving the record is left to the caller.
  dataSet.Edit();
  dataSet.FieldByName(field).SetText(name);
  return true;
}

}  // namespace prep::pages
