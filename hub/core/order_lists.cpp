#include "hub/core/order_lists.h"

#include <array>
#include <string>
#include <utility>

#include "hub/core/database_link.h"
#include "hub/core/exchange_directory.h"
#include "hub/core/hub_log.h"
#include "hub/core/list_file_writer.h"
#include "hub/core/order_history.h"
#include "hub/core/short_list_rows.h"
#include "hub/core/order_queries.h"
#include "hub/core/order_search.h"
#include "hub/core/order_search_index.h"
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

OrderLists::OrderLists(ExchangeDirectory& exchange, HubLog& log)
    : exchange_(exchange), log_(log), buyers_(log.clock()), searchRegions_(log.clock()), timeIndex_(log.clock()) {}

std::optional<std::string_view> OrderLists::stateFilter(std::string_view stateCode) {
  for (const auto& s : kStateCodes)
    if (s.code == stateCode) return s.filter;
  return std::nullopt;
}


std::string OrderLists::ListQuery::key() const {
  // The pieces that choose the rows: the first is the command, the last a digest.
  std::string key = std::to_string(static_cast<int>(command));
  for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
    key += '|';
    key += pieces[i];
  }
  return key;
}

void OrderLists::writeList(DatabaseLink& link, const ListQuery& query, ListFileWriter& out) const {
  if (query.command == DeskCommand::CheckOrders) listOrders(link, query.pieces, out);
  else if (query.command == DeskCommand::FindOrders) findOrders(link, query.pieces[1], out);
  else if (query.command == DeskCommand::OrderHistory) out.append(orderHistoryText(link, query.pieces[1]).value_or(""));
  else listGoods(link, query.pieces, out);
}

std::string OrderLists::publish(const ListQuery& query, const ListFileWriter& out, std::string_view userName) {
  return query.answer(exchange_.publishList(out, userName, proto::countFromTime(log_.clock().now())));
}

std::optional<std::pair<std::int64_t, std::int64_t>> OrderLists::shortRange(const std::vector<std::string>& p) {
  const auto start = proto::parseInteger(p[1]), end = proto::parseInteger(p[2]);
  if (!start || !end || *end - *start >= kShortListSeconds) return std::nullopt;
  return std::pair{*start, *end};
}

std::optional<std::string> OrderLists::sharedScanKey(const ListQuery& query) const {
  if (query.command != DeskCommand::CheckOrders || !stateFilter(query.pieces[3]) || !shortRange(query.pieces))
    return std::nullopt;
  if (timeIndex_.lastKnown().value_or(false)) return std::nullopt;
  return query.pieces[3];
}

void OrderLists::writeLists(DatabaseLink& link, const std::vector<const ListQuery*>& queries,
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

void OrderLists::listOrders(DatabaseLink& link, const std::vector<std::string>& p, ListFileWriter& out) const {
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
  // The buyers' names read apart, before the rows: ecs_users joined once
  // per order was most of a long list's time in the database.
  BuyerNames::Names names;
  const bool named = buyers_.all(link, names);
  const bool whole = link.stream(
      named ? orderSummaryByRegionIdWithoutBuyerSelect(where) : orderSummaryByRegionIdSelect(where),
      {integerOrText(p[1]), integerOrText(p[2])}, [&](db::Rows& rows) {
        out.restart();
        if (!named) return appendOrderListRows(rows, &regions, [&](std::string_view text) { out.append(text); });
        const int buyer = rows.column("user_id");
        std::string line;
        forEachOrderListRow(rows, &regions, [&](proto::OrderSummary& row) {
          const auto it = names.find(rows.int64(buyer));
          if (it != names.end()) row[proto::OrderField::UserName] = it->second;
          line = row.toRow();
          line.append("\r\n");
          out.append(line);
        });
      });
  // Rows that broke off are no list: none, as when the statement failed.
  if (!whole) out.restart();
}

void OrderLists::listShort(DatabaseLink& link, const RegionNames& regions, std::string_view filter,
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

void OrderLists::findOrders(DatabaseLink& link, std::string_view text, ListFileWriter& out) const {
  if (text.empty()) return;
  const auto ids = searchIndex_ ? searchIndex_->find(text, kFoundOrdersLimit) : std::nullopt;
  // At most a thousand rows: read whole, then written.
  if (!ids) return out.append(hub::findOrders(link, text));
  if (ids->empty()) return;
  // The rows found by primary key without their joins, the buyers' and
  // regions' names kept here: four joined rows read per order were most of
  // a search of hundreds.
  const auto regions = searchRegions_.get(link);
  if (!regions) return;
  // The ids are the index's own numbers: written into the statement.
  std::string where = "WHERE a.order_id IN (";
  for (std::size_t i = 0; i < ids->size(); ++i) where += (i ? "," : "") + std::to_string((*ids)[i]);
  where += ") ORDER BY a.add_time DESC, a.order_id DESC";
  ShortListRows rows(buyers_, /*ordered=*/true, [&](std::string_view t) { out.append(t); });
  const bool whole = link.stream(orderSummaryByRegionIdWithoutBuyerSelect(where), {}, [&](db::Rows& r) {
    out.restart();
    rows.clear();
    const int buyer = r.column("user_id"), addTime = r.column("add_time");
    forEachOrderListRow(r, regions.get(),
                        [&](proto::OrderSummary& row) { rows.add(row, r.int64(buyer), r.int64(addTime)); });
  });
  // Rows that broke off are no list: none, as when the statement failed.
  if (!whole || !rows.finish(link)) out.restart();
}

void OrderLists::listGoods(DatabaseLink& link, const std::vector<std::string>& p, ListFileWriter& out) const {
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

}  // namespace hub
