// The administrator's status port over real HTTP: /metrics in Prometheus'
// text format, /health, the page for a person, and STATUSFROM.
#include <gtest/gtest.h>

#include <asio.hpp>

#include <regex>

#include "protocol/messages.h"
#include "tests/support/hub_harness.h"

namespace {

using hubtest::gbk;
using hubtest::HubHarness;
namespace msg = proto::msg;

struct Answer {
  int status = 0;
  std::string headers, body;
  bool closedUnanswered = false;
};

// One GET from the local address `from`, read until the hub closes.
Answer get(int port, const std::string& path, const std::string& from = "127.0.0.1") {
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  socket.open(asio::ip::tcp::v4());
  socket.bind({asio::ip::make_address(from), 0});
  socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
  const std::string request = "GET " + path + " HTTP/1.1\r\nHost: hub\r\nConnection: close\r\n\r\n";
  asio::error_code ec;
  asio::write(socket, asio::buffer(request), ec);
  std::string response;
  char buffer[4096];
  for (;;) {
    const std::size_t n = socket.read_some(asio::buffer(buffer), ec);
    response.append(buffer, n);
    if (ec) break;
  }
  Answer a;
  if (response.empty()) {
    a.closedUnanswered = true;
    return a;
  }
  const auto end = response.find("\r\n\r\n");
  a.headers = response.substr(0, end);
  a.body = end == std::string::npos ? "" : response.substr(end + 4);
  if (response.starts_with("HTTP/1.1 ")) a.status = std::atoi(response.c_str() + 9);
  return a;
}

// The value of one sample line ("name{labels} value").
std::optional<double> sample(const std::string& metrics, const std::string& series) {
  std::istringstream in(metrics);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(series + " ")) return std::stod(line.substr(series.size() + 1));
  return std::nullopt;
}

struct StatusPort : ::testing::Test {
  void SetUp() override {
    OD_REQUIRE_MYSQL();
    h = std::make_unique<HubHarness>(/*startHub=*/false);
    h->tweakOptions([](hub::HubOptions& o) {
      o.statusPort = 0;
      o.statusFrom = *hub::AddressAllowlist::parse("127.0.0.1");
    });
    h->start(h->params());
    port = h->service().statusPort();
    ASSERT_NE(port, 0);
  }
  std::unique_ptr<HubHarness> h;
  int port = 0;
};

TEST_F(StatusPort, MetricsCountWhatTheDesksAskedAndWhatTheHubHolds) {
  h->db().insert("ecs_order_info", {{"order_id", "12"}, {"order_sn", "2012010312"}, {"add_time", "1325581507"}});
  auto desk = h->loggedIn("kefu1");
  auto stranger = h->connect();
  EXPECT_EQ(stranger->login("kefu1", "wrong").value_or(""), gbk("msg|密码错误"));
  ASSERT_TRUE(desk->send(msg::buildCheckOrders(1325520000, 1325606399, "-1")));
  ASSERT_TRUE(desk->nextWith(std::string(msg::kOrdersList)));
  EXPECT_EQ(h->notice("neworder|2012010312"), "ok");
  ASSERT_TRUE(desk->nextWith(std::string(msg::kNewOrder)));
  HubHarness::settle(*desk);  // a heartbeat, answered, as loggedIn's

  const Answer a = get(port, "/metrics");
  ASSERT_EQ(a.status, 200) << a.headers;
  EXPECT_NE(a.headers.find("Content-Type: text/plain; version=0.0.4"), std::string::npos) << a.headers;
  const std::string& m = a.body;
  EXPECT_EQ(sample(m, "orderhub_desks_online"), 1);
  EXPECT_EQ(sample(m, "orderhub_database_up"), 1);
  EXPECT_EQ(sample(m, "orderhub_read_links_up"), 1);  // the one that read the list
  EXPECT_EQ(sample(m, "orderhub_backlog_orders"), 0);
  EXPECT_EQ(sample(m, "orderhub_journal_changes"), 0);
  EXPECT_EQ(sample(m, "orderhub_requests_total{kind=\"login\"}"), 2);
  EXPECT_EQ(sample(m, "orderhub_requests_total{kind=\"list\"}"), 1);
  EXPECT_EQ(sample(m, "orderhub_requests_total{kind=\"heartbeat\"}"), 2);
  EXPECT_EQ(sample(m, "orderhub_requests_total{kind=\"change\"}"), 0);
  for (const char* kind : {"goods", "search", "history", "chat"})
    EXPECT_EQ(sample(m, "orderhub_requests_total{kind=\"" + std::string(kind) + "\"}"), 0) << kind;
  EXPECT_EQ(sample(m, "orderhub_request_seconds_count{kind=\"list\"}"), 1);
  EXPECT_EQ(sample(m, "orderhub_request_seconds_bucket{kind=\"list\",le=\"+Inf\"}"), 1);
  EXPECT_EQ(sample(m, "orderhub_new_orders_total"), 1);
  EXPECT_EQ(sample(m, "orderhub_logins_refused_total"), 1);
  // Every sample line is "name{labels} number", every family typed.
  const std::regex line(R"(([a-z_]+)(\{[a-z]+="[^"]*"(,[a-z]+="[^"]*")*\})? [-+0-9.eInf]+)");
  std::istringstream in(m);
  for (std::string l; std::getline(in, l);) {
    if (l.starts_with("# HELP ") || l.starts_with("# TYPE ")) continue;
    EXPECT_TRUE(std::regex_match(l, line)) << l;
  }

  // With the backlog holding an order for nobody.
  desk->close();
  stranger->close();
  ASSERT_TRUE(h->log().waitForLine(gbk("  离开")));
  EXPECT_EQ(h->notice("neworder|2012010312"), "ok");
  EXPECT_EQ(sample(get(port, "/metrics").body, "orderhub_backlog_orders"), 1);
  EXPECT_EQ(sample(get(port, "/metrics").body, "orderhub_desks_online"), 0);
}

TEST_F(StatusPort, AnOrdersHistoryAndANoteCountAsHistoryAndChange) {
  h->db().insert("ecs_order_info", {{"order_id", "12"}, {"order_sn", "2012010312"}, {"add_time", "1325581507"}});
  auto desk = h->loggedIn("kefu1");
  ASSERT_TRUE(desk->send(msg::buildOrderHistory("12")));
  ASSERT_TRUE(desk->nextWith(std::string(msg::kOrderHistory)));
  const std::string m = get(port, "/metrics").body;
  EXPECT_EQ(sample(m, "orderhub_requests_total{kind=\"history\"}"), 1);
  EXPECT_EQ(sample(m, "orderhub_request_seconds_count{kind=\"history\"}"), 1);
  EXPECT_EQ(sample(m, "orderhub_requests_total{kind=\"list\"}"), 0);
  EXPECT_EQ(hub::HubMetrics::kindOf(msg::DeskCommand::OrderNote), hub::HubMetrics::kChange);
}
TEST_F(StatusPort, ThePageShowsAgentsLinksAndTheLogAsTextAndRefreshesItself) {
  auto desk = h->loggedIn("<b>kefu</b>");
  const Answer a = get(port, "/");
  ASSERT_EQ(a.status, 200);
  EXPECT_NE(a.headers.find("text/html; charset=utf-8"), std::string::npos);
  EXPECT_NE(a.body.find("<meta http-equiv=\"refresh\" content=\"5\">"), std::string::npos);
  EXPECT_NE(a.body.find("&lt;b&gt;kefu&lt;/b&gt;</td><td>127.0.0.1</td><td>2012-01-03 09:05:07"), std::string::npos)
      << a.body;
  EXPECT_EQ(a.body.find("<b>kefu"), std::string::npos);
  EXPECT_NE(a.body.find("在线客服 (1)"), std::string::npos);
  EXPECT_NE(a.body.find("主库连接 (登录、新订单)</td><td>正常"), std::string::npos);
  EXPECT_NE(a.body.find("数据库连接成功"), std::string::npos);  // the log, in UTF-8
  EXPECT_EQ(get(port, "/nothing").status, 404);
}

TEST_F(StatusPort, AnAddressOutsideStatusFromIsClosedUnanswered) {
  EXPECT_EQ(get(port, "/health").status, 200);
  const Answer other = get(port, "/health", "127.0.0.2");
  EXPECT_TRUE(other.closedUnanswered) << other.headers;
}

TEST(StatusPortHealth, OkWhileTheMainLinkIsUpElse503WithTheReason) {
  OD_REQUIRE_MYSQL();
  HubHarness h(/*startHub=*/false);
  h.tweakOptions([](hub::HubOptions& o) { o.statusPort = 0; });
  h.start(h.params());
  Answer up = get(h.service().statusPort(), "/health");
  EXPECT_EQ(up.status, 200);
  EXPECT_EQ(up.body, "ok\n");

  auto params = h.params();
  params.password = "wrong";
  h.start(params);
  Answer down = get(h.service().statusPort(), "/health");
  EXPECT_EQ(down.status, 503);
  EXPECT_TRUE(down.body.starts_with("database link down: ")) << down.body;
  EXPECT_NE(down.body.find("Access denied"), std::string::npos) << down.body;
  EXPECT_EQ(sample(get(h.service().statusPort(), "/metrics").body, "orderhub_database_up"), 0);
}

}  // namespace
