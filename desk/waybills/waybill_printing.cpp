#include "desk/waybills/waybill_printing.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>

#include "desk/core/utf8_text.h"
#include "desk/waybills/address_split.h"

namespace desk {

namespace {

QString pieceText(const LayoutPiece& piece, const WaybillLayout& layout,
                  const FieldValues& values) {
  if (piece.kind == LayoutPiece::Literal) return utf8(piece.text);
  const QString value = values.value(utf8(piece.text));
  if (piece.kind == LayoutPiece::Field) return value;
  const AddressLines lines =
      splitAddress(value, static_cast<std::size_t>(layout.addressWidthBytes));
  return piece.kind == LayoutPiece::FirstLine ? lines.first : lines.second;
}

// The top of the first character is the point the paper wants. With font
// fallback (a family without some character) the line box is taller than
// the first glyph's font, so place the baseline by that glyph's own font.
double firstGlyphAscent(const QFont& font, const QString& text, QPaintDevice* device) {
  QTextLayout layout(text, font, device);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  const QList<QGlyphRun> runs = layout.glyphRuns(0, 1);
  if (!runs.isEmpty()) return runs.first().rawFont().ascent();
  return QFontMetricsF(font, device).ascent();
}

// Space kept before the next position on a line, so the two texts never
// touch.
constexpr int kGapTenths = 10;

// Rows whose texts, one em high from their tops, overlap vertically share a
// line; sizes differ, so equal y alone is not the test.
int emTenths(int pt) { return pt * 254 / 72; }
bool sameLine(const LayoutRow& a, const LayoutRow& b) {
  return a.y < b.y + emTenths(b.pt) && b.y < a.y + emTenths(a.pt);
}

}  // namespace

std::vector<PlacedText> placeTexts(const WaybillLayout& layout, const FieldValues& values) {
  std::vector<PlacedText> placed;
  placed.reserve(layout.rows.size());
  const int paperWidth = static_cast<int>(layout.paperWidthMm * 10.0);
  for (const LayoutRow& row : layout.rows) {
    QString text;
    for (const LayoutPiece& piece : row.pieces) text += pieceText(piece, layout, values);
    if (text.isEmpty()) continue;
    int room = paperWidth - row.x;
    for (const LayoutRow& next : layout.rows)
      if (next.x > row.x && sameLine(row, next)) room = std::min(room, next.x - row.x - kGapTenths);
    placed.push_back({row.pt, row.x, row.y, text, room});
  }
  return placed;
}

void paintWaybill(QPainter& painter, const WaybillLayout& layout, const FieldValues& values,
                  const QFont& font) {
  QPaintDevice* device = painter.device();
  const double perTenthX = device->logicalDpiX() / 254.0;
  const double perTenthY = device->logicalDpiY() / 254.0;
  QFont sized = font;
  painter.setPen(Qt::black);
  painter.setBackgroundMode(Qt::TransparentMode);
  int currentPt = 0;
  for (const PlacedText& t : placeTexts(layout, values)) {
    if (t.pt != currentPt) {
      sized.setPointSize(t.pt);
      painter.setFont(sized);
      currentPt = t.pt;
    }
    const QPointF origin(t.x * perTenthX,
                         t.y * perTenthY + firstGlyphAscent(sized, t.text, device));
    const double width = QFontMetricsF(sized, device).horizontalAdvance(t.text);
    const double room = std::min(t.room * perTenthX, device->width() - origin.x());
    if (width <= room || room <= 0) {
      painter.drawText(origin, t.text);
      continue;
    }
    // Condensed rather than cut: every character still prints.
    painter.save();
    painter.translate(origin);
    painter.scale(room / width, 1.0);
    painter.drawText(QPointF(0, 0), t.text);
    painter.restore();
  }
}

void setUpWaybillPrinter(QPrinter& printer, const WaybillLayout& layout) {
  printer.setDocName(utf8(layout.documentName));
  printer.setFullPage(false);
  const QPageSize paper(QSizeF(layout.paperWidthMm, layout.paperHeightMm),
                        QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
  printer.setPageLayout(QPageLayout(paper, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                    QPageLayout::Millimeter));
}

bool StandardPrintDialogs::choosePrinter(QPrinter& printer, QWidget* parent) {
  QPrintDialog dialog(&printer, parent);
  return dialog.exec() == QDialog::Accepted;
}

void StandardPrintDialogs::preview(QPrinter& printer, QWidget* parent,
                                   const std::function<void(QPrinter&)>& paint) {
  QPrintPreviewDialog dialog(&printer, parent);
  dialog.resize(960, 640);  // large enough to judge the alignment
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested,
                   [&paint](QPrinter* p) { paint(*p); });
  dialog.exec();
}

namespace {

void paintPages(QPrinter& printer, const WaybillLayout& layout, const std::vector<FieldValues>& pages,
                const QFont& font) {
  QPainter painter;
  if (!painter.begin(&printer)) return;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (i > 0 && !printer.newPage()) break;
    paintWaybill(painter, layout, pages[i], font);
  }
  painter.end();
}

}  // namespace

bool printWaybill(const WaybillLayout& layout, const std::vector<FieldValues>& pages, const QFont& font,
                  PrintDialogs& dialogs, QWidget* parent) {
  QPrinter printer(QPrinter::HighResolution);
  setUpWaybillPrinter(printer, layout);
  if (!dialogs.choosePrinter(printer, parent)) return false;
  // The paper is the courier's form whatever the dialog offered.
  setUpWaybillPrinter(printer, layout);
  paintPages(printer, layout, pages, font);
  return true;
}

void previewWaybill(const WaybillLayout& layout, const std::vector<FieldValues>& pages, const QFont& font,
                    PrintDialogs& dialogs, QWidget* parent) {
  QPrinter printer(QPrinter::HighResolution);
  setUpWaybillPrinter(printer, layout);
  dialogs.preview(printer, parent, [&](QPrinter& target) { paintPages(target, layout, pages, font); });
}

}  // namespace desk
