#include <QPainter>

#include "desk/waybills/barcode.h"

namespace desk {

void paintBarcode(QPainter& painter, const Barcode& code, const QRectF& area) {
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  for (const Barcode::Bar& bar : code.bars)
    painter.drawRect(QRectF(area.left() + bar.x * area.width(), area.top(), bar.width * area.width(), area.height()));
  painter.restore();
}

}  // namespace desk
