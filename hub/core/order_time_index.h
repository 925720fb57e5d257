#pragma once
// Whether ecs_order_info has an index led by add_time (deployment step 2;
// stock ECSHOP has none), asked again after a while since an administrator
// may add it while the hub runs. With it the database reads a day's orders
// in time order; without it a time-ordered statement sorts every match of
// the table's scan before it sends the first row.
#include <chrono>
#include <optional>

#include "hub/core/annotated_mutex.h"

namespace hub {

class Clock;
class DatabaseLink;

class OrderTimeIndex {
 public:
  static constexpr std::chrono::milliseconds kAskAgain = std::chrono::minutes(10);

  explicit OrderTimeIndex(const Clock& clock) : clock_(clock) {}

  // Asked on `link` when not known lately; false when it cannot be asked.
  bool present(DatabaseLink& link) EXCLUDES(mutex_);
  // What was last heard, without asking; nothing before the first answer.
  std::optional<bool> lastKnown() EXCLUDES(mutex_);

 private:
  const Clock& clock_;
  Mutex mutex_;  // held for no statement
  std::optional<bool> present_ GUARDED_BY(mutex_);
  std::chrono::milliseconds askedAt_ GUARDED_BY(mutex_) = {};
};

}  // namespace hub
