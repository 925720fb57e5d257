#include "hub/core/order_search.h"

#include "hub/core/database_link.h"
#include "hub/core/order_queries.h"
#include "hub/core/order_search_index.h"
#include "protocol/gbk_text.h"

namespace hub {
namespace {

// The order number is unique and indexed: an exact number is the order the
// agent means, found at once; only other texts scan the order table.
constexpr std::string_view kByNumber = "WHERE a.order_sn = ? ";
constexpr std::string_view kContaining =
    "WHERE a.consignee LIKE ? ESCAPE '!' OR a.tel LIKE ? ESCAPE '!' OR a.mobile LIKE ? ESCAPE '!' "
    "OR a.invoice_no LIKE ? ESCAPE '!' ORDER BY a.add_time DESC, a.order_id DESC LIMIT 1000";
static_assert(kFoundOrdersLimit == 1000, "the LIMIT above");

}  // namespace

std::string containsPattern(std::string_view text) {
  std::string out = "%";
  out.reserve(text.size() * 2 + 2);
  for (std::size_t i = 0; i < text.size(); i += proto::charLength(text, i)) {
    if (proto::charLength(text, i) == 2) {
      out.append(text.substr(i, 2));
      continue;
    }
    if (text[i] == '%' || text[i] == '_' || text[i] == '!') out += '!';
    out += text[i];
  }
  out += '%';
  return out;
}

std::string findOrders(DatabaseLink& db, std::string_view text, const OrderSearchIndex* index) {
  std::string list;
  if (text.empty()) return list;
  if (const auto ids = index ? index->find(text, kFoundOrdersLimit) : std::nullopt) {
    if (ids->empty()) return list;
    // The ids are the index's own numbers: written into the statement.
    std::string where = "WHERE a.order_id IN (";
    for (std::size_t i = 0; i < ids->size(); ++i) where += (i ? "," : "") + std::to_string((*ids)[i]);
    where += ") ORDER BY a.add_time DESC, a.order_id DESC";
    if (auto rows = db.query(orderSummarySelect(where)))
      appendOrderListRows(*rows, nullptr, [&](std::string_view line) { list.append(line); });
    return list;
  }
  auto rows = db.query(orderSummarySelect(kByNumber), {text});
  if (rows && rows->count() == 0) {
    const std::string pattern = containsPattern(text);
    const std::string_view p = pattern;
    rows = db.query(orderSummarySelect(kContaining), {p, p, p, p});
  }
  if (rows) appendOrderListRows(*rows, nullptr, [&](std::string_view line) { list.append(line); });
  return list;
}

}  // namespace hub
