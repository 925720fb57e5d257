#include "hub/core/online_desks.h"

#include "protocol/desk_listener.h"
#include "protocol/messages.h"

namespace hub {

OnlineDesks::OnlineDesks(proto::DeskListener& desks, RosterObserver* observer) : desks_(desks), observer_(observer) {}

void OnlineDesks::enter(long long connection, std::string userName) {
  // A desk logging in again on its own connection keeps that connection;
  // closing it would throw the desk out by its own login.
  if (auto own = roster_.findConnection(connection)) roster_.removeAt(*own);
  if (auto other = roster_.findUser(userName)) {
    // Said before it goes (disconnect sends what is queued first), so that
    // two desks of one account do not knock each other off without a word.
    const long long first = roster_.entries()[*other].connection;
    desks_.send(first, proto::msg::buildMsg(proto::msg::kTextLoggedInElsewhere));
    desks_.disconnect(first);
    roster_.removeAt(*other);
  }
  roster_.append(connection, std::move(userName));
  // Until now the transport held this connection to login-sized messages;
  // a desk's lists, changes and chat may be far larger.
  desks_.trust(connection);
}

bool OnlineDesks::leave(long long connection, std::string* userName) {
  auto at = roster_.findConnection(connection);
  if (!at) return false;
  if (userName) *userName = roster_.entries()[*at].userName;
  roster_.removeAt(*at);
  return true;
}

bool OnlineDesks::kickAt(std::size_t position) {
  if (position >= roster_.size()) return false;
  desks_.disconnect(roster_.entries()[position].connection);
  roster_.removeAt(position);
  refreshList();
  return true;
}

bool OnlineDesks::kickConnection(long long connection) {
  auto at = roster_.findConnection(connection);
  return at && kickAt(*at);
}

std::size_t OnlineDesks::sendToAll(std::string_view text, std::uint64_t tag) {
  std::vector<long long> connections;
  connections.reserve(roster_.size());
  for (const auto& e : roster_.entries()) connections.push_back(e.connection);
  return desks_.sendToEach(connections, text, tag);
}

void OnlineDesks::broadcastRoster() { sendToAll(proto::msg::buildRoster(roster_.userNames())); }

void OnlineDesks::rosterWanted() {
  const auto now = std::chrono::steady_clock::now();
  if (!armRosterTimer_ || (!rosterWanted_ && now - rosterSentAt_ >= kRosterSpacing)) {
    rosterSentAt_ = now;
    broadcastRoster();
    return;
  }
  if (rosterWanted_) return;  // the timer runs
  rosterWanted_ = true;
  armRosterTimer_(std::chrono::duration_cast<std::chrono::milliseconds>(rosterSentAt_ + kRosterSpacing - now));
}

void OnlineDesks::sendWantedRoster() {
  if (!rosterWanted_) return;
  rosterWanted_ = false;
  rosterSentAt_ = std::chrono::steady_clock::now();
  broadcastRoster();
}

void OnlineDesks::refreshList() {
  if (observer_) observer_->rosterChanged(roster_.entries());
}

}  // namespace hub
