#include "hub/core/locked_link.h"

namespace hub {

void LockedLink::setReopenedListener(std::function<void()> listener) {
  MutexLock held(lock);
  link_.setReopenedListener(std::move(listener));
}

void LockedLink::open() {
  MutexLock held(lock);
  link_.open();
  notePeriod();
}

void LockedLink::close() {
  MutexLock held(lock);
  link_.close();
}

void LockedLink::reconnectTickIfIdle() {
  if (!lock.try_lock()) return;
  MutexLock held(lock, std::adopt_lock);
  link_.reconnectTick();
  notePeriod();
}

void LockedLink::reopenIfIdle() {
  if (!lock.try_lock()) return;
  MutexLock held(lock, std::adopt_lock);
  link_.reopenIfDown();
  notePeriod();
}

int LockedLink::reconnectPeriodMs() const {
  if (lock.try_lock()) {
    MutexLock held(lock, std::adopt_lock);
    notePeriod();
  }
  return period_;
}

void LockedLink::setOnDemandSpacing(std::chrono::milliseconds spacing) {
  MutexLock held(lock);
  link_.setOnDemandSpacing(spacing);
}

unsigned long LockedLink::serverThreadId() const {
  MutexLock held(lock);
  return link_.serverThreadId();
}

}  // namespace hub
