// Not a test: draws the shipping windows (电子面单 with its results, 扫描发货
// after two scans, 导入发货 previewing a sheet) and an electronic label into
// a folder, to look at them.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include "desk/core/gbk.h"
#include "desk/orders/electronic_waybill_window.h"
#include "desk/orders/scan_ship_window.h"
#include "desk/orders/shipping_sheet_window.h"
#include "desk/waybills/print_font.h"
#include "tests/desk/waybills/pdf_capture.h"
#include "tests/support/detail_test_support.h"
#include "tests/support/recording_fakes.h"

using namespace desk;
using F = proto::OrderField;

namespace {

// Answers at once with a number made from the order's.
class InstantLabels final : public LabelProvider {
 public:
  void call(LabelMethod, const LabelRequest& r, std::function<void(LabelAnswer)> done) override {
    LabelAnswer a;
    a.outcome = LabelAnswer::Outcome::Ok;
    a.kuaidinum = QStringLiteral("7531") + r.orderId.right(10);
    a.bulkpen = QStringLiteral("上海 %1").arg(r.orderId.right(3));
    a.pkgCode = QStringLiteral("上海包");
    done(a);
  }
  void abort() override {}
};

void add(OrderStore& store, const char* sn, const char* shipping, const char* orderStatus, const char* shipped) {
  proto::OrderSummary o = test::sampleOrder();
  o[F::OrderSn] = sn;
  o[F::ShippingName] = toGbk(QString::fromUtf8(shipping));
  o[F::OrderStatus] = orderStatus;
  o[F::ShippingStatus] = shipped;
  o[F::InvoiceName] = "";
  o[F::InvoiceNo] = "";
  store.append(DeskOrder::fromSummary(o));
}

void grab(QWidget& w, const QDir& out, const char* file) {
  w.show();
  QApplication::processEvents();
  w.grab().save(out.filePath(QString::fromUtf8(file)));
  w.hide();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
  OrderStore store;
  add(store, "2027010200001", "中通速递", "1", "0");
  add(store, "2027010200002", "圆通速递", "1", "0");
  add(store, "2027010200003", "邮局平邮", "1", "0");
  add(store, "2027010200004", "申通快递", "2", "0");
  std::vector<OrderKey> keys;
  for (int i = 0; i < store.size(); ++i) keys.push_back(store.keyAt(i));
  test::RecordingChannel channel;
  test::RecordingBoxes boxes;
  testing::PdfPrintDialogs dialogs(out.filePath(QStringLiteral("labels.pdf")), true);
  InstantLabels labels;
  LabelJobSetup setup;
  setup.settings = {QStringLiteral("http://x"), QStringLiteral("k"), QStringLiteral("s"),
                    DeskConfig::fromValues({}, {}, {}, "k")};
  setup.sender = {QStringLiteral("张三"), QStringLiteral("好物小店"), QStringLiteral("广州市白云区机场路1号"),
                  QStringLiteral("020-12345678"), QStringLiteral("13800138000"), {}};
  setup.font = waybillFont();
  {
    // Accounts for every courier, so the rows show each outcome.
    QFile ini(out.filePath(QStringLiteral("config.ini")));
    ini.open(QIODevice::WriteOnly);
    ini.write("[SETUP]\r\nLABELID_zhongtong=1\r\nLABELID_yuantong=1\r\n");
    ini.close();
    setup.settings.config = DeskConfig::forFile(ini.fileName().toStdU16String());
  }
  ElectronicWaybillWindow window({store, channel, labels, dialogs, boxes, {QStringLiteral("中通快递")}}, keys, setup);
  window.fetch();
  window.printAndShip();
  grab(window, out, "electronic-waybills.png");

  OrderStore scanStore;
  add(scanStore, "2027010200011", "中通速递", "1", "0");
  add(scanStore, "2027010200012", "中通速递", "1", "0");
  ScanShipWindow scan(scanStore, channel, {QStringLiteral("中通快递")}, [] {});
  scan.show();
  auto* box = scan.findChild<QLineEdit*>(QStringLiteral("编辑框_扫描"));
  for (const char* code : {"2027010200011", "75312175460790", "2027010200012", "SF123456789012", "2099999999999"}) {
    QTest::keyClicks(box, QString::fromUtf8(code));
    QTest::keyClick(box, Qt::Key_Return);
  }
  grab(scan, out, "scan-to-ship.png");

  const QString csv = out.filePath(QStringLiteral("sheet.csv"));
  {
    QFile f(csv);
    f.open(QIODevice::WriteOnly);
    f.write("\xEF\xBB\xBF");
    f.write(QStringLiteral("订单编号,快递公司,快递单号\r\n2027010200011,中通快递,75000000000011\r\n2027010200012,中通快递,"
                           "75000000000011\r\n2027010200001,中通快递,75000000000001\r\n2099999999999,中通快递,75000000000002\r\n")
                .toUtf8());
  }
  ShippingSheetWindow sheet(store, channel);
  sheet.load(csv);
  grab(sheet, out, "shipping-sheet.png");

  // The label itself, at 200 dpi.
  for (LabelPaper paper : {LabelPaper::Mm76x130, LabelPaper::Mm100x150}) {
    const LabelPaperSize size = labelPaperSize(paper);
    QImage image(int(size.widthMm / 25.4 * 200), int(size.heightMm / 25.4 * 200), QImage::Format_RGB32);
    image.setDotsPerMeterX(int(200 / 0.0254));
    image.setDotsPerMeterY(int(200 / 0.0254));
    image.fill(Qt::white);
    QPainter p(&image);
    ElectronicLabel l{QStringLiteral("中通快递"), QStringLiteral("75312175460790"), QStringLiteral("上海 790"),
                      QStringLiteral("上海包"), {QStringLiteral("王小明"), QStringLiteral("13800138000"), {}, QStringLiteral("上海市浦东新区张江镇东方明珠小区2栋5单元2509室（近地铁2号线）"), {}},
                      setup.sender.name.isEmpty() ? LabelParty{} : LabelParty{setup.sender.name, setup.sender.phone2, {}, setup.sender.address1, setup.sender.company},
                      QStringLiteral("2027010200001"), QStringLiteral("110"), {}};
    paintLabel(p, l, waybillFont());
    p.end();
    image.save(out.filePath(paper == LabelPaper::Mm76x130 ? QStringLiteral("label-76x130.png") : QStringLiteral("label-100x150.png")));
  }
  return 0;
}
