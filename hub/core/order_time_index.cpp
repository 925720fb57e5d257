#include "hub/core/order_time_index.h"

#include "hub/core/clock.h"
#include "hub/core/database_link.h"

namespace hub {

bool OrderTimeIndex::present(DatabaseLink& link) {
  const auto now = clock_.steady();
  {
    MutexLock lock(mutex_);
    if (present_ && now - askedAt_ < kAskAgain) return *present_;
  }
  // Asked without the lock: another worker may ask at the same time.
  auto rows = link.query("SHOW INDEX FROM ecs_order_info WHERE Column_name = 'add_time' AND Seq_in_index = 1");
  if (!rows) return false;
  const bool found = rows->next();
  MutexLock lock(mutex_);
  present_ = found;
  askedAt_ = now;
  return found;
}

std::optional<bool> OrderTimeIndex::lastKnown() {
  MutexLock lock(mutex_);
  return present_;
}

}  // namespace hub
