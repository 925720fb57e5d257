#pragma once
// The Roster together with the desk connections it names: what the other
// hub parts do with the logged-in desks. Everything here runs under the hub
// lock; the roster observer is told of every change and must not block.
#include <chrono>
#include <cstddef>
#include <functional>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hub/core/roster.h"

namespace proto {
class DeskListener;
}

namespace hub {

class RosterObserver {
 public:
  virtual ~RosterObserver() = default;
  // The roster in order, after every change (the console's roster list).
  virtual void rosterChanged(const std::vector<RosterEntry>& entries) = 0;
};

class OnlineDesks {
 public:
  explicit OnlineDesks(proto::DeskListener& desks, RosterObserver* observer = nullptr);

  const Roster& roster() const { return roster_; }
  bool isLoggedIn(long long connection) const { return roster_.findConnection(connection).has_value(); }
  std::string userNameOf(long long connection) const { return roster_.userNameOf(connection); }

  // An accepted login: another connection under the same name is closed and
  // dropped, then the desk is appended and its connection trusted with
  // large messages. Does not refresh the roster list.
  void enter(long long connection, std::string userName);
  // A gone connection: its entry removed; gives the name, empty when none.
  bool leave(long long connection, std::string* userName);
  // The console's kick: close the connection, drop the entry, refresh.
  bool kickConnection(long long connection);
  bool kickAt(std::size_t position);

  // Gives how many desks took it; a `tag` other than 0 is reported by the
  // transport for each of them (acknowledged or not).
  std::size_t sendToAll(std::string_view text, std::uint64_t tag = 0);
  // "recordonline|" with every name, to every desk.
  void broadcastRoster();
  // A desk asked for the roster, or one left: the roster goes to every desk
  // now, or, when one went less than kRosterSpacing ago, the latest roster
  // once that time is up, however many asked meanwhile (a mass login of
  // N desks would otherwise send N rosters of N names to N desks).
  void rosterWanted();
  static constexpr std::chrono::milliseconds kRosterSpacing{200};
  // How the owner is asked to call sendWantedRoster() after a while (on
  // another thread, under the hub lock); until set, the roster goes at once.
  void setRosterTimer(std::function<void(std::chrono::milliseconds)> arm) { armRosterTimer_ = std::move(arm); }
  // The roster wanted meanwhile, if any.
  void sendWantedRoster();
  // Tell the observer (the console's roster list).
  void refreshList();

 private:
  proto::DeskListener& desks_;
  RosterObserver* observer_;
  Roster roster_;
  std::function<void(std::chrono::milliseconds)> armRosterTimer_;
  std::chrono::steady_clock::time_point rosterSentAt_{};
  bool rosterWanted_ = false;
};

}  // namespace hub
