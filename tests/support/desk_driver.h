#pragma once
// Drives a desk's start-up as an agent does: types into the modal login
// window once it runs, then presses "确定".
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "desk/core/desk_app.h"
#include "desk/core/login_window.h"

namespace desk::test {

template <class W>
W* childOf(QWidget& window, const char* name) {
  return window.findChild<W*>(QString::fromUtf8(name));
}

// `whileOpen` runs inside the login dialog before the final click.
inline bool startAs(DeskApp& app, const QString& user, const QString& password,
                    std::function<void()> whileOpen = {}) {
  QTimer::singleShot(0, [&app, user, password, whileOpen] {
    LoginWindow& login = app.loginWindow();
    childOf<QLineEdit>(login, "编辑框_姓名")->setText(user);
    childOf<QLineEdit>(login, "编辑框_密码")->setText(password);
    if (whileOpen) whileOpen();
    if (login.isVisible()) QTest::mouseClick(childOf<QPushButton>(login, "按钮_确定"), Qt::LeftButton);
  });
  return app.start();
}

}  // namespace desk::test
