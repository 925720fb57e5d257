#include "hub/core/order_queries.h"

#include <array>

#include "protocol/gbk_text.h"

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

std::string orderSummarySelect(std::string_view tail) {
  std::string sql =
      "SELECT a.add_time, a.order_sn, b.user_name, a.consignee, a.tel, a.mobile, a.goods_amount, "
      "a.money_paid, a.shipping_name, a.pay_name, a.order_status, a.shipping_status, a.pay_status, "
      "c.region_name AS pvoinces, d.region_name AS citys, e.region_name AS districts, a.address, "
      "a.shipping_fee, a.pay_fee, a.order_id, a.invoice_name, a.invoice_no, a.zipcode, a.bonus, "
      "a.integral_money "
      "FROM ecs_order_info a "
      "LEFT JOIN ecs_users b ON b.user_id = a.user_id "
      "LEFT JOIN ecs_region c ON c.region_id = a.province "
      "LEFT JOIN ecs_region d ON d.region_id = a.city "
      "LEFT JOIN ecs_region e ON e.region_id = a.district ";
  sql.append(tail);
  return sql;
}

OrderSummaryReader::OrderSummaryReader(const db::Rows& rows) { lookUp(rows, proto::kOrderSummaryColumns, columns_); }

void OrderSummaryReader::read(const db::Rows& rows, proto::OrderSummary& out) const {
  for (std::size_t i = 0; i < proto::OrderSummary::kFieldCount; ++i)
    readField(rows, columns_[i], kOrderKinds[i], out.fields[i]);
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
