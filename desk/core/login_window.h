#pragma once
// 用户登陆: the modal login dialog. The hub's answer comes through the
// dispatcher, which closes the dialog on "loginok|" or re-enables OK after
// a "msg|" refusal.
#include <QDialog>
#include <functional>

#include "desk/core/desk_services.h"
#include "desk/core/login_state.h"
#include "desk/core/message_boxes.h"

class QLineEdit;
class QPushButton;

namespace desk {

class LoginWindow : public QDialog {
  Q_OBJECT
 public:
  LoginWindow(LoginState& login, HubChannel& channel, MessageBoxes& boxes, QWidget* parent = nullptr);

  // After a refusal: the agent may correct the entries and try again.
  void enableOk();
  // How 确定 reopens a connection the hub closed while the window waited.
  void setReopen(std::function<bool()> reopen) { reopen_ = std::move(reopen); }
  // 按钮_确定 or Enter in the password box.
  void submit();
  bool loggedIn() const { return login_.loggedIn(); }

 private:
  LoginState& login_;
  HubChannel& channel_;
  MessageBoxes& boxes_;
  QLineEdit* name_;
  QLineEdit* password_;
  QPushButton* ok_;
  std::function<bool()> reopen_;
};

// Opens the connection (failing: `failureText`, "服务端未启动" when empty), runs the dialog modally and
// tells whether the agent is logged in; false means the desk must end.
bool runLogin(LoginWindow& window, MessageBoxes& boxes, const std::function<bool()>& openConnection,
              const std::function<QString()>& failureText = {});

}  // namespace desk
