#pragma once
// The buyers' names (ecs_users.user_name by user_id) of short order lists,
// kept for a while. A day's list joined ecs_users once per order, nearly
// half of its time in the database; agents ask for the same days again and
// again, and ECSHOP never renames a user, so a list now reads only the names
// it has not had lately, in one statement after its rows.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "hub/core/annotated_mutex.h"

namespace hub {

class Clock;
class DatabaseLink;

class BuyerNames {
 public:
  // A name is read again after this long (a name mended by hand shows then).
  static constexpr std::chrono::milliseconds kKeep = std::chrono::minutes(10);
  // Beyond this many names all are dropped and read again as needed.
  static constexpr std::size_t kMaxNames = 200000;
  // Ids per statement reading names.
  static constexpr std::size_t kIdsPerRead = 1000;

  using Names = std::unordered_map<std::int64_t, std::string>;

  explicit BuyerNames(const Clock& clock) : clock_(clock) {}
  BuyerNames(const BuyerNames&) = delete;
  BuyerNames& operator=(const BuyerNames&) = delete;

  // The name kept for `userId`, if any.
  std::optional<std::string> find(std::int64_t userId) EXCLUDES(mutex_);
  // The names of `ids` (sorted, each once) as they go into a row: those kept,
  // the others read on `link` and kept. An id without a user gives an empty
  // name, as the left join did. False when a statement failed.
  bool namesOf(DatabaseLink& link, const std::vector<std::int64_t>& ids, Names& names) EXCLUDES(mutex_);
  // Every buyer's name, read in one streamed statement and kept, for a long
  // list whose rows go out as they come; false when the shop has more than
  // kMaxNames buyers (the list joins ecs_users then) or a statement failed.
  bool all(DatabaseLink& link, Names& names) EXCLUDES(mutex_);

 private:
  struct Entry {
    std::string name;
    std::chrono::milliseconds at;
  };
  // The entry's name unless it is too old; under the lock.
  const std::string* kept(std::int64_t userId, std::chrono::milliseconds now) const REQUIRES_SHARED(mutex_);
  void remember(const std::vector<std::pair<std::int64_t, std::string>>& names) EXCLUDES(mutex_);

  const Clock& clock_;
  mutable SharedMutex mutex_;  // held for no statement
  std::unordered_map<std::int64_t, Entry> names_ GUARDED_BY(mutex_);
};

}  // namespace hub
