#include "hub/core/kept_region_names.h"

#include "hub/core/clock.h"
#include "hub/core/database_link.h"
#include "hub/core/order_queries.h"

namespace hub {

std::shared_ptr<const RegionNames> KeptRegionNames::get(DatabaseLink& link) {
  const auto now = clock_.steady();
  {
    MutexLock lock(mutex_);
    if (names_ && now - readAt_ < kKeep) return names_;
  }
  // Two searches may both read them at once; the later one is kept.
  auto rows = link.query(kRegionNamesSelect);
  if (!rows) return nullptr;
  auto names = std::make_shared<RegionNames>();
  names->load(*rows);
  MutexLock lock(mutex_);
  names_ = names;
  readAt_ = now;
  return names;
}

}  // namespace hub
