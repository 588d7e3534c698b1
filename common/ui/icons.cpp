#include "common/ui/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTransform>

namespace common::ui {

QIcon GearIcon() {
  QPixmap pm(24, 24);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(12, 12);
  QPainterPath gear;
  for (int i = 0; i < 8; ++i) {
    QPainterPath tooth;
    tooth.addRect(-2.2, -10.5, 4.4, 5);
    gear.addPath(QTransform().rotate(45.0 * i).map(tooth));
  }
  gear.addEllipse(QPointF(0, 0), 7.5, 7.5);
  gear = gear.simplified();
  QPainterPath hole;
  hole.addEllipse(QPointF(0, 0), 3, 3);
  p.setPen(QPen(QColor(70, 80, 90), 1));
  p.setBrush(QColor(130, 140, 150));
  p.drawPath(gear.subtracted(hole));
  return QIcon(pm);
}

}  // namespace common::ui
