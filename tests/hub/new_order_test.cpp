// The web shop's new-order notice on its own port: fan-out to the desks,
// the backlog while nobody is logged in, and what is answered.
#include <gtest/gtest.h>

#include "hub/core/hub_texts.h"
#include "protocol/gbk_text.h"
#include "protocol/messages.h"
#include "protocol/order_rows.h"
#include "tests/hub/hub_harness.h"

namespace {

using namespace std::chrono_literals;

using hubtest::gbk;
using hubtest::HubHarness;
namespace msg = proto::msg;
using proto::OrderField;

struct NewOrderTest : ::testing::Test {
  void SetUp() override {
    OD_REQUIRE_MYSQL();
    h = std::make_unique<HubHarness>();
    h->db().insert("ecs_order_info",
                   {{"order_id", "12"}, {"order_sn", "2012010312"}, {"consignee", gbk("王五")}, {"province", "2"},
                    {"city", "52"}, {"district", "501"}, {"address", "road 1"}, {"zipcode", ""}, {"tel", "010"},
                    {"mobile", ""}, {"goods_amount", "99.00"}, {"add_time", "1325581507"}});
  }
  proto::OrderSummary received(const std::string& message) {
    EXPECT_TRUE(proto::hasToken(message, msg::kNewOrder)) << message;
    auto row = proto::OrderSummary::parse(message.substr(msg::kNewOrder.size()));
    EXPECT_TRUE(row) << message;
    return row.value_or(proto::OrderSummary{});
  }
  std::unique_ptr<HubHarness> h;
};

TEST_F(NewOrderTest, EveryDeskGetsTheOrderAndTheShopReadsOk) {
  auto a = h->loggedIn("a");
  auto b = h->loggedIn("b");
  h->log().clear();
  EXPECT_EQ(h->notice("neworder|2012010312"), "ok");
  auto ma = a->next().value_or("");
  EXPECT_EQ(ma, b->next().value_or(""));
  auto row = received(ma);
  EXPECT_EQ(row[OrderField::OrderSn], "2012010312");
  EXPECT_EQ(row[OrderField::OrderId], "12");
  EXPECT_EQ(row[OrderField::AddTime], "1325581507");
  EXPECT_EQ(row[OrderField::Districts], gbk("西城区"));
  EXPECT_EQ(row[OrderField::UserName], "");
  EXPECT_EQ(row[OrderField::InvoiceName], gbk("未发货"));
  EXPECT_EQ(row[OrderField::InvoiceNo], gbk("无"));
  EXPECT_EQ(row[OrderField::Zipcode], gbk("无"));
  EXPECT_EQ(h->logTexts(), std::vector<std::string>{gbk("新订单：") + "2012010312"});
  EXPECT_FALSE(h->exchangeExists("neworders.txt"));
}

TEST_F(NewOrderTest, WithNobodyLoggedInNoticesGoToTheBacklogInOrder) {
  for (const char* sn : {"2012010312", "unknown-1", "unknown-2"}) EXPECT_EQ(h->notice(std::string("neworder|") + sn), "ok");
  auto lines = proto::splitRows(h->exchangeText("neworders.txt"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(received(lines[0])[OrderField::OrderId], "12");
  auto unknown = received(lines[2]);
  EXPECT_EQ(unknown[OrderField::OrderSn], "unknown-2");
  EXPECT_EQ(unknown[OrderField::AddTime], "0");
  EXPECT_EQ(unknown[OrderField::GoodsAmount], "0");
  EXPECT_EQ(unknown[OrderField::Consignee], "");
  EXPECT_EQ(unknown[OrderField::InvoiceName], gbk("未发货"));

  // The first desk to log in fetches the backlog and has it deleted.
  auto a = h->loggedIn("a");
  ASSERT_TRUE(a->send(msg::buildPlsDel(msg::kBacklogName)));
  ASSERT_TRUE(a->send(msg::buildHeartbeat("a")));
  ASSERT_EQ(a->next().value_or(""), "youhere|");
  EXPECT_FALSE(h->exchangeExists("neworders.txt"));
}

TEST_F(NewOrderTest, OtherTextsAreClosedWithoutAnswerOrLogLine) {
  auto a = h->loggedIn("a");
  h->log().clear();
  EXPECT_EQ(h->notice("hello neworder|2012010312"), "");
  EXPECT_EQ(h->notice("NEWORDER|2012010312"), "");
  EXPECT_TRUE(h->logTexts().empty());
  EXPECT_TRUE(a->silent());
}

TEST_F(NewOrderTest, ALineBreakInTheNumberStaysOutOfTheRowsStructure) {
  auto a = h->loggedIn("a");
  EXPECT_EQ(h->notice("neworder|2012010312\r\n"), "ok");
  auto row = received(a->next().value_or(""));
  // No order has that number; the line break travels as a space so the row stays whole.
  EXPECT_EQ(row[OrderField::OrderSn], "2012010312  ");
  EXPECT_EQ(row[OrderField::OrderId], "0");
}

TEST_F(NewOrderTest, ADeskThatJustLeftDoesNotStopTheOthers) {
  auto a = h->loggedIn("a");
  auto b = h->loggedIn("b");
  a->close();
  EXPECT_EQ(h->notice("neworder|2012010312"), "ok");
  EXPECT_EQ(received(b->nextWith("neworder|").value_or(""))[OrderField::OrderId], "12");
}

}  // namespace
