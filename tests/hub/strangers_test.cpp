// Connections that never log in, against the hub: closed at the login
// deadline, closed oldest first to make room (logged at most once a minute),
// never while their own login is being checked, and probed by keepalive on
// both ports.
#include <unistd.h>

#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "hub/core/hub_texts.h"
#include "protocol/messages.h"
#include "tests/support/hub_harness.h"
#include "tests/support/socket_probe.h"
#include "tests/support/test_database.h"

namespace {

using namespace std::chrono_literals;
using hubtest::HubHarness;
namespace msg = proto::msg;

struct StrangersTest : ::testing::Test {
  void SetUp() override { OD_REQUIRE_MYSQL(); }
};

using testsupport::connectFrom;

// A desk connects at start; its agent types the password later, after the
// login deadline: it logs in on that connection. Strangers crowding their
// address meanwhile are closed at the deadline.
TEST_F(StrangersTest, ARealConnectionLogsInLongAfterConnecting) {
  HubHarness h(false);
  h.start(h.params(), hub::AddressAllowlist::loopbackOnly(), 500ms);
  h.db().addAdmin("kefu1", "pw");
  auto agent = h.connect();
  std::vector<std::unique_ptr<testsupport::DeskPeer>> crowd;
  for (std::size_t i = 0; i <= proto::DeskListener::kCrowdedPerAddress; ++i) crowd.push_back(h.connect("127.0.4.1"));
  ASSERT_TRUE(crowd.front()->waitDisconnected(5s));  // past the deadline
  ASSERT_TRUE(agent->send(msg::buildLogin("kefu1", "pw")));
  EXPECT_EQ(agent->next().value_or(""), msg::buildLoginOk());
}

TEST_F(StrangersTest, AConnectionThatDoesNotLogInInTimeIsClosedADeskThatDidStays) {
  HubHarness h(false);
  h.start(h.params(), hub::AddressAllowlist::loopbackOnly(), 500ms);
  auto desk = h.loggedIn("admin");
  std::vector<std::unique_ptr<testsupport::DeskPeer>> crowd;
  for (std::size_t i = 0; i <= proto::DeskListener::kCrowdedPerAddress; ++i) crowd.push_back(h.connect("127.0.4.2"));
  ASSERT_TRUE(crowd.front()->waitDisconnected(5s));
  // Logged in before the strangers came, so past their deadline too.
  ASSERT_TRUE(desk->send(msg::buildHeartbeat("admin")));
  EXPECT_EQ(desk->next().value_or(""), "youhere|");
}

// 64 strangers from one address, then more: each newcomer closes the
// oldest of them. The first such closing is logged, the next only once a
// minute has passed.
TEST_F(StrangersTest, ClosingTheOldestStrangerToMakeRoomIsLoggedOnceAMinute) {
  HubHarness h;
  auto desk = h.loggedIn("admin");
  h.log().clear();
  const int port = h.service().deskPort();
  std::vector<int> strangers;
  for (std::size_t i = 0; i <= proto::DeskListener::kStrangersPerAddress; ++i)
    strangers.push_back(connectFrom("127.0.4.1", port));
  ASSERT_TRUE(testsupport::closedByFarEnd(strangers.front()));
  h.clock().advance(30);
  strangers.push_back(connectFrom("127.0.4.1", port));
  ASSERT_TRUE(testsupport::closedByFarEnd(strangers[1]));
  h.clock().advance(31);
  strangers.push_back(connectFrom("127.0.4.1", port));
  ASSERT_TRUE(testsupport::closedByFarEnd(strangers[2]));
  ASSERT_TRUE(h.log().waitForCount(2));
  const std::string line = std::string(hub::text::kStrangersClosedPrefix) + "127.0.4.1";
  const auto lines = h.log().lines();
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& l : lines) EXPECT_TRUE(l.ends_with(line)) << l;
  EXPECT_EQ(lines[1].substr(0, 19), "2012-01-03 09:06:08");
  // The desk was never one of them.
  ASSERT_TRUE(desk->send(msg::buildHeartbeat("admin")));
  EXPECT_EQ(desk->next().value_or(""), "youhere|");
  for (int fd : strangers) ::close(fd);
}

// An office behind one address (NAT): someone guesses kefu1's password
// there on 64 connections. kefu1 at that address is told at once why she
// cannot get in yet; on her turn her login is checked (here it waits for a
// locked accounts table) and, however many new connections the guesser
// opens meanwhile, it is not closed to make room: she gets in, and so does
// a colleague there.
TEST_F(StrangersTest, AGuessedAgentBehindASharedAddressIsAnsweredAndNotClosedForTheGuesses) {
  HubHarness h;
  h.db().addAdmin("kefu1", "right");
  h.db().addAdmin("kefu3", "pw");
  auto watcher = h.loggedIn("kefu2");
  const std::string office = "127.0.4.3";
  h.log().clear();
  std::vector<std::unique_ptr<testsupport::DeskPeer>> guessers;
  for (std::size_t i = 0; i < proto::DeskListener::kStrangersPerAddress; ++i) {
    guessers.push_back(h.connect(office));
    ASSERT_TRUE(guessers.back()->send(msg::buildLogin("kefu1", "guess" + std::to_string(i))));
  }
  // Six checked and refused (the sixth's answer held), the seventh's check
  // waiting its turn, the rest told to wait: a line for each but the seventh.
  ASSERT_TRUE(h.log().waitForCount(proto::DeskListener::kStrangersPerAddress - 1));
  ASSERT_TRUE(h.waitHeldLogins(2));

  auto agent = h.connect(office);  // the oldest guesser makes room
  const auto told = agent->login("kefu1", "right");
  ASSERT_TRUE(told);
  EXPECT_TRUE(told->starts_with(msg::buildMsg(hub::text::kTooManyTriesPrefix))) << *told;
  h.clock().advance(10);  // her turn

  testsupport::SqlSession locker(h.db().server(), h.db().name());
  ASSERT_TRUE(locker.exec("LOCK TABLES ecs_admin_user WRITE"));
  ASSERT_TRUE(agent->send(msg::buildLogin("kefu1", "right")));
  const auto checking = [&] {
    return locker.scalar("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = DATABASE() AND INFO LIKE "
                         "'SELECT user_name, password%' AND STATE LIKE 'Waiting%'") == "1";
  };
  for (int i = 0; i < 1000 && !checking(); ++i) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(checking());
  // More new connections from the office than the cap holds: every
  // guesser and then the oldest newcomers go, never the login being checked.
  std::vector<int> newcomers;
  for (std::size_t i = 0; i < proto::DeskListener::kStrangersPerAddress + 6; ++i)
    newcomers.push_back(connectFrom(office, h.service().deskPort()));
  EXPECT_TRUE(guessers.back()->waitDisconnected());
  EXPECT_TRUE(testsupport::closedByFarEnd(newcomers.front()));
  ASSERT_TRUE(locker.exec("UNLOCK TABLES"));
  EXPECT_EQ(agent->next().value_or("<nothing>"), msg::buildLoginOk());
  auto colleague = h.connect(office);
  EXPECT_EQ(colleague->login("kefu3", "pw").value_or("<nothing>"), msg::buildLoginOk());
  for (int fd : newcomers) ::close(fd);
}

TEST_F(StrangersTest, BothPortsProbeAQuietPeerWithKeepalive) {
  HubHarness h;
  const testsupport::KeepAliveOptions expected{true, 60, 10, 3};
  for (int port : {h.service().deskPort(), h.service().newOrderPort()}) {
    const int fd = connectFrom("127.0.0.1", port);
    ASSERT_GE(fd, 0);
    // The hub's end exists once its listener has accepted, and has its
    // options a moment later.
    std::optional<testsupport::KeepAliveOptions> options;
    for (int i = 0; i < 500 && !(options && options->on); ++i, std::this_thread::sleep_for(10ms))
      options = testsupport::keepAliveOf(testsupport::farEndOf(fd));
    EXPECT_EQ(options, expected) << port;
    ::close(fd);
  }
}

}  // namespace
