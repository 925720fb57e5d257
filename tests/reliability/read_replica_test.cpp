// Lists from a replica: two real MariaDB servers, the second a replica of
// the first by MariaDB's own replication (binary log on the primary,
// CHANGE MASTER TO on the replica). Lists read the replica, changes and
// logins go to the shop's server, and a replica that stops is stood in for
// by the shop's server until it is back.
#include <csignal>
#include <thread>

#include <gtest/gtest.h>

#include "hub/core/hub_texts.h"
#include "protocol/messages.h"
#include "tests/support/hub_harness.h"
#include "tests/support/private_mariadb.h"

namespace {

using namespace std::chrono_literals;
using hubtest::gbk;
namespace msg = proto::msg;

struct ReadReplica : ::testing::Test {
  void SetUp() override {
    std::string error;
    // The test database made next reaches the replica with everything written to it.
    ASSERT_TRUE(reliability::startReplicated(primary, replica, error)) << error;
    primary.exportEnvironment();
    h = std::make_unique<hubtest::HubHarness>(false);
    ASSERT_TRUE(h->db().sql().ok());
    auto replicaParams = h->params();
    replicaParams.host = replica.server().host;
    replicaParams.port = replica.server().port;
    replicaParams.connectTimeoutSeconds = 2;
    replicaParams.readTimeoutSeconds = 2;
    h->tweakOptions([replicaParams](hub::HubOptions& o) {
      o.readReplica = replicaParams;
      o.replicaRetry = 200ms;
      o.readLinks = 1;
    });
    h->start(h->params());
    h->db().insert("ecs_order_info", {{"order_id", "12"}, {"order_sn", "2012010312"}, {"consignee", "primary"},
                                      {"add_time", "1325581507"}});
    ASSERT_TRUE(onReplica("SELECT consignee FROM ecs_order_info WHERE order_id = 12", "primary"));
    desk = h->loggedIn("admin");
  }

  // Waits until the replica answers `sql` with `value` (replication is quick, not instant).
  bool onReplica(const std::string& sql, const std::string& value) {
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < until) {
      testsupport::SqlSession r(replica.server(), h->db().name());
      if (r.ok() && r.scalar(sql) == value) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  void onReplicaOnly(const std::string& sql) {
    testsupport::SqlSession r(replica.server(), h->db().name());
    ASSERT_TRUE(r.exec(sql)) << r.error();
  }
  // The consignee of order 12 in a one-day list the desk asks for now.
  std::string listedConsignee() {
    EXPECT_TRUE(desk->send(msg::buildCheckOrders(1325520000, 1325606399, "-1")));
    const auto answer = desk->nextWith(std::string(msg::kOrdersList), 20s);
    if (!answer) return "<no answer>";
    const std::string text = h->exchangeText(answer->substr(msg::kOrdersList.size()));
    for (const std::string name : {"replica", "primary"})
      if (text.find("|" + name + "|") != std::string::npos) return name;
    return "<not listed> " + text;
  }

  reliability::PrivateMariadb primary, replica;
  std::unique_ptr<hubtest::HubHarness> h;
  std::unique_ptr<testsupport::DeskPeer> desk;
};

TEST_F(ReadReplica, ListsShowTheReplicasRowsAndAConfirmReachesTheShopsServer) {
  // A row the replica alone holds shows which server a list read.
  onReplicaOnly("UPDATE ecs_order_info SET consignee = 'replica' WHERE order_id = 12");
  EXPECT_EQ(listedConsignee(), "replica");

  ASSERT_TRUE(desk->send(msg::buildConfirm("12")));
  h->settleChanges(*desk);
  EXPECT_EQ(h->db().sql().scalar("SELECT order_status FROM ecs_order_info WHERE order_id = 12"), "5");
  EXPECT_EQ(h->db().sql().scalar("SELECT consignee FROM ecs_order_info WHERE order_id = 12"), "primary");
  // ...and reaches the replica the replication's way.
  EXPECT_TRUE(onReplica("SELECT order_status FROM ecs_order_info WHERE order_id = 12", "5"));
}

TEST_F(ReadReplica, AStoppedReplicaIsStoodInForByTheShopsServerUntilItIsBack) {
  onReplicaOnly("UPDATE ecs_order_info SET consignee = 'replica' WHERE order_id = 12");
  EXPECT_EQ(listedConsignee(), "replica");

  replica.kill(SIGTERM);
  h->log().clear();
  // The link finds the server gone under the next list, which the shop's
  // server then reads; the log says it once however many lists follow.
  EXPECT_EQ(listedConsignee(), "primary");
  EXPECT_EQ(listedConsignee(), "primary");
  EXPECT_EQ(listedConsignee(), "primary");
  const auto texts = h->logTexts();
  const auto said = std::count_if(texts.begin(), texts.end(), [](const std::string& l) {
    return l.starts_with(std::string(hub::text::kReplicaDownPrefix));
  });
  EXPECT_EQ(said, 1) << (texts.empty() ? "" : texts.front());
  // Logins and notices never needed the replica.
  EXPECT_EQ(h->notice("neworder|2012010312"), "ok");
  EXPECT_TRUE(desk->nextWith(std::string(msg::kNewOrder)));

  ASSERT_TRUE(replica.restart()) << replica.error();
  const auto until = std::chrono::steady_clock::now() + 20s;
  std::string now;
  while ((now = listedConsignee()) != "replica" && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(250ms);
  EXPECT_EQ(now, "replica");
}

}  // namespace
