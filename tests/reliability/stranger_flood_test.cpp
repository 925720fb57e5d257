// The real orderhub, headless, under a descriptor limit a shell or service
// manager commonly leaves it (1024), flooded by connections that never log
// in from many addresses. It must keep what it needs for its own work: a
// desk arriving during the flood logs in and gets its order list (a file
// written), the shop's notice is answered, the database link reconnects,
// and the hub never spins on a failed accept. Runs in a network namespace of its own: the hub listens on
// its fixed ports 3123 and 3124, its database is a private MariaDB there.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "protocol/messages.h"
#include "tests/support/loopback.h"
#include "tests/support/network_namespace.h"
#include "tests/support/private_mariadb.h"
#include "tests/support/child_process.h"
#include "tests/support/desk_peer.h"
#include "tests/support/gbk_text.h"
#include "tests/support/socket_probe.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace msg = proto::msg;
using testsupport::gbk;

// The CI run: enough strangers to exhaust 1024 descriptors. By hand,
// OD_RELIABILITY_STRANGERS=20000 with the limit the shipped unit sets.
int strangerCount() {
  const char* v = std::getenv("OD_RELIABILITY_STRANGERS");
  return v && std::atoi(v) > 0 ? std::atoi(v) : 1100;
}

long openDescriptors(pid_t pid) {
  long n = 0;
  std::error_code ec;
  for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && it != end; it.increment(ec))
    ++n;
  return n;
}

long hardDescriptorLimit() {
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  return static_cast<long>(files.rlim_max);
}

struct StrangerFlood : ::testing::Test {
  void SetUp() override {
    std::string why;
    if (!reliability::enterPrivateNetwork(&why)) GTEST_SKIP() << "no network namespace: " << why;
    ASSERT_TRUE(server.start()) << server.error();
    db = testsupport::TestDatabase::create(server.server());
    ASSERT_TRUE(db);
    db->addAdmin("admin", "pw");
    db->addAdmin("second", "pw");
    fs::copy_file(OD_ORDERHUB_BINARY, dir.path() / "orderhub");
    fs::create_directories(dir.path() / "www");
    const auto& s = server.server();
    std::ofstream ini(dir.path() / "setup.ini", std::ios::binary);
    ini << "[DATABASE]\nDATA=" << db->name() << "\nSERVER=" << s.host << "\nNAME=" << s.user << "\nPASS=" << s.password
        << "\nPORT=" << s.port << "\nROAD=" << road() << "\nKEYTEXT=" << keyText << "\n";
  }
  std::string road() const { return (dir.path() / "www").string() + "/"; }

  // Started as prlimit leaves it: soft and hard limit `files`.
  bool startHub(long files) {
    const std::string limit = "--nofile=" + std::to_string(files) + ":" + std::to_string(files);
    if (!hub.start({"/usr/bin/prlimit", limit, "--", (dir.path() / "orderhub").string(), "--headless"},
                   (dir.path() / "hub.err").string()))
      return false;
    if (!hub.waitForText("数据库连接成功")) return false;
    // The desk port opens a moment after that line: taken once it answers.
    const auto until = std::chrono::steady_clock::now() + 10s;
    for (;;) {
      if (const int s = reliability::connectLoopback(3124); s >= 0) {
        ::close(s);
        return true;
      }
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(10ms);
    }
  }

  reliability::PrivateMariadb server;
  std::unique_ptr<testsupport::TestDatabase> db;
  testsupport::TempDir dir;
  std::string keyText = gbk("青松白鹤5172");
  testsupport::ChildProcess hub;
};

TEST_F(StrangerFlood, ADeskArrivingDuringTheFloodLogsInAndTheHubKeepsItsFilesAndNotices) {
  const int strangers = strangerCount();
  const bool byHand = std::getenv("OD_RELIABILITY_STRANGERS") != nullptr;
  // The shipped unit's 65536, or as near as this machine allows.
  const long files = byHand ? std::min(65536L, hardDescriptorLimit()) : 1024;
  ASSERT_TRUE(startHub(files)) << hub.output();
  const long rssStart = testsupport::residentKiB(hub.pid());
  const long fdsStart = openDescriptors(hub.pid());

  // 50 from each address: under the cap of one address, so the cap in all
  // and the descriptor limit decide. A helper process holds at most 5,000.
  const auto opening = std::chrono::steady_clock::now();
  std::vector<std::unique_ptr<testsupport::ChildProcess>> floods;
  for (int left = strangers; left > 0; left -= 5000) {
    const int count = std::min(left, 5000);
    floods.push_back(std::make_unique<testsupport::ChildProcess>());
    ASSERT_TRUE(floods.back()->start(
        {OD_RELIABILITY_PEER, "idle", "3124", std::to_string(count), std::to_string(count / 50 + 1)}));
    ASSERT_EQ(floods.back()->readLine(600s).value_or(""), "open " + std::to_string(count));
  }
  const double openSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - opening).count();

  testsupport::DeskPeer desk(keyText);
  ASSERT_TRUE(desk.connect(3124));
  ASSERT_EQ(desk.login("admin", "pw").value_or("<nothing>"), gbk("loginok|登陆成功"));
  EXPECT_EQ(reliability::sendNotice(3123, "2012010001", 10s), msg::kNoticeOk);
  EXPECT_TRUE(desk.nextWith(msg::kNewOrder, 10s)) << "the notice did not reach the desk";
  ASSERT_TRUE(desk.send(msg::buildCheckOrders(0, 10, "-1")));
  const auto list = desk.nextWith(msg::kOrdersList, 10s);
  ASSERT_TRUE(list) << "no order list";
  EXPECT_TRUE(platform::readFile(road() + list->substr(msg::kOrdersList.size()))) << *list << " not written";
  // The database restarts: the next login's statement finds the link lost
  // and reconnects, which takes a descriptor of its own.
  server.kill(SIGKILL);
  ASSERT_TRUE(server.restart()) << server.error();
  testsupport::DeskPeer second(keyText);
  ASSERT_TRUE(second.connect(3124));
  EXPECT_EQ(second.login("second", "pw").value_or("<nothing>"), gbk("loginok|登陆成功")) << hub.output();
  const long fdsLoaded = openDescriptors(hub.pid());
  const long rssLoaded = testsupport::residentKiB(hub.pid());
  EXPECT_LT(fdsLoaded, files - 32) << "the hub's reserve of descriptors is gone";
  EXPECT_TRUE(hub.waitForText("未登录连接过多")) << hub.output();

  std::cout << strangers << " strangers, 50 from each address, opened in " << openSeconds
            << " s, descriptor limit " << files << ": hub descriptors " << fdsStart << " -> " << fdsLoaded
            << ", resident KiB " << rssStart << " -> " << rssLoaded << " (+" << (rssLoaded - rssStart) / 1024
            << " MiB)\n";
  for (auto& flood : floods) {
    flood->closeInput();
    EXPECT_NE(flood->wait(60s), -1);
  }
  hub.kill(SIGTERM);
  EXPECT_EQ(hub.exitCode(20s), 0);
}

// Notice connections that send nothing hold their descriptors until the
// notice idle limit: with all of them gone, accepting fails on both ports.
// The hub waits between attempts instead of spinning a core on it, and
// answers the shop again once the descriptors are back.
TEST_F(StrangerFlood, AFailedAcceptIsRetriedAfterAPauseNotInALoop) {
  constexpr long kFiles = 128;
  ASSERT_TRUE(startHub(kFiles)) << hub.output();
  testsupport::ChildProcess flood;
  ASSERT_TRUE(flood.start({OD_RELIABILITY_PEER, "idle", "3123", "200"}));
  ASSERT_EQ(flood.readLine(60s).value_or(""), "open 200");
  for (int i = 0; i < 500 && openDescriptors(hub.pid()) < kFiles; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_GE(openDescriptors(hub.pid()), kFiles) << "the notice connections did not take every descriptor";

  const double cpuBefore = testsupport::cpuSeconds(hub.pid());
  std::this_thread::sleep_for(2s);
  const double cpu = testsupport::cpuSeconds(hub.pid()) - cpuBefore;
  std::cout << "hub CPU with every descriptor taken: " << cpu << " s in 2 s\n";
  EXPECT_LT(cpu, 0.5);

  flood.closeInput();
  EXPECT_NE(flood.wait(30s), -1);
  EXPECT_EQ(reliability::sendNotice(3123, "2012010002", 10s), msg::kNoticeOk);
  hub.kill(SIGTERM);
  EXPECT_EQ(hub.exitCode(20s), 0);
}

}  // namespace
