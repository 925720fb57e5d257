// Shipping from the scanner and from the courier's sheet: key events at a
// scanner's speed, with and without Enter, and a sheet of tricky rows.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUrl>
#include <QTemporaryDir>
#include <QtTest>

#include "desk/core/gbk.h"
#include "desk/orders/scan_ship_window.h"
#include "desk/orders/shipping_sheet.h"
#include "protocol/messages.h"
#include "tests/support/detail_test_support.h"
#include "tests/support/recording_fakes.h"

using namespace desk;
using F = proto::OrderField;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

struct Shop {
  OrderStore store;
  void add(const char* sn, const char* orderStatus, const char* shippingStatus, const char* courier = "",
           const char* number = "") {
    proto::OrderSummary o = test::sampleOrder();
    o[F::OrderSn] = sn;
    o[F::OrderId] = std::string(sn).substr(8);
    o[F::OrderStatus] = orderStatus;
    o[F::ShippingStatus] = shippingStatus;
    o[F::InvoiceName] = toGbk(u(courier));
    o[F::InvoiceNo] = number;
    store.append(DeskOrder::fromSummary(o));
  }
  DeskOrder bySn(const char* sn) const {
    for (int i = 0; i < store.size(); ++i)
      if (store.at(i).text(F::OrderSn) == u(sn)) return store.at(i);
    return {};
  }
};

// A scanner: the whole code typed at once, key by key, then Enter or not.
void scan(QLineEdit* box, const QString& code, bool enter) {
  QTest::keyClicks(box, code);
  if (enter) QTest::keyClick(box, Qt::Key_Return);
}

}  // namespace

class ScanAndSheetTest : public QObject {
  Q_OBJECT
 private slots:
  void scannerPairsShipWithAndWithoutEnter() {
    Shop shop;
    shop.add("2027010200001", "1", "0");
    shop.add("2027010200002", "1", "0");
    shop.add("2027010200003", "2", "0");                                // cancelled
    shop.add("2027010200004", "1", "1", "顺丰速运", "SF100000000001");  // shipped
    test::RecordingChannel channel;
    int alarms = 0;
    ScanShipWindow window(shop.store, channel, {u("中通快递"), u("顺丰速运")}, [&] { ++alarms; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* box = window.findChild<QLineEdit*>(u("编辑框_扫描"));
    auto* prompt = window.findChild<QLabel*>(u("标签_提示"));
    QSignalSpy answers(&window, &ScanShipWindow::answered);

    // With Enter: order, then a number whose shape names 中通.
    scan(box, u("2027010200001"), true);
    QCOMPARE(answers.size(), 1);
    QVERIFY(prompt->text().contains(u("请扫描快递单号")));
    scan(box, u("75312175460790"), true);
    QCOMPARE(answers.size(), 2);
    QCOMPARE(shop.bySn("2027010200001").text(F::InvoiceNo), u("75312175460790"));
    QCOMPARE(shop.bySn("2027010200001").text(F::InvoiceName), u("中通快递"));
    QCOMPARE(channel.sent.back(), proto::msg::buildShip("00001", toGbk(u("中通快递")), "75312175460790"));

    // Without Enter: the pause ends each scan.
    scan(box, u("2027010200002"), false);
    QVERIFY(answers.wait(2000));
    scan(box, u("SF123456789012"), false);
    QVERIFY(answers.wait(2000));
    QCOMPARE(shop.bySn("2027010200002").text(F::InvoiceName), u("顺丰速运"));
    QCOMPARE(window.session().shipped().size(), std::size_t(2));
    QCOMPARE(alarms, 0);

    // Each problem said plainly, with the alarm.
    const struct {
      const char* scanned;
      const char* said;
    } problems[] = {
        {"2099999999999", "没有这个订单"},
        {"2027010200003", "订单已取消"},
    };
    for (const auto& p : problems) {
      scan(box, u(p.scanned), true);
      QVERIFY2(prompt->text().contains(u(p.said)), qPrintable(prompt->text()));
    }
    scan(box, u("2027010200004"), true);
    scan(box, u("SF999999999999"), true);
    QVERIFY2(prompt->text().contains(u("已用另一单号发货")), qPrintable(prompt->text()));
    QCOMPARE(alarms, 3);
    // A number whose courier nobody can tell needs the session's courier.
    scan(box, u("2027010200001"), true);  // shipped now: its own number again
    scan(box, u("75312175460790"), true);
    QVERIFY2(prompt->text().contains(u("已用这个单号发过货")), qPrintable(prompt->text()));
    QCOMPARE(channel.sent.size(), std::size_t(2));
  }

  void aSheetOfTrickyRowsIsPreviewedThenShipped() {
    Shop shop;
    shop.add("2027010200001", "1", "0");
    shop.add("2027010200002", "1", "0");
    shop.add("2027010200003", "2", "0");                                // cancelled
    shop.add("2027010200004", "1", "1", "中通快递", "75000000000004");  // shipped with this number
    shop.add("2027010200005", "1", "0");
    shop.add("2027010200006", "1", "0");
    shop.add("2027010200007", "1", "0");
    const QString csv = u(
        "快递单号,收件人,订单编号,快递公司\r\n"
        "75000000000001,王,2027010200001,中通速递\r\n"
        "\"75000000000002\",\"王,小明\",=\"2027010200002\",中通快递\r\n"
        "75000000000003,王,2027010200003,中通快递\r\n"
        "75000000000004,王,2027010200004,中通快递\r\n"
        "75000000000009,王,2099999999999,中通快递\r\n"
        "75000000000005,王,2027010200005,中通快递\r\n"
        "75000000000005,王,2027010200006,中通快递\r\n"
        "X1,王,2027010200007,某某物流\r\n"
        "\r\n");
    const std::string gbk = toGbk(csv);
    struct Case {
      const char* encoding;
      QByteArray bytes;
    };
    for (const Case& c : {Case{"GBK", QByteArray(gbk.data(), static_cast<qsizetype>(gbk.size()))},
                          Case{"UTF-8 with BOM", QByteArray("\xEF\xBB\xBF") + csv.toUtf8()}}) {
      const std::vector<SheetRow> rows = readShippingSheet(c.bytes);
      QVERIFY2(rows.size() == 8, c.encoding);
      QCOMPARE(rows[1].orderNumber, u("2027010200002"));
      QCOMPARE(rows[1].number, u("75000000000002"));
      const std::vector<SheetPlan> plans = planShipments(rows, shop.store);
      const SheetPlan::Action expected[] = {SheetPlan::Ship,           SheetPlan::Ship,        SheetPlan::Cancelled,
                                            SheetPlan::AlreadyShipped, SheetPlan::UnknownOrder, SheetPlan::NumberTwice,
                                            SheetPlan::NumberTwice,    SheetPlan::UnknownCourier};
      for (std::size_t i = 0; i < plans.size(); ++i)
        QVERIFY2(plans[i].action == expected[i], qPrintable(QStringLiteral("%1 line %2: %3").arg(c.encoding).arg(plans[i].row.line).arg(plans[i].text)));
    }
    std::vector<SheetPlan> plans = planShipments(readShippingSheet(QByteArray(gbk.data(), static_cast<qsizetype>(gbk.size()))), shop.store);
    test::RecordingChannel channel;
    shipPlanned(plans, shop.store, channel);
    QCOMPARE(channel.sent.size(), std::size_t(2));
    QCOMPARE(shop.bySn("2027010200001").text(F::InvoiceName), u("中通快递"));
    QCOMPARE(plans[0].result, u("已发货"));
    QVERIFY(shop.bySn("2027010200005").text(F::InvoiceNo).isEmpty());
  }

  // A courier's .xls (made here by LibreOffice from a CSV, as couriers'
  // systems export it) read into the same rows.
  void anXlsSheetReadsLikeItsCsv() {
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) QSKIP("no LibreOffice");
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("courier.csv"));
    {
      QFile f(csv);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(QByteArray("\xEF\xBB\xBF") +
              u("订单编号,快递公司,快递单号\r\n2027010200001,中通快递,75000000000001\r\n"
                "2027010200002,圆通速递,YT1234567890123\r\n").toUtf8());
    }
    QProcess calc;
    calc.start(QStringLiteral("soffice"),
               {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(dir.filePath(QStringLiteral("p"))).toString(),
                QStringLiteral("--headless"), QStringLiteral("--infilter=CSV:44,34,76,1,1/2/2/2/3/2"),
                QStringLiteral("--convert-to"), QStringLiteral("xls"), QStringLiteral("--outdir"), dir.path(), csv});
    QVERIFY(calc.waitForFinished(120000));
    const QString xls = dir.filePath(QStringLiteral("courier.xls"));
    QVERIFY2(QFile::exists(xls), calc.readAllStandardError().constData());
    QFile::remove(csv);
    QString error;
    const std::vector<SheetRow> rows = readShippingSheet(shippingSheetBytes(xls, &error));
    QVERIFY2(rows.size() == 2, qPrintable(error));
    QCOMPARE(rows[0].orderNumber, u("2027010200001"));
    QCOMPARE(rows[0].courier, u("中通快递"));
    QCOMPARE(rows[0].number, u("75000000000001"));
    QCOMPARE(rows[1].number, u("YT1234567890123"));
  }
};

QTEST_MAIN(ScanAndSheetTest)
#include "scan_and_sheet_test.moc"
