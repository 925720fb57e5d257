#pragma once
// The buyers' names (ecs_users.user_name by user_id) of short order lists,
// kept for a while. A day's list joined ecs_users once per order, nearly
// half of its time in the database; agents ask for the same days again and
// again, and ECSHOP never renames a user, so a list now reads only the names
// it has not had lately, in one statement after its rows.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "protocol/order_rows.h"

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

  explicit BuyerNames(const Clock& clock) : clock_(clock) {}
  BuyerNames(const BuyerNames&) = delete;
  BuyerNames& operator=(const BuyerNames&) = delete;

  // One list's rows, in their order: a row goes out as soon as its buyer's
  // name is known and no row before it waits; the others wait for finish().
  class ListRows {
   public:
    ListRows(BuyerNames& names, std::function<void(std::string_view)> append)
        : names_(names), append_(std::move(append)) {}
    // Back to no rows (the rows are read again from the first).
    void clear() { waiting_.clear(); }
    // `row` without its buyer's name (it is set here), then "\r\n".
    void add(proto::OrderSummary& row, std::int64_t userId);
    // Reads the names still missing on `link`, then gives the waiting rows.
    // False when a statement failed: the rows are no list then.
    bool finish(DatabaseLink& link);

   private:
    struct Waiting {
      std::string line;  // without the name
      std::size_t nameAt;
      std::int64_t userId;
      std::optional<std::string> name;  // when known
    };
    BuyerNames& names_;
    std::function<void(std::string_view)> append_;
    std::vector<Waiting> waiting_;
    std::string line_;
  };

 private:
  struct Entry {
    std::string name;  // as it goes into a row; empty for an id without a user
    std::chrono::milliseconds at;
  };
  std::optional<std::string> find(std::int64_t userId) const;
  void remember(const std::vector<std::pair<std::int64_t, std::string>>& names);

  const Clock& clock_;
  mutable std::shared_mutex mutex_;
  std::unordered_map<std::int64_t, Entry> names_;
};

}  // namespace hub
