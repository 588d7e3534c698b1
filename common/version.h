// The version text of the programs: the name of the data-preparation program
// with its version and the date of its update, as its main window shows it
// with no page open and its About box shows it.
#pragma once

namespace common {

inline constexpr const char* kVersionText = "ТАРСА 6 Х+ 1.08 (з комплексу ТАРСА 6 XML), оновлення від 16.10.16";

}  // namespace common
