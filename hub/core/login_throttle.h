#pragma once
// Failed logins slow down the ones that follow them. After kFreeFailures
// refusals for one user name, or from one address, within kWindow, each
// further refusal is answered only after a delay that doubles from 1 s up
// to 60 s; a correct login of another name from that address goes through
// at once. After kFreeFailures refusals of one name from one address, the
// name's checks from there take turns, one per such delay, so guesses sent
// on many connections at once get no more checks than guesses sent one
// after another. A check whose turn is at most kLongestHold away waits for
// it; one whose turn is further off is not checked at all, and its login is
// told at once when to try again: an agent behind the guesser's address (an
// office behind one NAT) hears within seconds why it cannot get in yet. The
// name's checks from other addresses are not held up by them, so its owner
// elsewhere is let in at once.
//
// What is held is a callback per connection, run by runDue() once it is
// due; a connection holds at most one. Nothing here sleeps: the hub calls
// runDue() from a timer. Used under the hub lock only.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace hub {

class Clock;

class LoginThrottle {
 public:
  using Ms = std::chrono::milliseconds;
  static constexpr int kFreeFailures = 5;
  static constexpr Ms kWindow = std::chrono::minutes(10);
  static constexpr Ms kFirstDelay = std::chrono::seconds(1);
  static constexpr Ms kMaxDelay = std::chrono::seconds(60);

  explicit LoginThrottle(const Clock& clock);

  // The delay after `failures` recent refusals: none up to kFreeFailures,
  // then 1 s, 2 s, 4 s ... 60 s.
  static Ms delayAfter(int failures);

  // Before a login's check: its turn. Now: check it. Held: `check` is held
  // until its turn, `wait` away. TooFar: not checked, not held; its turn
  // is `wait` away.
  static constexpr Ms kLongestHold = std::chrono::seconds(2);
  struct Turn {
    enum Kind { Now, Held, TooFar } kind = Now;
    Ms wait{0};
  };
  Turn holdCheck(long long connection, std::string_view user, std::string_view address, std::function<void()> check);
  // A check of the name from the address is under way (the database is
  // asked), and its verdict is in: until then it counts as a refusal to
  // come, so guesses sent at once on many connections take turns too.
  void checkStarted(std::string_view user, std::string_view address);
  void checkEnded(std::string_view user, std::string_view address);
  // A refused login, counted for its name and its address; gives how long
  // its answer is to be held.
  Ms refused(std::string_view user, std::string_view address);
  // An accepted login: the name's refusals are forgotten, and those of the
  // name from that address; other addresses keep their turns.
  void accepted(std::string_view user, std::string_view address);

  void hold(long long connection, Ms delay, std::function<void()> run);
  bool isHolding(long long connection) const;
  // The connection is gone: what it held is dropped unrun.
  void forget(long long connection);
  // Runs what is due, in the order it falls due; gives how many ran.
  std::size_t runDue();
  std::size_t holding() const { return held_.size(); }
  // Records kept of names, of addresses and of pairs of both, each: beyond
  // it those without anything recent go, then the ones whose last refusal
  // is oldest (a name under throttle last), so guesses under ever new names
  // from ever new addresses keep the throttle within a few MiB.
  static constexpr std::size_t kMaxRecords = 20000;
  // Names and addresses with a record (bounded, see Keys).
  std::size_t rememberedKeys() const {
    return users_.records.size() + addresses_.records.size() + pairs_.records.size();
  }

 private:
  // The latest refusals (at most kRemembered, in units of 100 ms on the
  // steady clock) in a ring, so a record is a few dozen bytes.
  static constexpr std::size_t kRemembered = 16;
  struct Record {
    std::array<std::uint32_t, kRemembered> failures{};
    std::uint8_t first = 0, count = 0;
    std::uint16_t heldChecks = 0;  // of a pair
    std::uint16_t checking = 0;    // of a pair: checks under way, their verdict not yet in
    bool busy() const { return heldChecks != 0 || checking != 0; }
    Ms nextCheck{0};
    void forget() { first = count = 0; }
    std::uint32_t latest() const { return count ? failures[(first + count - 1) % kRemembered] : 0; }
  };
  struct Held {
    long long connection;
    Ms due;
    std::function<void()> run;
    std::string checkOf;  // a held check: the name and address it is counted for
  };

  // Names or addresses; those with nothing recent are dropped now and then,
  // so guesses under ever new names cannot fill the memory.
  struct Keys {
    std::unordered_map<std::string, Record> records;
    std::size_t pruneAbove = 4096;
  };
  // Since the throttle began, rounded up: a refusal counts a little longer,
  // never shorter.
  std::uint32_t tick(Ms at) const {
    return static_cast<std::uint32_t>((std::max<std::int64_t>((at - since_).count(), 0) + 99) / 100);
  }
  Ms timeOf(std::uint32_t tick) const { return since_ + Ms(static_cast<std::int64_t>(tick) * 100); }

  Ms now() const;
  int recentFailures(Record& r) const;
  // `key` as made by keyOf() or pairOf().
  Record& recordOf(Keys& keys, std::string_view key);
  void countFailure(Keys& keys, std::string_view key);
  void prune(Keys& keys);
  void checkDone(const Held& h);

  const Clock& clock_;
  Ms since_;
  Keys users_;
  Keys addresses_;
  Keys pairs_;  // name and address: who waits for whose turn
  std::vector<Held> held_;
};

}  // namespace hub
