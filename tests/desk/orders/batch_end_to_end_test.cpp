// Batch work in the whole desk against a hub peer on a real link: orders
// selected with Ctrl+A and Ctrl clicks, "批量打快递单" printed to a real PDF,
// "批量出货单" with each order's goods fetched over real HTTP and deleted,
// read back with xlrd, and "导出列表" read back by Python's csv module.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <QtTest>

#include "tests/support/delivery_note_dialog.h"
#include "tests/support/delivery_note_workbook.h"
#include "desk/core/desk_app.h"
#include "desk/core/desk_main_window.h"
#include "desk/core/gbk.h"
#include "desk/orders/order_batch_actions.h"
#include "desk/orders/order_detail_launcher.h"
#include "desk/waybills/batch_waybill_window.h"
#include "desk/waybills/waybill_launcher.h"
#include "tests/support/desk_driver.h"
#include "tests/support/detail_test_support.h"
#include "tests/support/private_calc_engine.h"
#include "tests/desk/waybills/pdf_capture.h"
#include "protocol/messages.h"
#include "protocol/payload_cipher.h"
#include "tests/support/scripted_hub.h"

using namespace desk;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

proto::OrderSummary order(const char* id, const char* number, const char* consignee, const char* payment,
                          const char* address) {
  using F = proto::OrderField;
  proto::OrderSummary o = test::sampleOrder();
  o[F::OrderId] = id;
  o[F::OrderSn] = number;
  o[F::Consignee] = toGbk(u(consignee));
  o[F::PayName] = toGbk(u(payment));
  o[F::Address] = toGbk(u(address));
  // All going with 联昊通, whose form the batch prints.
  o[F::ShippingName] = toGbk(u("联昊通"));
  o[F::InvoiceName] = toGbk(u("联昊通"));
  return o;
}

QPushButton* button(QWidget& window, const char* name) { return window.findChild<QPushButton*>(u(name)); }

}  // namespace

class BatchEndToEndTest : public QObject {
  Q_OBJECT

 private slots:
  void batchWorkOverTheRealLink() {
    test::ScriptedHub hub;
    test::HttpRoot http;
    if (!http.ready()) QSKIP("no web server for the exchange directory");
    QTemporaryDir work;
    const QString ini = work.filePath("config.ini");
    {
      QFile f(ini);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("[SETUP]\r\nname=zhang\r\n");
    }
    const QString pdf = work.filePath("waybills.pdf");
    testing::PdfPrintDialogs dialogs(pdf, true);
    DeliveryNoteSetup notes;
    notes.templatePath = QString::fromUtf8(OD_DELIVERY_NOTE_TEMPLATE);
    notes.makeEngine = test::privateCalcEngines(work.filePath("profile"));
    test::RecordingBoxes boxes;
    test::RecordingSound sound;
    OrderDetailLauncher detail(OrderDetailSetup{OD_SHIPPED_COURIER_LIST, {}, DetailActions{}});
    OrderBatchActions batch(OrderBatchSetup{DeskConfig::forFile(ini.toStdU16String()), &dialogs, notes});
    DeskApp app(DeskConfig::fromValues("127.0.0.1", http.address(), http.road(), test::kTestKeyText),
                DeskAppOptions{hub.port(), "/snd", &detail, &boxes, &sound, nullptr, &batch});
    detail.attach(OrderDetailServices{app.orders(), app.channel(), boxes, &app.mainWindow()});
    batch.attach(OrderBatchServices{app.orders(), detail, boxes, &app.mainWindow(), {}, &app.channel(),
                                    &detail.sentChanges()});

    hub.setLoginReply(proto::msg::buildLoginOk());
    QVERIFY(test::startAs(app, "agent", "secret"));
    QVERIFY(!hub.waitFor("plsdel|neworders.txt").empty());
    hub.send(proto::msg::buildNewOrder(order("4711", "2026122100001", "王小明", "货到付款", "世纪大道100号").toRow()));
    hub.send(proto::msg::buildNewOrder(order("4712", "2026122100002", "李四", "支付宝", "南京路2号").toRow()));
    hub.send(proto::msg::buildNewOrder(
        order("4713", "2026122100003", "赵六", "支付宝", "张江路368号3幢B座1201室").toRow()));
    DeskMainWindow& main = app.mainWindow();
    QTRY_COMPARE(main.orderModel().rowCount(), 3);
    QTableView& list = *main.orderView();
    // Oldest first (the three have one order time): the list's rows in the
    // order the orders came, as the pages below expect.
    list.sortByColumn(0, Qt::AscendingOrder);
    auto* count = main.findChild<QLabel*>(u("标签_已选"));

    // Selection: a click, a Ctrl click, then Ctrl+A.
    auto clickRow = [&list](int row, Qt::KeyboardModifiers modifiers) {
      QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers,
                        list.visualRect(list.model()->index(row, 1)).center());
    };
    clickRow(0, Qt::NoModifier);
    clickRow(2, Qt::ControlModifier);
    QCOMPARE(count->text(), u("已选 2 单"));
    QCOMPARE(main.selectedOrders(), (std::vector<OrderKey>{app.orders().keyAt(0), app.orders().keyAt(2)}));
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(count->text(), u("已选 3 单"));
    // the context menu: "复制收货信息", the three, 批量确认 and the shipping work
    QCOMPARE(list.actions().size(), 9);

    // 批量打快递单: 联昊通, one job of three pages; the money to collect on
    // the cash-on-delivery order only.
    QTimer::singleShot(0, [] {
      auto* window = qobject_cast<BatchWaybillWindow*>(QApplication::activeModalWidget());
      if (!window) return;
      window->findChild<QComboBox*>(u("组合框_快递公司"))->setCurrentIndex(kWaybillLht);
      QTest::mouseClick(window->findChild<QPushButton*>(u("按钮1")), Qt::LeftButton);
    });
    QTest::mouseClick(button(main, "按钮_批量打快递单"), Qt::LeftButton);
    QCOMPARE(dialogs.asked, 1);
    QCOMPARE(testing::pdfPageCount(pdf), 3);
    const char* consignees[] = {"王小明", "李四", "赵六"};
    const char* amounts[] = {"110.00", "0.00", "0.00"};
    for (int i = 0; i < 3; ++i) {
      const testing::PdfPage page = testing::readPdf(pdf, i + 1);
      QVERIFY2(testing::findWord(page, u(consignees[i]), 750, 1080), testing::describe(page).c_str());
      QVERIFY2(testing::findWord(page, u(amounts[i]), 1570, 450), testing::describe(page).c_str());
    }

    // 批量出货单: each order's goods through the hub's reply file.
    const proto::PayloadCipher cipher(test::kTestKeyText);
    const char* goods[] = {"A01|真丝围巾|99|88.5|2", "B02|帆布鞋|199|159|1", "C03|雨伞|49|39|3"};
    std::vector<std::string> requests, deletions;
    auto answerGoods = [&] {
      for (int i = 0; i < 3; ++i) {
        requests.push_back(hub.waitFor("orderinfo|", 30000));
        const std::string file = "goods" + std::to_string(i) + ".txt";
        http.put(file, proto::encodeExchangeFile({toGbk(u(goods[i]))}, cipher));
        hub.send(proto::msg::buildOrderInfoReply(file));
        deletions.push_back(hub.waitFor("plsdel|" + file));
      }
    };
    std::function<void()> whenProgressShows = [&] {
      if (!qobject_cast<QProgressDialog*>(QApplication::activeModalWidget()))
        return QTimer::singleShot(10, whenProgressShows);
      answerGoods();
      // Never left waiting on a reply that does not come.
      QTimer::singleShot(30000, [] {
        if (auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget())) progress->cancel();
      });
    };
    const QString folder = work.filePath("notes");
    QVERIFY(QDir().mkpath(folder));
    test::whenSaveDialogOpens(this, [&](QFileDialog& d) {
      QTimer::singleShot(10, whenProgressShows);
      test::acceptSaveDialog(d, folder);
    });
    QTest::mouseClick(button(main, "按钮_批量出货单"), Qt::LeftButton);
    QCOMPARE(boxes.texts, QStringList());
    for (int i = 0; i < 3; ++i) {
      const auto request = proto::msg::checkRequest(requests[i], proto::msg::kOrderInfoPieces);
      QVERIFY2(request.has_value(), requests[i].c_str());
      QCOMPARE((*request)[1], std::to_string(4711 + i));
      QVERIFY(!deletions[i].empty());
    }
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    QCOMPARE(files.size(), 3);
    const char* names[] = {"真丝围巾", "帆布鞋", "雨伞"};
    for (int i = 0; i < 3; ++i) {
      QVERIFY2(files[i].contains(u(consignees[i])), qPrintable(files[i]));
      const QJsonObject cells = test::readWorkbook(QDir(folder).filePath(files[i])).value("cells").toObject();
      QCOMPARE(cells.value("B2").toObject().value("value").toString(), u("订单编号：202612210000%1").arg(i + 1));
      QCOMPARE(cells.value("B5").toObject().value("value").toString(), u(names[i]));
    }

    // 导出列表 as CSV: the list as shown.
    const QString csv = work.filePath("list.csv");
    test::whenSaveDialogOpens(this, [&](QFileDialog& d) { test::acceptSaveDialog(d, csv); });
    QTest::mouseClick(button(main, "按钮_导出列表"), Qt::LeftButton);
    QProcess reader;
    reader.start("/usr/bin/python3", {"-I", "-c",
                                      "import csv, sys\n"
                                      "rows = list(csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline='')))\n"
                                      "print(len(rows)); print(rows[1][1]); print(rows[3][1])\n",
                                      csv});
    QVERIFY(reader.waitForFinished(30000));
    QCOMPARE(QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n').mid(0, 3),
             (QStringList{"4", "2026122100001", "2026122100003"}));

    // 批量确认 on the three, one already confirmed by another desk: a
    // "qrorder|" for each of the others and a result per order.
    hub.send(proto::msg::buildOrderChanged("kefu2", [&] {
      proto::OrderSummary confirmed = order("4712", "2026122100002", "李四", "支付宝", "南京路2号");
      confirmed[proto::OrderField::OrderStatus] = "5";
      return confirmed.toRow();
    }()));
    QTRY_COMPARE(main.orderModel().text(1, 11), u("已分单"));
    QStringList outcomes;
    QTimer::singleShot(0, [&outcomes] {
      QWidget* dialog = QApplication::activeModalWidget();
      auto* results = dialog ? dialog->findChild<QTreeWidget*>(u("超级列表框_结果")) : nullptr;
      for (int i = 0; results && i < results->topLevelItemCount(); ++i)
        outcomes << results->topLevelItem(i)->text(0) + " " + results->topLevelItem(i)->text(1);
      if (dialog) dialog->close();
    });
    const QList<QAction*> actions = list.actions();
    const auto confirm = std::find_if(actions.begin(), actions.end(), [](QAction* a) { return a->text() == u("批量确认"); });
    QVERIFY(confirm != actions.end());
    (*confirm)->trigger();
    QCOMPARE(outcomes, (QStringList{u("2026122100001 已确认"), u("2026122100002 未确认的订单才能确认（此单已分单）"),
                                    u("2026122100003 已确认")}));
    QVERIFY(!hub.waitFor("qrorder|4711|").empty());
    QVERIFY(!hub.waitFor("qrorder|4713|").empty());
    QVERIFY(boxes.texts.isEmpty());
  }
};

QTEST_MAIN(BatchEndToEndTest)
#include "batch_end_to_end_test.moc"
