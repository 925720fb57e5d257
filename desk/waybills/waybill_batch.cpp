#include "desk/waybills/waybill_batch.h"

namespace desk {

BatchSelection selectPrintable(const std::vector<BatchWaybillOrder>& orders) {
  BatchSelection selection;
  for (const BatchWaybillOrder& o : orders) {
    if (!o.notToShip.isEmpty())
      selection.done << o.orderNumber + QStringLiteral("（") + o.notToShip + QStringLiteral("）");
    else if (o.order.consignee.trimmed().isEmpty() || o.order.address.trimmed().isEmpty())
      selection.leftOut << o.orderNumber;
    else
      selection.printable.push_back(o);
  }
  return selection;
}

QString doneMessage(const QStringList& orders) {
  return QStringLiteral("以下订单已签收或不发货，不打快递单：\n") + orders.join(u'\n');
}

std::vector<WaybillOrder> ordersOf(const std::vector<BatchWaybillOrder>& orders, const QString& courier,
                                   QStringList* others) {
  std::vector<WaybillOrder> of;
  for (const BatchWaybillOrder& o : orders) {
    if (o.courier == courier)
      of.push_back(o.order);
    else if (others)
      *others << o.orderNumber + QStringLiteral("（") +
                     (o.courier.isEmpty() ? QStringLiteral("快递公司不明") : o.courier) + QStringLiteral("）");
  }
  return of;
}

QString leftOutMessage(const QStringList& orderNumbers) {
  return QStringLiteral("以下订单没有收件人或收货地址，不打快递单：\n") + orderNumbers.join(u'\n');
}

std::vector<FieldValues> batchPages(Courier courier, const std::vector<WaybillOrder>& orders,
                                    const SenderProfile& sender, const QDate& today) {
  const FormDesign& design = formDesign(courier);
  std::vector<FieldValues> pages;
  pages.reserve(orders.size());
  for (const WaybillOrder& order : orders) pages.push_back(firstFieldValues(design, {order, sender, today, {}}));
  return pages;
}

}  // namespace desk
