#include "hub/core/hub_state.h"

#include "hub/core/hub_log.h"

namespace hub {

HubState::HubState(proto::DeskListener& transport, RosterObserver* rosterObserver, ExchangeDirectory& exchange,
                   WaitingJournal& noticeJournal, HubLog& log)
    : transport(transport),
      desks(transport, rosterObserver),
      throttle(log.clock()),
      intake(desks, exchange, noticeJournal, log) {}

void HubState::sendToAll(const std::vector<std::string>& texts) {
  if (texts.empty()) return;
  MutexLock held(lock);
  for (const std::string& text : texts) desks.sendToAll(text);
}

}  // namespace hub
