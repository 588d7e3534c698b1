// Attached files of the pages: the DOZVIL tables name pictures,
// illustrations and documents by the bare file name of a file in the
// database's FILES folder. A chosen file is copied there under its own name
// as a DOZVIL table gives it back; a name read from a table reaches a file
// inside FILES only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/data/dataset.h"

namespace prep::pages {

// The last part of a chosen file's path ('/' and '\\' both separate).
std::string AttachmentName(std::string_view chosenPath);
// A bare file name: not empty, no separator or drive, not "." or "..".
bool IsBareFileName(std::string_view name);
// The spelled path of a named attachment in FILES; empty for a name that is
// not a bare file name, so no table value leads outside the folder.
std::string AttachmentPath(const std::string& filesPath, std::string_view name);
// A file name as a DOZVIL table gives it back once stored: in the stored
// text form, in the Paradox tables' code page (Ґ ґ there as Г г), read and
// decoded as the generators read it. Empty when the code page cannot hold
// the name.
std::optional<std::string> HeldAttachmentName(std::string_view name);
// Copies the chosen file into FILES (made when missing) under the name the
// tables hold of its own name (HeldAttachmentName), replacing a file of that
// name, and returns that name to store, so that the stored name always finds
// the file; empty when the copy failed or no table can hold the name. A file
// chosen inside FILES under that name is not copied.
std::string AttachFile(const std::string& filesPath, const std::string& chosenPath);
// The chosen file attached to the data set's current row: copied into FILES
// (AttachFile), the row put into editing and the field given the name
// through its text. A copy that fails is reported and the field keeps its
// name. True when a name was set.
bool SetAttachment(rt::data::DataSet& dataSet, const std::string& field, const std::string& chosenPath);

// The "..." button of an attached document: the file dialog "Оберіть файл"
// with the filter, starting in the database folder, and the chosen file
// attached (SetAttachment), so that a field in the stored text form holds
// the name in that form, as its readers decode it. True when a name was
// set.
bool ChooseAttachment(rt::data::DataSet& dataSet, const std::string& field, const std::string& filter);

}  // namespace prep::pages
