// The splash window of the data-preparation program: its picture, and the
// shared activation step (common/ui/startup.h) that runs the program's
// start-up routine, pauses one second and reports the result (1 success, 2
// failure) that the program block waits for.
#pragma once

#include <QLabel>
#include <functional>

#include "common/ui/startup.h"

namespace prep {

using common::ui::PauseWithEvents;

class TFormStart : public common::ui::SplashWindow {
  Q_OBJECT

 public:
  explicit TFormStart(std::function<bool()> routine);

  QLabel* LabelTarsa;
  QLabel* Label6;
  QLabel* LabelXPlus;
  QLabel* LabelInfo;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

extern TFormStart* FormStart;

}  // namespace prep
