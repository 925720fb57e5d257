#include "desk/orders/detail_button_states.h"

#include <array>

namespace desk {

namespace {

enum class Shipping { Shipped, SignedFor, Other };

struct StateRule {
  bool unconfirmed;
  Shipping shipping;
  DetailButtonStates buttons;
};

// An unshipped order can be shipped; a shipped one's ship button sends the
// shipment again ("修改"); a signed-for order takes no more shipping.
constexpr std::array<StateRule, 6> kRules{{
    {true, Shipping::Shipped, {true, true, false, true}},
    {true, Shipping::SignedFor, {true, false, false, false}},
    {true, Shipping::Other, {true, false, true, false}},
    {false, Shipping::Shipped, {false, true, true, true}},
    {false, Shipping::SignedFor, {false, false, false, false}},
    {false, Shipping::Other, {false, false, true, false}},
}};

Shipping shippingOf(const QString& text) {
  if (text == QStringLiteral("已发货")) return Shipping::Shipped;
  if (text == QStringLiteral("已签收")) return Shipping::SignedFor;
  return Shipping::Other;
}

}  // namespace

DetailButtonStates detailButtonStates(const QString& orderStatus, const QString& shippingStatus) {
  const bool unconfirmed = orderStatus == QStringLiteral("未确认");
  const Shipping shipping = shippingOf(shippingStatus);
  for (const StateRule& rule : kRules)
    if (rule.unconfirmed == unconfirmed && rule.shipping == shipping) return rule.buttons;
  return {};
}

}  // namespace desk
