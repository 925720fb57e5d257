#pragma once
// Orders in the test shop for desk tests against the real hub: order times
// of today, and one order row of the fixture with its name and phone.
#include <cstdint>
#include <string>

#include "protocol/time_encoding.h"
#include "tests/support/gbk_text.h"
#include "tests/support/test_database.h"

namespace desk::test {

inline std::int64_t todayAt(int hour) {
  const proto::LocalDateTime now = proto::localNow();
  return proto::countFromTime({now.year, now.month, now.day, hour, 0, 0});
}

inline void insertOrder(testsupport::TestDatabase& db, int id, const std::string& sn, std::int64_t addTime,
                        const std::string& consignee = testsupport::gbk("李四"),
                        const std::string& mobile = "13800000000") {
  using testsupport::gbk;
  db.insert("ecs_order_info",
            {{"order_id", std::to_string(id)}, {"order_sn", sn}, {"user_id", "0"}, {"order_status", "0"},
             {"shipping_status", "0"}, {"pay_status", "0"}, {"consignee", consignee}, {"province", "2"},
             {"city", "52"}, {"district", "500"}, {"address", gbk("长安街1号")}, {"zipcode", "100000"},
             {"tel", ""}, {"mobile", mobile}, {"shipping_name", gbk("顺丰")}, {"pay_name", gbk("货到付款")},
             {"goods_amount", "128.00"}, {"money_paid", "28.00"}, {"shipping_fee", "10.00"}, {"pay_fee", "0.00"},
             {"bonus", "0.00"}, {"integral_money", "0.00"}, {"add_time", std::to_string(addTime)}});
}

}  // namespace desk::test
