// The demo's scripts against a running hub and the test MariaDB: the data
// generator fills a shop the hub serves as it would a real one, the demo
// accounts log in, scripts/demo-order and the web shop's PHP hook bring a
// new order to the desks or into the backlog.
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/digest.h"
#include "protocol/gbk_text.h"
#include "protocol/messages.h"
#include "protocol/order_rows.h"
#include "protocol/time_encoding.h"
#include "tests/support/hub_harness.h"

extern char** environ;

namespace {

using hubtest::HubHarness;
using testsupport::gbk;
using testsupport::utf8;
using namespace std::chrono_literals;

const std::string kScripts = OD_SOURCE_DIR "/scripts/";

struct Outcome {
  int code = -1;
  std::string out;
};

// Runs a program to its end; standard error goes to the test's log.
Outcome run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, pipeFds[1], 1);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(pipeFds[1]);
  Outcome result;
  if (spawned != 0) {
    close(pipeFds[0]);
    return result;
  }
  char buffer[4096];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) result.out.append(buffer, n);
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Binds `fd` to a free loopback port and gives the port.
int boundPort(int fd) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return -1;
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

// A loopback port nobody listens on.
int unusedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const int port = boundPort(fd);
  ::close(fd);
  return port;
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

// Seconds of local midnight today, in the order times' encoding.
std::int64_t todayStart() {
  proto::LocalDateTime t = proto::localNow();
  t.hour = t.minute = t.second = 0;
  return proto::countFromTime(t);
}

class DemoShop : public ::testing::Test {
 protected:
  void SetUp() override {
    OD_REQUIRE_MYSQL();
    hub_ = std::make_unique<HubHarness>();
  }

  // The generator's mariadb client arguments for the test's own database.
  std::vector<std::string> clientArgs() {
    const auto& s = hub_->db().server();
    return {"--no-defaults", "--protocol=tcp", "-h" + s.host, "-P" + std::to_string(s.port), "-u" + s.user,
            "--password=" + s.password, hub_->db().name()};
  }
  Outcome demoData(std::vector<std::string> options) {
    std::vector<std::string> args{"/usr/bin/python3", kScripts + "demo-data"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("--load");
    args.push_back("--");
    for (auto& a : clientArgs()) args.push_back(a);
    return run(args);
  }
  // scripts/demo-order over the server's socket, as the demo runs it.
  Outcome demoOrder(int count) {
    const auto& socket = hub_->db().server().socket;
    return run({kScripts + "demo-order", std::to_string(count), "--hub",
                "127.0.0.1:" + std::to_string(hub_->service().newOrderPort()), "--socket", socket, "--database",
                hub_->db().name()});
  }
  void requireSocket() {
    if (hub_->db().server().socket.empty()) GTEST_SKIP() << "no OD_TEST_MYSQL_SOCKET (root over the socket)";
  }
  std::string scalar(const std::string& sql) { return hub_->db().sql().scalar(sql); }

  std::unique_ptr<HubHarness> hub_;
};

TEST_F(DemoShop, GeneratedOrdersAreConsistentEcshopOrders) {
  ASSERT_EQ(demoData({"--orders", "600", "--days", "5"}).code, 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ecs_order_info"), "600");
  EXPECT_EQ(scalar("SELECT COUNT(DISTINCT order_sn) FROM ecs_order_info WHERE order_sn REGEXP '^[0-9]{13}$'"), "600");
  // Order numbers begin with the day the order was placed.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ecs_order_info WHERE LEFT(order_sn, 8) <> "
                   "DATE_FORMAT(DATE_ADD('1970-01-01 16:00:00', INTERVAL add_time SECOND), '%Y%m%d')"),
            "0");
  const std::int64_t now = proto::countNow();
  const std::int64_t start = todayStart() - 4 * 86400;
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ecs_order_info WHERE add_time < " + std::to_string(start) +
                   " OR add_time > " + std::to_string(now + 5)),
            "0");

  // Every combination of the codes the desk names is among today's orders.
  for (int o : {0, 1, 5})
    for (int s : {0, 1, 2, 5})
      for (int p : {0, 2})
        EXPECT_NE(scalar("SELECT COUNT(*) FROM ecs_order_info WHERE order_status = " + std::to_string(o) +
                         " AND shipping_status = " + std::to_string(s) + " AND pay_status = " + std::to_string(p) +
                         " AND add_time >= " + std::to_string(todayStart())),
                  "0")
            << o << s << p;
  // And each filter of the query bar finds orders.
  EXPECT_NE(scalar("SELECT COUNT(*) FROM ecs_order_info WHERE order_status = 1 AND shipping_status = 0 AND "
                   "pay_status = 1"),
            "0");

  // Goods: at least one line per order, the order's goods amount their sum,
  // market prices above shop prices.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ecs_order_info o WHERE goods_amount <> "
                   "(SELECT IFNULL(SUM(goods_price * goods_number), -1) FROM ecs_order_goods g "
                   "WHERE g.order_id = o.order_id)"),
            "0");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ecs_order_goods WHERE market_price <= goods_price"), "0");
  // Paid orders owe nothing; the amounts add up with fees, voucher and points.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ecs_order_info WHERE ABS(goods_amount + shipping_fee + pay_fee - bonus - "
                   "integral_money - money_paid - order_amount) > 0.001 OR (pay_status = 2 AND order_amount <> 0)"),
            "0");
  EXPECT_NE(scalar("SELECT COUNT(*) FROM ecs_order_info WHERE bonus > 0"), "0");
  EXPECT_NE(scalar("SELECT COUNT(*) FROM ecs_order_info WHERE integral_money > 0"), "0");
  auto& sql = hub_->db().sql();
  EXPECT_NE(scalar("SELECT COUNT(*) FROM ecs_order_info WHERE pay_name = " + sql.quote(gbk("货到付款"))), "0");
  EXPECT_NE(scalar("SELECT COUNT(DISTINCT pay_name) FROM ecs_order_info"), "1");

  // Addresses from the region rows: province of China, its city, the city's district.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ecs_order_info o "
                   "JOIN ecs_region p ON p.region_id = o.province AND p.parent_id = 1 "
                   "JOIN ecs_region c ON c.region_id = o.city AND c.parent_id = o.province "
                   "LEFT JOIN ecs_region d ON d.region_id = o.district "
                   "WHERE o.district = 0 OR d.parent_id = o.city"),
            "600");
  // Shipped orders carry the courier and the tracking number the desk records.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ecs_order_info WHERE shipping_status IN (1, 2) AND "
                   "(invoice_name = '' OR invoice_no = '')"),
            "0");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ecs_order_info WHERE shipping_status = 0 AND invoice_no <> ''"), "0");
}

TEST_F(DemoShop, HubListsTheGeneratedOrdersInGbk) {
  ASSERT_EQ(demoData({"--orders", "200", "--days", "2"}).code, 0);
  auto desk = hub_->connect();
  ASSERT_EQ(desk->login("admin", "admin123").value_or(""), proto::msg::buildLoginOk());
  ASSERT_TRUE(desk->send(proto::msg::buildCheckOrders(todayStart() - 86400 - 1, proto::countNow() + 60, "-1")));
  const auto reply = desk->nextWith("orderslist|");
  ASSERT_TRUE(reply);
  const std::string text = hub_->exchangeText(proto::msg::payloadOf(*reply, "orderslist|"));
  const auto rows = proto::splitRows(text);
  ASSERT_EQ(rows.size(), 200u);
  std::set<std::string> provinces;
  for (const auto& row : rows) {
    const auto order = proto::OrderSummary::parse(row);
    ASSERT_TRUE(order) << row;
    const std::string consignee = utf8((*order)[proto::OrderField::Consignee]);
    EXPECT_GE(consignee.size(), 6u) << "two Chinese characters at least";
    EXPECT_EQ(gbk(consignee), (*order)[proto::OrderField::Consignee]);
    EXPECT_FALSE((*order)[proto::OrderField::Mobile].empty());
    EXPECT_FALSE((*order)[proto::OrderField::Cities].empty());
    provinces.insert((*order)[proto::OrderField::Provinces]);
  }
  EXPECT_GT(provinces.size(), 10u);
}

TEST_F(DemoShop, DemoAccountsLogInPlainAndSalted) {
  ASSERT_EQ(demoData({"--orders", "0"}).code, 0);
  struct Case {
    const char* user;
    const char* password;
    std::string reply;
  };
  const Case cases[] = {
      {"admin", "admin123", proto::msg::buildLoginOk()},
      {"kefu", "kefu2024", proto::msg::buildLoginOk()},
      {"kefu", "admin123", proto::msg::buildMsg(gbk("密码错误"))},
  };
  for (const auto& c : cases) {
    auto desk = hub_->connect();
    EXPECT_EQ(desk->login(c.user, c.password).value_or(""), c.reply) << c.user << " " << c.password;
  }
  // One stored as plain md5 (no salt), one as md5(md5 + ec_salt).
  EXPECT_EQ(scalar("SELECT password FROM ecs_admin_user WHERE user_name = 'admin' AND ec_salt IS NULL"),
            proto::md5Hex("admin123"));
  const std::string salt = scalar("SELECT ec_salt FROM ecs_admin_user WHERE user_name = 'kefu'");
  ASSERT_FALSE(salt.empty());
  EXPECT_EQ(scalar("SELECT password FROM ecs_admin_user WHERE user_name = 'kefu'"),
            proto::md5Hex(proto::md5Hex("kefu2024") + salt));
  // Loading again keeps one account of each name.
  ASSERT_EQ(demoData({"--orders", "0"}).code, 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ecs_admin_user"), "2");
}

TEST_F(DemoShop, DemoOrderReachesEveryLoggedInDesk) {
  requireSocket();
  ASSERT_EQ(demoData({"--orders", "50"}).code, 0);
  auto first = hub_->connect();
  auto second = hub_->connect();
  ASSERT_EQ(first->login("admin", "admin123").value_or(""), proto::msg::buildLoginOk());
  ASSERT_EQ(second->login("kefu", "kefu2024").value_or(""), proto::msg::buildLoginOk());

  const Outcome placed = demoOrder(1);
  ASSERT_EQ(placed.code, 0) << placed.out;
  const std::string prefix = "order ";
  ASSERT_EQ(placed.out.rfind(prefix, 0), 0u) << placed.out;
  const std::string sn = placed.out.substr(prefix.size(), 13);
  EXPECT_EQ(trimmed(placed.out), "order " + sn + " placed; the hub answered ok");

  for (auto* desk : {first.get(), second.get()}) {
    const auto message = desk->nextWith("neworder|");
    ASSERT_TRUE(message);
    const auto order = proto::msg::parseNewOrder(*message);
    ASSERT_TRUE(order) << *message;
    EXPECT_EQ((*order)[proto::OrderField::OrderSn], sn);
    EXPECT_EQ((*order)[proto::OrderField::OrderStatus], "0");
    EXPECT_EQ((*order)[proto::OrderField::ShippingStatus], "0");
    EXPECT_EQ((*order)[proto::OrderField::PayStatus], "0");
    EXPECT_EQ((*order)[proto::OrderField::InvoiceName], gbk("未发货"));
    EXPECT_NEAR(std::stoll((*order)[proto::OrderField::AddTime]), proto::countNow(), 60);
  }
  EXPECT_NE(scalar("SELECT COUNT(*) FROM ecs_order_goods g JOIN ecs_order_info o ON o.order_id = g.order_id "
                   "WHERE o.order_sn = '" + sn + "'"),
            "0")
      << "the order has its goods";
}

TEST_F(DemoShop, DemoOrdersWithNoDeskOnlineGoToTheBacklog) {
  requireSocket();
  ASSERT_EQ(demoData({"--orders", "10"}).code, 0);
  const Outcome placed = demoOrder(3);
  ASSERT_EQ(placed.code, 0) << placed.out;
  const auto lines = proto::splitRows(hub_->exchangeText("neworders.txt"));
  ASSERT_EQ(lines.size(), 3u);
  std::size_t at = 0;
  for (const auto& line : lines) {
    const auto order = proto::msg::parseNewOrder(line);
    ASSERT_TRUE(order) << line;
    const std::string& sn = (*order)[proto::OrderField::OrderSn];
    // In the order the script placed them.
    at = placed.out.find("order " + sn + " placed", at);
    EXPECT_NE(at, std::string::npos) << sn;
  }
}

TEST_F(DemoShop, DemoOrderWithoutHubSaysSo) {
  requireSocket();
  ASSERT_EQ(demoData({"--orders", "0"}).code, 0);
  const Outcome placed = run({kScripts + "demo-order", "--hub", "127.0.0.1:" + std::to_string(unusedPort()), "--socket",
                          hub_->db().server().socket, "--database", hub_->db().name()});
  EXPECT_EQ(placed.code, 1);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ecs_order_info"), "1") << "the order is stored all the same";
}

// ---- the web shop's hook (contrib/ecshop/lib_orderdesk.php) ----

bool havePhp() { return access("/usr/bin/php", X_OK) == 0; }

// Calls orderdesk_notify_new_order() as the checkout does; prints "true" or "false".
Outcome phpNotify(int port, const std::string& sn) {
  const std::string code = "define('IN_ECS', true); define('ORDERDESK_HUB_PORT', " + std::to_string(port) +
                           "); include '" OD_SOURCE_DIR "/contrib/ecshop/lib_orderdesk.php'; "
                           "echo orderdesk_notify_new_order($argv[1]) ? 'true' : 'false';";
  return run({"/usr/bin/php", "-d", "display_errors=stderr", "-r", code, sn});
}

TEST_F(DemoShop, ShopHookAnnouncesTheOrderToTheDesks) {
  if (!havePhp()) GTEST_SKIP() << "no php";
  ASSERT_EQ(demoData({"--orders", "20"}).code, 0);
  const std::string sn = scalar("SELECT order_sn FROM ecs_order_info ORDER BY add_time DESC LIMIT 1");
  auto desk = hub_->connect();
  ASSERT_EQ(desk->login("admin", "admin123").value_or(""), proto::msg::buildLoginOk());
  EXPECT_EQ(phpNotify(hub_->service().newOrderPort(), sn).out, "true");
  const auto message = desk->nextWith("neworder|");
  ASSERT_TRUE(message);
  const auto order = proto::msg::parseNewOrder(*message);
  ASSERT_TRUE(order);
  EXPECT_EQ((*order)[proto::OrderField::OrderSn], sn);
  EXPECT_EQ(hub_->logTexts().back(), gbk("新订单：") + sn);
}

TEST(ShopHook, NeverHoldsTheCheckoutWhenTheHubIsAway) {
  if (!havePhp()) GTEST_SKIP() << "no php";
  // A port nobody listens on, and a listener that never answers.
  const int closedPort = unusedPort();
  int silent = socket(AF_INET, SOCK_STREAM, 0);
  const int silentPort = boundPort(silent);
  ASSERT_EQ(listen(silent, 4), 0);

  EXPECT_EQ(phpNotify(closedPort, "2012010312345").out, "false");
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(phpNotify(silentPort, "2012010312345").out, "false");
  // Bounded by the hook's own reply time-out, not by the hub.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 20s);
  // A number that is no order number is not sent at all.
  EXPECT_EQ(phpNotify(silentPort, "1\r\nneworder|2").out, "false");
  ::close(silent);
}

}  // namespace
