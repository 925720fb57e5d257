#pragma once
// The logged-in desks, in order of login. At most one entry per user name
// (bytes compared). Used only under the hub lock.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hub {

struct RosterEntry {
  long long connection = 0;
  std::string userName;  // GBK, as the desk sent it
  bool operator==(const RosterEntry&) const = default;
};

class Roster {
 public:
  const std::vector<RosterEntry>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }

  void append(long long connection, std::string userName);
  // Position of the first entry with that connection / user name.
  std::optional<std::size_t> findConnection(long long connection) const;
  std::optional<std::size_t> findUser(std::string_view userName) const;
  // The user name of a connection, empty text when it has no entry.
  std::string userNameOf(long long connection) const;
  void removeAt(std::size_t position);
  std::vector<std::string> userNames() const;

 private:
  std::vector<RosterEntry> entries_;
};

}  // namespace hub
