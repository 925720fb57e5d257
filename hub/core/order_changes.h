#pragma once
// The write side of the desks' order requests: a change (confirm, ship,
// receipt) written on the change link and read back, then its history row;
// a change the link could not take kept in the journal and written once
// the link is back (replayJournal), in the order the changes came; and the
// "orderchanged|" of every change the database took, waiting for the
// change lane to send it to every desk. Used by the change lane only,
// under its lock.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hub/core/order_change_writer.h"
#include "hub/core/shop_settings.h"
#include "hub/core/shop_shipment.h"
#include "protocol/messages.h"

namespace hub {

class DatabaseLink;
class HubLog;
class OrderSearchIndex;
class WaitingJournal;

class OrderChanges {
 public:
  // The journal's file in the exchange directory; each entry a desk's
  // request as it came, digest included, with its user and time.
  static constexpr std::string_view kJournalName = "orderchanges.journal";

  OrderChanges(DatabaseLink& link, WaitingJournal& journal, HubLog& log);

  // SHOPLOG: the shop's history row and times with every change.
  void setShopLog(bool on) { writer_.setShopLog(on); }
  void setOwnHistory(OwnHistoryRows* rows) { writer_.setOwnHistory(rows); }
  // Every change read back is put in it.
  void setSearchIndex(OrderSearchIndex* index) { searchIndex_ = index; }
  // SHOPSHIP: a shipment also writes what the back office's does (ShopShipment).
  void setShopShip(bool on) { shopShip_ = on; }

  // A well-formed change, its request and pieces, and who sent it; the
  // answer for the desk, empty when none.
  std::string change(proto::msg::DeskCommand command, std::string_view request, const std::vector<std::string>& pieces,
                     std::string_view userName);
  // Writes the journal's changes to the database, oldest first, until it is
  // empty or the link fails again.
  void replayJournal();
  // The "orderchanged|" messages of the changes written since the last
  // call, in the order they were written: for every logged-in desk.
  std::vector<std::string> takeAnnouncements() { return std::exchange(announcements_, {}); }

 private:
  // Writes it; once the order's row shows it, its history row follows and
  // its announcement waits for takeAnnouncements(). False when the database
  // did not take it or the link went before the change was complete;
  // `refused` set (and nothing written) for a shipment of an order
  // cancelled, invalid or returned.
  bool write(const OrderChange& change, bool& refused);
  // Logs a change that the database refused or that could not be kept.
  void noteLostChange(std::string_view change);

  DatabaseLink& db_;
  WaitingJournal& journal_;
  HubLog& log_;
  OrderChangeWriter writer_;
  ShopSettings shopSettings_;
  ShopShipment shipment_;
  bool shopShip_ = true;
  std::vector<std::string> announcements_;
  OrderSearchIndex* searchIndex_ = nullptr;
  bool replaying_ = false;
};

}  // namespace hub
