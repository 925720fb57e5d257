#pragma once
// What the hub's threads share about the desks, behind one lock ("the hub
// lock"): who is logged in (OnlineDesks and its roster), the new orders
// announced and waiting (NewOrderIntake) and the login throttle. The
// delivery thread holds it for a desk's request, the event loop for a
// notice, the change lane to send "orderchanged|". Taken before the main
// link's lock when both are needed; never held while a desk's message is
// deciphered or a list read.
#include <string>
#include <vector>

#include "hub/core/annotated_mutex.h"
#include "hub/core/desk_broadcast.h"
#include "hub/core/login_throttle.h"
#include "hub/core/main_link.h"
#include "hub/core/new_order_intake.h"
#include "hub/core/online_desks.h"

namespace proto {
class DeskListener;
}

namespace hub {

class ExchangeDirectory;
class HubLog;
class WaitingJournal;

class HubState final : public DeskBroadcast {
 public:
  // `noticeJournal`: the notices that came while the main link was down.
  HubState(proto::DeskListener& transport, RosterObserver* rosterObserver, ExchangeDirectory& exchange,
           WaitingJournal& noticeJournal, HubLog& log);
  HubState(const HubState&) = delete;
  HubState& operator=(const HubState&) = delete;

  mutable Mutex lock ACQUIRED_BEFORE(MainLink::lock);

  // The desk connections themselves (they lock themselves): sends, closes.
  proto::DeskListener& transport;
  OnlineDesks desks GUARDED_BY(lock);
  LoginThrottle throttle GUARDED_BY(lock);
  NewOrderIntake intake GUARDED_BY(lock);

  // Under the lock, to every desk logged in.
  void sendToAll(const std::vector<std::string>& texts) override EXCLUDES(lock);
};

}  // namespace hub
