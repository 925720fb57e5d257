#include "hub/core/change_lane.h"

#include "hub/core/hub_metrics.h"
#include "hub/core/order_service.h"
#include "protocol/desk_listener.h"
#include "protocol/serial_executor.h"

namespace hub {

ChangeLane::ChangeLane(std::mutex& linkLock, OrderService& orders, proto::DeskListener& desks,
                       std::function<void()> announce)
    : linkLock_(linkLock), orders_(orders), desks_(desks), announce_(std::move(announce)) {}

ChangeLane::~ChangeLane() { stop(); }

void ChangeLane::start() {
  if (!thread_) thread_ = proto::detail::SerialExecutor::start();
}

void ChangeLane::stop() {
  // Its tasks never wait for whoever stops it.
  if (thread_) thread_->stop(/*waitForRunning=*/true);
  thread_.reset();
}

void ChangeLane::submit(proto::msg::DeskCommand command, std::string request, std::vector<std::string> pieces,
                        std::string reply, std::string userName) {
  if (!thread_) return;
  ++pending_;
  const bool posted = thread_->post([this, came = std::chrono::steady_clock::now(), command, request = std::move(request), pieces = std::move(pieces),
                                     reply = std::move(reply), userName = std::move(userName)] {
    std::string answer;
    {
      std::lock_guard lock(linkLock_);
      answer = orders_.change(command, request, pieces, userName);
    }
    if (!answer.empty()) desks_.send(reply, answer);
    if (announce_) announce_();
    if (metrics_) metrics_->requestDone(HubMetrics::kChange, std::chrono::steady_clock::now() - came);
    --pending_;
  });
  if (!posted) --pending_;
}

}  // namespace hub
