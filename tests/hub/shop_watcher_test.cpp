// What the web shop and the back office write reaches every desk: a
// history row the hub did not write is announced as "orderchanged|" with
// who wrote it, an order that came without its notice as a new order (once,
// also when its notice comes after all), and the orders placed while the
// hub was stopped at its next start.
#include <gtest/gtest.h>

#include "hub/core/hub_texts.h"
#include "hub/core/shop_watcher.h"
#include "protocol/messages.h"
#include "protocol/order_rows.h"
#include "protocol/gbk_text.h"
#include "tests/support/hub_harness.h"

namespace {

using namespace std::chrono_literals;
using hubtest::gbk;
namespace msg = proto::msg;
using proto::OrderField;

const std::int64_t kNow = proto::countFromTime({2012, 1, 3, 9, 5, 7});

struct ShopWatcherTest : ::testing::Test {
  void SetUp() override {
    OD_REQUIRE_MYSQL();
    h = std::make_unique<hubtest::HubHarness>(false);
    h->setWatchShop(true);
    addOrder(1, kNow - 600);
  }
  void start() { h->start(h->params()); }
  void addOrder(int id, std::int64_t addTime) {
    h->db().insert("ecs_order_info", {{"order_id", std::to_string(id)}, {"order_sn", "2012010" + std::to_string(id)},
                                      {"order_status", "1"}, {"consignee", gbk("李四")},
                                      {"add_time", std::to_string(addTime)}});
  }
  // The order id of the next new order a desk hears of.
  std::string nextNewOrder(testsupport::DeskPeer& desk) {
    const auto heard = desk.nextWith(std::string(msg::kNewOrder), 10s);
    if (!heard) return "<nothing>";
    const auto row = msg::parseNewOrder(*heard);
    return row ? (*row)[OrderField::OrderId] : "<bad row>";
  }
  std::unique_ptr<hubtest::HubHarness> h;
};

TEST_F(ShopWatcherTest, AChangeTheWebShopWritesReachesEveryDesk) {
  start();
  auto desk = h->loggedIn("kefu1");
  auto other = h->loggedIn("kefu2");
  // The hub's own changes, a confirm and an agent's note in the agent's
  // words: each heard once, as the desk's (the watcher, which finds their
  // rows before the buyer's below, leaves them out).
  ASSERT_TRUE(desk->send(msg::buildConfirm("1")));
  ASSERT_TRUE(desk->send(msg::buildOrderNote("1", gbk("客户来电确认地址"))));
  for (int change = 0; change < 2; ++change)
    for (auto* d : {desk.get(), other.get()}) {
      const auto heard = d->nextWith(std::string(msg::kOrderChanged), 10s);
      ASSERT_TRUE(heard);
      EXPECT_EQ(msg::parseOrderChanged(*heard)->user, "kefu1") << change;
    }
  // A buyer cancels in the web shop, as ECSHOP writes it.
  auto& sql = h->db().sql();
  ASSERT_TRUE(sql.exec("UPDATE ecs_order_info SET order_status = 2 WHERE order_id = 1"));
  ASSERT_TRUE(sql.exec("INSERT INTO ecs_order_action (order_id, action_user, order_status, shipping_status, "
                       "pay_status, action_place, action_note, log_time) VALUES (1, " +
                       sql.quote(gbk("买家")) + ", 2, 0, 0, 0, '', " + std::to_string(kNow) + ")"));
  for (auto* d : {desk.get(), other.get()}) {
    const auto heard = d->nextWith(std::string(msg::kOrderChanged), 10s);
    ASSERT_TRUE(heard);
    const auto change = msg::parseOrderChanged(*heard);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->user, gbk("买家"));
    EXPECT_EQ(change->order[OrderField::OrderId], "1");
    EXPECT_EQ(change->order[OrderField::OrderStatus], "2");
    EXPECT_EQ(change->order[OrderField::InvoiceName], gbk("未发货"));
  }
}

TEST_F(ShopWatcherTest, AnOrderWithoutItsNoticeIsAnnouncedOnceAndOneWithItOnce) {
  start();
  auto desk = h->loggedIn("kefu1");
  addOrder(2, kNow);  // the hook failed
  EXPECT_EQ(nextNewOrder(*desk), "2");
  EXPECT_TRUE(h->log().waitForLine(std::string(hub::text::kNewOrderFoundPrefix) + "20120102"));
  // Its notice comes late after all: "ok", and nothing more for the desks.
  EXPECT_EQ(h->notice("neworder|20120102"), "ok");
  addOrder(3, kNow);  // with its notice at once
  EXPECT_EQ(h->notice("neworder|20120103"), "ok");
  EXPECT_EQ(nextNewOrder(*desk), "3");
  addOrder(4, kNow);
  EXPECT_EQ(nextNewOrder(*desk), "4");  // not 3 again
}

TEST_F(ShopWatcherTest, OrdersPlacedWhileTheHubWasStoppedAreAnnouncedAtItsStart) {
  start();
  h->service().stop();
  addOrder(5, kNow - 3600);
  addOrder(6, kNow - 25 * 3600);  // more than a day ago
  addOrder(7, kNow - 60);
  start();
  // Nobody logged in: into the backlog, the newest first.
  std::vector<std::string> ids;
  for (const auto& line : proto::splitRows(h->exchangeText(std::string(msg::kBacklogName)))) {
    const auto row = msg::parseNewOrder(line);
    ids.push_back(row ? (*row)[OrderField::OrderId] : "<bad row>");
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"7", "5"}));
  // And not again at the next start.
  h->service().stop();
  start();
  EXPECT_EQ(proto::splitRows(h->exchangeText(std::string(msg::kBacklogName))).size(), 2u);
}

// A stop within an order's grace: one with its notice is not announced
// again at the next start, one without is announced at the stop.
TEST_F(ShopWatcherTest, AStopWithinTheNoticesGraceLosesNothingAndDoublesNothing) {
  start();
  addOrder(8, kNow);
  EXPECT_EQ(h->notice("neworder|20120108"), "ok");  // nobody logged in: the backlog
  addOrder(9, kNow);                                // its hook failed
  ASSERT_TRUE(h->log().waitForLine(std::string(hub::text::kNewOrderPrefix) + "20120108"));
  h->service().stop();  // at once, within the two seconds
  start();
  std::vector<std::string> ids;
  for (const auto& line : proto::splitRows(h->exchangeText(std::string(msg::kBacklogName)))) {
    const auto row = msg::parseNewOrder(line);
    ids.push_back(row ? (*row)[OrderField::OrderId] : "<bad row>");
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"8", "9"}));
}

// Other parts of the hub subscribe to the same news: each sink is told
// every change and every order found, in the order they happened.
TEST_F(ShopWatcherTest, EverySubscriberHearsTheSameNews) {
  struct Recording final : hub::ShopWatcher::Sink {
    std::vector<std::string> heard;
    void orderChanged(const std::string& user, const proto::OrderSummary& row) override {
      heard.push_back(user + " " + row[OrderField::OrderId] + " " + row[OrderField::OrderStatus]);
    }
    void orderFound(const std::string& sn) override { heard.push_back("found " + sn); }
  } first, second;
  hub::ShopWatcher watcher(h->params(), h->hubLog(), h->road() + std::string(hub::ShopWatcher::kMarkName), first);
  watcher.subscribe(second);
  watcher.look();  // from now on
  auto& sql = h->db().sql();
  ASSERT_TRUE(sql.exec("INSERT INTO ecs_order_action (order_id, action_user, order_status, action_note, log_time) "
                       "VALUES (1, 'buyer', 1, '', 0), (1, 'kefu1', 5, " + sql.quote(gbk("订单台确认")) + ", 0)"));
  addOrder(2, kNow);
  watcher.look();
  const std::vector<std::string> changed{"buyer 1 1"};
  EXPECT_EQ(first.heard, changed);  // the hub's own row is not news
  EXPECT_EQ(second.heard, changed);
}

}  // namespace
