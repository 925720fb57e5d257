#include "hub/core/own_history_rows.h"

#include <algorithm>

namespace hub {

void OwnHistoryRows::add(Row row) {
  MutexLock held(mutex_);
  rows_.push_back(std::move(row));
  if (rows_.size() > kKept) rows_.pop_front();
}

bool OwnHistoryRows::take(const Row& row) {
  MutexLock held(mutex_);
  const auto it = std::find(rows_.begin(), rows_.end(), row);
  if (it == rows_.end()) return false;
  rows_.erase(it);
  return true;
}

}  // namespace hub
