// The text handlers of string and memo fields that hold the stored text form
// (storedtext.h): bound to a field's OnGetText and OnSetText, the field
// shows and takes its text decoded, for display and for editing alike, and
// stores it encoded. The three programs bind them to the fields they show.
#pragma once

#include <string>

#include "runtime/data/dataset.h"

namespace common {

void FieldGetText(rt::data::Field& field, std::string& text, bool displayText);
void FieldSetText(rt::data::Field& field, const std::string& text);

}  // namespace common
