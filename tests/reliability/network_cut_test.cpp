// A desk whose network is cut: no FIN, no RST, its packets simply vanish.
// The desk sits in a network namespace of the test's own, joined to the
// hub's by a veth pair that the test takes down. Once the hub has something
// to send it, the transport's rule for a desk that takes no bytes drops it:
// the hub logs it leaving, sends the new roster, and serves the others on.
// New orders sent to it alone meanwhile are not lost: they go to the backlog.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "hub/core/database_link.h"
#include "hub/core/hub_service.h"
#include "platform/files.h"
#include "protocol/gbk_text.h"
#include "protocol/order_rows.h"
#include "protocol/messages.h"
#include "tests/support/hub_harness.h"
#include "tests/support/child_process.h"
#include "tests/support/network_namespace.h"
#include "tests/support/private_mariadb.h"

namespace {

using namespace std::chrono_literals;
using hubtest::gbk;
namespace msg = proto::msg;

int sh(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

struct NetworkCut : ::testing::Test {
  void SetUp() override {
    std::string why;
    if (!reliability::enterPrivateNetwork(&why)) GTEST_SKIP() << "no network namespace: " << why;
    const std::string id = std::to_string(::getpid());
    ns = "odcut" + id;
    hubEnd = "odh" + id;
    deskEnd = "odd" + id;
    ASSERT_EQ(sh("ip netns add " + ns), 0) << "ip netns add";
    made = true;
    ASSERT_EQ(sh("ip link add " + hubEnd + " type veth peer name " + deskEnd + " netns " + ns), 0);
    ASSERT_EQ(sh("ip addr add 10.201.0.1/30 dev " + hubEnd + " && ip link set " + hubEnd + " up"), 0);
    ASSERT_EQ(sh("ip netns exec " + ns + " sh -c 'ip link set lo up && ip addr add 10.201.0.2/30 dev " + deskEnd +
                 " && ip link set " + deskEnd + " up'"),
              0);
    // The hub's database, reachable inside this namespace.
    ASSERT_TRUE(server.start()) << server.error();
    db = testsupport::TestDatabase::create(server.server());
    ASSERT_TRUE(db);
    for (const char* user : {"stay", "cut"}) db->addAdmin(user, "pw");
    link = std::make_unique<hub::DatabaseLink>(hubtest::paramsOf(*db), hubLog);
    service = std::make_unique<hub::HubService>(*link, hubLog, dir.road(), cipher, &roster);
    hub::HubOptions options;
    options.deskPort = 0;
    options.newOrderPort = 0;
    options.address = "0.0.0.0";  // loopback and the veth of this namespace only
    options.runReconnectTimer = false;
    ASSERT_TRUE(service->start(options));
  }
  void TearDown() override {
    desk.kill(SIGKILL);
    desk.wait();
    if (service) service->stop();
    if (made) sh("ip netns del " + ns);
  }

  std::string ns, hubEnd, deskEnd;
  bool made = false;
  reliability::PrivateMariadb server;
  std::unique_ptr<testsupport::TestDatabase> db;
  testsupport::TempDir dir;
  hub::ManualClock clock{proto::countFromTime({2012, 1, 3, 9, 5, 7})};
  hubtest::RecordingLog log;
  hubtest::RecordingRoster roster;
  hub::HubLog hubLog{clock, log};
  proto::PayloadCipher cipher{hubtest::keyText()};
  std::unique_ptr<hub::DatabaseLink> link;
  std::unique_ptr<hub::HubService> service;
  testsupport::ChildProcess desk;
};

TEST_F(NetworkCut, ACutDeskIsDroppedOnceTheHubSendsToIt) {
  const int port = service->deskPort();
  testsupport::DeskPeer stay(hubtest::keyText());
  ASSERT_TRUE(stay.connect(port));
  ASSERT_EQ(stay.login("stay", "pw").value_or(""), gbk("loginok|登陆成功"));
  ASSERT_TRUE(desk.start({"/usr/sbin/ip", "netns", "exec", ns, OD_RELIABILITY_PEER, "login", std::to_string(port), "cut",
                          "pw", "10.201.0.1"}));
  ASSERT_EQ(desk.readLine().value_or("<nothing>"), "in");
  ASSERT_TRUE(stay.send(msg::buildRecordOnlineRequest()));
  ASSERT_EQ(stay.nextWith("recordonline|").value_or(""), "recordonline|stay|cut|");

  ASSERT_EQ(sh("ip netns exec " + ns + " ip link set " + deskEnd + " down"), 0);
  // Something for every desk: the cut one never takes it.
  const auto cut = std::chrono::steady_clock::now();
  ASSERT_TRUE(stay.send(msg::buildChat("hello")));
  ASSERT_TRUE(stay.nextWith("chat|"));
  // The others are served meanwhile.
  ASSERT_TRUE(stay.send(msg::buildHeartbeat("stay")));
  EXPECT_EQ(stay.nextWith("youhere|").value_or(""), "youhere|");

  auto roster = stay.nextWith("recordonline|", 60s);
  const auto noticed = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - cut);
  ASSERT_EQ(roster.value_or("<nothing within 60 s>"), "recordonline|stay|");
  std::cout << "the hub dropped the cut desk after " << noticed.count() << " s\n";
  auto texts = log.lines();
  EXPECT_NE(texts.back().find("  cut" + gbk("  离开")), std::string::npos) << texts.back();
  ASSERT_TRUE(stay.send(msg::buildHeartbeat("stay")));
  EXPECT_EQ(stay.nextWith("youhere|").value_or(""), "youhere|");
}

// The order numbers in the backlog, in file order.
std::vector<std::string> backlogOrders(const std::string& road, const proto::PayloadCipher& cipher) {
  auto bytes = platform::readFile(road + std::string(msg::kBacklogName));
  if (!bytes) return {};
  std::vector<std::string> sns;
  for (const auto& row : proto::splitRows(proto::textFromBytes(cipher.decrypt(*bytes)))) {
    auto order = msg::parseNewOrder(row);
    sns.push_back(order ? (*order)[proto::OrderField::OrderSn] : "<bad line>");
  }
  return sns;
}

TEST_F(NetworkCut, NoticesForACutDeskAloneEndInTheBacklog) {
  const int port = service->deskPort();
  ASSERT_TRUE(desk.start({"/usr/sbin/ip", "netns", "exec", ns, OD_RELIABILITY_PEER, "login", std::to_string(port), "cut",
                          "pw", "10.201.0.1"}));
  ASSERT_EQ(desk.readLine().value_or("<nothing>"), "in");
  ASSERT_EQ(sh("ip netns exec " + ns + " ip link set " + deskEnd + " down"), 0);

  // The shop goes on placing orders; each is answered "ok" as the hub sends
  // it to the one desk logged in, which never takes it.
  const auto cut = std::chrono::steady_clock::now();
  std::vector<std::string> answered;
  const std::string left = "  cut" + gbk("  离开");
  while (!log.waitForLine(left, 500ms) && std::chrono::steady_clock::now() - cut < 60s) {
    const std::string sn = "cut-" + std::to_string(answered.size() + 1);
    ASSERT_EQ(hubtest::sendNotice(service->newOrderPort(), "neworder|" + sn), "ok") << sn;
    answered.push_back(sn);
  }
  const auto dropped = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - cut);
  ASSERT_TRUE(log.waitForLine(left, 0ms)) << "not dropped within 60 s";
  ASSERT_GE(answered.size(), 10u);

  // None lost: every one of them is kept once for the next desk to log in.
  std::vector<std::string> kept;
  for (int i = 0; i < 100 && kept.size() < answered.size(); ++i) {
    std::this_thread::sleep_for(100ms);
    kept = backlogOrders(dir.road(), cipher);
  }
  std::cout << answered.size() << " notices while the desk was cut (dropped after " << dropped.count() << " s), "
            << kept.size() << " in the backlog\n";
  std::sort(kept.begin(), kept.end());
  auto expected = answered;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(kept, expected);
  // The ones that went to the cut desk are named in the log.
  EXPECT_TRUE(log.waitForLine(gbk("  新订单未送达, 重新投递: ") + answered.front(), 0ms));
}

}  // namespace
