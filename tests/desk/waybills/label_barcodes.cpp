#define ZX_USE_UTF8 1
#include "label_barcodes.h"

#include <ZXing/ReadBarcode.h>

#include <algorithm>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace desk::testing {

QStringList barcodesOnPage(const QString& pdf, int page, int dpi) {
  QTemporaryDir dir;
  const QString stem = dir.filePath(QStringLiteral("page"));
  QProcess p;
  const QString n = QString::number(page);
  p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                                       QStringLiteral("-png"), QStringLiteral("-singlefile"), QStringLiteral("-f"), n,
                                       QStringLiteral("-l"), n, pdf, stem});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
  QImage image(stem + QStringLiteral(".png"));
  if (image.isNull()) return {};
  image = image.convertToFormat(QImage::Format_Grayscale8);
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::Code128);
  // One barcode per strip, as a hand scanner aims at one: zxing 1.4's
  // search for several codes in one image trips over linear codes.
  QStringList found;
  const int strip = std::max(1, image.height() / 10);
  // Whole width, then each half: papers set codes side by side.
  const int w = image.width();
  const std::pair<int, int> spans[] = {{0, w}, {0, w / 2}, {w / 2, w - w / 2}};
  for (int top = 0; top + strip <= image.height(); top += strip / 3) {
    for (const auto& [left, width] : spans) {
      const ZXing::ImageView view(image.constScanLine(top) + left, width, strip, ZXing::ImageFormat::Lum,
                                  static_cast<int>(image.bytesPerLine()));
      const ZXing::Result r = ZXing::ReadBarcode(view, hints);
      if (r.isValid() && !found.contains(QString::fromStdString(r.text()))) found << QString::fromStdString(r.text());
    }
  }
  found.sort();
  return found;
}

}  // namespace desk::testing
