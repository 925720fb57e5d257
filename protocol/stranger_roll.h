#pragma once
// The connections that have not logged in yet, with the address each came
// from. A listener asks it whom to close: the oldest stranger of an address
// that has too many, or the oldest of all when there are too many in all,
// so that a desk arriving during a flood of connections that never log in
// still gets in. A stranger whose message the hub is still answering (a
// login waiting for its check) is shielded: never closed to make room nor
// at the crowded deadline. Not thread-safe.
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
  // close to keep the unshielded within the limits, already forgotten;
  // never `number`. With only shielded ones left to close, the newcomer is
  // let in over the limit.
  std::vector<long long> admit(long long number, const std::string& address, Clock::time_point since);
  // Logged in, or gone: no longer a stranger. False when it was not one.
  bool forget(long long number);
  // Forgets and gives the oldest unshielded stranger, if any.
  std::optional<long long> takeOldest();
  // Forgets and gives the strangers, shielded too, that arrived at or
  // before `cutoff`.
  std::vector<long long> takeArrivedBy(Clock::time_point cutoff);

  // The hub is answering what the stranger said: out of reach of the caps
  // and the crowded deadline until settled. False when it is no stranger.
  bool shield(long long number);
  // Answered: in reach again, as the newest (see settle's comment in the
  // .cpp). False when it is no stranger or was not shielded.
  bool settle(long long number, Clock::time_point now);

  // When a stranger is closed: after `idle` always (shielded or not);
  // after `crowded` while its address holds more than `perAddress`
  // unshielded strangers or the roll more than `total` (a desk connects at
  // start and its agent may type the password minutes later; the caps and
  // keepalive bound the rest).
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
  std::size_t size() const { return byNumber_.size(); }
  // The address of a stranger in the roll ("" when none).
  std::string addressOf(long long number) const;

 private:
  struct Stranger;
  using Arrivals = std::list<Stranger>;
  struct Stranger {
    long long number;
    std::string address;
    Clock::time_point arrived;  // for the idle deadline
    Clock::time_point inReachSince;  // arrived, or last settled: for the crowded one
    bool shielded = false;
    std::list<Arrivals::iterator>::iterator inReach, inAddress;  // unless shielded
  };
  using Reach = std::list<Arrivals::iterator>;
  void putInReach(Arrivals::iterator it);
  void takeOutOfReach(Arrivals::iterator it);
  void erase(Arrivals::iterator it);

  Limits limits_;
  Arrivals all_;  // every stranger, oldest first
  std::unordered_map<long long, Arrivals::iterator> byNumber_;
  // The unshielded, longest in reach first: of all, and of each address.
  Reach reach_;
  std::unordered_map<std::string, Reach> byAddress_;
};

}  // namespace proto::detail
