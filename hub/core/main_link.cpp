#include "hub/core/main_link.h"

namespace hub {

LoginVerdict MainLink::checkLogin(std::string_view user, std::string_view password) {
  MutexLock held(lock);
  return login_.check(user, password);
}

void MainLink::reconnectTick() {
  MutexLock held(lock);
  link_.reconnectTick();
}

int MainLink::reconnectPeriodMs() const {
  MutexLock held(lock);
  return link_.reconnectPeriodMs();
}

void MainLink::reopenIfIdle() {
  if (!lock.try_lock()) return;
  MutexLock held(lock, std::adopt_lock);
  link_.reopenIfDown();
}

void MainLink::close() {
  MutexLock held(lock);
  link_.close();
}

}  // namespace hub
