#pragma once
// A shop with one order to ship, for tests of what a shipment writes: its
// goods and stock (a plain line, a line of a product, a gift), a buyer with
// points, bonus types by order and by goods, the two stock settings; and
// the shop's books afterwards as comparable rows, without the tables' own
// running numbers.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_database.h"

namespace testsupport {

struct ShopCase {
  std::optional<std::string> useStorage = "1";   // nothing: no such row
  std::optional<std::string> stockDecTime = "0";
  bool buyer = true;
  bool bonusByOrder = true;  // a type valid when the order was placed
  bool bonusByGoods = true;  // a type valid on the day it ships, on the product's goods
  int orderStatus = 1, shippingStatus = 0, payStatus = 2;
  std::string extensionCode;  // "group_buy"
  bool packageLine = false;
};

// The order shipped: 20120100001, id 1, placed an hour before kShipAt.
inline constexpr int kShopOrderId = 1;
// 2012-01-03 09:05:07, when the hub harness's clock stands.
std::int64_t shipAt();

void fillShop(TestDatabase& db, const ShopCase& c);

// Each table a shipment writes, as its rows ("a,b,c"), in a stable order.
using Books = std::map<std::string, std::vector<std::string>>;
Books shopBooks(SqlSession& sql);

}  // namespace testsupport
