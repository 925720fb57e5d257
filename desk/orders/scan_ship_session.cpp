#include "desk/orders/scan_ship_session.h"

#include "desk/orderlist/order_status.h"
#include "desk/orders/courier_guess.h"
#include "desk/orders/order_shipment.h"
#include "protocol/order_rows.h"

namespace desk {

using F = proto::OrderField;

ScanAnswer ScanShipSession::take(const QString& scanned) {
  const QString text = scanned.trimmed();
  if (text.isEmpty()) return {ScanAnswer::Problem, QStringLiteral("什么也没扫到")};
  // An order's barcode at any time starts over with that order.
  if (const std::optional<OrderKey> key = orderBySn(store_, text)) return takeOrder(*key, text);
  if (!order_)
    return {ScanAnswer::Problem, QStringLiteral("没有这个订单：%1（不在列表中，请先查询它的日期）").arg(text)};
  return takeNumber(text);
}

ScanAnswer ScanShipSession::takeOrder(OrderKey key, const QString& sn) {
  order_.reset();
  const DeskOrder order = *store_.find(key);
  const int shipping = order.code(StatusKind::Shipping);
  const bool shipped = shipping == kShipped || shipping == kShipping;
  if (std::optional<QString> blocker = shipBlocker(order); blocker && !shipped)
    return {ScanAnswer::Problem, QStringLiteral("订单 %1 不能发货：%2").arg(sn, *blocker)};
  order_ = key;
  orderSn_ = sn;
  return {ScanAnswer::WantNumber, QStringLiteral("订单 %1（%2），请扫描快递单号").arg(sn, order.text(F::Consignee))};
}

ScanAnswer ScanShipSession::takeNumber(const QString& number) {
  const std::optional<DeskOrder> order = store_.find(*order_);
  if (!order) {
    order_.reset();
    return {ScanAnswer::Problem, QStringLiteral("订单 %1 已不在列表中").arg(orderSn_)};
  }
  const QString courier = courier_.isEmpty() ? courierOfNumber(number) : courier_;
  if (courier.isEmpty())
    return {ScanAnswer::Problem, QStringLiteral("认不出单号 %1 的快递公司，请先选定快递公司").arg(number)};
  const int shipping = order->code(StatusKind::Shipping);
  if (shipping == kShipped || shipping == kShipping) {
    order_.reset();
    if (shippedAs(*order, courier, number))
      return {ScanAnswer::Problem, QStringLiteral("订单 %1 已用这个单号发过货").arg(orderSn_)};
    return {ScanAnswer::Problem, QStringLiteral("订单 %1 已用另一单号发货：%2 %3")
                                     .arg(orderSn_, order->text(F::InvoiceName), order->text(F::InvoiceNo))};
  }
  if (!shipOrder(store_, *order_, channel_, courier, number)) return {ScanAnswer::Problem, QStringLiteral("通讯失败，请再扫一次单号")};
  order_.reset();
  shipped_.push_back({orderSn_, courier, number});
  return {ScanAnswer::Shipped, QStringLiteral("已发货：%1 %2 %3").arg(orderSn_, courier, number)};
}

}  // namespace desk
