#pragma once
// What the hub's threads share about the desks, behind one lock ("the hub
// lock"): who is logged in (OnlineDesks and its roster), the new orders
// announced and waiting (NewOrderIntake), the login throttle and the logins
// being checked. The delivery thread holds it for a desk's request, the
// event loop and the notice reader for a notice, the login lane for a
// verdict, the change lane to send "orderchanged|". No database statement
// runs under it, no desk's message is deciphered and no list read: what
// bystanders need is never held for the database.
#include <string>
#include <unordered_set>
#include <vector>

#include "hub/core/annotated_mutex.h"
#include "hub/core/desk_broadcast.h"
#include "hub/core/login_throttle.h"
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

  mutable Mutex lock;

  // The desk connections themselves (they lock themselves): sends, closes.
  proto::DeskListener& transport;
  OnlineDesks desks GUARDED_BY(lock);
  LoginThrottle throttle GUARDED_BY(lock);
  NewOrderIntake intake GUARDED_BY(lock);
  // Connections whose login the login lane is checking: answered once,
  // and a second login meanwhile is not checked.
  std::unordered_set<long long> loginsChecking GUARDED_BY(lock);

  // Under the lock, to every desk logged in.
  void sendToAll(const std::vector<std::string>& texts) override EXCLUDES(lock);
};

}  // namespace hub
