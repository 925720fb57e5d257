/*
 * Acts as a single desk for a test: send() encrypts and passes text to the link, and the link's
 * callback puts what arrives into an inbox. The reading calls wait on the inbox's condition
 * variable under its mutex, so a test can block until a message or the disconnect comes.
 */
#include "tests/support/desk_peer.h"

#include "protocol/messages.h"

namespace testsupport {

DeskPeer::DeskPeer(std::string_view keyText) : cipher_(keyText) {}

DeskPeer::~DeskPeer() { link_.close(); }

bool DeskPeer::connect(int port, const std::string& host, const std::string& from) {
  link_.setLocalAddress(from);
  // The callback captures its own copy of inbox_ and not this object.
  return link_.connect(port, host, [inbox = inbox_](const proto::LinkEvent& event) {
    std::string text;
    std::lock_guard lock(inbox->mutex);
    if (proto::HubLink::eventText(&event, text))
      inbox->arrivals.push_back({std::move(text), std::chrono::steady_clock::now(), proto::frame::idText(event.id)});
    else
      inbox->disconnected = true;
    inbox->arrived.notify_all();
  });
}

bool DeskPeer::send(std::string_view text) { return link_.send(cipher_.encrypt(text)); }

// Messages queued before a disconnect can still be taken, since only the queue is tested.
std::optional<DeskPeer::Arrival> DeskPeer::nextArrival(std::chrono::milliseconds timeout) {
  Inbox& in = *inbox_;
  std::unique_lock lock(in.mutex);
  if (!in.arrived.wait_for(lock, timeout, [&] { return !in.arrivals.empty(); })) return std::nullopt;
  Arrival a = std::move(in.arrivals.front());
  in.arrivals.pop_front();
  return a;
}

std::optional<std::string> DeskPeer::next(std::chrono::milliseconds timeout) {
  auto a = nextArrival(timeout);
  if (!a) return std::nullopt;
  return std::move(a->text);
}

// Messages without the prefix are taken from the queue and dropped; one deadline covers them all.
std::optional<std::string> DeskPeer::nextWith(std::string_view prefix, std::chrono::milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    auto t = next(left);
    if (!t) return std::nullopt;
    if (t->compare(0, prefix.size(), prefix) == 0) return t;
  }
}

// Any message queued ahead of the heartbeat's answer is taken instead and makes this false.
bool DeskPeer::quietUntilHeartbeat(std::chrono::milliseconds timeout) {
  return send(proto::msg::buildHeartbeat("")) && next(timeout) == proto::msg::buildYouHere();
}

// A message already waiting gives false at once, and it stays in the queue for next().
bool DeskPeer::silent(std::chrono::milliseconds quiet) {
  Inbox& in = *inbox_;
  std::unique_lock lock(in.mutex);
  return !in.arrived.wait_for(lock, quiet, [&] { return !in.arrivals.empty(); });
}

bool DeskPeer::waitDisconnected(std::chrono::milliseconds timeout) {
  Inbox& in = *inbox_;
  std::unique_lock lock(in.mutex);
  return in.arrived.wait_for(lock, timeout, [&] { return in.disconnected; });
}

// Returns the next message whatever it is, so the queue should be empty before the call.
std::optional<std::string> DeskPeer::login(std::string_view user, std::string_view password) {
  if (!send(proto::msg::buildLogin(user, password))) return std::nullopt;
  return next();
}

}  // namespace testsupport
