#include "desk/core/login_state.h"

namespace desk {

void LoginState::storeCredentials(const QString& user, const QString& password) {
  std::lock_guard lock(mutex_);
  user_ = user;
  password_ = password;
}

QString LoginState::user() const {
  std::lock_guard lock(mutex_);
  return user_;
}

QString LoginState::password() const {
  std::lock_guard lock(mutex_);
  return password_;
}

}  // namespace desk
