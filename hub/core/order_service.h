#pragma once
// The desks' order requests: order list, goods list, confirm, ship,
// receipt, and deletion of fetched exchange files, for logged-in desks.
// handle() gives what to send to the requesting desk, if anything; the
// changes it makes on the main link, whose lock the caller holds. A list it
// only describes: a read worker writes it later on a link of its own
// (writeList, on any thread) and each asking desk gets it under a name of
// its own (publish).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/messages.h"

namespace hub {

class DatabaseLink;
class ExchangeDirectory;
class HubLog;
class ListFileWriter;

class OrderService {
 public:
  OrderService(DatabaseLink& db, ExchangeDirectory& exchange, HubLog& log);

  // A list still to be written, and how its name is answered.
  struct ListQuery {
    proto::msg::DeskCommand command;  // CheckOrders or OrderInfo
    std::vector<std::string> pieces;  // of the request, checked
    std::string (*answer)(std::string_view fileName);
    // Requests with the same key get the same rows (same command, start,
    // end and state, or the same order).
    std::string key() const;
  };
  struct Reply {
    std::string answer;  // sent as it stands when there is no list
    std::optional<ListQuery> list;
  };

  std::optional<Reply> handle(proto::msg::DeskCommand command, std::string_view text, std::string_view userName);
  // Commands that change orders (on the main link, in the order they came).
  static bool changesOrders(proto::msg::DeskCommand command);

  // The list's rows, read from `link` as they arrive and written to `out`.
  void writeList(DatabaseLink& link, const ListQuery& query, ListFileWriter& out) const;
  // A written list for one desk; gives the answer naming its file.
  std::string publish(const ListQuery& query, const ListFileWriter& out, std::string_view userName);

  // The WHERE condition of a state code, nothing for a code that lists no orders.
  static std::optional<std::string_view> stateFilter(std::string_view stateCode);

 private:
  void listOrders(DatabaseLink& link, const std::vector<std::string>& pieces, ListFileWriter& out) const;
  void listGoods(DatabaseLink& link, const std::vector<std::string>& pieces, ListFileWriter& out) const;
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
