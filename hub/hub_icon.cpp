#include "hub/hub_icon.h"

#include <QPainter>
#include <QPixmap>

namespace hub {

QIcon hubIcon() {
  // A server rack of three units on a blue badge: no text, so no font needed.
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(30, 90, 170));
  painter.drawRoundedRect(1, 1, 30, 30, 7, 7);
  for (int unit = 0; unit < 3; ++unit) {
    const int top = 6 + unit * 7;
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(7, top, 18, 5, 1.5, 1.5);
    painter.setBrush(QColor(60, 200, 90));
    painter.drawEllipse(QPointF(21.5, top + 2.5), 1.4, 1.4);
  }
  return QIcon(pixmap);
}

}  // namespace hub
