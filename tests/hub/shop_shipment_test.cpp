// A desk's shipment written as ECSHOP 2.7.3's back office writes one, table
// by table and column by column, on real MariaDB with the shop's tables:
// stock kept or not, taken at shipping or at ordering, a product line and a
// gift, a buyer or none, bonus by order and by goods; then a correction, a
// cancelled order, the shop's own rule read again, and the whole hub.
#include <gtest/gtest.h>

#include <functional>

#include "hub/core/database_link.h"
#include "hub/core/hub_texts.h"
#include "hub/core/shop_settings.h"
#include "hub/core/shop_shipment.h"
#include "protocol/messages.h"
#include "tests/support/hub_harness.h"
#include "tests/support/shop_books.h"

namespace {

using hubtest::gbk;
using testsupport::Books;
using testsupport::ShopCase;
namespace msg = proto::msg;
using Outcome = hub::ShopShipment::Outcome;

const std::string kCourier = gbk("顺丰速运");
const std::int64_t kAt = testsupport::shipAt();
const std::int64_t kPlaced = kAt - 3600;
std::string n(std::int64_t v) { return std::to_string(v); }

hub::OrderChange shipChange(const std::string& number, std::int64_t at = kAt, const std::string& user = "kefu1") {
  return *hub::OrderChange::fromRequest(msg::buildShip("1", kCourier, number), user, at);
}

// The books before any shipment, and after the one of a stock-keeping shop
// with a buyer and both bonus types, as the back office writes them.
Books before() {
  return {
      {"ecs_order_info", {"1,0,2,0," + n(kPlaced + 60) + ",,"}},
      {"ecs_order_goods", {"1,2,0", "2,3,0", "3,1,0"}},
      {"ecs_goods", {"1,100", "2,50", "3,30"}},
      {"ecs_products", {"21,10"}},
      {"ecs_users", {"7,100,10"}},
      {"ecs_delivery_order", {}},
      {"ecs_delivery_goods", {}},
      {"ecs_account_log", {}},
      {"ecs_user_bonus", {"2,0,7,5,9,0"}},
  };
}
Books shipped() {
  Books b = before();
  const std::string sn = hub::ShopShipment::deliverySn(shipChange("SF100"));
  b["ecs_order_info"] = {"5,1,2," + n(kAt) + "," + n(kPlaced + 60) + ",SF100," + kCourier};
  b["ecs_order_goods"] = {"1,2,2", "2,3,3", "3,1,1"};
  b["ecs_goods"] = {"1,98", "2,47", "3,29"};
  b["ecs_products"] = {"21,7"};
  // Points: 2 x 12.50 (no points of its own) + 3 x 20, the gift none; rank 2 x 12.50 + 3 x 5.
  b["ecs_users"] = {"7,185,50"};
  b["ecs_delivery_order"] = {sn + ",20120100001,1,SF100," + n(kPlaced) + ",3," + gbk("顺丰") + ",7,kefu1," +
                             gbk("李四,长安街1号") + ",1,2,52,500," + gbk("大楼") + ",l@example.com,100000,010-1234," +
                             "13800000000," + gbk("周末,轻放,等待") + ",1.50,10.00," + n(kAt) + ",0,0,4"};
  b["ecs_delivery_goods"] = {"1,0,," + gbk("茶杯") + ",,G1,1,0,2,", "2,21,G2-red," + gbk("茶壶") + ",,G2,1,0,3," + gbk("颜色:红"),
                             "3,0,," + gbk("茶巾") + ",,G3,1,0,1,"};
  b["ecs_account_log"] = {"7,0.00,0.00,40,85," + n(kAt) + "," + gbk("订单 20120100001 赠送的积分") + ",99"};
  // By goods: one per unit of the product's line (3); by order: FLOOR(145 / 50).
  b["ecs_user_bonus"] = {"2,0,7,5,9,0", "3,0,7,0,0,0", "3,0,7,0,0,0", "3,0,7,0,0,0", "2,0,7,0,0,0", "2,0,7,0,0,0"};
  return b;
}

struct ShopShipmentTest : ::testing::Test {
  void SetUp() override {
    OD_REQUIRE_MYSQL();
    shipment.reset();
    settings.reset();
    link.reset();
    h.reset();
    h = std::make_unique<hubtest::HubHarness>(false);
    link = std::make_unique<hub::DatabaseLink>(h->params(), h->hubLog());
    ASSERT_TRUE(link->open());
    h->log().clear();
    settings = std::make_unique<hub::ShopSettings>(h->clock());
    shipment = std::make_unique<hub::ShopShipment>(*link, h->hubLog(), *settings);
  }
  Books books() { return testsupport::shopBooks(h->db().sql()); }

  std::unique_ptr<hubtest::HubHarness> h;
  std::unique_ptr<hub::DatabaseLink> link;
  std::unique_ptr<hub::ShopSettings> settings;
  std::unique_ptr<hub::ShopShipment> shipment;
};

TEST_F(ShopShipmentTest, AShipmentWritesWhatTheBackOfficeWrites) {
  const struct {
    const char* name;
    std::function<void(ShopCase&)> shop;
    std::function<void(Books&)> expect;  // from `shipped()`
    std::vector<std::string> log;
  } cases[] = {
      {"stock kept, taken at shipping, a buyer, both bonus types", [](ShopCase&) {}, [](Books&) {}, {}},
      {"stock not kept", [](ShopCase& c) { c.useStorage = "0"; },
       [](Books& b) { b["ecs_goods"] = before()["ecs_goods"], b["ecs_products"] = before()["ecs_products"]; }, {}},
      {"stock taken when ordered", [](ShopCase& c) { c.stockDecTime = "1"; },
       [](Books& b) { b["ecs_goods"] = before()["ecs_goods"], b["ecs_products"] = before()["ecs_products"]; }, {}},
      {"no use_storage setting: ECSHOP keeps no stock", [](ShopCase& c) { c.useStorage.reset(); },
       [](Books& b) { b["ecs_goods"] = before()["ecs_goods"], b["ecs_products"] = before()["ecs_products"]; }, {}},
      {"no stock_dec_time setting: taken at shipping", [](ShopCase& c) { c.stockDecTime.reset(); }, [](Books&) {},
       {}},
      {"no buyer",
       [](ShopCase& c) { c.buyer = false; },
       [](Books& b) {
         b["ecs_users"] = before()["ecs_users"];
         b["ecs_account_log"] = {};
         b["ecs_user_bonus"] = before()["ecs_user_bonus"];
         auto& d = b["ecs_delivery_order"][0];
         d.replace(d.find(",7,kefu1,"), 9, ",0,kefu1,");
       },
       {}},
      {"no bonus type valid", [](ShopCase& c) { c.bonusByOrder = c.bonusByGoods = false; },
       [](Books& b) { b["ecs_user_bonus"] = before()["ecs_user_bonus"]; }, {}},
      {"only the bonus by order", [](ShopCase& c) { c.bonusByGoods = false; },
       [](Books& b) { b["ecs_user_bonus"] = {"2,0,7,5,9,0", "2,0,7,0,0,0", "2,0,7,0,0,0"}; }, {}},
      {"an unconfirmed order is confirmed when shipped", [](ShopCase& c) { c.orderStatus = 0; },
       [](Books& b) { b["ecs_order_info"] = {"5,1,2," + n(kAt) + "," + n(kAt) + ",SF100," + kCourier}; }, {}},
      {"a group buy: its points are the back office's",
       [](ShopCase& c) { c.extensionCode = "group_buy"; },
       [](Books& b) {
         b["ecs_users"] = before()["ecs_users"];
         b["ecs_account_log"] = {};
       },
       {std::string(hub::text::kGroupBuyPointsPrefix) + "20120100001"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ShopCase shop;
    c.shop(shop);
    testsupport::fillShop(h->db(), shop);
    Books expected = shipped();
    c.expect(expected);
    EXPECT_EQ(shipment->ship(shipChange("SF100")), Outcome::Written);
    EXPECT_EQ(books(), expected);
    EXPECT_EQ(h->logTexts(), c.log);
    // Written again (the journal's replay, a retry): the books as once.
    EXPECT_EQ(shipment->ship(shipChange("SF100")), Outcome::Written);
    EXPECT_EQ(books(), expected);
  }
}

TEST_F(ShopShipmentTest, TheDeliveryOrderIsNumberedByTheChangeAndTheLocalTime) {
  const std::string sn = hub::ShopShipment::deliverySn(shipChange("SF100"));
  ASSERT_EQ(sn.size(), 17u);
  EXPECT_EQ(sn.substr(0, 12), "201201030905");
  EXPECT_EQ(sn.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_EQ(hub::ShopShipment::deliverySn(shipChange("SF100")), sn);
  EXPECT_NE(hub::ShopShipment::deliverySn(shipChange("SF101")), sn);
  EXPECT_NE(hub::ShopShipment::deliverySn(shipChange("SF100", kAt, "kefu2")), sn);
}

TEST_F(ShopShipmentTest, AShipmentOfAShippedOrderCorrectsItsNumberOnly) {
  testsupport::fillShop(h->db(), {});
  ASSERT_EQ(shipment->ship(shipChange("SF100")), Outcome::Written);
  for (const char* number : {"SF200", "SF300"}) {
    h->clock().advance(60);
    EXPECT_EQ(shipment->ship(shipChange(number, kAt + 60)), Outcome::Written);
  }
  Books expected = shipped();
  expected["ecs_order_info"] = {"5,1,2," + n(kAt) + "," + n(kPlaced + 60) + ",SF300," + kCourier};
  auto& d = expected["ecs_delivery_order"][0];
  d.replace(d.find(",SF100,"), 7, ",SF300,");
  EXPECT_EQ(books(), expected);
  // A received order stays received.
  ASSERT_TRUE(h->db().sql().exec("UPDATE ecs_order_info SET shipping_status = 2"));
  EXPECT_EQ(shipment->ship(shipChange("SF400", kAt + 120)), Outcome::Written);
  EXPECT_EQ(books()["ecs_order_info"],
            std::vector<std::string>{"5,2,2," + n(kAt) + "," + n(kPlaced + 60) + ",SF400," + kCourier});
}

TEST_F(ShopShipmentTest, ACancelledInvalidOrReturnedOrderIsNotShipped) {
  for (int status : {2, 3, 4}) {
    SCOPED_TRACE(status);
    SetUp();
    ShopCase shop;
    shop.orderStatus = status;
    testsupport::fillShop(h->db(), shop);
    const Books untouched = books();
    EXPECT_EQ(shipment->ship(shipChange("SF100")), Outcome::Refused);
    EXPECT_EQ(books(), untouched);
  }
}

TEST_F(ShopShipmentTest, AnOrderTheBackOfficeBeganOrWithAPackageIsLeftToIt) {
  const std::function<void(ShopCase&)> shops[] = {
      [](ShopCase& c) { c.packageLine = true; },
      [](ShopCase& c) { c.orderStatus = 6; },
      [](ShopCase& c) { c.shippingStatus = 5; },
  };
  for (const auto& shopOf : shops) {
    SetUp();
    ShopCase shop;
    shopOf(shop);
    testsupport::fillShop(h->db(), shop);
    const Books untouched = books();
    EXPECT_EQ(shipment->ship(shipChange("SF100")), Outcome::AsDeskChange);
    EXPECT_EQ(books(), untouched);
    EXPECT_EQ(h->logTexts(),
              std::vector<std::string>{std::string(hub::text::kShipLeftToBackOfficePrefix) + "20120100001"});
  }
}

TEST_F(ShopShipmentTest, TheShopsStockRuleIsReadAgainAfterTenSeconds) {
  auto& sql = h->db().sql();
  testsupport::fillShop(h->db(), {});
  auto rule = settings->stockRule(*link);
  ASSERT_TRUE(rule);
  EXPECT_TRUE(rule->shippingTakesStock());
  ASSERT_TRUE(sql.exec("UPDATE ecs_shop_config SET value = '0' WHERE code = 'use_storage'"));
  EXPECT_TRUE(settings->stockRule(*link)->shippingTakesStock());  // kept
  h->clock().advance(10);
  EXPECT_FALSE(settings->stockRule(*link)->shippingTakesStock());
  const struct {
    std::optional<std::string_view> useStorage, decTime;
    bool takes;
  } rules[] = {{"1", "0", true}, {"0", "0", false}, {"1", "1", false}, {std::nullopt, "0", false},
               {"1", std::nullopt, true}, {"1", " 0", true}, {"", "0", false}, {"1", "", true}};
  for (const auto& r : rules)
    EXPECT_EQ(hub::ShopSettings::ruleOf(r.useStorage, r.decTime).shippingTakesStock(), r.takes)
        << r.useStorage.value_or("<none>") << " " << r.decTime.value_or("<none>");
}

// A hub account without the grants of a shipment: each refusal is told
// once with the grant it needs, and the shipment goes as far as it can.
TEST_F(ShopShipmentTest, AWriteRefusedForWantOfAGrantIsToldOnceAndTheRestGoesOn) {
  auto& sql = h->db().sql();
  const std::string db = h->db().name(), account = "'odship'@'127.0.0.1'";
  ASSERT_TRUE(sql.exec("DROP USER IF EXISTS " + account)) << sql.error();
  ASSERT_TRUE(sql.exec("CREATE USER " + account + " IDENTIFIED BY 'pw'")) << sql.error();
  for (const std::string grant :
       {"SELECT ON `" + db + "`.*", "UPDATE ON `" + db + "`.ecs_order_info", "UPDATE ON `" + db + "`.ecs_order_goods",
        "INSERT ON `" + db + "`.ecs_delivery_order", "UPDATE ON `" + db + "`.ecs_delivery_order",
        "INSERT ON `" + db + "`.ecs_delivery_goods"})
    ASSERT_TRUE(sql.exec("GRANT " + grant + " TO " + account)) << sql.error();
  auto params = h->params();
  params.user = "odship";
  params.password = "pw";
  hub::DatabaseLink narrow(params, h->hubLog());
  ASSERT_TRUE(narrow.open());
  h->log().clear();
  hub::ShopShipment limited(narrow, h->hubLog(), *settings);
  testsupport::fillShop(h->db(), {});
  EXPECT_EQ(limited.ship(shipChange("SF100")), Outcome::Written);
  ASSERT_EQ(limited.ship(*hub::OrderChange::fromRequest(msg::buildShip("1", kCourier, "SF100"), "kefu1", kAt)),
            Outcome::Written);
  sql.exec("DROP USER " + account);
  Books expected = shipped();
  expected["ecs_goods"] = before()["ecs_goods"];
  expected["ecs_products"] = before()["ecs_products"];
  expected["ecs_users"] = before()["ecs_users"];
  expected["ecs_account_log"] = {};
  expected["ecs_user_bonus"] = before()["ecs_user_bonus"];
  EXPECT_EQ(books(), expected);
  const auto told = h->logTexts();
  ASSERT_EQ(told.size(), 3u) << testing::PrintToString(told);
  const std::string prefix(hub::text::kShipGrantMissingPrefix);
  EXPECT_EQ(told[0], prefix + "UPDATE ON ecs_goods");
  EXPECT_EQ(told[1], prefix + "UPDATE ON ecs_users");
  EXPECT_EQ(told[2], prefix + "UPDATE ON ecs_user_bonus");
}

// Through the hub: the desk hears of a cancelled order; SHOPSHIP=0 writes
// the order only.
TEST_F(ShopShipmentTest, ThroughTheHub) {
  h->start(h->params());
  testsupport::fillShop(h->db(), {});
  auto desk = h->loggedIn("kefu1");
  ASSERT_TRUE(h->db().sql().exec("UPDATE ecs_order_info SET order_status = 2"));
  ASSERT_TRUE(desk->send(msg::buildShip("1", kCourier, "SF100")));
  EXPECT_EQ(desk->nextWith("msg|").value_or(""), msg::buildMsg(hub::text::kShipRefused));
  EXPECT_EQ(hub::text::kShipRefused, gbk("订单已取消或无效，不能发货"));
  ASSERT_TRUE(h->db().sql().exec("UPDATE ecs_order_info SET order_status = 1"));
  ASSERT_TRUE(desk->send(msg::buildShip("1", kCourier, "SF100")));
  const auto heard = desk->nextWith(std::string(msg::kOrderChanged));
  ASSERT_TRUE(heard);
  EXPECT_EQ(books()["ecs_delivery_order"].size(), 1u);
  EXPECT_EQ(books()["ecs_goods"], shipped()["ecs_goods"]);

  SetUp();
  h->setShopShip(false);
  h->start(h->params());
  testsupport::fillShop(h->db(), {});
  auto plain = h->loggedIn("kefu1");
  ASSERT_TRUE(plain->send(msg::buildShip("1", kCourier, "SF100")));
  ASSERT_TRUE(plain->nextWith(std::string(msg::kOrderChanged)));
  Books expected = before();
  expected["ecs_order_info"] = {"1,1,2," + n(kAt) + "," + n(kPlaced + 60) + ",SF100," + kCourier};
  EXPECT_EQ(books(), expected);
}

}  // namespace
