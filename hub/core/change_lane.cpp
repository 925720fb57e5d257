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

void ChangeLane::submit(proto::msg::DeskCommand command, std::string text, std::string reply, std::string userName) {
  if (!thread_) return;
  ++pending_;
  const bool posted = thread_->post([this, command, text = std::move(text), reply = std::move(reply), user = std::move(userName)] {
    std::optional<OrderService::Reply> answer;
    {
      std::lock_guard lock(linkLock_);
      answer = orders_.handle(command, text, user);
    }
    if (answer && !answer->answer.empty()) desks_.send(reply, answer->answer);
    --pending_;
  });
  if (!posted) --pending_;
}

}  // namespace hub
