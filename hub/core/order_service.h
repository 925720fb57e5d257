#pragma once
// The desks' order requests: order list, goods list, confirm, ship,
// receipt, and deletion of fetched exchange files. Called by the session
// dispatcher for logged-in desks with well-formed requests, under the hub
// lock. A change the database took is told to every desk with the order as
// it now reads. A list is read under the lock but enciphered and written after it
// (ListPublisher), as that needs neither the database link nor the roster
// and would hold up new-order notices.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hub/core/order_change_writer.h"
#include "protocol/messages.h"

namespace hub {

class DatabaseLink;
class ExchangeDirectory;
class HubLog;
class OnlineDesks;
class WaitingJournal;

class OrderService {
 public:
  // The journal's file in the exchange directory; each entry a desk's
  // request as it came, digest included, with its user and time.
  static constexpr std::string_view kJournalName = "orderchanges.journal";

  OrderService(DatabaseLink& db, ExchangeDirectory& exchange, WaitingJournal& journal, OnlineDesks& desks,
               HubLog& log);

  // SHOPLOG: the shop's history row and times with every change.
  void setShopLog(bool on) { writer_.setShopLog(on); }

  // The rows of a list, each ended by "\r\n"; `pieces` of the request.
  std::string listOrders(const std::vector<std::string>& pieces);
  std::string listGoods(const std::vector<std::string>& pieces);
  // The rows of a shop-wide search for `text` (order_search).
  std::string findOrders(std::string_view text);
  // A well-formed change, its request and pieces, and who sent it; the
  // answer for the desk, empty when none.
  std::string change(proto::msg::DeskCommand command, std::string_view request, const std::vector<std::string>& pieces,
                     std::string_view userName);
  // A desk's "plsdel": the files it fetched.
  void removeFetched(std::string_view userName, std::string_view fileNames);

  // Writes the journal's changes to the database, oldest first, until it is
  // empty or the link fails again.
  void replayJournal();

  // The WHERE condition of a state code, nothing for a code that lists no orders.
  static std::optional<std::string_view> stateFilter(std::string_view stateCode);

 private:
  // Writes it; once the order's row shows it, its history row follows and
  // every desk hears of it with the row. False when the database did not
  // take it or the link went before the change was complete.
  bool write(const OrderChange& change);
  // Logs a change that the database refused or that could not be kept.
  void noteLostChange(std::string_view change);

  DatabaseLink& db_;
  ExchangeDirectory& exchange_;
  WaitingJournal& journal_;
  OnlineDesks& desks_;
  HubLog& log_;
  OrderChangeWriter writer_;
  bool replaying_ = false;
};

}  // namespace hub
