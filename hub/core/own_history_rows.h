#pragma once
// The history rows the hub itself wrote lately, so the shop watcher, which
// announces the rows others write, does not announce them a second time
// (an agent's note carries the agent's own words, no mark of the hub's).
// Written on the change lane's thread, taken on the watcher's.
#include <cstdint>
#include <deque>
#include <string>
#include <tuple>

#include "hub/core/annotated_mutex.h"

namespace hub {

class OwnHistoryRows {
 public:
  struct Row {
    std::int64_t orderId = 0, logTime = 0;
    std::string user, note;
    bool operator==(const Row&) const = default;
  };
  // The most kept: a watcher that looks every second sees a row long before.
  static constexpr std::size_t kKept = 4096;

  void add(Row row) EXCLUDES(mutex_);
  // Whether `row` is one of the hub's; it is forgotten then.
  bool take(const Row& row) EXCLUDES(mutex_);

 private:
  Mutex mutex_;
  std::deque<Row> rows_ GUARDED_BY(mutex_);
};

}  // namespace hub
