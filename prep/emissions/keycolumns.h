// The backgrounds of the key columns in the grids of the sources-of-release
// and gas-cleaning pages: cream for a key typed in, light grey for one
// chosen with a picker.
#pragma once

#include <QColor>

namespace prep {

inline const QColor kKeyCream(255, 251, 240);
inline const QColor kKeyGrey(220, 220, 220);

}  // namespace prep
