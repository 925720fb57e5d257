// "电子面单" as a clerk uses it on a morning's orders: the numbers asked of
// the waybill stand-in, the orders it cannot do listed with the reason, one
// print job whose barcodes read back as the numbers, and each printed order
// shipped with its courier and number.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include "desk/core/desk_app.h"
#include "desk/core/desk_main_window.h"
#include "desk/core/gbk.h"
#include "desk/orders/order_detail_launcher.h"
#include "tests/support/desk_driver.h"
#include "tests/support/scripted_hub.h"
#include "desk/orderlist/order_list_model.h"
#include "desk/orders/electronic_waybill_launcher.h"
#include "desk/orders/electronic_waybill_window.h"
#include "desk/waybills/barcode.h"
#include "desk/waybills/kuaidi100_label.h"
#include "label_barcodes.h"
#include "pdf_capture.h"
#include "protocol/messages.h"
#include "tests/support/detail_test_support.h"
#include "tests/support/recording_fakes.h"
#include "tests/support/waybill_standin.h"

using namespace desk;
using F = proto::OrderField;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

proto::OrderSummary orderOf(const char* sn, const char* shipping, const char* orderStatus, const char* shippingStatus,
                            const char* courier = "", const char* number = "") {
  proto::OrderSummary o = test::sampleOrder();
  o[F::OrderSn] = sn;
  o[F::OrderId] = std::string(sn).substr(8);
  o[F::ShippingName] = toGbk(u(shipping));
  o[F::OrderStatus] = orderStatus;
  o[F::ShippingStatus] = shippingStatus;
  o[F::InvoiceName] = toGbk(u(courier));
  o[F::InvoiceNo] = number;
  return o;
}

struct Shop {
  OrderStore store;
  std::vector<OrderKey> keys;
  void add(const proto::OrderSummary& o) { keys.push_back(store.append(DeskOrder::fromSummary(o))); }
  DeskOrder at(std::size_t i) const { return *store.find(keys[i]); }
};

QString writeConfig(const QTemporaryDir& dir, const std::string& lines) {
  const QString ini = dir.filePath(QStringLiteral("config.ini"));
  QFile f(ini);
  if (f.open(QIODevice::WriteOnly)) {
    const std::string all = "[SETUP]\r\nKEYTEXT=k\r\nname=" + toGbk(u("张三")) + "\r\nphone2=13800138000\r\naddress1=" +
                            toGbk(u("广州市白云区机场路1号")) + "\r\n" + lines;
    f.write(all.data(), static_cast<qint64>(all.size()));
  }
  return ini;
}

// The stand-in with the shop's 中通 account in a config.ini, and the
// desk's provider and job settings over it.
struct ZhongtongService {
  explicit ZhongtongService(const QStringList& standInArguments = {})
      : standIn(standInArguments),
        config(DeskConfig::forFile(writeConfig(dir, standIn.configLines({"zhongtong"})).toStdU16String())),
        provider(LabelSettings::from(config)) {
    setup.settings = LabelSettings::from(config);
    setup.sender = SenderProfile::from(config);
  }
  test::WaybillStandIn standIn;
  QTemporaryDir dir;
  DeskConfig config;
  Kuaidi100LabelProvider provider;
  LabelJobSetup setup;
};

QString resultOf(const ElectronicWaybillJob& job, std::size_t i) {
  const LabelJobResult& r = job.results()[i];
  return r.problem.isEmpty() ? (r.shipped ? QStringLiteral("shipped") : QStringLiteral("number")) : r.problem;
}

}  // namespace

class ElectronicWaybillTest : public QObject {
  Q_OBJECT
 private slots:
  void aMorningsOrdersNumberedPrintedAndShipped() {
    if (!barcodesBuiltIn()) QSKIP("built without barcodes");
    test::WaybillStandIn standIn({QStringLiteral("--delay-ms"), QStringLiteral("20")});
    QVERIFY(standIn.running());
    QTemporaryDir dir;
    const DeskConfig config =
        DeskConfig::forFile(writeConfig(dir, standIn.configLines({"zhongtong", "yuantong"})).toStdU16String());
    Shop shop;
    shop.add(orderOf("2027010200001", "中通速递", "1", "0"));        // ECSHOP's spelling of 中通快递
    shop.add(orderOf("2027010200002", "圆通速递", "0", "0"));
    shop.add(orderOf("2027010200003", "邮局平邮", "1", "0"));        // no courier of ours
    shop.add(orderOf("2027010200004", "申通快递", "1", "0"));        // no account
    shop.add(orderOf("2027010200005", "中通速递", "2", "0"));        // cancelled
    shop.add(orderOf("2027010200006", "中通速递", "1", "1", "中通快递", "75000000000001"));  // shipped
    test::RecordingChannel channel;
    test::RecordingBoxes boxes;
    const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
    testing::PdfPrintDialogs dialogs(pdf, true);

    QString seen;
    QTimer::singleShot(0, [&] {
      auto* window = qobject_cast<ElectronicWaybillWindow*>(QApplication::activeModalWidget());
      if (!window) return;
      QSignalSpy done(window, &ElectronicWaybillWindow::numbersDone);
      window->findChild<QPushButton*>(u("按钮_取号"))->click();
      if (!done.wait(20000)) return;
      auto* results = window->findChild<QTreeWidget*>(u("超级列表框_结果"));
      QPushButton* print = window->findChild<QPushButton*>(u("按钮_打印发货"));
      if (results->topLevelItemCount() != 6 || !print->isEnabled()) return;
      print->click();
      ElectronicWaybillJob& job = *window->job();
      for (std::size_t i = 0; i < job.results().size(); ++i) seen += resultOf(job, i) + u'\n';
      window->accept();
    });
    PrintedMarks marks(dir.filePath(QStringLiteral("printed.txt")));
    openElectronicWaybills(LabelOpening{shop.store, channel, boxes, shop.keys, {}, false, nullptr, &marks}, config,
                           &dialogs, nullptr, QStringLiteral(OD_SHIPPED_COURIER_LIST));
    const QStringList rows = seen.split(u'\n');
    QCOMPARE(rows.size(), 7);
    QCOMPARE(rows[0], u("shipped"));
    QCOMPARE(rows[1], u("shipped"));
    QVERIFY2(rows[2].contains(u("不是已知的快递公司")), qPrintable(rows[2]));
    QVERIFY2(rows[3].contains(u("申通快递 没有电子面单账号")), qPrintable(rows[3]));
    QCOMPARE(rows[4], u("订单已取消"));
    QVERIFY2(rows[5].contains(u("已发货")), qPrintable(rows[5]));

    // One print job of the two labels; their barcodes are the numbers.
    QCOMPARE(testing::pdfPageCount(pdf), 2);
    const QString first = shop.at(0).text(F::InvoiceNo), second = shop.at(1).text(F::InvoiceNo);
    auto sorted = [](QStringList l) {
      l.sort();
      return l;
    };
    QCOMPARE(testing::barcodesOnPage(pdf, 1), sorted({first, u("2027010200001")}));
    QCOMPARE(testing::barcodesOnPage(pdf, 2), sorted({u("2027010200002"), second}));
    // Shipped at the hub and in the list with the courier and the number.
    QCOMPARE(channel.sent.size(), std::size_t(2));
    QCOMPARE(channel.sent[0], proto::msg::buildShip("00001", toGbk(u("中通快递")), toGbk(first)));
    QCOMPARE(channel.sent[1], proto::msg::buildShip("00002", toGbk(u("圆通速递")), toGbk(second)));
    QCOMPARE(shop.at(0).text(F::InvoiceName), u("中通快递"));
    QCOMPARE(shop.at(0).code(StatusKind::Shipping), kShipped);
    QCOMPARE(standIn.waybillsOf(QStringLiteral("zhongtong"), QStringLiteral("2027010200001")), 1);
    QVERIFY(shop.at(2).text(F::InvoiceNo).isEmpty());

    // The two printed orders are marked, in the list's "打单" column, and
    // still after a restart.
    OrderListModel model(shop.store);
    model.showPrinted(&marks);
    QCOMPARE(model.headerData(OrderListModel::kPrintedColumn, Qt::Horizontal).toString(), u("打单"));
    QCOMPARE(model.text(0, OrderListModel::kPrintedColumn), u("已打"));
    QCOMPARE(model.text(2, OrderListModel::kPrintedColumn), QString());
    const PrintedMarks again(dir.filePath(QStringLiteral("printed.txt")));
    QCOMPARE(again.size(), 2);
    QVERIFY(again.isMarked(u("2027010200002")));
  }

  // The whole desk on a real link: a live new order opened from the list,
  // "电子面单" in its detail window, the label printed, "fhorder|" at the hub
  // with the number, the detail window and the list row showing it.
  void fromTheDetailWindowOverTheRealLink() {
    ZhongtongService service;
    QVERIFY(service.standIn.running());
    test::ScriptedHub hub;
    test::RecordingBoxes boxes;
    test::RecordingSound sound;
    const QString pdf = service.dir.filePath(QStringLiteral("label.pdf"));
    testing::PdfPrintDialogs dialogs(pdf, true);
    PrintedMarks marks;
    DetailActions actions;
    actions.electronicWaybill = [&](const LabelOpening& opening) {
      LabelOpening marked = opening;
      marked.marks = &marks;
      openElectronicWaybills(marked, service.config, &dialogs, nullptr, QStringLiteral(OD_SHIPPED_COURIER_LIST));
    };
    OrderDetailLauncher detail(OrderDetailSetup{OD_SHIPPED_COURIER_LIST, {}, actions});
    DeskApp app(DeskConfig::fromValues("127.0.0.1", "http://127.0.0.1:9", "/x/", test::kTestKeyText),
                DeskAppOptions{hub.port(), "/snd", &detail, &boxes, &sound});
    detail.attach(OrderDetailServices{app.orders(), app.channel(), boxes, &app.mainWindow()});
    hub.setLoginReply(proto::msg::buildLoginOk());
    QVERIFY(test::startAs(app, "agent", "secret"));
    proto::OrderSummary order = orderOf("2027010200031", "中通速递", "1", "0");
    hub.send(proto::msg::buildNewOrder(order.toRow()));
    QTRY_COMPARE(app.mainWindow().orderModel().rowCount(), 1);
    app.mainWindow().orderView()->selectRow(0);

    std::string shipped;
    QString shownAfter;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
      OrderDetailWindow* window = detail.openWindow();
      if (!window || !window->isVisible()) return;
      poll.stop();
      auto* couriers = window->findChild<QComboBox*>(u("组合框_快递公司"));
      couriers->setCurrentIndex(couriers->findText(u("中通快递")));
      QTimer::singleShot(0, [&] {
        auto* labels = qobject_cast<ElectronicWaybillWindow*>(QApplication::activeModalWidget());
        if (!labels) return;
        // The numbers come once the window's own loop runs.
        connect(labels, &ElectronicWaybillWindow::numbersDone, labels, [labels] {
          labels->findChild<QPushButton*>(u("按钮_打印发货"))->click();
          labels->accept();
        });
      });
      window->findChild<QPushButton*>(u("按钮_电子面单"))->click();
      shipped = hub.waitFor("fhorder|");
      shownAfter = window->findChild<QPushButton*>(u("按钮_发货"))->text();
      window->findChild<QPushButton*>(u("按钮_退出"))->click();
    });
    poll.start();
    app.mainWindow().openSelectedOrder();

    const auto message = proto::msg::checkRequest(shipped, proto::msg::kShipPieces);
    QVERIFY2(message.has_value(), shipped.c_str());
    QCOMPARE((*message)[1], std::string("00031"));
    QCOMPARE((*message)[2], toGbk(u("中通快递")));
    const QString number = QString::fromStdString((*message)[3]);
    QVERIFY(number.startsWith(u("75")));
    QCOMPARE(testing::barcodesOnPage(pdf, 1).contains(number), true);
    QCOMPARE(app.orders().at(0).text(F::InvoiceNo), number);
    QCOMPARE(app.orders().at(0).code(StatusKind::Shipping), kShipped);
    QVERIFY(marks.isMarked(u("2027010200031")));
    QVERIFY2(shownAfter == u("修改"), qPrintable(shownAfter));
  }

  // A time-out leaves the order with its reason; asked again, the same
  // waybill comes back and nothing is made twice.
  void aRetryAfterATimeOutMakesNoSecondWaybill() {
    ZhongtongService service;
    QVERIFY(service.standIn.running());
    Shop shop;
    shop.add(orderOf("2027010200011", "中通速递", "1", "0"));
    test::RecordingChannel channel;
    service.provider.setTimeoutMs(1000);
    QVERIFY(service.standIn.fail(QStringLiteral("timeout")));
    ElectronicWaybillJob job(shop.store, channel, service.provider, shop.keys, service.setup);
    QSignalSpy done(&job, &ElectronicWaybillJob::numbersDone);
    job.start();
    QVERIFY(done.wait(10000));
    QVERIFY2(resultOf(job, 0).contains(u("超时")), qPrintable(resultOf(job, 0)));
    job.start();
    QVERIFY(done.wait(10000));
    QCOMPARE(resultOf(job, 0), u("number"));
    QCOMPARE(service.standIn.waybillsOf(QStringLiteral("zhongtong"), QStringLiteral("2027010200011")), 1);
  }

  // "取消" while the numbers come: no more are asked, the answers already
  // on their way are kept, the rest are listed as not asked.
  void cancelStopsTheAsking() {
    ZhongtongService service({QStringLiteral("--delay-ms"), QStringLiteral("100")});
    QVERIFY(service.standIn.running());
    Shop shop;
    for (int n = 0; n < 20; ++n)
      shop.add(orderOf(QStringLiteral("20270102001%1").arg(n, 2, 10, QLatin1Char('0')).toLatin1().constData(), "中通速递",
                       "1", "0"));
    test::RecordingChannel channel;
    ElectronicWaybillJob job(shop.store, channel, service.provider, shop.keys, service.setup);
    QSignalSpy done(&job, &ElectronicWaybillJob::numbersDone);
    connect(&job, &ElectronicWaybillJob::progress, &job, [&job](int answered) {
      if (answered == 1) job.cancel();
    });
    job.start();
    QVERIFY(done.wait(10000));
    QCOMPARE(done.size(), 1);
    const int numbered = job.withNumber();
    QVERIFY2(numbered >= 1 && numbered <= ElectronicWaybillJob::kInFlight, qPrintable(QString::number(numbered)));
    int notAsked = 0;
    for (std::size_t i = 0; i < job.results().size(); ++i) notAsked += resultOf(job, i) == u("已取消，未取号") ? 1 : 0;
    QCOMPARE(notAsked, 20 - ElectronicWaybillJob::kInFlight);
    QCOMPARE(service.standIn.state().value(QStringLiteral("requests")).toInt(), ElectronicWaybillJob::kInFlight);
  }

  // Each failure of the service reaches the clerk's list in words.
  void failuresAreListedPerOrder_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("told");
    QTest::newRow("courier refused") << u("30004") << u("30004");
    QTest::newRow("server error") << u("http500") << u("HTTP 500");
    QTest::newRow("not JSON") << u("nonjson") << u("无法识别");
  }
  void failuresAreListedPerOrder() {
    QFETCH(QString, mode);
    QFETCH(QString, told);
    ZhongtongService service;
    QVERIFY(service.standIn.running());
    Shop shop;
    shop.add(orderOf("2027010200021", "中通速递", "1", "0"));
    shop.add(orderOf("2027010200022", "中通速递", "1", "0"));
    test::RecordingChannel channel;
    ElectronicWaybillJob job(shop.store, channel, service.provider, shop.keys, service.setup);
    QVERIFY(service.standIn.fail(mode, 2));
    QSignalSpy done(&job, &ElectronicWaybillJob::numbersDone);
    job.start();
    QVERIFY(done.wait(10000));
    for (std::size_t i = 0; i < 2; ++i) QVERIFY2(resultOf(job, i).contains(told), qPrintable(resultOf(job, i)));
    QCOMPARE(job.withNumber(), 0);
  }
};

QTEST_MAIN(ElectronicWaybillTest)
#include "electronic_waybill_test.moc"
