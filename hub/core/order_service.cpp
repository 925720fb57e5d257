#include "hub/core/order_service.h"

#include <mysqld_error.h>

#include <array>
#include <string>

#include "hub/core/database_link.h"
#include "hub/core/exchange_directory.h"
#include "hub/core/hub_log.h"
#include "hub/core/hub_texts.h"
#include "hub/core/order_queries.h"
#include "hub/core/order_search.h"
#include "protocol/gbk_text.h"

namespace hub {
namespace {

using proto::msg::DeskCommand;

struct StateCode {
  std::string_view code;
  std::string_view filter;
};
constexpr std::array<StateCode, 4> kStateCodes = {{
    {"-1", ""},
    {"0", "AND a.order_status = 0 "},
    // A desk's confirm writes order_status 5, ECSHOP's own confirm 1: both
    // are confirmed orders still to be paid or shipped. An order paid online
    // (pay_status 2) waits to be shipped like one being paid.
    {"100", "AND a.order_status IN (1, 5) AND a.shipping_status = 0 AND a.pay_status = 0 "},
    {"101", "AND a.order_status IN (1, 5) AND a.shipping_status = 0 AND a.pay_status IN (1, 2) "},
}};

struct RequestShape {
  DeskCommand command;
  std::size_t pieces;
};
constexpr std::array<RequestShape, 5> kShapes = {{
    {DeskCommand::CheckOrders, proto::msg::kCheckOrdersPieces},
    {DeskCommand::OrderInfo, proto::msg::kOrderInfoPieces},
    {DeskCommand::Confirm, proto::msg::kConfirmPieces},
    {DeskCommand::Ship, proto::msg::kShipPieces},
    {DeskCommand::Receipt, proto::msg::kReceiptPieces},
}};

// A whole decimal number binds as an integer, so the comparison uses the
// key's index; anything else binds as the text it is and the server
// compares as it would any text.
db::Param integerOrText(const std::string& piece) {
  if (auto value = proto::parseInteger(piece)) return *value;
  return std::string_view(piece);
}

// A request that failed its check: answered and logged, nothing else.
OrderService::Reply incompleteReply(HubLog& log) {
  log.line(text::kIncompleteLog);
  return OrderService::Reply{proto::msg::buildMsg(text::kIncomplete), std::nullopt};
}

}  // namespace

OrderService::OrderService(DatabaseLink& db, ExchangeDirectory& exchange, HubLog& log)
    : db_(db), exchange_(exchange), log_(log) {}

std::optional<std::string_view> OrderService::stateFilter(std::string_view stateCode) {
  for (const auto& s : kStateCodes)
    if (s.code == stateCode) return s.filter;
  return std::nullopt;
}

std::optional<OrderService::Reply> OrderService::handle(DeskCommand command, std::string_view text,
                                                        std::string_view userName) {
  if (command == DeskCommand::PlsDel) {
    exchange_.removeFetched(userName, proto::msg::payloadOf(text, proto::msg::kPlsDel));
    return std::nullopt;
  }
  if (command == DeskCommand::FindOrders) {
    auto searched = proto::msg::parseFindOrders(text);
    if (!searched) return incompleteReply(log_);
    return Reply{{}, ListFile{std::string(userName), findOrders(db_, *searched), &proto::msg::buildOrdersList}};
  }
  const RequestShape* shape = nullptr;
  for (const auto& s : kShapes)
    if (s.command == command) shape = &s;
  if (!shape) return std::nullopt;
  auto pieces = proto::msg::checkRequest(text, shape->pieces);
  if (!pieces) return incompleteReply(log_);
  switch (command) {
    case DeskCommand::CheckOrders:
      return Reply{{}, ListFile{std::string(userName), listOrders(*pieces), &proto::msg::buildOrdersList}};
    case DeskCommand::OrderInfo:
      return Reply{{}, ListFile{std::string(userName), listGoods(*pieces), &proto::msg::buildOrderInfoReply}};
    case DeskCommand::Confirm:
      confirm(*pieces);
      break;
    case DeskCommand::Ship:
      ship(*pieces);
      break;
    case DeskCommand::Receipt:
      receipt(*pieces);
      break;
    default:
      break;
  }
  return std::nullopt;
}

std::string OrderService::publish(const ListFile& list) {
  return list.answer(exchange_.writeList(list.userName, proto::countFromTime(log_.clock().now()), list.text));
}

std::string OrderService::listOrders(const std::vector<std::string>& p) {
  std::string list;
  auto filter = stateFilter(p[3]);
  if (!filter) return list;
  // A day's list has thousands of orders: the region names are read once
  // rather than joined three times per order. Without them (no link, a
  // failing statement) there is no list either, as with the joined query.
  RegionNames regions;
  auto regionRows = db_.query(kRegionNamesSelect);
  if (!regionRows) return list;
  regions.load(*regionRows);
  // Both day bounds belong to the range: an order at 00:00:00 of the
  // first day or 23:59:59 of the last one is listed.
  std::string tail = "WHERE a.add_time >= ? AND a.add_time <= ? ";
  tail.append(*filter);
  tail.append("ORDER BY a.add_time DESC");
  if (auto rows = db_.query(orderSummaryByRegionIdSelect(tail), {integerOrText(p[1]), integerOrText(p[2])}))
    appendOrderListRows(*rows, &regions, list);
  return list;
}

std::string OrderService::listGoods(const std::vector<std::string>& p) {
  std::string list;
  if (auto rows = db_.query(kGoodsSelect, {integerOrText(p[1])})) {
    GoodsLineReader reader(*rows);
    proto::GoodsLine line;
    while (rows->next()) {
      reader.read(*rows, line);
      list.append(line.toRow());
      list.append("\r\n");
    }
  }
  return list;
}

void OrderService::noteLostChange(bool applied, const std::vector<std::string>& p) {
  // The link retried once after reconnecting; a change that still failed
  // (link down, or refused by the server) is named, so that it can be made
  // again by hand. A missing column the link has named itself.
  if (applied || (db_.isOpen() && db_.lastError() == ER_BAD_FIELD_ERROR)) return;
  log_.line(std::string(text::kOrderChangeLostPrefix) + proto::joinPieces(p, 0, p.size() - 1));
}

void OrderService::confirm(const std::vector<std::string>& p) {
  noteLostChange(db_.execute("UPDATE ecs_order_info SET order_status = 5 WHERE order_id = ?", {integerOrText(p[1])}), p);
}

void OrderService::ship(const std::vector<std::string>& p) {
  noteLostChange(
      db_.execute("UPDATE ecs_order_info SET shipping_status = 1, invoice_name = ?, invoice_no = ? WHERE order_id = ?",
                  {std::string_view(p[2]), std::string_view(p[3]), integerOrText(p[1])}),
      p);
}

void OrderService::receipt(const std::vector<std::string>& p) {
  // An amount is its leading numeric part, not a number counting as 0.
  noteLostChange(
      db_.execute("UPDATE ecs_order_info SET pay_status = 2, shipping_status = 2, order_amount = ? WHERE order_id = ?",
                  {proto::parseAmount(p[2]), integerOrText(p[1])}),
      p);
}

}  // namespace hub
