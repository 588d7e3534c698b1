/*
 * Draws a fixed-size splash picture: labels at absolute coordinates over a painted gradient. The
 * start-up routine is handed on to the base class, which owns the sequence.
 */
#include "prep/shell/f_start.h"

#include <QLinearGradient>
#include <QPainter>

#include "runtime/ui/controls.h"

namespace prep {

using namespace rt::ui;

TFormStart* FormStart = nullptr;

TFormStart::TFormStart(std::function<bool()> routine) : SplashWindow("FormStart", std::move(routine)) {
  // The label coordinates below assume this size, as no layout moves them.
  SetClientSize(200, 201);
  LabelTarsa = makeLabel(this, "LabelTarsa", "Тарса");
  setFontStyle(LabelTarsa, true, false, 26);
  LabelTarsa->setGeometry(22, 58, 130, 44);
  Label6 = makeLabel(this, "Label6", "6");
  setFontStyle(Label6, true, true, 26);
  SetFontColor(Label6, QColor(0, 128, 0));
  Label6->setGeometry(146, 58, 30, 44);
  LabelXPlus = makeLabel(this, "LabelXPlus", "х+");
  setFontStyle(LabelXPlus, true, false, 16);
  SetFontColor(LabelXPlus, QColor(0, 128, 128));
  LabelXPlus->setGeometry(120, 104, 60, 30);
  LabelInfo = makeLabel(this, "LabelInfo", "");
  LabelInfo->setGeometry(10, 170, 180, 20);
}

void TFormStart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QLinearGradient g(0, 0, 0, height());
  g.setColorAt(0, QColor(236, 244, 250));
  g.setColorAt(1, QColor(176, 206, 228));
  p.fillRect(rect(), g);
  p.setPen(QColor(90, 120, 150));
  // A one-pixel pen draws the right and bottom edges just outside the given rectangle, so 200 by
  // 201 is reduced to 199 by 200 to keep the frame visible.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace prep
