#pragma once
// The SQL of the order rows (shared by the order list and the new-order
// lookup) and the reading of a result row into an OrderSummary.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "hub/core/mariadb_connection.h"
#include "protocol/order_rows.h"

namespace hub {

// A desk's piece as a bound value: a whole decimal number binds as an
// integer, so the comparison uses the key's index; anything else binds as
// the text it is and the server compares as it would any text.
db::Param integerOrText(const std::string& piece);

// Fields 21 to 23 of an order row as a new order or a changed one travels:
// an empty invoice_name is "未发货", empty invoice_no and zipcode are "无".
void fillStandIns(proto::OrderSummary& row);

// SELECT of the 25 OrderSummary columns over ecs_order_info a with its
// buyer (b) and region names (c, d, e), followed by `tail` (WHERE ... ORDER BY ...).
std::string orderSummarySelect(std::string_view tail);
// The same, read before the writes waiting for the tables: MyISAM lets a
// read wait behind a change that waits for a long list (for a few rows).
std::string orderSummarySelectAtOnce(std::string_view tail);
// The same rows with the region ids (province, city, district) in place of
// the three region joins, for reading with RegionNames: a long list then
// costs one read of ecs_region instead of three random row reads per order.
std::string orderSummaryByRegionIdSelect(std::string_view tail);
// The same with the buyer's user_id in place of user_name and no join of
// ecs_users, for rows whose names BuyerNames gives.
std::string orderSummaryByRegionIdWithoutBuyerSelect(std::string_view tail);

inline constexpr std::string_view kRegionNamesSelect = "SELECT region_id, region_name FROM ecs_region";

// ecs_region's names by region_id, as read from kRegionNamesSelect.
class RegionNames {
 public:
  void load(db::Rows& rows);
  // Empty for an id the table does not have.
  std::string_view nameOf(std::int64_t regionId) const;

 private:
  std::unordered_map<std::int64_t, std::string> names_;
};

inline constexpr std::string_view kGoodsSelect =
    "SELECT goods_sn, goods_name, market_price, goods_price, goods_number FROM ecs_order_goods WHERE order_id = ?";

// An amount column's text as it travels: exactly "%.13g" of its value
// (128.00 -> 128, 99.90 -> 99.9, NULL or not a number -> 0).
std::string amountText(std::string_view decimal);

// Reads result rows by column name into rows of the wire format; the column
// positions are looked up once per result.
class OrderSummaryReader {
 public:
  // With `regions`, the rows are those of orderSummaryByRegionIdSelect.
  explicit OrderSummaryReader(const db::Rows& rows, const RegionNames* regions = nullptr);
  // The current row, every text field made safe for a row.
  void read(const db::Rows& rows, proto::OrderSummary& out) const;

 private:
  int columns_[proto::OrderSummary::kFieldCount];
  const RegionNames* regions_;
  int regionIdColumns_[3] = {-1, -1, -1};
};

// Every result row as an order-list row (an empty zip code as "无"), read
// with OrderSummaryReader(rows, regions), while `rows` stands on it.
void forEachOrderListRow(db::Rows& rows, const RegionNames* regions,
                         const std::function<void(proto::OrderSummary&)>& take);
// The same rows as lines of an order-list file ("\r\n" after each).
void appendOrderListRows(db::Rows& rows, const RegionNames* regions,
                         const std::function<void(std::string_view)>& append);

class GoodsLineReader {
 public:
  explicit GoodsLineReader(const db::Rows& rows);
  void read(const db::Rows& rows, proto::GoodsLine& out) const;

 private:
  int columns_[proto::GoodsLine::kFieldCount];
};

}  // namespace hub
