#pragma once
// What the hub counts for its administrator: requests by kind with their
// durations (a histogram since start, and the last minute's for the status
// page), new orders, refused logins, and the desks logged in with their
// address and time. Any thread; nothing here waits for another lock.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "hub/core/annotated_mutex.h"
#include "protocol/messages.h"

namespace hub {

class HubMetrics {
 public:
  enum Kind { kLogin, kList, kGoods, kSearch, kHistory, kChange, kChat, kHeartbeat, kKinds };
  static constexpr std::array<std::string_view, kKinds> kKindNames = {"login",  "list", "goods",    "search",
                                                                      "history", "change", "chat", "heartbeat"};
  // Upper bounds of the histogram's buckets, seconds (+Inf beyond).
  static constexpr std::array<double, 12> kBuckets = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                      0.1,   0.25,   0.5,   1.0,  2.5,   10.0};
  using Clock = std::chrono::steady_clock;

  // The kind of a desk command; nothing for those not counted (plsdel, the roster).
  static std::optional<Kind> kindOf(proto::msg::DeskCommand command);

  void requestDone(Kind kind, Clock::duration took, Clock::time_point now = Clock::now());
  void newOrder() { newOrders_.fetch_add(1, std::memory_order_relaxed); }
  void loginRefused() { loginsRefused_.fetch_add(1, std::memory_order_relaxed); }

  struct KindFigures {
    std::uint64_t count = 0;
    double sumSeconds = 0;
    std::array<std::uint64_t, kBuckets.size() + 1> buckets{};  // not cumulative; last is +Inf
    std::uint64_t lastMinute = 0;
    double lastMinuteP99 = 0;  // seconds: the upper bound of the bucket holding it
  };
  KindFigures figures(Kind kind, Clock::time_point now = Clock::now()) const;
  std::uint64_t newOrders() const { return newOrders_.load(std::memory_order_relaxed); }
  std::uint64_t loginsRefused() const { return loginsRefused_.load(std::memory_order_relaxed); }

  // The desks logged in: where from and since when (the hub clock's stamp).
  struct Desk {
    std::string address, since;
  };
  void deskEntered(long long connection, std::string address, std::string since);
  void deskLeft(long long connection);
  std::optional<Desk> desk(long long connection) const;
  // Forgets the desks not among `online` (those closed by the hub, which
  // sends no gone event for them).
  void keepDesks(const std::vector<long long>& online);

 private:
  static constexpr int kSeconds = 60;
  struct Second {
    std::int64_t at = -1;  // whole seconds of the steady clock
    std::array<std::uint32_t, kBuckets.size() + 1> buckets{};
  };
  struct PerKind {
    std::uint64_t count = 0;
    double sum = 0;
    std::array<std::uint64_t, kBuckets.size() + 1> buckets{};
    std::array<Second, kSeconds> recent{};
  };
  static std::size_t bucketOf(double seconds);

  mutable Mutex mutex_;  // taken last, by any thread
  std::array<PerKind, kKinds> kinds_ GUARDED_BY(mutex_) = {};
  std::unordered_map<long long, Desk> desks_ GUARDED_BY(mutex_);
  std::atomic<std::uint64_t> newOrders_{0};
  std::atomic<std::uint64_t> loginsRefused_{0};
};

}  // namespace hub
