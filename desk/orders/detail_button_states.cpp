#include "desk/orders/detail_button_states.h"

#include <array>

#include "desk/orderlist/order_status.h"

namespace desk {

namespace {

constexpr int kAnyCode = -2;

struct StateRule {
  int orderStatus;     // or kAnyCode
  int shippingStatus;  // or kAnyCode
  DetailButtonStates buttons;
};

// The first rule that fits. An unconfirmed order can be confirmed; an
// unshipped order can be shipped; a shipped one's ship button sends the
// shipment again ("修改"); a signed-for order takes no more shipping;
// a cancelled, invalid or returned one takes nothing (the hub refuses its
// shipment).
constexpr std::array<StateRule, 9> kRules{{
    {kOrderCancelled, kAnyCode, {false, false, false, false}},
    {kOrderInvalid, kAnyCode, {false, false, false, false}},
    {kOrderReturned, kAnyCode, {false, false, false, false}},
    {kOrderUnconfirmed, kShipped, {true, true, false, true}},
    {kOrderUnconfirmed, kSignedFor, {true, false, false, false}},
    {kOrderUnconfirmed, kAnyCode, {true, false, true, false}},
    {kAnyCode, kShipped, {false, true, true, true}},
    {kAnyCode, kSignedFor, {false, false, false, false}},
    {kAnyCode, kAnyCode, {false, false, true, false}},
}};

bool fits(int rule, int code) { return rule == kAnyCode || rule == code; }

}  // namespace

DetailButtonStates detailButtonStates(int orderStatus, int shippingStatus) {
  for (const StateRule& rule : kRules)
    if (fits(rule.orderStatus, orderStatus) && fits(rule.shippingStatus, shippingStatus)) return rule.buttons;
  return {};
}

}  // namespace desk
