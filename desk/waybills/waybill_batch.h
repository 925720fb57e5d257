#pragma once
// Waybills for many orders in one print job: one page per order, each the
// page its single form would print as it opens.
#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

#include "desk/waybills/waybill_first_values.h"

namespace desk {

struct BatchWaybillOrder {
  QString orderNumber;  // order_sn, to name an order left out
  WaybillOrder order;
  QString courier;      // the order's courier as the list spells it; empty: none known
  QString notToShip;    // why it goes nowhere (signed for, cancelled); empty: it may
};

struct BatchSelection {
  std::vector<BatchWaybillOrder> printable;  // in the given order
  QStringList leftOut;                       // order numbers without consignee or address
  QStringList done;                          // "number（why）" of orders not to ship
};

// An order needs a consignee and an address (other than blanks) to be
// sent, and must not be signed for or cancelled.
BatchSelection selectPrintable(const std::vector<BatchWaybillOrder>& orders);

// "以下订单已签收或不发货，不打快递单：" and "number（why）", one a line.
QString doneMessage(const QStringList& orders);

// Of `orders`, those of `courier`, and "number（courier）" of the rest.
std::vector<WaybillOrder> ordersOf(const std::vector<BatchWaybillOrder>& orders, const QString& courier,
                                   QStringList* others);

// "以下订单没有收件人或收货地址，不打快递单：" and the numbers, one a line.
QString leftOutMessage(const QStringList& orderNumbers);

// The pages of `courier` for the orders, in order.
std::vector<FieldValues> batchPages(Courier courier, const std::vector<WaybillOrder>& orders,
                                    const SenderProfile& sender, const QDate& today);

}  // namespace desk
