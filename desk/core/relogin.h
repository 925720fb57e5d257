#pragma once
// Logging in again with the stored credentials: on every tick of 时钟1
// after a lost connection, and once for a click on "上线". A failed attempt
// shows "服务器不在线" without waiting for the agent, so the ticks go on
// while the box is open; "loginok|" closes it.
#include <QTimer>
#include <functional>

#include "desk/core/desk_services.h"
#include "desk/core/login_state.h"
#include "desk/core/message_boxes.h"

namespace desk {

class Relogin {
 public:
  static constexpr int kRetryMs = 10000;

  Relogin(std::function<bool()> openConnection, HubChannel& channel, LoginState& login, MessageBoxes& boxes,
          QWidget* boxParent = nullptr);
  void setBoxParent(QWidget* parent) { boxParent_ = parent; }

  // 时钟1's tick: one attempt; the timer keeps running.
  void timerTick();
  // 按钮_上线: one attempt; when the connection opened, `timer` stops.
  void buttonClicked(QTimer& timer);

 private:
  bool attempt();

  std::function<bool()> open_;
  HubChannel& channel_;
  LoginState& login_;
  MessageBoxes& boxes_;
  QWidget* boxParent_;
};

}  // namespace desk
