#pragma once
// Collects the events a DeskListener or HubLink handler is given; tests
// wait on it (a positive event, never a sleep).
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include "protocol/link_event.h"

namespace testsupport {

class LinkRecorder {
 public:
  using LinkEvent = proto::LinkEvent;
  static constexpr std::chrono::milliseconds kTimeout{15000};

  auto handler() {
    return [this](const LinkEvent& e) { add(e); };
  }
  void add(const LinkEvent& e) {
    std::lock_guard lock(mutex_);
    events_.push_back(e);
    changed_.notify_all();
  }
  // Waits until `pred(events)` holds; false after the time-out.
  template <class Pred>
  bool waitFor(Pred pred, std::chrono::milliseconds timeout = kTimeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return pred(events_); });
  }
  bool waitCount(std::size_t n, std::chrono::milliseconds timeout = kTimeout) {
    return waitFor([n](const auto& ev) { return ev.size() >= n; }, timeout);
  }
  // Until `n` events of `kind` came.
  bool waitKindCount(int kind, std::size_t n, std::chrono::milliseconds timeout = kTimeout) {
    return waitFor([kind, n](const auto& ev) { return count(ev, kind) >= n; }, timeout);
  }
  bool waitKind(int kind, std::chrono::milliseconds timeout = kTimeout) { return waitKindCount(kind, 1, timeout); }
  std::vector<LinkEvent> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<LinkEvent> of(int kind) {
    std::lock_guard lock(mutex_);
    std::vector<LinkEvent> out;
    for (const auto& e : events_)
      if (e.kind == kind) out.push_back(e);
    return out;
  }
  std::size_t countKind(int kind) {
    std::lock_guard lock(mutex_);
    return count(events_, kind);
  }
  LinkEvent firstOf(int kind) {
    std::lock_guard lock(mutex_);
    for (const auto& e : events_)
      if (e.kind == kind) return e;
    return {};
  }

 private:
  static std::size_t count(const std::vector<LinkEvent>& ev, int kind) {
    std::size_t n = 0;
    for (const auto& e : ev) n += e.kind == kind;
    return n;
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<LinkEvent> events_;
};

}  // namespace testsupport
