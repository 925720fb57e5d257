// The detail window in the whole desk: a live new order from a hub peer on
// a real link (encrypted requests), the row opened from the main list, the
// goods file over real HTTP, an order action, and a goods reply that comes
// after the window has closed.
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include "desk/core/desk_app.h"
#include "desk/core/desk_main_window.h"
#include "desk/core/gbk.h"
#include "desk/orders/order_detail_launcher.h"
#include "tests/support/desk_driver.h"
#include "tests/support/detail_test_support.h"
#include "protocol/messages.h"
#include "protocol/payload_cipher.h"
#include "tests/support/scripted_hub.h"

using namespace desk;

class DetailEndToEndTest : public QObject {
  Q_OBJECT

 private slots:
  void detailOverTheRealLink() {
    test::ScriptedHub hub;
    test::HttpRoot http;
    if (!http.ready()) QSKIP("no web server for the exchange directory");
    test::RecordingBoxes boxes;
    test::RecordingSound sound;
    OrderDetailLauncher detail(OrderDetailSetup{OD_SHIPPED_COURIER_LIST, {}, DetailActions{}});
    DeskApp app(DeskConfig::fromValues("127.0.0.1", http.address(), http.road(), test::kTestKeyText),
                DeskAppOptions{hub.port(), "/snd", &detail, &boxes, &sound});
    detail.attach(OrderDetailServices{app.orders(), app.channel(), boxes, &app.mainWindow(),
                                      [&app](const QString& text) { app.mainWindow().showStatus(text); }});

    hub.setLoginReply(proto::msg::buildLoginOk());
    QVERIFY(test::startAs(app, "agent", "secret"));
    QVERIFY(!hub.waitFor("plsdel|neworders.txt").empty());
    hub.send(proto::msg::buildNewOrder(test::sampleOrder().toRow()));
    QTRY_COMPARE(app.mainWindow().orderModel().rowCount(), 1);
    app.mainWindow().orderView()->selectRow(0);

    const proto::PayloadCipher cipher(test::kTestKeyText);
    http.put("agent1.txt", proto::encodeExchangeFile({toGbk(QStringLiteral("A01|真丝围巾|99|88.5|2"))}, cipher));

    std::string goodsRequest, goodsDeleted, confirmRequest;
    std::size_t goodsShown = 0;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
      OrderDetailWindow* window = detail.openWindow();
      if (!window || !window->isVisible()) return;
      poll.stop();
      goodsRequest = hub.waitFor("orderinfo|");
      hub.send(proto::msg::buildOrderInfoReply("agent1.txt"));
      goodsDeleted = hub.waitFor("plsdel|agent1.txt");
      goodsShown = window->detail().goods().size();
      window->findChild<QPushButton*>(QStringLiteral("按钮_确认订单"))->click();
      confirmRequest = hub.waitFor("qrorder|");
      window->findChild<QPushButton*>(QStringLiteral("按钮_退出"))->click();
    });
    poll.start();
    app.mainWindow().openSelectedOrder();

    const auto request = proto::msg::checkRequest(goodsRequest, proto::msg::kOrderInfoPieces);
    QVERIFY2(request.has_value(), goodsRequest.c_str());
    QCOMPARE((*request)[1], std::string("4711"));
    QVERIFY(!goodsDeleted.empty());
    QCOMPARE(goodsShown, std::size_t{1});
    QVERIFY(proto::msg::checkRequest(confirmRequest, proto::msg::kConfirmPieces).has_value());
    QCOMPARE(app.mainWindow().orderModel().text(0, 11), QStringLiteral("已分单"));  // 订单状态
    QVERIFY(!boxes.texts.contains(QStringLiteral("确认成功")));  // said, not boxed
    QVERIFY2(app.mainWindow().statusText().endsWith(QStringLiteral(" 确认成功")), qPrintable(app.mainWindow().statusText()));

    // Closed: the desk still fetches the file and has it deleted.
    http.put("late.txt", proto::encodeExchangeFile({"X|y|1|2|3"}, cipher));
    hub.send(proto::msg::buildOrderInfoReply("late.txt"));
    QVERIFY(!hub.waitFor("plsdel|late.txt").empty());
  }
};

QTEST_MAIN(DetailEndToEndTest)
#include "detail_end_to_end_test.moc"
