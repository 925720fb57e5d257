/*
 * Keeps the desks in one vector in the order they were added and finds them by scanning from the
 * front, so each lookup's cost grows with their number.
 */
#include "hub/core/roster.h"

#include <algorithm>

namespace hub {

// Doesn't look for an existing entry: the caller has to keep user names unique.
void Roster::append(long long connection, std::string userName) {
  entries_.push_back({connection, std::move(userName)});
}

std::optional<std::size_t> Roster::findConnection(long long connection) const {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const RosterEntry& e) { return e.connection == connection; });
  if (it == entries_.end()) return std::nullopt;
  return static_cast<std::size_t>(it - entries_.begin());
}

std::optional<std::size_t> Roster::findUser(std::string_view userName) const {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const RosterEntry& e) { return e.userName == userName; });
  if (it == entries_.end()) return std::nullopt;
  return static_cast<std::size_t>(it - entries_.begin());
}

std::string Roster::userNameOf(long long connection) const {
  auto at = findConnection(connection);
  return at ? entries_[*at].userName : std::string{};
}

// Later entries move down one, so positions found earlier go stale: after removing 0, the old 2 is
// 1. A position past the end changes nothing.
void Roster::removeAt(std::size_t position) {
  if (position < entries_.size()) entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(position));
}

std::vector<std::string> Roster::userNames() const {
  std::vector<std::string> names;
  names.reserve(entries_.size());
  for (const auto& e : entries_) names.push_back(e.userName);
  return names;
}

}  // namespace hub
