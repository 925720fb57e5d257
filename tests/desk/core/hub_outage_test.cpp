// Two desks through an outage of the real hub: `orderhub --headless` is
// stopped while both are logged in and started again. The desks (real
// windows under the offscreen platform, their own message boxes) show
// "服务器不在线", log in again by themselves on 时钟1's real 10-s ticks,
// close the box, show the hub's roster as it is now and get the next new
// order. Runs in a network namespace of its own, so the hub has its fixed
// ports 3123 and 3124, with a MariaDB server and an HTTP server of its own.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QTest>
#include <chrono>
#include <filesystem>

#include "desk/core/desk_app.h"
#include "desk/core/desk_main_window.h"
#include "desk/core/gbk.h"
#include "desk/core/message_boxes.h"
#include "tests/support/desk_driver.h"
#include "tests/support/http_root.h"
#include "platform/files.h"
#include "protocol/messages.h"
#include "tests/support/recording_fakes.h"
#include "tests/support/hub_harness.h"
#include "tests/support/loopback.h"
#include "tests/support/network_namespace.h"
#include "tests/support/orderhub_process.h"
#include "tests/support/private_mariadb.h"
#include "tests/support/child_process.h"
#include "tests/support/desk_peer.h"
#include "tests/support/temp_dir.h"

namespace desk {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testsupport::gbk;

// Entered in main(), before any thread exists.
bool inPrivateNetwork = false;
std::string noPrivateNetwork;

struct Agent {
  test::RecordingSound sound;
  std::unique_ptr<DeskApp> app;
  explicit Agent(const test::HttpRoot& http) {
    app = std::make_unique<DeskApp>(
        DeskConfig::fromValues("127.0.0.1", http.address(), http.road(), hubtest::keyText()),
        DeskAppOptions{3124, "/snd", nullptr, nullptr, &sound});
  }
  DeskMainWindow& main() { return app->mainWindow(); }
  int offlineBoxes() {
    int open = 0;
    for (QMessageBox* box : main().findChildren<QMessageBox*>())
      if (box->isVisible() && box->text() == kServerOfflineText) ++open;
    return open;
  }
  QString onlineState() { return test::childOf<QLabel>(main(), "标签_在线状态")->text(); }
  QStringList roster() {
    auto* list = test::childOf<QListWidget>(main(), "列表框1");
    QStringList names;
    for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
    names.sort();
    return names;
  }
  bool hasOrder(const QString& sn) {
    const OrderListModel& model = main().orderModel();
    for (int row = 0; row < model.rowCount(); ++row)
      if (model.text(row, 1) == sn) return true;
    return false;
  }
  std::string state() {
    return "state " + onlineState().toStdString() + ", boxes " + std::to_string(offlineBoxes()) + ", roster " +
           roster().join(",").toStdString();
  }
};

TEST(HubOutage, BothDesksLogInAgainByThemselvesWithTheHubsRoster) {
  if (!inPrivateNetwork) GTEST_SKIP() << "no network namespace: " << noPrivateNetwork;
  reliability::PrivateMariadb server;
  ASSERT_TRUE(server.start()) << server.error();
  auto db = testsupport::TestDatabase::create(server.server());
  ASSERT_TRUE(db);
  db->addAdmin("agent1", "pw1");
  db->addAdmin(gbk("小王"), "pw2");
  db->addAdmin("agent3", "pw3");
  reliability::OrderhubProcess hub(OD_ORDERHUB_BINARY, server.server(), db->name(), hubtest::keyText());
  test::HttpRoot http(hub.www());
  ASSERT_TRUE(http.ready());
  ASSERT_TRUE(hub.startAndWaitReady());

  Agent a(http), b(http);
  ASSERT_TRUE(test::startAs(*a.app, "agent1", "pw1"));
  ASSERT_TRUE(test::startAs(*b.app, "小王", "pw2"));
  // A third agent, who goes home during the outage.
  {
    testsupport::DeskPeer third(hubtest::keyText());
    ASSERT_TRUE(third.connect(3124));
    ASSERT_EQ(third.login("agent3", "pw3").value_or(""), gbk("loginok|登陆成功"));
    ASSERT_TRUE(third.send(proto::msg::buildRecordOnlineRequest()));
    const QStringList three{"agent1", "agent3", "小王"};
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.roster() == three && b.roster() == three; }, 5000))
        << a.state() << " / " << b.state();
    ASSERT_EQ(hub.stop(), 0);
  }

  // The first tick, 10 s after the link went, finds no hub.
  ASSERT_TRUE(QTest::qWaitFor([&] { return a.offlineBoxes() == 1 && b.offlineBoxes() == 1; }, 15000))
      << a.state() << " / " << b.state();
  EXPECT_EQ(a.onlineState(), "离线");
  const auto restarted = std::chrono::steady_clock::now();
  ASSERT_TRUE(hub.start());
  // Two ticks at most, and nobody clicks.
  const QStringList two{"agent1", "小王"};
  auto back = [&](Agent& d) { return d.onlineState() == "在线" && d.offlineBoxes() == 0 && d.roster() == two; };
  const bool bothBack = QTest::qWaitFor([&] { return back(a) && back(b); }, 20000);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - restarted);
  ASSERT_TRUE(bothBack) << a.state() << " / " << b.state();
  std::cout << "both desks back " << took.count() << " ms after the hub started again\n";
  EXPECT_FALSE(a.app->session().reconnectTimer().isActive());
  EXPECT_FALSE(b.app->session().reconnectTimer().isActive());

  // The shop's next order reaches both.
  db->insert("ecs_order_info", {{"order_id", "1"}, {"order_sn", "2012010301"}, {"add_time", "1325570000"}});
  EXPECT_EQ(reliability::sendNotice(3123, "2012010301", 10s), proto::msg::kNoticeOk);
  EXPECT_TRUE(QTest::qWaitFor([&] { return a.hasOrder("2012010301") && b.hasOrder("2012010301"); }, 5000));
  EXPECT_EQ(hub.stop(), 0);
}

}  // namespace
}  // namespace desk

int main(int argc, char** argv) {
  desk::inPrivateNetwork = reliability::enterPrivateNetwork(&desk::noPrivateNetwork);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
