#include "hub/core/change_lane.h"

#include "hub/core/order_service.h"
#include "protocol/desk_listener.h"
#include "protocol/serial_executor.h"

namespace hub {

ChangeLane::ChangeLane(std::mutex& linkLock, OrderService& orders, proto::DeskListener& desks)
    : linkLock_(linkLock), orders_(orders), desks_(desks) {}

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
                        std::string reply) {
  if (!thread_) return;
  ++pending_;
  const bool posted = thread_->post([this, command, request = std::move(request), pieces = std::move(pieces),
                                     reply = std::move(reply)] {
    std::string answer;
    {
      std::lock_guard lock(linkLock_);
      answer = orders_.change(command, request, pieces);
    }
    if (!answer.empty()) desks_.send(reply, answer);
    --pending_;
  });
  if (!posted) --pending_;
}

}  // namespace hub
