// TrackingWindow against an HTTP stand-in that answers like the tracking
// service: the exact query, the XML rules, the state texts and the quiet
// failures.
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTimer>
#include <memory>
#include <QtTest>

#include "desk/orders/tracking_window.h"
#include "tests/support/detail_test_support.h"

using namespace desk;
using namespace desk::test;

namespace {

QByteArray replyXml(const QByteArray& status, const QByteArray& state, const QByteArray& events = {}) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xml>\n  <message>ok</message>\n  <status>" + status +
         "</status>\n  <state>" + state + "</state>\n" + events + "</xml>\n";
}

QByteArray fiveEvents() {
  QByteArray events;
  for (int i = 1; i <= 5; ++i)
    events += "  <data><time>2026-12-0" + QByteArray::number(i) + " 10:00:00</time><context>" +
              QStringLiteral("第%1站 &amp; 转运").arg(i).toUtf8() + "</context></data>\n";
  return events;
}

// Runs `act` on the tracking window once it is shown modally.
void whenTrackingWindowOpens(std::function<void(TrackingWindow&)> act) {
  auto* poll = new QTimer;
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, act] {
    auto* window = qobject_cast<TrackingWindow*>(QApplication::activeModalWidget());
    if (!window) return;
    poll->stop();
    poll->deleteLater();
    act(*window);
  });
  poll->start();
}

// Starts the window's query and waits for its answer to be shown.
bool answeredAfterTracking(TrackingWindow& window, TrackingSettings settings) {
  window.track(std::move(settings));
  return QTest::qWaitFor([&window] { return window.answered(); }, 20000);
}

bool noMessageBoxOpen() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (qobject_cast<QMessageBox*>(widget) && widget->isVisible()) return false;
  return true;
}

}  // namespace

class TrackingWindowTest : public QObject {
  Q_OBJECT

  TrackingStandIn standIn;

  TrackingSettings settings(std::string appKey = "KEY123") const {
    TrackingSettings s;
    s.appKey = std::move(appKey);
    s.service = standIn.service();
    return s;
  }

 private slots:
  void signedForWithFiveEvents() {
    standIn.body = replyXml("1", "3", fiveEvents());
    TrackingWindow window(QStringLiteral("顺丰速运"), QStringLiteral("SF123"));
    QVERIFY(answeredAfterTracking(window, settings()));
    QCOMPARE(standIn.targets.last(), QStringLiteral("/api?id=KEY123&com=shunfeng&nu=SF123&show=1&muti=1&order=asc"));
    QCOMPARE(window.windowTitle(), QStringLiteral("快递追踪"));
    QCOMPARE(window.size(), QSize(662, 298));
    QCOMPARE(window.courierName(), QStringLiteral("顺丰速运"));
    QCOMPARE(window.trackingNumber(), QStringLiteral("SF123"));
    QCOMPARE(window.stateText(), QStringLiteral("已签收"));
    const QStringList events = window.events();
    QCOMPARE(events.size(), 5);
    QCOMPARE(events.first(), QStringLiteral("2026-12-01 10:00:00 第1站 & 转运"));
    QCOMPARE(events.last(), QStringLiteral("2026-12-05 10:00:00 第5站 & 转运"));
  }

  void markupInTheNumberIsShownAsTyped() {
    standIn.body = replyXml("0", "2");
    TrackingWindow window(QStringLiteral("顺丰速运"), QStringLiteral("<b>SF1</b>"));
    QVERIFY(answeredAfterTracking(window, settings()));
    for (const QLabel* shown : window.findChildren<QLabel*>())
      QVERIFY2(shown->textFormat() == Qt::PlainText, qPrintable(shown->objectName()));
    QCOMPARE(standIn.targets.last(), QStringLiteral("/api?id=KEY123&com=shunfeng&nu=%3Cb%3ESF1%3C%2Fb%3E&show=1&muti=1&order=asc"));
  }

  void problemParcelHasNoEvents() {
    standIn.body = replyXml("0", "2", fiveEvents());
    TrackingWindow window(QStringLiteral("申通快递"), QStringLiteral("ST1"));
    QVERIFY(answeredAfterTracking(window, settings()));
    QCOMPARE(window.stateText(), QStringLiteral("疑难件"));
    QVERIFY(window.events().isEmpty());
  }

  void stateTexts_data() {
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<QString>("shown");
    const char* texts[] = {"在途", "揽件", "疑难件", "已签收", "已退货", "派件中", "退回中"};
    for (int code = 0; code <= 6; ++code)
      QTest::addRow("state %d", code) << QByteArray::number(code) << QString::fromUtf8(texts[code]);
    QTest::newRow("unknown") << QByteArray("9") << QString();
    QTest::newRow("cdata") << QByteArray("<![CDATA[3]]>") << QStringLiteral("已签收");
    QTest::newRow("blank around") << QByteArray("\r\n\t 4 \n") << QStringLiteral("已退货");
  }
  void stateTexts() {
    QFETCH(QByteArray, state);
    standIn.body = replyXml("1", state);
    TrackingWindow window(QStringLiteral("韵达快运"), QStringLiteral("Y1"));
    QVERIFY(answeredAfterTracking(window, settings()));
    QTEST(window.stateText(), "shown");
    QVERIFY(window.events().isEmpty());
  }

  void unusableRepliesShowOnlyTheParcel_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("invalid UTF-8") << QByteArray(replyXml("1", "3", fiveEvents()).replace("ok", "\xc3\x28"));
    QTest::newRow("no GBK form") << QByteArray(replyXml("1", "3", fiveEvents()).replace("ok", "\xf0\x9f\x93\xa6"));
    QTest::newRow("not XML") << QByteArray("<html><body>502 Bad Gateway");
    QTest::newRow("JSON") << QByteArray("{\"status\":\"1\",\"state\":\"3\",\"data\":[]}");
    QTest::newRow("empty") << QByteArray();
  }
  void unusableRepliesShowOnlyTheParcel() {
    QFETCH(QByteArray, body);
    standIn.body = body;
    TrackingWindow window(QStringLiteral("EMS快递"), QStringLiteral("E1"));
    QVERIFY(answeredAfterTracking(window, settings()));
    QCOMPARE(window.courierName(), QStringLiteral("EMS快递"));
    QCOMPARE(window.trackingNumber(), QStringLiteral("E1"));
    QCOMPARE(window.stateText(), QString());
    QVERIFY(window.events().isEmpty());
    QVERIFY(noMessageBoxOpen());
  }

  void emptyKeyAndUnknownCourierTravelEmpty() {
    standIn.body = replyXml("0", "");
    TrackingWindow window(QStringLiteral("顺丰快递"), QStringLiteral("A B&C"));
    QVERIFY(answeredAfterTracking(window, settings("")));
    QCOMPARE(standIn.targets.last(), QStringLiteral("/api?id=&com=&nu=A%20B%26C&show=1&muti=1&order=asc"));
    QCOMPARE(window.stateText(), QString());
  }

  void failedRequestShowsNoMessage() {
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    TrackingSettings s = settings();
    s.service = QStringLiteral("http://127.0.0.1:%1").arg(port);
    TrackingWindow window(QStringLiteral("顺丰速运"), QStringLiteral("SF9"));
    QVERIFY(answeredAfterTracking(window, s));
    QCOMPARE(window.stateText(), QString());
    QVERIFY(window.events().isEmpty());
    QVERIFY(noMessageBoxOpen());
  }

  // A service that takes the connection and never answers: the window is
  // shown and works meanwhile (its 退出 closes it at once), and a window
  // closed with its query still out lets the query go.
  void aSilentServiceHoldsNothingUp() {
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    TrackingSettings s = settings();
    s.service = QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort());
    auto window = std::make_unique<TrackingWindow>(QStringLiteral("顺丰速运"), QStringLiteral("SF8"));
    window->track(s);
    QCOMPARE(window->stateText(), QStringLiteral("查询中…"));
    QVERIFY(!window->answered());
    QVERIFY(QTest::qWaitFor([&silent] { return silent.hasPendingConnections(); }, 5000));
    window->show();
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("按钮1")), Qt::LeftButton);
    QVERIFY(!window->isVisible());
    QVERIFY(!window->answered());
    window.reset();  // the query still out: dropped, nothing runs for the gone window
  }

  void openReadsTheSettingsAtEveryOpening() {
    QTemporaryDir dir;
    const QString ini = dir.filePath("config.ini");
    auto writeIni = [&](const QByteArray& key) {
      QFile file(ini);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("[SETUP]\nAppKey=" + key + "\nTRACKURL=" + standIn.service().toUtf8() + "/\n");
    };
    standIn.body = replyXml("1", "0", fiveEvents());
    QStringList shown;
    for (const QByteArray& key : {QByteArray("first"), QByteArray("second")}) {
      writeIni(key);
      whenTrackingWindowOpens([&shown](TrackingWindow& window) {
        QVERIFY(QTest::qWaitFor([&window] { return window.answered(); }, 20000));
        shown << window.stateText();
        window.findChild<QPushButton*>(QStringLiteral("按钮1"))->click();
      });
      TrackingWindow::open(QStringLiteral("圆通速递"), QStringLiteral("YT7"), DeskConfig::forFile(ini.toStdString()), nullptr);
      QCOMPARE(standIn.targets.last(),
               QStringLiteral("/api?id=%1&com=yuantong&nu=YT7&show=1&muti=1&order=asc").arg(QString::fromLatin1(key)));
    }
    QCOMPARE(shown, (QStringList{"在途", "在途"}));
  }
};

QTEST_MAIN(TrackingWindowTest)
#include "tracking_window_test.moc"
