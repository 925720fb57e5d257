#pragma once
// An order's history as a desk's detail window shows it: the buyer's
// message (postscript) and every row of ecs_order_action for the order,
// the back office's and the buyers' included, newest first.
#include <optional>
#include <string>
#include <string_view>

namespace hub {

class DatabaseLink;

// The text of the history file ("\r\n" after every row, see
// proto::msg::OrderHistoryFile); empty for an order the shop does not hold.
// A shop without the history table gives the message alone. Nothing when
// the link failed.
std::optional<std::string> orderHistoryText(DatabaseLink& link, std::string_view orderId);

}  // namespace hub
