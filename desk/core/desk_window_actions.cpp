#include "desk/core/desk_window_actions.h"

#include "desk/orderlist/order_list_columns.h"

namespace desk {

DeskWindowActions::DeskWindowActions(DeskMainWindow& main, DeskSession& session, OrderStore& orders,
                                     MessageBoxes& boxes, OrderDetailHost* detail)
    : main_(main), session_(session), orders_(orders), boxes_(boxes), detail_(detail) {}

DeskWindowActions::~DeskWindowActions() {
  delete newOrder_.data();
  delete message_.data();
}

void DeskWindowActions::loginSucceeded() {
  session_.loggedIn();
  boxes_.closeOfflineNotice();  // the hub is back: nothing left to say
  main_.setOnlineLook(true);
  if (login_ && login_->isVisible()) login_->accept();
}

void DeskWindowActions::showHubMessage(const QString& text) {
  boxes_.inform(login_ && login_->isVisible() ? static_cast<QWidget*>(login_.data()) : &main_, text);
  if (login_ && login_->isVisible()) login_->enableOk();
}

void DeskWindowActions::ensureNewOrderPopup() {
  if (newOrder_) return;
  newOrder_ = new NewOrderPopup;
  QObject::connect(newOrder_, &NewOrderPopup::mainWindowWanted, &main_, &DeskMainWindow::showFromTray);
  // Opened once the pop-up has closed and the main window is up.
  QObject::connect(newOrder_, &NewOrderPopup::orderClicked, &main_,
                   [main = &main_](OrderKey key) { main->showOrder(key); }, Qt::QueuedConnection);
  showAtBottomRight(newOrder_);
}

void DeskWindowActions::addNewOrder(const DeskOrder& order) {
  session_.newOrderMarks().mark(order);
  const OrderKey key = orders_.append(order);
  if (newOrder_) newOrder_->addOrder(popupColumns(order), key);
}

void DeskWindowActions::applyOrderChange(const QString& user, const DeskOrder& order) {
  for (const OrderKey key : orders_.keysOf(order.gbk(proto::OrderField::OrderId)))
    orders_.update(key, [&order](DeskOrder& held) { takeStateOf(order, held); });
  if (detail_) detail_->orderChanged(user, order);
}

void DeskWindowActions::orderChangeUnwritten(bool lost) {
  if (!detail_) return;
  if (lost)
    detail_->changeLost();
  else
    detail_->changeKept();
}

void DeskWindowActions::loggedInElsewhere(const QString& reason) {
  session_.putOutByLoginElsewhere();
  main_.setOfflineReason(reason);
}

void DeskWindowActions::showOrderHistory(const proto::msg::OrderHistoryFile& history) {
  if (detail_) detail_->showHistory(history);
}

void DeskWindowActions::replaceOrderList(std::vector<DeskOrder>& orders) {
  const OrderListRequest& request = session_.listRequest();
  std::erase_if(orders, [&request](const DeskOrder& order) { return !request.keeps(order); });
  orders_.replaceAll(std::move(orders));
}

void DeskWindowActions::orderListDone(std::size_t orders) { session_.listRequest().answered(orders); }

std::optional<DetailWindowId> DeskWindowActions::goodsReplyWanted() {
  return detail_ ? detail_->goodsReplyWanted() : std::nullopt;
}

void DeskWindowActions::showGoods(DetailWindowId window, std::vector<GoodsListRow>& rows) {
  if (detail_) detail_->showGoods(window, std::move(rows));
}

void DeskWindowActions::appendChat(const std::vector<ChatSegment>& segments) { main_.appendChat(segments); }

void DeskWindowActions::raiseMessagePopupIfHidden(const QString& text) {
  if (message_ || !main_.isHiddenForPopup()) return;
  message_ = new MessagePopup(text);
  QObject::connect(message_, &MessagePopup::mainWindowWanted, &main_, &DeskMainWindow::showFromTray);
  showAtBottomRight(message_);
}

void DeskWindowActions::scrollChatByPage() { main_.scrollChatByPage(); }

void DeskWindowActions::setRoster(const QStringList& names) { main_.setRoster(names); }

void DeskWindowActions::showOnline() { main_.setOnlineLook(true); }

void DeskWindowActions::connectionLost() {
  main_.setOnlineLook(false);
  session_.connectionLost();
  // Offline the desk knows nobody online; the roster comes again after the re-login.
  main_.setRoster({});
  // A login sent over the connection gets no answer now: 确定 again reopens it.
  if (login_ && login_->isVisible()) login_->enableOk();
  if (detail_) detail_->connectionLost();
}

}  // namespace desk
