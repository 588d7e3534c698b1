// The splash window: its activation runs the program's start-up routine,
// pauses one second and reports the result (1 success, 2 failure) that the
// program block waits for.
#pragma once

#include <QLabel>
#include <functional>

#include "common/splash.h"
#include "runtime/ui/forms.h"

namespace prep {

// A pause that keeps window messages flowing.
void PauseWithEvents(int ms);

class TFormStart : public rt::ui::SplashForm {
  Q_OBJECT

 public:
  explicit TFormStart(std::function<bool()> routine);

  // 0 while the checks run, 6 checks passed (pause running), 1 success, 2 failure.
  int StartResult() const { return activation_.Result(); }
  // The activation step (common/splash.h); runs once (the window's
  // activation, or the program block when the window system activates no
  // window).
  void RunActivation();
  bool activated() const { return activation_.Activated(); }

  // The pause after the checks (one second; tests shorten it).
  static inline int PauseMs = 1000;

  QLabel* LabelTarsa;
  QLabel* Label6;
  QLabel* LabelXPlus;
  QLabel* LabelInfo;

 protected:
  void FormActivate() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<bool()> routine_;
  common::SplashActivation activation_;
};

extern TFormStart* FormStart;

}  // namespace prep
