#pragma once
// What the dispatcher has done to the windows. Every call is made on the
// GUI thread (through GuiExecutor) while the delivery thread waits.
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "desk/core/chat_line.h"
#include "desk/core/desk_services.h"
#include "desk/orderlist/desk_order.h"

namespace desk {

class DeskActions {
 public:
  virtual ~DeskActions() = default;
  // "loginok|": stop 时钟1, close "服务器不在线", online look, close the
  // login window if open.
  virtual void loginSucceeded() = 0;
  // "msg|": the box, then the login window's OK button enabled again.
  virtual void showHubMessage(const QString& text) = 0;
  virtual void ensureNewOrderPopup() = 0;
  // A new order for the pop-up and the main list.
  virtual void addNewOrder(const DeskOrder& order) = 0;
  // "orderchanged|": `user` changed the order, which now reads `order`.
  virtual void applyOrderChange(const QString& user, const DeskOrder& order) = 0;
  // The hub's "msg|" about this desk's oldest order change waiting: kept
  // for later (`lost` false) or lost; shown as a box besides.
  virtual void orderChangeUnwritten(bool lost) { (void)lost; }
  // "msg|该账号已在另一台电脑登录": the hub closes this desk next; it stays
  // offline, saying why, until the agent presses 上线.
  virtual void loggedInElsewhere(const QString& reason) { (void)reason; }
  // "orderhistory|": the file fetched.
  virtual void showOrderHistory(const proto::msg::OrderHistoryFile& history) { (void)history; }
  // The store's orders replaced; `orders` may be taken.
  virtual void replaceOrderList(std::vector<DeskOrder>& orders) = 0;
  // An order-list answer has been taken in whole: `orders` rows.
  virtual void orderListDone(std::size_t orders) { (void)orders; }
  // "orderinfo|": see OrderDetailHost.
  virtual std::optional<DetailWindowId> goodsReplyWanted() = 0;
  virtual void showGoods(DetailWindowId window, std::vector<GoodsListRow>& rows) = 0;
  virtual void appendChat(const std::vector<ChatSegment>& segments) = 0;
  // The main window in the tray (or minimised by its close box without a
  // tray) and no message pop-up open: open one with `text`.
  virtual void raiseMessagePopupIfHidden(const QString& text) = 0;
  virtual void scrollChatByPage() = 0;
  virtual void setRoster(const QStringList& names) = 0;
  virtual void showOnline() = 0;
  // Offline look and 时钟1 at 10 s.
  virtual void connectionLost() = 0;
};

}  // namespace desk
