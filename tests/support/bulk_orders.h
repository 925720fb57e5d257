#pragma once
// Many plausible ECSHOP orders, quickly (multi-row INSERTs), for benchmarks
// and demos: buyers in ecs_users, orders spread over a time range with
// Chinese texts, region ids of the fixture, and one to three goods each.
#include <cstdint>

namespace testsupport {

class SqlSession;

struct BulkOrders {
  int count = 100000;
  int firstOrderId = 1;
  int buyers = 2000;
  std::int64_t firstAddTime = 1324600000;  // seconds of the time encoding
  std::int64_t spacing = 30;               // seconds between orders
  bool goods = true;
  unsigned seed = 20120103;
};

// False (and the session's error) when an INSERT fails.
bool insertBulkOrders(SqlSession& sql, const BulkOrders& bulk);

}  // namespace testsupport
