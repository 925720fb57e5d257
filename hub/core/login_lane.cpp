#include "hub/core/login_lane.h"

#include "protocol/serial_executor.h"

namespace hub {

LoginLane::LoginLane(const db::ConnectParams& params, HubLog& log)
    : link_(params, log, /*logsConnects=*/false), check_(link_) {}

LoginLane::~LoginLane() { stop(); }

void LoginLane::open() {
  MutexLock held(lock_);
  link_.open();
  period_ = link_.reconnectPeriodMs();
}

void LoginLane::start() {
  if (!thread_) thread_ = proto::detail::SerialExecutor::start();
}

void LoginLane::stop() {
  // Its tasks never wait for whoever stops it.
  if (thread_) thread_->stop(/*waitForRunning=*/true);
}

void LoginLane::close() {
  MutexLock held(lock_);
  link_.close();
}

bool LoginLane::check(std::string user, std::string password, Verdict then) {
  if (!thread_) return false;
  ++pending_;
  const bool posted =
      thread_->post([this, user = std::move(user), password = std::move(password), then = std::move(then)] {
        LoginVerdict verdict;
        {
          MutexLock held(lock_);
          verdict = check_.check(user, password);
          period_ = link_.reconnectPeriodMs();
        }
        then(verdict);
        --pending_;
      });
  if (!posted) --pending_;
  return posted;
}

void LoginLane::reconnectTickIfIdle() {
  if (!lock_.try_lock()) return;
  MutexLock held(lock_, std::adopt_lock);
  link_.reconnectTick();
  period_ = link_.reconnectPeriodMs();
}

int LoginLane::reconnectPeriodMs() const {
  if (lock_.try_lock()) {
    MutexLock held(lock_, std::adopt_lock);
    period_ = link_.reconnectPeriodMs();
  }
  return period_;
}

void LoginLane::setOnDemandSpacing(std::chrono::milliseconds spacing) {
  MutexLock held(lock_);
  link_.setOnDemandSpacing(spacing);
}

unsigned long LoginLane::serverThreadId() const {
  MutexLock held(lock_);
  return link_.serverThreadId();
}

}  // namespace hub
