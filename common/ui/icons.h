// Tool-button pictures drawn in code that more than one program shows.
#pragma once

#include <QIcon>

namespace common::ui {

// A gear: the settings.
QIcon GearIcon();
// A document with a green arrow: "Сформувати" of the generators.
QIcon GenerateIcon();

}  // namespace common::ui
