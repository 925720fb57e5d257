#pragma once
// The order changes (confirm, ship, receipt): run one at a time on a
// thread of their own, in the order the desks sent them, on a link of
// their own under its lock. A change the database makes wait (MyISAM locks
// the order table for a long list's scan) then holds up no heartbeat, chat,
// list, login or new-order notice.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/messages.h"

namespace proto {
class DeskListener;
namespace detail {
class SerialExecutor;
}
}  // namespace proto

namespace hub {

class HubMetrics;
class OrderService;

class ChangeLane {
 public:
  // `announce` runs after each change, under no lock: it sends what the
  // change has to tell every desk, with the locks that needs.
  ChangeLane(std::mutex& changeLinkLock, OrderService& orders, proto::DeskListener& desks, std::function<void()> announce);
  ~ChangeLane();  // stops
  ChangeLane(const ChangeLane&) = delete;
  ChangeLane& operator=(const ChangeLane&) = delete;

  void start();
  // Drops what waits; waits for the change under way.
  void stop();
  // A well-formed change, its request and pieces, and who sent it; an
  // answer (kept, or not written) goes to `reply`.
  void submit(proto::msg::DeskCommand command, std::string request, std::vector<std::string> pieces,
              std::string reply, std::string userName);
  // Changes submitted and not yet done.
  std::size_t pending() const { return pending_; }
  // Where each change's time since it came is counted; before start.
  void setMetrics(HubMetrics* metrics) { metrics_ = metrics; }

 private:
  std::mutex& linkLock_;
  OrderService& orders_;
  proto::DeskListener& desks_;
  std::function<void()> announce_;
  std::shared_ptr<proto::detail::SerialExecutor> thread_;
  std::atomic<std::size_t> pending_{0};
  HubMetrics* metrics_ = nullptr;
};

}  // namespace hub
