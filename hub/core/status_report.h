#pragma once
// The administrator's view of the hub: what it holds at one moment, and
// the three ways it is shown on the status port: /metrics (Prometheus'
// text format), /health, and / (a page in Chinese for a person).
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "hub/core/annotated_mutex.h"
#include "hub/core/hub_log.h"
#include "hub/core/hub_metrics.h"

namespace hub {

struct StatusReport {
  struct Desk {
    std::string user;  // GBK
    std::string address, since;
  };
  std::vector<Desk> desks;
  bool databaseUp = false;
  std::string databaseError;  // why the main link is down, when it is
  bool changeLinkUp = false;
  std::size_t readLinks = 0, readLinksUp = 0;
  bool readReplica = false;
  std::string readServer;  // the replica's host, when there is one
  std::size_t backlogOrders = 0;
  std::size_t changesWaiting = 0;  // submitted and not written, kept in the journal or not
  std::size_t noticesWaiting = 0;  // new orders kept until their rows can be read
  std::vector<std::string> lastLines;  // GBK, oldest first
};

// The last lines of the log, for the page.
class RecentLines final : public LogSink {
 public:
  static constexpr std::size_t kKept = 20;
  void logLine(const std::string& line) override;
  std::vector<std::string> lines() const;

 private:
  mutable Mutex mutex_;  // taken last, by any thread that logs
  std::deque<std::string> lines_ GUARDED_BY(mutex_);
};

std::string metricsText(const StatusReport& report, const HubMetrics& metrics);
// The status code and body of /health.
std::pair<int, std::string> healthOf(const StatusReport& report);
// UTF-8 HTML, refreshed by the browser every 5 s.
std::string statusPage(const StatusReport& report, const HubMetrics& metrics, const std::string& now);

}  // namespace hub
