#pragma once
// Code 128 barcodes for labels, delivery notes and pick lists. The one place
// that knows the barcode engine (zint): built without it, every code comes
// back empty and the papers print the number as text only.
#include <QRectF>
#include <string_view>
#include <vector>

class QImage;
class QPainter;

namespace desk {

struct Barcode {
  // Bars as fractions of the symbol's width: start and width of each.
  struct Bar {
    double x;
    double width;
  };
  std::vector<Bar> bars;
  int modules = 0;  // the symbol's width in modules (X-dimensions)
  bool empty() const { return bars.empty(); }
};

// Whether this build draws barcodes at all.
bool barcodesBuiltIn();

// `text` (printable ASCII: tracking and order numbers) as Code 128; empty
// when it cannot be encoded.
Barcode code128(std::string_view text);

// The bars in black over `area` (no quiet zone added: leave ten modules'
// room on each side).
void paintBarcode(QPainter& painter, const Barcode& code, const QRectF& area);

// The code as a picture: `pixelsPerModule` wide bars, `heightPx` high, ten
// modules of white on each side; a null image for an empty code.
QImage barcodeImage(const Barcode& code, int pixelsPerModule, int heightPx);

}  // namespace desk
