#include "hub/core/order_change_writer.h"

#include <mysqld_error.h>

#include "hub/core/database_link.h"
#include "hub/core/hub_log.h"
#include "hub/core/hub_texts.h"
#include "hub/core/order_queries.h"
#include "protocol/gbk_text.h"

namespace hub {
namespace {

using proto::msg::DeskCommand;

// A field of a row read back, as the number it is.
std::int64_t number(const proto::OrderSummary& row, proto::OrderField field) {
  return proto::parseInteger(row[field]).value_or(0);
}

}  // namespace

std::string leadingChars(std::string_view text, std::size_t chars) {
  std::size_t end = 0;
  for (std::size_t n = 0; end < text.size() && n < chars; ++n) end += proto::charLength(text, end);
  return std::string(text.substr(0, end));
}

OrderChangeWriter::OrderChangeWriter(DatabaseLink& db, HubLog& log) : db_(db), log_(log) {}

std::string OrderChangeWriter::note(const OrderChange& c) {
  const auto& p = c.pieces;
  std::string out;
  switch (c.command) {
    case DeskCommand::Confirm:
      out = text::kConfirmNote;
      break;
    case DeskCommand::Ship:
      out = std::string(text::kShipNote) + " " + p[2] + " " + p[3];
      break;
    case DeskCommand::Receipt:
      out = std::string(text::kReceiptNote) + " " + proto::formatAmount(proto::parseAmount(p[2]));
      break;
    case DeskCommand::OrderNote:
      out = p[2];  // as the agent wrote it, as the back office keeps a note
      break;
    default:
      break;
  }
  return leadingChars(out, kMaxNote);
}

bool OrderChangeWriter::update(const OrderChange& c) {
  // A note changes no column: its history row is all of it.
  if (c.command == DeskCommand::OrderNote) return true;
  const auto& p = c.pieces;
  const db::Param id = integerOrText(p[1]);
  if (!shopLog_) {
    switch (c.command) {
      case DeskCommand::Confirm:
        return db_.execute("UPDATE ecs_order_info SET order_status = 5 WHERE order_id = ?", {id});
      case DeskCommand::Ship:
        return db_.execute(
            "UPDATE ecs_order_info SET shipping_status = 1, invoice_name = ?, invoice_no = ? WHERE order_id = ?",
            {std::string_view(p[2]), std::string_view(p[3]), id});
      case DeskCommand::Receipt:
        // An amount is its leading numeric part, not a number counting as 0.
        return db_.execute(
            "UPDATE ecs_order_info SET pay_status = 2, shipping_status = 2, order_amount = ? WHERE order_id = ?",
            {proto::parseAmount(p[2]), id});
      default:
        return false;
    }
  }
  switch (c.command) {
    case DeskCommand::Confirm:
      return db_.execute("UPDATE ecs_order_info SET order_status = 5, confirm_time = ? WHERE order_id = ?", {c.at, id});
    case DeskCommand::Ship:
      return db_.execute(
          "UPDATE ecs_order_info SET shipping_status = 1, invoice_name = ?, invoice_no = ?, shipping_time = ? "
          "WHERE order_id = ?",
          {std::string_view(p[2]), std::string_view(p[3]), c.at, id});
    case DeskCommand::Receipt:
      // Assignments run left to right: pay_time sees the status before this
      // change, so an order paid online keeps the time it was paid.
      return db_.execute(
          "UPDATE ecs_order_info SET pay_time = IF(pay_status = 2, pay_time, ?), pay_status = 2, "
          "shipping_status = 2, order_amount = ? WHERE order_id = ?",
          {c.at, proto::parseAmount(p[2]), id});
    default:
      return false;
  }
}

bool OrderChangeWriter::addHistory(const OrderChange& c, const proto::OrderSummary& row) {
  if (!shopLog_ && c.command != DeskCommand::OrderNote) return true;
  using proto::OrderField;
  const std::string user = leadingChars(c.user, kMaxUser);
  const std::string text = note(c);
  const std::string_view u(user), n(text);
  const std::int64_t orderId = number(row, OrderField::OrderId);
  // Looked for first, under the hub lock that every writer of the desks'
  // rows holds: a change written again finds its row and adds none; not
  // sent again after a lost answer, since then it may be there.
  {
    auto found = db_.query(
        "SELECT 1 FROM ecs_order_action WHERE order_id = ? AND log_time = ? AND action_user = ? AND action_note = ?",
        {orderId, c.at, u, n});
    if (found && found->next()) return true;
    // Recorded before it is written: the watcher may look the moment after.
    if (found && ownHistory_) ownHistory_->add({orderId, c.at, user, text});
    if (found &&
        db_.executeOnce("INSERT INTO ecs_order_action (order_id, action_user, order_status, shipping_status, pay_status, "
                    "action_place, action_note, log_time) VALUES (?, ?, ?, ?, ?, 0, ?, ?)",
                    {orderId, u, number(row, OrderField::OrderStatus), number(row, OrderField::ShippingStatus),
                     number(row, OrderField::PayStatus), n, c.at}))
      return true;
  }
  if (db_.lastError() == ER_NO_SUCH_TABLE) {
    if (!historyMissingTold_) log_.line(text::kOrderHistoryMissing);
    historyMissingTold_ = true;
    return true;
  }
  // The change stands; only a lost link is worth writing it again for.
  return !db_.lastFailedForLink();
}

}  // namespace hub
