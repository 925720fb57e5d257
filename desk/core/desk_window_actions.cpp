#include "desk/core/desk_window_actions.h"

namespace desk {

DeskWindowActions::DeskWindowActions(DeskMainWindow& main, MessageBoxes& boxes, OrderDetailHost* detail)
    : main_(main), boxes_(boxes), detail_(detail) {}

DeskWindowActions::~DeskWindowActions() {
  delete newOrder_.data();
  delete message_.data();
}

void DeskWindowActions::loginSucceeded() {
  main_.reconnectTimer().stop();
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
  showAtBottomRight(newOrder_);
}

void DeskWindowActions::addNewOrder(const NewOrderRows& rows) {
  if (newOrder_) newOrder_->addOrder(rows.popup);
  main_.orderModel().appendRow(rows.list);
}

void DeskWindowActions::replaceOrderList(std::vector<OrderListRow>& rows) {
  main_.orderModel().replaceRows(std::move(rows));
}

bool DeskWindowActions::goodsReplyArrived(const std::string& gbkMessage) {
  return detail_ && detail_->goodsReplyArrived(gbkMessage);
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
  main_.reconnectTimer().start(Relogin::kRetryMs);
  if (detail_) detail_->connectionLost();
}

}  // namespace desk
