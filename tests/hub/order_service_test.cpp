// Order lists, goods lists, the three order changes and file deletion,
// through a logged-in desk, checked in the exchange files and the database.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "hub/core/buyer_names.h"
#include "hub/core/exchange_directory.h"
#include "hub/core/hub_texts.h"
#include "hub/core/order_queries.h"
#include "hub/core/order_time_index.h"
#include "platform/files.h"
#include "protocol/digest.h"
#include "protocol/gbk_text.h"
#include "protocol/messages.h"
#include "protocol/order_rows.h"
#include "tests/support/hub_harness.h"
#include "tests/support/bulk_orders.h"

namespace {

using namespace std::chrono_literals;

using hubtest::gbk;
using hubtest::HubHarness;
namespace msg = proto::msg;
using proto::OrderField;

struct OrderTest : ::testing::Test {
  void SetUp() override {
    OD_REQUIRE_MYSQL();
    h = std::make_unique<HubHarness>();
    h->db().insert("ecs_users", {{"user_id", "7"}, {"user_name", gbk("买家")}, {"alias", ""}, {"msn", ""},
                                 {"qq", ""}, {"office_phone", ""}, {"home_phone", ""}, {"mobile_phone", ""},
                                 {"credit_line", "0"}});
    desk = h->loggedIn("admin");
  }
  void addOrder(int id, long long addTime, int orderStatus = 0, int shipping = 0, int pay = 0,
                const std::string& zipcode = "100000") {
    h->db().insert("ecs_order_info",
                   {{"order_id", std::to_string(id)}, {"order_sn", "2012010" + std::to_string(id)},
                    {"user_id", "7"}, {"order_status", std::to_string(orderStatus)},
                    {"shipping_status", std::to_string(shipping)}, {"pay_status", std::to_string(pay)},
                    {"consignee", gbk("李四")}, {"province", "2"}, {"city", "52"}, {"district", "500"},
                    {"address", gbk("长安街1号")}, {"zipcode", zipcode}, {"tel", ""}, {"mobile", "13800000000"},
                    {"shipping_name", gbk("顺丰")}, {"pay_name", gbk("货到付款")}, {"goods_amount", "128.00"},
                    {"money_paid", "99.90"}, {"shipping_fee", "10.00"}, {"pay_fee", "0.00"}, {"bonus", "5.50"},
                    {"integral_money", "0.00"}, {"add_time", std::to_string(addTime)}});
  }
  // Sends a list request and gives the file's rows.
  std::vector<std::string> list(long long start, long long end, const std::string& state) {
    EXPECT_TRUE(desk->send(msg::buildCheckOrders(start, end, state)));
    auto answer = desk->next();
    EXPECT_TRUE(answer && proto::hasToken(*answer, msg::kOrdersList)) << answer.value_or("<nothing>");
    if (!answer) return {};
    auto name = msg::payloadOf(*answer, msg::kOrdersList);
    EXPECT_TRUE(h->exchangeExists(name)) << name;
    auto rows = proto::splitRows(h->exchangeText(name));
    EXPECT_TRUE(desk->send(msg::buildPlsDel(name)));
    return rows;
  }
  std::vector<std::string> ids(const std::vector<std::string>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) {
      auto s = proto::OrderSummary::parse(r);
      out.push_back(s ? (*s)[OrderField::OrderId] : "<bad row>");
    }
    return out;
  }
  std::string column(int orderId, const std::string& col) {
    return h->db().sql().scalar("SELECT " + col + " FROM ecs_order_info WHERE order_id = " + std::to_string(orderId));
  }
  // Waits until the hub has handled what was sent before (answers come in order).
  void sync() { h->settleChanges(*desk); }

  std::unique_ptr<HubHarness> h;
  std::unique_ptr<testsupport::DeskPeer> desk;
};

TEST_F(OrderTest, ListRowCarriesEveryFieldInWireForm) {
  addOrder(1, 1324600000, 1, 0, 1, "");
  auto rows = list(1324500000, 1324700000, "-1");
  ASSERT_EQ(rows.size(), 1u);
  auto s = proto::OrderSummary::parse(rows[0]);
  ASSERT_TRUE(s);
  const std::vector<std::string> expected = {
      "1324600000", "20120101",   gbk("买家"),     gbk("李四"),     "",        "13800000000", "128",
      "99.9",       gbk("顺丰"),   gbk("货到付款"), "1",            "0",       "1",           gbk("北京"),
      gbk("北京"),   gbk("东城区"), gbk("长安街1号"), "10",          "0",       "1",           "",
      "",           gbk("无"),     "5.5",          "0"};
  EXPECT_EQ(std::vector<std::string>(s->fields.begin(), s->fields.end()), expected);
}

// The list reads region names apart from the orders, and a short list its
// buyers' names apart too (kept for the next lists); it must give exactly
// what the joins give, also for ids the region table lacks, a buyer that is
// gone, names that need making safe, and whether the names were kept or not.
TEST_F(OrderTest, ListEqualsTheJoinedQueryRowForRow) {
  testsupport::BulkOrders bulk;
  bulk.count = 400;
  bulk.firstOrderId = 100;
  bulk.buyers = 50;
  bulk.spacing = 7;
  auto& sql = h->db().sql();
  ASSERT_TRUE(sql.exec("DELETE FROM ecs_users"));  // the bulk buyers are numbered from 1
  ASSERT_TRUE(testsupport::insertBulkOrders(sql, bulk)) << sql.error();
  ASSERT_TRUE(sql.exec("UPDATE ecs_order_info SET province = 0, city = 60000 WHERE order_id = 100"));
  ASSERT_TRUE(sql.exec("UPDATE ecs_order_info SET district = 0, user_id = 99999 WHERE order_id = 101"));
  ASSERT_TRUE(sql.exec("UPDATE ecs_order_info SET user_id = 0 WHERE order_id = 102"));
  ASSERT_TRUE(sql.exec("UPDATE ecs_region SET region_name = " + sql.quote(gbk("北|京\r\n")) + " WHERE region_id = 2"));
  ASSERT_TRUE(sql.exec("UPDATE ecs_users SET user_name = " + sql.quote("b|u\xb1") + " WHERE user_id = 3"));
  ASSERT_TRUE(sql.exec("UPDATE ecs_order_info SET province = 2 WHERE order_id BETWEEN 102 AND 110"));

  const auto joined = [&](long long from, long long to) {
    const auto select = hub::orderSummarySelect("WHERE a.add_time >= ? AND a.add_time <= ? ORDER BY a.add_time DESC");
    auto rows = h->link().query(select, {std::int64_t{from}, std::int64_t{to}});
    EXPECT_TRUE(rows);
    std::string expected;
    if (!rows) return expected;
    hub::OrderSummaryReader reader(*rows);
    proto::OrderSummary row;
    while (rows->next()) {
      reader.read(*rows, row);
      if (row[OrderField::Zipcode].empty()) row[OrderField::Zipcode] = hub::text::kNone;
      expected += row.toRow() + "\r\n";
    }
    return expected;
  };
  const auto listed = [&](long long from, long long to) {
    std::string got;
    for (const auto& r : list(from, to, "-1")) got += r + "\r\n";
    return got;
  };
  const long long from = bulk.firstAddTime, to = bulk.firstAddTime + 7 * 400;
  const std::string expected = joined(from, to);
  ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 400);
  EXPECT_EQ(listed(from, to), expected) << "no name known yet";
  EXPECT_EQ(listed(from, to), expected) << "every name known";
  EXPECT_EQ(listed(from + 1000, to), joined(from + 1000, to)) << "some known";
  // A range of more than two days joins the buyers as it streams.
  EXPECT_EQ(listed(from - 3 * 86400, to), expected);

  // A new buyer among known ones: the rows keep their order.
  ASSERT_TRUE(sql.exec("INSERT INTO ecs_users (user_id, user_name, email, alias, msn, qq, office_phone, home_phone, "
                       "mobile_phone, credit_line) VALUES (777, " + sql.quote(gbk("新买家")) + ", '', '', '', '', '', '', '', 0)"));
  ASSERT_TRUE(sql.exec("UPDATE ecs_order_info SET user_id = 777 WHERE order_id IN (150, 300)"));
  EXPECT_EQ(listed(from, to), joined(from, to));

  // A short list is ordered by the hub: rows stored out of time order, and
  // orders of the same second, which stay in the order the table holds them.
  ASSERT_TRUE(sql.exec("UPDATE ecs_order_info SET add_time = " + std::to_string(from + 5) +
                       " WHERE order_id IN (390, 120, 260)"));
  ASSERT_TRUE(sql.exec("UPDATE ecs_order_info SET add_time = " + std::to_string(to - 3) + " WHERE order_id = 101"));
  EXPECT_EQ(listed(from, to), joined(from, to));

  // With an index on add_time the database orders it, and a row whose
  // buyer's name is kept goes out at once unless one before it waits.
  ASSERT_TRUE(sql.exec("ALTER TABLE ecs_order_info ADD INDEX add_time (add_time)"));
  h->clock().advance(std::chrono::duration_cast<std::chrono::seconds>(hub::OrderTimeIndex::kAskAgain).count());
  EXPECT_EQ(listed(from, to), joined(from, to)) << "indexed, no name kept";
  EXPECT_EQ(listed(from, to), joined(from, to)) << "indexed, every name kept";
  ASSERT_TRUE(sql.exec("INSERT INTO ecs_users (user_id, user_name, email, alias, msn, qq, office_phone, home_phone, "
                       "mobile_phone, credit_line) VALUES (778, 'late', '', '', '', '', '', '', '', 0)"));
  ASSERT_TRUE(sql.exec("UPDATE ecs_order_info SET user_id = 778 WHERE order_id = 200"));
  EXPECT_EQ(listed(from, to), joined(from, to)) << "indexed, one name not kept";
}

// A name is kept for BuyerNames::kKeep: one mended in the database shows
// in the lists after that.
TEST_F(OrderTest, AKeptBuyerNameIsReadAgainAfterAWhile) {
  addOrder(1, 1324600000);
  const auto buyerOf = [&](const std::vector<std::string>& rows) {
    auto s = rows.empty() ? std::nullopt : proto::OrderSummary::parse(rows[0]);
    return s ? (*s)[OrderField::UserName] : "<no row>";
  };
  EXPECT_EQ(buyerOf(list(1324599000, 1324601000, "-1")), gbk("买家"));
  ASSERT_TRUE(h->db().sql().exec("UPDATE ecs_users SET user_name = " + h->db().sql().quote(gbk("王五")) +
                                 " WHERE user_id = 7"));
  h->clock().advance(std::chrono::duration_cast<std::chrono::seconds>(hub::BuyerNames::kKeep).count());
  EXPECT_EQ(buyerOf(list(1324599000, 1324601000, "-1")), gbk("王五"));
}

// Every combination of the three codes: confirmed means 1 (the shop's own
// confirm) or 5 (a desk's), and one paid online waits to be shipped too.
TEST_F(OrderTest, StateCodesChooseTheOrders) {
  std::map<std::string, std::vector<std::string>> expected;
  int id = 0;
  for (int order : {0, 1, 2, 5})
    for (int shipping : {0, 1, 2})
      for (int pay : {0, 1, 2}) {
        ++id;
        addOrder(id, 1000 + id, order, shipping, pay);
        const bool confirmed = order == 1 || order == 5;
        // Newest first: each later id goes in front.
        auto add = [&](const char* state) { expected[state].insert(expected[state].begin(), std::to_string(id)); };
        add("-1");
        if (order == 0) add("0");
        if (confirmed && shipping == 0 && pay == 0) add("100");
        if (confirmed && shipping == 0 && (pay == 1 || pay == 2)) add("101");
      }
  ASSERT_EQ(expected["100"].size(), 2u);
  ASSERT_EQ(expected["101"].size(), 4u);
  for (const char* state : {"-1", "0", "100", "101", "5", "abc", ""})
    EXPECT_EQ(ids(list(0, 5000, state)), expected[state]) << state;
}

TEST_F(OrderTest, BoundsAreInclusiveAndNewestComesFirst) {
  addOrder(1, 999);
  addOrder(2, 1000);
  addOrder(3, 1500);
  addOrder(4, 2000);
  addOrder(5, 2001);
  EXPECT_EQ(ids(list(1000, 2000, "-1")), (std::vector<std::string>{"4", "3", "2"}));
  EXPECT_TRUE(list(3000, 4000, "-1").empty());
}

TEST_F(OrderTest, EmptyRangeGivesAnEmptyFileStillNamed) {
  ASSERT_TRUE(desk->send(msg::buildCheckOrders(0, 10, "-1")));
  const std::string count = std::to_string(proto::countFromTime({2012, 1, 3, 9, 5, 7}));
  const std::string answer = desk->next().value_or("");
  const std::string name = msg::payloadOf(answer, msg::kOrdersList);
  EXPECT_TRUE(answer.starts_with("orderslist|admin" + count + "-")) << answer;
  EXPECT_TRUE(hub::ExchangeDirectory::isListName(name)) << name;
  EXPECT_EQ(platform::readFile(h->road() + name).value_or("<missing>"), "");
}

TEST_F(OrderTest, TextFieldsWithBarsOrLineBreaksKeepTheRowReadable) {
  addOrder(1, 1500);
  ASSERT_TRUE(h->db().sql().exec("UPDATE ecs_order_info SET address = " + h->db().sql().quote("a|b\r\nc") +
                                 " WHERE order_id = 1"));
  auto rows = list(0, 5000, "-1");
  ASSERT_EQ(rows.size(), 1u);
  auto s = proto::OrderSummary::parse(rows[0]);
  ASSERT_TRUE(s);
  EXPECT_EQ((*s)[OrderField::Address], "a" + gbk("｜") + "b  c");
}

TEST_F(OrderTest, GoodsList) {
  addOrder(1, 1500);
  h->db().insert("ecs_order_goods", {{"order_id", "1"}, {"goods_sn", "ECS000001"}, {"goods_name", gbk("茶叶|罐装")},
                                     {"market_price", "158.00"}, {"goods_price", "128.00"}, {"goods_number", "2"},
                                     {"goods_attr", ""}});
  h->db().insert("ecs_order_goods", {{"order_id", "1"}, {"goods_sn", "ECS000002"}, {"goods_name", "x"},
                                     {"market_price", "0.10"}, {"goods_price", "0.00"}, {"goods_number", "1"},
                                     {"goods_attr", ""}});
  for (const auto& [orderId, expected] : std::vector<std::pair<std::string, std::string>>{
           {"1", "ECS000001|" + gbk("茶叶｜罐装") + "|158|128|2\r\nECS000002|x|0.1|0|1\r\n"}, {"2", ""}}) {
    ASSERT_TRUE(desk->send(msg::buildOrderInfo(orderId)));
    auto answer = desk->next().value_or("");
    ASSERT_TRUE(proto::hasToken(answer, msg::kOrderInfo)) << answer;
    auto name = msg::payloadOf(answer, msg::kOrderInfo);
    EXPECT_TRUE(h->exchangeExists(name));
    EXPECT_EQ(h->exchangeText(name), expected) << orderId;
  }
}

TEST_F(OrderTest, TwoListsInOneSecondGetTwoNames) {
  ASSERT_TRUE(desk->send(msg::buildCheckOrders(0, 10, "-1")));
  ASSERT_TRUE(desk->send(msg::buildCheckOrders(0, 10, "-1")));
  auto first = desk->next().value_or("");
  auto second = desk->next().value_or("");
  const std::string count = std::to_string(proto::countFromTime({2012, 1, 3, 9, 5, 7}));
  EXPECT_TRUE(first.starts_with("orderslist|admin" + count + "-")) << first;
  EXPECT_TRUE(second.starts_with("orderslist|admin" + count + "-")) << second;
  EXPECT_NE(first, second);
}

TEST_F(OrderTest, TheThreeChangesAreWrittenWithoutAnswerOfTheirOwn) {
  addOrder(1, 1500);
  ASSERT_TRUE(desk->send(msg::buildConfirm("1")));
  sync();
  EXPECT_EQ(column(1, "order_status"), "5");
  ASSERT_TRUE(desk->send(msg::buildShip("1", gbk("顺丰速运"), "SF1234567890")));
  sync();
  EXPECT_EQ(column(1, "shipping_status"), "1");
  EXPECT_EQ(column(1, "invoice_name"), gbk("顺丰速运"));
  EXPECT_EQ(column(1, "invoice_no"), "SF1234567890");
  ASSERT_TRUE(desk->send(msg::buildReceipt("1", "128.5")));
  sync();
  EXPECT_EQ(column(1, "pay_status"), "2");
  EXPECT_EQ(column(1, "shipping_status"), "2");
  EXPECT_EQ(column(1, "order_amount"), "128.50");
  ASSERT_TRUE(desk->send(msg::buildReceipt("1", "abc")));  // not a number counts as 0
  sync();
  EXPECT_EQ(column(1, "order_amount"), "0.00");
  EXPECT_TRUE(h->logTexts().size() == 2u);  // start-up and login only
}

TEST_F(OrderTest, ChangesToAMissingOrderChangeNothing) {
  addOrder(1, 1500);
  ASSERT_TRUE(desk->send(msg::buildConfirm("99")));
  ASSERT_TRUE(desk->send(msg::buildConfirm("1.5")));
  sync();
  EXPECT_EQ(column(1, "order_status"), "0");
}

// The history rows of an order, oldest first: user, the three codes, place, note, time.
std::vector<std::string> historyOf(HubHarness& h, int orderId) {
  std::vector<std::string> out;
  for (const auto& r : h.db().sql().rows(
           "SELECT CONCAT_WS(',', action_user, order_status, shipping_status, pay_status, action_place, action_note, "
           "log_time) FROM ecs_order_action WHERE order_id = " +
           std::to_string(orderId) + " ORDER BY action_id"))
    out.push_back(r[0].value_or("<null>"));
  return out;
}

// The order as a desk hears of it after a change: who, and the row's fields.
struct HeardChange {
  std::string user;
  proto::OrderSummary order;
};
std::optional<HeardChange> heardChange(testsupport::DeskPeer& desk) {
  auto text = desk.nextWith(std::string(msg::kOrderChanged));
  if (!text) return std::nullopt;
  auto change = msg::parseOrderChanged(*text);
  EXPECT_TRUE(change.has_value()) << *text;
  if (!change) return std::nullopt;
  return HeardChange{change->user, change->order};
}

TEST_F(OrderTest, EveryDeskHearsEachChangeAndTheShopsHistoryGetsOneRowForIt) {
  auto other = h->loggedIn("kefu2");
  addOrder(1, 1500);
  const std::int64_t base = proto::countFromTime({2012, 1, 3, 9, 5, 7});
  const struct {
    std::string request;
    std::string codes;  // order, shipping, pay status after it
    std::string courier, number;
    std::string note;
    std::string timeColumn;
    std::size_t timeOf;  // the case whose time that column keeps
  } cases[] = {
      {msg::buildConfirm("1"), "5,0,0", gbk("未发货"), gbk("无"), gbk("订单台确认"), "confirm_time", 0},
      {msg::buildShip("1", gbk("EMS快递"), "EA123456789CN"), "5,1,0", gbk("EMS快递"), "EA123456789CN",
       gbk("订单台发货 EMS快递 EA123456789CN"), "shipping_time", 1},
      // 修改: the same order shipped again under another number; it was
      // shipped when it was first.
      {msg::buildShip("1", gbk("顺丰速运"), "SF1234567890"), "5,1,0", gbk("顺丰速运"), "SF1234567890",
       gbk("订单台发货 顺丰速运 SF1234567890"), "shipping_time", 1},
      {msg::buildReceipt("1", "99.90"), "5,2,2", gbk("顺丰速运"), "SF1234567890", gbk("订单台签收 99.9"), "pay_time", 3},
  };
  std::vector<std::string> history;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.note);
    const std::int64_t at = base + 60 * static_cast<std::int64_t>(i);
    h->clock().set(at);
    ASSERT_TRUE(desk->send(c.request));
    for (auto* d : {desk.get(), other.get()}) {  // the sender too
      auto heard = heardChange(*d);
      ASSERT_TRUE(heard.has_value());
      EXPECT_EQ(heard->user, "admin");
      const auto& o = heard->order;
      EXPECT_EQ(o[OrderField::OrderId], "1");
      EXPECT_EQ(o[OrderField::OrderSn], "20120101");
      EXPECT_EQ(o[OrderField::OrderStatus] + "," + o[OrderField::ShippingStatus] + "," + o[OrderField::PayStatus],
                c.codes);
      EXPECT_EQ(o[OrderField::InvoiceName], c.courier);
      EXPECT_EQ(o[OrderField::InvoiceNo], c.number);
      EXPECT_EQ(o[OrderField::Consignee], gbk("李四"));
    }
    history.push_back("admin," + c.codes + ",0," + c.note + "," + std::to_string(at));
    EXPECT_EQ(historyOf(*h, 1), history);
    EXPECT_EQ(column(1, c.timeColumn), std::to_string(base + 60 * static_cast<std::int64_t>(c.timeOf)));
  }
  EXPECT_EQ(column(1, "confirm_time"), std::to_string(base));
  EXPECT_EQ(column(1, "order_amount"), "99.90");
}

// "orderhistory|": the buyer's message, then every history row of the
// order newest first, the shop's own among them; "ordernote|": a row with
// the order's codes and the note, heard by every desk.
TEST_F(OrderTest, AnOrdersHistoryAndAnAgentsNote) {
  auto other = h->loggedIn("kefu2");
  addOrder(1, 1500, 1, 0, 2);
  ASSERT_TRUE(h->db().sql().exec("UPDATE ecs_order_info SET postscript = " +
                                 h->db().sql().quote(gbk("请周末送货|谢谢\r\n")) + " WHERE order_id = 1"));
  h->db().insert("ecs_order_action", {{"order_id", "1"}, {"action_user", gbk("买家")}, {"order_status", "0"},
                                      {"shipping_status", "0"}, {"pay_status", "2"}, {"action_place", "0"},
                                      {"action_note", ""}, {"log_time", "1600"}});
  h->db().insert("ecs_order_action", {{"order_id", "1"}, {"action_user", "admin"}, {"order_status", "1"},
                                      {"shipping_status", "0"}, {"pay_status", "2"}, {"action_place", "0"},
                                      {"action_note", gbk("已电话确认")}, {"log_time", "1700"}});
  const std::int64_t at = proto::countFromTime({2012, 1, 3, 9, 5, 7});
  h->clock().set(at);
  ASSERT_TRUE(desk->send(msg::buildOrderNote("1", gbk("客户要求|改地址"))));
  for (auto* d : {desk.get(), other.get()}) {
    auto heard = heardChange(*d);
    ASSERT_TRUE(heard.has_value());
    EXPECT_EQ(heard->user, "admin");
    EXPECT_EQ(heard->order[OrderField::OrderId], "1");
  }
  EXPECT_EQ(column(1, "order_status"), "1");  // a note changes no column
  auto history = [&](const std::string& orderId) {
    EXPECT_TRUE(desk->send(msg::buildOrderHistory(orderId)));
    const std::string answer = desk->next().value_or("");
    EXPECT_TRUE(proto::hasToken(answer, msg::kOrderHistory)) << answer;
    const std::string name = msg::payloadOf(answer, msg::kOrderHistory);
    EXPECT_TRUE(h->exchangeExists(name)) << name;
    return h->exchangeText(name);
  };
  EXPECT_EQ(history("1"), "1\r\n" + gbk("请周末送货｜谢谢  ") + "\r\n" + "admin|" + std::to_string(at) + "|1|0|2|" +
                              gbk("客户要求｜改地址") + "\r\nadmin|1700|1|0|2|" + gbk("已电话确认") + "\r\n" +
                              gbk("买家") + "|1600|0|0|2|\r\n");
  const auto file = msg::parseOrderHistoryFile(history("1"));
  EXPECT_EQ(file.orderId, "1");
  EXPECT_EQ(file.postscript, gbk("请周末送货｜谢谢  "));
  ASSERT_EQ(file.entries.size(), 3u);
  EXPECT_EQ(file.entries[2].user, gbk("买家"));
  EXPECT_EQ(history("99"), "");  // no such order
  // Damaged: answered as every request with a digest.
  ASSERT_TRUE(desk->send("ordernote|1|x|0123"));
  EXPECT_EQ(desk->next().value_or(""), msg::buildMsg(hub::text::kIncomplete));
  ASSERT_TRUE(desk->send(msg::buildOrderNote("99", "x")));  // no such order: nothing written, nobody told
  sync();
  EXPECT_EQ(h->db().sql().scalar("SELECT COUNT(*) FROM ecs_order_action"), "3");
}

TEST_F(OrderTest, AReceiptKeepsThePayTimeOfAnOrderPaidOnline) {
  addOrder(1, 1500, 1, 1, 2);
  addOrder(2, 1500, 1, 1, 0);
  ASSERT_TRUE(h->db().sql().exec("UPDATE ecs_order_info SET pay_time = 1400 WHERE order_id = 1"));
  ASSERT_TRUE(desk->send(msg::buildReceipt("1", "128")));
  ASSERT_TRUE(desk->send(msg::buildReceipt("2", "128")));
  sync();
  EXPECT_EQ(column(1, "pay_time"), "1400");
  EXPECT_EQ(column(2, "pay_time"), std::to_string(proto::countFromTime({2012, 1, 3, 9, 5, 7})));
}

TEST_F(OrderTest, WithoutTheShopsLogAChangeWritesItsColumnsOnly) {
  h = std::make_unique<HubHarness>(false);
  h->setShopLog(false);
  h->setShopShip(false);
  h->start(h->params());
  desk = h->loggedIn("admin");
  addOrder(1, 1500);
  addOrder(2, 1500);
  ASSERT_TRUE(desk->send(msg::buildConfirm("1")));
  ASSERT_TRUE(desk->send(msg::buildShip("1", gbk("EMS快递"), "EA123456789CN")));
  ASSERT_TRUE(desk->send(msg::buildReceipt("1", "99.9")));
  for (const char* codes : {"5,0,0", "5,1,0", "5,2,2"}) {
    auto heard = heardChange(*desk);  // the desks hear of it all the same
    ASSERT_TRUE(heard.has_value());
    const auto& o = heard->order;
    EXPECT_EQ(o[OrderField::OrderStatus] + "," + o[OrderField::ShippingStatus] + "," + o[OrderField::PayStatus], codes);
  }
  // Order 2 gets the three updates as written by hand: every column alike.
  auto& sql = h->db().sql();
  ASSERT_TRUE(sql.exec("UPDATE ecs_order_info SET order_status = 5 WHERE order_id = 2"));
  ASSERT_TRUE(sql.exec("UPDATE ecs_order_info SET shipping_status = 1, invoice_name = " + sql.quote(gbk("EMS快递")) +
                       ", invoice_no = 'EA123456789CN' WHERE order_id = 2"));
  ASSERT_TRUE(sql.exec("UPDATE ecs_order_info SET pay_status = 2, shipping_status = 2, order_amount = 99.9 "
                       "WHERE order_id = 2"));
  const auto all = sql.rows("SELECT * FROM ecs_order_info ORDER BY order_id");
  ASSERT_EQ(all.size(), 2u);
  for (std::size_t col = 0; col < all[0].size(); ++col)
    if (col != 0 && col != 1) EXPECT_EQ(all[0][col], all[1][col]) << "column " << col;  // order_id, order_sn
  EXPECT_EQ(sql.scalar("SELECT COUNT(*) FROM ecs_order_action"), "0");
}

TEST_F(OrderTest, AShopWithoutTheHistoryTableIsToldOnceAndItsChangesGoOn) {
  addOrder(1, 1500);
  ASSERT_TRUE(h->db().sql().exec("DROP TABLE ecs_order_action"));
  ASSERT_TRUE(desk->send(msg::buildConfirm("1")));
  ASSERT_TRUE(heardChange(*desk).has_value());
  ASSERT_TRUE(desk->send(msg::buildShip("1", gbk("EMS快递"), "EA123456789CN")));
  auto heard = heardChange(*desk);
  ASSERT_TRUE(heard.has_value());
  EXPECT_EQ(heard->order[OrderField::ShippingStatus], "1");
  EXPECT_EQ(column(1, "order_status"), "5");
  EXPECT_EQ(column(1, "invoice_no"), "EA123456789CN");
  EXPECT_EQ(column(1, "confirm_time"), std::to_string(proto::countFromTime({2012, 1, 3, 9, 5, 7})));
  const auto logs = h->logTexts();
  EXPECT_EQ(std::count(logs.begin(), logs.end(), std::string(hub::text::kOrderHistoryMissing)), 1) << logs.back();
}

TEST_F(OrderTest, AChangeTheOrderDoesNotShowOrThatMatchesNoOrderIsHeardByNobody) {
  auto other = h->loggedIn("kefu2");
  addOrder(1, 1500);
  // The shop keeps its orders unconfirmed: the update runs, the row reads as before.
  ASSERT_TRUE(h->db().sql().exec("CREATE TRIGGER keep_unconfirmed BEFORE UPDATE ON ecs_order_info FOR EACH ROW "
                                 "SET NEW.order_status = OLD.order_status"))
      << h->db().sql().error();
  const std::size_t before = h->logTexts().size();
  ASSERT_TRUE(desk->send(msg::buildConfirm("1")));
  ASSERT_TRUE(desk->send(msg::buildConfirm("99")));
  ASSERT_TRUE(desk->send(msg::buildShip("98", "EMS", "EA1")));
  h->settleChanges(*desk);  // the changes are written and what they tell is sent
  for (auto* d : {desk.get(), other.get()}) {  // answered after the changes: nothing came before it
    ASSERT_TRUE(d->send(msg::buildHeartbeat("x")));
    EXPECT_EQ(d->next().value_or("<nothing>"), "youhere|");
  }
  h->settleChanges(*desk);
  EXPECT_EQ(h->db().sql().scalar("SELECT COUNT(*) FROM ecs_order_action"), "0");
  const auto logs = h->logTexts();
  ASSERT_EQ(logs.size(), before + 1);
  EXPECT_EQ(logs.back(), std::string(hub::text::kOrderChangeLostPrefix) + "qrorder|1");
}

TEST_F(OrderTest, MalformedRequestsAreAnsweredIncomplete) {
  addOrder(1, 1500);
  h->log().clear();
  const std::string requests[] = {
      "qrorder|1|0123456789abcdef0123456789abcdef",
      "checkorders|0|10|-1",
      "orderinfo|1|2|3",
      "fhorder|1|sf|" + proto::md5Hex("fhorder|1|sf"),
      "qsorder|1|" + proto::md5Hex("qsorder|1"),
  };
  for (const auto& r : requests) {
    ASSERT_TRUE(desk->send(r));
    EXPECT_EQ(desk->next().value_or(""), gbk("msg|数据不完整")) << r;
  }
  EXPECT_EQ(h->logTexts(), std::vector<std::string>(5, std::string(hub::text::kIncompleteLog)));
  EXPECT_EQ(column(1, "order_status"), "0");
  EXPECT_FALSE(desk->waitDisconnected(10ms));
}

TEST_F(OrderTest, InjectionTextsAreStoredVerbatim) {
  addOrder(1, 1500);
  addOrder(2, 1600);
  addOrder(3, 1700);
  const std::string courier = "x', shipping_status = 9, invoice_no = 'y";
  const std::string tracking = "1; DROP TABLE ecs_order_info; --";
  ASSERT_TRUE(desk->send(msg::buildShip("1", courier, tracking)));
  ASSERT_TRUE(desk->send(msg::buildConfirm("2 OR 1=1")));
  ASSERT_TRUE(desk->send(msg::buildCheckOrders(0, 5000, "-1' OR '1'='1")));
  auto answer = desk->next().value_or("");
  EXPECT_EQ(h->exchangeText(msg::payloadOf(answer, msg::kOrdersList)), "");
  sync();
  EXPECT_EQ(column(1, "invoice_name"), courier);
  EXPECT_EQ(column(1, "invoice_no"), tracking);
  EXPECT_EQ(column(1, "shipping_status"), "1");
  EXPECT_EQ(column(3, "order_status"), "0");  // "OR 1=1" reached no other order
  EXPECT_EQ(h->db().sql().scalar("SELECT COUNT(*) FROM ecs_order_info"), "3");
}

// A desk's plsdel reaches only what the hub wrote for that desk (and the
// backlog): not the web site's files, not another desk's unfetched list.
TEST_F(OrderTest, PlsdelDeletesOnlyTheHubsFilesWrittenForThatDesk) {
  testsupport::TempDir outside;
  ASSERT_TRUE(platform::writeFileAtomically(outside.path() / "keep.txt", "x"));
  for (const char* own : {"a..b", ".htaccess", "index.html", "neworders.txt.damaged-1324600000"})
    ASSERT_TRUE(platform::writeFileAtomically(h->road() + own, "x"));
  auto other = h->loggedIn("kefu1");
  ASSERT_TRUE(other->send(msg::buildCheckOrders(0, 10, "-1")));
  const std::string theirs = msg::payloadOf(other->next().value_or(""), msg::kOrdersList);
  ASSERT_TRUE(h->exchangeExists(theirs)) << theirs;
  const std::string escape = "../" + outside.path().filename().string() + "/keep.txt";
  for (const std::string& name : {escape, std::string("..\\keep.txt"), std::string("a..b"), std::string(".htaccess"),
                                  std::string("index.html"), std::string("neworders.txt.damaged-1324600000"), theirs,
                                  std::string("missing.txt"), std::string()})
    ASSERT_TRUE(desk->send(msg::buildPlsDel(name)));
  sync();
  EXPECT_TRUE(platform::readFile(outside.path() / "keep.txt"));
  for (const std::string& name : {std::string("a..b"), std::string(".htaccess"), std::string("index.html"),
                                  std::string("neworders.txt.damaged-1324600000"), theirs})
    EXPECT_TRUE(h->exchangeExists(name)) << name;
  ASSERT_TRUE(other->send(msg::buildPlsDel(theirs)));
  HubHarness::settle(*other);
  EXPECT_FALSE(h->exchangeExists(theirs));
}

}  // namespace

namespace {

TEST(AmountText, EqualsPrintfOfTheValue) {
  const char* table[] = {"128.00", "99.90", "0.00", "0.10", "-5.50", "00012.340", "12", "1234567890.12",
                         "12345678901234.5", "0.00001", "0.0001", "9999999999999", "99999999999999", "",
                         "abc", "1.", ".5", "1e5", "-0.00", "12.3x"};
  for (const char* t : table) EXPECT_EQ(hub::amountText(t), proto::formatAmount(proto::parseAmount(t))) << t;
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) {
    const unsigned cents = rng() % 100000000u;
    std::string t = std::to_string(cents / 100) + "." + std::to_string(100 + cents % 100).substr(1);
    EXPECT_EQ(hub::amountText(t), proto::formatAmount(proto::parseAmount(t))) << t;
  }
}

}  // namespace
