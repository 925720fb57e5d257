#include "desk/orders/delivery_note_batch.h"

#include <QDir>
#include <QFileInfo>

#include "desk/orders/order_documents.h"

namespace desk {

QString freeNotePath(const QString& folder, const QString& name) {
  const QDir dir(folder);
  QString path = dir.filePath(name + QStringLiteral(".xls"));
  for (int n = 2; QFileInfo::exists(path); ++n) path = dir.filePath(QStringLiteral("%1 (%2).xls").arg(name).arg(n));
  return path;
}

DeliveryNoteBatch::DeliveryNoteBatch(std::vector<BatchNoteOrder> orders, QString folder, GoodsSource& goods,
                                     DeliveryNoteWriter& writer, QObject* parent)
    : QObject(parent), orders_(std::move(orders)), folder_(std::move(folder)), goods_(goods), writer_(writer) {
  connect(&writer_, &DeliveryNoteWriter::written, this, &DeliveryNoteBatch::takeWritten);
}

void DeliveryNoteBatch::start() { next(); }

void DeliveryNoteBatch::cancel() {
  if (finished_) return;
  cancelled_ = true;
  writer_.cancel();
  // A goods reply still owed is dropped when it comes; a note being saved
  // reports first.
  if (!writerBusy_) finish();
}

void DeliveryNoteBatch::next() {
  if (cancelled_ || current_ >= orders_.size()) return finish();
  QPointer<DeliveryNoteBatch> self(this);
  const std::size_t asked = current_;
  const bool sent = goods_.requestGoods(orders_[current_].orderId, [self, asked](auto rows) {
    if (self && !self->finished_ && self->current_ == asked) self->takeGoods(std::move(rows));
  });
  if (!sent) {
    linkRefused_ = true;
    finish();
  }
}

void DeliveryNoteBatch::takeGoods(std::optional<std::vector<GoodsListRow>> rows) {
  BatchNoteOrder& order = orders_[current_];
  if (!rows) {  // the connection went: no further reply comes either
    linkRefused_ = true;
    return finish();
  }
  order.note.goods = deliveryNoteLines(*rows);
  writerBusy_ = true;
  writer_.write(order.note, freeNotePath(folder_, proposedDeliveryNoteFileName(order.note)));
}

void DeliveryNoteBatch::takeWritten(const QString& target, bool saved) {
  writerBusy_ = false;
  if (saved)
    saved_ << target;
  else if (!cancelled_)
    failed_ << orders_[current_].note.orderNumber;
  ++current_;
  emit progressed(static_cast<int>(current_), total());
  next();
}

void DeliveryNoteBatch::finish() {
  if (finished_) return;
  finished_ = true;
  emit finished();
}

}  // namespace desk
