#include "hub/core/order_queries.h"

#include <array>
#include <cstdint>

#include "hub/core/hub_texts.h"
#include "protocol/gbk_text.h"
#include "protocol/messages.h"

namespace hub {
namespace {

enum class Kind { Text, Count, Amount, Code };

// How each OrderSummary field is read and written, in field order.
constexpr std::array<Kind, proto::OrderSummary::kFieldCount> kOrderKinds = {
    Kind::Count,  Kind::Text,   Kind::Text,   Kind::Text,   Kind::Text,   Kind::Text,   Kind::Amount,
    Kind::Amount, Kind::Text,   Kind::Text,   Kind::Code,   Kind::Code,   Kind::Code,   Kind::Text,
    Kind::Text,   Kind::Text,   Kind::Text,   Kind::Amount, Kind::Amount, Kind::Code,   Kind::Text,
    Kind::Text,   Kind::Text,   Kind::Amount, Kind::Amount,
};
constexpr std::array<Kind, proto::GoodsLine::kFieldCount> kGoodsKinds = {Kind::Text, Kind::Text, Kind::Amount,
                                                                          Kind::Amount, Kind::Code};

void readField(const db::Rows& rows, int col, Kind kind, std::string& out) {
  switch (kind) {
    case Kind::Text:
      out = proto::sanitizeField(rows.text(col));
      break;
    case Kind::Count:
      out = std::to_string(rows.int64(col));
      break;
    case Kind::Code:
      out = std::to_string(rows.int32(col));
      break;
    case Kind::Amount:
      out = amountText(rows.text(col));
      break;
  }
}

template <std::size_t N>
void lookUp(const db::Rows& rows, const std::array<std::string_view, N>& names, int* columns) {
  for (std::size_t i = 0; i < N; ++i) columns[i] = rows.column(names[i]);
}

}  // namespace

namespace {

constexpr std::string_view kSummaryFirst = "a.add_time, a.order_sn, ";
constexpr std::string_view kBuyerName = "b.user_name, ";
constexpr std::string_view kBuyerId = "a.user_id, ";
constexpr std::string_view kSummaryHead =
    "a.consignee, a.tel, a.mobile, a.goods_amount, "
    "a.money_paid, a.shipping_name, a.pay_name, a.order_status, a.shipping_status, a.pay_status, ";
constexpr std::string_view kRegionNameColumns =
    "c.region_name AS pvoinces, d.region_name AS citys, e.region_name AS districts, ";
constexpr std::string_view kRegionIdColumns = "a.province, a.city, a.district, ";
constexpr std::string_view kSummaryRest =
    "a.address, a.shipping_fee, a.pay_fee, a.order_id, a.invoice_name, a.invoice_no, a.zipcode, a.bonus, "
    "a.integral_money "
    "FROM ecs_order_info a ";
constexpr std::string_view kBuyerJoin = "LEFT JOIN ecs_users b ON b.user_id = a.user_id ";
constexpr std::string_view kRegionJoins =
    "LEFT JOIN ecs_region c ON c.region_id = a.province "
    "LEFT JOIN ecs_region d ON d.region_id = a.city "
    "LEFT JOIN ecs_region e ON e.region_id = a.district ";

// The three region fields and the order columns that hold their ids.
constexpr std::array<proto::OrderField, 3> kRegionFields = {proto::OrderField::Provinces, proto::OrderField::Cities,
                                                            proto::OrderField::Districts};
constexpr std::array<std::string_view, 3> kRegionIdNames = {"province", "city", "district"};

std::string summarySelect(bool regionNames, std::string_view tail, bool atOnce = false, bool buyer = true) {
  std::string sql(atOnce ? "SELECT HIGH_PRIORITY " : "SELECT ");
  sql.append(kSummaryFirst);
  sql.append(buyer ? kBuyerName : kBuyerId);
  sql.append(kSummaryHead);
  sql.append(regionNames ? kRegionNameColumns : kRegionIdColumns);
  sql.append(kSummaryRest);
  if (buyer) sql.append(kBuyerJoin);
  if (regionNames) sql.append(kRegionJoins);
  sql.append(tail);
  return sql;
}

}  // namespace

db::Param integerOrText(const std::string& piece) {
  if (auto value = proto::parseInteger(piece)) return *value;
  return std::string_view(piece);
}

void fillStandIns(proto::OrderSummary& row) {
  using proto::OrderField;
  auto orEmpty = [&](OrderField f, std::string_view standIn) {
    if (row[f].empty()) row[f] = standIn;
  };
  orEmpty(OrderField::InvoiceName, proto::msg::kTextNotShipped);
  orEmpty(OrderField::InvoiceNo, proto::msg::kTextNone);
  orEmpty(OrderField::Zipcode, proto::msg::kTextNone);
}

std::string orderSummarySelect(std::string_view tail) { return summarySelect(true, tail); }
std::string orderSummarySelectAtOnce(std::string_view tail) { return summarySelect(true, tail, true); }
std::string orderSummaryByRegionIdSelect(std::string_view tail) { return summarySelect(false, tail); }
std::string orderSummaryByRegionIdWithoutBuyerSelect(std::string_view tail) {
  return summarySelect(false, tail, false, false);
}

void RegionNames::load(db::Rows& rows) {
  names_.clear();
  names_.reserve(rows.count());
  const int id = rows.column("region_id"), name = rows.column("region_name");
  while (rows.next()) names_.emplace(rows.int64(id), std::string(rows.text(name)));
}

std::string_view RegionNames::nameOf(std::int64_t regionId) const {
  auto it = names_.find(regionId);
  return it == names_.end() ? std::string_view{} : std::string_view(it->second);
}

OrderSummaryReader::OrderSummaryReader(const db::Rows& rows, const RegionNames* regions) : regions_(regions) {
  lookUp(rows, proto::kOrderSummaryColumns, columns_);
  if (regions_) lookUp(rows, kRegionIdNames, regionIdColumns_);
}

void OrderSummaryReader::read(const db::Rows& rows, proto::OrderSummary& out) const {
  for (std::size_t i = 0; i < proto::OrderSummary::kFieldCount; ++i)
    readField(rows, columns_[i], kOrderKinds[i], out.fields[i]);
  if (!regions_) return;
  // As the left join: an id without a region (or no id) gives no name.
  for (std::size_t i = 0; i < kRegionFields.size(); ++i) {
    const int col = regionIdColumns_[i];
    out[kRegionFields[i]] =
        rows.isNull(col) ? std::string() : proto::sanitizeField(regions_->nameOf(rows.int64(col)));
  }
}

void forEachOrderListRow(db::Rows& rows, const RegionNames* regions,
                         const std::function<void(proto::OrderSummary&)>& take) {
  OrderSummaryReader reader(rows, regions);
  proto::OrderSummary row;
  while (rows.next()) {
    reader.read(rows, row);
    auto& zip = row[proto::OrderField::Zipcode];
    if (zip.empty()) zip = text::kNone;
    take(row);
  }
}

void appendOrderListRows(db::Rows& rows, const RegionNames* regions,
                         const std::function<void(std::string_view)>& append) {
  std::string line;
  forEachOrderListRow(rows, regions, [&](proto::OrderSummary& row) {
    line = row.toRow();
    line.append("\r\n");
    append(line);
  });
}

GoodsLineReader::GoodsLineReader(const db::Rows& rows) { lookUp(rows, proto::kGoodsLineColumns, columns_); }

void GoodsLineReader::read(const db::Rows& rows, proto::GoodsLine& out) const {
  for (std::size_t i = 0; i < proto::GoodsLine::kFieldCount; ++i)
    readField(rows, columns_[i], kGoodsKinds[i], out.fields[i]);
}

std::string amountText(std::string_view decimal) {
  // DECIMAL columns arrive as plain decimal text; when it has at most 13
  // significant digits and "%.13g" would not switch to an exponent, that
  // conversion only drops zeros, so do just that (printf is the slow part of
  // a long order list).
  std::string_view t = decimal;
  const bool negative = !t.empty() && t[0] == '-';
  if (negative) t.remove_prefix(1);
  const auto dot = t.find('.');
  std::string_view whole = t.substr(0, dot);
  std::string_view fraction = dot == std::string_view::npos ? std::string_view{} : t.substr(dot + 1);
  auto digits = [](std::string_view d) {
    for (char c : d)
      if (c < '0' || c > '9') return false;
    return true;
  };
  if (whole.empty() || !digits(whole) || !digits(fraction) || (dot != std::string_view::npos && fraction.empty()))
    return proto::formatAmount(proto::parseAmount(decimal));
  while (whole.size() > 1 && whole[0] == '0') whole.remove_prefix(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  int exponent = 0;
  std::size_t significant = 0;
  if (whole != "0") {
    exponent = static_cast<int>(whole.size()) - 1;
    significant = whole.size() + fraction.size();
  } else if (!fraction.empty()) {
    const std::size_t first = fraction.find_first_not_of('0');
    exponent = -static_cast<int>(first) - 1;
    significant = fraction.size() - first;
  }
  if (significant > 13 || exponent < -4 || exponent >= 13) return proto::formatAmount(proto::parseAmount(decimal));
  if (significant == 0) return "0";
  std::string out;
  if (negative) out += '-';
  out.append(whole);
  if (!fraction.empty()) {
    out += '.';
    out.append(fraction);
  }
  return out;
}

}  // namespace hub
