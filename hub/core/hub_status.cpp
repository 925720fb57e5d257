#include "hub/core/hub_status.h"

#include "hub/core/change_lane.h"
#include "hub/core/exchange_directory.h"
#include "hub/core/hub_log.h"
#include "hub/core/hub_metrics.h"
#include "hub/core/read_workers.h"

namespace hub {

HubStatus::HubStatus(HubState& state, LockedLink& main, const ChangeLane& changes, const ReadWorkers& reads,
                     const ExchangeDirectory& exchange, HubMetrics& metrics, HubLog& log)
    : state_(state),
      main_(main),
      changes_(changes),
      reads_(reads),
      exchange_(exchange),
      metrics_(metrics),
      log_(log) {
  log_.addSink(recentLines_);
}

HubStatus::~HubStatus() { log_.removeSink(recentLines_); }

StatusReport HubStatus::report() {
  MutexLock reporting(lock_);
  StatusReport& r = last_;
  if (state_.lock.tryLockWithin(kLockWait)) {
    MutexLock hub(state_.lock, std::adopt_lock);
    const auto entries = state_.desks.roster().entries();
    std::vector<long long> online;
    for (const auto& e : entries) online.push_back(e.connection);
    // The hub sends no gone event for the desks it closed itself.
    metrics_.keepDesks(online);
    r.desks.clear();
    for (const auto& e : entries) {
      auto desk = metrics_.desk(e.connection);
      r.desks.push_back({e.userName, desk ? desk->address : "", desk ? desk->since : ""});
    }
    r.noticesWaiting = state_.intake.keptCount();
  }
  if (main_.lock.tryLockWithin(kLockWait)) {
    MutexLock link(main_.lock, std::adopt_lock);
    r.databaseUp = main_.link().isOpen();
    r.databaseError = r.databaseUp ? std::string() : main_.link().lastErrorText();
  }
  std::size_t kept = 0;
  if (const auto lane = changes_.figuresWithin(kLockWait)) {
    r.changeLinkUp = lane->linkUp;
    kept = lane->kept;
  }
  r.changesWaiting = changes_.pending() + kept;
  r.readLinks = reads_.workers();
  r.readLinksUp = reads_.linksOpen();
  r.readServer = reads_.replicaHost();
  r.readReplica = !r.readServer.empty();
  r.backlogOrders = exchange_.backlogCount();
  r.lastLines = recentLines_.lines();
  return r;
}

StatusServer::Page HubStatus::page(std::string_view path) {
  if (path == "/metrics") return {200, "text/plain; version=0.0.4; charset=utf-8", metricsText(report(), metrics_)};
  if (path == "/health") {
    auto [status, body] = healthOf(report());
    return {status, "text/plain; charset=utf-8", std::move(body)};
  }
  if (path == "/" || path == "/index.html")
    return {200, "text/html; charset=utf-8", statusPage(report(), metrics_, log_.stamp())};
  return {404, "text/plain; charset=utf-8", "not found\n"};
}

}  // namespace hub
