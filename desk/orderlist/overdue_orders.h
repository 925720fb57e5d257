#pragma once
// 超时未发货: the orders the shop owes a parcel for, placed more than the
// shop's hours ago (OVERDUEHOURS in config.ini, 48 by default) and not
// shipped: paid, or cash on delivery, and neither cancelled, invalid nor
// returned.
#include <cstdint>
#include <string_view>

#include "desk/orderlist/desk_order.h"

namespace desk {

inline constexpr int kDefaultOverdueHours = 48;
// How far back the quick range looks for them.
inline constexpr int kOverdueLookBackDays = 30;
inline constexpr std::string_view kOverdueHoursKey = "OVERDUEHOURS";

// The setting's text as hours: a whole number from 1 to 720, else the default.
int overdueHours(std::string_view setting);

// `nowCount`: the present as an order-time count.
bool isOverdue(const DeskOrder& order, std::int64_t nowCount, int hours);

}  // namespace desk
