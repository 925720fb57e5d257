#include "desk/orders/order_shipment.h"

#include "desk/core/gbk.h"
#include "desk/orderlist/order_status.h"
#include "desk/orders/courier_guess.h"
#include "protocol/messages.h"
#include "protocol/order_rows.h"

namespace desk {

using F = proto::OrderField;

std::optional<QString> shipBlocker(const DeskOrder& order) {
  switch (order.code(StatusKind::Order)) {
    case kOrderCancelled: return QStringLiteral("订单已取消");
    case kOrderInvalid: return QStringLiteral("订单无效");
    case kOrderReturned: return QStringLiteral("订单已退货");
    default: break;
  }
  const int shipping = order.code(StatusKind::Shipping);
  if (shipping == kSignedFor) return QStringLiteral("订单已签收");
  if (shipping == kShipped || shipping == kShipping) {
    const QString courier = order.text(F::InvoiceName), number = order.text(F::InvoiceNo);
    return number.isEmpty() ? QStringLiteral("订单已发货") : QStringLiteral("已发货：%1 %2").arg(courier, number);
  }
  return std::nullopt;
}

std::optional<QString> goesNowhere(const DeskOrder& order) {
  const int shipping = order.code(StatusKind::Shipping);
  if (shipping == kShipped || shipping == kShipping) return std::nullopt;
  return shipBlocker(order);
}

QString courierOfOrder(const DeskOrder& order) {
  const QString shipped = knownCourierName(order.text(F::InvoiceName));
  return shipped.isEmpty() ? knownCourierName(order.text(F::ShippingName)) : shipped;
}

bool shippedAs(const DeskOrder& order, const QString& courier, const QString& number) {
  const int shipping = order.code(StatusKind::Shipping);
  return (shipping == kShipped || shipping == kShipping) && order.text(F::InvoiceName) == courier &&
         order.text(F::InvoiceNo) == number;
}

void recordShipment(DeskOrder& order, std::string_view gbkCourier, std::string_view gbkNumber) {
  order.setCode(StatusKind::Shipping, kShipped);
  order.setText(F::InvoiceName, gbkCourier);
  order.setText(F::InvoiceNo, gbkNumber);
}

bool shipOrder(OrderStore& store, OrderKey key, HubChannel& channel, const QString& courier, const QString& number) {
  const std::optional<DeskOrder> order = store.find(key);
  if (!order) return false;
  const std::string gbkCourier = proto::sanitizeField(toGbk(courier));
  const std::string gbkNumber = proto::sanitizeField(toGbk(number));
  if (!channel.sendToHub(proto::msg::buildShip(toGbk(order->text(F::OrderId)), gbkCourier, gbkNumber))) return false;
  store.update(key, [&](DeskOrder& o) { recordShipment(o, gbkCourier, gbkNumber); });
  return true;
}

std::optional<OrderKey> orderBySn(const OrderStore& store, const QString& orderSn) {
  const std::string gbk = toGbk(orderSn.trimmed());
  if (gbk.empty()) return std::nullopt;
  for (int row = store.size() - 1; row >= 0; --row)
    if (store.at(row).gbk(F::OrderSn) == gbk) return store.keyAt(row);
  return std::nullopt;
}

}  // namespace desk
