#pragma once
// 批量确认: the selected orders still 未确认 confirmed, one "qrorder|" each,
// each row showing the code the hub writes (5) as the detail window's does;
// the others are named with why they were left alone.
#include <QString>
#include <vector>

#include "desk/core/desk_services.h"
#include "desk/orderlist/order_store.h"

namespace desk {

class SentChanges;

struct BatchResult {
  QString orderNumber;
  QString outcome;  // "已确认", or why not
};

// In `keys`' order; orders the store no longer holds are left out. A send
// the link refuses stops nothing: each order says how it went.
std::vector<BatchResult> confirmOrders(OrderStore& store, const std::vector<OrderKey>& keys, HubChannel& channel,
                                       SentChanges* sent);

}  // namespace desk
