#pragma once
// The desks' order requests: order list, goods list, confirm, ship,
// receipt, and deletion of fetched exchange files. Called by the session
// dispatcher for logged-in desks, under the hub lock. Gives the answer to
// send to the requesting desk, if any.
#include <optional>
#include <string>
#include <string_view>

#include "protocol/messages.h"

namespace hub {

class DatabaseLink;
class ExchangeDirectory;
class HubLog;

class OrderService {
 public:
  OrderService(DatabaseLink& db, ExchangeDirectory& exchange, HubLog& log);

  std::optional<std::string> handle(proto::msg::DeskCommand command, std::string_view text,
                                    std::string_view userName);

  // The WHERE condition of a state code, nothing for a code that lists no orders.
  static std::optional<std::string_view> stateFilter(std::string_view stateCode);

 private:
  std::optional<std::string> listOrders(const std::vector<std::string>& pieces, std::string_view userName);
  std::optional<std::string> listGoods(const std::vector<std::string>& pieces, std::string_view userName);
  void confirm(const std::vector<std::string>& pieces);
  void ship(const std::vector<std::string>& pieces);
  void receipt(const std::vector<std::string>& pieces);
  // Logs a change that the database did not take.
  void noteLostChange(bool applied, const std::vector<std::string>& pieces);

  DatabaseLink& db_;
  ExchangeDirectory& exchange_;
  HubLog& log_;
};

}  // namespace hub
