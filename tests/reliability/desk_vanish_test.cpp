// Desks whose process dies without closing its connection: the hub logs
// them leaving, sends the new roster, and keeps serving the others.
#include <signal.h>

#include <gtest/gtest.h>

#include "protocol/messages.h"
#include "tests/support/hub_harness.h"
#include "tests/support/child_process.h"

namespace {

using namespace std::chrono_literals;

using hubtest::gbk;
namespace msg = proto::msg;

TEST(DeskVanish, AKilledDeskLeavesAndTheOthersAreStillServed) {
  OD_REQUIRE_MYSQL();
  hubtest::HubHarness h;
  auto stay = h.loggedIn("stay");
  testsupport::ChildProcess desks[2];
  for (int i = 0; i < 2; ++i) {
    const std::string user = "gone" + std::to_string(i);
    h.db().addAdmin(user, "pw");
    // Each desk is a process of its own, so SIGKILL ends it with no chance to log out; the kernel
    // closes its socket, and that is all the hub gets to see.
    ASSERT_TRUE(desks[i].start({OD_RELIABILITY_PEER, "login", std::to_string(h.service().deskPort()), user, "pw"}));
    // Waiting for "in" before starting the next desk fixes the login order, which the roster
    // strings below rely on: gone0 stands before gone1.
    ASSERT_EQ(desks[i].readLine().value_or("<nothing>"), "in");
  }
  ASSERT_TRUE(stay->send(msg::buildRecordOnlineRequest()));
  EXPECT_EQ(stay->nextWith("recordonline|").value_or(""), "recordonline|stay|gone0|gone1|");

  desks[0].kill(SIGKILL);
  // Nothing was requested since the kill, so this roster has to come from the hub noticing the
  // loss by itself.
  EXPECT_EQ(stay->nextWith("recordonline|").value_or(""), "recordonline|stay|gone1|");
  ASSERT_TRUE(stay->send(msg::buildHeartbeat("stay")));
  EXPECT_EQ(stay->nextWith("youhere|").value_or(""), "youhere|");
  ASSERT_TRUE(stay->send(msg::buildChat(gbk("还在吗"))));
  // The time is the harness clock's, which stands at 09:05:07 until a test advances it.
  EXPECT_EQ(stay->nextWith("chat|").value_or(""), "chat|[09:05:07]|stay|" + gbk("还在吗"));

  desks[1].kill(SIGKILL);
  EXPECT_EQ(stay->nextWith("recordonline|").value_or(""), "recordonline|stay|");
  auto texts = h.logTexts();
  // Exactly one line per desk: a departure missed or logged twice fails here.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "  gone0" + gbk("  离开")), 1);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "  gone1" + gbk("  离开")), 1);
  EXPECT_EQ(h.roster().lastNames(), std::vector<std::string>{"stay"});
}

}  // namespace
