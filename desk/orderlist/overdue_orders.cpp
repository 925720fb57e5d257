#include "desk/orderlist/overdue_orders.h"

#include <charconv>

#include "desk/orderlist/order_amounts.h"

namespace desk {

int overdueHours(std::string_view setting) {
  int hours = 0;
  const auto [end, ec] = std::from_chars(setting.data(), setting.data() + setting.size(), hours);
  if (setting.empty() || ec != std::errc() || end != setting.data() + setting.size() || hours < 1 || hours > 720)
    return kDefaultOverdueHours;
  return hours;
}

bool isOverdue(const DeskOrder& order, std::int64_t nowCount, int hours) {
  switch (order.code(StatusKind::Order)) {
    case kOrderUnconfirmed: case kOrderConfirmed: case kOrderSplit: case kOrderPartlySplit: break;
    default: return false;  // cancelled, invalid, returned or unreadable
  }
  switch (order.code(StatusKind::Shipping)) {
    case kNotShipped: case kPreparing: case kShipping: break;
    default: return false;
  }
  if (order.code(StatusKind::Pay) != kPaid && !isCashOnDelivery(order.text(proto::OrderField::PayName))) return false;
  std::int64_t placed = 0;
  const std::string_view addTime = order.gbk(proto::OrderField::AddTime);
  const auto [end, ec] = std::from_chars(addTime.data(), addTime.data() + addTime.size(), placed);
  if (ec != std::errc() || end != addTime.data() + addTime.size()) return false;
  return nowCount - placed > static_cast<std::int64_t>(hours) * 3600;
}

}  // namespace desk
