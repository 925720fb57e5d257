// The shop's MariaDB server killed and started again under a running hub,
// on a server of the test's own: the hub notices, reconnects and logs it,
// retries a change once after reconnecting, and names a change it could not
// apply instead of losing it silently.
#include <signal.h>

#include <gtest/gtest.h>

#include "hub/core/hub_texts.h"
#include "protocol/messages.h"
#include "tests/hub/hub_harness.h"
#include "tests/reliability/private_mariadb.h"

namespace {

using namespace std::chrono_literals;

using hubtest::gbk;
namespace msg = proto::msg;
namespace text = hub::text;

std::string line(std::string_view t) { return std::string(t); }

struct DatabaseRestart : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(server.start()) << server.error();
    server.exportEnvironment();
    h = std::make_unique<hubtest::HubHarness>();
    for (int id : {1, 2, 3})
      h->db().insert("ecs_order_info", {{"order_id", std::to_string(id)},
                                        {"order_sn", "2012010" + std::to_string(id)},
                                        {"add_time", "1324600000"}});
    desk = h->loggedIn("admin");
  }
  // The test's own session died with the server: ask through a new one.
  std::string column(int orderId, const std::string& col) {
    testsupport::SqlSession s(server.server(), h->db().name());
    return s.scalar("SELECT " + col + " FROM ecs_order_info WHERE order_id = " + std::to_string(orderId));
  }
  void sync() { h->settleChanges(*desk); }

  reliability::PrivateMariadb server;
  std::unique_ptr<hubtest::HubHarness> h;
  std::unique_ptr<testsupport::DeskPeer> desk;
};

TEST_F(DatabaseRestart, AChangeAfterARestartIsRetriedOnceAndApplied) {
  server.kill(SIGKILL);
  ASSERT_TRUE(server.restart()) << server.error();
  h->log().clear();
  ASSERT_TRUE(desk->send(msg::buildConfirm("1")));
  sync();
  EXPECT_EQ(column(1, "order_status"), "5");
  EXPECT_EQ(h->logTexts(), (std::vector<std::string>{line(text::kDbFailed), line(text::kDbConnected)}));
  EXPECT_EQ(h->service().reconnectPeriodMs(), 0);
}

TEST_F(DatabaseRestart, ChangesWhileTheServerIsDownAreLoggedThenTheTimerReconnects) {
  server.kill(SIGKILL);
  h->log().clear();
  // Found lost by the change itself: reconnecting at once fails too.
  ASSERT_TRUE(desk->send(msg::buildShip("2", gbk("顺丰"), "SF1")));
  sync();
  // Still down: the next change is named at once.
  ASSERT_TRUE(desk->send(msg::buildReceipt("3", "10.5")));
  sync();
  EXPECT_EQ(h->logTexts(), (std::vector<std::string>{line(text::kDbFailed), line(text::kDbFailed),
                                                     line(text::kOrderChangeLostPrefix) + "fhorder|2|" + gbk("顺丰") + "|SF1",
                                                     line(text::kOrderChangeLostPrefix) + "qsorder|3|10.5"}));
  EXPECT_EQ(h->service().reconnectPeriodMs(), 20000);
  auto other = h->connect();
  EXPECT_EQ(other->login("admin", "pw").value_or(""), gbk("msg|无此用户"));

  ASSERT_TRUE(server.restart()) << server.error();
  h->log().clear();
  h->service().reconnectTick();
  EXPECT_EQ(h->service().reconnectPeriodMs(), 0);
  ASSERT_TRUE(desk->send(msg::buildConfirm("2")));
  sync();
  EXPECT_EQ(column(2, "order_status"), "5");
  EXPECT_EQ(column(2, "shipping_status"), "0");  // the lost change stays lost, but it was named
  EXPECT_EQ(other->login("admin", "pw").value_or(""), gbk("loginok|登陆成功"));
  EXPECT_EQ(h->logTexts().front(), line(text::kDbConnected));
}

}  // namespace
