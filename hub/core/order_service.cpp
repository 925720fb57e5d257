#include "hub/core/order_service.h"

#include <mysqld_error.h>

#include <array>
#include <string>
#include <utility>

#include "hub/core/database_link.h"
#include "hub/core/exchange_directory.h"
#include "hub/core/hub_log.h"
#include "hub/core/hub_texts.h"
#include "hub/core/list_file_writer.h"
#include "hub/core/short_list_rows.h"
#include "hub/core/waiting_journal.h"
#include "hub/core/order_queries.h"
#include "hub/core/order_search.h"
#include "protocol/gbk_text.h"
#include "protocol/time_encoding.h"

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

// The codes each change sets: a row without them did not take it.
bool showsChange(DeskCommand command, const proto::OrderSummary& row) {
  using proto::OrderField;
  switch (command) {
    case DeskCommand::Confirm:
      return row[OrderField::OrderStatus] == "5";
    case DeskCommand::Ship:
      // A correction leaves an order received as it is.
      return row[OrderField::ShippingStatus] == "1" || row[OrderField::ShippingStatus] == "2";
    case DeskCommand::Receipt:
      return row[OrderField::PayStatus] == "2" && row[OrderField::ShippingStatus] == "2";
    default:
      return false;
  }
}

// A day's list has thousands of orders: the region names are read once
// rather than joined three times per order. Without them (no link, a
// failing statement) there is no list either, as with the joined query.
bool readRegions(DatabaseLink& link, RegionNames& regions) {
  auto rows = link.query(kRegionNamesSelect);
  if (!rows) return false;
  regions.load(*rows);
  return true;
}

}  // namespace

OrderService::OrderService(DatabaseLink& db, ExchangeDirectory& exchange, WaitingJournal& journal, HubLog& log)
    : db_(db), exchange_(exchange), journal_(journal), log_(log), writer_(db, log),
      shopSettings_(log.clock()),
      shipment_(db, log, shopSettings_),
      buyers_(log.clock()),
      timeIndex_(log.clock()) {}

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
  // At most a thousand rows: read whole, then written.
  else if (query.command == DeskCommand::FindOrders) out.append(findOrders(link, query.pieces[1]));
  else listGoods(link, query.pieces, out);
}

std::string OrderService::publish(const ListQuery& query, const ListFileWriter& out, std::string_view userName) {
  return query.answer(exchange_.publishList(out, userName, proto::countFromTime(log_.clock().now())));
}

std::optional<std::pair<std::int64_t, std::int64_t>> OrderService::shortRange(const std::vector<std::string>& p) {
  const auto start = proto::parseInteger(p[1]), end = proto::parseInteger(p[2]);
  if (!start || !end || *end - *start >= kShortListSeconds) return std::nullopt;
  return std::pair{*start, *end};
}

std::optional<std::string> OrderService::sharedScanKey(const ListQuery& query) const {
  if (query.command != DeskCommand::CheckOrders || !stateFilter(query.pieces[3]) || !shortRange(query.pieces))
    return std::nullopt;
  if (timeIndex_.lastKnown().value_or(false)) return std::nullopt;
  return query.pieces[3];
}

void OrderService::writeLists(DatabaseLink& link, const std::vector<const ListQuery*>& queries,
                              const std::vector<ListFileWriter*>& outs) const {
  if (queries.size() == 1) return writeList(link, *queries[0], *outs[0]);
  RegionNames regions;
  if (!readRegions(link, regions)) return;
  std::vector<ShortList> lists;
  for (std::size_t i = 0; i < queries.size(); ++i) {
    const auto range = shortRange(queries[i]->pieces);
    lists.push_back({range->first, range->second, outs[i]});
  }
  listShort(link, regions, *stateFilter(queries[0]->pieces[3]), lists);
}

void OrderService::listOrders(DatabaseLink& link, const std::vector<std::string>& p, ListFileWriter& out) const {
  auto filter = stateFilter(p[3]);
  if (!filter) return;
  RegionNames regions;
  if (!readRegions(link, regions)) return;
  if (const auto range = shortRange(p)) return listShort(link, regions, *filter, {{range->first, range->second, &out}});
  // Both day bounds belong to the range: an order at 00:00:00 of the
  // first day or 23:59:59 of the last one is listed.
  std::string where = "WHERE a.add_time >= ? AND a.add_time <= ? ";
  where.append(*filter);
  where.append("ORDER BY a.add_time DESC");
  const bool whole = link.stream(orderSummaryByRegionIdSelect(where), {integerOrText(p[1]), integerOrText(p[2])},
                                 [&](db::Rows& rows) {
                                   out.restart();
                                   appendOrderListRows(rows, &regions, [&](std::string_view text) { out.append(text); });
                                 });
  // Rows that broke off are no list: none, as when the statement failed.
  if (!whole) out.restart();
}

void OrderService::listShort(DatabaseLink& link, const RegionNames& regions, std::string_view filter,
                             const std::vector<ShortList>& lists) const {
  // Short enough to hold: named from BuyerNames, and ordered here when the
  // database would first sort the whole scan's matches.
  const bool ordered = timeIndex_.present(link);
  if (ordered && lists.size() > 1) {
    for (const auto& list : lists) listShort(link, regions, filter, {list});
    return;
  }
  // The bounds are numbers read from the request, written as numbers; both
  // belong to the range.
  std::string where = "WHERE (";
  for (std::size_t i = 0; i < lists.size(); ++i) {
    if (i) where.append(" OR ");
    where.append("(a.add_time >= " + std::to_string(lists[i].start) + " AND a.add_time <= " +
                 std::to_string(lists[i].end) + ")");
  }
  where.append(") ");
  where.append(filter);
  if (ordered) where.append("ORDER BY a.add_time DESC");
  std::vector<ShortListRows> rows;
  rows.reserve(lists.size());
  for (const auto& list : lists)
    rows.emplace_back(buyers_, ordered, [out = list.out](std::string_view text) { out->append(text); });
  bool whole = link.stream(orderSummaryByRegionIdWithoutBuyerSelect(where), {}, [&](db::Rows& r) {
    for (std::size_t i = 0; i < lists.size(); ++i) {
      lists[i].out->restart();
      rows[i].clear();
    }
    const int buyer = r.column("user_id"), addTime = r.column("add_time");
    forEachOrderListRow(r, &regions, [&](proto::OrderSummary& row) {
      const std::int64_t at = r.int64(addTime);
      for (std::size_t i = 0; i < lists.size(); ++i)
        if (lists[i].start <= at && at <= lists[i].end) rows[i].add(row, r.int64(buyer), at);
    });
  });
  for (std::size_t i = 0; i < lists.size(); ++i) {
    const bool done = whole && rows[i].finish(link);
    // Rows that broke off are no list: none, as when the statement failed.
    if (!done) lists[i].out->restart();
    whole = done;
  }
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

std::string OrderService::change(DeskCommand command, std::string_view request, const std::vector<std::string>& p,
                                 std::string_view userName) {
  const OrderChange c{command, p, std::string(userName), proto::countFromTime(log_.clock().now())};
  const std::string text = c.text();
  // While earlier changes wait in the journal this one waits behind them,
  // or an older one written later would overwrite it.
  const bool waiting = !journal_.empty();
  if (!waiting) {
    bool refused = false;
    if (write(c, refused)) return refused ? proto::msg::buildMsg(text::kShipRefused) : std::string();
    if (!db_.lastFailedForLink()) {
      noteLostChange(text);
      return proto::msg::buildMsg(text::kChangeFailed);
    }
  }
  if (!journal_.append(journalEntry(c.at, c.user, request))) {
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
    const std::string entry = journal_.entries().front().text;
    const auto parts = parseJournalEntry(entry);
    const auto c = parts ? OrderChange::fromRequest(parts->request, parts->user, parts->at) : std::nullopt;
    bool refused = false;
    if (!c) {
      noteLostChange(parts ? parts->request : entry);
    } else if (write(*c, refused)) {
      // The desk that sent it heard it was kept: now only the log can tell.
      log_.line(std::string(refused ? text::kShipRefusedLogPrefix : text::kOrderChangeReplayedPrefix) + c->text());
    } else if (db_.lastFailedForLink()) {
      break;  // down again: the rest waits, in order
    } else {
      noteLostChange(c->text());  // refused by the server: it never will take it
    }
    journal_.firstDone();
  }
  replaying_ = false;
}

bool OrderService::write(const OrderChange& c, bool& refused) {
  // Writing a change a second time (its acknowledgement lost with the link,
  // or the hub stopped before the journal said it was written) leaves the
  // order and its history as once.
  bool asDeskChange = true;
  if (c.command == DeskCommand::Ship && shopShip_) {
    switch (shipment_.ship(c)) {
      case ShopShipment::Outcome::Refused:
        refused = true;
        return true;
      case ShopShipment::Outcome::LinkLost:
      case ShopShipment::Outcome::Failed:
        return false;
      case ShopShipment::Outcome::Written:
        asDeskChange = false;
        break;
      case ShopShipment::Outcome::AsDeskChange:
        break;
    }
  }
  if (asDeskChange && !writer_.update(c)) return false;
  // Read back as a new order is: what the desks show is what the shop holds.
  auto rows = db_.query(orderSummarySelect("WHERE a.order_id = ?"), {integerOrText(c.pieces[1])});
  if (!rows) return !db_.lastFailedForLink();
  if (!rows->next()) return true;  // no such order: nothing changed
  proto::OrderSummary row;
  OrderSummaryReader(*rows).read(*rows, row);
  if (!showsChange(c.command, row)) {
    noteLostChange(c.text());
    return true;
  }
  if (!writer_.addHistory(c, row)) return false;
  fillStandIns(row);
  std::string announcement = proto::msg::buildOrderChanged(c.user, row.toRow());
  std::lock_guard lock(announcementsLock_);
  announcements_.push_back(std::move(announcement));
  return true;
}

std::vector<std::string> OrderService::takeAnnouncements() {
  std::lock_guard lock(announcementsLock_);
  return std::exchange(announcements_, {});
}

}  // namespace hub
