// OrderDetailWindow with its real widgets: filling from an order of the
// store, the button states, the order actions, the requests they send and
// what they change in the list, the goods shown, and the launcher's reply
// routing.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include "desk/core/gbk.h"
#include "desk/orders/order_detail_launcher.h"
#include "desk/orderlist/order_list_columns.h"
#include "desk/orders/order_detail_window.h"
#include "tests/support/detail_test_support.h"
#include "protocol/messages.h"
#include "protocol/payload_cipher.h"

using namespace desk;
using namespace desk::test;

namespace {

// Columns of the main list the actions write into.
enum ListColumn : int {
  kRowOrderDate = 0,
  kRowPayStatus = 10,
  kRowOrderStatus = 11,
  kRowShippingStatus = 12,
  kRowCourier = 18,
  kRowTrackingNumber = 19,
};

struct Recorded {
  int waybillPosition = -2;
  WaybillOrder waybill;
  std::optional<DeliveryNote> note;
  QString trackedCourier, trackedNumber;
  DeliveryNoteSaved noteSaved;  // what the note's export gives back
  QString labelCourier;  // "电子面单": the courier it opened with
  int labels = 0;
};

DetailActions recordingActions(Recorded& r) {
  return DetailActions{
      [&r](int position, const WaybillOrder& order, QWidget*) {
        r.waybillPosition = position;
        r.waybill = order;
      },
      [&r](const DeliveryNote& note, QWidget*) {
        r.note = note;
        return r.noteSaved;
      },
      [&r](const QString& courier, const QString& number, QWidget*) {
        r.trackedCourier = courier;
        r.trackedNumber = number;
      },
      [&r](const LabelOpening& opening) {
        r.labelCourier = opening.courier;
        ++r.labels;
      },
  };
}

QString label(const OrderDetailWindow& w, const char* name) { return w.labelText(name); }

template <class T>
T* child(QWidget& w, const char* name) {
  T* found = w.findChild<T*>(QString::fromUtf8(name));
  if (!found) qFatal("no control %s", name);
  return found;
}

}  // namespace

class OrderDetailWindowTest : public QObject {
  Q_OBJECT

  // One window over one row, with recorders around it.
  struct Setup {
    explicit Setup(const proto::OrderSummary& order = sampleOrder(), QString couriers = QString(OD_SHIPPED_COURIER_LIST))
        : fixture(order),
          window(OrderDetailParts{fixture.store, fixture.key, channel, boxes, std::move(couriers),
                                  recordingActions(recorded)}) {}
    OrderStoreFixture fixture;
    RecordingChannel channel;
    RecordingBoxes boxes;
    Recorded recorded;
    OrderDetailWindow window;
    const OrderStoreFixture& row() const { return fixture; }
  };

  // The launcher over one row, attached to recorders unless told otherwise.
  struct LauncherSetup {
    explicit LauncherSetup(const proto::OrderSummary& order = sampleOrder(), bool attached = true)
        : fixture(order), launcher(OrderDetailSetup{OD_SHIPPED_COURIER_LIST, {}, recordingActions(recorded)}) {
      if (attached) attach();
    }
    void attach() {
      launcher.attach(OrderDetailServices{fixture.store, channel, boxes, nullptr,
                                          [this](const QString& text) { announced << text; }});
    }
    void open() { launcher.openDetail(fixture.key); }
    OrderStoreFixture fixture;
    RecordingChannel channel;
    RecordingBoxes boxes;
    Recorded recorded;
    QStringList announced;
    OrderDetailLauncher launcher;
  };

  static proto::OrderSummary orderWith(std::initializer_list<std::pair<proto::OrderField, const char*>> changes) {
    proto::OrderSummary order = sampleOrder();
    for (const auto& [field, value] : changes) order[field] = toGbk(QString::fromUtf8(value));
    return order;
  }

 private slots:
  void fillsFromTheRowAndAsksForTheGoods() {
    Setup s;
    s.window.start();
    QCOMPARE(s.window.windowTitle(), QStringLiteral("订单详情"));
    QCOMPARE(s.window.size(), QSize(776, 624));  // the history below the actions
    QCOMPARE(label(s.window, "标签_id"), QStringLiteral("4711"));
    QCOMPARE(label(s.window, "标签_订单编号"), QStringLiteral("2026122100001"));
    QCOMPARE(label(s.window, "标签_下单时间"), s.row().text(kRowOrderDate));
    QCOMPARE(label(s.window, "标签_订单状态"), QStringLiteral("未确认-未付款-未发货"));
    QCOMPARE(label(s.window, "标签_支付方式"), QStringLiteral("货到付款"));
    QCOMPARE(label(s.window, "标签_会员名"), QStringLiteral("小王"));
    QCOMPARE(label(s.window, "标签_收件人"), QStringLiteral("王小明"));
    QCOMPARE(label(s.window, "标签_电话号码"), QStringLiteral("021-55501234"));
    QCOMPARE(label(s.window, "标签_手机号码"), QStringLiteral("13800138000"));
    QCOMPARE(label(s.window, "标签_省份"), QStringLiteral("上海"));
    QCOMPARE(label(s.window, "标签_收货地址"), QStringLiteral("上海市浦东新区世纪大道100号"));
    QCOMPARE(label(s.window, "标签_邮编"), QStringLiteral("200120"));
    QCOMPARE(label(s.window, "标签_商品金额"), QStringLiteral("100.00"));
    QCOMPARE(label(s.window, "标签_快递费用"), QStringLiteral("10.00"));
    QCOMPARE(label(s.window, "标签_支付费用"), QStringLiteral("0.00"));
    QCOMPARE(label(s.window, "标签_总金额"), QStringLiteral("110.00"));
    QCOMPARE(label(s.window, "标签_红包"), QStringLiteral("20.00"));
    QCOMPARE(label(s.window, "标签_积分抵扣"), QStringLiteral("5.00"));
    // Bonus and points both come off: 110 - 20 - 5.
    QCOMPARE(label(s.window, "标签_实收"), QStringLiteral("85.00"));
    // Tips repeat the order's own texts, not the computed ones.
    QCOMPARE(child<QLabel>(s.window, "标签_收件人")->toolTip(), QStringLiteral("王小明"));
    QVERIFY(child<QLabel>(s.window, "标签_实收")->toolTip().isEmpty());
    QCOMPARE(s.window.selectedCourier(), QStringLiteral("顺丰速运"));
    QCOMPARE(child<QComboBox>(s.window, "组合框_快递公司")->currentIndex(), 3);
    QCOMPARE(s.window.trackingNumber(), QStringLiteral("SF1234567890"));
    QVERIFY(s.window.detail().goods().empty());

    QCOMPARE(s.channel.sent.size(), std::size_t{2});  // the goods, then the history
    QCOMPARE(s.channel.sent[1], proto::msg::buildOrderHistory("4711"));
    const auto request = proto::msg::checkRequest(s.channel.sent[0], proto::msg::kOrderInfoPieces);
    QVERIFY(request.has_value());
    QCOMPARE((*request)[0], std::string("orderinfo"));
    QCOMPARE((*request)[1], std::string("4711"));
    QVERIFY(s.window.detail().awaitingGoods());
    QVERIFY(s.boxes.texts.isEmpty());
  }

  void amountsWithoutBonusOrPoints() {
    Setup s(orderWith({{proto::OrderField::Bonus, "0"}, {proto::OrderField::IntegralMoney, "0"}}));
    s.window.start();
    QCOMPARE(label(s.window, "标签_总金额"), QStringLiteral("110.00"));
    QCOMPARE(label(s.window, "标签_实收"), QStringLiteral("110.00"));
  }

  void courierBoxFromTheListFile() {
    QTemporaryDir dir;
    const QString twice = dir.filePath("spling.xml");
    QFile file(twice);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("<r><a>顺丰速运</a><b>申通快递</b><c>顺丰速运</c></r>").toUtf8());
    file.close();
    {
      Setup s(sampleOrder(), twice);
      s.window.start();
      QCOMPARE(child<QComboBox>(s.window, "组合框_快递公司")->count(), 3);
      QCOMPARE(child<QComboBox>(s.window, "组合框_快递公司")->currentIndex(), 2);  // the last equal item
    }
    {
      // Shipped with a courier the list does not hold: no item, whatever the shipping method.
      Setup s(orderWith({{proto::OrderField::InvoiceName, "顺丰快递"}, {proto::OrderField::ShippingStatus, "1"}}), twice);
      s.window.start();
      QCOMPARE(child<QComboBox>(s.window, "组合框_快递公司")->currentIndex(), -1);
      QCOMPARE(s.window.selectedCourier(), QString());
    }
    {
      Setup s(sampleOrder(), dir.filePath("missing.xml"));
      s.window.start();
      QCOMPARE(child<QComboBox>(s.window, "组合框_快递公司")->count(), 0);
      QCOMPARE(s.window.trackingNumber(), QStringLiteral("SF1234567890"));
    }
  }

  void buttonStates_data() {
    QTest::addColumn<QString>("orderStatus");
    QTest::addColumn<QString>("shippingStatus");
    QTest::addColumn<bool>("confirmShown");
    QTest::addColumn<bool>("receiptShown");
    QTest::addColumn<bool>("shipEnabled");
    QTest::addColumn<QString>("shipCaption");
    QTest::newRow("unconfirmed, not shipped") << "0" << "0" << true << false << true << "发货";
    QTest::newRow("unconfirmed, shipped") << "0" << "1" << true << true << false << "修改";
    QTest::newRow("unconfirmed, signed for") << "0" << "2" << true << false << false << "发货";
    QTest::newRow("confirmed, shipped") << "1" << "1" << false << true << true << "修改";
    QTest::newRow("split, signed for") << "5" << "2" << false << false << false << "发货";
    QTest::newRow("confirmed, shipping") << "1" << "5" << false << false << true << "发货";
    QTest::newRow("unknown codes") << "9" << "9" << false << false << true << "发货";
    QTest::newRow("order code not a number, shipped") << "x" << "1" << false << true << true << "修改";
    QTest::newRow("shipping code not a number") << "0" << "01" << true << false << true << "发货";
  }
  void buttonStates() {
    QFETCH(QString, orderStatus);
    QFETCH(QString, shippingStatus);
    Setup s(orderWith({{proto::OrderField::OrderStatus, orderStatus.toUtf8().constData()},
                       {proto::OrderField::ShippingStatus, shippingStatus.toUtf8().constData()}}));
    s.window.start();
    QTEST(!child<QPushButton>(s.window, "按钮_确认订单")->isHidden(), "confirmShown");
    QTEST(!child<QPushButton>(s.window, "按钮_确认收货")->isHidden(), "receiptShown");
    QTEST(child<QPushButton>(s.window, "按钮_发货")->isEnabled(), "shipEnabled");
    QTEST(child<QPushButton>(s.window, "按钮_发货")->text(), "shipCaption");
    for (const char* other : {"按钮_打快递单", "按钮_打出货单", "按钮_快递追踪", "按钮_退出"})
      QVERIFY(child<QPushButton>(s.window, other)->isEnabled());
  }

  void refusedGoodsRequestStillOpens() {
    Setup s;
    s.channel.accept = false;
    s.window.start();
    QCOMPARE(s.boxes.texts, QStringList{"通讯失败"});
    QVERIFY(!s.window.detail().awaitingGoods());
    QCOMPARE(label(s.window, "标签_总金额"), QStringLiteral("110.00"));
  }

  void confirmOrder() {
    Setup s;
    s.window.start();
    child<QPushButton>(s.window, "按钮_确认订单")->click();
    QVERIFY(s.boxes.texts.isEmpty());  // said in the window's line, no box to click
    QCOMPARE(label(s.window, "标签_操作"), QStringLiteral("确认成功"));
    const auto request = proto::msg::checkRequest(s.channel.sent.back(), proto::msg::kConfirmPieces);
    QVERIFY(request.has_value());
    QCOMPARE((*request)[0] + "|" + (*request)[1], std::string("qrorder|4711"));
    // What the hub writes, so the row does not flip when its "orderchanged|" comes.
    QCOMPARE(s.row().text(kRowOrderStatus), QStringLiteral("已分单"));
    QCOMPARE(label(s.window, "标签_订单状态"), QStringLiteral("已分单-未付款-未发货"));
    QVERIFY(child<QPushButton>(s.window, "按钮_确认订单")->isHidden());
  }

  void refusedActionsChangeNothing() {
    Setup s(orderWith({{proto::OrderField::ShippingStatus, "1"}}));
    s.window.start();
    s.channel.accept = false;
    for (const char* button : {"按钮_确认订单", "按钮_确认收货"}) child<QPushButton>(s.window, button)->click();
    s.window.ship();  // disabled for this order; the action itself must still refuse cleanly
    QCOMPARE(s.boxes.texts, (QStringList{"通讯失败", "通讯失败", "通讯失败"}));
    QCOMPARE(s.row().text(kRowOrderStatus), QStringLiteral("未确认"));
    QCOMPARE(s.row().text(kRowShippingStatus), QStringLiteral("已发货"));
    QVERIFY(!child<QPushButton>(s.window, "按钮_确认订单")->isHidden());
    QVERIFY(!child<QPushButton>(s.window, "按钮_确认收货")->isHidden());
  }

  void shipSendsCourierAndNumberAsShown() {
    Setup s;
    s.window.start();
    child<QComboBox>(s.window, "组合框_快递公司")->setCurrentIndex(4);
    child<QLineEdit>(s.window, "编辑框_快递单号")->setText("ST 998877");
    child<QPushButton>(s.window, "按钮_发货")->click();
    QVERIFY(s.boxes.texts.isEmpty());  // said in the window's line, no box to click
    QCOMPARE(label(s.window, "标签_操作"), QStringLiteral("发货成功"));
    const auto request = proto::msg::checkRequest(s.channel.sent.back(), proto::msg::kShipPieces);
    QVERIFY(request.has_value());
    QCOMPARE(fromGbk((*request)[2]), QStringLiteral("申通快递"));
    QCOMPARE((*request)[3], std::string("ST 998877"));
    QCOMPARE(s.row().text(kRowShippingStatus), QStringLiteral("已发货"));
    QVERIFY(!child<QPushButton>(s.window, "按钮_发货")->isEnabled());
    // The row keeps what was recorded, so reopening shows it and "修改"
    // resends it instead of empty values.
    QCOMPARE(s.row().text(kRowCourier), QStringLiteral("申通快递"));
    QCOMPARE(s.row().text(kRowTrackingNumber), QStringLiteral("ST 998877"));
    OrderDetailWindow reopened(OrderDetailParts{s.fixture.store, s.fixture.key, s.channel, s.boxes,
                                                QString(OD_SHIPPED_COURIER_LIST), recordingActions(s.recorded)});
    reopened.start();
    QCOMPARE(reopened.selectedCourier(), QStringLiteral("申通快递"));
    QCOMPARE(reopened.trackingNumber(), QStringLiteral("ST 998877"));
    QCOMPARE(child<QPushButton>(reopened, "按钮_发货")->text(), QStringLiteral("修改"));
  }

  void shipWithABarInTheNumber() {
    Setup s;
    s.window.start();
    child<QLineEdit>(s.window, "编辑框_快递单号")->setText("12|34");
    s.window.ship();
    const auto request = proto::msg::checkRequest(s.channel.sent.back(), proto::msg::kShipPieces);
    QVERIFY2(request.has_value(), "a bar in the number must not add a field");
    QCOMPARE(fromGbk((*request)[2]), QStringLiteral("顺丰速运"));
    QCOMPARE(fromGbk((*request)[3]), QStringLiteral("12｜34"));
  }

  // A new order as the hub sends it: no courier recorded ("未发货"), the
  // number "无", and the shop's shipping method.
  void newOrderStartsAtItsShippingMethod_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("recorded");
    QTest::addColumn<QString>("shippingStatus");
    QTest::addColumn<QString>("selected");
    QTest::newRow("method names a courier") << "申通快递" << "未发货" << "0" << "申通快递";
    QTest::newRow("method as the shop spells it") << "EMS 国内邮政特快专递" << "未发货" << "0" << "EMS快递";
    QTest::newRow("unknown method") << "城际快递" << "未发货" << "0" << "";
    QTest::newRow("recorded courier wins") << "申通快递" << "顺丰速运" << "1" << "顺丰速运";
    QTest::newRow("shipped with another") << "申通快递" << "中通" << "1" << "";
  }
  void newOrderStartsAtItsShippingMethod() {
    QFETCH(QString, method);
    QFETCH(QString, recorded);
    QFETCH(QString, shippingStatus);
    Setup s(orderWith({{proto::OrderField::ShippingName, method.toUtf8().constData()},
                       {proto::OrderField::InvoiceName, recorded.toUtf8().constData()},
                       {proto::OrderField::ShippingStatus, shippingStatus.toUtf8().constData()},
                       {proto::OrderField::InvoiceNo, "无"}}));
    s.window.start();
    QTEST(s.window.selectedCourier(), "selected");
    QCOMPARE(s.window.trackingNumber(), QString());  // "无" is no number
  }

  void shipNeedsACourierAndANumber_data() {
    QTest::addColumn<int>("courier");
    QTest::addColumn<QString>("number");
    QTest::newRow("no courier") << -1 << "SF1";
    QTest::newRow("no number") << 0 << "";
    QTest::newRow("blank number") << 0 << "  ";
  }
  void shipNeedsACourierAndANumber() {
    QFETCH(int, courier);
    QFETCH(QString, number);
    Setup s;
    s.window.start();
    const std::size_t before = s.channel.sent.size();
    child<QComboBox>(s.window, "组合框_快递公司")->setCurrentIndex(courier);
    child<QLineEdit>(s.window, "编辑框_快递单号")->setText(number);
    child<QPushButton>(s.window, "按钮_发货")->click();
    QCOMPARE(s.boxes.texts, QStringList{"请选择快递公司并填写快递单号"});
    QCOMPARE(s.channel.sent.size(), before);
    QCOMPARE(s.row().text(kRowShippingStatus), QStringLiteral("未发货"));
    QVERIFY(child<QPushButton>(s.window, "按钮_发货")->isEnabled());
  }

  // The hub could not write a change: "msg|订单修改未能写入数据库…" puts the
  // oldest change waiting back, in the row and the open window; one kept
  // for later or written ("orderchanged|") stays.
  void aChangeTheHubCouldNotWriteIsPutBack() {
    LauncherSetup s;
    s.fixture.store.append(DeskOrder::fromSummary(orderWith({{proto::OrderField::OrderId, "4712"}})));
    OrderDetailLauncher& launcher = s.launcher;
    QString statusShown, line;
    bool confirmShown = false;
    QTimer::singleShot(0, [&] {
      OrderDetailWindow& w = *launcher.openWindow();
      child<QPushButton>(w, "按钮_确认订单")->click();
      child<QPushButton>(w, "按钮_发货")->click();  // courier and number of the order
      QCOMPARE(launcher.sentChanges().size(), std::size_t{2});
      launcher.changeLost();  // the confirm
      statusShown = w.labelText("标签_订单状态");
      line = w.labelText("标签_操作");
      confirmShown = !child<QPushButton>(w, "按钮_确认订单")->isHidden();
      launcher.changeKept();  // the shipment
      child<QPushButton>(w, "按钮_退出")->click();
    });
    s.open();
    QCOMPARE(statusShown, QStringLiteral("未确认-未付款-已发货"));
    QCOMPARE(line, QStringLiteral("修改未能写入数据库，已恢复原状"));
    QVERIFY(confirmShown);
    QCOMPARE(s.fixture.text(kRowOrderStatus), QStringLiteral("未确认"));
    QCOMPARE(s.fixture.text(kRowShippingStatus), QStringLiteral("已发货"));
    QCOMPARE(launcher.sentChanges().size(), std::size_t{0});

    // Written: nothing is put back by a later answer about another change.
    QTimer::singleShot(0, [&] {
      child<QPushButton>(*launcher.openWindow(), "按钮_确认订单")->click();
      DeskOrder written = DeskOrder::fromSummary(orderWith({{proto::OrderField::OrderStatus, "5"}}));
      launcher.orderChanged("kefu1", written);
      launcher.changeLost();  // about nothing this desk waits for
      launcher.openWindow()->accept();
    });
    s.open();
    QCOMPARE(s.fixture.text(kRowOrderStatus), QStringLiteral("已分单"));
  }

  void receiptAmountByPaymentMethod_data() {
    QTest::addColumn<QString>("payment");
    QTest::addColumn<QString>("amount");
    QTest::newRow("cash on delivery") << "货到付款" << "110";
    QTest::newRow("paid ahead") << "支付宝" << "0";
    QTest::newRow("almost cash on delivery") << "货到付款 " << "0";
  }
  void receiptAmountByPaymentMethod() {
    QFETCH(QString, payment);
    Setup s(orderWith({{proto::OrderField::ShippingStatus, "1"},
                       {proto::OrderField::PayName, payment.toUtf8().constData()}}));
    s.window.start();
    child<QPushButton>(s.window, "按钮_确认收货")->click();
    QVERIFY(s.boxes.texts.isEmpty());  // said in the window's line, no box to click
    QCOMPARE(label(s.window, "标签_操作"), QStringLiteral("签收成功"));
    const auto request = proto::msg::checkRequest(s.channel.sent.back(), proto::msg::kReceiptPieces);
    QVERIFY(request.has_value());
    QCOMPARE((*request)[0], std::string("qsorder"));
    QCOMPARE((*request)[1], std::string("4711"));
    QTEST(QString::fromStdString((*request)[2]), "amount");
    QCOMPARE(s.row().text(kRowShippingStatus), QStringLiteral("已签收"));
    QCOMPARE(s.row().text(kRowPayStatus), QStringLiteral("已付款"));
    QVERIFY(child<QPushButton>(s.window, "按钮_确认收货")->isHidden());
  }

  // The note carries the amounts, payment, courier, number and the agent;
  // saving says where it went, or that it failed.
  void deliveryNoteFilledInAndItsSavingTold() {
    Setup s(orderWith({{proto::OrderField::ShippingStatus, "1"}}));
    s.window.start();
    s.recorded.noteSaved = {DeliveryNoteSaved::Saved, "/tmp/a.xls"};
    child<QPushButton>(s.window, "按钮_打出货单")->click();
    QVERIFY(s.recorded.note.has_value());
    QCOMPARE(s.recorded.note->shippingFee, QStringLiteral("10"));
    QCOMPARE(s.recorded.note->total, QStringLiteral("110"));
    QCOMPARE(s.recorded.note->amountToCollect, QStringLiteral("110"));  // 货到付款
    QCOMPARE(s.recorded.note->paymentMethod, QStringLiteral("货到付款"));
    QCOMPARE(s.recorded.note->courier, QStringLiteral("顺丰速运"));
    QCOMPARE(s.recorded.note->trackingNumber, QStringLiteral("SF1234567890"));
    QCOMPARE(label(s.window, "标签_操作"), QStringLiteral("出货单已保存：/tmp/a.xls"));
    QVERIFY(s.boxes.texts.isEmpty());
    s.recorded.noteSaved = {DeliveryNoteSaved::Failed, "/tmp/b.xls"};
    child<QPushButton>(s.window, "按钮_打出货单")->click();
    QCOMPARE(s.boxes.texts, QStringList{"出货单未能保存：/tmp/b.xls"});
    s.recorded.noteSaved = {};  // cancelled: nothing said
    child<QPushButton>(s.window, "按钮_打出货单")->click();
    QCOMPARE(s.boxes.texts.size(), 1);

    // Not shipped, paid ahead: no courier or number, nothing to collect;
    // the agent logged in is the sender.
    LauncherSetup l(orderWith({{proto::OrderField::PayName, "支付宝"}, {proto::OrderField::InvoiceName, "未发货"},
                               {proto::OrderField::InvoiceNo, "无"}}),
                    false);
    l.launcher.attach(
        OrderDetailServices{l.fixture.store, l.channel, l.boxes, nullptr, {}, [] { return QStringLiteral("kefu1"); }});
    QTimer::singleShot(0, [&] {
      child<QPushButton>(*l.launcher.openWindow(), "按钮_打出货单")->click();
      l.launcher.openWindow()->accept();
    });
    l.open();
    QVERIFY(l.recorded.note.has_value());
    QCOMPARE(l.recorded.note->agent, QStringLiteral("kefu1"));
    QCOMPARE(l.recorded.note->amountToCollect, QStringLiteral("0"));
    QCOMPARE(l.recorded.note->courier, QString());
    QCOMPARE(l.recorded.note->trackingNumber, QString());
  }

  // The buyer's message and the history as the hub sends them, newest
  // first; "备注" sends the note typed.
  void historyAndNotes() {
    Setup s;
    s.window.start();
    QVERIFY(std::count(s.channel.sent.begin(), s.channel.sent.end(), proto::msg::buildOrderHistory("4711")) == 1);
    proto::msg::OrderHistoryFile file = proto::msg::parseOrderHistoryFile(
        "4711\r\n" + toGbk(QStringLiteral("请周末送货")) + "\r\nkefu1|1322003600|5|1|0|" +
        toGbk(QStringLiteral("订单台发货 EMS快递 EA1")) + "\r\n" + toGbk(QStringLiteral("买家")) + "|1322000000|0|0|2|\r\n");
    s.window.showHistory(file);
    QCOMPARE(label(s.window, "标签_买家留言"), QStringLiteral("请周末送货"));
    const QTreeWidget* list = child<QTreeWidget>(s.window, "超级列表框_历史");
    QCOMPARE(list->topLevelItemCount(), 2);
    QStringList first;
    for (int c = 0; c < 6; ++c) first << list->topLevelItem(0)->text(c);
    QCOMPARE(first, (QStringList{orderTimeText("1322003600", 19), "kefu1", "已分单", "未付款", "已发货",
                                 "订单台发货 EMS快递 EA1"}));
    QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("买家"));
    QCOMPARE(list->topLevelItem(1)->text(3), QStringLiteral("已付款"));

    const std::size_t before = s.channel.sent.size();
    child<QPushButton>(s.window, "按钮_备注")->click();  // nothing typed: nothing sent
    QCOMPARE(s.channel.sent.size(), before);
    child<QLineEdit>(s.window, "编辑框_备注")->setText(QStringLiteral(" 客户改约|周六 "));
    child<QPushButton>(s.window, "按钮_备注")->click();
    const auto note = proto::msg::checkRequest(s.channel.sent.back(), proto::msg::kOrderNotePieces);
    QVERIFY(note.has_value());
    QCOMPARE((*note)[1], std::string("4711"));
    QCOMPARE(fromGbk((*note)[2]), QStringLiteral("客户改约｜周六"));
    QVERIFY(child<QLineEdit>(s.window, "编辑框_备注")->text().isEmpty());
    // The hub tells of it: the window asks for the history again.
    s.window.showChange("kefu1", DeskOrder::fromSummary(sampleOrder()));
    QCOMPARE(s.channel.sent.back(), proto::msg::buildOrderHistory("4711"));
    QVERIFY(s.boxes.texts.isEmpty());
  }

  // A hub that does not know the history request answers nothing: after
  // a while the window hides the history and the note and says why.
  void aHubWithoutHistorySaysSo() {
    Setup s;
    s.window.start();
    s.window.show();
    QVERIFY(!child<QTreeWidget>(s.window, "超级列表框_历史")->isHidden());
    QTRY_VERIFY_WITH_TIMEOUT(child<QTreeWidget>(s.window, "超级列表框_历史")->isHidden(),
                             OrderDetailWindow::kHistoryWaitMs + 5000);
    QVERIFY(child<QPushButton>(s.window, "按钮_备注")->isHidden());
    QVERIFY(child<QLineEdit>(s.window, "编辑框_备注")->isHidden());
    QVERIFY(label(s.window, "标签_订单历史").endsWith(QStringLiteral("服务端不支持")));
    QVERIFY(s.boxes.texts.isEmpty());
  }

  void markupInFieldsIsShownAsTyped() {
    Setup s(orderWith({{proto::OrderField::Consignee, "<b>王</b>小明"},
                       {proto::OrderField::Address, "<a href=\"x\">1号</a>"}}));
    s.window.start();
    for (const QLabel* shown : s.window.findChildren<QLabel*>())
      QVERIFY2(shown->textFormat() == Qt::PlainText, qPrintable(shown->objectName()));
    QCOMPARE(label(s.window, "标签_收件人"), QStringLiteral("<b>王</b>小明"));
    QTextDocument tip;
    tip.setHtml(child<QLabel>(s.window, "标签_收货地址")->toolTip());
    QCOMPARE(tip.toPlainText(), QStringLiteral("上海市浦东新区<a href=\"x\">1号</a>"));
  }

  void valuesCopyWithMouseAndKeyboard() {
    Setup s;
    s.window.start();
    s.window.show();
    s.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&s.window));
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    QLabel* mobile = child<QLabel>(s.window, "标签_手机号码");
    QTest::mouseDClick(mobile, Qt::LeftButton, {}, QPoint(4, mobile->height() / 2));
    QTest::keyClick(mobile, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QStringLiteral("13800138000"));
    QLabel* address = child<QLabel>(s.window, "标签_收货地址");
    QTest::mouseClick(address, Qt::LeftButton, {}, QPoint(4, address->height() / 2));
    QCOMPARE(QApplication::focusWidget(), address);
    QTest::keyClick(address, Qt::Key_Home);
    QTest::keyClick(address, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(address, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QStringLiteral("上海市浦东新区世纪大道100号"));
    // The id stays for the requests but is not shown beside the buttons.
    QVERIFY(!child<QLabel>(s.window, "标签_id")->isVisibleTo(&s.window));
  }

  void listRefilledWhileOpen() {
    Setup s;
    s.window.start();
    s.fixture.store.replaceAll({});  // a query answered meanwhile
    child<QPushButton>(s.window, "按钮_确认订单")->click();
    s.window.confirmReceipt();
    const auto confirm = proto::msg::checkRequest(s.channel.sent[2], proto::msg::kConfirmPieces);
    const auto receipt = proto::msg::checkRequest(s.channel.sent[3], proto::msg::kReceiptPieces);
    QVERIFY(confirm && receipt);
    QCOMPARE((*confirm)[1], std::string("4711"));
    QCOMPARE((*receipt)[1], std::string("4711"));
    QCOMPARE((*receipt)[2], std::string("110"));  // still cash on delivery
  }

  void otherWindowsGetWhatIsShown() {
    Setup s;
    s.window.start();
    child<QPushButton>(s.window, "按钮_打快递单")->click();
    QCOMPARE(s.recorded.waybillPosition, 3);
    QCOMPARE(s.recorded.waybill.consignee, QStringLiteral("王小明"));
    QCOMPARE(s.recorded.waybill.total, QStringLiteral("110"));
    QCOMPARE(s.recorded.waybill.postcode, QStringLiteral("200120"));
    child<QPushButton>(s.window, "按钮_打出货单")->click();
    QVERIFY(s.recorded.note.has_value());
    QCOMPARE(s.recorded.note->orderNumber, QStringLiteral("2026122100001"));
    QCOMPARE(s.recorded.note->bonus, QStringLiteral("20"));
    child<QLineEdit>(s.window, "编辑框_快递单号")->setText("SF000");
    child<QPushButton>(s.window, "按钮_快递追踪")->click();
    QCOMPARE(s.recorded.trackedCourier, QStringLiteral("顺丰速运"));
    QCOMPARE(s.recorded.trackedNumber, QStringLiteral("SF000"));
    // Without a courier, or with one that has no paper form, no form opens
    // and the agent is told why (the latter offered the electronic waybill).
    auto* couriers = child<QComboBox>(s.window, "组合框_快递公司");
    couriers->setCurrentIndex(-1);
    child<QPushButton>(s.window, "按钮_打快递单")->click();
    QCOMPARE(s.recorded.waybillPosition, 3);
    QCOMPARE(s.boxes.texts.back(), QStringLiteral("请先选择快递公司"));
    couriers->setCurrentIndex(couriers->findText(QStringLiteral("中通快递")));
    child<QPushButton>(s.window, "按钮_打快递单")->click();
    QCOMPARE(s.recorded.waybillPosition, 3);
    QCOMPARE(s.boxes.confirms.back(), QStringLiteral("中通快递 没有纸质快递单。用电子面单打印吗？"));
    QCOMPARE(s.recorded.labels, 0);  // the agent said no
    s.boxes.confirmAnswer = true;
    child<QPushButton>(s.window, "按钮_打快递单")->click();
    QCOMPARE(s.recorded.labels, 1);
    QCOMPARE(s.recorded.labelCourier, QStringLiteral("中通快递"));
    child<QPushButton>(s.window, "按钮_电子面单")->click();
    QCOMPARE(s.recorded.labels, 2);
  }

  void realPrintButtonOpensNothingWithoutACourier() {
    OrderStoreFixture fixture(orderWith({{proto::OrderField::InvoiceName, ""}, {proto::OrderField::ShippingName, ""}}));
    RecordingChannel channel;
    RecordingBoxes boxes;
    QTemporaryDir dir;
    OrderDetailWindow window(
        OrderDetailParts{fixture.store, fixture.key, channel, boxes, OD_SHIPPED_COURIER_LIST,
                         DetailActions::standard(DeskConfig::forFile(dir.filePath("config.ini").toStdString()))});
    window.start();
    child<QPushButton>(window, "按钮_打快递单")->click();  // would block here if a form opened
    QVERIFY(QApplication::activeModalWidget() == nullptr);
  }

  void goodsAreShownAndMakeTheDeliveryNote() {
    Setup s;
    s.window.start();
    s.window.showGoods(goodsListRows(toGbk(QStringLiteral("A01|真丝围巾|99|88.5|2\r\nB07|茶杯|15|12.5|3\r\n"))));
    const QTreeWidget* list = child<QTreeWidget>(s.window, "超级列表框1");
    QCOMPARE(list->topLevelItemCount(), 2);
    const QStringList first = {"A01", QStringLiteral("真丝围巾"), "2", "99.00", "88.50", "177.00"};
    for (int c = 0; c < kGoodsColumnCount; ++c) QCOMPARE(list->topLevelItem(0)->text(c), first[c]);
    QCOMPARE(list->topLevelItem(1)->text(kSubtotalColumn), QStringLiteral("37.50"));

    // The delivery note is made of the list as shown.
    child<QPushButton>(s.window, "按钮_打出货单")->click();
    QCOMPARE(s.recorded.note->goods.size(), std::size_t{2});
    QCOMPARE(s.recorded.note->goods[1].subtotal, QStringLiteral("37.50"));

    // An empty reply empties the list.
    s.window.showGoods({});
    QCOMPARE(list->topLevelItemCount(), 0);
    child<QPushButton>(s.window, "按钮_打出货单")->click();
    QVERIFY(s.recorded.note->goods.empty());
  }

  void launcherHandsTheReplyToTheOpenWindowOnly() {
    LauncherSetup s(sampleOrder(), false);
    OrderDetailLauncher& launcher = s.launcher;
    s.open();  // not attached: opens nothing
    QVERIFY(s.channel.sent.empty());
    s.attach();

    std::optional<DetailWindowId> wantedWhileOpen, second;
    int shown = -1;
    QTimer::singleShot(0, [&] {
      OrderDetailWindow* window = launcher.openWindow();
      if (!window) return;
      wantedWhileOpen = launcher.goodsReplyWanted();
      second = launcher.goodsReplyWanted();  // nothing more was asked
      if (wantedWhileOpen) launcher.showGoods(*wantedWhileOpen, goodsListRows("A|b|1|2|3\r\n"));
      shown = static_cast<int>(window->detail().goods().size());
      child<QPushButton>(*window, "按钮_退出")->click();
    });
    s.open();
    QVERIFY(wantedWhileOpen.has_value());
    QVERIFY(!second.has_value());
    QCOMPARE(shown, 1);
    QVERIFY(launcher.openWindow() == nullptr);
    QVERIFY(!launcher.goodsReplyWanted().has_value());
  }

  void goodsFetchedForAWindowClosedMeanwhileGoNowhere() {
    LauncherSetup s;
    OrderDetailLauncher& launcher = s.launcher;
    std::optional<DetailWindowId> first;
    QTimer::singleShot(0, [&] {
      first = launcher.goodsReplyWanted();  // its fetch runs while the window closes
      launcher.openWindow()->accept();
    });
    s.open();
    int shownInSecond = -1;
    QTimer::singleShot(0, [&] {
      launcher.showGoods(*first, goodsListRows("A|b|1|2|3\r\n"));  // arrives late
      shownInSecond = static_cast<int>(launcher.openWindow()->detail().goods().size());
      // The second window's own reply is still its own.
      QVERIFY(launcher.goodsReplyWanted().has_value());
      launcher.openWindow()->accept();
    });
    s.open();
    QVERIFY(first.has_value());
    QCOMPARE(shownInSecond, 0);
  }

  void replyForAClosedWindowNeverFillsTheNextOne() {
    LauncherSetup s;
    OrderDetailLauncher& launcher = s.launcher;
    QTimer::singleShot(0, [&launcher] {
      if (launcher.openWindow()) launcher.openWindow()->accept();
    });
    s.open();  // closed before its reply came

    std::optional<DetailWindowId> stale = 0, own;
    QTimer::singleShot(0, [&] {
      stale = launcher.goodsReplyWanted();
      own = launcher.goodsReplyWanted();
      launcher.openWindow()->accept();
    });
    s.open();
    QVERIFY(!stale.has_value());  // the dispatcher fetches and deletes it, and drops the lines
    QVERIFY(own.has_value());
  }

  void aLostConnectionOwesNoReplies() {
    LauncherSetup s;
    OrderDetailLauncher& launcher = s.launcher;
    // One window closed before its reply, one open while the link went down.
    QTimer::singleShot(0, [&launcher] { launcher.openWindow()->accept(); });
    s.open();
    std::optional<DetailWindowId> afterLoss = 0;
    QTimer::singleShot(0, [&] {
      launcher.connectionLost();
      afterLoss = launcher.goodsReplyWanted();
      launcher.openWindow()->accept();
    });
    s.open();
    QVERIFY(!afterLoss.has_value());

    std::optional<DetailWindowId> taken;
    QTimer::singleShot(0, [&] {
      taken = launcher.goodsReplyWanted();
      launcher.openWindow()->accept();
    });
    s.open();  // after the re-login: its reply is its own
    QVERIFY(taken.has_value());
  }

  void actionsSeenAfterReopening() {
    LauncherSetup s(orderWith({{proto::OrderField::OrderStatus, "1"}}));
    OrderDetailLauncher& launcher = s.launcher;
    struct Seen {
      bool receiptShown = false;
      QString shipCaption;
      bool shipEnabled = false;
    };
    auto openAndDo = [&](std::function<void(OrderDetailWindow&)> act) {
      Seen seen;
      QTimer::singleShot(0, [&] {
        OrderDetailWindow& w = *launcher.openWindow();
        seen = {!child<QPushButton>(w, "按钮_确认收货")->isHidden(), child<QPushButton>(w, "按钮_发货")->text(),
                child<QPushButton>(w, "按钮_发货")->isEnabled()};
        act(w);
        child<QPushButton>(w, "按钮_退出")->click();
      });
      s.open();
      return seen;
    };
    Seen first = openAndDo([](OrderDetailWindow& w) { child<QPushButton>(w, "按钮_发货")->click(); });
    QVERIFY(!first.receiptShown);
    QCOMPARE(first.shipCaption, QStringLiteral("发货"));
    Seen second = openAndDo([](OrderDetailWindow& w) { child<QPushButton>(w, "按钮_确认收货")->click(); });
    QVERIFY(second.receiptShown);
    QCOMPARE(second.shipCaption, QStringLiteral("修改"));
    QVERIFY(second.shipEnabled);
    Seen third = openAndDo([](OrderDetailWindow&) {});
    QVERIFY(!third.receiptShown);
    QVERIFY(!third.shipEnabled);
    QVERIFY(s.boxes.texts.isEmpty());
    const QString sn = s.fixture.text(1);
    QCOMPARE(s.announced, (QStringList{"订单 " + sn + " 发货成功", "订单 " + sn + " 签收成功"}));
  }
};

QTEST_MAIN(OrderDetailWindowTest)
#include "order_detail_window_test.moc"
