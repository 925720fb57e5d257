#pragma once
// Work of many owners taken in turn: each owner's items in the order they
// came, the owners round and round, so that one owner's hundred items wait
// behind another's one only once. Not locked: its user holds a lock.
#include <cstddef>
#include <deque>
#include <unordered_map>
#include <utility>
#include <vector>

namespace hub {

template <typename Owner, typename Item>
class FairQueue {
 public:
  void push(const Owner& owner, Item item) {
    auto& items = queues_[owner];
    if (items.empty()) turns_.push_back(owner);
    items.push_back(std::move(item));
  }
  bool empty() const { return turns_.empty(); }
  std::size_t waiting(const Owner& owner) const {
    const auto it = queues_.find(owner);
    return it == queues_.end() ? 0 : it->second.size();
  }
  // The first item of the owner whose turn it is (not empty()).
  Item pop() {
    const Owner owner = turns_.front();
    turns_.pop_front();
    auto it = queues_.find(owner);
    Item item = std::move(it->second.front());
    it->second.pop_front();
    if (it->second.empty())
      queues_.erase(it);
    else
      turns_.push_back(owner);
    return item;
  }
  // Up to `max` items that `match` holds, taken out in turn order (the
  // rest keep theirs).
  template <typename Match>
  std::vector<Item> takeIf(Match match, std::size_t max) {
    std::vector<Item> taken;
    for (auto owner = turns_.begin(); owner != turns_.end() && taken.size() < max;) {
      auto& items = queues_[*owner];
      for (auto it = items.begin(); it != items.end() && taken.size() < max;) {
        if (match(*it)) {
          taken.push_back(std::move(*it));
          it = items.erase(it);
        } else {
          ++it;
        }
      }
      if (items.empty()) {
        queues_.erase(*owner);
        owner = turns_.erase(owner);
      } else {
        ++owner;
      }
    }
    return taken;
  }
  void clear() {
    queues_.clear();
    turns_.clear();
  }

 private:
  std::unordered_map<Owner, std::deque<Item>> queues_;
  std::deque<Owner> turns_;  // owners with items waiting, whose turn is next first
};

}  // namespace hub
