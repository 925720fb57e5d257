#include "desk/orders/batch_confirm.h"

#include "desk/core/gbk.h"
#include "desk/core/message_boxes.h"
#include "desk/orders/sent_changes.h"
#include "protocol/messages.h"

namespace desk {

std::vector<BatchResult> confirmOrders(OrderStore& store, const std::vector<OrderKey>& keys, HubChannel& channel,
                                       SentChanges* sent) {
  using F = proto::OrderField;
  std::vector<BatchResult> results;
  for (OrderKey key : keys) {
    const std::optional<DeskOrder> order = store.find(key);
    if (!order) continue;
    BatchResult& result = results.emplace_back(BatchResult{order->text(F::OrderSn), {}});
    const int state = order->code(StatusKind::Order);
    if (state != kOrderUnconfirmed) {
      const QString word = statusWord(StatusKind::Order, state);
      result.outcome = QStringLiteral("未确认的订单才能确认（此单%1）").arg(word.isEmpty() ? QStringLiteral("状态不明") : word);
      continue;
    }
    if (!channel.sendToHub(proto::msg::buildConfirm(toGbk(order->text(F::OrderId))))) {
      result.outcome = kCommFailedText;
      continue;
    }
    // The hub marks a confirmed order as split (5), as it always did.
    DeskOrder after = *order;
    after.setCode(StatusKind::Order, kOrderSplit);
    store.update(key, [](DeskOrder& o) { o.setCode(StatusKind::Order, kOrderSplit); });
    if (sent) sent->sent(*order, after);
    result.outcome = QStringLiteral("已确认");
  }
  return results;
}

}  // namespace desk
