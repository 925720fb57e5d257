// The real orderhub as an attacker who reaches the desk port and the shop's
// web server meets it: lists cannot be fetched by a name made of a user
// name and the time, one desk cannot delete what is not its own, lists
// nobody fetched do not stay, and guessed passwords are answered ever later
// while the other agents work on. In a network namespace of its own, with a
// MariaDB server of the test's own: the hub has its fixed ports there.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "protocol/messages.h"
#include "tests/support/network_namespace.h"
#include "tests/support/private_mariadb.h"
#include "tests/support/child_process.h"
#include "tests/support/desk_peer.h"
#include "tests/support/gbk_text.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace msg = proto::msg;
using testsupport::gbk;

struct ExposedHub : ::testing::Test {
  void SetUp() override {
    std::string why;
    if (!reliability::enterPrivateNetwork(&why)) GTEST_SKIP() << "no network namespace: " << why;
    ASSERT_TRUE(server.start()) << server.error();
    db = testsupport::TestDatabase::create(server.server(), &why);
    ASSERT_TRUE(db) << why;
    for (const char* user : {"kefu1", "kefu2"}) db->addAdmin(user, "pw");
    fs::copy_file(OD_ORDERHUB_BINARY, dir.path() / "orderhub");
    fs::create_directories(www());
    std::ofstream ini(dir.path() / "setup.ini", std::ios::binary);
    ini << "[DATABASE]\nDATA=" << db->name() << "\nSERVER=127.0.0.1\nNAME=" << server.server().user
        << "\nPASS=" << server.server().password << "\nPORT=" << server.server().port << "\nROAD=" << www().string()
        << "/\nKEYTEXT=" << keyText << "\n";
  }
  fs::path www() const { return dir.path() / "www"; }
  void startHub() {
    ASSERT_TRUE(hub.start({(dir.path() / "orderhub").string(), "--headless"}, (dir.path() / "hub.err").string()));
    ASSERT_TRUE(hub.waitForText("数据库连接成功")) << hub.output();
  }
  std::unique_ptr<testsupport::DeskPeer> desk(const std::string& user) {
    auto d = std::make_unique<testsupport::DeskPeer>(keyText);
    // The desk port opens just after the database line.
    bool connected = false;
    for (auto end = std::chrono::steady_clock::now() + 5s; !connected && std::chrono::steady_clock::now() < end;)
      if (!(connected = d->connect(3124))) std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(connected);
    if (!user.empty()) EXPECT_EQ(d->login(user, "pw").value_or(""), gbk("loginok|登陆成功")) << user;
    return d;
  }
  static void settle(testsupport::DeskPeer& d) {
    ASSERT_TRUE(d.send(msg::buildHeartbeat("x")));
    ASSERT_EQ(d.nextWith("youhere|").value_or(""), "youhere|");
  }
  bool exists(const std::string& name) const { return fs::exists(www() / name); }

  testsupport::TempDir dir;
  reliability::PrivateMariadb server;
  std::unique_ptr<testsupport::TestDatabase> db;
  std::string keyText = gbk("店里自己的密钥 7f3a");
  testsupport::ChildProcess hub;
};

TEST_F(ExposedHub, ListsAreNotThereForTheTaking) {
  // Left by an earlier run: a list nobody fetched, 11 minutes old, one just
  // written, and files of the web site and the backlog, as old.
  const std::string stale = "kefu11324600000-0123456789abcdef0123456789abcdef.txt";
  const std::string fresh = "kefu11324600001-fedcba9876543210fedcba9876543210.txt";
  const auto longAgo = fs::file_time_type::clock::now() - 11min;
  for (const std::string& name : {stale, fresh, std::string(".htaccess"), std::string("index.html"),
                                  std::string(msg::kBacklogName)}) {
    ASSERT_TRUE(platform::writeFileAtomically(www() / name, "x"));
    if (name != fresh) fs::last_write_time(www() / name, longAgo);
  }
  startHub();
  // The sweep at start is done before the desk port opens, not before the
  // database line.
  auto kefu1 = desk("kefu1");
  EXPECT_FALSE(exists(stale));
  for (const std::string& name : {fresh, std::string(".htaccess"), std::string("index.html"),
                                  std::string(msg::kBacklogName)})
    EXPECT_TRUE(exists(name)) << name;

  auto kefu2 = desk("kefu2");
  ASSERT_TRUE(kefu1->send(msg::buildCheckOrders(0, 10, "-1")));
  const std::string name = msg::payloadOf(kefu1->nextWith("orderslist|").value_or(""), msg::kOrdersList);
  // The user, the count, then 128 random bits: the name of the second cannot be tried.
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(name, parts, std::regex("kefu1([0-9]+)-[0-9a-f]{32}\\.txt"))) << name;
  EXPECT_TRUE(exists(name));
  EXPECT_FALSE(exists("kefu1" + parts[1].str() + ".txt"));

  // Another desk deletes nothing that is not its own; the owner deletes its list.
  for (const std::string& other : {name, std::string(".htaccess"), std::string("index.html"), fresh})
    ASSERT_TRUE(kefu2->send(msg::buildPlsDel(other)));
  settle(*kefu2);
  for (const std::string& other : {name, std::string(".htaccess"), std::string("index.html"), fresh})
    EXPECT_TRUE(exists(other)) << other;
  ASSERT_TRUE(kefu1->send(msg::buildPlsDel(name)));
  settle(*kefu1);
  EXPECT_FALSE(exists(name));

  // A desk that lists and never fetches keeps 20 files at most.
  // (Five at a time: a desk has at most eight requests waiting.)
  for (int i = 0; i < 30; i += 5) {
    for (int k = 0; k < 5; ++k) ASSERT_TRUE(kefu2->send(msg::buildCheckOrders(0, 10, "-1")));
    for (int k = 0; k < 5; ++k) ASSERT_TRUE(kefu2->nextWith("orderslist|"));
  }
  std::size_t lists = 0;
  for (const auto& e : fs::directory_iterator(www())) lists += e.path().filename().string().starts_with("kefu2");
  EXPECT_EQ(lists, 20u);
}

TEST_F(ExposedHub, GuessedPasswordsAreAnsweredEverLaterWhileColleaguesLogIn) {
  startHub();
  auto guesser = desk("");
  for (int i = 0; i < 5; ++i) ASSERT_EQ(guesser->login("kefu1", "guess").value_or(""), gbk("msg|密码错误")) << i;
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_TRUE(guesser->send(msg::buildLogin("kefu1", "guess")));
  // A colleague at the same address logs in meanwhile, and is answered first.
  auto colleague = desk("kefu2");
  const auto colleagueIn = std::chrono::steady_clock::now();
  auto answer = guesser->nextArrival(10s);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->text, gbk("msg|密码错误"));
  EXPECT_GE(answer->at - sent, 1s);
  EXPECT_LT(colleagueIn, answer->at);
  // The log names who was refused, from where, and when the answer went.
  const auto line = hub.waitForText("kefu1  密码错误 (127.0.0.1), 1秒后答复");
  EXPECT_TRUE(line) << hub.output();
  EXPECT_NE(hub.output().find("kefu1  密码错误 (127.0.0.1)\n"), std::string::npos) << hub.output();
}

}  // namespace
