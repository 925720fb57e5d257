#pragma once
// A shop of bulk orders in the test MariaDB and one desk logged in to a hub
// over it, for the hub's request benchmarks; not ready without the test
// MariaDB (OD_TEST_MYSQL_*) or when the orders could not be written.
#include <memory>

#include "tests/support/hub_harness.h"
#include "tests/support/bulk_orders.h"

struct BenchShop {
  hubtest::HubHarness hub;
  std::unique_ptr<testsupport::DeskPeer> desk;
  bool ready = false;

  explicit BenchShop(const testsupport::BulkOrders& bulk) {
    if (!testsupport::MysqlServer::fromEnvironment()) return;
    if (!testsupport::insertBulkOrders(hub.db().sql(), bulk)) return;
    desk = hub.loggedIn("admin");
    ready = true;
  }
};
