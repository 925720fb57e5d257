#pragma once
// The computed amounts of an order and its goods lines, from their texts.
// Texts are read from their leading numeric part (not a number: 0) and
// written as "%.13g".
#include <QString>

namespace desk {

QString amountText(double value);
double amountOf(const QString& text);

// An amount as a person reads it: two decimals ("248.60", "9030.00"),
// whatever the locale. Only for showing: what goes to the hub keeps
// amountText.
QString displayAmount(double value);
QString displayAmount(const QString& text);

// 总金额: shipping fee + payment fee + goods amount.
QString orderTotalText(const QString& shippingFee, const QString& paymentFee, const QString& goodsAmount);

// 实收: what the shop actually receives, (total - bonus) - points amount;
// both the bonus and the points were paid by the shop, not the buyer.
QString amountReceivedText(const QString& total, const QString& bonus, const QString& pointsAmount);

// The payment "货到付款": the courier collects the money, so 确认收货
// reports the total as received and a waybill asks for it; any other
// payment was made before shipping.
bool isCashOnDelivery(const QString& paymentMethod);

// 小计 of a goods line: price paid x quantity.
QString subtotalText(const QString& price, const QString& quantity);

}  // namespace desk
