#pragma once
// The computed amounts of an order and its goods lines, from their texts.
// Texts are read from their leading numeric part (not a number: 0) and
// written as "%.13g".
#include <QString>

namespace desk {

QString amountText(double value);
double amountOf(const QString& text);

// 总金额: shipping fee + payment fee + goods amount.
QString orderTotalText(const QString& shippingFee, const QString& paymentFee, const QString& goodsAmount);

// 实收: what the shop actually receives, (total - bonus) - points amount;
// both the bonus and the points were paid by the shop, not the buyer.
QString amountReceivedText(const QString& total, const QString& bonus, const QString& pointsAmount);

// 小计 of a goods line: price paid x quantity.
QString subtotalText(const QString& price, const QString& quantity);

}  // namespace desk
