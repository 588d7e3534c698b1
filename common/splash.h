// The splash window's activation step, the same in the three programs: it
// runs the program's own start-up routine once, pauses with window messages
// flowing, and reports the start-up result that the program block waits for.
#pragma once

#include <functional>
#include <string>

namespace common {

class SplashActivation {
 public:
  // 0 while the checks run, 6 while the pause after passed checks runs,
  // then 1 (success) or 2 (failure).
  int Result() const { return result_; }
  bool Activated() const { return activated_; }

  // Runs once: the routine (a failure it throws is shown through
  // reportError and fails the start-up), a pause of pauseMs through
  // rt::os::pause (the window layer keeps messages flowing in it), then the
  // result.
  void Run(const std::function<bool()>& routine, int pauseMs,
           const std::function<void(const std::string& message)>& reportError);

 private:
  int result_ = 0;
  bool activated_ = false;
};

}  // namespace common
