// The stored text form of the tables' string fields, on UTF-8 text.
//
// The tables hold some Ukrainian letters and quote marks replaced:
//   ї as "#", Ї as "°", є as ї, Є as Ї, І as Ў, і as ў,
//   ’ as "$92", ` as "$91", ' as "$27".
// Each routine applies its steps in a fixed order, each step replacing
// every occurrence (case-sensitive). The order matters: decoding turns a
// stored ї into є before it turns "#" into ї, and encoding turns ї into "#"
// before it turns є into ї. Text that already holds "#", "°", Ў, ў or one
// of the three-character codes before encoding does not come back
// unchanged.
#pragma once

#include <string>
#include <string_view>

namespace common {

// Stored form to the text shown and entered:
// ї→є, Ї→Є, Ў→І, ў→і, "#"→ї, "°"→Ї, "$92"→’, "$91"→`, "$27"→'.
std::string DecodeStoredText(std::string_view s);

// Text shown and entered to the stored form:
// ї→"#", Ї→"°", є→ї, Є→Ї, І→Ў, і→ў, ’→"$92", `→"$91", '→"$27".
std::string EncodeStoredText(std::string_view s);

}  // namespace common
