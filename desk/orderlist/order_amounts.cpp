#include "desk/orderlist/order_amounts.h"

#include "protocol/gbk_text.h"

namespace desk {

QString amountText(double value) { return QString::fromStdString(proto::formatAmount(value)); }

double amountOf(const QString& text) {
  // An amount is ASCII: every other character (and so every GBK byte it
  // would become) only ends the number, so Latin-1 reads it alike without
  // opening a converter for every painted cell.
  const QByteArray latin = text.toLatin1();
  return proto::parseAmount(std::string_view(latin.constData(), static_cast<std::size_t>(latin.size())));
}

QString displayAmount(double value) {
  if (value == 0) value = 0;  // no "-0.00"
  return QString::number(value, 'f', 2);
}

QString displayAmount(const QString& text) { return displayAmount(amountOf(text)); }

QString orderTotalText(const QString& shippingFee, const QString& paymentFee, const QString& goodsAmount) {
  return amountText(amountOf(shippingFee) + amountOf(paymentFee) + amountOf(goodsAmount));
}

QString amountReceivedText(const QString& total, const QString& bonus, const QString& pointsAmount) {
  return amountText((amountOf(total) - amountOf(bonus)) - amountOf(pointsAmount));
}

QString subtotalText(const QString& price, const QString& quantity) {
  return amountText(amountOf(price) * amountOf(quantity));
}

bool isCashOnDelivery(const QString& paymentMethod) { return paymentMethod == QStringLiteral("货到付款"); }

}  // namespace desk
