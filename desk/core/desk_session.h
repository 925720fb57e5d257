#pragma once
// The desk's session, owned by DeskApp and shown by the main window: who is
// logged in, 时钟1 and the re-login after a lost connection, 时钟2's
// heartbeat, the orders that came by "neworder|" and are not opened yet,
// and the one order-list request in flight. Everything but the login state
// (which the delivery thread reads too) belongs to the GUI thread.
#include <QTimer>
#include <functional>

#include "desk/core/desk_services.h"
#include "desk/core/login_state.h"
#include "desk/core/message_boxes.h"
#include "desk/core/new_order_marks.h"
#include "desk/core/relogin.h"
#include "desk/orderlist/order_list_request.h"

class QWidget;

namespace desk {

class DeskSession {
 public:
  static constexpr int kHeartbeatMs = 60000;

  struct Parts {
    HubChannel& channel;
    MessageBoxes& boxes;
    std::function<bool()> openConnection;  // HubLink with the dispatcher
  };
  // 时钟2 runs from now on, also while the login window is open.
  explicit DeskSession(Parts parts);
  DeskSession(const DeskSession&) = delete;
  DeskSession& operator=(const DeskSession&) = delete;

  // Where "服务器不在线" opens (the main window once it exists).
  void showBoxesOver(QWidget* window) { relogin_.setBoxParent(window); }

  LoginState& login() { return login_; }
  const LoginState& login() const { return login_; }
  NewOrderMarks& newOrderMarks() { return marks_; }
  OrderListRequest& listRequest() { return request_; }

  // "loginok|": no more attempts. A lost connection: one every 10 s, once
  // the agent has logged in (the login window waits for its 确定 instead)
  // and unless the hub put this desk out for a login of its account
  // elsewhere: then only "上线" logs in again, or the two desks would put
  // each other out in turn.
  void loggedIn() {
    reconnect_.stop();
    putOut_ = false;
  }
  void connectionLost() {
    if (login_.loggedIn() && !putOut_) reconnect_.start(Relogin::kRetryMs);
  }
  void putOutByLoginElsewhere() {
    putOut_ = true;
    reconnect_.stop();
  }
  bool putOut() const { return putOut_; }
  // 按钮_上线: one attempt; 时钟1 stops when the connection opened.
  // Put out, the desk may still hold the link the hub is about to close:
  // the attempt opens a new one in its place (putOut() still true then).
  void onlineClicked() {
    relogin_.buttonClicked(reconnect_);
    putOut_ = false;
  }

  QTimer& reconnectTimer() { return reconnect_; }
  QTimer& heartbeatTimer() { return heartbeat_; }
  // Timer ticks, callable directly (tests do not wait 10 or 60 s).
  void reconnectTick() { relogin_.timerTick(); }
  void heartbeatTick();

 private:
  HubChannel& channel_;
  LoginState login_;
  Relogin relogin_;
  NewOrderMarks marks_;
  OrderListRequest request_;
  QTimer reconnect_, heartbeat_;
  bool putOut_ = false;
};

}  // namespace desk
