#include <QImage>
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

QImage barcodeImage(const Barcode& code, int pixelsPerModule, int heightPx) {
  if (code.empty()) return {};
  const int quiet = 10 * pixelsPerModule;
  QImage image(code.modules * pixelsPerModule + 2 * quiet, heightPx, QImage::Format_Grayscale8);
  image.fill(Qt::white);
  QPainter painter(&image);
  paintBarcode(painter, code, QRectF(quiet, 0, code.modules * pixelsPerModule, heightPx));
  painter.end();
  return image;
}

}  // namespace desk
