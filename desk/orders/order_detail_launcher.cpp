#include "desk/orders/order_detail_launcher.h"

#include "desk/core/gbk.h"
#include "desk/orders/courier_list.h"
#include "protocol/messages.h"

namespace desk {

namespace {

// Ids of batch replies; the windows count up from 1.
constexpr DetailWindowId kBatchReply = DetailWindowId{1} << 63;

}  // namespace

OrderDetailLauncher::OrderDetailLauncher(OrderDetailSetup setup)
    : courierListPath_(setup.courierListPath.isEmpty() ? courierListPath() : setup.courierListPath),
      actions_(setup.actions ? *setup.actions
                             : DetailActions::standard(setup.config ? *setup.config
                                                                    : DeskConfig::forFile(DeskConfig::defaultFile()),
                                                       setup.marks)) {
}

void OrderDetailLauncher::attach(const OrderDetailServices& services) { services_.emplace(services); }

void OrderDetailLauncher::openDetail(OrderKey key) {
  if (!services_ || open_) return;
  OrderDetailWindow window(
      OrderDetailParts{services_->store, key, services_->channel, services_->boxes, courierListPath_, actions_,
                       services_->announce, &sent_, services_->agent ? services_->agent() : QString()},
      services_->parent);
  open_ = &window;
  ++openId_;
  window.start();
  window.exec();
  open_ = nullptr;
  if (window.detail().awaitingGoods()) ++repliesOwedToClosed_;
}

void OrderDetailLauncher::connectionLost() {
  repliesOwedToClosed_ = 0;
  sent_.clear();
  if (open_) open_->detail().goodsReplyTaken();
  std::deque<Arrived> waiting = std::move(batchWaiting_);
  std::map<DetailWindowId, Arrived> fetching = std::move(batchFetching_);
  batchWaiting_.clear();
  batchFetching_.clear();
  for (Arrived& arrived : waiting) arrived(std::nullopt);
  for (auto& [id, arrived] : fetching) arrived(std::nullopt);
}

bool OrderDetailLauncher::requestGoods(const QString& orderId, Arrived arrived) {
  if (!services_ || !services_->channel.sendToHub(proto::msg::buildOrderInfo(toGbk(orderId)))) return false;
  batchWaiting_.push_back(std::move(arrived));
  return true;
}

void OrderDetailLauncher::orderChanged(const QString& user, const DeskOrder& order) {
  // Another agent's change of the order answers none of this desk's.
  if (!services_ || !services_->agent || services_->agent() == user)
    sent_.written(order.gbk(proto::OrderField::OrderId));
  if (open_ && open_->detail().order().gbk(proto::OrderField::OrderId) == order.gbk(proto::OrderField::OrderId))
    open_->showChange(user, order);
}

void OrderDetailLauncher::showHistory(const proto::msg::OrderHistoryFile& history) {
  if (open_ && open_->detail().order().gbk(proto::OrderField::OrderId) == history.orderId) open_->showHistory(history);
}

void OrderDetailLauncher::changeKept() { sent_.kept(); }

void OrderDetailLauncher::changeLost() {
  const std::optional<SentChanges::Change> change = sent_.lost();
  if (!change || !services_) return;
  const std::string_view id = change->before.gbk(proto::OrderField::OrderId);
  for (const OrderKey key : services_->store.keysOf(id))
    services_->store.update(key, [&](DeskOrder& held) { undoChange(*change, held); });
  if (open_ && open_->detail().order().gbk(proto::OrderField::OrderId) == id) open_->showUndone(*change);
}

std::optional<DetailWindowId> OrderDetailLauncher::goodsReplyWanted() {
  if (repliesOwedToClosed_ > 0) {
    --repliesOwedToClosed_;
    return std::nullopt;
  }
  if (!batchWaiting_.empty()) {
    const DetailWindowId id = kBatchReply | ++batchReplies_;
    batchFetching_.emplace(id, std::move(batchWaiting_.front()));
    batchWaiting_.pop_front();
    return id;
  }
  if (!open_ || !open_->detail().awaitingGoods()) return std::nullopt;
  open_->detail().goodsReplyTaken();
  return openId_;
}

void OrderDetailLauncher::showGoods(DetailWindowId window, std::vector<GoodsListRow> rows) {
  if (const auto batch = batchFetching_.find(window); batch != batchFetching_.end()) {
    const Arrived arrived = std::move(batch->second);
    batchFetching_.erase(batch);
    return arrived(std::move(rows));
  }
  // Closed while its goods were being fetched: nothing to show them in.
  if (open_ && window == openId_) open_->showGoods(std::move(rows));
}

}  // namespace desk
