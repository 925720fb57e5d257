// The exchange directory full or read-only under a running hub: every file
// that cannot be written is logged with its path and the reason, the desks
// still get their answers, a notice the backlog could not keep gets no
// "ok", and everything works again once the directory does. The directory
// is a small tmpfs in a mount namespace of the test's own.
#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "hub/core/hub_texts.h"
#include "protocol/gbk_text.h"
#include "protocol/messages.h"
#include "tests/support/hub_harness.h"

namespace {

using namespace std::chrono_literals;

using hubtest::gbk;
namespace msg = proto::msg;
namespace text = hub::text;

enum class Trouble { Full, ReadOnly };
void PrintTo(Trouble t, std::ostream* os) { *os << (t == Trouble::Full ? "full" : "read-only"); }

struct ExchangeTrouble : ::testing::TestWithParam<Trouble> {
  void SetUp() override {
    OD_REQUIRE_MYSQL();
    // Before the hub starts its threads, so that they share the namespace.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      GTEST_SKIP() << "no mount namespace: " << std::strerror(errno);
    h = std::make_unique<hubtest::HubHarness>();
    ASSERT_EQ(::mount("tmpfs", h->road().c_str(), "tmpfs", 0, "size=64k"), 0) << std::strerror(errno);
    mounted = true;
  }
  void TearDown() override {
    if (mounted) ::umount2(h->road().c_str(), MNT_DETACH);
  }
  void breakDirectory() {
    if (GetParam() == Trouble::Full) {
      std::ofstream filler(h->road() + "filler", std::ios::binary);
      const std::string block(4096, 'x');
      while (filler.write(block.data(), block.size()) && filler.flush()) {
      }
    } else {
      ASSERT_EQ(::mount(nullptr, h->road().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=64k"), 0)
          << std::strerror(errno);
    }
  }
  void mendDirectory() {
    if (GetParam() == Trouble::Full)
      std::remove((h->road() + "filler").c_str());
    else
      ASSERT_EQ(::mount(nullptr, h->road().c_str(), nullptr, MS_REMOUNT, "size=64k"), 0) << std::strerror(errno);
  }
  std::vector<std::string> writeFailures() {
    std::vector<std::string> out;
    for (const auto& l : h->logTexts())
      if (l.rfind(text::kExchangeWriteFailedPrefix, 0) == 0) out.push_back(l.substr(text::kExchangeWriteFailedPrefix.size()));
    return out;
  }

  std::unique_ptr<hubtest::HubHarness> h;
  bool mounted = false;
};

TEST_P(ExchangeTrouble, FailuresAreLoggedAndTheHubKeepsServing) {
  // A list with a row: an empty list would be an empty file, which even a full disk takes.
  h->db().insert("ecs_order_info", {{"order_id", "1"}, {"order_sn", "2012010001"}, {"add_time", "1324600000"}});
  auto desk = h->loggedIn("admin");
  breakDirectory();
  h->log().clear();

  ASSERT_TRUE(desk->send(msg::buildCheckOrders(0, 2000000000, "-1")));
  auto answer = desk->next().value_or("");
  ASSERT_TRUE(proto::hasToken(answer, msg::kOrdersList)) << answer;  // still answered by name
  const std::string name = msg::payloadOf(answer, msg::kOrdersList);
  EXPECT_FALSE(h->exchangeExists(name));
  auto failures = writeFailures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].rfind(h->road() + name + " (", 0), 0u) << failures[0];
  const char* reason = GetParam() == Trouble::Full ? "No space left on device" : "Read-only file system";
  EXPECT_NE(failures[0].find(reason), std::string::npos) << failures[0];

  ASSERT_TRUE(desk->send(msg::buildHeartbeat("admin")));
  EXPECT_EQ(desk->next().value_or(""), "youhere|");

  // Nobody logged in: the notice would go to the backlog, which cannot keep it.
  desk->close();
  for (int i = 0; i < 500 && !h->service().rosterSnapshot().empty(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(h->service().rosterSnapshot().empty());
  EXPECT_EQ(h->notice("neworder|2012010001"), "");
  EXPECT_EQ(writeFailures().size(), 2u);
  EXPECT_FALSE(h->exchangeExists(std::string(msg::kBacklogName)));

  mendDirectory();
  EXPECT_EQ(h->notice("neworder|2012010002"), "ok");
  auto backlog = proto::splitRows(h->exchangeText(std::string(msg::kBacklogName)));
  ASSERT_EQ(backlog.size(), 1u);
  EXPECT_EQ((*msg::parseNewOrder(backlog[0]))[proto::OrderField::OrderSn], "2012010002");
  auto again = h->loggedIn("admin");
  ASSERT_TRUE(again->send(msg::buildCheckOrders(0, 2000000000, "-1")));
  EXPECT_TRUE(h->exchangeExists(msg::payloadOf(again->next().value_or(""), msg::kOrdersList)));
  EXPECT_EQ(writeFailures().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Directory, ExchangeTrouble, ::testing::Values(Trouble::Full, Trouble::ReadOnly),
                         [](const auto& info) { return info.param == Trouble::Full ? "Full" : "ReadOnly"; });

}  // namespace
