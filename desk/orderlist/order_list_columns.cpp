#include "desk/orderlist/order_list_columns.h"

#include <charconv>
#include <cstdint>

#include "desk/orderlist/order_amounts.h"
#include "protocol/time_encoding.h"

namespace desk {

using F = proto::OrderField;
using S = ColumnShows;

const std::array<OrderListColumn, kOrderListColumns> kOrderListColumnTable = {{
    {u"订单日期", 110, S::OrderTime, F::AddTime},
    {u"订单编号", 90, S::Field, F::OrderSn},
    {u"用户名", 80, S::Field, F::UserName},
    {u"收货人", 60, S::Field, F::Consignee},
    {u"电话号码", 80, S::Field, F::Tel},
    {u"手机号码", 80, S::Field, F::Mobile},
    {u"总金额", 60, S::Amount, F::GoodsAmount},
    {u"应收", 0, S::AmountDue, F::GoodsAmount},
    {u"配送方式", 60, S::Field, F::ShippingName},
    {u"支付方式", 60, S::Field, F::PayName},
    {u"付款状态", 60, S::PayWord, F::PayStatus},
    {u"订单状态", 60, S::OrderWord, F::OrderStatus},
    {u"发货状态", 60, S::ShippingWord, F::ShippingStatus},
    {u"省份", 0, S::Field, F::Provinces},
    {u"地址", 0, S::FullAddress, F::Address},
    {u"快递费", 0, S::Amount, F::ShippingFee},
    {u"支付费", 0, S::Amount, F::PayFee},
    {u"id", 0, S::Field, F::OrderId},
    {u"快递公司", 0, S::Field, F::InvoiceName},
    {u"快递单号", 0, S::Field, F::InvoiceNo},
    {u"邮编", 0, S::Field, F::Zipcode},
    {u"红包", 0, S::Amount, F::Bonus},
    {u"积分", 0, S::Amount, F::IntegralMoney},
}};

QString orderColumnText(const DeskOrder& order, int column) {
  if (column < 0 || column >= static_cast<int>(kOrderListColumns)) return {};
  const OrderListColumn& c = kOrderListColumnTable[static_cast<std::size_t>(column)];
  switch (c.shows) {
    case S::Field: return order.text(c.field);
    case S::Amount: return displayAmount(order.text(c.field));
    case S::OrderTime: return orderTimeText(order);
    case S::AmountDue:
      return displayAmount(amountOf(order.text(F::GoodsAmount)) - amountOf(order.text(F::MoneyPaid)));
    case S::PayWord: return statusWord(StatusKind::Pay, order.code(StatusKind::Pay));
    case S::OrderWord: return statusWord(StatusKind::Order, order.code(StatusKind::Order));
    case S::ShippingWord: return statusWord(StatusKind::Shipping, order.code(StatusKind::Shipping));
    case S::FullAddress: return fullAddress(order);
  }
  return {};
}

QString orderTimeText(std::string_view addTime, std::size_t length) {
  std::int64_t count = 0;
  auto [end, ec] = std::from_chars(addTime.data(), addTime.data() + addTime.size(), count);
  if (ec != std::errc() || end != addTime.data() + addTime.size()) count = 0;
  std::string text = proto::formatStamp(proto::timeFromCount(count));
  if (text.size() > length) text.resize(length);
  return QString::fromStdString(text);
}

QString orderTimeText(const DeskOrder& order) {
  // A live new order too: the agent needs its time as much as a listed one's.
  return orderTimeText(order.text(F::AddTime).toStdString(), 16);
}

QString fullAddress(const DeskOrder& order) {
  return order.text(F::Cities) + order.text(F::Districts) + order.text(F::Address);
}

std::array<QString, 4> popupColumns(const DeskOrder& order) {
  return {orderTimeText(order), order.text(F::OrderSn), order.text(F::PayName),
          statusWord(StatusKind::Pay, order.code(StatusKind::Pay))};
}

}  // namespace desk
