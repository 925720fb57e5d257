// "打快递单" from a real detail window over a real order-list row: each
// courier's form opens over the window with the window's labels, the
// sender of config.ini and today's date as its first values.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <vector>

#include "desk/core/gbk.h"
#include "desk/orders/order_detail_window.h"
#include "desk/waybills/waybill_form.h"
#include "tests/support/detail_test_support.h"

using namespace desk;
using namespace desk::test;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Where a field's first value comes from.
enum class From { Label, Sender, DateText, Year, Month, Day, Literal };

struct Expect {
  const char* field;
  From from;
  const char* key = "";  // label name, [SETUP] key, or the literal
};

using Table = std::vector<Expect>;

// Every field of each form, by position in the courier box.
const Table& formTable(int position) {
  using enum From;
  static const Table ht{
      {"编辑框_寄姓名", Sender, "name"},        {"编辑框_寄单位", Sender, "company"},
      {"编辑框_寄地址", Sender, "address1"},    {"编辑框_寄电话", Sender, "phone1"},
      {"编辑框_寄手机", Sender, "phone2"},      {"编辑框_收姓名", Label, "标签_收件人"},
      {"编辑框_收省", Label, "标签_省份"},      {"编辑框_收单位", Label, "标签_会员名"},
      {"编辑框_收地址", Label, "标签_收货地址"}, {"编辑框_收电话", Label, "标签_电话号码"},
      {"编辑框_收手机", Label, "标签_手机号码"}, {"编辑框_签名", Sender, "name"},
      {"编辑框_年", Year},                      {"编辑框_月", Month},
      {"编辑框_日", Day},
  };
  // The order total 123.6 rounds to 124 for the cash-on-delivery boxes.
  static const Table lht{
      {"编辑框_日期", DateText},                {"编辑框_寄单位", Sender, "company"},
      {"编辑框_寄地址", Sender, "address1"},    {"编辑框_寄电话", Sender, "phone1"},
      {"编辑框_寄手机", Sender, "phone2"},      {"编辑框_寄姓名", Sender, "name"},
      {"编辑框_收单位", Label, "标签_会员名"},  {"编辑框_收地址", Label, "标签_收货地址"},
      {"编辑框_收电话", Label, "标签_电话号码"}, {"编辑框_收手机", Label, "标签_手机号码"},
      {"编辑框_收姓名", Label, "标签_收件人"},  {"编辑框_小写", Literal, "124"},
      {"编辑框_万", Literal, "零"},             {"编辑框_千", Literal, "零"},
      {"编辑框_百", Literal, "壹"},             {"编辑框_拾", Literal, "贰"},
      {"编辑框_元", Literal, "肆"},             {"编辑框_角", Literal, "零"},
  };
  static const Table ems{
      {"编辑框_寄姓名", Sender, "name"},        {"编辑框_寄电话", Sender, "phone1"},
      {"编辑框_寄单位", Sender, "company"},     {"编辑框_寄地址", Sender, "address1"},
      {"编辑框_收姓名", Label, "标签_收件人"},  {"编辑框_收手机", Label, "标签_电话号码"},
      {"编辑框_收单位", Label, "标签_会员名"},  {"编辑框_收地址", Label, "标签_收货地址"},
      {"编辑框_签名", Sender, "name"},          {"编辑框_日期", DateText},
  };
  static const Table sf{
      {"编辑框_寄公司", Sender, "company"},     {"编辑框_联络人", Sender, "name"},
      {"编辑框_寄地址", Sender, "address1"},    {"编辑框_寄区号", Sender, "quhao"},
      {"编辑框_寄手机", Sender, "phone2"},      {"编辑框_收公司", Label, "标签_会员名"},
      {"编辑框_收姓名", Label, "标签_收件人"},  {"编辑框_收地址", Label, "标签_收货地址"},
      {"编辑框_收区号", Label, "标签_邮编"},    {"编辑框_收手机", Label, "标签_手机号码"},
      {"编辑框_签名", Literal, "客服部"},       {"编辑框_年", Year},
      {"编辑框_月", Month},                     {"编辑框_日", Day},
  };
  static const Table* tables[] = {&ht, &lht, &ems, &sf};
  return *tables[position];
}

// The sender in config.ini, all values distinct so a swap shows.
const std::pair<const char*, const char*> kSender[] = {
    {"name", "张三"},      {"company", "好物小店"}, {"address1", "白云区机场路1号"},
    {"phone1", "020-12345678"}, {"phone2", "13912345678"}, {"quhao", "020"},
};

QString senderValue(const char* key) {
  for (const auto& [k, v] : kSender)
    if (qstrcmp(k, key) == 0) return u(v);
  return {};
}

// config.ini in GBK, with or without the sender keys.
bool writeConfig(const QString& path, bool withSender) {
  std::string content = "[SETUP]\r\nSERVER=127.0.0.1\r\n";
  if (withSender)
    for (const auto& [key, value] : kSender) content += std::string(key) + "=" + toGbk(u(value)) + "\r\n";
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(content.data(), qint64(content.size())) == qint64(content.size());
}

// What the open form showed when it was found.
struct Seen {
  QString caption;
  QWidget* parent = nullptr;
  FieldValues fields;
};

}  // namespace

class WaybillFromDetailTest : public QObject {
  Q_OBJECT
 private slots:
  void formsStartFromTheWindowAndConfig_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("courier");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("withSender");
    const char* couriers[] = {"汇通快运", "联昊通", "EMS快递", "顺丰速运"};
    const char* captions[] = {"汇通快运单打印", "联昊通快递单打印", "EMS快递单打印", "顺丰快递打印"};
    for (int p = 0; p < 4; ++p)
      for (bool withSender : {true, false})
        QTest::addRow("%s, %s", couriers[p], withSender ? "sender in config.ini" : "no sender keys")
            << p << u(couriers[p]) << u(captions[p]) << withSender;
  }

  void formsStartFromTheWindowAndConfig() {
    QFETCH(int, position);
    QFETCH(QString, courier);
    QFETCH(QString, caption);
    QFETCH(bool, withSender);

    // A shop folder with a Chinese name still finds its config.ini.
    QTemporaryDir dir(QDir::tempPath() + u("/网店-XXXXXX"));
    QVERIFY(dir.isValid());
    const QString ini = dir.filePath(QStringLiteral("config.ini"));
    QVERIFY(writeConfig(ini, withSender));

    proto::OrderSummary order = sampleOrder();
    order[proto::OrderField::GoodsAmount] = "113.6";  // total 123.6: rounding shows
    OrderStoreFixture fixture(order);
    RecordingChannel channel;
    MapFetcher fetcher;
    RecordingBoxes boxes;
    OrderDetailWindow window(OrderDetailParts{fixture.store, fixture.key, channel, boxes, OD_SHIPPED_COURIER_LIST,
                                              DetailActions::standard(DeskConfig::forFile(ini.toStdU16String()))});
    window.start();
    window.show();
    QCOMPARE(window.labelText("标签_总金额"), u("123.60"));

    auto* box = window.findChild<QComboBox*>(u("组合框_快递公司"));
    QVERIFY(box);
    box->setCurrentIndex(position);
    QCOMPARE(window.selectedCourier(), courier);

    Seen seen;
    QTimer::singleShot(0, [&seen] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* form = qobject_cast<WaybillForm*>(modal)) {
        seen = {form->windowTitle(), form->parentWidget(), form->fieldValues()};
        if (auto* exit = form->findChild<QPushButton*>(u("按钮2"))) exit->click();
      }
      if (modal && modal->isVisible()) modal->close();  // never left waiting
    });
    const QDate today = QDate::currentDate();
    auto* button = window.findChild<QPushButton*>(u("按钮_打快递单"));
    QVERIFY(button);
    button->click();
    if (QDate::currentDate() != today) QSKIP("the date changed while the form was open");

    QCOMPARE(seen.caption, caption);
    QVERIFY(seen.parent == &window);
    const Table& table = formTable(position);
    QCOMPARE(seen.fields.size(), qsizetype(table.size()));  // the table names every field

    QSet<QString> labelValues;
    int labelsRead = 0;
    for (const Expect& e : table) {
      QString expected;
      switch (e.from) {
        case From::Label:
          expected = window.labelText(e.key);
          QVERIFY2(!expected.isEmpty(), e.key);
          labelValues.insert(expected);
          ++labelsRead;
          break;
        case From::Sender: expected = withSender ? senderValue(e.key) : QString(); break;
        case From::DateText:
          expected = u("%1年%2月%3日").arg(today.year()).arg(today.month()).arg(today.day());
          break;
        case From::Year: expected = QString::number(today.year()); break;
        case From::Month: expected = QString::number(today.month()); break;
        case From::Day: expected = QString::number(today.day()); break;
        case From::Literal: expected = u(e.key); break;
      }
      QVERIFY2(seen.fields.contains(u(e.field)), e.field);
      QVERIFY2(seen.fields.value(u(e.field)) == expected,
               qPrintable(u("%1: \"%2\", expected \"%3\"").arg(u(e.field), seen.fields.value(u(e.field)), expected)));
    }
    // Distinct labels, so a field filled from the wrong one cannot pass.
    QCOMPARE(labelValues.size(), labelsRead);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
  }
};

QTEST_MAIN(WaybillFromDetailTest)
#include "waybill_from_detail_test.moc"
