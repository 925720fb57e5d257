// The hub's database link against the real test server: character set,
// start-up while the server refuses, reconnect timer, and a link lost
// under a running hub.
#include <gtest/gtest.h>

#include "hub/core/database_link.h"
#include "hub/core/hub_texts.h"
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
  h.db().addAdmin("admin", "pw");
  auto desk = h.connect();
  ASSERT_EQ(desk->login("admin", "pw").value_or(""), gbk("loginok|登陆成功"));
  HubHarness::settle(*desk);  // its log line is written after the answer
  // The server drops the hub's link, as at a restart or an idle timeout.
  const unsigned long hubThread = h.link().serverThreadId();
  ASSERT_NE(hubThread, 0u);
  ASSERT_TRUE(h.db().sql().exec("KILL " + std::to_string(hubThread)));
  // Cleared after the first login has settled, so the comparison below sees just the lines of the
  // second login.
  h.log().clear();

  auto second = h.connect();
  // This login is the first to use the dead link. The hub has to notice the failure, log it,
  // reconnect and repeat the work within the same request, so the desk sees an ordinary success.
  // The three log lines below fix that order.
  EXPECT_EQ(second->login("admin", "pw").value_or(""), gbk("loginok|登陆成功"));
  HubHarness::settle(*second);
  EXPECT_EQ(h.logTexts(), (std::vector<std::string>{std::string(text::kDbFailed), std::string(text::kDbConnected),
                                                     "  admin" + std::string(text::kLoggedInSuffix)}));
  EXPECT_EQ(h.service().reconnectPeriodMs(), 0);
}

TEST_F(LinkFixture, MissingInvoiceNameColumnIsLoggedClearly) {
  HubHarness h;
  ASSERT_TRUE(h.db().sql().exec("ALTER TABLE ecs_order_info DROP COLUMN invoice_name"));
  auto desk = h.loggedIn("admin");
  h.log().clear();
  ASSERT_TRUE(desk->send(proto::msg::buildShip("1", "sf", "123")));
  // The hub handles the message on its own time, so the test waits for the line before comparing
  // the whole log.
  ASSERT_TRUE(h.log().waitForCount(1));
  EXPECT_EQ(h.logTexts(), std::vector<std::string>{std::string(text::kInvoiceNameMissing)});
}

}  // namespace
