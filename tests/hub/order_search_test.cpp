// The shop-wide search ("findorders|") through a logged-in desk against the
// test MariaDB, from the hub's index and by the statements used until it is
// loaded: which orders each field finds, LIKE's wildcards and GBK trail
// bytes taken literally, the 1,000-row limit, the rows found the same bytes
// as the joined statements give, new and changed orders found at once, and
// malformed or overlong requests.
#include <gtest/gtest.h>

#include "hub/core/buyer_names.h"
#include "hub/core/hub_texts.h"
#include "hub/core/kept_region_names.h"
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
  static std::vector<std::string> idsOf(const std::string& rows) {
    std::vector<std::string> ids;
    for (const auto& row : proto::splitRows(rows)) {
      auto s = proto::OrderSummary::parse(row);
      ids.push_back(s ? (*s)[OrderField::OrderId] : "<bad row>");
    }
    return ids;
  }
  // The answer's file.
  std::string findText(const std::string& text) {
    EXPECT_TRUE(desk->send(msg::buildFindOrders(text)));
    auto answer = desk->next();
    EXPECT_TRUE(answer && proto::hasToken(*answer, msg::kOrdersList)) << answer.value_or("<nothing>");
    if (!answer) return "<no answer>";
    return h->exchangeText(msg::payloadOf(*answer, msg::kOrdersList));
  }
  // The order ids of the answer's file, in file order.
  std::vector<std::string> find(const std::string& text) { return idsOf(findText(text)); }
  // The same by the statements of a hub whose index is not loaded yet.
  std::vector<std::string> findBySql(const std::string& text) { return idsOf(hub::findOrders(h->link(), text)); }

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
  ASSERT_TRUE(h->service().reloadSearchIndex());
  using Ids = std::vector<std::string>;
  const std::vector<std::tuple<std::string, Ids, Ids>> table = {
      // text, by the index, by the statements
      {"20120102", {"2"}, {"2"}},                                   // order number: equal
      {"2012010", {"6", "5", "4", "3", "2", "1"}, {}},              // a part of it
      {gbk("张"), {"1"}, {"1"}},                                    // consignee
      {"smith", {"2"}, {"2"}},                                      // Latin letters in any case
      {"6234", {"1"}, {"1"}},                                       // telephone
      {"010 6234-5678", {"1"}, {}},                                 // as it is said
      {"13800001111", {"6", "1"}, {"6", "1"}},                      // mobile, newest first
      {"SF10", {"2"}, {"2"}},                                       // tracking number
      {gbk("长安街"), {"6", "5", "4", "3", "2", "1"}, {}},          // address
      {"%", {"3"}, {"3"}},                                          // LIKE's wildcards and quote as they are
      {"_", {}, {"3"}},                                             // (phones are their digits to the index)
      {"'", {"3"}, {"3"}},
      {"!", {"4"}, {"4"}},
      {kBarTrail, {"4"}, {"4"}},                                    // GBK trail bytes 0x7C, 0x5C and 0x5F
      {kBackslashTrail, {"5"}, {"5"}},
      {kUnderscoreTrail, {"6"}, {"6"}},
      {gbk("周"), {}, {}},                                          // no match
      {"", {}, {}},
  };
  for (const auto& [text, byIndex, bySql] : table) {
    EXPECT_EQ(find(text), byIndex) << text;
    EXPECT_EQ(findBySql(text), bySql) << text;
  }
}

TEST_F(SearchTest, NewAndChangedOrdersAreFoundAtOnce) {
  add({1, gbk("张三"), "", "13800001111", ""});
  ASSERT_TRUE(h->service().reloadSearchIndex());
  add({2, gbk("李四"), "", "13700002222", ""});
  EXPECT_EQ(find("13700002222"), std::vector<std::string>{});  // the shop wrote it, nobody said
  ASSERT_EQ(h->notice("neworder|20120102"), "ok");
  ASSERT_TRUE(desk->nextWith(msg::kNewOrder));
  EXPECT_EQ(find("1370000 2222"), std::vector<std::string>{"2"});
  ASSERT_TRUE(desk->send(msg::buildShip("1", "EMS", "EA123456789CN")));
  ASSERT_TRUE(desk->nextWith(msg::kOrderChanged));
  EXPECT_EQ(find("ea1234"), std::vector<std::string>{"1"});
}

TEST_F(SearchTest, AtMostTheNewestThousand) {
  testsupport::BulkOrders bulk;
  bulk.count = 1200;
  bulk.goods = false;
  ASSERT_TRUE(testsupport::insertBulkOrders(h->db().sql(), bulk)) << h->db().sql().error();
  ASSERT_TRUE(h->db().sql().exec("UPDATE ecs_order_info SET mobile = '13912345678'"));
  ASSERT_TRUE(h->service().reloadSearchIndex());
  for (const auto& ids : {find("912345"), findBySql("912345")}) {
    ASSERT_EQ(ids.size(), static_cast<std::size_t>(hub::kFoundOrdersLimit));
    EXPECT_EQ(ids.front(), "1200");
    EXPECT_EQ(ids.back(), "201");
  }
}

// The rows the index found are read without joins, the buyers' and regions'
// names kept by the hub: the same bytes as the joined statement's rows, in
// its order (ties of add_time by order id), a buyer or region the shop does
// not have as an empty name; a name renamed in the shop shows once the kept
// one is old.
TEST_F(SearchTest, FoundRowsAreTheJoinedRowsByteForByte) {
  testsupport::BulkOrders bulk;
  bulk.count = 1200;
  bulk.buyers = 40;
  bulk.goods = false;
  auto& sql = h->db().sql();
  ASSERT_TRUE(testsupport::insertBulkOrders(sql, bulk)) << sql.error();
  ASSERT_TRUE(sql.exec("UPDATE ecs_order_info SET mobile = '13912345678'"));
  ASSERT_TRUE(sql.exec("UPDATE ecs_order_info SET add_time = (SELECT MAX(add_time) FROM (SELECT add_time FROM "
                       "ecs_order_info) t) WHERE order_id BETWEEN 1100 AND 1110"));
  ASSERT_TRUE(sql.exec("UPDATE ecs_order_info SET user_id = 99999 WHERE order_id = 1150"));
  ASSERT_TRUE(sql.exec("UPDATE ecs_order_info SET province = 99999, city = 0 WHERE order_id = 1151"));
  ASSERT_TRUE(h->service().reloadSearchIndex());
  const std::string joined = hub::findOrders(h->link(), "912345");
  ASSERT_EQ(proto::splitRows(joined).size(), static_cast<std::size_t>(hub::kFoundOrdersLimit));
  EXPECT_EQ(findText("912345"), joined) << "no name kept";
  EXPECT_EQ(findText("912345"), joined) << "every name kept";
  ASSERT_TRUE(sql.exec("UPDATE ecs_users SET user_name = " + sql.quote(gbk("王五")) +
                       " WHERE user_id = (SELECT user_id FROM ecs_order_info WHERE order_id = 1200)"));
  ASSERT_TRUE(sql.exec("UPDATE ecs_region SET region_name = " + sql.quote(gbk("新区名")) +
                       " WHERE region_id = (SELECT province FROM ecs_order_info WHERE order_id = 1200)"));
  h->clock().advance(std::chrono::duration_cast<std::chrono::seconds>(
                         std::max(hub::BuyerNames::kKeep, hub::KeptRegionNames::kKeep)).count());
  const std::string renamed = hub::findOrders(h->link(), "912345");
  ASSERT_NE(renamed, joined);
  EXPECT_EQ(findText("912345"), renamed);
}

TEST_F(SearchTest, MalformedSearchIsAnsweredIncomplete) {
  const std::string requests[] = {
      "findorders|x",
      "findorders|x|" + proto::md5Hex("findorders|y"),
      msg::buildFindOrders(std::string(101, '1')),
  };
  for (const auto& r : requests) {
    ASSERT_TRUE(desk->send(r));
    EXPECT_EQ(desk->next().value_or(""), gbk("msg|数据不完整")) << r;
  }
  EXPECT_EQ(find(std::string(100, '1')), std::vector<std::string>{});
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
