#pragma once
// The order query of the query bar: a date range, whole days, and a state
// filter number, as the "checkorders|" request.
#include <QDate>
#include <array>
#include <string>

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

}  // namespace desk
