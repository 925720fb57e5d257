#include "hub/core/order_service.h"

#include <mysqld_error.h>

#include <array>
#include <string>

#include "hub/core/database_link.h"
#include "hub/core/exchange_directory.h"
#include "hub/core/hub_log.h"
#include "hub/core/hub_texts.h"
#include "hub/core/waiting_journal.h"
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

// A whole decimal number binds as an integer, so the comparison uses the
// key's index; anything else binds as the text it is and the server
// compares as it would any text.
db::Param integerOrText(const std::string& piece) {
  if (auto value = proto::parseInteger(piece)) return *value;
  return std::string_view(piece);
}

// A change as the journal holds it, the desk's request as it came: its
// pieces, nothing when it is not a well-formed change.
std::optional<std::vector<std::string>> changePieces(DeskCommand command, std::string_view request) {
  if (command != DeskCommand::Confirm && command != DeskCommand::Ship && command != DeskCommand::Receipt) return {};
  return proto::msg::checkRequest(request, proto::msg::requestPieces(command));
}

// How a change is named in the log: the request without its digest.
std::string withoutDigest(const std::vector<std::string>& pieces) {
  return proto::joinPieces(pieces, 0, pieces.size() - 1);
}

}  // namespace

OrderService::OrderService(DatabaseLink& db, ExchangeDirectory& exchange, WaitingJournal& journal, HubLog& log)
    : db_(db), exchange_(exchange), journal_(journal), log_(log) {}

std::optional<std::string_view> OrderService::stateFilter(std::string_view stateCode) {
  for (const auto& s : kStateCodes)
    if (s.code == stateCode) return s.filter;
  return std::nullopt;
}

std::string OrderService::findOrders(std::string_view text) { return hub::findOrders(db_, text); }

void OrderService::removeFetched(std::string_view userName, std::string_view fileNames) {
  exchange_.removeFetched(userName, fileNames);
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

void OrderService::noteLostChange(std::string_view change) {
  // Named so that it can be made again by hand. A missing column the link
  // has named itself.
  if (db_.lastError() == ER_BAD_FIELD_ERROR && !db_.lastFailedForLink()) return;
  log_.line(std::string(text::kOrderChangeLostPrefix) + std::string(change));
}

std::string OrderService::change(DeskCommand command, std::string_view request, const std::vector<std::string>& p) {
  const std::string text = withoutDigest(p);
  // While earlier changes wait in the journal this one waits behind them,
  // or an older one written later would overwrite it.
  const bool waiting = !journal_.empty();
  if (!waiting) {
    if (write(command, p)) return {};
    if (!db_.lastFailedForLink()) {
      noteLostChange(text);
      return proto::msg::buildMsg(text::kChangeFailed);
    }
  }
  if (!journal_.append(std::string(request))) {
    noteLostChange(text);
    return proto::msg::buildMsg(text::kChangeFailed);
  }
  const std::uint64_t id = journal_.entries().back().id;
  log_.line(std::string(text::kOrderChangeKeptPrefix) + text);
  // Behind others, the link may be back (or a statement reconnects it);
  // having just failed, it is not asked again at once.
  if (waiting) replayJournal();
  for (const auto& e : journal_.entries())
    if (e.id == id) return proto::msg::buildMsg(text::kChangeKept);
  return {};
}

void OrderService::replayJournal() {
  // A reconnect during the replay must not start a second one inside it.
  if (replaying_) return;
  replaying_ = true;
  while (!journal_.empty()) {
    const std::string request = journal_.entries().front().text;
    const DeskCommand command = proto::msg::recognizeDeskCommand(request);
    const auto pieces = changePieces(command, request);
    const std::string text = pieces ? withoutDigest(*pieces) : request;
    if (!pieces) {
      noteLostChange(text);
    } else if (write(command, *pieces)) {
      log_.line(std::string(text::kOrderChangeReplayedPrefix) + text);
    } else if (db_.lastFailedForLink()) {
      break;  // down again: the rest waits, in order
    } else {
      noteLostChange(text);  // refused by the server: it never will take it
    }
    journal_.firstDone();
  }
  replaying_ = false;
}

bool OrderService::write(DeskCommand command, const std::vector<std::string>& p) {
  // p: the request's pieces, the digest last.
  // Each change sets values rather than adding to them, so writing one a
  // second time (its acknowledgement lost with the link, or the hub stopped
  // before the journal said it was written) leaves the row as once.
  switch (command) {
    case DeskCommand::Confirm:
      return db_.execute("UPDATE ecs_order_info SET order_status = 5 WHERE order_id = ?", {integerOrText(p[1])});
    case DeskCommand::Ship:
      return db_.execute(
          "UPDATE ecs_order_info SET shipping_status = 1, invoice_name = ?, invoice_no = ? WHERE order_id = ?",
          {std::string_view(p[2]), std::string_view(p[3]), integerOrText(p[1])});
    case DeskCommand::Receipt:
      // An amount is its leading numeric part, not a number counting as 0.
      return db_.execute(
          "UPDATE ecs_order_info SET pay_status = 2, shipping_status = 2, order_amount = ? WHERE order_id = ?",
          {proto::parseAmount(p[2]), integerOrText(p[1])});
    default:
      break;
  }
  return false;
}

}  // namespace hub
