#pragma once
// What the dispatcher has done to the windows. Every call is made on the
// GUI thread (through GuiExecutor) while the delivery thread waits.
#include <QString>
#include <QStringList>
#include <array>
#include <string>
#include <vector>

#include "desk/core/chat_line.h"
#include "desk/core/order_list_model.h"

namespace desk {

// One new order for the pop-up (4 columns) and the main list (23).
struct NewOrderRows {
  std::array<QString, 4> popup;
  OrderListRow list;
};

class DeskActions {
 public:
  virtual ~DeskActions() = default;
  // "loginok|": stop 时钟1, close "服务器不在线", online look, close the
  // login window if open.
  virtual void loginSucceeded() = 0;
  // "msg|": the box, then the login window's OK button enabled again.
  virtual void showHubMessage(const QString& text) = 0;
  virtual void ensureNewOrderPopup() = 0;
  virtual void addNewOrder(const NewOrderRows& rows) = 0;
  virtual void replaceOrderList(std::vector<OrderListRow>& rows) = 0;
  // "orderinfo|": true when an open detail window took the reply.
  virtual bool goodsReplyArrived(const std::string& gbkMessage) = 0;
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
