// The exception handler's entry of common/ui/application.h, as the
// data-preparation program's code names it.
#pragma once

#include "common/ui/application.h"

namespace prep {

using common::ui::Guarded;
using common::ui::setExceptionHandler;

}  // namespace prep
