#pragma once
// The order changes' lane (confirm, ship, receipt): a thread of its own
// that runs them one at a time in the order the desks sent them, on a
// database link of its own (made from the main link's settings, opened and
// reopened as it is) under a lock of its own, with the journal of the
// changes that link could not take. A change the database makes wait
// (MyISAM locks the order table for a long list's scan) then holds up no
// heartbeat, chat, list, login or new-order notice.
//
// Its lock is taken alone: only by the lane's own thread for a change, at
// start and stop, and tried (never waited for) by the reconnect timer and
// by a list's look at the links. What a change has to tell every desk
// ("orderchanged|") goes to the DeskBroadcast from the lane's thread once
// that lock is released, so the hub lock is never taken under it.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hub/core/annotated_mutex.h"
#include "hub/core/database_link.h"
#include "hub/core/locked_link.h"
#include "hub/core/order_changes.h"
#include "hub/core/waiting_journal.h"
#include "protocol/messages.h"

namespace proto {
class DeskListener;
class PayloadCipher;
namespace detail {
class SerialExecutor;
}
}  // namespace proto

namespace hub {

class DeskBroadcast;
class OrderSearchIndex;
class ExchangeDirectory;
class HubLog;
class HubMetrics;

class ChangeLane {
 public:
  // `desks`: where a change's answer goes; `everyDesk`: its "orderchanged|".
  ChangeLane(const db::ConnectParams& params, ExchangeDirectory& exchange, const proto::PayloadCipher& cipher,
             proto::DeskListener& desks, DeskBroadcast& everyDesk, HubLog& log);
  ~ChangeLane();  // stops
  ChangeLane(const ChangeLane&) = delete;
  ChangeLane& operator=(const ChangeLane&) = delete;

  // SHOPLOG: the shop's history row and times with every change.
  void setShopLog(bool on) EXCLUDES(link_.lock);
  // Every history row the lane writes is recorded there (the shop watcher's).
  void setOwnHistory(OwnHistoryRows* rows) EXCLUDES(link_.lock);
  // Every change read back is put in it.
  void setSearchIndex(OrderSearchIndex* index) EXCLUDES(link_.lock);
  // SHOPSHIP: a shipment also writes the back office's books (ShopShipment).
  void setShopShip(bool on) EXCLUDES(link_.lock);
  // Start-up: the link opened, what the journal kept written and told.
  void open() EXCLUDES(link_.lock);
  // The lane's thread; before the other lanes start.
  void start();
  // Drops what waits; waits for the change under way.
  void stop();

  // A well-formed change, its request and pieces, and who sent it; an
  // answer (kept, or not written) goes to `reply`.
  void submit(proto::msg::DeskCommand command, std::string request, std::vector<std::string> pieces,
              std::string reply, std::string userName);
  // Changes submitted and not yet done.
  std::size_t pending() const { return pending_; }
  // Where each change's time since it came is counted; before start.
  void setMetrics(HubMetrics* metrics) { metrics_ = metrics; }
  // For the status port: whether the lane's link is open and how many
  // changes its journal keeps; nothing while a change holds the lane's lock
  // longer than `wait`.
  struct Figures {
    bool linkUp = false;
    std::size_t kept = 0;
  };
  std::optional<Figures> figuresWithin(std::chrono::milliseconds wait) const EXCLUDES(link_.lock);

  // The lane's link: opened, closed and reconnected as the others are (a
  // change under way has it open, or reconnects it itself).
  LockedLink& link() { return link_; }
  const LockedLink& link() const { return link_; }

 private:
  // Sends what the changes written meanwhile tell every desk.
  void announce() EXCLUDES(link_.lock);

  DatabaseLink rawLink_;
  LockedLink link_{rawLink_};  // its lock: the lane's
  WaitingJournal journal_ GUARDED_BY(link_.lock);
  OrderChanges changes_ GUARDED_BY(link_.lock);
  proto::DeskListener& desks_;
  DeskBroadcast& everyDesk_;
  // Set by start() before any other lane runs, and kept until destruction.
  std::shared_ptr<proto::detail::SerialExecutor> thread_;
  std::atomic<std::size_t> pending_{0};
  HubMetrics* metrics_ = nullptr;  // set before start
};

}  // namespace hub
