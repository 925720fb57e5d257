// The hub's database link against the real test server: character set,
// start-up while the server refuses, reconnect timer, and a link lost
// under a running hub.
#include <gtest/gtest.h>

#include "hub/core/database_link.h"
#include <filesystem>

#include "hub/core/hub_texts.h"
#include "hub/core/order_changes.h"
#include "protocol/messages.h"
#include "tests/support/hub_harness.h"

namespace {

using namespace std::chrono_literals;

using hubtest::gbk;
using hubtest::HubHarness;
namespace text = hub::text;

// The server check sits in SetUp so that it runs before each test body builds a harness.
struct LinkFixture : ::testing::Test {
  void SetUp() override { OD_REQUIRE_MYSQL(); }
};

TEST_F(LinkFixture, TextsArriveAsGbkBytes) {
  // With false the harness does not start the hub, so the test can open its own link or call start
  // with changed parameters.
  HubHarness h(false);
  hubtest::RecordingLog sink;
  hub::ManualClock clock;
  hub::HubLog log(clock, sink);
  hub::DatabaseLink link(h.params(), log);
  ASSERT_TRUE(link.open());
  auto rows = link.query("SELECT region_name FROM ecs_region WHERE region_id = ?", {std::int64_t{2}});
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->count(), 1u);
  // A new result stands before its first row, so next() has to succeed before a column is read.
  ASSERT_TRUE(rows->next());
  EXPECT_EQ(rows->text(0), gbk("北京"));
  // A period of 0 means that no reconnect is pending.
  EXPECT_EQ(link.reconnectPeriodMs(), 0);
}

TEST_F(LinkFixture, ColumnsReadByNameWithTheirTypes) {
  HubHarness h(false);
  hubtest::RecordingLog sink;
  hub::ManualClock clock;
  hub::HubLog log(clock, sink);
  hub::DatabaseLink link(h.params(), log);
  ASSERT_TRUE(link.open());
  // 4294967296 is 2^32, one more than 32 bits can hold, so a narrowed read would give 0. The
  // 300-character string exists only until the end of this statement, so the rows must not refer
  // back to the parameter afterwards.
  auto rows = link.query("SELECT 4294967296 AS big, -7 AS small, 99.90 AS amount, NULL AS nothing, ? AS echo",
                         {std::string_view(std::string(300, 'x'))});
  ASSERT_TRUE(rows && rows->next());
  EXPECT_EQ(rows->int64(rows->column("big")), 4294967296LL);
  EXPECT_EQ(rows->int32(rows->column("small")), -7);
  EXPECT_DOUBLE_EQ(rows->number(rows->column("amount")), 99.9);
  // NULL reads as an empty text and as 0, so callers cannot tell it from a real empty value by
  // these getters.
  EXPECT_EQ(rows->text(rows->column("nothing")), "");
  EXPECT_EQ(rows->int32(rows->column("nothing")), 0);
  EXPECT_EQ(rows->text(rows->column("echo")), std::string(300, 'x'));
  // An unknown name gives -1, and reading column -1 gives an empty text, so a lookup can be passed
  // straight to text() without a check between them.
  EXPECT_EQ(rows->column("absent"), -1);
  EXPECT_EQ(rows->text(-1), "");
}

TEST_F(LinkFixture, DownAtStartThenUpThreeAttemptsLater) {
  HubHarness h(false);
  // The account does not exist yet: the server refuses the link.
  const std::string account = "late_" + h.db().name().substr(4);
  auto params = h.params();
  params.user = account;
  params.password = "late-pw";
  h.start(params);
  EXPECT_EQ(h.service().reconnectPeriodMs(), 20000);
  // The start was the first failed attempt and these are the second and third, which accounts for
  // the three failure lines in the log expected below. The period stays at 20 seconds and does not
  // grow.
  for (int failing = 0; failing < 2; ++failing) {
    h.service().reconnectTick();
    EXPECT_EQ(h.service().reconnectPeriodMs(), 20000);
  }
  ASSERT_TRUE(h.db().sql().exec("CREATE USER '" + account + "'@'127.0.0.1' IDENTIFIED BY 'late-pw'"));
  ASSERT_TRUE(h.db().sql().exec("GRANT ALL ON `" + h.db().name() + "`.* TO '" + account + "'@'127.0.0.1'"));
  h.service().reconnectTick();
  EXPECT_EQ(h.service().reconnectPeriodMs(), 0);
  h.service().reconnectTick();  // the timer is stopped; a stray tick changes nothing
  h.service().reconnectTick();
  EXPECT_EQ(h.logTexts(), (std::vector<std::string>{std::string(text::kDbFailed), std::string(text::kDbFailed),
                                                     std::string(text::kDbFailed), std::string(text::kDbConnected)}));
  // Dropping the test database would not remove the account, so it is dropped here.
  h.db().sql().exec("DROP USER '" + account + "'@'127.0.0.1'");
}

TEST_F(LinkFixture, WhileDownEveryLoginHearsTheDatabaseIsAway) {
  HubHarness h(false);
  h.db().addAdmin("admin", "pw");
  auto params = h.params();
  // This is the hub's own database password; the admin's login below is correct. A known and an
  // unknown user must get the same answer, because neither can be looked up.
  params.password = "wrong";
  h.start(params);
  auto desk = h.connect();
  EXPECT_EQ(desk->login("admin", "pw").value_or(""), gbk("msg|服务端数据库不可用，请稍后再试"));
  EXPECT_EQ(desk->login("nobody", "pw").value_or(""), gbk("msg|服务端数据库不可用，请稍后再试"));
}

TEST_F(LinkFixture, LinkLostUnderARunningHubIsRetriedOnce) {
  HubHarness h;
  h.db().addAdmin("kefu1", "pw");
  auto desk = h.loggedIn("admin");
  // The server drops the hub's links, as at a restart or an idle timeout.
  for (const unsigned long thread : {h.link().serverThreadId(), h.service().loginLane().link().serverThreadId()}) {
    ASSERT_NE(thread, 0u);
    ASSERT_TRUE(h.db().sql().exec("KILL " + std::to_string(thread)));
  }
  h.log().clear();
  // A notice's row is read on the main link, which says so; a login's check
  // on a link of its own, quietly.
  EXPECT_EQ(h.notice("neworder|2012010301"), "ok");
  EXPECT_TRUE(desk->nextWith("neworder|"));
  auto second = h.connect();
  EXPECT_EQ(second->login("kefu1", "pw").value_or(""), gbk("loginok|登陆成功"));
  HubHarness::settle(*second);
  EXPECT_EQ(h.logTexts(), (std::vector<std::string>{std::string(text::kNewOrderPrefix) + "2012010301",
                                                     std::string(text::kDbFailed), std::string(text::kDbConnected),
                                                     "  kefu1" + std::string(text::kLoggedInSuffix)}));
  EXPECT_EQ(h.service().reconnectPeriodMs(), 0);
}

TEST_F(LinkFixture, MissingInvoiceNameColumnIsLoggedClearly) {
  HubHarness h;
  ASSERT_TRUE(h.db().sql().exec("ALTER TABLE ecs_order_info DROP COLUMN invoice_name"));
  auto desk = h.loggedIn("admin");
  h.log().clear();
  ASSERT_TRUE(desk->send(proto::msg::buildShip("1", "sf", "123")));
  // The desk hears that its change did not go in, rather than nothing.
  EXPECT_EQ(desk->nextWith("msg|").value_or("<nothing>"), gbk("msg|订单修改未能写入数据库，请稍后重做"));
  ASSERT_TRUE(h.log().waitForCount(1));
  EXPECT_EQ(h.logTexts(), std::vector<std::string>{std::string(text::kInvoiceNameMissing)});
}

// A change the server refuses (here its table is gone) will never be
// taken: it is not kept for later, the desk is told to make it again, and
// the log names it so that it can be made by hand.
TEST_F(LinkFixture, AChangeTheServerRefusesIsToldToItsDeskAndNamedInTheLog) {
  HubHarness h;
  auto desk = h.loggedIn("admin");
  ASSERT_TRUE(h.db().sql().exec("RENAME TABLE ecs_order_info TO ecs_order_info_away"));
  h.log().clear();
  ASSERT_TRUE(desk->send(proto::msg::buildConfirm("7")));
  EXPECT_EQ(desk->nextWith("msg|").value_or("<nothing>"), gbk("msg|订单修改未能写入数据库，请稍后重做"));
  ASSERT_TRUE(h.log().waitForCount(1));
  const std::vector<std::string> lines = h.logTexts();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind(std::string(text::kOrderChangeLostPrefix), 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("7"), std::string::npos) << lines[0];
  // The answer goes out before the lane is done with the change.
  h.settleChanges(*desk);
  EXPECT_FALSE(std::filesystem::exists(h.road() + std::string(hub::OrderChanges::kJournalName)));
}

}  // namespace
