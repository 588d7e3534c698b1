/*
 * Decodes a field's text on its way to the screen and encodes it on its way back, whatever the
 * display flag says.
 */
#include "common/fieldtext.h"

#include "common/storedtext.h"

namespace common {

void FieldGetText(rt::data::Field& field, std::string& text, bool) { text = DecodeStoredText(field.AsString()); }

void FieldSetText(rt::data::Field& field, const std::string& text) { field.SetAsString(EncodeStoredText(text)); }

}  // namespace common
