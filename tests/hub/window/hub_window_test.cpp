// The hub's console window under the offscreen platform: the log and roster
// lists fed from worker threads, the timers, the kick through real desk
// connections, the notification area, the close, and the windowed start-up
// against the test MariaDB.
#include <atomic>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include <QApplication>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include "hub/console_feed.h"
#include "hub/console_tray.h"
#include "hub/core/hub_service.h"
#include "hub/hub_window.h"
#include "hub/windowed_hub.h"
#include "protocol/messages.h"
#include "tests/support/hub_harness.h"
#include "tests/support/running_hub.h"
#include "tests/support/gbk_text.h"

using namespace std::chrono_literals;
using hubwindowtest::keyText;
using hubwindowtest::RunningHub;
using testsupport::gbk;

namespace {

const QString kConnected = QStringLiteral("  数据库连接成功");
const QString kFailed = QStringLiteral("  数据库连接失败,20秒后重新连接");

QListWidget* logList(QWidget& w) { return w.findChild<QListWidget*>(QStringLiteral("列表框1")); }
QListWidget* rosterList(QWidget& w) { return w.findChild<QListWidget*>(QStringLiteral("列表框2")); }
QTimer* timerNamed(QWidget& w, const char* name) { return w.findChild<QTimer*>(QString::fromUtf8(name)); }
QMenu* deskMenu(QWidget& w) { return w.findChild<QMenu*>(QStringLiteral("操作")); }

// A right click as the operator makes it: the press (which selects the row
// under it), then the context-menu request, then the release.
void rightClick(QListWidget* list, const QPoint& at) {
  QWidget* viewport = list->viewport();
  QTest::mousePress(viewport, Qt::RightButton, {}, at);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
  QApplication::sendEvent(viewport, &event);
  QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
}

void fire(QTimer* timer) { QVERIFY(QMetaObject::invokeMethod(timer, "timeout")); }

// Calls `shown` each time a window is shown.
struct ShowWatch : QObject {
  ShowWatch(QWidget& window, std::function<void()> shown) : shown_(std::move(shown)) { window.installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) shown_();
    return false;
  }
  std::function<void()> shown_;
};

QStringList texts(QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

// Why the windowed start refused these settings; "<started>" when it did
// not refuse, or made the hub service all the same.
std::string refusalOf(const char* setupIni) {
  testsupport::TempDir dir;
  std::ofstream(dir.path() / "setup.ini") << setupIni;
  hub::WindowedHubOptions options;
  options.settingsFile = dir.path() / "setup.ini";
  hub::WindowedHub h(std::move(options));
  std::string error;
  if (h.start(&error) || h.service() != nullptr) return "<started>";
  return error;
}

// Log lines without their time stamp; a line whose stamp is malformed
// keeps a marker so that the comparison fails.
QStringList logTexts(QWidget& w) {
  static const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}"));
  QStringList out;
  for (const QString& line : texts(logList(w))) {
    auto m = stamp.match(line);
    out << (m.hasMatch() ? line.mid(m.capturedLength()) : QStringLiteral("<no stamp>") + line);
  }
  return out;
}

QList<qlonglong> connections(QListWidget* list) {
  QList<qlonglong> out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->data(Qt::UserRole).toLongLong();
  return out;
}

}  // namespace

#define REQUIRE_MYSQL()                                                  \
  do {                                                                   \
    if (!testsupport::MysqlServer::fromEnvironment()) {                  \
      if (testsupport::servicesRequired()) QFAIL("OD_TEST_MYSQL_* not set"); \
      QSKIP("no test MariaDB (OD_TEST_MYSQL_* not set)");                \
    }                                                                    \
  } while (0)

class HubWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

  void layoutAndNames() {
    hub::HubWindow w;
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("Marlune服务端"));
    QCOMPARE(w.pos(), QPoint(50, 50));
    QCOMPARE(logList(w)->geometry(), QRect(0, 0, 416, 332));
    QCOMPARE(rosterList(w)->geometry(), QRect(416, 1, 96, 332));
    QVERIFY(w.rect().contains(rosterList(w)->geometry()));
    QVERIFY(!w.windowIcon().isNull());
    QCOMPARE(timerNamed(w, "时钟1")->interval(), 60000);
    QVERIFY(timerNamed(w, "时钟1")->isActive());
    QCOMPARE(timerNamed(w, "时钟2")->interval(), 0);
    QVERIFY(!timerNamed(w, "时钟2")->isActive());
    QCOMPARE(deskMenu(w)->title(), QStringLiteral("操作"));
    QCOMPARE(deskMenu(w)->actions().size(), 1);
    QCOMPARE(deskMenu(w)->actions().first()->text(), QStringLiteral("踢人"));
  }

  // A worker hands over lines without the window thread running at all,
  // and they show in the order they were made, scrolled to the newest.
  void linesFromAWorkerArriveInOrder() {
    hub::HubWindow w;
    hub::ConsoleFeed feed;
    w.listenTo(feed);
    w.show();
    constexpr int kLines = 3000;
    auto worker = std::async(std::launch::async, [&] {
      for (int i = 0; i < kLines; ++i) feed.logLine(gbk("  第" + std::to_string(i) + "行"));
    });
    QCOMPARE(worker.wait_for(10s), std::future_status::ready);
    QCOMPARE(logList(w)->count(), 0);  // nothing delivered while this thread was busy
    QTRY_COMPARE(logList(w)->count(), kLines);
    for (int i : {0, 1, 1500, kLines - 1})
      QCOMPARE(logList(w)->item(i)->text(), QStringLiteral("  第%1行").arg(i));
    QScrollBar* bar = logList(w)->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    QTRY_COMPARE(bar->value(), bar->maximum());
    feed.logLine("newest");
    QTRY_COMPARE(logList(w)->count(), kLines + 1);
    QTRY_COMPARE(bar->value(), bar->maximum());
    QVERIFY(logList(w)->visualItemRect(logList(w)->item(kLines)).intersects(logList(w)->viewport()->rect()));
  }

  void aFloodOfLinesIsBounded() {
    hub::HubWindow w;
    for (int i = 0; i < hub::HubWindow::kMaxLogLines + 5; ++i) w.appendLogLine(QByteArray::number(i));
    QVERIFY(logList(w)->count() <= hub::HubWindow::kMaxLogLines);
    QCOMPARE(logList(w)->item(logList(w)->count() - 1)->text(), QString::number(hub::HubWindow::kMaxLogLines + 4));
  }

  // 时钟1: the lines go, then the working set is trimmed; lines after the
  // clearing stay until the next period.
  void clearTimerClearsThenTrims() {
    QList<int> linesAtTrim;
    hub::HubWindow::Seams seams;
    hub::HubWindow* self = nullptr;
    seams.trimWorkingSet = [&] { linesAtTrim << logList(*self)->count(); };
    hub::HubWindow w(seams);
    self = &w;
    w.appendLogLine("2012-01-03 10:00:30  a");
    w.appendLogLine("2012-01-03 10:00:30  b");
    fire(timerNamed(w, "时钟1"));
    QCOMPARE(logList(w)->count(), 0);
    QCOMPARE(linesAtTrim, QList<int>{0});
    w.appendLogLine("2012-01-03 10:00:31  c");
    QCOMPARE(texts(logList(w)), QStringList{QStringLiteral("2012-01-03 10:00:31  c")});
    fire(timerNamed(w, "时钟1"));
    QCOMPARE(logList(w)->count(), 0);
    QCOMPARE(linesAtTrim, (QList<int>{0, 0}));
  }

  // Names shown as GBK text, connection numbers as item data; a refresh
  // keeps the selected desk selected; the menu only with a row selected.
  void rosterRefreshAndMenuOffer() {
    hub::HubWindow w;
    hub::ConsoleFeed feed;
    w.listenTo(feed);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    std::thread([&] { feed.rosterChanged({{7, gbk("张三")}, {9, "bob"}}); }).join();
    QTRY_COMPARE(rosterList(w)->count(), 2);
    QCOMPARE(texts(rosterList(w)), (QStringList{QStringLiteral("张三"), QStringLiteral("bob")}));
    QCOMPARE(connections(rosterList(w)), (QList<qlonglong>{7, 9}));

    QListWidget* list = rosterList(w);
    QSignalSpy offered(deskMenu(w), &QMenu::aboutToShow);
    const QPoint below(10, list->viewport()->height() - 5);  // under the last row
    rightClick(list, below);
    QVERIFY(!deskMenu(w)->isVisible());

    list->item(1)->setSelected(true);
    std::thread([&] { feed.rosterChanged({{5, "ann"}, {9, "bob"}}); }).join();
    QTRY_COMPARE(texts(list).first(), QStringLiteral("ann"));
    QCOMPARE(list->selectedItems().size(), 1);
    QCOMPARE(list->selectedItems().first()->data(Qt::UserRole).toLongLong(), 9);

    rightClick(list, list->visualItemRect(list->item(0)).center());
    QTRY_VERIFY(deskMenu(w)->isVisible());
    QCOMPARE(offered.count(), 1);  // the click under the rows offered nothing
    QCOMPARE(list->selectedItems().first()->text(), QStringLiteral("ann"));
    deskMenu(w)->hide();
  }

  void minimiseIntoTheNotificationArea_data() {
    QTest::addColumn<bool>("trayAvailable");
    QTest::newRow("notification area") << true;
    QTest::newRow("none") << false;
  }

  void minimiseIntoTheNotificationArea() {
    QFETCH(bool, trayAvailable);
    hub::HubWindow::Seams seams;
    seams.trayAvailable = [=] { return trayAvailable; };
    hub::HubWindow w(seams);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.showMinimized();
    bool settled = false;  // runs after whatever the minimise posted
    QTimer::singleShot(0, &w, [&] { settled = true; });
    QTRY_VERIFY(settled);
    if (!trayAvailable) {
      // Without a notification area a hidden window could never come back.
      QVERIFY(w.isVisible());
      QVERIFY(w.isMinimized());
      QVERIFY(!w.tray().isShown());
      return;
    }
    QVERIFY(!w.isVisible());
    QVERIFY(w.tray().isShown());
    QSystemTrayIcon* icon = w.tray().icon();
    QCOMPARE(icon->toolTip(), QStringLiteral("Brisvale服务端"));
    QVERIFY(!icon->icon().isNull());
    // Only the click brings it back; it comes last, so once the window is
    // back every earlier activation has been handled.
    auto last = QSystemTrayIcon::Unknown;
    QList<QSystemTrayIcon::ActivationReason> shownAfter;
    ShowWatch watch(w, [&] { shownAfter << last; });
    for (auto reason : {QSystemTrayIcon::DoubleClick, QSystemTrayIcon::Context, QSystemTrayIcon::MiddleClick}) {
      emit icon->activated(last = reason);
      QVERIFY(!w.isVisible());
      QVERIFY(w.tray().isShown());
    }
    emit icon->activated(last = QSystemTrayIcon::Trigger);
    QTRY_VERIFY(w.isVisible());
    QVERIFY(!shownAfter.isEmpty());
    for (auto reason : shownAfter) QCOMPARE(reason, QSystemTrayIcon::Trigger);
    QVERIFY(!w.isMinimized());
    QVERIFY(!w.tray().isShown());
    const QRect screen = w.screen()->geometry();
    QVERIFY2((w.frameGeometry().center() - screen.center()).manhattanLength() <= 2,
             qPrintable(QStringLiteral("window at %1,%2").arg(w.x()).arg(w.y())));
  }

  void closeCancelledKeepsTheHub() {
    REQUIRE_MYSQL();
    RunningHub h;
    QVERIFY(h.start());
    auto desk = h.desk("a");
    QVERIFY(desk);
    h.answerQuit = false;
    QVERIFY(!h.window().close());
    QCOMPARE(h.askedQuit, 1);
    QVERIFY(h.window().isVisible());
    QCOMPARE(h.ended, 0);
    QVERIFY(desk->send(proto::msg::buildHeartbeat("a")));
    QCOMPARE(desk->nextWith("youhere|").has_value(), true);
    // The search index's link is open only while it loads.
    QVERIFY(h.hub->service()->reloadSearchIndex());
    // The main link, the login link, the change link and the shop watcher's
    // (read links open when needed).
    QCOMPARE(h.hubSessions(), 4);
  }

  void closeConfirmedEndsTheHub() {
    REQUIRE_MYSQL();
    RunningHub h;
    QVERIFY(h.start());
    auto a = h.desk("a");
    auto b = h.desk("b");
    QVERIFY(a && b);
    QVERIFY(h.hub->service()->reloadSearchIndex());
    QCOMPARE(h.hubSessions(), 4);
    h.answerQuit = true;
    QVERIFY(h.window().close());
    QCOMPARE(h.askedQuit, 1);
    QCOMPARE(h.ended, 1);
    QVERIFY(a->waitDisconnected());
    QVERIFY(b->waitDisconnected());
    // The server ends a session a moment after its client has said goodbye.
    QTRY_COMPARE_WITH_TIMEOUT(h.hubSessions(), 0, 10000);
    QCOMPARE(h.hub->service()->deskPort(), 0);  // no longer listening
  }

  // Logins and leavings show in the roster list; kicking the second of
  // three desks ends its connection, leaves the others in order, logs
  // nothing and sends nothing to the others.
  void kickTheSecondOfThreeDesks() {
    REQUIRE_MYSQL();
    RunningHub h;
    QVERIFY(h.start());
    auto a = h.desk("a");
    auto b = h.desk("b");
    auto c = h.desk("c");
    QVERIFY(a && b && c);
    QListWidget* list = rosterList(h.window());
    QTRY_COMPARE(texts(list), (QStringList{"a", "b", "c"}));
    QList<qlonglong> expected;
    for (const auto& e : h.hub->service()->rosterSnapshot()) expected << e.connection;
    QCOMPARE(connections(list), expected);
    while (a->next(300ms) || c->next(300ms)) {
    }
    QTRY_VERIFY(logTexts(h.window()).contains(QStringLiteral("  c  登陆成功")));
    const QStringList logBefore = logTexts(h.window());

    rightClick(list, list->visualItemRect(list->item(1)).center());
    QTRY_VERIFY(deskMenu(h.window())->isVisible());
    QCOMPARE(list->selectedItems().first()->text(), QStringLiteral("b"));
    deskMenu(h.window())->actions().first()->trigger();
    deskMenu(h.window())->hide();

    QVERIFY(b->waitDisconnected());
    QTRY_COMPARE(texts(list), (QStringList{"a", "c"}));
    QCOMPARE(connections(list), (QList<qlonglong>{expected[0], expected[2]}));
    QVERIFY(a->quietUntilHeartbeat());
    QVERIFY(c->quietUntilHeartbeat());

    // A desk that leaves by itself is logged and leaves the list; the kick
    // before it logged nothing.
    a->close();
    QTRY_COMPARE(texts(list), QStringList{"c"});
    QTRY_VERIFY(logTexts(h.window()).contains(QStringLiteral("  a  离开")));
    QCOMPARE(logTexts(h.window()), logBefore + QStringList{QStringLiteral("  a  离开")});
  }

  // The database comes up three attempts after start-up: one failure line
  // from start-up, two from 时钟2, then the success line, and 时钟2 stops.
  // The desk listener runs meanwhile.
  void startUpWithTheDatabaseComingUpLater() {
    REQUIRE_MYSQL();
    RunningHub h;
    const std::string later = "later_" + std::to_string(QCoreApplication::applicationPid()) + "_" +
                              std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 100000);
    QVERIFY(h.start(later));
    QTimer* reconnect = timerNamed(h.window(), "时钟2");
    QTRY_COMPARE(logTexts(h.window()), QStringList{kFailed});
    QCOMPARE(reconnect->interval(), 20000);
    QVERIFY(reconnect->isActive());
    testsupport::DeskPeer peer(keyText());
    QVERIFY(peer.connect(h.hub->service()->deskPort()));

    fire(reconnect);
    QTRY_COMPARE(logTexts(h.window()), (QStringList{kFailed, kFailed}));
    fire(reconnect);
    QTRY_COMPARE(logTexts(h.window()), (QStringList{kFailed, kFailed, kFailed}));
    QVERIFY(reconnect->isActive());
    QVERIFY(h.db->sql().exec("CREATE DATABASE " + later));
    fire(reconnect);
    QTRY_COMPARE(logTexts(h.window()), (QStringList{kFailed, kFailed, kFailed, kConnected}));
    QTRY_VERIFY(!reconnect->isActive());
    QCOMPARE(reconnect->interval(), 0);
    fire(reconnect);  // a stray period does nothing once the link is open
    h.answerQuit = true;
    QVERIFY(h.window().close());  // the end waits for a reconnect step still running
    QCOMPARE(h.ended, 1);
    QCoreApplication::processEvents();  // lines the step logged are posted to the window
    QCOMPARE(logTexts(h.window()).size(), 4);
    QVERIFY(h.db->sql().exec("DROP DATABASE " + later));
  }

  void startUpWithTheDatabaseUp() {
    REQUIRE_MYSQL();
    RunningHub h;
    QVERIFY(h.start());
    QVERIFY(h.window().isVisible());
    QTRY_COMPARE(logTexts(h.window()), QStringList{kConnected});
    QVERIFY(!timerNamed(h.window(), "时钟2")->isActive());
    QVERIFY(h.desk("a"));
  }

  void settingsWithoutKeyTextStopTheStart() {
    const std::string error = refusalOf("[DATABASE]\nDATA=x\n");
    QVERIFY2(error.find("KEYTEXT") != std::string::npos, error.c_str());
  }

  void malformedNoticeFromStopsTheStart() {
    const std::string error = refusalOf("[DATABASE]\nKEYTEXT=k\nNOTICEFROM=10.0.0.1/24\n");
    QVERIFY2(error.find("NOTICEFROM") != std::string::npos && error.find("10.0.0.0/24") != std::string::npos,
             error.c_str());
  }

  // The window's start hands NOTICEFROM to the hub: 127.0.0.1 is not in it.
  void noticesFromSendersNotInNoticeFromAreRefused() {
    testsupport::TempDir dir;
    std::ofstream(dir.path() / "setup.ini")
        << "[DATABASE]\nSERVER=127.0.0.1\nPORT=1\nROAD=" << dir.road() << "\nNOTICEFROM=127.0.0.2\nKEYTEXT=k\n";
    hub::WindowedHubOptions options;
    options.settingsFile = dir.path() / "setup.ini";
    options.listen = {0, 0, "127.0.0.1", false};
    hub::WindowedHub h(std::move(options));
    QVERIFY(h.start());
    QCOMPARE(hubtest::sendNotice(h.service()->newOrderPort(), "neworder|2012010001"), std::string());
    QVERIFY(!std::filesystem::exists(dir.path() / "neworders.txt"));
    QCOMPARE(hubtest::sendNotice(h.service()->newOrderPort(), "neworder|2012010001", "127.0.0.2"), std::string("ok"));
  }

  // A shop that kept the shipped sample key text reads so in the console,
  // first; the console clears itself every minute, and the same lines stay
  // in the day's file beside setup.ini.
  void theSampleKeyTextIsWarnedOfAtStart() {
    testsupport::TempDir dir;
    std::ofstream(dir.path() / "setup.ini", std::ios::binary)
        << "[DATABASE]\nPORT=1\nROAD=" << dir.road() << "\nKEYTEXT=" << testsupport::gbk("青松白鹤5172") << "\n";
    {
      hub::WindowedHubOptions options;
      options.settingsFile = dir.path() / "setup.ini";
      options.listen = {0, 0, "127.0.0.1", false};
      hub::WindowedHub h(std::move(options));
      QVERIFY(h.start());
      QTRY_COMPARE(logTexts(h.window()).size(), 2);  // the warning, then the database's failure
      QVERIFY2(logTexts(h.window()).first().startsWith(QStringLiteral("  KEYTEXT 仍是示例值，")),
               qPrintable(logTexts(h.window()).first()));
    }
    std::filesystem::path file;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      if (e.path().filename().string().starts_with("orderhub-")) file = e.path();
    QVERIFY2(!file.empty(), "no log file");
    std::ifstream in(file, std::ios::binary);
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    QVERIFY2(first.find("  KEYTEXT 仍是示例值，") != std::string::npos, first.c_str());
    QVERIFY2(second.find("数据库") != std::string::npos, second.c_str());
    QCOMPARE(file.filename().string(), "orderhub-" + first.substr(0, 10) + ".log");
  }

  // The program's own end after OK: the event loop ends with code 0 and
  // the question is not asked a second time. Last: ending the loop this
  // way leaves the thread's event loops ended for good.
  void confirmedCloseEndsTheEventLoop() {
    testsupport::TempDir dir;
    std::ofstream(dir.path() / "setup.ini") << "[DATABASE]\nPORT=1\nKEYTEXT=k\n";
    int asked = 0;
    hub::WindowedHubOptions options;
    options.settingsFile = dir.path() / "setup.ini";
    options.listen = {0, 0, "127.0.0.1", false};
    options.seams.confirmQuit = [&](QWidget*) { return ++asked > 0; };
    hub::WindowedHub h(std::move(options));
    QVERIFY(h.start());
    QEventLoop loop;
    QTimer::singleShot(0, &h.window(), [&] { h.window().close(); });
    QTimer::singleShot(5000, &loop, [&] { loop.exit(7); });
    QCOMPARE(loop.exec(), 0);
    QCOMPARE(asked, 1);
    QCOMPARE(h.service()->deskPort(), 0);
  }
};

QTEST_MAIN(HubWindowTest)
#include "hub_window_test.moc"
