#pragma once
// Whether ecs_order_info has an index led by add_time (deployment step 2;
// stock ECSHOP has none), asked again after a while since an administrator
// may add it while the hub runs. With it the database reads a day's orders
// in time order; without it a time-ordered statement sorts every match of
// the table's scan before it sends the first row.
#include <chrono>
#include <mutex>
#include <optional>

namespace hub {

class Clock;
class DatabaseLink;

class OrderTimeIndex {
 public:
  static constexpr std::chrono::milliseconds kAskAgain = std::chrono::minutes(10);

  explicit OrderTimeIndex(const Clock& clock) : clock_(clock) {}

  // Asked on `link` when not known lately; false when it cannot be asked.
  bool present(DatabaseLink& link);
  // What was last heard, without asking; nothing before the first answer.
  std::optional<bool> lastKnown();

 private:
  const Clock& clock_;
  std::mutex mutex_;
  std::optional<bool> present_;
  std::chrono::milliseconds askedAt_{};
};

}  // namespace hub
