#pragma once
// The hub's notion of "now" (log stamps, chat times, exchange-file names),
// a seam so tests can pin the time.
#include <atomic>
#include <chrono>
#include <cstdint>

#include "protocol/time_encoding.h"

namespace hub {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual proto::LocalDateTime now() const = 0;
  // Time that never steps back (delays, ages of files), from any start.
  virtual std::chrono::milliseconds steady() const = 0;
};

class SystemClock final : public Clock {
 public:
  proto::LocalDateTime now() const override { return proto::localNow(); }
  std::chrono::milliseconds steady() const override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
  }
};

// A clock that stands still until moved; safe to read from any thread.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::int64_t count = 0) : count_(count) {}
  proto::LocalDateTime now() const override { return proto::timeFromCount(count_.load()); }
  // Moves with the count, second by second.
  std::chrono::milliseconds steady() const override { return std::chrono::seconds(count_.load()); }
  void set(std::int64_t count) { count_.store(count); }
  void set(const proto::LocalDateTime& t) { count_.store(proto::countFromTime(t)); }
  void advance(std::int64_t seconds) { count_.fetch_add(seconds); }

 private:
  std::atomic<std::int64_t> count_;
};

}  // namespace hub
