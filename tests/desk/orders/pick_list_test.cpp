// "拣货单": goods summed across orders by goods number and name, printed
// with each order's number as a barcode a scanner reads back.
#include <QTemporaryDir>
#include <QtTest>

#include "desk/orders/pick_list.h"
#include "desk/waybills/barcode.h"
#include "desk/waybills/print_font.h"
#include "label_barcodes.h"
#include "pdf_capture.h"

using namespace desk;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

GoodsListRow goods(const char* sn, const char* name, const char* quantity) {
  GoodsListRow row;
  row[kGoodsNumberColumn] = u(sn);
  row[kGoodsNameColumn] = u(name);
  row[kQuantityColumn] = u(quantity);
  return row;
}

std::vector<PickOrder> morning() {
  return {
      {"1", "2027010200001", u("王小明"), {goods("A01", "真丝围巾 红色", "2"), goods("B02", "羊毛袜", "1")}},
      {"2", "2027010200002", u("李四"), {goods("A01", "真丝围巾 红色", "1"), goods("A01", "真丝围巾 蓝色", "3")}},
      {"3", "2027010200003", u("张三"), {goods("B02", "羊毛袜", "4"), goods("B02", "羊毛袜", "1")}},
  };
}

}  // namespace

class PickListTest : public QObject {
  Q_OBJECT
 private slots:
  void goodsAreSummedByNumberAndName() {
    const std::vector<PickLine> lines = pickLines(morning());
    QCOMPARE(lines.size(), std::size_t(3));
    QCOMPARE(lines[0].goodsName, u("真丝围巾 红色"));
    QCOMPARE(lines[0].quantity, 3.0);
    QCOMPARE(lines[0].orders, 2);
    QCOMPARE(lines[1].goodsName, u("羊毛袜"));
    QCOMPARE(lines[1].quantity, 6.0);
    QCOMPARE(lines[1].orders, 2);  // two lines of one order count it once
    QCOMPARE(lines[2].goodsName, u("真丝围巾 蓝色"));
    QCOMPARE(lines[2].quantity, 3.0);
  }

  void printedWithTheOrdersAsBarcodes() {
    if (!barcodesBuiltIn()) QSKIP("built without barcodes");
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("pick.pdf"));
    testing::PdfPrintDialogs dialogs(pdf, true);
    QVERIFY(printPickList(morning(), waybillFont(), dialogs, nullptr));
    QCOMPARE(testing::pdfPageCount(pdf), 1);
    QCOMPARE(testing::barcodesOnPage(pdf, 1),
             (QStringList{u("2027010200001"), u("2027010200002"), u("2027010200003")}));
    QStringList words;
    for (const auto& w : testing::readPdf(pdf).words) words << w.text;
    QVERIFY2(words.contains(u("拣货单")) && words.contains(u("羊毛袜")) && words.contains(u("6")),
             qPrintable(words.join(u' ')));
  }
};

QTEST_MAIN(PickListTest)
#include "pick_list_test.moc"
