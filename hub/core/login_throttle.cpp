#include "hub/core/login_throttle.h"

#include <algorithm>

#include "hub/core/clock.h"

namespace hub {
namespace {

// A user name in the shop has at most 60 bytes; longer ones are told apart
// by their beginning, so a guess cannot make the hub keep kilobytes per name.
constexpr std::size_t kKeyBytes = 64;

std::string keyOf(std::string_view text) { return std::string(text.substr(0, kKeyBytes)); }
// A name and an address; a name's first bytes then the address, which is
// short, so the shortened name cannot run into it.
std::string pairOf(std::string_view user, std::string_view address) {
  return keyOf(user) + '\n' + keyOf(address);
}

}  // namespace

LoginThrottle::LoginThrottle(const Clock& clock) : clock_(clock), since_(clock.steady()) {}

LoginThrottle::Ms LoginThrottle::delayAfter(int failures) {
  if (failures < kFreeFailures) return Ms(0);
  const int doublings = failures - kFreeFailures;
  if (doublings >= 6) return kMaxDelay;  // 64 s would be past it
  return std::min(kMaxDelay, kFirstDelay * (1 << doublings));
}

LoginThrottle::Ms LoginThrottle::now() const { return clock_.steady(); }

int LoginThrottle::recentFailures(Record& r) const {
  const Ms since = now() - kWindow;
  while (r.count > 0 && timeOf(r.failures[r.first]) <= since) {
    r.first = static_cast<std::uint8_t>((r.first + 1) % kRemembered);
    --r.count;
  }
  return r.count;
}

LoginThrottle::Record& LoginThrottle::recordOf(Keys& keys, std::string_view key) {
  if (keys.records.size() >= keys.pruneAbove) prune(keys);
  return keys.records[std::string(key)];
}

void LoginThrottle::prune(Keys& keys) {
  for (auto it = keys.records.begin(); it != keys.records.end();) {
    if (!it->second.busy() && recentFailures(it->second) == 0)
      it = keys.records.erase(it);
    else
      ++it;
  }
  if (keys.records.size() >= kMaxRecords * 3 / 4) {
    // Still full of recent guesses: down to half, those with the fewest
    // refusals going first (a sprayed name has one, a name under throttle
    // five or more), of them the ones refused longest ago; never a record
    // that a held check counts on.
    auto rank = [](const Record& r) {
      return static_cast<std::uint64_t>(std::min<int>(r.count, kFreeFailures)) << 32 | r.latest();
    };
    std::vector<std::uint64_t> ranks;
    ranks.reserve(keys.records.size());
    for (const auto& [key, r] : keys.records)
      if (!r.busy()) ranks.push_back(rank(r));
    const std::size_t drop = std::min(ranks.size(), keys.records.size() - kMaxRecords / 2);
    if (drop > 0) {
      std::nth_element(ranks.begin(), ranks.begin() + static_cast<std::ptrdiff_t>(drop - 1), ranks.end());
      const std::uint64_t cut = ranks[drop - 1];
      std::size_t dropped = 0;
      for (auto it = keys.records.begin(); it != keys.records.end() && dropped < drop;) {
        if (!it->second.busy() && rank(it->second) <= cut) {
          it = keys.records.erase(it);
          ++dropped;
        } else {
          ++it;
        }
      }
    }
  }
  keys.pruneAbove = std::clamp<std::size_t>(keys.records.size() * 2, 4096, kMaxRecords);
}

void LoginThrottle::countFailure(Keys& keys, std::string_view key) {
  Record& r = recordOf(keys, key);
  recentFailures(r);
  if (r.count == kRemembered) {
    r.first = static_cast<std::uint8_t>((r.first + 1) % kRemembered);
    --r.count;
  }
  r.failures[(r.first + r.count) % kRemembered] = tick(now());
  ++r.count;
}

LoginThrottle::Turn LoginThrottle::holdCheck(long long connection, std::string_view user, std::string_view address,
                                             std::function<void()> check) {
  const auto it = pairs_.records.find(pairOf(user, address));
  if (it == pairs_.records.end()) return {};
  Record& r = it->second;
  // Checks waiting or under way count as refusals to come: most of them are.
  const Ms delay = delayAfter(recentFailures(r) + r.heldChecks + r.checking);
  if (delay == Ms(0)) return {};
  const Ms at = now();
  const Ms turn = std::max(at, r.nextCheck);
  if (turn - at > kLongestHold) return {Turn::TooFar, turn - at};
  r.nextCheck = turn + delay;
  if (turn == at) return {};
  ++r.heldChecks;
  held_.push_back({connection, turn, std::move(check), it->first});
  return {Turn::Held, turn - at};
}

void LoginThrottle::checkStarted(std::string_view user, std::string_view address) {
  Record& r = recordOf(pairs_, pairOf(user, address));
  if (r.checking < UINT16_MAX) ++r.checking;
}

void LoginThrottle::checkEnded(std::string_view user, std::string_view address) {
  const auto it = pairs_.records.find(pairOf(user, address));
  if (it != pairs_.records.end() && it->second.checking > 0) --it->second.checking;
}

LoginThrottle::Ms LoginThrottle::refused(std::string_view user, std::string_view address) {
  const std::string name = keyOf(user), from = keyOf(address);
  const int before = std::max(recentFailures(recordOf(users_, name)), recentFailures(recordOf(addresses_, from)));
  countFailure(users_, name);
  countFailure(addresses_, from);
  countFailure(pairs_, pairOf(user, address));
  return delayAfter(before);
}

void LoginThrottle::accepted(std::string_view user, std::string_view address) {
  if (const auto it = users_.records.find(keyOf(user)); it != users_.records.end()) it->second.forget();
  if (const auto it = pairs_.records.find(pairOf(user, address)); it != pairs_.records.end()) {
    it->second.forget();
    it->second.nextCheck = Ms(0);
  }
}

void LoginThrottle::hold(long long connection, Ms delay, std::function<void()> run) {
  held_.push_back({connection, now() + delay, std::move(run), {}});
}

bool LoginThrottle::isHolding(long long connection) const {
  return std::any_of(held_.begin(), held_.end(), [connection](const Held& h) { return h.connection == connection; });
}

void LoginThrottle::forget(long long connection) {
  std::erase_if(held_, [this, connection](const Held& h) {
    if (h.connection != connection) return false;
    checkDone(h);
    return true;
  });
}

std::size_t LoginThrottle::runDue() {
  const Ms at = now();
  std::vector<Held> due;
  std::erase_if(held_, [&](Held& h) {
    if (h.due > at) return false;
    due.push_back(std::move(h));
    return true;
  });
  std::stable_sort(due.begin(), due.end(), [](const Held& a, const Held& b) { return a.due < b.due; });
  for (Held& h : due) {
    checkDone(h);
    h.run();  // may hold anew
  }
  return due.size();
}

void LoginThrottle::checkDone(const Held& h) {
  if (h.checkOf.empty()) return;
  if (auto it = pairs_.records.find(h.checkOf); it != pairs_.records.end()) --it->second.heldChecks;
}

}  // namespace hub
