#include "desk/orders/order_documents.h"

#include "desk/orderlist/order_amounts.h"
#include "desk/orderlist/order_list_columns.h"

namespace desk {

using F = proto::OrderField;

QString orderTotalText(const DeskOrder& order) {
  return orderTotalText(order.text(F::ShippingFee), order.text(F::PayFee), order.text(F::GoodsAmount));
}

WaybillOrder waybillOrderOf(const DeskOrder& o) {
  return WaybillOrder{o.text(F::Consignee), o.text(F::UserName),  fullAddress(o),       o.text(F::Mobile),
                      o.text(F::Tel),       o.text(F::Provinces), o.text(F::Zipcode),   orderTotalText(o),
                      o.text(F::PayName),   o.text(F::OrderSn)};
}

std::vector<DeliveryNoteLine> deliveryNoteLines(const std::vector<GoodsListRow>& rows) {
  std::vector<DeliveryNoteLine> lines;
  lines.reserve(rows.size());
  for (const GoodsListRow& row : rows)
    lines.push_back(DeliveryNoteLine{row[kGoodsNumberColumn], row[kGoodsNameColumn], row[kQuantityColumn],
                                     row[kMarketPriceColumn], row[kPriceColumn], row[kSubtotalColumn]});
  return lines;
}

DeliveryNote deliveryNoteOf(const DeskOrder& o, const std::vector<GoodsListRow>& goods) {
  DeliveryNote note;
  note.orderNumber = o.text(F::OrderSn);
  note.orderTime = orderTimeText(o);
  note.goods = deliveryNoteLines(goods);
  note.bonus = o.text(F::Bonus);
  note.pointsAmount = o.text(F::IntegralMoney);
  note.consignee = o.text(F::Consignee);
  note.province = o.text(F::Provinces);
  note.address = fullAddress(o);
  note.phone = o.text(F::Tel);
  note.mobile = o.text(F::Mobile);
  note.shippingFee = o.text(F::ShippingFee);
  note.total = orderTotalText(o);
  note.amountToCollect = isCashOnDelivery(o.text(F::PayName)) ? note.total : QStringLiteral("0");
  note.paymentMethod = o.text(F::PayName);
  // The stand-ins of an order not shipped ("未发货", "无") are no courier.
  const int shipping = o.code(StatusKind::Shipping);
  if (shipping == kShipped || shipping == kSignedFor) {
    note.courier = o.text(F::InvoiceName);
    note.trackingNumber = o.text(F::InvoiceNo);
  }
  return note;
}

}  // namespace desk
