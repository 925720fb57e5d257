#pragma once
// A desk's shipment ("fhorder") written as the shop's back office writes
// one (生成发货单 with every line, then 发货单发货): the delivery order and
// its goods, send_number, the stock, the order, the buyer's points with
// their account row, and the bonus. MyISAM has no transactions, so the
// statements come in an order that a crash, a lost link or the statement's
// retry can cut anywhere, and that writing the same change again (the
// journal's replay, the link's retry) completes without doubling anything:
//
//   1  the delivery order, status 2 (made, not shipped), its delivery_sn
//      worked out from the change, so the change finds it again; inserted
//      only when not there
//   2  its goods, only when it has none
//   3  per real line, with stock taken at shipping: the line's send_number
//      and the goods' (and product's) stock in one statement, only while
//      send_number is 0
//   4  send_number of every line
//   5  the order shipped and the buyer's points in one statement, only while
//      the order is not shipped: points and their shipment go together
//   6  the points' ecs_account_log row, only when not there
//   7  the bonus rows, marked as if used on the order (used_time 0), only
//      when no marked row is there
//   8  the delivery order's status 0 (shipped): all that counts is done
//   9  the bonus rows' mark cleared
//
// A change that finds its delivery order at status 2 goes on from step 2
// (each step guarded as above); at status 0 only step 9 is left to do.
// The inserts (1, 2, 6, 7) look for their rows first and are never sent a
// second time after a lost answer (the change is then written again, and
// looks again); an INSERT ... SELECT that names its own table in a
// subquery crashed MariaDB 10.11 (Aria temporary table), so none does.
// The delivery order takes the order's values as read when the change
// began (an INSERT ... SELECT of them took ten times as long).
// docs/reliability.md follows each cut.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "hub/core/order_change.h"

namespace hub {

class DatabaseLink;
class HubLog;
class ShopSettings;

class ShopShipment {
 public:
  enum class Outcome {
    Written,    // shipped, corrected, or no such order
    // Split in the back office already, or with package lines: to be
    // written as any desk change is (logged: the rest is the back office's).
    AsDeskChange,
    Refused,    // the order is cancelled, invalid or returned: nothing written
    LinkLost,   // cut off: writing the change again completes it
    Failed,     // the server refused a statement it always will
  };

  ShopShipment(DatabaseLink& db, HubLog& log, ShopSettings& settings);

  Outcome ship(const OrderChange& change);

  // The delivery order's number for a change: its local date and time as
  // YmdHi and five digits from the change itself.
  static std::string deliverySn(const OrderChange& change);

  // Before each statement that writes, with its count from 0: a test cuts
  // the link there. True runs the statement twice, as the link's retry
  // after a lost answer does.
  using WriteHook = std::function<bool(std::size_t index)>;
  void setWriteHook(WriteHook hook) { hook_ = std::move(hook); }

 private:
  struct Order;
  enum class Step { Done, Skipped, Lost, Failed };

  Outcome fresh(const OrderChange& c, const Order& o, std::int64_t deliveryId);
  Outcome correct(const OrderChange& c, const Order& o);
  // Bonus rows owed to the order's buyer (steps 7 and 9).
  Step giveBonus(const OrderChange& c, const Order& o);
  Step clearBonusMarks(const Order& o);
  // One write with the rules around it: a refusal for want of a grant (or
  // of a table) is told once, naming the table and the grant, and skipped.
  // `linkRetries`: the link may send it again after a lost answer (an
  // INSERT whose row was looked for first is not: DatabaseLink::executeOnce).
  Step run(const std::function<bool()>& statement, bool linkRetries = true);
  void tellOnce(const std::string& line);

  DatabaseLink& db_;
  HubLog& log_;
  ShopSettings& settings_;
  WriteHook hook_;
  std::size_t writes_ = 0;
  std::set<std::string> told_;
};

}  // namespace hub
