// The splash window's activation step: the routine once, the pause with
// the result 6 while it runs after passed checks, then 1 or 2.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "common/splash.h"
#include "runtime/os/process.h"

namespace {

TEST(SplashActivation, RunsTheRoutineOncePausesAndReports) {
  common::SplashActivation step;
  std::vector<std::pair<int, int>> pauses;  // (ms, result during the pause)
  rt::os::setPauseHook([&](int ms) { pauses.emplace_back(ms, step.Result()); });
  int runs = 0;
  EXPECT_EQ(step.Result(), 0);
  step.Run([&] { return ++runs > 0; }, 1000, {});
  EXPECT_EQ(step.Result(), 1);
  EXPECT_TRUE(step.Activated());
  EXPECT_EQ(pauses, (std::vector<std::pair<int, int>>{{0, 6}, {1000, 6}, {0, 6}}));
  step.Run([&] { return ++runs > 0; }, 1000, {});
  EXPECT_EQ(runs, 1);

  struct Case {
    std::function<bool()> routine;
    const char* reported;
  };
  const Case failures[] = {
      {[] { return false; }, ""},
      {[]() -> bool { throw std::runtime_error("KALDOR.INI не знайдено"); }, "KALDOR.INI не знайдено"},
      {nullptr, ""},
  };
  for (const Case& c : failures) {
    common::SplashActivation failed;
    std::string reported;
    pauses.clear();
    failed.Run(c.routine, 5, [&](const std::string& m) { reported = m; });
    EXPECT_EQ(failed.Result(), 2);
    EXPECT_EQ(reported, c.reported);
    EXPECT_EQ(pauses[1].first, 5);
  }
  rt::os::setPauseHook({});
}

}  // namespace
