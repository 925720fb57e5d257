#include "desk/core/login_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "desk/core/desk_font.h"
#include "desk/core/gbk.h"
#include "protocol/messages.h"

namespace desk {
namespace {

// Plain push buttons: Enter in the name box must not trigger "确定".
QPushButton* plainButton(const QString& caption, const char* name, QRect geometry, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromUtf8(name));
  button->setAutoDefault(false);
  button->setDefault(false);
  button->setGeometry(geometry);
  return button;
}

QLineEdit* lineEdit(const char* name, QRect geometry, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromUtf8(name));
  edit->setGeometry(geometry);
  return edit;
}

}  // namespace

LoginWindow::LoginWindow(LoginState& login, HubChannel& channel, MessageBoxes& boxes, QWidget* parent)
    : QDialog(parent), login_(login), channel_(channel), boxes_(boxes) {
  setWindowTitle(QStringLiteral("用户登陆"));
  setFont(deskFont());
  setFixedSize(330, 161);
  auto* nameLabel = new QLabel(QStringLiteral("姓名："), this);
  nameLabel->move(56, 14);
  nameLabel->setMinimumHeight(20);
  auto* passwordLabel = new QLabel(QStringLiteral("密码："), this);
  passwordLabel->setObjectName(QStringLiteral("标签2"));
  passwordLabel->move(56, 51);
  passwordLabel->setMinimumHeight(20);
  name_ = lineEdit("编辑框_姓名", {117, 14, 136, 20}, this);
  password_ = lineEdit("编辑框_密码", {117, 51, 136, 20}, this);
  password_->setEchoMode(QLineEdit::Password);
  // Masked with "*" whatever the platform style would draw (often a dot).
  password_->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
  ok_ = plainButton(QStringLiteral("确定"), "按钮_确定", {72, 89, 60, 25}, this);
  auto* cancel = plainButton(QStringLiteral("取消"), "按钮_取消", {192, 89, 60, 25}, this);
  connect(ok_, &QPushButton::clicked, this, &LoginWindow::submit);
  connect(password_, &QLineEdit::returnPressed, this, &LoginWindow::submit);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void LoginWindow::enableOk() { ok_->setEnabled(true); }

void LoginWindow::submit() {
  if (!ok_->isEnabled()) return;  // a login is pending
  if (name_->text().isEmpty() || password_->text().isEmpty()) {
    boxes_.inform(this, QStringLiteral("用户或密码不能为空"));
    return;
  }
  login_.storeCredentials(name_->text(), password_->text());
  const std::string login = proto::msg::buildLogin(toGbk(name_->text()), toGbk(password_->text()));
  bool sent = channel_.sendToHub(login);
  // The hub may have closed the connection while the agent was away from
  // the window (an original hub does after a while): a new one takes it.
  if (!sent && reopen_ && reopen_()) sent = channel_.sendToHub(login);
  if (sent)
    ok_->setEnabled(false);
  else
    boxes_.inform(this, kCommFailedText);
}

bool runLogin(LoginWindow& window, MessageBoxes& boxes, const std::function<bool()>& openConnection,
              const std::function<QString()>& failureText) {
  if (!openConnection()) {
    boxes.inform(nullptr, failureText ? failureText() : QStringLiteral("服务端未启动"));
    return false;
  }
  window.exec();
  // However the dialog closed, only the flag the dispatcher set counts.
  return window.loggedIn();
}

}  // namespace desk
