// Connections that never log in, against the hub: closed at the login
// deadline, closed oldest first to make room (logged at most once a minute),
// and probed by keepalive on both ports.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "hub/core/hub_texts.h"
#include "protocol/messages.h"
#include "tests/hub/hub_harness.h"
#include "tests/support/socket_probe.h"

namespace {

using namespace std::chrono_literals;
using hubtest::HubHarness;
namespace msg = proto::msg;

struct StrangersTest : ::testing::Test {
  void SetUp() override { OD_REQUIRE_MYSQL(); }
};

// A plain connection from `from` (any 127/8 address) that sends nothing.
int connectFrom(const std::string& from, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  ::inet_pton(AF_INET, from.c_str(), &a.sin_addr);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
  a.sin_port = htons(static_cast<unsigned short>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  ::close(fd);
  return -1;
}

bool closedByHub(int fd, std::chrono::milliseconds wait = 5s) {
  pollfd p{fd, POLLIN, 0};
  char b;
  return ::poll(&p, 1, static_cast<int>(wait.count())) == 1 && ::recv(fd, &b, 1, MSG_DONTWAIT) <= 0;
}

TEST_F(StrangersTest, AConnectionThatDoesNotLogInInTimeIsClosedADeskThatDidStays) {
  HubHarness h(false);
  h.start(h.params(), hub::AddressAllowlist::loopbackOnly(), 500ms);
  auto desk = h.loggedIn("admin");
  auto stranger = h.connect();
  ASSERT_TRUE(stranger->waitDisconnected(5s));
  // Logged in before the stranger came, so past its deadline too.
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
  ASSERT_TRUE(closedByHub(strangers.front()));
  h.clock().advance(30);
  strangers.push_back(connectFrom("127.0.4.1", port));
  ASSERT_TRUE(closedByHub(strangers[1]));
  h.clock().advance(31);
  strangers.push_back(connectFrom("127.0.4.1", port));
  ASSERT_TRUE(closedByHub(strangers[2]));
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
