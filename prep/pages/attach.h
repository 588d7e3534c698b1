// Attached files of the pages: the DOZVIL tables name pictures,
// illustrations and documents by the bare file name of a file in the
// database's FILES folder. A chosen file is copied there under its own name;
// a name read from a table reaches a file inside FILES only.
#pragma once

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
// Copies the chosen file into FILES (made when missing) under its own name,
// replacing a file of that name, and returns the name to store; empty when
// the copy failed. A file chosen inside FILES itself is not copied.
std::string AttachFile(const std::string& filesPath, const std::string& chosenPath);

// The "..." button of an attached document: the file dialog "Оберіть файл"
// with the filter, starting in the database folder; the chosen file copied
// into FILES (AttachFile); the data set's current row put into editing and
// the field given the file's name through its text, so that a field in the
// stored text form holds the name in that form, as its readers decode it.
// A copy that fails is reported and the field keeps its name. True when a
// name was set.
bool ChooseAttachment(rt::data::DataSet& dataSet, const std::string& field, const std::string& filter);

}  // namespace prep::pages
