// Two desks in step, against the real hub, the test MariaDB and a real HTTP
// server: what agent A does in the detail window of an order, agent B sees
// at once in the list row and in the detail window B has open on the same
// order, and the shop's history gets one row for each action. How soon is
// bench_orders_in_step's figure (200 desks), not a timing here.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "desk/core/desk_app.h"
#include "desk/core/desk_main_window.h"
#include "desk/orders/order_detail_launcher.h"
#include "tests/support/desk_driver.h"
#include "tests/support/http_root.h"
#include "protocol/time_encoding.h"
#include "tests/support/recording_fakes.h"
#include "tests/support/hub_harness.h"

namespace desk {
namespace {

using testsupport::gbk;

struct Agent {
  test::RecordingBoxes boxes;
  test::RecordingSound sound;
  OrderDetailLauncher detail{OrderDetailSetup{OD_SHIPPED_COURIER_LIST, {}, DetailActions{}}};
  std::unique_ptr<DeskApp> app;
  Agent(const test::HttpRoot& http, int hubPort) {
    app = std::make_unique<DeskApp>(
        DeskConfig::fromValues("127.0.0.1", http.address(), http.road(), hubtest::keyText()),
        DeskAppOptions{hubPort, "/snd", &detail, &boxes, &sound});
    detail.attach(OrderDetailServices{app->orders(), app->channel(), boxes, &app->mainWindow()});
  }
  QString cell(int column) { return app->mainWindow().orderModel().text(0, column); }
  OrderDetailWindow& window() { return *detail.openWindow(); }
  QString label(const char* name) { return window().labelText(name); }
  QPushButton* button(const char* name) { return test::childOf<QPushButton>(window(), name); }
};

// List columns and the history row's columns.
constexpr int kPayWord = 10, kOrderWord = 11, kShippingWord = 12, kCourier = 18, kNumber = 19;

std::vector<std::string> historyOf(hubtest::HubHarness& hub) {
  std::vector<std::string> out;
  for (const auto& r : hub.db().sql().rows("SELECT CONCAT_WS(',', action_user, order_status, shipping_status, "
                                           "pay_status, action_place, action_note, log_time) FROM ecs_order_action "
                                           "WHERE order_id = 1 ORDER BY action_id"))
    out.push_back(r[0].value_or("<null>"));
  return out;
}

// Opens the detail window of the list's first order, runs `whileOpen` in it
// and closes it again; the window is modal, so this returns when it has closed.
void withDetailOpen(Agent& agent, std::function<void()> whileOpen) {
  QTimer::singleShot(0, [&agent, whileOpen] {
    whileOpen();
    agent.window().accept();
  });
  agent.detail.openDetail(agent.app->orders().keyAt(0));
}

// Logs the agent in and presses "查询": the shop's one order is listed.
void logInAndList(Agent& agent, const char* user) {
  ASSERT_TRUE(test::startAs(*agent.app, user, "pw"));
  QTest::mouseClick(test::childOf<QPushButton>(agent.app->mainWindow(), "按钮_查询"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return agent.app->mainWindow().orderModel().rowCount() == 1; }, 5000));
}

TEST(OrdersInStep, WhatOneDeskDoesTheOtherSeesInItsListAndOpenDetailWindow) {
  OD_REQUIRE_MYSQL();
  hubtest::HubHarness hub;
  hub.db().addAdmin("kefu1", "pw");
  hub.db().addAdmin("kefu2", "pw");
  const proto::LocalDateTime now = proto::localNow();
  hub.db().insert("ecs_order_info",
                  {{"order_id", "1"}, {"order_sn", "2012010301"}, {"consignee", gbk("李四")},
                   {"shipping_name", gbk("顺丰")}, {"pay_name", gbk("货到付款")}, {"goods_amount", "128.00"},
                   {"shipping_fee", "10.00"},
                   {"add_time", std::to_string(proto::countFromTime({now.year, now.month, now.day, 10, 0, 0}))}});
  test::HttpRoot http(hub.road());
  ASSERT_TRUE(http.ready());
  Agent a(http, hub.service().deskPort());
  Agent b(http, hub.service().deskPort());
  ASSERT_NO_FATAL_FAILURE(logInAndList(a, "kefu1"));
  ASSERT_NO_FATAL_FAILURE(logInAndList(b, "kefu2"));

  struct Step {
    const char* what;
    std::function<void()> act;  // in A's window
    QString orderWord, payWord, shippingWord, courier, number;
    QString line;  // B's window
    bool confirmShown, receiptShown;
    QString shipCaption;
    std::string history;  // user to note, the time added
  };
  auto ship = [&a](const QString& courier, const QString& number) {
    return [&a, courier, number] {
      // After its own first shipment the window waits for the hub's word
      // that the shop has it, then offers "修改".
      ASSERT_TRUE(QTest::qWaitFor([&] { return a.button("按钮_发货")->isEnabled(); }, 5000));
      auto* box = test::childOf<QComboBox>(a.window(), "组合框_快递公司");
      box->setCurrentIndex(box->findText(courier));
      test::childOf<QLineEdit>(a.window(), "编辑框_快递单号")->setText(number);
      a.button("按钮_发货")->click();
    };
  };
  const Step steps[] = {
      {"confirm", [&a] { a.button("按钮_确认订单")->click(); }, "已分单", "未付款", "未发货", "", "", "kefu1 已确认",
       false, false, "发货", "kefu1,5,0,0,0," + gbk("订单台确认")},
      {"ship", ship("EMS快递", "EA123456789CN"), "已分单", "未付款", "已发货", "EMS快递", "EA123456789CN",
       "kefu1 已发货 EMS快递 EA123456789CN", false, true, "修改",
       "kefu1,5,1,0,0," + gbk("订单台发货 EMS快递 EA123456789CN")},
      {"ship again with 修改", ship("顺丰速运", "SF1234567890"), "已分单", "未付款", "已发货", "顺丰速运",
       "SF1234567890", "kefu1 已发货 顺丰速运 SF1234567890", false, true, "修改",
       "kefu1,5,1,0,0," + gbk("订单台发货 顺丰速运 SF1234567890")},
      {"receipt",
       [&a] {
         ASSERT_TRUE(QTest::qWaitFor([&] { return a.button("按钮_确认收货")->isVisible(); }, 5000));
         a.button("按钮_确认收货")->click();
       },
       "已分单", "已付款", "已签收", "顺丰速运", "SF1234567890", "kefu1 已签收", false, false, "发货",
       "kefu1,5,2,2,0," + gbk("订单台签收 138")},
  };

  std::vector<std::string> history;
  bool ran = false;
  withDetailOpen(b, [&] {
    withDetailOpen(a, [&] {
      for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(s.what);
        const std::int64_t at = 1325550000 + 60 * static_cast<std::int64_t>(i);
        hub.clock().set(at);
        s.act();
        const bool seen = QTest::qWaitFor(
            [&] { return b.cell(kShippingWord) == s.shippingWord && b.label("标签_操作") == s.line; }, 5000);
        ASSERT_TRUE(seen) << b.cell(kShippingWord).toStdString() << " / " << b.label("标签_操作").toStdString();
        EXPECT_EQ(b.cell(kOrderWord), s.orderWord);
        EXPECT_EQ(b.cell(kPayWord), s.payWord);
        EXPECT_EQ(b.cell(kCourier), s.courier);
        EXPECT_EQ(b.cell(kNumber), s.number);
        EXPECT_EQ(b.label("标签_订单状态"), s.orderWord + "-" + s.payWord + "-" + s.shippingWord);
        EXPECT_EQ(b.button("按钮_确认订单")->isVisible(), s.confirmShown);
        EXPECT_EQ(b.button("按钮_确认收货")->isVisible(), s.receiptShown);
        EXPECT_EQ(b.button("按钮_发货")->text(), s.shipCaption);
        if (!s.courier.isEmpty()) {
          EXPECT_EQ(test::childOf<QComboBox>(b.window(), "组合框_快递公司")->currentText(), s.courier);
          EXPECT_EQ(test::childOf<QLineEdit>(b.window(), "编辑框_快递单号")->text(), s.number);
        }
        history.push_back(s.history + "," + std::to_string(at));
        EXPECT_EQ(historyOf(hub), history);
      }
      ran = true;
    });
  });
  EXPECT_TRUE(ran);
  EXPECT_EQ(hub.db().sql().scalar("SELECT order_amount FROM ecs_order_info WHERE order_id = 1"), "138.00");
}

// What the web shop writes reaches both desks: a buyer's cancel (the list
// row, and the open detail window says who did what and offers nothing),
// and an order whose notice never came (a new order at both).
TEST(OrdersInStep, WhatTheWebShopWritesReachesBothDesks) {
  OD_REQUIRE_MYSQL();
  hubtest::HubHarness hub(false);
  hub.setWatchShop(true);
  hub.db().addAdmin("kefu1", "pw");
  hub.db().addAdmin("kefu2", "pw");
  const proto::LocalDateTime now = proto::localNow();
  auto addOrder = [&](const char* id) {
    hub.db().insert("ecs_order_info",
                    {{"order_id", id}, {"order_sn", std::string("201201030") + id}, {"order_status", "1"},
                     {"consignee", gbk("李四")}, {"goods_amount", "128.00"},
                     {"add_time", std::to_string(proto::countFromTime({now.year, now.month, now.day, 10, 0, 0}))}});
  };
  addOrder("1");  // before the hub: listed, not news
  hub.start(hub.params());
  test::HttpRoot http(hub.road());
  ASSERT_TRUE(http.ready());
  Agent a(http, hub.service().deskPort());
  Agent b(http, hub.service().deskPort());
  ASSERT_NO_FATAL_FAILURE(logInAndList(a, "kefu1"));
  ASSERT_NO_FATAL_FAILURE(logInAndList(b, "kefu2"));
  bool ran = false;
  withDetailOpen(b, [&] {
    auto& sql = hub.db().sql();
    ASSERT_TRUE(sql.exec("UPDATE ecs_order_info SET order_status = 2 WHERE order_id = 1"));
    ASSERT_TRUE(sql.exec("INSERT INTO ecs_order_action (order_id, action_user, order_status, shipping_status, "
                         "pay_status, action_place, action_note, log_time) VALUES (1, " + sql.quote(gbk("买家")) +
                         ", 2, 0, 0, 0, '', 1325550000)"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.label("标签_操作") == QStringLiteral("买家 已取消"); }, 5000))
        << b.label("标签_操作").toStdString();
    EXPECT_FALSE(b.button("按钮_确认订单")->isVisible());
    EXPECT_FALSE(b.button("按钮_发货")->isEnabled());
    ran = true;
  });
  EXPECT_TRUE(ran);
  for (Agent* agent : {&a, &b})
    EXPECT_TRUE(QTest::qWaitFor([&] { return agent->cell(kOrderWord) == QStringLiteral("已取消"); },
                                5000));
  addOrder("2");  // the hook failed: seen two seconds later, without its notice
  for (Agent* agent : {&a, &b})
    EXPECT_TRUE(QTest::qWaitFor([&] { return agent->app->orders().size() == 2; }, 10000));
}

}  // namespace
}  // namespace desk
