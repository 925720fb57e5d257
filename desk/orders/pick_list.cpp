#include "desk/orders/pick_list.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPointer>
#include <QPrinter>

#include "desk/orderlist/order_amounts.h"
#include "desk/waybills/barcode.h"
#include "desk/waybills/waybill_printing.h"

namespace desk {

std::vector<PickLine> pickLines(const std::vector<PickOrder>& orders) {
  std::vector<PickLine> lines;
  QHash<QString, std::size_t> index;
  for (const PickOrder& o : orders) {
    QHash<QString, bool> counted;
    for (const GoodsListRow& g : o.goods) {
      const QString key = g[kGoodsNumberColumn] + u'\x1f' + g[kGoodsNameColumn];
      auto it = index.find(key);
      if (it == index.end()) {
        it = index.insert(key, lines.size());
        lines.push_back({g[kGoodsNumberColumn], g[kGoodsNameColumn]});
      }
      PickLine& line = lines[*it];
      line.quantity += amountOf(g[kQuantityColumn]);
      if (!counted.value(key)) {
        counted.insert(key, true);
        ++line.orders;
      }
    }
  }
  return lines;
}

namespace {

constexpr double kMarginMm = 12.0;

class Pages {
 public:
  Pages(QPrinter& printer, QPainter& painter, const QFont& font) : printer_(printer), p_(painter), font_(font) {
    perMm_ = printer.logicalDpiY() / 25.4;
    width_ = printer.width() / perMm_ - 2 * kMarginMm;
    bottom_ = printer.height() / perMm_ - kMarginMm;
    y_ = kMarginMm;
  }
  // Room for `heightMm` more, on a new page when this one is full.
  void need(double heightMm) {
    if (y_ + heightMm <= bottom_) return;
    printer_.newPage();
    y_ = kMarginMm;
  }
  void text(double xMm, double widthMm, double heightMm, const QString& s, double pt, bool bold = false,
            int flags = Qt::AlignLeft | Qt::AlignVCenter) {
    QFont f = font_;
    f.setPointSizeF(pt);
    f.setBold(bold);
    p_.setFont(f);
    p_.drawText(rect(xMm, y_, widthMm, heightMm), flags | Qt::TextSingleLine,
                QFontMetricsF(f, &printer_).elidedText(s, Qt::ElideRight, widthMm * perMm_));
  }
  void barcode(double xMm, double widthMm, double heightMm, const QString& s) {
    const Barcode code = code128(s.toStdString());
    if (code.empty()) return;
    const double module = std::min(0.4, widthMm / (code.modules + 20));
    paintBarcode(p_, code, rect(xMm + 10 * module, y_, module * code.modules, heightMm));
  }
  void rule() {
    p_.drawLine(QPointF(kMarginMm * perMm_, y_ * perMm_), QPointF((kMarginMm + width_) * perMm_, y_ * perMm_));
  }
  void advance(double mm) { y_ += mm; }
  double width() const { return width_; }

 private:
  QRectF rect(double x, double y, double w, double h) const {
    return QRectF((kMarginMm + x) * perMm_, y * perMm_, w * perMm_, h * perMm_);
  }
  QPrinter& printer_;
  QPainter& p_;
  QFont font_;
  double perMm_ = 1, width_ = 0, bottom_ = 0, y_ = 0;
};

QString quantityText(double q) { return QString::number(q, 'g', 13); }

}  // namespace

void paintPickList(QPrinter& printer, const std::vector<PickOrder>& orders, const QFont& font,
                   const QDateTime& made) {
  QPainter painter;
  if (!painter.begin(&printer)) return;
  painter.setPen(Qt::black);
  Pages page(printer, painter, font);
  const double w = page.width();
  page.text(0, w, 10, QStringLiteral("拣货单"), 18, true);
  page.advance(10);
  page.text(0, w, 6, QStringLiteral("%1　共 %2 单").arg(made.toString(QStringLiteral("yyyy-MM-dd HH:mm"))).arg(orders.size()), 10);
  page.advance(9);
  const double cols[] = {0, 32, w - 40, w - 20};  // 商品编号, 商品名称, 数量, 订单数
  auto header = [&] {
    page.text(cols[0], 30, 6, QStringLiteral("商品编号"), 10, true);
    page.text(cols[1], cols[2] - cols[1] - 2, 6, QStringLiteral("商品名称"), 10, true);
    page.text(cols[2], 18, 6, QStringLiteral("数量"), 10, true, Qt::AlignRight | Qt::AlignVCenter);
    page.text(cols[3], 20, 6, QStringLiteral("订单数"), 10, true, Qt::AlignRight | Qt::AlignVCenter);
    page.advance(6.5);
    page.rule();
    page.advance(0.5);
  };
  header();
  for (const PickLine& line : pickLines(orders)) {
    page.need(6);
    page.text(cols[0], 30, 6, line.goodsNumber, 10);
    page.text(cols[1], cols[2] - cols[1] - 2, 6, line.goodsName, 10);
    page.text(cols[2], 18, 6, quantityText(line.quantity), 11, true, Qt::AlignRight | Qt::AlignVCenter);
    page.text(cols[3], 20, 6, QString::number(line.orders), 10, false, Qt::AlignRight | Qt::AlignVCenter);
    page.advance(6);
  }
  page.advance(6);
  page.need(10);
  page.text(0, w, 8, QStringLiteral("订单（扫描发货时扫订单号条码）"), 12, true);
  page.advance(9);
  // Two orders a row: barcode above, number and consignee below.
  const double cell = w / 2;
  for (std::size_t i = 0; i < orders.size(); i += 2) {
    page.need(22);
    for (std::size_t k = i; k < std::min(i + 2, orders.size()); ++k)
      page.barcode((k - i) * cell, cell - 4, 12, orders[k].orderNumber);
    page.advance(13);
    for (std::size_t k = i; k < std::min(i + 2, orders.size()); ++k)
      page.text((k - i) * cell, cell - 4, 6, orders[k].orderNumber + QStringLiteral("　") + orders[k].consignee, 10);
    page.advance(9);
  }
  painter.end();
}

bool printPickList(const std::vector<PickOrder>& orders, const QFont& font, PrintDialogs& dialogs, QWidget* parent) {
  QPrinter printer(QPrinter::HighResolution);
  auto setUp = [&] {
    printer.setDocName(QStringLiteral("拣货单"));
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    printer.setFullPage(true);
  };
  setUp();
  if (!dialogs.choosePrinter(printer, parent)) return false;
  setUp();
  paintPickList(printer, orders, font, QDateTime::currentDateTime());
  return true;
}

PickListBatch::PickListBatch(std::vector<PickOrder> orders, GoodsSource& goods, QObject* parent)
    : QObject(parent), orders_(std::move(orders)), goods_(goods) {}

void PickListBatch::start() { next(); }

void PickListBatch::next() {
  if (current_ >= orders_.size()) return emit finished();
  QPointer<PickListBatch> self(this);
  const bool sent = goods_.requestGoods(orders_[current_].orderId, [self](auto rows) {
    if (!self) return;
    if (!rows) {
      self->complete_ = false;
      return emit self->finished();
    }
    self->orders_[self->current_++].goods = std::move(*rows);
    emit self->progressed(static_cast<int>(self->current_), static_cast<int>(self->orders_.size()));
    self->next();
  });
  if (!sent) {
    complete_ = false;
    emit finished();
  }
}

}  // namespace desk
