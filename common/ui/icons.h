// Tool-button pictures drawn in code that more than one program shows.
#pragma once

#include <QIcon>

namespace common::ui {

// A gear: the settings.
QIcon GearIcon();

}  // namespace common::ui
