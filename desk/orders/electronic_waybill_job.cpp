#include "desk/orders/electronic_waybill_job.h"

#include "desk/orderlist/order_amounts.h"
#include "desk/orderlist/order_list_columns.h"
#include "desk/orderlist/order_status.h"
#include "desk/orders/courier_code_table.h"
#include "desk/orders/courier_guess.h"
#include "desk/orders/order_documents.h"
#include "desk/orders/order_shipment.h"
#include "protocol/order_rows.h"

namespace desk {

using F = proto::OrderField;

namespace {

bool cancelledOrDone(const DeskOrder& o) { return shipBlocker(o).has_value(); }

}  // namespace

QString labelCourierFor(const DeskOrder& order, const QString& chosen) {
  if (!chosen.isEmpty()) return chosen;
  return knownCourierName(order.text(F::ShippingName));
}

ElectronicWaybillJob::ElectronicWaybillJob(OrderStore& store, HubChannel& channel, LabelProvider& provider,
                                           std::vector<OrderKey> keys, LabelJobSetup setup, QObject* parent)
    : QObject(parent), store_(store), channel_(channel), provider_(provider), setup_(std::move(setup)) {
  results_.reserve(keys.size());
  for (OrderKey key : keys) results_.push_back(LabelJobResult{key});
}

LabelRequest ElectronicWaybillJob::requestFor(const DeskOrder& o, const QString& courier) const {
  LabelRequest r;
  r.kuaidicom = courierCode(courier);
  r.account = setup_.settings.account(r.kuaidicom);
  r.recMan = {o.text(F::Consignee), o.text(F::Mobile), o.text(F::Tel), o.text(F::Provinces) + fullAddress(o), {}};
  const SenderProfile& s = setup_.sender;
  r.sendMan = {s.name, s.phone2, s.phone1, s.address1, s.company};
  if (isCashOnDelivery(o.text(F::PayName))) r.collection = orderTotalText(o);
  r.orderId = o.text(F::OrderSn);
  r.remark = o.text(F::OrderSn);
  return r;
}

void ElectronicWaybillJob::start() {
  running_ = true;
  cancelled_ = false;
  toAsk_.clear();
  next_ = 0;
  answeredCount_ = 0;
  const bool serviceSet = setup_.settings.configured();
  const SenderProfile& s = setup_.sender;
  const bool senderSet = !s.name.isEmpty() && !s.address1.isEmpty() && !(s.phone1.isEmpty() && s.phone2.isEmpty());
  for (std::size_t i = 0; i < results_.size(); ++i) {
    LabelJobResult& r = results_[i];
    const std::optional<DeskOrder> order = store_.find(r.key);
    if (!order) {
      r.problem = QStringLiteral("订单已不在列表中");
      continue;
    }
    r.orderNumber = order->text(F::OrderSn);
    r.courier = labelCourierFor(*order, setup_.courier);
    if (!r.number.isEmpty()) continue;  // asked before in this job
    if (order->code(StatusKind::Shipping) == kShipped && !order->text(F::InvoiceNo).isEmpty()) {
      // Its waybill may be printed again or cancelled, not asked anew.
      r.courier = order->text(F::InvoiceName);
      r.number = order->text(F::InvoiceNo);
      r.shipped = true;
      r.problem = QStringLiteral("已发货，可重打或取消面单");
      continue;
    }
    if (const std::optional<QString> blocker = shipBlocker(*order)) {
      r.problem = *blocker;
    } else if (r.courier.isEmpty()) {
      r.problem = QStringLiteral("配送方式“%1”不是已知的快递公司，请选定快递公司").arg(order->text(F::ShippingName));
    } else if (!serviceSet) {
      r.problem = LabelAnswer{LabelAnswer::Outcome::NotConfigured}.clerkText();
    } else if (!senderSet) {
      r.problem = QStringLiteral("寄件人未设置（config.ini 的 name、address1、phone1 或 phone2）");
    } else if (!setup_.settings.account(courierCode(r.courier)).configured()) {
      r.problem = QStringLiteral("%1 没有电子面单账号（config.ini 的 LABELID_%2）").arg(r.courier, courierCode(r.courier));
    } else {
      r.problem.clear();
      toAsk_.push_back(i);
    }
  }
  emit progress(0, static_cast<int>(toAsk_.size()));
  if (toAsk_.empty()) {
    running_ = false;
    emit numbersDone();
    return;
  }
  askNext();
}

void ElectronicWaybillJob::askNext() {
  while (!cancelled_ && inFlight_ < kInFlight && next_ < toAsk_.size()) {
    const std::size_t index = toAsk_[next_++];
    const std::optional<DeskOrder> order = store_.find(results_[index].key);
    ++inFlight_;
    provider_.call(LabelMethod::Order, requestFor(*order, results_[index].courier),
                   [this, index](LabelAnswer a) { answered(index, a); });
  }
}

void ElectronicWaybillJob::answered(std::size_t index, const LabelAnswer& answer) {
  --inFlight_;
  ++answeredCount_;
  LabelJobResult& r = results_[index];
  if (answer.ok() && !answer.kuaidinum.isEmpty()) {
    r.number = answer.kuaidinum;
    r.bulkpen = answer.bulkpen;
    r.pkgCode = answer.pkgCode;
    r.problem.clear();
  } else {
    r.problem = answer.ok() ? QStringLiteral("面单服务没有给出单号") : answer.clerkText();
  }
  emit progress(answeredCount_, static_cast<int>(toAsk_.size()));
  askNext();
  if (inFlight_ == 0 && (cancelled_ || next_ >= toAsk_.size()) && running_) {
    running_ = false;
    emit numbersDone();
  }
}

void ElectronicWaybillJob::cancel() {
  if (!running_) return;
  cancelled_ = true;
  for (std::size_t i = next_; i < toAsk_.size(); ++i) results_[toAsk_[i]].problem = QStringLiteral("已取消，未取号");
  next_ = toAsk_.size();
  // Answers in flight still come (a number made is a number kept).
  if (inFlight_ == 0) {
    running_ = false;
    emit numbersDone();
  }
}

int ElectronicWaybillJob::withNumber() const {
  int n = 0;
  for (const LabelJobResult& r : results_) n += r.number.isEmpty() ? 0 : 1;
  return n;
}

std::optional<ElectronicLabel> ElectronicWaybillJob::labelOf(const LabelJobResult& r) const {
  if (r.number.isEmpty()) return std::nullopt;
  const std::optional<DeskOrder> order = store_.find(r.key);
  if (!order) return std::nullopt;
  const LabelRequest q = requestFor(*order, r.courier);
  return ElectronicLabel{r.courier, r.number, r.bulkpen, r.pkgCode, q.recMan, q.sendMan, r.orderNumber,
                         q.collection, q.cargo};
}

std::vector<ElectronicLabel> ElectronicWaybillJob::labels() const {
  std::vector<ElectronicLabel> labels;
  for (const LabelJobResult& r : results_)
    if (!r.shipped)
      if (std::optional<ElectronicLabel> l = labelOf(r)) labels.push_back(std::move(*l));
  return labels;
}

std::optional<LabelRequest> ElectronicWaybillJob::existingRequest(std::size_t index) const {
  if (index >= results_.size() || results_[index].number.isEmpty()) return std::nullopt;
  const std::optional<DeskOrder> order = store_.find(results_[index].key);
  if (!order) return std::nullopt;
  LabelRequest q = requestFor(*order, results_[index].courier);
  q.kuaidinum = results_[index].number;
  return q;
}

void ElectronicWaybillJob::reprint(std::size_t index, PrintDialogs& dialogs, QWidget* parent,
                                   std::function<void(QString)> done) {
  const std::optional<LabelRequest> q = existingRequest(index);
  if (!q) return done(QStringLiteral("这一单没有面单"));
  provider_.call(LabelMethod::PrintOld, *q, [this, index, &dialogs, parent, done](LabelAnswer a) {
    if (!a.ok()) return done(a.clerkText());
    LabelJobResult& r = results_[index];
    if (!a.bulkpen.isEmpty()) r.bulkpen = a.bulkpen;
    if (!a.pkgCode.isEmpty()) r.pkgCode = a.pkgCode;
    const std::optional<ElectronicLabel> label = labelOf(r);
    if (!label || !printLabels({*label}, setup_.paper, setup_.font, dialogs, parent)) return done(QStringLiteral("未打印"));
    r.printed = true;
    if (setup_.marks) setup_.marks->mark({r.orderNumber});
    done({});
  });
}

void ElectronicWaybillJob::voidWaybill(std::size_t index, std::function<void(QString)> done) {
  const std::optional<LabelRequest> q = existingRequest(index);
  if (!q) return done(QStringLiteral("这一单没有面单"));
  provider_.call(LabelMethod::Cancel, *q, [this, index, done](LabelAnswer a) {
    if (!a.ok()) return done(a.clerkText());
    LabelJobResult& r = results_[index];
    r.problem = QStringLiteral("面单 %1 已取消").arg(r.number) +
                (r.shipped ? QStringLiteral("；订单仍记为已发货，请改单号或在后台处理") : QString());
    r.number.clear();
    done({});
  });
}

bool ElectronicWaybillJob::printAndShip(PrintDialogs& dialogs, QWidget* parent) {
  if (!printLabels(labels(), setup_.paper, setup_.font, dialogs, parent)) return false;
  QStringList printed;
  for (LabelJobResult& r : results_) {
    if (r.number.isEmpty() || r.shipped) continue;
    r.printed = true;
    printed << r.orderNumber;
    const std::optional<DeskOrder> order = store_.find(r.key);
    if (order && shippedAs(*order, r.courier, r.number)) {
      r.shipped = true;
      continue;
    }
    if (order && cancelledOrDone(*order)) {
      r.problem = QStringLiteral("已打印，未发货：") + *shipBlocker(*order);
      continue;
    }
    r.shipped = shipOrder(store_, r.key, channel_, r.courier, r.number);
    if (!r.shipped) r.problem = QStringLiteral("已打印，发货未送出（通讯失败），请重试");
  }
  if (setup_.marks) setup_.marks->mark(printed);
  return true;
}

}  // namespace desk
