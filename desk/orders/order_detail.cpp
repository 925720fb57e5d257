#include "desk/orders/order_detail.h"

#include "desk/core/gbk.h"
#include "desk/orderlist/order_amounts.h"
#include "desk/orderlist/order_list_columns.h"
#include "desk/orders/order_documents.h"
#include "desk/orders/order_shipment.h"
#include "protocol/messages.h"
#include "protocol/order_rows.h"

namespace desk {

using F = proto::OrderField;

OrderDetail::OrderDetail(OrderStore& store, OrderKey key, HubChannel& channel, SentChanges* sent)
    : store_(store), key_(key), channel_(channel), sent_(sent), order_(store.find(key).value_or(DeskOrder())) {
  buttons_ = detailButtonStates(order_.code(StatusKind::Order), order_.code(StatusKind::Shipping));
}

QString OrderDetail::value(DetailValue which) const {
  switch (which) {
    case DetailValue::OrderNumber: return text(F::OrderSn);
    case DetailValue::OrderTime: return orderTimeText(order_);
    case DetailValue::Status:
      return statusLine(order_.code(StatusKind::Order), order_.code(StatusKind::Pay),
                        order_.code(StatusKind::Shipping));
    case DetailValue::PaymentMethod: return text(F::PayName);
    case DetailValue::MemberName: return text(F::UserName);
    case DetailValue::Consignee: return text(F::Consignee);
    case DetailValue::Telephone: return text(F::Tel);
    case DetailValue::Mobile: return text(F::Mobile);
    case DetailValue::Province: return text(F::Provinces);
    case DetailValue::Address: return fullAddress(order_);
    case DetailValue::Postcode: return text(F::Zipcode);
    case DetailValue::OrderId: return text(F::OrderId);
    case DetailValue::GoodsAmount: return displayAmount(text(F::GoodsAmount));
    case DetailValue::ShippingFee: return displayAmount(text(F::ShippingFee));
    case DetailValue::PaymentFee: return displayAmount(text(F::PayFee));
    case DetailValue::Total: return displayAmount(orderTotalText(order_));
    case DetailValue::Bonus: return displayAmount(text(F::Bonus));
    case DetailValue::PointsAmount: return displayAmount(text(F::IntegralMoney));
    case DetailValue::Received:
      return displayAmount(amountReceivedText(orderTotalText(order_), text(F::Bonus), text(F::IntegralMoney)));
  }
  return {};
}

QString OrderDetail::receiptAmount() const {
  // The hub stores this text: it keeps the wire's form, not the shown one.
  return isCashOnDelivery(text(F::PayName)) ? orderTotalText(order_) : QStringLiteral("0");
}

bool OrderDetail::send(const std::string& gbkText) { return channel_.sendToHub(gbkText); }

QString OrderDetail::trackingNumber() const {
  const std::string_view number = order_.gbk(F::InvoiceNo);
  return number == proto::msg::kTextNone ? QString() : text(F::InvoiceNo);
}

bool OrderDetail::shipmentComplete(const QString& courier, const QString& number) {
  return !courier.trimmed().isEmpty() && !number.trimmed().isEmpty();
}

void OrderDetail::change(const std::function<void(DeskOrder&)>& edit) {
  const DeskOrder before = order_;
  edit(order_);
  if (sent_) sent_->sent(before, order_);
  // A list refilled since no longer holds the order: only the snapshot changes.
  store_.update(key_, edit);
}

bool OrderDetail::requestGoods() {
  awaitingGoods_ = send(proto::msg::buildOrderInfo(toGbk(text(F::OrderId))));
  return awaitingGoods_;
}

bool OrderDetail::confirm() {
  if (!send(proto::msg::buildConfirm(toGbk(text(F::OrderId))))) return false;
  // The hub marks a confirmed order as split (5), as it always did.
  change([](DeskOrder& o) { o.setCode(StatusKind::Order, kOrderSplit); });
  buttons_.confirmShown = false;
  return true;
}

bool OrderDetail::ship(const QString& courier, const QString& number) {
  const std::string gbkCourier = proto::sanitizeField(toGbk(courier));
  const std::string gbkNumber = proto::sanitizeField(toGbk(number));
  if (!shipmentComplete(courier, number)) return false;
  // "修改" with what the order already holds changes nothing at the hub,
  // which then answers nothing: no change to wait for.
  const bool same = order_.code(StatusKind::Shipping) == kShipped && order_.gbk(F::InvoiceName) == gbkCourier &&
                    order_.gbk(F::InvoiceNo) == gbkNumber;
  if (!send(proto::msg::buildShip(toGbk(text(F::OrderId)), gbkCourier, gbkNumber))) return false;
  if (same) {
    buttons_.shipEnabled = false;
    return true;
  }
  // The order keeps what was recorded: reopened before the next query, the
  // window would otherwise show no courier and number, and "修改" would
  // overwrite the shop's record with those empty values.
  change([&](DeskOrder& o) { recordShipment(o, gbkCourier, gbkNumber); });
  buttons_.shipEnabled = false;
  return true;
}

bool OrderDetail::confirmReceipt() {
  if (!send(proto::msg::buildReceipt(toGbk(text(F::OrderId)), toGbk(receiptAmount())))) return false;
  change([](DeskOrder& o) {
    o.setCode(StatusKind::Shipping, kSignedFor);
    o.setCode(StatusKind::Pay, kPaid);
  });
  buttons_.receiptShown = false;
  return true;
}

bool OrderDetail::requestHistory() { return send(proto::msg::buildOrderHistory(toGbk(text(F::OrderId)))); }

bool OrderDetail::addNote(const QString& note) {
  if (note.trimmed().isEmpty()) return false;
  return send(proto::msg::buildOrderNote(toGbk(text(F::OrderId)), toGbk(note.trimmed())));
}

namespace {

bool isConfirmed(int orderStatus) { return orderStatus == kOrderConfirmed || orderStatus == kOrderSplit; }

// What a change did, from the order before and after it; a change that
// shows no difference (made twice) is named by the state it left.
QString changeDone(const DeskOrder& before, const DeskOrder& after) {
  const int shipping = after.code(StatusKind::Shipping);
  const QString shipped = QStringLiteral("已发货 ") + after.text(F::InvoiceName) + u' ' + after.text(F::InvoiceNo);
  const bool shippedNow = shipping == kShipped && (before.code(StatusKind::Shipping) != kShipped ||
                                                   before.text(F::InvoiceName) != after.text(F::InvoiceName) ||
                                                   before.text(F::InvoiceNo) != after.text(F::InvoiceNo));
  const bool confirmedNow = isConfirmed(after.code(StatusKind::Order)) && !isConfirmed(before.code(StatusKind::Order));
  // What the buyer or the back office did (a change no desk made).
  switch (after.code(StatusKind::Order)) {
    case kOrderCancelled: return QStringLiteral("已取消");
    case kOrderInvalid: return QStringLiteral("已设为无效");
    case kOrderReturned: return QStringLiteral("已退货");
    default: break;
  }
  if (shipping == kSignedFor) return QStringLiteral("已签收");
  if (after.code(StatusKind::Pay) == kPaid && before.code(StatusKind::Pay) != kPaid) return QStringLiteral("已付款");
  if (shippedNow || (shipping == kShipped && !confirmedNow)) return shipped;
  if (isConfirmed(after.code(StatusKind::Order))) return QStringLiteral("已确认");
  return {};
}

}  // namespace

QString OrderDetail::takeChange(const QString& user, const DeskOrder& changed) {
  const DeskOrder before = order_;
  takeStateOf(changed, order_);
  buttons_ = detailButtonStates(order_.code(StatusKind::Order), order_.code(StatusKind::Shipping));
  return user + u' ' + changeDone(before, order_);
}

void OrderDetail::undo(const SentChanges::Change& change) {
  undoChange(change, order_);
  buttons_ = detailButtonStates(order_.code(StatusKind::Order), order_.code(StatusKind::Shipping));
}

WaybillOrder OrderDetail::waybillOrder() const { return waybillOrderOf(order_); }

DeliveryNote OrderDetail::deliveryNote() const { return deliveryNoteOf(order_, goods_); }

}  // namespace desk
