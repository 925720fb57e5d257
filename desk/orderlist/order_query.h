#pragma once
// The order query of the query bar: a date range, whole days, and a state
// filter number, as the "checkorders|" request.
#include <QDate>
#include <array>
#include <string>

#include "desk/orderlist/overdue_orders.h"

namespace desk {

struct OrderStateItem {
  const char16_t* text;
  int number;  // what the query sends
};
// The items of 组合框_状态, in their order; the first is the default.
inline constexpr std::array<OrderStateItem, 4> kOrderStateItems = {{
    {u"全部", -1}, {u"待确认", 0}, {u"待付款", 100}, {u"待发货", 101},
}};

// From 00:00:00 of `first` to 23:59:59 of `last`, as order-time counts.
std::string buildOrderQuery(const QDate& first, const QDate& last, int stateNumber);

// The query bar's quick ranges: the days back from today of the first and
// the last day; 超时未发货 also keeps only the overdue orders of its days.
struct QuickRange {
  const char16_t* text;
  int firstDaysBack, lastDaysBack;
  bool overdue;
};
inline constexpr std::array<QuickRange, 4> kQuickRanges = {{
    {u"今天", 0, 0, false},
    {u"昨天", 1, 1, false},
    {u"近7天", 6, 0, false},
    {u"超时未发货", kOverdueLookBackDays, 0, true},
}};

}  // namespace desk
