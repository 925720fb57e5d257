#include "desk/waybills/label_layout.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <algorithm>

#include "desk/waybills/barcode.h"
#include "desk/waybills/waybill_printing.h"

namespace desk {

namespace {

// Bands of the label, as fractions of its height, top to bottom.
struct Band {
  double top;
  double bottom;
};
constexpr Band kHeader{0.00, 0.09};
constexpr Band kBulkpen{0.09, 0.21};
constexpr Band kNumber{0.21, 0.40};
constexpr Band kRecipient{0.40, 0.61};
constexpr Band kSender{0.61, 0.75};
constexpr Band kOrder{0.75, 0.90};
constexpr Band kSignature{0.90, 1.00};

constexpr double kMarginMm = 2.0;
constexpr int kQuietModules = 10;

class Canvas {
 public:
  Canvas(QPainter& painter, const QFont& font) : p_(painter), font_(font) {
    QPaintDevice* d = painter.device();
    perMmX_ = d->logicalDpiX() / 25.4;
    perMmY_ = d->logicalDpiY() / 25.4;
    widthMm_ = d->width() / perMmX_;
    heightMm_ = d->height() / perMmY_;
    // Type sizes follow the label's height (130 mm is the reference).
    scale_ = heightMm_ / 130.0;
  }

  double width() const { return widthMm_; }
  QRectF band(const Band& b, double inset = kMarginMm) const {
    return mm(QRectF(inset, b.top * heightMm_ + 0.8, widthMm_ - 2 * inset, (b.bottom - b.top) * heightMm_ - 1.6));
  }
  QRectF mm(const QRectF& r) const {
    return QRectF(r.x() * perMmX_, r.y() * perMmY_, r.width() * perMmX_, r.height() * perMmY_);
  }
  void rule(const Band& b) {
    const double y = b.bottom * heightMm_ * perMmY_;
    p_.save();
    p_.setPen(QPen(Qt::black, 0.3 * perMmY_));
    p_.drawLine(QPointF(0, y), QPointF(widthMm_ * perMmX_, y));
    p_.restore();
  }
  // A text in `area`, shrunk until it fits (never below 5 pt).
  void text(const QRectF& area, const QString& s, double pt, bool bold, int flags) {
    if (s.isEmpty()) return;
    QFont f = font_;
    f.setBold(bold);
    for (double size = pt * scale_; size >= 5.0; size -= 0.5) {
      f.setPointSizeF(size);
      const QRectF need = QFontMetricsF(f, p_.device()).boundingRect(area, flags, s);
      if (need.width() <= area.width() + 0.5 && need.height() <= area.height() + 0.5) break;
    }
    p_.setFont(f);
    p_.setPen(Qt::black);
    p_.drawText(area, flags, s);
  }
  void barcode(const QRectF& area, const QString& s) {
    const Barcode code = code128(s.toStdString());
    if (code.empty()) return;
    // Whole device pixels per module keep the bars sharp on a thermal head.
    const double perModule = area.width() / (code.modules + 2 * kQuietModules);
    const double module = perModule >= 2.0 ? std::floor(perModule) : perModule;
    const double w = module * code.modules;
    paintBarcode(p_, code, QRectF(area.center().x() - w / 2, area.top(), w, area.height()));
  }
  void frame(const QRectF& r) {
    p_.save();
    p_.setPen(QPen(Qt::black, 0.3 * perMmY_));
    p_.setBrush(Qt::NoBrush);
    p_.drawRect(r);
    p_.restore();
  }

 private:
  QPainter& p_;
  QFont font_;
  double perMmX_ = 1, perMmY_ = 1, widthMm_ = 0, heightMm_ = 0, scale_ = 1;
};

QString phones(const LabelParty& p) {
  QStringList parts;
  if (!p.mobile.isEmpty()) parts << p.mobile;
  if (!p.tel.isEmpty() && p.tel != p.mobile) parts << p.tel;
  return parts.join(QStringLiteral("  "));
}

// "7531 2175 4607 90": easier to read out on the phone.
QString grouped(const QString& number) {
  QString out;
  for (qsizetype i = 0; i < number.size(); ++i) {
    if (i > 0 && i % 4 == 0) out += u' ';
    out += number[i];
  }
  return out;
}

constexpr int kLeft = Qt::AlignLeft | Qt::AlignVCenter;
// Unicode line breaking: between Chinese characters, never inside a number.
constexpr int kWrap = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

}  // namespace

LabelPaperSize labelPaperSize(LabelPaper paper) {
  return paper == LabelPaper::Mm100x150 ? LabelPaperSize{100.0, 150.0} : LabelPaperSize{76.0, 130.0};
}

QString labelPaperName(LabelPaper paper) {
  const LabelPaperSize s = labelPaperSize(paper);
  return QStringLiteral("%1×%2 mm").arg(s.widthMm).arg(s.heightMm);
}

void paintLabel(QPainter& painter, const ElectronicLabel& l, const QFont& font) {
  Canvas c(painter, font);
  // Header: the courier, and what to collect on delivery.
  QRectF head = c.band(kHeader);
  const double half = head.width() / 2;
  c.text(QRectF(head.left(), head.top(), half, head.height()), l.courierName, 13, true, kLeft);
  if (!l.collect.isEmpty()) {
    const QRectF box(head.left() + half, head.top(), half, head.height());
    c.frame(box);
    c.text(box, QStringLiteral("代收货款 ¥") + l.collect, 11, true, Qt::AlignCenter);
  }
  c.rule(kHeader);
  c.text(c.band(kBulkpen), l.bulkpen, 26, true, Qt::AlignCenter);
  c.rule(kBulkpen);
  // The number: barcode, then its text.
  const QRectF number = c.band(kNumber);
  const double barHeight = number.height() * 0.72;
  c.barcode(QRectF(number.left(), number.top(), number.width(), barHeight), l.number);
  c.text(QRectF(number.left(), number.top() + barHeight, number.width(), number.height() - barHeight),
         grouped(l.number), 11, true, Qt::AlignCenter);
  c.rule(kNumber);
  // Recipient and sender: a mark, the name and phones, the address.
  for (const auto& [band, mark, who, pt] : {std::tuple{kRecipient, QStringLiteral("收"), &l.recipient, 11.0},
                                            std::tuple{kSender, QStringLiteral("寄"), &l.sender, 8.5}}) {
    const QRectF r = c.band(band);
    const double markWidth = r.height() * 0.45;
    const QRectF markBox(r.left(), r.top(), markWidth, markWidth);
    c.frame(markBox);
    c.text(markBox, mark, pt + 2, true, Qt::AlignCenter);
    const QRectF rest(r.left() + markWidth + r.height() * 0.08, r.top(), r.width() - markWidth - r.height() * 0.08,
                      r.height());
    const double line = rest.height() * 0.32;
    c.text(QRectF(rest.left(), rest.top(), rest.width(), line), who->name + QStringLiteral("  ") + phones(*who), pt,
           true, kLeft);
    QString address = who->printAddr;
    if (!who->company.isEmpty()) address += QStringLiteral("（") + who->company + QStringLiteral("）");
    c.text(QRectF(rest.left(), rest.top() + line, rest.width(), rest.height() - line), address, pt - 1, false, kWrap);
    c.rule(band);
  }
  // The order: its barcode and number, the goods.
  const QRectF order = c.band(kOrder);
  const double orderBar = order.height() * 0.55;
  c.barcode(QRectF(order.left(), order.top(), order.width() * 0.75, orderBar), l.orderNumber);
  c.text(QRectF(order.left(), order.top() + orderBar, order.width(), order.height() - orderBar),
         QStringLiteral("订单号 ") + l.orderNumber + (l.cargo.isEmpty() ? QString() : QStringLiteral("  ") + l.cargo),
         8, false, kLeft);
  if (!l.pkgCode.isEmpty())
    c.text(QRectF(order.left() + order.width() * 0.76, order.top(), order.width() * 0.24, orderBar), l.pkgCode, 9,
           true, Qt::AlignCenter);
  c.rule(kOrder);
  c.text(c.band(kSignature), QStringLiteral("签收人：　　　　　　时间：　　　　　　"), 8, false, kLeft);
}

void setUpLabelPrinter(QPrinter& printer, LabelPaper paper) {
  const LabelPaperSize s = labelPaperSize(paper);
  printer.setDocName(QStringLiteral("电子面单"));
  printer.setFullPage(true);
  const QPageSize size(QSizeF(s.widthMm, s.heightMm), QPageSize::Millimeter, labelPaperName(paper),
                       QPageSize::ExactMatch);
  printer.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

bool printLabels(const std::vector<ElectronicLabel>& labels, LabelPaper paper, const QFont& font,
                 PrintDialogs& dialogs, QWidget* parent) {
  if (labels.empty()) return false;
  QPrinter printer(QPrinter::HighResolution);
  setUpLabelPrinter(printer, paper);
  if (!dialogs.choosePrinter(printer, parent)) return false;
  setUpLabelPrinter(printer, paper);  // the label stock whatever the dialog offered
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (i > 0 && !printer.newPage()) return false;
    paintLabel(painter, labels[i], font);
  }
  return painter.end();
}

}  // namespace desk
