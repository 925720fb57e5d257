#pragma once
// How a desk's order change reaches the shop database: the UPDATE of the
// columns the desk asks for and, with the shop's log on (SHOPLOG), the
// times ECSHOP keeps and one row of the order's history (ecs_order_action),
// as the shop's back office writes them.
//
// In an order that a retry cannot double: the UPDATE sets values (its
// times are the change's own, not those of the writing); then the history
// row is looked for by order, user, note and time (the key of the change,
// kept with it in the journal) and inserted only when it is not there. A
// crash or a lost link between them leaves the change without its history
// row, never the reverse, and writing the change again completes it. Used
// on the change link, under the change lane's lock: the changes are
// written one at a time.
#include <cstddef>
#include <string>

#include "hub/core/own_history_rows.h"
#include "hub/core/order_change.h"
#include "protocol/order_rows.h"

namespace hub {

class DatabaseLink;
class HubLog;

// The first `chars` characters of a GBK text: a longer text would be
// refused by a strict server, or cut inside a character by a lax one.
std::string leadingChars(std::string_view text, std::size_t chars);

class OrderChangeWriter {
 public:
  // The longest texts the history's columns hold, in characters.
  static constexpr std::size_t kMaxUser = 30;
  static constexpr std::size_t kMaxNote = 255;

  OrderChangeWriter(DatabaseLink& db, HubLog& log);

  // SHOPLOG: off writes the desk's columns only.
  void setShopLog(bool on) { shopLog_ = on; }
  // Each history row written is recorded there (none: not recorded).
  void setOwnHistory(OwnHistoryRows* rows) { ownHistory_ = rows; }

  // The order's columns (and times); false when the database did not take
  // the statement.
  bool update(const OrderChange& change);
  // Its history row, with the codes of `row`, the order as read back once
  // it shows the change; nothing with the shop's log off, save for a note,
  // which is nothing but its row. False only when the link was lost (writing the change again
  // completes it); a shop without the history table is told once in the
  // log and its changes go on.
  bool addHistory(const OrderChange& change, const proto::OrderSummary& row);

  // The history row's note ("订单台发货 EMS快递 EA123456789CN").
  static std::string note(const OrderChange& change);

 private:
  DatabaseLink& db_;
  HubLog& log_;
  bool shopLog_ = true;
  OwnHistoryRows* ownHistory_ = nullptr;
  bool historyMissingTold_ = false;
};

}  // namespace hub
