#include "protocol/stranger_roll.h"

namespace proto::detail {

std::vector<long long> StrangerRoll::admit(long long number, const std::string& address, Clock::time_point since) {
  std::vector<long long> closed;
  for (auto it = byAddress_.find(address); it != byAddress_.end() && it->second.size() >= limits_.perAddress;
       it = byAddress_.find(address)) {
    closed.push_back(it->second.front());
    forget(it->second.front());
  }
  while (!all_.empty() && all_.size() >= limits_.total) closed.push_back(*takeOldest());
  auto& ofAddress = byAddress_[address];
  ofAddress.push_back(number);
  all_.push_back({number, address, since, std::prev(ofAddress.end())});
  byNumber_[number] = std::prev(all_.end());
  return closed;
}

void StrangerRoll::erase(std::list<Stranger>::iterator it) {
  const auto list = byAddress_.find(it->address);
  list->second.erase(it->inAddress);
  if (list->second.empty()) byAddress_.erase(list);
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
  if (all_.empty()) return std::nullopt;
  const long long number = all_.front().number;
  erase(all_.begin());
  return number;
}

std::vector<long long> StrangerRoll::takeArrivedBy(Clock::time_point cutoff) {
  std::vector<long long> taken;
  while (!all_.empty() && all_.front().since <= cutoff) {
    taken.push_back(all_.front().number);
    erase(all_.begin());
  }
  return taken;
}

std::vector<long long> StrangerRoll::takeDue(Clock::time_point now, const Deadlines& d) {
  std::vector<long long> taken = takeArrivedBy(now - d.idle);
  for (auto it = all_.begin(); it != all_.end() && it->since <= now - d.crowded;) {
    const auto next = std::next(it);
    if (all_.size() > d.total || byAddress_.at(it->address).size() > d.perAddress) {
      taken.push_back(it->number);
      erase(it);
    }
    it = next;
  }
  return taken;
}

std::optional<StrangerRoll::Clock::time_point> StrangerRoll::nextDue(const Deadlines& d) const {
  if (all_.empty()) return std::nullopt;
  Clock::time_point next = all_.front().since + d.idle;
  if (all_.size() > d.total) return std::min(next, all_.front().since + d.crowded);
  for (const auto& [address, numbers] : byAddress_)
    if (numbers.size() > d.perAddress) next = std::min(next, byNumber_.at(numbers.front())->since + d.crowded);
  return next;
}

std::optional<StrangerRoll::Clock::time_point> StrangerRoll::oldestSince() const {
  if (all_.empty()) return std::nullopt;
  return all_.front().since;
}

std::string StrangerRoll::addressOf(long long number) const {
  const auto it = byNumber_.find(number);
  return it == byNumber_.end() ? std::string() : it->second->address;
}

}  // namespace proto::detail
