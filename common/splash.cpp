#include "common/splash.h"

#include <exception>

#include "runtime/os/process.h"

namespace common {

void SplashActivation::Run(const std::function<bool()>& routine, int pauseMs,
                           const std::function<void(const std::string& message)>& reportError) {
  if (activated_) return;
  activated_ = true;
  try {
    result_ = routine && routine() ? 6 : 2;
  } catch (const std::exception& e) {
    // A check that fails without its own message ends the start-up with it.
    if (reportError) reportError(e.what());
    result_ = 2;
  }
  rt::os::pause(0);
  rt::os::pause(pauseMs);
  rt::os::pause(0);
  if (result_ == 6) result_ = 1;
}

}  // namespace common
