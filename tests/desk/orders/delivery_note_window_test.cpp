// Real orders through the real detail window: goods from a real web server,
// the "出货单" button with the desk's own actions, the save dialog answered,
// the note written by LibreOffice from the template beside the program and
// read back with xlrd.
#include "tests/support/delivery_note_dialog.h"
#include "tests/support/delivery_note_workbook.h"
#include "desk/core/gbk.h"
#include "desk/core/http_exchange_fetcher.h"
#include "desk/orders/order_detail_window.h"
#include "tests/support/detail_test_support.h"
#include "protocol/order_rows.h"
#include "protocol/payload_cipher.h"

#include <QDir>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace desk {

namespace {

const std::string kKeyText = "delivery-note-key";

QJsonObject cell(const QJsonObject& book, const QString& name) {
  return book.value("cells").toObject().value(name).toObject();
}

}  // namespace

class DeliveryNoteWindowTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir work_;
  QString cache_;
  test::HttpRoot web_;
  const proto::PayloadCipher cipher_{kKeyText};
  int published_ = 0;

  struct Exported {
    QString path;
    std::map<QString, QString> labels;  // as the window showed them
    std::vector<GoodsListRow> goods;
  };

  // Opens the window over `order`, delivers `goodsLines` as its goods reply,
  // clicks "出货单" and saves as `fileName` (Cancel when empty).
  Exported exportThroughWindow(const proto::OrderSummary& order, const std::vector<QString>& goodsLines,
                               const QString& fileName) {
    const std::string file = "goods" + std::to_string(++published_) + ".txt";
    std::vector<std::string> rows;
    for (const QString& line : goodsLines) rows.push_back(toGbk(line));
    web_.put(file, proto::encodeExchangeFile(rows, cipher_));

    test::OrderStoreFixture fixture(order);
    test::RecordingChannel channel;
    test::RecordingBoxes boxes;
    HttpExchangeFetcher fetcher(web_.address(), web_.road(), kKeyText);
    OrderDetailWindow window(
        OrderDetailParts{fixture.store, fixture.key, channel, boxes, OD_SHIPPED_COURIER_LIST,
                         DetailActions::standard(DeskConfig::forFile(work_.filePath("config.ini").toStdString()))});
    window.start();
    // As the dispatcher hands them over.
    window.showGoods(goodsListRows(fetcher.fetchExchangeFile(file)));

    Exported result;
    result.path = fileName.isEmpty() ? QString() : work_.filePath(fileName);
    test::whenSaveDialogOpens(this, [&](QFileDialog& dialog) {
      if (fileName.isEmpty()) return dialog.reject();
      test::acceptSaveDialog(dialog, result.path);
    });
    window.findChild<QPushButton*>("按钮_打出货单")->click();
    for (const char* name : {"标签_订单编号", "标签_下单时间", "标签_红包", "标签_积分抵扣", "标签_收件人", "标签_省份",
                             "标签_收货地址", "标签_电话号码", "标签_手机号码"})
      result.labels[name] = window.labelText(name);
    result.goods = window.detail().goods();
    return result;
  }

  void expectGoods(const QJsonObject& book, const std::vector<GoodsListRow>& goods, int lastRow) {
    for (std::size_t n = 0; n < goods.size(); ++n) {
      const int row = static_cast<int>(n) + 5;
      if (row > lastRow) break;
      for (int c = 0; c < 6; ++c) {
        const QJsonObject got = cell(book, QChar('A' + c) + QString::number(row));
        const QString shown = goods[n][c];
        bool number = false;
        const double value = shown.toDouble(&number);
        if (number) {
          QCOMPARE(got.value("type").toString(), QString("number"));
          QCOMPARE(got.value("value").toDouble(), value);
        } else {
          QCOMPARE(got.value("type").toString(), QString("text"));
          QCOMPARE(got.value("value").toString(), shown);
        }
      }
    }
  }

  static proto::OrderSummary order(const char* mobile) {
    proto::OrderSummary o = test::sampleOrder();
    o[proto::OrderField::Mobile] = mobile;
    return o;
  }

 private slots:
  void initTestCase() {
    if (!web_.ready()) QSKIP("no web server for the exchange directory");
    QVERIFY(QFile::exists(QCoreApplication::applicationDirPath() + "/出货单.xls"));
    // The desk's own soffice profile lives in this test's folder.
    cache_ = work_.filePath("cache");
    qputenv("XDG_CACHE_HOME", cache_.toUtf8());
  }

  void cleanup() { QCOMPARE(test::processesMentioning(cache_), 0); }

  // First, so that no export has made the desk's profile yet.
  void cancelLeavesNoFileAndNoSpreadsheetProgram() {
    const QStringList before = QDir(work_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    exportThroughWindow(order("13800138000"), {"A01|真丝围巾|99|88.5|2"}, QString());
    QCOMPARE(QDir(work_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QVERIFY(!QDir(cache_).exists());
  }

  void threeGoodsLinesGoToRowsFiveToSeven() {
    const Exported e = exportThroughWindow(order("13800138000"),
                                           {"A01|真丝围巾|99|88.5|2", "B07|茶杯|15|12.5|3", "C11|书签 十枚|9.9|8|1"},
                                           "three.xls");
    QCOMPARE(e.goods.size(), std::size_t{3});
    const QJsonObject book = test::readWorkbook(e.path);
    QVERIFY(!book.isEmpty());
    expectGoods(book, e.goods, 30);
    QCOMPARE(cell(book, "A5").value("value").toString(), QString("A01"));
    QCOMPARE(cell(book, "F5").value("value").toDouble(), 177.0);
    // Row 8 is the template's: an empty bordered row.
    for (const char* name : {"A8", "B8", "C8", "D8", "E8", "F8"}) QCOMPARE(cell(book, name).value("type"), "blank");

    QCOMPARE(cell(book, "B2").value("value").toString(), "订单编号：" + e.labels.at("标签_订单编号"));
    QCOMPARE(cell(book, "F2").value("type").toString(), QString("date"));
    QCOMPARE(QDate(1899, 12, 30).addDays(cell(book, "F2").value("value").toInt()).toString("yyyy-MM-dd"),
             e.labels.at("标签_下单时间").left(10));
    QCOMPARE(cell(book, "F29").value("value").toDouble(), e.labels.at("标签_红包").toDouble());
    QCOMPARE(cell(book, "F30").value("value").toDouble(), e.labels.at("标签_积分抵扣").toDouble());
    QCOMPARE(cell(book, "B34").value("value").toString(), e.labels.at("标签_收件人"));
    QCOMPARE(cell(book, "B35").value("value").toString(), e.labels.at("标签_省份") + e.labels.at("标签_收货地址"));
    QCOMPARE(cell(book, "B36").value("value").toString(),
             e.labels.at("标签_电话号码") + " " + e.labels.at("标签_手机号码"));
  }

  void twentySixLinesAndNoMobileNumber() {
    std::vector<QString> lines;
    for (int n = 1; n <= 26; ++n) lines.push_back(QString("G%1|商品%1|10|%1.5|2").arg(n));
    const Exported e = exportThroughWindow(order(""), lines, "twenty-six.xls");
    QCOMPARE(e.goods.size(), std::size_t{26});
    const QJsonObject book = test::readWorkbook(e.path);
    expectGoods(book, e.goods, 28);
    // Lines 25 and 26 in rows 29 and 30, their F cells then taken by the amounts.
    QCOMPARE(cell(book, "A30").value("value").toString(), QString("G26"));
    QCOMPARE(cell(book, "E29").value("value").toDouble(), 25.5);
    QCOMPARE(cell(book, "F29").value("value").toDouble(), e.labels.at("标签_红包").toDouble());
    QCOMPARE(cell(book, "F30").value("value").toDouble(), e.labels.at("标签_积分抵扣").toDouble());
    QCOMPARE(cell(book, "B36").value("value").toString(), e.labels.at("标签_电话号码") + " ");
  }

};

}  // namespace desk

QTEST_MAIN(desk::DeliveryNoteWindowTest)
#include "delivery_note_window_test.moc"
