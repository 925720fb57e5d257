#include "hub/core/order_search.h"

#include "hub/core/database_link.h"
#include "hub/core/order_queries.h"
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

std::string findOrders(DatabaseLink& db, std::string_view text) {
  std::string list;
  if (text.empty()) return list;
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
