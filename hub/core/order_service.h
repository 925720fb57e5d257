#pragma once
// The desks' order requests: order list, goods list, confirm, ship,
// receipt, and deletion of fetched exchange files. Called by the session
// dispatcher for logged-in desks, under the hub lock. Gives what to send to
// the requesting desk, if anything; a list is read under the lock but
// enciphered and written after it (publish), as that needs neither the
// database link nor the roster and would hold up new-order notices.
#include <optional>
#include <string>
#include <string_view>

#include "hub/core/order_change_writer.h"
#include "protocol/messages.h"

namespace hub {

class DatabaseLink;
class ExchangeDirectory;
class HubLog;
class OnlineDesks;

class OrderService {
 public:
  OrderService(DatabaseLink& db, ExchangeDirectory& exchange, OnlineDesks& desks, HubLog& log);

  // SHOPLOG: the shop's history row and times with every change.
  void setShopLog(bool on) { writer_.setShopLog(on); }

  // An exchange file still to be written, and how its name is answered.
  struct ListFile {
    std::string userName;
    std::string text;
    std::string (*answer)(std::string_view fileName);
  };
  struct Reply {
    std::string answer;  // sent as it stands when there is no list
    std::optional<ListFile> list;
  };

  std::optional<Reply> handle(proto::msg::DeskCommand command, std::string_view text, std::string_view userName);
  // Writes the list's file; gives the answer naming it. Needs no hub lock
  // when called from the one thread that handles desk requests.
  std::string publish(const ListFile& list);

  // The WHERE condition of a state code, nothing for a code that lists no orders.
  static std::optional<std::string_view> stateFilter(std::string_view stateCode);

 private:
  std::string listOrders(const std::vector<std::string>& pieces);
  std::string listGoods(const std::vector<std::string>& pieces);
  void change(proto::msg::DeskCommand command, const std::vector<std::string>& pieces, std::string_view userName);
  // The order's row after the change, nothing when there is no such order
  // or the row does not show the change (logged).
  std::optional<proto::OrderSummary> changedRow(const OrderChange& change);
  // Logs a change that the database did not take.
  void noteLostChange(bool applied, const std::vector<std::string>& pieces);

  DatabaseLink& db_;
  ExchangeDirectory& exchange_;
  OnlineDesks& desks_;
  HubLog& log_;
  OrderChangeWriter writer_;
};

}  // namespace hub
