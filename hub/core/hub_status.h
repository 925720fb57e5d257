#pragma once
// What the status port (STATUSPORT) shows, gathered from the hub's objects
// when it is asked: the desks logged in (HubState), the main link and the
// notices waiting for it (LockedLink, the intake), the change lane, the read
// workers and where they read, the backlog, the request figures and the
// last lines of the log. Each of the hub's locks is waited for briefly at
// most (kLockWait): a figure it cannot have at once is the last one seen,
// so a statement that holds a link up holds up no page.
#include <chrono>
#include <string_view>

#include "hub/core/annotated_mutex.h"
#include "hub/core/hub_state.h"
#include "hub/core/locked_link.h"
#include "hub/core/status_report.h"
#include "hub/core/status_server.h"

namespace hub {

class ChangeLane;
class ExchangeDirectory;
class HubLog;
class HubMetrics;
class ReadWorkers;

class HubStatus {
 public:
  static constexpr std::chrono::milliseconds kLockWait{500};

  // Keeps the last lines of `log` from now on.
  HubStatus(HubState& state, LockedLink& main, const ChangeLane& changes, const ReadWorkers& reads,
            const ExchangeDirectory& exchange, HubMetrics& metrics, HubLog& log);
  ~HubStatus();
  HubStatus(const HubStatus&) = delete;
  HubStatus& operator=(const HubStatus&) = delete;

  StatusReport report() EXCLUDES(lock_, state_.lock, main_.lock);
  // /metrics, /health, / (and /index.html); any other path is 404.
  StatusServer::Page page(std::string_view path) EXCLUDES(lock_, state_.lock, main_.lock);

 private:
  HubState& state_;
  LockedLink& main_;
  const ChangeLane& changes_;
  const ReadWorkers& reads_;
  const ExchangeDirectory& exchange_;
  HubMetrics& metrics_;
  HubLog& log_;
  RecentLines recentLines_;

  // The status port's thread's, taken before it tries the hub's locks.
  Mutex lock_;
  StatusReport last_ GUARDED_BY(lock_);
};

}  // namespace hub
