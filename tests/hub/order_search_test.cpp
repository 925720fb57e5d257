// The shop-wide search ("findorders|") through a logged-in desk against the
// test MariaDB: which orders each field finds, LIKE's wildcards and GBK
// trail bytes taken literally, the 1,000-row limit and malformed requests.
#include <gtest/gtest.h>

#include "hub/core/hub_texts.h"
#include "hub/core/order_search.h"
#include "protocol/digest.h"
#include "protocol/gbk_text.h"
#include "protocol/messages.h"
#include "protocol/order_rows.h"
#include "tests/support/hub_harness.h"
#include "tests/support/bulk_orders.h"

namespace {

using hubtest::gbk;
using hubtest::HubHarness;
namespace msg = proto::msg;
using proto::OrderField;

// GBK characters whose trail byte is "|", "\" and "_".
const std::string kBarTrail = "\x83\x7c";         // 億
const std::string kBackslashTrail = "\x81\x5c";   // 乗
const std::string kUnderscoreTrail = "\x84\x5f";  // 刜

struct SearchTest : ::testing::Test {
  void SetUp() override {
    OD_REQUIRE_MYSQL();
    h = std::make_unique<HubHarness>();
    desk = h->loggedIn("admin");
  }
  struct Order {
    int id;
    std::string consignee, tel, mobile, invoiceNo;
  };
  void add(const Order& o) {
    h->db().insert("ecs_order_info",
                   {{"order_id", std::to_string(o.id)}, {"order_sn", "2012010" + std::to_string(o.id)},
                    {"user_id", "0"}, {"consignee", o.consignee}, {"address", gbk("长安街1号")}, {"zipcode", ""},
                    {"tel", o.tel}, {"mobile", o.mobile}, {"invoice_no", o.invoiceNo},
                    {"add_time", std::to_string(1000 + o.id)}});
  }
  // The order ids of the answer's file, in file order.
  std::vector<std::string> find(const std::string& text) {
    EXPECT_TRUE(desk->send(msg::buildFindOrders(text)));
    auto answer = desk->next();
    EXPECT_TRUE(answer && proto::hasToken(*answer, msg::kOrdersList)) << answer.value_or("<nothing>");
    if (!answer) return {"<no answer>"};
    std::vector<std::string> ids;
    for (const auto& row : proto::splitRows(h->exchangeText(msg::payloadOf(*answer, msg::kOrdersList)))) {
      auto s = proto::OrderSummary::parse(row);
      ids.push_back(s ? (*s)[OrderField::OrderId] : "<bad row>");
    }
    return ids;
  }

  std::unique_ptr<HubHarness> h;
  std::unique_ptr<testsupport::DeskPeer> desk;
};

TEST_F(SearchTest, EachFieldFindsItsOrdersNewestFirst) {
  add({1, gbk("张三"), "010-62345678", "13800001111", ""});
  add({2, "John Smith", "", "13900002222", "SF1000000002"});
  add({3, gbk("李四") + "%", "0755_8888", "", "ZT'55"});
  add({4, gbk("王") + kBarTrail + gbk("五"), "", "", "EMS!77"});
  add({5, gbk("赵") + kBackslashTrail, "", "", ""});
  add({6, gbk("钱") + kUnderscoreTrail, "", "13800001111", ""});
  const std::vector<std::pair<std::string, std::vector<std::string>>> table = {
      {"20120102", {"2"}},             // order number: equal
      {"2012010", {}},                 // order number: not a part of it
      {gbk("张"), {"1"}},              // consignee
      {"smith", {"2"}},                // Latin letters in any case
      {"6234", {"1"}},                 // telephone
      {"13800001111", {"6", "1"}},     // mobile, newest first
      {"SF10", {"2"}},                 // tracking number
      {"%", {"3"}},                    // LIKE's wildcards and quote taken as they are
      {"_", {"3"}},
      {"'", {"3"}},
      {"!", {"4"}},
      {kBarTrail, {"4"}},              // GBK trail bytes 0x7C, 0x5C and 0x5F
      {kBackslashTrail, {"5"}},
      {kUnderscoreTrail, {"6"}},
      {gbk("周"), {}},                 // no match
      {"", {}},
  };
  for (const auto& [text, ids] : table) EXPECT_EQ(find(text), ids) << text;
}

TEST_F(SearchTest, AtMostTheNewestThousand) {
  testsupport::BulkOrders bulk;
  bulk.count = 1200;
  bulk.goods = false;
  ASSERT_TRUE(testsupport::insertBulkOrders(h->db().sql(), bulk)) << h->db().sql().error();
  ASSERT_TRUE(h->db().sql().exec("UPDATE ecs_order_info SET mobile = '13912345678'"));
  const auto ids = find("912345");
  ASSERT_EQ(ids.size(), static_cast<std::size_t>(hub::kFoundOrdersLimit));
  EXPECT_EQ(ids.front(), "1200");
  EXPECT_EQ(ids.back(), "201");
}

TEST_F(SearchTest, MalformedSearchIsAnsweredIncomplete) {
  const std::string requests[] = {
      "findorders|x",
      "findorders|x|" + proto::md5Hex("findorders|y"),
  };
  for (const auto& r : requests) {
    ASSERT_TRUE(desk->send(r));
    EXPECT_EQ(desk->next().value_or(""), gbk("msg|数据不完整")) << r;
  }
}

TEST(ContainsPattern, EscapesWildcardsButNoTrailByte) {
  const std::pair<std::string, std::string> table[] = {
      {"ab", "%ab%"},
      {"a%b_c!d", "%a!%b!_c!!d%"},
      {kUnderscoreTrail + "_", "%" + kUnderscoreTrail + "!_%"},
      {kBackslashTrail + kBarTrail, "%" + kBackslashTrail + kBarTrail + "%"},
  };
  for (const auto& [text, pattern] : table) EXPECT_EQ(hub::containsPattern(text), pattern) << text;
}

}  // namespace
