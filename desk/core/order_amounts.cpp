#include "desk/core/order_amounts.h"

#include "desk/core/gbk.h"
#include "protocol/gbk_text.h"

namespace desk {

QString amountText(double value) { return QString::fromStdString(proto::formatAmount(value)); }

double amountOf(const QString& text) { return proto::parseAmount(toGbk(text)); }

QString orderTotalText(const QString& shippingFee, const QString& paymentFee, const QString& goodsAmount) {
  return amountText(amountOf(shippingFee) + amountOf(paymentFee) + amountOf(goodsAmount));
}

QString amountReceivedText(const QString& total, const QString& bonus, const QString& pointsAmount) {
  return amountText((amountOf(total) - amountOf(bonus)) - amountOf(pointsAmount));
}

QString subtotalText(const QString& price, const QString& quantity) {
  return amountText(amountOf(price) * amountOf(quantity));
}

}  // namespace desk
