#include "protocol/stranger_roll.h"

namespace proto::detail {

std::vector<long long> StrangerRoll::admit(long long number, const std::string& address, Clock::time_point since) {
  std::vector<long long> closed;
  for (auto it = byAddress_.find(address); it != byAddress_.end() && it->second.size() >= limits_.perAddress;
       it = byAddress_.find(address)) {
    closed.push_back(it->second.front()->number);
    erase(it->second.front());
  }
  while (reach_.size() >= limits_.total) closed.push_back(*takeOldest());
  Stranger& added = all_.emplace_back();
  added.number = number;
  added.address = address;
  added.arrived = added.inReachSince = since;
  byNumber_[number] = std::prev(all_.end());
  putInReach(std::prev(all_.end()));
  return closed;
}

void StrangerRoll::putInReach(Arrivals::iterator it) {
  Reach& ofAddress = byAddress_[it->address];
  ofAddress.push_back(it);
  it->inAddress = std::prev(ofAddress.end());
  reach_.push_back(it);
  it->inReach = std::prev(reach_.end());
  it->shielded = false;
}

void StrangerRoll::takeOutOfReach(Arrivals::iterator it) {
  const auto ofAddress = byAddress_.find(it->address);
  ofAddress->second.erase(it->inAddress);
  if (ofAddress->second.empty()) byAddress_.erase(ofAddress);
  reach_.erase(it->inReach);
  it->shielded = true;
}

void StrangerRoll::erase(Arrivals::iterator it) {
  if (!it->shielded) takeOutOfReach(it);
  byNumber_.erase(it->number);
  all_.erase(it);
}

bool StrangerRoll::forget(long long number) {
  const auto it = byNumber_.find(number);
  if (it == byNumber_.end()) return false;
  erase(it->second);
  return true;
}

std::optional<long long> StrangerRoll::takeOldest() {
  if (reach_.empty()) return std::nullopt;
  const long long number = reach_.front()->number;
  erase(reach_.front());
  return number;
}

std::vector<long long> StrangerRoll::takeArrivedBy(Clock::time_point cutoff) {
  std::vector<long long> taken;
  while (!all_.empty() && all_.front().arrived <= cutoff) {
    taken.push_back(all_.front().number);
    erase(all_.begin());
  }
  return taken;
}

bool StrangerRoll::shield(long long number) {
  const auto it = byNumber_.find(number);
  if (it == byNumber_.end()) return false;
  if (!it->second->shielded) takeOutOfReach(it->second);
  return true;
}

// Back at the end of the lists, its crowded deadline counted from now: it
// has just shown it is alive (an agent who mistyped the password gets a
// whole login deadline to try again, while the silent go first), and the
// lists stay in order of time in reach, so no admit or deadline searches
// them. A guesser gains nothing by it: the caps still count it, and each
// of its guesses waits for the hub's throttle.
bool StrangerRoll::settle(long long number, Clock::time_point now) {
  const auto it = byNumber_.find(number);
  if (it == byNumber_.end() || !it->second->shielded) return false;
  it->second->inReachSince = now;
  putInReach(it->second);
  return true;
}

std::vector<long long> StrangerRoll::takeDue(Clock::time_point now, const Deadlines& d) {
  std::vector<long long> taken = takeArrivedBy(now - d.idle);
  for (auto it = reach_.begin(); it != reach_.end() && (*it)->inReachSince <= now - d.crowded;) {
    const auto next = std::next(it);
    if (reach_.size() > d.total || byAddress_.at((*it)->address).size() > d.perAddress) {
      taken.push_back((*it)->number);
      erase(*it);
    }
    it = next;
  }
  return taken;
}

std::optional<StrangerRoll::Clock::time_point> StrangerRoll::nextDue(const Deadlines& d) const {
  if (all_.empty()) return std::nullopt;
  Clock::time_point next = all_.front().arrived + d.idle;
  if (reach_.empty()) return next;
  if (reach_.size() > d.total) return std::min(next, reach_.front()->inReachSince + d.crowded);
  for (const auto& [address, strangers] : byAddress_)
    if (strangers.size() > d.perAddress) next = std::min(next, strangers.front()->inReachSince + d.crowded);
  return next;
}

std::optional<StrangerRoll::Clock::time_point> StrangerRoll::oldestSince() const {
  if (all_.empty()) return std::nullopt;
  return all_.front().arrived;
}

std::string StrangerRoll::addressOf(long long number) const {
  const auto it = byNumber_.find(number);
  return it == byNumber_.end() ? std::string() : it->second->address;
}

}  // namespace proto::detail
