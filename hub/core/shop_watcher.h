#pragma once
// What others write to the shop, noticed by the hub: new rows of the order
// history (a buyer's cancel or receipt, a payment callback, the back
// office) and new orders, each looked for by primary key above the highest
// one seen, every second on a link and a thread of the watcher's own (a
// look reads an index range, never the order table). The hub's own history
// rows (notes beginning "订单台") are its changes, announced already.
//
// Subscribers implement ShopWatcher::Sink and are told, on the watcher's
// thread, of each order changed (with its row as it now reads) and of each
// order that no notice announced within kNoticeGrace of its being seen.
// The highest order seen is kept in a file, so that a start announces the
// orders placed while the hub was stopped (those of the last 24 hours at
// most, newest first).
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hub/core/own_history_rows.h"
#include "hub/core/annotated_mutex.h"
#include "hub/core/database_link.h"
#include "protocol/order_rows.h"

namespace hub {

class HubLog;

class ShopWatcher {
 public:
  class Sink {
   public:
    virtual ~Sink() = default;
    // A history row the hub did not write: who (its action_user) and the
    // order's row as read after it (stand-ins filled).
    virtual void orderChanged(const std::string& actionUser, const proto::OrderSummary& row) = 0;
    // An order no notice brought (or placed while the hub was stopped).
    virtual void orderFound(const std::string& orderSn) = 0;
  };

  static constexpr std::chrono::milliseconds kPeriod{1000};
  static constexpr std::chrono::milliseconds kNoticeGrace{2000};
  static constexpr std::int64_t kCatchUpSeconds = 24 * 3600;
  static constexpr std::size_t kMaxPerLook = 500;
  // The file of the highest order seen, in the exchange directory (not
  // ".txt", which the web server serves).
  static constexpr std::string_view kMarkName = "orderwatch.mark";

  // Whether an order found came with its notice is the sink's to know.
  ShopWatcher(db::ConnectParams params, HubLog& log, std::string markPath, Sink& sink);
  // One more sink, told the same after the first; before start.
  void subscribe(Sink& sink) { sinks_.push_back(&sink); }
  // The rows the hub wrote itself, announced when written; before start.
  void skipOwn(OwnHistoryRows& rows) { own_ = &rows; }
  ~ShopWatcher();  // stops
  ShopWatcher(const ShopWatcher&) = delete;
  ShopWatcher& operator=(const ShopWatcher&) = delete;

  // The catch-up of the orders placed while stopped and the first look
  // (with `firstLookNow`, before it returns: what is written from then on
  // is news; without, when the database may be away, on the thread), then a
  // look every kPeriod on the watcher's thread.
  void start(bool firstLookNow) EXCLUDES(mutex_);
  // Orders still waiting for their notice are told to the sinks at once.
  void stop() EXCLUDES(mutex_);

  // One look (the thread's, or a test's while it is not started): the
  // catch-up first if not done yet.
  void look();

 private:
  struct Seen {
    std::int64_t orderId;
    std::string orderSn;
    std::chrono::steady_clock::time_point at;
  };
  bool catchUp();
  void lookAtHistory();
  // `graceOver`: every order seen is told now (at a stop).
  void lookAtOrders(bool graceOver = false);
  void saveMark();

  DatabaseLink link_;
  HubLog& log_;
  OwnHistoryRows* own_ = nullptr;
  std::string markPath_;
  std::vector<Sink*> sinks_;
  bool caughtUp_ = false;
  std::int64_t lastAction_ = -1;  // -1: not read yet
  std::int64_t lastOrder_ = 0;
  std::int64_t savedOrder_ = -1;
  std::deque<Seen> waiting_;  // seen, the notice's grace not over

  Mutex mutex_;
  CondVar wake_;
  bool stopping_ GUARDED_BY(mutex_) = false;
  std::thread thread_;
};

}  // namespace hub
