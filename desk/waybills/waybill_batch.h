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
};

struct BatchSelection {
  std::vector<WaybillOrder> printable;  // in the given order
  QStringList leftOut;                  // order numbers without consignee or address
};

// An order needs a consignee and an address (other than blanks) to be sent.
BatchSelection selectPrintable(const std::vector<BatchWaybillOrder>& orders);

// "以下订单没有收件人或收货地址，不打快递单：" and the numbers, one a line.
QString leftOutMessage(const QStringList& orderNumbers);

// The pages of `courier` for the orders, in order.
std::vector<FieldValues> batchPages(Courier courier, const std::vector<WaybillOrder>& orders,
                                    const SenderProfile& sender, const QDate& today);

}  // namespace desk
