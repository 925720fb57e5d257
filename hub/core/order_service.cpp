#include "hub/core/order_service.h"

#include <mysqld_error.h>

#include <array>
#include <string>

#include "hub/core/database_link.h"
#include "hub/core/exchange_directory.h"
#include "hub/core/hub_log.h"
#include "hub/core/hub_texts.h"
#include "hub/core/list_file_writer.h"
#include "hub/core/waiting_journal.h"
#include "hub/core/order_queries.h"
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

void OrderService::removeFetched(std::string_view userName, std::string_view fileNames) {
  exchange_.removeFetched(userName, fileNames);
}

std::string OrderService::ListQuery::key() const {
  // The pieces that choose the rows: the first is the command, the last a digest.
  std::string key = std::to_string(static_cast<int>(command));
  for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
    key += '|';
    key += pieces[i];
  }
  return key;
}

void OrderService::writeList(DatabaseLink& link, const ListQuery& query, ListFileWriter& out) const {
  if (query.command == DeskCommand::CheckOrders) listOrders(link, query.pieces, out);
  else listGoods(link, query.pieces, out);
}

std::string OrderService::publish(const ListQuery& query, const ListFileWriter& out, std::string_view userName) {
  return query.answer(exchange_.publishList(out, userName, proto::countFromTime(log_.clock().now())));
}

void OrderService::listOrders(DatabaseLink& link, const std::vector<std::string>& p, ListFileWriter& out) const {
  auto filter = stateFilter(p[3]);
  if (!filter) return;
  // A day's list has thousands of orders: the region names are read once
  // rather than joined three times per order. Without them (no link, a
  // failing statement) there is no list either, as with the joined query.
  RegionNames regions;
  auto regionRows = link.query(kRegionNamesSelect);
  if (!regionRows) return;
  regions.load(*regionRows);
  regionRows.reset();
  // Both day bounds belong to the range: an order at 00:00:00 of the
  // first day or 23:59:59 of the last one is listed.
  std::string tail = "WHERE a.add_time >= ? AND a.add_time <= ? ";
  tail.append(*filter);
  tail.append("ORDER BY a.add_time DESC");
  std::string line;
  const auto read = [&](db::Rows& rows) {
    out.restart();
    OrderSummaryReader reader(rows, &regions);
    proto::OrderSummary row;
    while (rows.next()) {
      reader.read(rows, row);
      auto& zip = row[proto::OrderField::Zipcode];
      if (zip.empty()) zip = text::kNone;
      line = row.toRow();
      line.append("\r\n");
      out.append(line);
    }
  };
  const bool whole = link.stream(orderSummaryByRegionIdSelect(tail), {integerOrText(p[1]), integerOrText(p[2])}, read);
  // Rows that broke off are no list: none, as when the statement failed.
  if (!whole) out.restart();
}

void OrderService::listGoods(DatabaseLink& link, const std::vector<std::string>& p, ListFileWriter& out) const {
  const bool whole = link.stream(kGoodsSelect, {integerOrText(p[1])}, [&](db::Rows& rows) {
    out.restart();
    GoodsLineReader reader(rows);
    proto::GoodsLine line;
    while (rows.next()) {
      reader.read(rows, line);
      out.append(line.toRow());
      out.append("\r\n");
    }
  });
  if (!whole) out.restart();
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
