#include "desk/orderlist/order_query.h"

#include "protocol/messages.h"
#include "protocol/time_encoding.h"

namespace desk {
namespace {

std::int64_t countAt(const QDate& day, int hour, int minute, int second) {
  return proto::countFromTime(proto::LocalDateTime{day.year(), day.month(), day.day(), hour, minute, second});
}

}  // namespace

std::string buildOrderQuery(const QDate& first, const QDate& last, int stateNumber) {
  return proto::msg::buildCheckOrders(countAt(first, 0, 0, 0), countAt(last, 23, 59, 59),
                                      std::to_string(stateNumber));
}

}  // namespace desk
