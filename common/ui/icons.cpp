/*
 * Paints two 24 by 24 icons on transparent pixmaps, so no image files are needed. Shapes drawn
 * later cover earlier ones, which makes the order of the drawing calls matter.
 */
#include "common/ui/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QTransform>

namespace common::ui {

QIcon GearIcon() {
  QPixmap pm(24, 24);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // The origin moves to the centre, so that rotating a tooth turns it around the gear's middle.
  p.translate(12, 12);
  QPainterPath gear;
  for (int i = 0; i < 8; ++i) {
    QPainterPath tooth;
    // A tooth spans y from -10.5 to -5.5 and so reaches inside the disc of radius 7.5;
    // simplified() then merges the overlaps, without which the pen would outline the hidden edges
    // too.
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

QIcon GenerateIcon() {
  QPixmap pm(24, 24);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(60, 80, 130));
  p.setBrush(Qt::white);
  p.drawPolygon(QPolygonF{{4, 2}, {15, 2}, {20, 7}, {20, 22}, {4, 22}});
  p.setPen(QColor(120, 140, 190));
  // Text lines at y = 9, 12, 15 and 18; the arrow drawn afterwards covers the ends of the lower
  // ones.
  for (int i = 0; i < 4; ++i) p.drawLine(QLineF(7, 9 + 3 * i, 17, 9 + 3 * i));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 150, 60));
  p.drawPolygon(QPolygonF{{13, 14}, {23, 18}, {13, 23}});
  return QIcon(pm);
}

}  // namespace common::ui
