#include "desk/core/desk_session.h"

namespace desk {

void DeskSession::storeCredentials(const QString& user, const QString& password) {
  std::lock_guard lock(mutex_);
  user_ = user;
  password_ = password;
}

QString DeskSession::user() const {
  std::lock_guard lock(mutex_);
  return user_;
}

QString DeskSession::password() const {
  std::lock_guard lock(mutex_);
  return password_;
}

}  // namespace desk
