// The splash window: its activation runs the program's start-up routine,
// pauses one second and reports the result (1 success, 2 failure) that the
// program block waits for.
#pragma once

#include <QLabel>
#include <functional>

#include "runtime/ui/forms.h"

namespace prep {

// A pause that keeps window messages flowing.
void PauseWithEvents(int ms);

class TFormStart : public rt::ui::SplashForm {
  Q_OBJECT

 public:
  explicit TFormStart(std::function<bool()> routine);

  // 0 while the checks run, 6 checks passed (pause running), 1 success, 2 failure.
  int StartResult() const { return result_; }
  // The activation step; runs once (the window's activation, or the program
  // block when the window system activates no window).
  void RunActivation();
  bool activated() const { return activated_; }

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
  int result_ = 0;
  bool activated_ = false;
};

extern TFormStart* FormStart;

}  // namespace prep
