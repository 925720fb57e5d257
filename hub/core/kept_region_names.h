#pragma once
// The shop's region names (ecs_region, some thousands) for the shop-wide
// search, kept for a while: read for every search they took longer than
// the few rows most searches find. ECSHOP's regions change only by hand in
// the back office; a region renamed there shows in searches after kKeep
// (order lists read the names afresh each time).
#include <chrono>
#include <memory>

#include "hub/core/annotated_mutex.h"

namespace hub {

class Clock;
class DatabaseLink;
class RegionNames;

class KeptRegionNames {
 public:
  static constexpr std::chrono::milliseconds kKeep = std::chrono::minutes(10);

  explicit KeptRegionNames(const Clock& clock) : clock_(clock) {}
  KeptRegionNames(const KeptRegionNames&) = delete;
  KeptRegionNames& operator=(const KeptRegionNames&) = delete;

  // The names kept, read on `link` first when there are none or they are
  // kKeep old; nothing when that statement failed.
  std::shared_ptr<const RegionNames> get(DatabaseLink& link) EXCLUDES(mutex_);

 private:
  const Clock& clock_;
  Mutex mutex_;  // held for no statement
  std::shared_ptr<const RegionNames> names_ GUARDED_BY(mutex_);
  std::chrono::milliseconds readAt_ GUARDED_BY(mutex_){0};
};

}  // namespace hub
