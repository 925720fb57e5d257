#pragma once
// Shipping an order from anywhere in the desk (the detail window, labels,
// the scan window, the courier's sheet): whether it may be shipped, the
// "fhorder|" message, and what the store's order records once the link
// took it.
#include <QString>
#include <optional>
#include <string_view>

#include "desk/orderlist/desk_order.h"
#include "desk/core/desk_services.h"
#include "desk/orderlist/order_store.h"

namespace desk {

// Why an order is not shipped now, in the clerk's words; none when it may
// be: cancelled, invalid or returned orders, and orders shipped or signed
// for already (with their courier and number).
std::optional<QString> shipBlocker(const DeskOrder& order);
// Why an order goes nowhere any more (cancelled, invalid, returned, signed
// for); none for orders still to ship or shipped (their waybill may still
// be printed).
std::optional<QString> goesNowhere(const DeskOrder& order);
// The order's courier: the one it was shipped with, else its shipping
// method where that names a courier of ours; empty when neither.
QString courierOfOrder(const DeskOrder& order);

// Shipped already with exactly this courier and number: doing it again
// changes nothing.
bool shippedAs(const DeskOrder& order, const QString& courier, const QString& number);

// The order records its shipment (courier and number as sent, GBK).
void recordShipment(DeskOrder& order, std::string_view gbkCourier, std::string_view gbkNumber);

// Sends "fhorder|" for the store's order of `key` (a "|" or line break in
// courier or number replaced as in every row) and records it in the store
// when the link took it; false when the link refused it or the store no
// longer holds the order.
bool shipOrder(OrderStore& store, OrderKey key, HubChannel& channel, const QString& courier, const QString& number);

// The store's order with this order number (order_sn), the newest row when
// a list row and a new order's row are both one.
std::optional<OrderKey> orderBySn(const OrderStore& store, const QString& orderSn);

}  // namespace desk
