#include "desk/orders/order_detail_launcher.h"

#include "desk/orders/courier_list.h"

namespace desk {

OrderDetailLauncher::OrderDetailLauncher(OrderDetailSetup setup)
    : courierListPath_(setup.courierListPath.isEmpty() ? courierListPath() : setup.courierListPath),
      actions_(setup.actions ? *setup.actions
                             : DetailActions::standard(setup.config ? *setup.config
                                                                    : DeskConfig::forFile(DeskConfig::defaultFile()))) {
}

void OrderDetailLauncher::attach(const OrderDetailServices& services) { services_.emplace(services); }

void OrderDetailLauncher::openDetail(OrderKey key) {
  if (!services_ || open_) return;
  OrderDetailWindow window(
      OrderDetailParts{services_->store, key, services_->channel, services_->boxes, courierListPath_, actions_},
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
  if (open_) open_->detail().goodsReplyTaken();
}

std::optional<DetailWindowId> OrderDetailLauncher::goodsReplyWanted() {
  if (repliesOwedToClosed_ > 0) {
    --repliesOwedToClosed_;
    return std::nullopt;
  }
  if (!open_ || !open_->detail().awaitingGoods()) return std::nullopt;
  open_->detail().goodsReplyTaken();
  return openId_;
}

void OrderDetailLauncher::showGoods(DetailWindowId window, std::vector<GoodsListRow> rows) {
  // Closed while its goods were being fetched: nothing to show them in.
  if (open_ && window == openId_) open_->showGoods(std::move(rows));
}

}  // namespace desk
