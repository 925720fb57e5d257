#include "hub/core/order_history.h"

#include <mysqld_error.h>

#include "hub/core/database_link.h"
#include "hub/core/order_queries.h"
#include "protocol/messages.h"
#include "protocol/order_rows.h"

namespace hub {

std::optional<std::string> orderHistoryText(DatabaseLink& link, std::string_view orderId) {
  std::string id(orderId);
  const db::Param order = integerOrText(id);
  auto message = link.query("SELECT order_id, postscript FROM ecs_order_info WHERE order_id = ?", {order});
  if (!message) return std::nullopt;
  if (!message->next()) return std::string();
  id = std::to_string(message->int64(message->column("order_id")));  // "1" for "01"
  std::string out = id + "\r\n" + proto::sanitizeField(message->text(message->column("postscript"))) + "\r\n";
  auto rows = link.query(
      "SELECT action_user, log_time, order_status, shipping_status, pay_status, action_note FROM ecs_order_action "
      "WHERE order_id = ? ORDER BY log_time DESC, action_id DESC",
      {order});
  if (!rows) {
    if (link.lastError() == ER_NO_SUCH_TABLE) return out;
    return std::nullopt;
  }
  const int user = rows->column("action_user"), at = rows->column("log_time"), os = rows->column("order_status"),
            ss = rows->column("shipping_status"), ps = rows->column("pay_status"), note = rows->column("action_note");
  while (rows->next()) {
    const proto::msg::OrderHistoryEntry entry{std::string(rows->text(user)), std::to_string(rows->int64(at)),
                                              std::to_string(rows->int32(os)), std::to_string(rows->int32(ss)),
                                              std::to_string(rows->int32(ps)), std::string(rows->text(note))};
    out += entry.toRow();
    out += "\r\n";
  }
  return out;
}

}  // namespace hub
