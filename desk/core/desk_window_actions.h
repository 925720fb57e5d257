#pragma once
// The dispatcher's actions carried out on the real windows.
#include <QPointer>

#include "desk/core/desk_actions.h"
#include "desk/core/desk_main_window.h"
#include "desk/core/desk_session.h"
#include "desk/core/login_window.h"
#include "desk/core/popups.h"
#include "desk/orderlist/order_store.h"

namespace desk {

class DeskWindowActions final : public DeskActions {
 public:
  DeskWindowActions(DeskMainWindow& main, DeskSession& session, OrderStore& orders, MessageBoxes& boxes,
                    OrderDetailHost* detail);
  ~DeskWindowActions() override;  // closes the pop-ups still open

  void setLoginWindow(LoginWindow* login) { login_ = login; }
  NewOrderPopup* newOrderPopup() const { return newOrder_; }
  MessagePopup* messagePopup() const { return message_; }

  void loginSucceeded() override;
  void showHubMessage(const QString& text) override;
  void ensureNewOrderPopup() override;
  void addNewOrder(const DeskOrder& order) override;
  void applyOrderChange(const QString& user, const DeskOrder& order) override;
  void orderChangeUnwritten(bool lost) override;
  void loggedInElsewhere(const QString& reason) override;
  void showOrderHistory(const proto::msg::OrderHistoryFile& history) override;
  void replaceOrderList(std::vector<DeskOrder>& orders) override;
  void orderListDone(std::size_t orders) override;
  std::optional<DetailWindowId> goodsReplyWanted() override;
  void showGoods(DetailWindowId window, std::vector<GoodsListRow>& rows) override;
  void appendChat(const std::vector<ChatSegment>& segments) override;
  void raiseMessagePopupIfHidden(const QString& text) override;
  void scrollChatByPage() override;
  void setRoster(const QStringList& names) override;
  void showOnline() override;
  void connectionLost() override;

 private:
  DeskMainWindow& main_;
  DeskSession& session_;
  OrderStore& orders_;
  MessageBoxes& boxes_;
  OrderDetailHost* detail_;
  QPointer<LoginWindow> login_;
  QPointer<NewOrderPopup> newOrder_;
  QPointer<MessagePopup> message_;
};

}  // namespace desk
