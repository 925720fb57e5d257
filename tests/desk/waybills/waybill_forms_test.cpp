// The four forms as an agent meets them: first values from the order and
// config.ini, the numeral boxes following the amount, "打印" / "退出".
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "desk/core/gbk.h"
#include "desk/waybills/print_font.h"
#include "desk/waybills/waybill_form.h"
#include "desk/waybills/waybill_launcher.h"
#include "pdf_capture.h"

using namespace desk;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

WaybillOrder sampleOrder() {
  WaybillOrder o;
  o.consignee = u("李四");
  o.memberName = u("lisi2011");
  o.address = u("天河区体育西路123号");
  o.mobile = u("13912345678");
  o.telephone = u("020-87654321");
  o.province = u("广东");
  o.postcode = u("510620");
  o.total = u("123.5");
  o.paymentMethod = u("货到付款");
  return o;
}

SenderProfile sampleSender() {
  SenderProfile s;
  s.name = u("张三");
  s.company = u("好物小店");
  s.address1 = u("白云区机场路1号");
  s.phone1 = u("020-12345678");
  s.phone2 = u("13800138000");
  s.quhao = u("020");
  return s;
}

const QDate kToday(2011, 12, 23);

WaybillInputs inputs(SenderProfile sender = sampleSender()) {
  return {sampleOrder(), std::move(sender), kToday, {}};
}

void clickButton(QWidget& form, const char* name) {
  auto* button = form.findChild<QPushButton*>(u(name));
  QVERIFY(button);
  QTest::mouseClick(button, Qt::LeftButton);
}

QString writeConfig(const QTemporaryDir& dir, const std::string& lines) {
  const QString ini = dir.filePath(QStringLiteral("config.ini"));
  QFile f(ini);
  if (f.open(QIODevice::WriteOnly)) f.write(("[SETUP]\r\n" + lines).c_str());
  return ini;
}

// Opens the form of `position` through the launcher and runs `agent` on it
// once it is the active modal window.
void withForm(int position, const QString& ini, PrintDialogs& dialogs,
              const std::function<void(WaybillForm&)>& agent) {
  bool ran = false;
  QTimer::singleShot(0, [&] {
    auto* form = qobject_cast<WaybillForm*>(QApplication::activeModalWidget());
    if (!form || !QTest::qWaitForWindowActive(form)) return;
    ran = true;
    agent(*form);
    if (form->isVisible()) form->reject();
  });
  QVERIFY(openWaybillForm(position, sampleOrder(), DeskConfig::forFile(ini.toStdU16String()), nullptr, dialogs));
  QVERIFY2(ran, "the form was not active");
}

bool pdfHasWord(const QString& pdf, const QString& word) {
  for (const auto& w : testing::readPdf(pdf).words)
    if (w.text == word) return true;
  return false;
}

using Expected = std::initializer_list<std::pair<const char*, const char*>>;

void expectFields(const WaybillForm& form, Expected expected) {
  for (const auto& [name, value] : expected)
    QCOMPARE(form.fieldText(u(name)), u(value));
}

}  // namespace

class WaybillFormsTest : public QObject {
  Q_OBJECT
 private slots:
  // Every field's first value on each courier's form: the EMS recipient
  // phone is the telephone, the 顺丰 area code the postcode and its
  // signature the design's, the 联昊通 amount rounded with its numerals.
  void firstValues_data() {
    QTest::addColumn<int>("courier");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("expected");  // name, value, name, value...
    auto pairs = [](Expected e) {
      QStringList l;
      for (const auto& [name, value] : e) l << u(name) << u(value);
      return l;
    };
    QTest::newRow("汇通快运") << int(Courier::Ht) << u("汇通快运单打印")
        << pairs({{"编辑框_寄姓名", "张三"}, {"编辑框_寄单位", "好物小店"},
                  {"编辑框_寄地址", "白云区机场路1号"}, {"编辑框_寄电话", "020-12345678"},
                  {"编辑框_寄手机", "13800138000"}, {"编辑框_收姓名", "李四"},
                  {"编辑框_收省", "广东"}, {"编辑框_收单位", "lisi2011"},
                  {"编辑框_收地址", "天河区体育西路123号"}, {"编辑框_收电话", "020-87654321"},
                  {"编辑框_收手机", "13912345678"}, {"编辑框_签名", "张三"},
                  {"编辑框_年", "2011"}, {"编辑框_月", "12"}, {"编辑框_日", "23"}});
    QTest::newRow("联昊通") << int(Courier::Lht) << u("联昊通快递单打印")
        << pairs({{"编辑框_日期", "2011年12月23日"}, {"编辑框_寄单位", "好物小店"},
                  {"编辑框_寄地址", "白云区机场路1号"}, {"编辑框_寄电话", "020-12345678"},
                  {"编辑框_寄手机", "13800138000"}, {"编辑框_寄姓名", "张三"},
                  {"编辑框_收单位", "lisi2011"}, {"编辑框_收地址", "天河区体育西路123号"},
                  {"编辑框_收电话", "020-87654321"}, {"编辑框_收手机", "13912345678"},
                  {"编辑框_收姓名", "李四"}, {"编辑框_小写", "124"},
                  {"编辑框_万", "零"}, {"编辑框_千", "零"}, {"编辑框_百", "壹"},
                  {"编辑框_拾", "贰"}, {"编辑框_元", "肆"}, {"编辑框_角", "零"}});
    QTest::newRow("EMS") << int(Courier::Ems) << u("EMS快递单打印")
        << pairs({{"编辑框_寄姓名", "张三"}, {"编辑框_寄电话", "020-12345678"},
                  {"编辑框_寄单位", "好物小店"}, {"编辑框_寄地址", "白云区机场路1号"},
                  {"编辑框_收姓名", "李四"}, {"编辑框_收手机", "020-87654321"},
                  {"编辑框_收单位", "lisi2011"}, {"编辑框_收地址", "天河区体育西路123号"},
                  {"编辑框_签名", "张三"}, {"编辑框_日期", "2011年12月23日"}});
    QTest::newRow("顺丰") << int(Courier::Sf) << u("顺丰快递打印")
        << pairs({{"编辑框_寄公司", "好物小店"}, {"编辑框_联络人", "张三"},
                  {"编辑框_寄地址", "白云区机场路1号"}, {"编辑框_寄区号", "020"},
                  {"编辑框_寄手机", "13800138000"}, {"编辑框_收公司", "lisi2011"},
                  {"编辑框_收姓名", "李四"}, {"编辑框_收地址", "天河区体育西路123号"},
                  {"编辑框_收区号", "510620"}, {"编辑框_收手机", "13912345678"},
                  {"编辑框_签名", "客服部"}, {"编辑框_年", "2011"}, {"编辑框_月", "12"},
                  {"编辑框_日", "23"}});
  }
  void firstValues() {
    QFETCH(int, courier);
    QFETCH(QString, caption);
    QFETCH(QStringList, expected);
    testing::PdfPrintDialogs dialogs({}, false);
    WaybillForm form(static_cast<Courier>(courier), inputs(), dialogs);
    QCOMPARE(form.windowTitle(), caption);
    for (qsizetype i = 0; i + 1 < expected.size(); i += 2) QCOMPARE(form.fieldText(expected[i]), expected[i + 1]);
  }

  void lhtDigitsFollowTyping() {
    testing::PdfPrintDialogs dialogs({}, false);
    WaybillInputs in = inputs();
    in.order.total = u("123.49");
    WaybillForm form(Courier::Lht, in, dialogs);
    QCOMPARE(form.fieldText(u"编辑框_小写"), u("123"));
    QLineEdit* amount = form.field(u"编辑框_小写");
    amount->clear();
    expectFields(form, {{"编辑框_万", "零"}, {"编辑框_元", "零"}, {"编辑框_角", "零"}});
    QTest::keyClicks(amount, QStringLiteral("12.5"));
    expectFields(form, {{"编辑框_万", "零"}, {"编辑框_千", "壹"}, {"编辑框_百", "贰"},
                        {"编辑框_拾", "零"}, {"编辑框_元", "伍"}, {"编辑框_角", "零"}});
    // a numeral typed over by hand stays until the amount changes again
    form.field(u"编辑框_角")->setText(u("伍"));
    QCOMPARE(form.fieldText(u"编辑框_角"), u("伍"));
  }

  // The courier collects money only for an order paid on delivery; the
  // agent may still type an amount.
  void lhtAmountOnlyForCashOnDelivery_data() {
    QTest::addColumn<QString>("payment");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("bai");
    QTest::newRow("cash on delivery") << u("货到付款") << u("124") << u("壹");
    QTest::newRow("paid online") << u("支付宝") << u("0") << u("零");
    QTest::newRow("bank transfer") << u("银行汇款/转帐") << u("0") << u("零");
    QTest::newRow("none shown") << QString() << u("0") << u("零");
  }
  void lhtAmountOnlyForCashOnDelivery() {
    QFETCH(QString, payment);
    QFETCH(QString, amount);
    QFETCH(QString, bai);
    testing::PdfPrintDialogs dialogs({}, false);
    WaybillInputs in = inputs();
    in.order.paymentMethod = payment;
    WaybillForm form(Courier::Lht, in, dialogs);
    QCOMPARE(form.fieldText(u"编辑框_小写"), amount);
    QCOMPARE(form.fieldText(u"编辑框_百"), bai);
    QTest::keyClicks(form.field(u"编辑框_小写"), QStringLiteral("5"));
    QCOMPARE(form.fieldText(u"编辑框_小写"), amount + u'5');
  }

  void emptyProfileGivesEmptySenderFields() {
    testing::PdfPrintDialogs dialogs({}, false);
    WaybillForm sf(Courier::Sf, inputs(SenderProfile{}), dialogs);
    for (const char* name : {"编辑框_寄公司", "编辑框_联络人", "编辑框_寄地址", "编辑框_寄区号", "编辑框_寄手机"})
      QVERIFY2(sf.fieldText(u(name)).isEmpty(), name);
    QCOMPARE(sf.fieldText(u"编辑框_签名"), u("客服部"));
    WaybillForm ht(Courier::Ht, inputs(SenderProfile{}), dialogs);
    QVERIFY(ht.fieldText(u"编辑框_寄姓名").isEmpty());
    QVERIFY(ht.fieldText(u"编辑框_签名").isEmpty());
  }

  void senderProfileReadsGbkConfig() {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("config.ini"));
    QFile f(ini);
    QVERIFY(f.open(QIODevice::WriteOnly));
    const std::string content = "[SETUP]\r\nSERVER=127.0.0.1\r\nname=" + toGbk(u("张三")) +
                                "\r\ncompany=" + toGbk(u("好物小店")) + "\r\naddress1=" +
                                toGbk(u("白云区机场路1号")) + "\r\nphone1=020-1\r\nphone2=138\r\n";
    f.write(content.data(), qint64(content.size()));
    f.close();
    const SenderProfile p = SenderProfile::from(DeskConfig::forFile(ini.toStdU16String()));
    QCOMPARE(p.name, u("张三"));
    QCOMPARE(p.company, u("好物小店"));
    QCOMPARE(p.address1, u("白云区机场路1号"));
    QCOMPARE(p.phone1, u("020-1"));
    QCOMPARE(p.phone2, u("138"));
    QVERIFY(p.quhao.isEmpty());
    QVERIFY(SenderProfile::from(DeskConfig::forFile(dir.filePath(QStringLiteral("missing.ini")).toStdU16String())).name.isEmpty());
  }

  void launcherOpensTheCouriersFormModally() {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("config.ini"));
    QFile f(ini);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(("[SETUP]\r\nname=" + toGbk(u("王五")) + "\r\n").c_str());
    f.close();
    const char* captions[] = {"汇通快运单打印", "联昊通快递单打印", "EMS快递单打印", "顺丰快递打印"};
    for (int position = 0; position < 4; ++position) {
      QString seenCaption, seenSender;
      QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<WaybillForm*>(QApplication::activeModalWidget());
        if (!form) return;
        seenCaption = form->windowTitle();
        seenSender = form->fieldText(position == 3 ? u"编辑框_联络人" : u"编辑框_寄姓名");
        clickButton(*form, "按钮2");
      });
      testing::PdfPrintDialogs dialogs({}, false);
      QVERIFY(openWaybillForm(position, sampleOrder(), DeskConfig::forFile(ini.toStdU16String()), nullptr, dialogs));
      QCOMPARE(seenCaption, u(captions[position]));
      QCOMPARE(seenSender, u("王五"));
    }
  }

  // Enter (main or keypad) in a field goes on to the next one and opens no
  // print dialog; "打印" then prints what the agent typed.
  void enterMovesOnAndNeverPrints() {
    const char* afterAddress[] = {"编辑框_收电话", "编辑框_收电话", "编辑框_签名", "编辑框_收区号"};
    QTemporaryDir dir;
    const QString ini = writeConfig(dir, "name=" + toGbk(u("王五")) + "\r\n");
    for (int position = 0; position < 4; ++position) {
      const QString pdf = dir.filePath(QStringLiteral("form%1.pdf").arg(position));
      testing::PdfPrintDialogs dialogs(pdf, true);
      withForm(position, ini, dialogs, [&](WaybillForm& form) {
        QLineEdit* address = form.field(u"编辑框_收地址");
        address->setFocus();
        QTest::keyClicks(address, QStringLiteral("Tower2"));
        QTest::keyClick(address, Qt::Key_Return);
        QWidget* next = QApplication::focusWidget();
        QVERIFY(next);
        QCOMPARE(next->objectName(), u(afterAddress[position]));
        QTest::keyClick(next, Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(QApplication::focusWidget() != next);
        QCOMPARE(dialogs.asked, 0);
        QVERIFY(form.isVisible());
        clickButton(form, "按钮1");
        QCOMPARE(dialogs.asked, 1);
      });
      QVERIFY2(pdfHasWord(pdf, u("天河区体育西路123号Tower2")), qPrintable(pdf));
    }
  }

  // PRINTFONT names the family every form prints in; one not installed
  // leaves the default CJK sans.
  void printFontFromConfig() {
    const QString sans = waybillFont().family();
    QVERIFY(sans.contains(QStringLiteral("CJK")));
    const std::pair<const char*, QString> cases[] = {
        {"Noto Serif CJK SC", QStringLiteral("Noto Serif CJK SC")},
        {"No Such Font", sans},
        {"", sans},
    };
    for (const auto& [configured, family] : cases) {
      QTemporaryDir dir;
      const QString ini = writeConfig(dir, std::string("KEYTEXT=k\r\nPRINTFONT=") + configured + "\r\n");
      for (int position = 0; position < 4; ++position) {
        const QString pdf = dir.filePath(QStringLiteral("form%1.pdf").arg(position));
        testing::PdfPrintDialogs dialogs(pdf, true);
        withForm(position, ini, dialogs, [&](WaybillForm& form) { clickButton(form, "按钮1"); });
        const QStringList fonts = testing::pdfFonts(pdf);
        QVERIFY2(!fonts.isEmpty(), configured);
        for (const QString& font : fonts)
          QVERIFY2(testing::isOfFamily(font, family), qPrintable(font + QStringLiteral(" for ") + u(configured)));
      }
    }
  }

  void launcherOpensNothingForOtherPositions() {
    for (int position : {-1, 4, 7}) {
      bool opened = false;
      QTimer::singleShot(0, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) { opened = true; w->close(); }
      });
      QVERIFY(!openWaybillForm(position, sampleOrder(), DeskConfig::forFile({}), nullptr));
      QCoreApplication::processEvents();
      QVERIFY(!opened);
    }
  }

  void printCancelledKeepsTheFormOpenAndPrintsNothing() {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("w.pdf"));
    testing::PdfPrintDialogs dialogs(pdf, false);
    WaybillForm form(Courier::Ems, inputs(), dialogs);
    form.show();
    clickButton(form, "按钮1");
    QCOMPARE(dialogs.asked, 1);
    QVERIFY(form.isVisible());
    QVERIFY(!QFile::exists(pdf));
  }

  void printPutsTheFieldsOnThePage() {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("w.pdf"));
    testing::PdfPrintDialogs dialogs(pdf, true);
    WaybillForm form(Courier::Ht, inputs(), dialogs);
    form.field(u"编辑框_收姓名")->setText(u("赵六"));  // the agent's correction prints
    form.show();
    clickButton(form, "按钮1");
    QVERIFY(form.isVisible());
    const testing::PdfPage page = testing::readPdf(pdf);
    auto at = [&](const char* text, int x, int y) {
      for (const auto& w : page.words)
        if (w.text == u(text) && qAbs(w.xMin - testing::tenthsToPt(x)) < 1.5 &&
            qAbs(w.yMin - testing::tenthsToPt(y)) < 1.5)
          return true;
      return false;
    };
    QVERIFY(at("张三", 300, 240));
    QVERIFY(at("赵六", 1300, 240));
    QVERIFY(at("2011", 200, 1030));
  }

  void sfClosesAfterPrintEitherWay() {
    for (bool accept : {false, true}) {
      QTemporaryDir dir;
      const QString pdf = dir.filePath(QStringLiteral("sf.pdf"));
      testing::PdfPrintDialogs dialogs(pdf, accept);
      WaybillForm form(Courier::Sf, inputs(), dialogs);
      form.show();
      clickButton(form, "按钮1");
      QVERIFY(!form.isVisible());
      QCOMPARE(QFile::exists(pdf), accept);
    }
  }

  void previewButtonShowsThePage() {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("p.pdf"));
    testing::PdfPrintDialogs dialogs(pdf, true);
    WaybillForm form(Courier::Lht, inputs(), dialogs);
    form.show();
    clickButton(form, "按钮_预览");
    QCOMPARE(dialogs.previews, 1);
    QCOMPARE(dialogs.asked, 0);
    QVERIFY(form.isVisible());
    bool found = false;
    for (const auto& w : testing::readPdf(pdf).words) found |= w.text == u("124.00");
    QVERIFY(found);
  }

  void exitCloses() {
    testing::PdfPrintDialogs dialogs({}, true);
    WaybillForm form(Courier::Ht, inputs(), dialogs);
    form.show();
    clickButton(form, "按钮2");
    QVERIFY(!form.isVisible());
    QCOMPARE(dialogs.asked, 0);
  }
};

QTEST_MAIN(WaybillFormsTest)
#include "waybill_forms_test.moc"
