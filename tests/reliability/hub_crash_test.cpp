// The real orderhub binary killed with SIGKILL while new-order notices are
// being appended to the backlog, then started again, a few times over. The
// backlog must always decrypt and hold every notice the shop heard "ok" for,
// in order, once each; at most the notice in flight may be missing, and that
// one got no "ok". Runs in a network namespace of its own: the hub listens
// on its fixed ports 3123 and 3124.
#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "protocol/gbk_text.h"
#include "protocol/messages.h"
#include "protocol/payload_cipher.h"
#include "tests/support/child_process.h"
#include "tests/support/loopback.h"
#include "tests/support/network_namespace.h"
#include "tests/support/private_mariadb.h"
#include "tests/support/gbk_text.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace msg = proto::msg;
using testsupport::gbk;

// One notice on port 3123: true when the hub answered "ok" before closing.
bool sendNotice(const std::string& orderSn) {
  return reliability::sendNotice(3123, orderSn, std::chrono::seconds(5)) == msg::kNoticeOk;
}

struct HubCrash : ::testing::Test {
  void SetUp() override {
    std::string why;
    if (!reliability::enterPrivateNetwork(&why)) GTEST_SKIP() << "no network namespace: " << why;
    fs::copy_file(OD_ORDERHUB_BINARY, dir.path() / "orderhub");
    fs::create_directories(dir.path() / "www");
    // The hub's database, inside this namespace: the notices' order numbers
    // match no order, so each is kept as the row of an order not found.
    ASSERT_TRUE(server.start()) << server.error();
    db = testsupport::TestDatabase::create(server.server());
    ASSERT_TRUE(db);
    const auto& a = server.server();
    std::ofstream ini(dir.path() / "setup.ini", std::ios::binary);
    ini << "[DATABASE]\nDATA=" << db->name() << "\nSERVER=" << a.host << "\nNAME=" << a.user << "\nPASS=" << a.password
        << "\nPORT=" << a.port << "\nROAD=" << road() << "\nKEYTEXT=" << keyText << "\n";
  }
  std::string road() const { return (dir.path() / "www").string() + "/"; }

  bool startHub() {
    if (!hub.start({(dir.path() / "orderhub").string(), "--headless"}, (dir.path() / "hub.err").string()))
      return false;
    // The first line is the database outcome; the notice port is open by then.
    for (;;) {
      auto l = hub.readLine(10s);
      if (!l) return false;
      if (l->find("数据库连接") != std::string::npos) return true;
    }
  }

  // The order numbers in the backlog, in file order; "<damaged>" when it does not decrypt.
  std::vector<std::string> backlog() {
    auto bytes = platform::readFile(road() + std::string(msg::kBacklogName));
    if (!bytes) return {};
    const std::string text = proto::textFromBytes(cipher.decrypt(*bytes));
    if (text.empty()) return {"<damaged>"};
    std::vector<std::string> sns;
    for (const auto& row : proto::splitRows(text)) {
      auto order = msg::parseNewOrder(row);
      sns.push_back(order ? (*order)[proto::OrderField::OrderSn] : "<bad line>");
    }
    return sns;
  }

  reliability::PrivateMariadb server;
  std::unique_ptr<testsupport::TestDatabase> db;
  testsupport::TempDir dir;
  std::string keyText = gbk("青松白鹤5172");
  proto::PayloadCipher cipher{keyText};
  testsupport::ChildProcess hub;
};

TEST_F(HubCrash, BacklogSurvivesSigkillWithEveryAnsweredNotice) {
  std::mt19937 random(20121221);
  std::vector<std::string> expected;  // every notice answered "ok", in order
  int next = 1;
  for (int round = 0; round < 10; ++round) {
    ASSERT_TRUE(startHub()) << "round " << round;
    std::atomic<bool> stop{false};
    std::string inFlight;
    std::vector<std::string> answered;
    std::mutex progress;
    std::condition_variable progressed;
    bool firstOk = false, shopEnded = false;
    std::thread shop([&] {
      while (!stop) {
        const std::string sn = "SN" + std::to_string(next++);
        inFlight = sn;
        if (!sendNotice(sn)) break;  // the hub died under this one
        answered.push_back(sn);
        inFlight.clear();
        if (!firstOk) {
          std::lock_guard lock(progress);
          firstOk = true;
          progressed.notify_one();
        }
      }
      std::lock_guard lock(progress);
      shopEnded = true;
      progressed.notify_one();
    });
    {
      // The kill lands at a random moment once notices are flowing, however
      // slow the machine is to answer the first one.
      std::unique_lock lock(progress);
      progressed.wait_for(lock, 60s, [&] { return firstOk || shopEnded; });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 400));
    hub.kill(SIGKILL);
    hub.wait();
    stop = true;
    shop.join();
    ASSERT_FALSE(answered.empty()) << "round " << round << ": no notice was answered before the kill";

    expected.insert(expected.end(), answered.begin(), answered.end());
    auto kept = backlog();
    // The notice in flight may have been written just before the kill.
    if (!inFlight.empty() && kept.size() == expected.size() + 1 && kept.back() == inFlight) {
      expected.push_back(inFlight);
      std::cout << "round " << round << ": the notice in flight was kept without \"ok\"\n";
    }
    ASSERT_EQ(kept, expected) << "round " << round;
    std::cout << "round " << round << ": " << answered.size() << " notices answered, backlog " << kept.size()
              << " lines\n";
  }
  // The hub starts again on the backlog it left and keeps adding to it.
  ASSERT_TRUE(startHub());
  EXPECT_TRUE(sendNotice("SNlast"));
  expected.push_back("SNlast");
  EXPECT_EQ(backlog(), expected);
  // No temporary files left behind but those of a write cut short.
  std::size_t others = 0;
  for (const auto& e : fs::directory_iterator(dir.path() / "www"))
    if (e.path().filename() != msg::kBacklogName) ++others;
  EXPECT_LE(others, 4u);
  hub.kill(SIGTERM);
  EXPECT_EQ(hub.wait(), 0);
}

}  // namespace
