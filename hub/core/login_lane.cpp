#include "hub/core/login_lane.h"

#include "protocol/serial_executor.h"

namespace hub {

LoginLane::LoginLane(const db::ConnectParams& params, HubLog& log)
    : rawLink_(params, log, /*logsConnects=*/false), check_(rawLink_) {}

LoginLane::~LoginLane() { stop(); }

void LoginLane::start() {
  if (!thread_) thread_ = proto::detail::SerialExecutor::start();
}

void LoginLane::stop() {
  // Its tasks never wait for whoever stops it.
  if (thread_) thread_->stop(/*waitForRunning=*/true);
}

bool LoginLane::check(std::string user, std::string password, Verdict then) {
  if (!thread_) return false;
  return thread_->post([this, user = std::move(user), password = std::move(password), then = std::move(then)] {
    LoginVerdict verdict;
    {
      MutexLock held(link_.lock);
      verdict = check_.check(user, password);
      link_.notePeriod();
    }
    then(verdict);
  });
}

}  // namespace hub
