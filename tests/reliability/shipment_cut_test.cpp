// A shipment that keeps the shop's books, cut at every point: the server
// killed before each statement that writes, then the same change written
// again (the journal's replay); and each statement run twice (the link's
// retry after an answer lost). Every way ends in the books of one
// shipment: stock taken once, points and bonus given once, and in between
// no points without their shipment.
#include <signal.h>

#include <gtest/gtest.h>

#include "hub/core/database_link.h"
#include "hub/core/shop_settings.h"
#include "hub/core/shop_shipment.h"
#include "protocol/messages.h"
#include "tests/support/hub_harness.h"
#include "tests/support/private_mariadb.h"
#include "tests/support/shop_books.h"

namespace {

using namespace std::chrono_literals;
using Outcome = hub::ShopShipment::Outcome;

struct ShipmentCut : ::testing::Test {
  void SetUp() override { ASSERT_TRUE(server.start()) << server.error(); }

  // A fresh shop on the server, and a link to it.
  void freshShop() {
    link.reset();
    db.reset();
    db = testsupport::TestDatabase::create(server.server());
    ASSERT_TRUE(db);
    testsupport::fillShop(*db, {});
    hub::db::ConnectParams p = hubtest::paramsOf(*db);
    p.connectTimeoutSeconds = p.readTimeoutSeconds = p.writeTimeoutSeconds = 2;
    link = std::make_unique<hub::DatabaseLink>(p, hubLog);
    ASSERT_TRUE(link->open());
    link->setOnDemandSpacing(0ms);
    settings = std::make_unique<hub::ShopSettings>(clock);
  }
  testsupport::Books books() {
    testsupport::SqlSession s(server.server(), db->name());
    return testsupport::shopBooks(s);
  }
  Outcome ship(const hub::ShopShipment::WriteHook& hook) {
    hub::ShopShipment shipment(*link, hubLog, *settings);
    shipment.setWriteHook(hook);
    return shipment.ship(change);
  }

  reliability::PrivateMariadb server;
  hub::ManualClock clock{testsupport::shipAt()};
  hubtest::RecordingLog log;
  hub::HubLog hubLog{clock, log};
  std::unique_ptr<testsupport::TestDatabase> db;
  std::unique_ptr<hub::DatabaseLink> link;
  std::unique_ptr<hub::ShopSettings> settings;
  const hub::OrderChange change = *hub::OrderChange::fromRequest(
      proto::msg::buildShip("1", hubtest::gbk("顺丰速运"), "SF100"), "kefu1", testsupport::shipAt());
};

TEST_F(ShipmentCut, KilledBeforeAnyWriteAndWrittenAgainItIsOneShipment) {
  freshShop();
  const auto before = books();
  ASSERT_EQ(ship({}), Outcome::Written);
  const auto once = books();
  ASSERT_NE(once, before);
  std::size_t writes = 0;
  for (std::size_t cutAt = 0;; ++cutAt) {
    SCOPED_TRACE("killed before write " + std::to_string(cutAt));
    freshShop();
    bool cut = false;
    const Outcome first = ship([&](std::size_t index) {
      if (index == cutAt) {
        server.kill(SIGKILL);
        cut = true;
      }
      return false;
    });
    if (!cut) {
      EXPECT_EQ(first, Outcome::Written);
      EXPECT_EQ(books(), once);
      writes = cutAt;
      break;
    }
    EXPECT_EQ(first, Outcome::LinkLost);
    ASSERT_TRUE(server.restart()) << server.error();
    const auto between = books();
    // Points only with their shipment; stock never taken beyond one.
    if (between.at("ecs_users") != before.at("ecs_users")) {
      EXPECT_EQ(between.at("ecs_users"), once.at("ecs_users"));
      EXPECT_EQ(between.at("ecs_order_info"), once.at("ecs_order_info"));
    }
    for (const char* stock : {"ecs_goods", "ecs_products"}) {
      const auto& rows = between.at(stock);
      for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_TRUE(rows[i] == before.at(stock)[i] || rows[i] == once.at(stock)[i]) << stock << " " << rows[i];
    }
    EXPECT_EQ(ship({}), Outcome::Written);
    EXPECT_EQ(books(), once);
    EXPECT_EQ(ship({}), Outcome::Written);  // and once more: nothing changes
    EXPECT_EQ(books(), once);
  }
  std::cout << "one shipment: " << writes << " statements that write\n";
  EXPECT_GE(writes, 9u);

  for (std::size_t twice = 0; twice < writes; ++twice) {
    SCOPED_TRACE("write " + std::to_string(twice) + " run twice");
    freshShop();
    EXPECT_EQ(ship([&](std::size_t index) { return index == twice; }), Outcome::Written);
    EXPECT_EQ(books(), once);
  }
}

}  // namespace
