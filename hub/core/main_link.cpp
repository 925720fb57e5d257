#include "hub/core/main_link.h"

namespace hub {

void MainLink::open() {
  MutexLock held(lock);
  link_.open();
  period_ = link_.reconnectPeriodMs();
}

void MainLink::reconnectTickIfIdle() {
  if (!lock.try_lock()) return;
  MutexLock held(lock, std::adopt_lock);
  link_.reconnectTick();
  period_ = link_.reconnectPeriodMs();
}

int MainLink::reconnectPeriodMs() const {
  if (lock.try_lock()) {
    MutexLock held(lock, std::adopt_lock);
    period_ = link_.reconnectPeriodMs();
  }
  return period_;
}

void MainLink::reopenIfIdle() {
  if (!lock.try_lock()) return;
  MutexLock held(lock, std::adopt_lock);
  link_.reopenIfDown();
  period_ = link_.reconnectPeriodMs();
}

void MainLink::close() {
  MutexLock held(lock);
  link_.close();
}

}  // namespace hub
