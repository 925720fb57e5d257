#include "desk/orders/order_detail_launcher.h"

#include "desk/core/desk_config.h"
#include "desk/orders/courier_list.h"

namespace desk {

OrderDetailLauncher::OrderDetailLauncher(OrderDetailSetup setup)
    : courierListPath_(setup.courierListPath.isEmpty() ? courierListPath() : setup.courierListPath),
      actions_(setup.actions ? *setup.actions
                             : DetailActions::standard(setup.configIni.empty() ? DeskConfig::defaultFile()
                                                                               : setup.configIni)) {}

void OrderDetailLauncher::attach(const OrderDetailServices& services) { services_.emplace(services); }

void OrderDetailLauncher::openDetail(OrderRowRef& row) {
  if (!services_ || open_) return;
  OrderDetailWindow window(
      OrderDetailParts{row, services_->channel, services_->fetcher, services_->boxes, courierListPath_, actions_},
      services_->parent);
  open_ = &window;
  window.start();
  window.exec();
  open_ = nullptr;
  if (window.awaitingGoods()) ++repliesOwedToClosed_;
}

void OrderDetailLauncher::connectionLost() {
  repliesOwedToClosed_ = 0;
  if (open_) open_->forgetGoodsRequest();
}

bool OrderDetailLauncher::goodsReplyArrived(const std::string& gbkMessageText) {
  if (repliesOwedToClosed_ > 0) {
    --repliesOwedToClosed_;
    return false;
  }
  if (!open_ || !open_->awaitingGoods()) return false;
  open_->takeGoodsReply(gbkMessageText);
  return true;
}

}  // namespace desk
