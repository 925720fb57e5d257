// scripts/demo as a user starts it on a machine without a display: its own
// MariaDB with the demo shop, the HTTP server, the tracking stand-in and the
// headless hub on the real ports; a desk logs in with a printed account,
// scripts/demo-order rings it, SIGTERM stops everything and a second start
// finds the same shop.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/messages.h"
#include "protocol/order_rows.h"
#include "tests/support/child_process.h"
#include "tests/support/desk_peer.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

bool portListening(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// The environment of this test without a display, plus the demo's places;
// a group of its own, so a demo that fails to stop can still be ended whole,
// and SIGTERM first, so that it stops its servers.
testsupport::ChildOptions demoOptions(const std::string& home) {
  testsupport::ChildOptions options;
  auto& env = options.env.emplace();
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0) continue;
    env.push_back(entry);
  }
  env.push_back("OD_DEMO_BUILD=" OD_BUILD_DIR);
  env.push_back("OD_DEMO_HOME=" + home);
  options.newProcessGroup = true;
  options.stopGrace = 30s;
  return options;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

const std::string kReady = "Ctrl-C stops everything.";

TEST(Demo, StartsHeadlessServesADeskAndStopsCleanly) {
  if (portListening(3123) || portListening(3124)) GTEST_SKIP() << "ports 3123/3124 are taken (a hub or demo runs)";
  testsupport::TempDir home;
  const auto options = demoOptions(home.path().string());
  const std::string demo = OD_SOURCE_DIR "/scripts/demo";
  std::string firstShop;
  {
    testsupport::ChildProcess run;
    ASSERT_TRUE(run.start({demo, "--no-build", "--orders", "200"}, options));
    ASSERT_TRUE(run.waitForText(kReady, 120s)) << run.output();
    const std::string out = run.output();
    EXPECT_NE(out.find("creating the demo shop (200 orders)"), std::string::npos) << out;
    EXPECT_NE(out.find("admin / admin123"), std::string::npos);
    EXPECT_NE(out.find("kefu  / kefu2024"), std::string::npos);
    EXPECT_NE(out.find("数据库连接成功"), std::string::npos) << "the hub logs on the terminal";

    testsupport::DeskPeer desk(readFile(home.path().string() + "/state/keytext"));
    ASSERT_TRUE(desk.connect(3124));
    ASSERT_EQ(desk.login("kefu", "kefu2024").value_or(""), proto::msg::buildLoginOk());

    testsupport::ChildProcess order;
    ASSERT_TRUE(order.start({OD_SOURCE_DIR "/scripts/demo-order"}, options));
    ASSERT_EQ(order.exitCode(30s), 0);
    const auto message = desk.nextWith("neworder|", 10s);
    ASSERT_TRUE(message);
    const auto summary = proto::msg::parseNewOrder(*message);
    ASSERT_TRUE(summary);
    const std::string sn = (*summary)[proto::OrderField::OrderSn];
    EXPECT_TRUE(run.waitForText("新订单：" + sn, 10s)) << run.output();
    firstShop = sn;

    run.kill(SIGTERM);
    EXPECT_NE(run.exitCode(30s), -1);
    EXPECT_TRUE(desk.waitDisconnected(5s));
  }
  EXPECT_FALSE(portListening(3124));
  EXPECT_FALSE(portListening(3123));
  EXPECT_FALSE(std::ifstream(home.path().string() + "/run/demo.env").good()) << "demo-order knows it stopped";

  // The second start keeps the shop, the order placed included.
  testsupport::ChildProcess again;
  ASSERT_TRUE(again.start({demo, "--no-build"}, options));
  ASSERT_TRUE(again.waitForText(kReady, 120s)) << again.output();
  const std::string out = again.output();
  EXPECT_EQ(out.find("creating the demo shop"), std::string::npos) << out;
  testsupport::DeskPeer desk(readFile(home.path().string() + "/state/keytext"));
  ASSERT_TRUE(desk.connect(3124));
  ASSERT_EQ(desk.login("admin", "admin123").value_or(""), proto::msg::buildLoginOk());
  // The backlog is empty: the order reached a desk the first time.
  EXPECT_FALSE(std::ifstream(home.path().string() + "/state/www/temp/orderdesk/neworders.txt").good());
  testsupport::ChildProcess count;
  ASSERT_TRUE(count.start(
      {"/usr/bin/mariadb", "--no-defaults", "--socket=" + home.path().string() + "/state/mariadb/mysqld.sock", "-uroot",
       "-N", "ecshop_demo", "-e", "SELECT COUNT(*) FROM ecs_order_info WHERE order_sn = '" + firstShop + "'"},
      options));
  EXPECT_EQ(count.readLine(10s).value_or("<nothing>"), "1");
  EXPECT_EQ(count.readLine(10s), std::nullopt) << count.output();
}

}  // namespace
