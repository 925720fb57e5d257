#pragma once
// The logins' lane: a thread and a database link of their own, on which
// the checks against the shop's accounts run one at a time, in the order
// they came. A check the database makes wait (a table locked by a dump, a
// long ALTER) then waits alone: no heartbeat, chat, list or new-order
// notice waits for it, and the hub lock is never held meanwhile. The
// verdict is handed to a callback on the lane's thread, after the lane's
// lock is released.
//
// Its lock is taken alone: by the lane's thread for a check, at start and
// stop, and tried (never waited for) by the reconnect timer.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "hub/core/annotated_mutex.h"
#include "hub/core/database_link.h"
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

  void open() EXCLUDES(lock_);
  void start();
  // Drops what waits; waits for the check under way.
  void stop();
  void close() EXCLUDES(lock_);

  using Verdict = std::function<void(LoginVerdict)>;
  // The check of a name and its typed password; `then` is told on the
  // lane's thread. False (and `then` never told) while the lane is not
  // running: nothing can ask the database.
  bool check(std::string user, std::string password, Verdict then);
  // Checks given and not yet told.
  std::size_t pending() const { return pending_; }

  // The reconnect timer's event; skipped while a check is under way (its
  // link is open, or it reconnects it itself).
  void reconnectTickIfIdle() EXCLUDES(lock_);
  // As last seen: 0 while open, the reconnect period while down.
  int reconnectPeriodMs() const EXCLUDES(lock_);
  // For tests: the link's on-demand spacing, its server thread.
  void setOnDemandSpacing(std::chrono::milliseconds spacing) EXCLUDES(lock_);
  unsigned long serverThreadId() const EXCLUDES(lock_);

 private:
  mutable Mutex lock_;  // the login link's
  DatabaseLink link_ GUARDED_BY(lock_);
  LoginCheck check_ GUARDED_BY(lock_);
  mutable std::atomic<int> period_{0};
  std::shared_ptr<proto::detail::SerialExecutor> thread_;
  std::atomic<std::size_t> pending_{0};
};

}  // namespace hub
