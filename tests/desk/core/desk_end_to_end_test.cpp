// Two desks against the real hub, the test MariaDB with the ECSHOP fixture
// and a real HTTP server publishing the hub's exchange directory: log in,
// query, a new order from the shop, chat between the desks.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include "desk/core/desk_app.h"
#include "desk/core/desk_main_window.h"
#include "desk/core/desk_window_actions.h"
#include "desk/core/gbk.h"
#include "desk/core/popups.h"
#include "protocol/time_encoding.h"
#include "tests/support/desk_driver.h"
#include "tests/support/http_root.h"
#include "tests/support/hub_harness.h"
#include "protocol/tls_stream.h"
#include "tests/support/recording_fakes.h"
#include "tests/support/shop_orders.h"

namespace desk {
namespace {

using testsupport::gbk;

using test::insertOrder;
using test::todayAt;

struct Agent {
  test::RecordingBoxes boxes;
  test::RecordingSound sound;
  std::unique_ptr<DeskApp> app;
  // `layers`: over the hub's TLS port.
  Agent(const test::HttpRoot& http, int hubPort, proto::detail::StreamLayerMaker layers = {}) {
    DeskAppOptions options{hubPort, "/snd", nullptr, &boxes, &sound};
    options.hubLayers = std::move(layers);
    app = std::make_unique<DeskApp>(
        DeskConfig::fromValues("127.0.0.1", http.address(), http.road(), hubtest::keyText()), options);
  }
  DeskMainWindow& main() { return app->mainWindow(); }
  int rows() { return main().orderModel().rowCount(); }
  QString history() { return test::childOf<QTextEdit>(main(), "超级编辑框_聊天记录")->toPlainText(); }
  int rosterRows() { return test::childOf<QListWidget>(main(), "列表框1")->count(); }
};

TEST(DeskEndToEnd, LoginQueryNewOrderAndChatBetweenTwoDesks) {
  OD_REQUIRE_MYSQL();
  hubtest::HubHarness hub;
  ASSERT_TRUE(hub.db().sql().ok());
  hub.db().addAdmin("agent1", "pw1");
  hub.db().addAdmin(gbk("小王"), "pw2");
  insertOrder(hub.db(), 1, "2012010301", todayAt(10));
  // The hub's exchange directory is the web directory the desks read.
  test::HttpRoot http(hub.road());
  ASSERT_TRUE(http.ready());

  Agent a(http, hub.service().deskPort());
  Agent b(http, hub.service().deskPort());
  // A wrong password first: the hub's refusal is shown, the retry succeeds.
  ASSERT_TRUE(test::startAs(*a.app, "agent1", "bad", [&] {
    QTest::mouseClick(test::childOf<QPushButton>(a.app->loginWindow(), "按钮_确定"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !a.boxes.texts.isEmpty(); }, 5000));
    test::childOf<QLineEdit>(a.app->loginWindow(), "编辑框_密码")->setText("pw1");
  }));
  EXPECT_EQ(a.boxes.texts, QStringList{"密码错误"});
  ASSERT_TRUE(test::startAs(*b.app, "小王", "pw2"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return a.rosterRows() == 2 && b.rosterRows() == 2; }, 5000));

  // Today's orders, all states.
  QTest::mouseClick(test::childOf<QPushButton>(a.main(), "按钮_查询"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return a.rows() == 1; }, 5000));
  const OrderListModel& list = a.main().orderModel();
  EXPECT_EQ(list.text(0, 1), "2012010301");
  EXPECT_EQ(list.text(0, 3), "李四");
  EXPECT_EQ(list.text(0, 7), "100.00");
  EXPECT_EQ(list.text(0, 11), "未确认");
  EXPECT_EQ(list.text(0, 17), "1");
  EXPECT_FALSE(list.text(0, 13).isEmpty());  // the province's name from ecs_region
  // The desk asked for the file's deletion.
  ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::is_empty(hub.road()); }, 5000));

  // The shop announces a new order: both desks ring and add it.
  insertOrder(hub.db(), 2, "2012010302", todayAt(11));
  EXPECT_EQ(hub.notice("neworder|2012010302"), "ok");
  ASSERT_TRUE(QTest::qWaitFor([&] { return a.rows() == 2 && b.rows() == 1; }, 5000));
  EXPECT_EQ(a.main().orderModel().text(1, 1), "2012010302");
  ASSERT_TRUE(b.app->actions().newOrderPopup());
  EXPECT_EQ(b.app->actions().newOrderPopup()->cell(0, 1), "2012010302");
  EXPECT_TRUE(b.sound.playedNames().contains("dingdong.wav"));

  // Chat: the hub relays to both; each sees the other's line in red.
  auto* input = test::childOf<QLineEdit>(a.main(), "编辑框1");
  input->setText("你好");
  QTest::keyClick(input, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return a.history().contains("你好") && b.history().contains("你好"); }, 5000));
  EXPECT_TRUE(b.history().contains("agent1：你好"));
  EXPECT_TRUE(b.sound.playedNames().contains("msg.wav"));
  EXPECT_FALSE(a.sound.playedNames().contains("msg.wav"));  // own line: blue, silent
}

proto::detail::StreamLayerMaker pinnedTo(const std::string& fingerprint) {
  std::string error;
  auto layers = proto::tls::clientLayers("127.0.0.1", fingerprint, &error);
  EXPECT_TRUE(layers) << error;
  return layers.value_or(proto::detail::StreamLayerMaker());
}

// An agent at home over TLS and one in the office on the original port.
TEST(DeskEndToEnd, ATlsDeskAndAPlainDeskLogInQueryGetTheNewOrderAndChat) {
  OD_REQUIRE_MYSQL();
  hubtest::HubHarness hub(/*startHub=*/false);
  hub.enableTls();
  hub.start(hub.params());
  hub.db().addAdmin("home", "pw1");
  hub.db().addAdmin("office", "pw2");
  insertOrder(hub.db(), 1, "2012010301", todayAt(10));
  test::HttpRoot http(hub.road());
  ASSERT_TRUE(http.ready());

  Agent home(http, hub.service().tlsPort(), pinnedTo(hub.tlsFingerprint()));
  Agent office(http, hub.service().deskPort());
  ASSERT_TRUE(test::startAs(*home.app, "home", "pw1"));
  ASSERT_TRUE(test::startAs(*office.app, "office", "pw2"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return home.rosterRows() == 2 && office.rosterRows() == 2; }, 5000));

  QTest::mouseClick(test::childOf<QPushButton>(home.main(), "按钮_查询"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return home.rows() == 1; }, 5000));
  EXPECT_EQ(home.main().orderModel().text(0, 1), "2012010301");

  insertOrder(hub.db(), 2, "2012010302", todayAt(11));
  EXPECT_EQ(hub.notice("neworder|2012010302"), "ok");
  ASSERT_TRUE(QTest::qWaitFor([&] { return home.rows() == 2 && office.rows() == 1; }, 5000));
  ASSERT_TRUE(home.app->actions().newOrderPopup());
  EXPECT_EQ(home.app->actions().newOrderPopup()->cell(0, 1), "2012010302");

  auto* input = test::childOf<QLineEdit>(home.main(), "编辑框1");
  input->setText("在家");
  QTest::keyClick(input, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return office.history().contains("home：在家"); }, 5000));
  EXPECT_TRUE(home.boxes.texts.isEmpty()) << home.boxes.texts.join("; ").toStdString();
}

TEST(DeskEndToEnd, AHubWithAnotherCertificateIsRefusedAndNeverHearsTheLogin) {
  OD_REQUIRE_MYSQL();
  hubtest::HubHarness hub(/*startHub=*/false);
  hub.enableTls();
  hub.start(hub.params());
  hub.db().addAdmin("home", "pw1");
  test::HttpRoot http(hub.road());
  hub.log().clear();
  Agent home(http, hub.service().tlsPort(), pinnedTo(proto::tls::normalizedFingerprint(std::string(64, '7'))));
  EXPECT_FALSE(test::startAs(*home.app, "home", "pw1"));
  EXPECT_EQ(home.boxes.texts, QStringList{"服务端证书与设置不符，未连接"});
  EXPECT_TRUE(hub.logTexts().empty());

  // A TLS desk facing a hub without the TLS port (an original hub) says so.
  Agent old(http, hub.service().deskPort() == 1 ? 2 : 1, pinnedTo(hub.tlsFingerprint()));
  EXPECT_FALSE(test::startAs(*old.app, "home", "pw1"));
  ASSERT_EQ(old.boxes.texts.size(), 1);
  EXPECT_TRUE(old.boxes.texts[0].startsWith("服务端未启动，或服务端没有 TLS 端口")) << old.boxes.texts[0].toStdString();
}

}  // namespace
}  // namespace desk
