// SQL in every field a desk sends, and path tricks in user names and in
// "plsdel|" names. Bound statements store such texts as they stand; nothing
// else in the database changes, and no file outside the exchange directory
// is written or deleted. (The hub's own tests cover courier, tracking
// number, a confirm's order id, the state code and relative plsdel names.)
#include <filesystem>

#include <gtest/gtest.h>

#include "hub/core/exchange_directory.h"
#include "platform/files.h"
#include "protocol/digest.h"
#include "protocol/gbk_text.h"
#include "protocol/messages.h"
#include "tests/support/hub_harness.h"

namespace {

using namespace std::chrono_literals;
using hubtest::gbk;
namespace fs = std::filesystem;
namespace msg = proto::msg;

const char* const kTables[] = {"ecs_order_info", "ecs_order_goods", "ecs_users", "ecs_region", "ecs_admin_user"};

struct HostileFields : ::testing::Test {
  void SetUp() override {
    OD_REQUIRE_MYSQL();
    h = std::make_unique<hubtest::HubHarness>();
    for (int id : {1, 2})
      h->db().insert("ecs_order_info", {{"order_id", std::to_string(id)}, {"order_sn", "2012010" + std::to_string(id)},
                                        {"order_amount", "99.00"}, {"add_time", "1324600000"}});
    h->db().insert("ecs_order_goods", {{"order_id", "1"}, {"goods_name", gbk("铁观音")}, {"goods_sn", "ECS1"}});
    desk = h->loggedIn("admin");
  }
  // Every table's rows, for "nothing else changed".
  std::vector<std::string> tables(const char* except = nullptr) {
    std::vector<std::string> out;
    for (const char* t : kTables) {
      if (except && std::string(t) == except) continue;
      out.push_back(std::string(t) + ": " + h->db().sql().scalar(std::string("CHECKSUM TABLE ") + t + " EXTENDED"));
      for (const auto& row : h->db().sql().rows(std::string("SELECT COUNT(*) FROM ") + t)) out.back() += " " + *row[0];
    }
    return out;
  }
  std::vector<std::optional<std::string>> order(int id) {
    auto rows = h->db().sql().rows("SELECT * FROM ecs_order_info WHERE order_id = " + std::to_string(id));
    return rows.empty() ? std::vector<std::optional<std::string>>{} : rows[0];
  }
  void sync() {
    ASSERT_TRUE(desk->send(msg::buildHeartbeat("admin")));
    ASSERT_EQ(desk->nextWith("youhere|").value_or(""), "youhere|");
  }

  std::unique_ptr<hubtest::HubHarness> h;
  std::unique_ptr<testsupport::DeskPeer> desk;
};

// Whether a text is GBK the server takes: a lead byte 81-FE is followed by
// a trail byte 40-FE other than 7F.
bool isGbk(std::string_view t) {
  for (std::size_t i = 0; i < t.size(); ++i) {
    const auto c = static_cast<unsigned char>(t[i]);
    if (c < 0x80) continue;
    if (c == 0x80 || c == 0xFF || i + 1 == t.size()) return false;
    const auto trail = static_cast<unsigned char>(t[++i]);
    if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return false;
  }
  return true;
}

const std::string kInjections[] = {
    "' OR '1'='1",
    "x'; UPDATE ecs_order_info SET order_status = 9; -- ",
    "\\' OR 1=1 #",
    "1; DROP TABLE ecs_order_info",
    "%",
    "\xbf' OR 1=1 -- ",  // a GBK lead byte eating the escape of a quote, were it escaped by hand
};

TEST_F(HostileFields, InjectedLoginsFindNoAccountAndChangeNothing) {
  const auto before = tables();
  for (const auto& sql : kInjections) {
    for (const auto& [user, password] : {std::pair{sql, std::string("pw")}, {"admin" + sql, "pw"}, {"admin", sql}}) {
      // Each refusal ten minutes after the last: the login throttle would
      // otherwise hold the answers once five have been refused.
      h->clock().advance(11 * 60);
      auto other = h->connect();
      auto answer = other->login(user, password).value_or("<nothing>");
      EXPECT_TRUE(answer == gbk("msg|无此用户") || (user == "admin" && answer == gbk("msg|密码错误")))
          << user << " / " << password << ": " << answer;
    }
  }
  EXPECT_EQ(tables(), before);
  EXPECT_EQ(h->roster().lastNames(), std::vector<std::string>{"admin"});
}

TEST_F(HostileFields, InjectedOrderFieldsChangeOnlyTheNamedOrder) {
  const auto others = tables("ecs_order_info");
  const auto second = order(2);
  for (const auto& sql : kInjections) {
    // In the texts of a change: stored as they stand, or refused whole by
    // the server when they are not GBK (and the refusal logged).
    h->log().clear();
    ASSERT_TRUE(desk->send(msg::buildShip("1", sql, sql)));
    ASSERT_TRUE(desk->send(msg::buildReceipt("1", "12 " + sql)));  // an amount is its leading number
    sync();
    const bool gbkText = isGbk(sql);
    EXPECT_EQ(h->db().sql().scalar("SELECT invoice_no FROM ecs_order_info WHERE order_id = 1") == sql, gbkText);
    EXPECT_EQ(h->db().sql().scalar("SELECT invoice_name FROM ecs_order_info WHERE order_id = 1") == sql, gbkText);
    EXPECT_EQ(h->logTexts().size(), gbkText ? 0u : 1u);
    EXPECT_EQ(h->db().sql().scalar("SELECT order_amount FROM ecs_order_info WHERE order_id = 1"), "12.00");
    // In an order id: bound as a text, which the server compares by its
    // leading number (or refuses in strict mode), so order 1 at most.
    const std::string id = "1" + sql;
    ASSERT_TRUE(desk->send(msg::buildShip(id, "sf", "2")));
    ASSERT_TRUE(desk->send(msg::buildReceipt(id, "3")));
    ASSERT_TRUE(desk->send(msg::buildConfirm(id)));
    sync();
    ASSERT_TRUE(desk->send(msg::buildOrderInfo(id)));
    auto goods = desk->nextWith("orderinfo|").value_or("");
    EXPECT_LE(proto::splitRows(h->exchangeText(msg::payloadOf(goods, msg::kOrderInfo))).size(), 1u) << sql;
    // The list bounds and the state code as the desk could send them.
    for (const auto& list : {msg::withDigest("checkorders|0" + sql + "|2000000000|-1"),
                             msg::withDigest("checkorders|0|2000000000" + sql + "|-1"),
                             msg::withDigest("checkorders|0|2000000000|-1" + sql)}) {
      ASSERT_TRUE(desk->send(list));
      EXPECT_TRUE(proto::hasToken(desk->nextWith("orderslist|").value_or(""), msg::kOrdersList)) << list;
    }
    ASSERT_TRUE(desk->send(msg::buildChat(sql)));
    EXPECT_EQ(msg::parseChatRelay(desk->nextWith("chat|").value_or(""))->text, sql);
  }
  EXPECT_EQ(order(2), second);
  EXPECT_EQ(tables("ecs_order_info"), others);
  EXPECT_EQ(h->db().sql().scalar("SELECT COUNT(*) FROM ecs_order_info"), "2");
}

TEST_F(HostileFields, PathTricksStayInsideTheExchangeDirectory) {
  const fs::path road = fs::path(h->road()).parent_path();
  const fs::path outside = road.parent_path();
  const std::string mark = "od-escape-" + road.filename().string();
  // A file beside the exchange directory, aimed at relatively and by absolute path.
  ASSERT_TRUE(platform::writeFileAtomically(outside / (mark + ".keep"), "keep"));
  const std::string absolute = (outside / (mark + ".keep")).string();
  for (const std::string& name :
       {absolute, "../" + mark + ".keep", "..\\" + mark + ".keep", "C:\\" + mark + ".keep", "./../" + mark + ".keep",
        "\x83\x5c..\x83\x5c" + mark + ".keep", "neworders.txt/../../" + mark + ".keep"})
    ASSERT_TRUE(desk->send(msg::buildPlsDel(name)));
  sync();
  EXPECT_TRUE(fs::exists(outside / (mark + ".keep")));

  // User names that would lead a list file out of the directory.
  for (const std::string& user : {"../" + mark, "../../" + mark, "..\\" + mark, "/" + mark, "C:" + mark, std::string("..")}) {
    auto agent = h->loggedIn(user);
    ASSERT_TRUE(agent->send(msg::buildCheckOrders(0, 2000000000, "-1")));
    const std::string name = msg::payloadOf(agent->nextWith("orderslist|").value_or(""), msg::kOrdersList);
    EXPECT_TRUE(hub::ExchangeDirectory::isBareName(name)) << user << " -> " << name;
    EXPECT_TRUE(h->exchangeExists(name)) << user << " -> " << name;
  }
  std::size_t escaped = 0;
  for (const auto& e : fs::directory_iterator(outside))
    if (e.path().filename().string().find(mark) != std::string::npos && e.path().extension() != ".keep") ++escaped;
  EXPECT_EQ(escaped, 0u);
  fs::remove(outside / (mark + ".keep"));
}

}  // namespace
