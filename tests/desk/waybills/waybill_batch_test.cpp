// "批量打快递单" as a clerk meets it: the orders left out named once, the
// form chosen, one print job of one page per order read back from a real
// PDF, each page the one its single form would print.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "desk/waybills/batch_waybill_window.h"
#include "desk/waybills/waybill_form.h"
#include "desk/waybills/waybill_launcher.h"
#include "pdf_capture.h"
#include "tests/support/recording_fakes.h"

using namespace desk;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

BatchWaybillOrder order(const char* number, const char* consignee, const char* address, const char* total,
                        const char* payment) {
  BatchWaybillOrder o;
  o.orderNumber = u(number);
  o.order.consignee = u(consignee);
  o.order.memberName = u("member") + u(number).right(2);
  o.order.address = u(address);
  o.order.mobile = u("139123456") + u(number).right(2);
  o.order.telephone = u("020-876543") + u(number).right(2);
  o.order.province = u("广东");
  o.order.postcode = u("510620");
  o.order.total = u(total);
  o.order.paymentMethod = u(payment);
  return o;
}

// Cash on delivery, paid online, and an address of digits, Latin letters
// and Chinese long enough for both lines.
std::vector<BatchWaybillOrder> threeOrders() {
  return {order("2011122301", "李四", "天河区体育西路123号", "123.5", "货到付款"),
          order("2011122302", "王五", "越秀区北京路8号", "88", "支付宝"),
          order("2011122303", "赵六", "海珠区新港中路397号T.I.T创意园12栋3楼B302室", "56.2", "银行汇款/转帐")};
}

// The orders as going with the courier of the form at `position`.
std::vector<BatchWaybillOrder> ofCourier(std::vector<BatchWaybillOrder> orders, int position) {
  for (BatchWaybillOrder& o : orders) o.courier = waybillCourierName(position);
  return orders;
}

QString writeConfig(const QTemporaryDir& dir) {
  const QString ini = dir.filePath(QStringLiteral("config.ini"));
  QFile f(ini);
  if (f.open(QIODevice::WriteOnly)) f.write("[SETUP]\r\nname=zhang\r\ncompany=shop\r\n");
  return ini;
}

DeskConfig config(const QString& ini) { return DeskConfig::forFile(ini.toStdU16String()); }

// Runs `clerk` on the batch window once it is the active modal window.
// A timer left pending goes with `context`.
void withBatchWindow(QObject* context, const std::function<void(BatchWaybillWindow&)>& clerk, bool* ran) {
  QTimer::singleShot(0, context, [clerk, ran] {
    auto* window = qobject_cast<BatchWaybillWindow*>(QApplication::activeModalWidget());
    if (!window || !QTest::qWaitForWindowActive(window)) return;
    *ran = true;
    clerk(*window);
    if (window->isVisible()) window->reject();
  });
}

void choose(BatchWaybillWindow& window, int position, const char* button) {
  window.findChild<QComboBox*>(u("组合框_快递公司"))->setCurrentIndex(position);
  QTest::mouseClick(window.findChild<QPushButton*>(u(button)), Qt::LeftButton);
}

// What the single form of `position` opens with for the order.
FieldValues singleFormValues(int position, const WaybillOrder& o, const QString& ini) {
  FieldValues values;
  testing::PdfPrintDialogs none({}, false);
  QTimer::singleShot(0, [&values] {
    auto* form = qobject_cast<WaybillForm*>(QApplication::activeModalWidget());
    if (!form) return;
    values = form->fieldValues();
    form->reject();
  });
  openWaybillForm(position, o, config(ini), nullptr, none);
  return values;
}

// One opening of "批量打快递单" with `clerk` at the window; the print
// "dialog" writes `pdf` (or is cancelled).
struct BatchRun {
  explicit BatchRun(bool accept = true) : dialogs(pdf, accept) {}
  void open(const std::vector<BatchWaybillOrder>& orders, const std::function<void(BatchWaybillWindow&)>& clerk) {
    withBatchWindow(&context, clerk, &ran);
    openBatchWaybills(orders, config(ini), nullptr, boxes, dialogs, &marks);
  }
  QTemporaryDir dir;
  QString ini = writeConfig(dir);
  QString pdf = dir.filePath(QStringLiteral("batch.pdf"));
  testing::PdfPrintDialogs dialogs;
  test::RecordingBoxes boxes;
  PrintedMarks marks;
  bool ran = false;
  QObject context;
};

std::function<void(BatchWaybillWindow&)> clicks(int position, const char* button) {
  return [position, button](BatchWaybillWindow& w) { choose(w, position, button); };
}

void expectPagesAreTheSingleForms(const QString& pdf, int position, const std::vector<BatchWaybillOrder>& orders,
                                  const QString& ini) {
  QCOMPARE(testing::pdfPageCount(pdf), int(orders.size()));
  const WaybillLayout& layout = waybillLayout(*waybillCourierAt(position));
  for (std::size_t i = 0; i < orders.size(); ++i) {
    const testing::PdfPage page = testing::readPdf(pdf, int(i) + 1);
    const std::vector<PlacedText> placed = placeTexts(layout, singleFormValues(position, orders[i].order, ini));
    for (const PlacedText& t : placed)
      QVERIFY2(testing::findWord(page, t.text, t.x, t.y),
               qPrintable(QStringLiteral("page %1: %2 among").arg(i + 1).arg(t.text) +
                          QString::fromStdString(testing::describe(page))));
    QCOMPARE(page.words.size(), placed.size());
  }
}

}  // namespace

class WaybillBatchTest : public QObject {
  Q_OBJECT
 private slots:
  // Three pages in list order, each with its own consignee and address at
  // the layout's points, the amount to collect only on the first.
  void lhtBatchPrintsOnePagePerOrder() {
    BatchRun run;
    run.open(ofCourier(threeOrders(), kWaybillLht), clicks(kWaybillLht, "按钮1"));
    QVERIFY(run.ran);
    QCOMPARE(run.dialogs.asked, 1);
    QVERIFY(run.boxes.texts.isEmpty());

    QCOMPARE(testing::pdfPageCount(run.pdf), 3);
    const char* consignees[] = {"李四", "王五", "赵六"};
    const char* amounts[] = {"124.00", "0.00", "0.00"};
    const char* hundreds[] = {"壹", "零", "零"};
    for (int i = 0; i < 3; ++i) {
      const testing::PdfPage page = testing::readPdf(run.pdf, i + 1);
      const std::string words = testing::describe(page);
      QVERIFY2(testing::findWord(page, u(consignees[i]), 750, 1080), words.c_str());
      QVERIFY2(testing::findWord(page, u(amounts[i]), 1570, 450), words.c_str());
      QVERIFY2(testing::findWord(page, u(hundreds[i]), 1820, 310), words.c_str());
    }
    const testing::PdfPage third = testing::readPdf(run.pdf, 3);
    QVERIFY(testing::findWord(third, u("海珠区新港中路397号T.I.T创意园"), 200, 860));
    QVERIFY(testing::findWord(third, u("12栋3楼B302室"), 150, 960));
    expectPagesAreTheSingleForms(run.pdf, kWaybillLht, threeOrders(), run.ini);
  }

  // Every form: each page is what its single form would print.
  void everyFormsPagesAreTheSingleForms_data() {
    QTest::addColumn<int>("position");
    QTest::newRow("汇通快运") << int(kWaybillHt);
    QTest::newRow("EMS快递") << int(kWaybillEms);
    QTest::newRow("顺丰速运") << int(kWaybillSf);
  }
  void everyFormsPagesAreTheSingleForms() {
    QFETCH(int, position);
    BatchRun run;
    run.open(ofCourier(threeOrders(), position), clicks(position, "按钮1"));
    QVERIFY(run.ran);
    expectPagesAreTheSingleForms(run.pdf, position, threeOrders(), run.ini);
  }

  // The preview pages through the same pages; nothing is printed.
  void previewShowsEveryPage() {
    BatchRun run;
    run.open(ofCourier(threeOrders(), kWaybillLht), clicks(kWaybillLht, "按钮_预览"));
    QVERIFY(run.ran);
    QCOMPARE(run.dialogs.previews, 1);
    QCOMPARE(run.dialogs.asked, 0);
    expectPagesAreTheSingleForms(run.pdf, kWaybillLht, threeOrders(), run.ini);
  }

  // Orders without consignee or address: named in one message, no page.
  void ordersWithoutRecipientAreNamedAndLeftOut() {
    std::vector<BatchWaybillOrder> orders = threeOrders();
    orders.insert(orders.begin() + 1, order("2011122304", "", "荔湾区1号", "10", "货到付款"));
    orders.push_back(order("2011122305", "钱七", "  ", "10", "货到付款"));
    orders = ofCourier(orders, kWaybillLht);
    BatchRun run;
    run.open(orders, clicks(kWaybillLht, "按钮1"));
    QVERIFY(run.ran);
    QCOMPARE(run.boxes.texts, QStringList{u("以下订单没有收件人或收货地址，不打快递单：\n2011122304\n2011122305")});
    expectPagesAreTheSingleForms(run.pdf, kWaybillLht, threeOrders(), run.ini);
  }

  // Returns without a window (one would wait here for a click).
  void nothingPrintableOpensNoWindow() {
    BatchRun run;
    run.open({order("2011122304", "", "", "10", "货到付款")}, clicks(kWaybillLht, "按钮1"));
    QCOMPARE(run.boxes.texts.size(), 1);
    QVERIFY(!run.ran);
    QCOMPARE(run.dialogs.asked + run.dialogs.previews, 0);
  }

  // A morning's orders of several couriers, one signed for already: the
  // form chosen prints its courier's orders only and names the others;
  // the signed-for order is named and printed on no form.
  void onlyTheChosenFormsCourierIsPrinted() {
    std::vector<BatchWaybillOrder> orders = ofCourier(threeOrders(), kWaybillHt);
    orders[1].courier = u("中通快递");
    BatchWaybillOrder signedFor = order("2011122306", "孙八", "白云区1号", "10", "支付宝");
    signedFor.courier = waybillCourierName(kWaybillHt);
    signedFor.notToShip = u("订单已签收");
    orders.push_back(signedFor);
    BatchRun run;
    QString others, count;
    run.open(orders, [&](BatchWaybillWindow& w) {
      QCOMPARE(w.findChild<QComboBox*>(u("组合框_快递公司"))->currentIndex(), int(kWaybillHt));
      others = w.findChild<QLabel*>(u("标签_其他快递"))->text();
      count = w.findChild<QLabel*>(u("标签_张数"))->text();
      choose(w, kWaybillHt, "按钮1");
    });
    QVERIFY(run.ran);
    QCOMPARE(run.boxes.texts, QStringList{u("以下订单已签收或不发货，不打快递单：\n2011122306（订单已签收）")});
    QCOMPARE(count, u("共2张快递单"));
    QCOMPARE(others, u("不是这家快递的订单不打印：2011122302（中通快递）"));
    QVERIFY(run.marks.isMarked(u("2011122301")) && run.marks.isMarked(u("2011122303")));
    QCOMPARE(run.marks.size(), 2);
    expectPagesAreTheSingleForms(run.pdf, kWaybillHt, {threeOrders()[0], threeOrders()[2]}, run.ini);
  }

  void cancelledDialogPrintsNothingAndKeepsTheWindow() {
    BatchRun run(false);
    bool stillOpen = false;
    run.open(ofCourier(threeOrders(), kWaybillHt), [&stillOpen](BatchWaybillWindow& w) {
      choose(w, kWaybillHt, "按钮1");
      stillOpen = w.isVisible();
    });
    QVERIFY(run.ran);
    QCOMPARE(run.dialogs.asked, 1);
    QVERIFY(stillOpen);
    QVERIFY(!QFile::exists(run.pdf));
  }
};

QTEST_MAIN(WaybillBatchTest)
#include "waybill_batch_test.moc"
