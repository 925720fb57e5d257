#pragma once
// The logins' lane: a thread and a database link of their own, on which
// the checks against the shop's accounts run one at a time, in the order
// they came. A check the database makes wait (a table locked by a dump, a
// long ALTER) then waits alone: no heartbeat, chat, list or new-order
// notice waits for it, and the hub lock is never held meanwhile. The
// verdict is handed to a callback on the lane's thread, after the lane's
// lock is released.
//
// Its link's lock is taken alone: by the lane's thread for a check, at
// start and stop, and tried (never waited for) by the reconnect timer.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "hub/core/annotated_mutex.h"
#include "hub/core/database_link.h"
#include "hub/core/locked_link.h"
#include "hub/core/login_check.h"

namespace proto::detail {
class SerialExecutor;
}

namespace hub {

class LoginLane {
 public:
  LoginLane(const db::ConnectParams& params, HubLog& log);
  ~LoginLane();  // stops
  LoginLane(const LoginLane&) = delete;
  LoginLane& operator=(const LoginLane&) = delete;

  void start();
  // Drops what waits; waits for the check under way.
  void stop();

  using Verdict = std::function<void(LoginVerdict)>;
  // The check of a name and its typed password; `then` is told on the
  // lane's thread. False (and `then` never told) while the lane is not
  // running: nothing can ask the database.
  bool check(std::string user, std::string password, Verdict then);

  // The lane's link: opened, closed, reconnected as the others are.
  LockedLink& link() { return link_; }
  const LockedLink& link() const { return link_; }

 private:
  DatabaseLink rawLink_;
  LockedLink link_{rawLink_};
  LoginCheck check_ GUARDED_BY(link_.lock);
  std::shared_ptr<proto::detail::SerialExecutor> thread_;
};

}  // namespace hub
