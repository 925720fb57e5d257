#pragma once
// The connections that have not logged in yet, oldest first, with the
// address each came from. A listener asks it whom to close: the oldest
// stranger of an address that has too many, or the oldest of all when
// there are too many in all, so that a desk arriving during a flood of
// connections that never log in still gets in. Not thread-safe.
#include <chrono>
#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace proto::detail {

class StrangerRoll {
 public:
  using Clock = std::chrono::steady_clock;
  struct Limits {
    std::size_t perAddress = 64;
    std::size_t total = 2000;
  };

  explicit StrangerRoll(Limits limits) : limits_(limits) {}

  // A new stranger (its number not yet in the roll). Gives the numbers to
  // close to keep within the limits, already forgotten; never `number`.
  std::vector<long long> admit(long long number, const std::string& address, Clock::time_point since);
  // Logged in, or gone: no longer a stranger. False when it was not one.
  bool forget(long long number);
  // Forgets and gives the oldest stranger, if any.
  std::optional<long long> takeOldest();
  // Forgets and gives the strangers that arrived at or before `cutoff`.
  std::vector<long long> takeArrivedBy(Clock::time_point cutoff);

  // When a stranger is closed: after `idle` always; after `crowded` while
  // its address holds more than `perAddress` strangers or the roll more
  // than `total` (a desk connects at start and its agent may type the
  // password minutes later; the caps and keepalive bound the rest).
  struct Deadlines {
    Clock::duration crowded, idle;
    std::size_t perAddress, total;
  };
  // Forgets and gives the strangers due at `now`, oldest first.
  std::vector<long long> takeDue(Clock::time_point now, const Deadlines& d);
  // When takeDue may give the next one (after a takeDue at `now`).
  std::optional<Clock::time_point> nextDue(const Deadlines& d) const;
  // When the oldest stranger arrived.
  std::optional<Clock::time_point> oldestSince() const;
  std::size_t size() const { return all_.size(); }
  // The address of a stranger in the roll ("" when none).
  std::string addressOf(long long number) const;

 private:
  struct Stranger {
    long long number;
    std::string address;
    Clock::time_point since;
    std::list<long long>::iterator inAddress;
  };
  void erase(std::list<Stranger>::iterator it);

  Limits limits_;
  std::list<Stranger> all_;  // oldest first
  std::unordered_map<long long, std::list<Stranger>::iterator> byNumber_;
  // Each address's strangers, oldest first.
  std::unordered_map<std::string, std::list<long long>> byAddress_;
};

}  // namespace proto::detail
