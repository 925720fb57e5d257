// The desk's windows under the offscreen platform, driven as an agent would,
// against a scripted hub (a real DeskListener) and a real HTTP server.
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QToolButton>
#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <thread>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QHeaderView>
#include <QTextBlock>
#include <QTextEdit>
#include <QTest>
#include <QTimer>
#include <QSignalSpy>
#include <QTreeWidget>

#include "desk/core/desk_app.h"
#include "desk/core/desk_main_window.h"
#include "desk/core/desk_session.h"
#include "desk/core/desk_window_actions.h"
#include "desk/core/gbk.h"
#include "desk/core/login_window.h"
#include "desk/core/popups.h"
#include "desk/orderlist/overdue_orders.h"
#include "protocol/time_encoding.h"
#include "desk/core/qt_sound_player.h"
#include "tests/support/desk_driver.h"
#include "tests/support/http_root.h"
#include "protocol/gbk_text.h"
#include "protocol/messages.h"
#include "protocol/payload_cipher.h"
#include "tests/support/recording_fakes.h"
#include "tests/support/scripted_hub.h"
#include "tests/support/socket_probe.h"
#include "tests/support/thread_probe.h"

using namespace desk;
using desk::test::kTestKeyText;

namespace {

std::string summary(const std::string& sn, const std::string& addTime = "1326590000") {
  std::vector<std::string> f = {addTime, sn,  "u", "c", "t", "m", "50", "50", "s", toGbk("货到付款"), "0", "5", "2",
                                "p",     "ci", "d", "a", "5", "0", "77", "",  "",  "z", "0", "0"};
  return proto::joinPieces(f, 0, f.size());
}

// The "服务器不在线" boxes open on a desk's main window (its own QtMessageBoxes).
QList<QMessageBox*> offlineBoxes(QWidget& main) {
  QList<QMessageBox*> open;
  for (QMessageBox* box : main.findChildren<QMessageBox*>())
    if (box->isVisible() && box->text() == kServerOfflineText) open << box;
  return open;
}

class RecordingDetail final : public OrderDetailHost {
 public:
  void openDetail(OrderKey key) override {
    const std::optional<DeskOrder> order = store->find(key);
    opened << (order ? order->text(proto::OrderField::OrderId) : QString());
  }
  std::optional<DetailWindowId> goodsReplyWanted() override { return std::nullopt; }
  void showGoods(DetailWindowId, std::vector<GoodsListRow>) override {}
  const OrderStore* store = nullptr;
  void connectionLost() override { ++lost; }
  QStringList opened;
  int lost = 0;
};

}  // namespace

class DeskWindowsTest : public QObject {
  Q_OBJECT

  struct Desk {
    test::ScriptedHub hub;
    test::HttpRoot http;
    test::RecordingBoxes boxes;
    test::RecordingSound sound;
    RecordingDetail detail;
    proto::PayloadCipher cipher{kTestKeyText};
    std::unique_ptr<DeskApp> app;

    // `realBoxes`: the desk's own message boxes instead of `boxes`.
    explicit Desk(int port = -1, bool realBoxes = false) {
      app = std::make_unique<DeskApp>(DeskConfig::fromValues("127.0.0.1", http.address(), http.road(), kTestKeyText),
                                      DeskAppOptions{port < 0 ? hub.port() : port, "/snd", &detail,
                                                     realBoxes ? nullptr : &boxes, &sound});
      detail.store = &app->orders();
    }
    DeskMainWindow& main() { return app->mainWindow(); }
    template <class W>
    W* in(QWidget& window, const char* name) {
      return test::childOf<W>(window, name);
    }
    template <class W>
    W* mainChild(const char* name) { return in<W>(main(), name); }
    QLabel* onlineLabel() { return mainChild<QLabel>("标签_在线状态"); }
    int rows() { return main().orderModel().rowCount(); }

    bool start(const QString& user, const QString& password, std::function<void()> whileOpen = {}) {
      return test::startAs(*app, user, password, std::move(whileOpen));
    }
    void loggedIn(const QString& user = "agent") {
      hub.setLoginReply(proto::msg::buildLoginOk());
      QVERIFY(start(user, "secret"));
      QVERIFY(!hub.waitFor("plsdel|neworders.txt").empty());
      QVERIFY(!hub.waitFor("recordonline|").empty());
    }
  };

 private slots:
  void loginRefusedThenAccepted();
  void loginWithEmptyFieldsOrCancelled();
  void hubNotRunningAtStart();
  void reconnectsAfterTheHubDropsTheConnection();
  void loginWindowWaitsThroughAClosedConnection();
  void putOutByALoginElsewhereStaysOfflineUntilOnline();
  void serverOfflineNeverHoldsUpTheTicks();
  void onlineButtonStopsTheTimerOnlyWhenItConnects();
  void heartbeatCarriesTheStoredUser();
  void queryAndRefillFromAnExchangeFile();
  void quickRangesAndWhatTheListHolds();
  void newOrdersWithThePopupClosedAndOpen();
  void backlogAtLogin();
  void messageBoxHoldsUpLaterMessages();
  void chatColoursAndThePopupWhileHidden();
  void sendingChat();
  void rosters();
  void closingWithoutTrayMinimisesAndExitAsks();
  void doubleClickOpensTheSelectedOrder();
  void controlsWhereThePartsPutThem();
  void popupPlacement();
  void soundsNeverWaitNorComplain();
  void closingWhileTheDispatcherWaitsForTheGuiThread();
};

void DeskWindowsTest::loginRefusedThenAccepted() {
  Desk d;
  d.hub.setLoginReply(proto::msg::buildMsg(toGbk("密码错误")));
  bool okEnabledAgain = false;
  d.boxes.onInform = [&](const QString&) { okEnabledAgain = false; };
  const bool started = d.start("张三", "pw|1", [&] {
    LoginWindow& login = d.app->loginWindow();
    auto* ok = d.in<QPushButton>(login, "按钮_确定");
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(!ok->isEnabled());                       // pending: a second click does nothing
    QVERIFY(QTest::qWaitFor([&] { return ok->isEnabled(); }, 5000));
    okEnabledAgain = true;
    QCOMPARE(d.boxes.texts, QStringList{"密码错误"});
    d.hub.setLoginReply(proto::msg::buildLoginOk());  // the retry goes over the same connection
  });
  QVERIFY(started);
  QVERIFY(okEnabledAgain);
  QCOMPARE(d.hub.connects(), 1);
  // Both logins as typed, with their digest; "|" in the password makes five
  // pieces, which the hub would refuse as incomplete.
  const std::string login = d.hub.waitFor("velmorlogin|");
  QCOMPARE(login, proto::msg::buildLogin(toGbk("张三"), "pw|1"));
  QVERIFY(!proto::msg::checkRequest(login, proto::msg::kLoginPieces));
  QVERIFY(!d.hub.waitFor("recordonline|").empty());
  QVERIFY(d.app->session().login().loggedIn());
  QVERIFY(!d.app->loginWindow().isVisible());
  QVERIFY(d.main().isVisible());
  QCOMPARE(d.mainChild<QLabel>("标签_用户名")->text(), QString("张三"));
  QCOMPARE(d.onlineLabel()->text(), QString("在线"));
  QCOMPARE(d.onlineLabel()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  QVERIFY(!d.mainChild<QPushButton>("按钮_上线")->isEnabled());
}

void DeskWindowsTest::loginWithEmptyFieldsOrCancelled() {
  Desk d;
  const bool started = d.start("", "pw", [&] {
    LoginWindow& login = d.app->loginWindow();
    QTest::mouseClick(d.in<QPushButton>(login, "按钮_确定"), Qt::LeftButton);
    QCOMPARE(d.boxes.texts, QStringList{"用户或密码不能为空"});
    d.in<QLineEdit>(login, "编辑框_姓名")->setText("a");
    // Enter in the name box does nothing; in the password box it logs in:
    // the first login the hub gets is the one with the second password.
    d.in<QLineEdit>(login, "编辑框_密码")->setText("first");
    QTest::keyClick(d.in<QLineEdit>(login, "编辑框_姓名"), Qt::Key_Return);
    d.in<QLineEdit>(login, "编辑框_密码")->setText("pw");
    QTest::keyClick(d.in<QLineEdit>(login, "编辑框_密码"), Qt::Key_Return);
    QVERIFY(d.hub.waitFor("velmorlogin|").starts_with("velmorlogin|a|pw|"));
    QTest::mouseClick(d.in<QPushButton>(login, "按钮_取消"), Qt::LeftButton);
  });
  QVERIFY(!started);  // closed without a login: the desk ends
  QVERIFY(!d.hub.hasReceived("recordonline|"));
}

void DeskWindowsTest::hubNotRunningAtStart() {
  Desk d(test::deadPort());
  QVERIFY(!d.app->start());
  QCOMPARE(d.boxes.texts, QStringList{"服务端未启动"});
}

// The agent types the password long after the desk connected, and the hub
// (an original one, or ours when strangers crowd) has closed the
// connection meanwhile: no re-login runs and no box opens while the window
// waits, and 确定 connects again and logs in.
void DeskWindowsTest::loginWindowWaitsThroughAClosedConnection() {
  Desk d;
  d.hub.setLoginReply(proto::msg::buildLoginOk());
  bool quietWhileWaiting = false;
  const bool started = d.start("agent", "secret", [&] {
    QVERIFY(d.hub.waitForConnects(1));
    d.hub.dropConnection();
    QVERIFY(QTest::qWaitFor([&] { return d.onlineLabel()->text() == "离线"; }, 5000));
    quietWhileWaiting = !d.app->session().reconnectTimer().isActive() && d.boxes.texts.isEmpty();
  });
  QVERIFY(quietWhileWaiting);
  QVERIFY(started);
  QCOMPARE(d.hub.connects(), 2);
  QCOMPARE(d.hub.waitFor("velmorlogin|"), proto::msg::buildLogin("agent", "secret"));
  QVERIFY(d.boxes.texts.isEmpty());
}

// "msg|该账号已在另一台电脑登录" before the hub closes the connection: the
// desk shows it, stays offline with the reason and logs in again only when
// the agent presses 上线.
void DeskWindowsTest::putOutByALoginElsewhereStaysOfflineUntilOnline() {
  Desk d;
  d.loggedIn();
  d.hub.send(proto::msg::buildMsg(toGbk("该账号已在另一台电脑登录")));
  d.hub.dropConnection();
  QVERIFY(QTest::qWaitFor([&] { return d.onlineLabel()->text() == "离线" && !d.boxes.texts.isEmpty(); }, 5000));
  QCOMPARE(d.boxes.texts, QStringList{"该账号已在另一台电脑登录"});
  QCOMPARE(d.onlineLabel()->toolTip(), QString("该账号已在另一台电脑登录"));
  QVERIFY(!d.app->session().reconnectTimer().isActive());
  QVERIFY(d.mainChild<QPushButton>("按钮_上线")->isEnabled());
  QCOMPARE(d.hub.connects(), 1);

  QTest::mouseClick(d.mainChild<QPushButton>("按钮_上线"), Qt::LeftButton);
  QVERIFY(d.hub.waitForConnects(2));
  QVERIFY(QTest::qWaitFor([&] { return d.onlineLabel()->text() == "在线"; }, 5000));
  QVERIFY(d.onlineLabel()->toolTip().isEmpty());
  // Put out again later, the rule holds as before: a lost connection re-logs in.
  d.hub.dropConnection();
  QVERIFY(QTest::qWaitFor([&] { return d.app->session().reconnectTimer().isActive(); }, 5000));
}

void DeskWindowsTest::reconnectsAfterTheHubDropsTheConnection() {
  Desk d;
  d.loggedIn();
  QVERIFY(!d.app->session().reconnectTimer().isActive());
  d.hub.send(proto::msg::buildRoster({"agent", "kefu2"}));
  QVERIFY(QTest::qWaitFor([&] { return d.mainChild<QListWidget>("列表框1")->count() == 2; }, 5000));
  d.hub.dropConnection();
  QVERIFY(QTest::qWaitFor([&] { return d.onlineLabel()->text() == "离线"; }, 5000));
  QCOMPARE(d.mainChild<QListWidget>("列表框1")->count(), 0);  // offline, nobody is known to be online
  QCOMPARE(d.onlineLabel()->palette().color(QPalette::WindowText), QColor(0, 0, 0));
  QVERIFY(d.mainChild<QPushButton>("按钮_上线")->isEnabled());
  QVERIFY(d.app->session().reconnectTimer().isActive());
  QCOMPARE(d.app->session().reconnectTimer().interval(), 10000);
  QCOMPARE(d.detail.lost, 1);  // goods requests of the old link are owed nothing

  d.app->session().reconnectTick();  // what 时钟1 does every 10 s
  QVERIFY(d.hub.waitForConnects(2));
  QCOMPARE(d.hub.waitFor("velmorlogin|"), proto::msg::buildLogin("agent", "secret"));
  QVERIFY(QTest::qWaitFor([&] { return d.onlineLabel()->text() == "在线"; }, 5000));
  QVERIFY(!d.app->session().reconnectTimer().isActive());
  QVERIFY(d.boxes.texts.isEmpty());
  // The list shown is from before: the desk asks for the hub's current one.
  QVERIFY(!d.hub.waitFor("recordonline|").empty());
}

void DeskWindowsTest::serverOfflineNeverHoldsUpTheTicks() {
  // The hub after the desk: a listening socket would be inherited by the
  // HTTP server the desk may start, and outlive the hub.
  const int port = test::freePort();
  Desk d(port, true);
  auto hub = std::make_unique<test::ScriptedHub>(test::kTestKeyText, port);
  hub->setLoginReply(proto::msg::buildLoginOk());
  QVERIFY(d.start("agent", "secret"));
  QVERIFY(!hub->waitFor("recordonline|").empty());
  // A box waiting in an event loop of its own would hold this test inside
  // a tick: the watchdog closes such boxes so that it fails instead of hanging.
  int closedByWatchdog = 0;
  QTimer watchdog;
  connect(&watchdog, &QTimer::timeout, [&] {
    for (QMessageBox* box : offlineBoxes(d.main())) {
      box->done(QMessageBox::Ok);
      ++closedByWatchdog;
    }
  });
  watchdog.start(8000);

  hub.reset();  // the hub goes away
  QVERIFY(QTest::qWaitFor([&] { return d.onlineLabel()->text() == "离线"; }, 5000));
  QTimer& timer = d.app->session().reconnectTimer();
  QCOMPARE(timer.interval(), 10000);
  timer.start(50);  // 时钟1 itself, faster
  QSignalSpy ticks(&timer, &QTimer::timeout);
  QVERIFY(QTest::qWaitFor([&] { return offlineBoxes(d.main()).size() == 1; }, 5000));
  QMessageBox* box = offlineBoxes(d.main()).front();
  QCOMPARE(box->windowModality(), Qt::WindowModal);
  QCOMPARE(box->windowTitle(), QString("操作提示"));
  const int before = ticks.count();
  QVERIFY(QTest::qWaitFor([&] { return ticks.count() >= before + 5; }, 3000));  // ticks go on with it open
  QCOMPARE(offlineBoxes(d.main()).size(), 1);                                  // and add none
  box->button(QMessageBox::Ok)->click();  // the agent closes it: the next failure shows it again
  QVERIFY(offlineBoxes(d.main()).isEmpty());
  QVERIFY(QTest::qWaitFor([&] { return offlineBoxes(d.main()).size() == 1; }, 3000));

  // The hub back while the box is open: a tick logs in and the box goes.
  timer.stop();  // until the new hub answers logins
  hub = std::make_unique<test::ScriptedHub>(test::kTestKeyText, port);
  hub->setLoginReply(proto::msg::buildLoginOk());
  timer.start(50);
  QCOMPARE(hub->waitFor("velmorlogin|"), proto::msg::buildLogin("agent", "secret"));
  QVERIFY(QTest::qWaitFor([&] { return d.onlineLabel()->text() == "在线"; }, 5000));
  QVERIFY(offlineBoxes(d.main()).isEmpty());
  QVERIFY(!timer.isActive());
  QVERIFY(!hub->waitFor("recordonline|").empty());
  QCOMPARE(closedByWatchdog, 0);
}

void DeskWindowsTest::onlineButtonStopsTheTimerOnlyWhenItConnects() {
  {
    Desk d(test::deadPort());
    d.app->session().reconnectTimer().start(10000);
    QTest::mouseClick(d.mainChild<QPushButton>("按钮_上线"), Qt::LeftButton);
    QCOMPARE(d.boxes.texts, QStringList{"服务器不在线"});
    QVERIFY(d.app->session().reconnectTimer().isActive());
  }
  Desk d;
  d.app->session().reconnectTimer().start(10000);
  QTest::mouseClick(d.mainChild<QPushButton>("按钮_上线"), Qt::LeftButton);
  QVERIFY(d.hub.waitForConnects(1));
  QVERIFY(!d.app->session().reconnectTimer().isActive());  // even though the hub never answers
  // Connected but not logged in: the next attempt cannot open a second link.
  d.app->session().reconnectTick();
  QCOMPARE(d.boxes.texts, QStringList{"服务器不在线"});
}

void DeskWindowsTest::heartbeatCarriesTheStoredUser() {
  Desk d;
  QCOMPARE(d.app->session().heartbeatTimer().interval(), 60000);
  QVERIFY(d.app->session().heartbeatTimer().isActive());  // from creation, before any login
  d.loggedIn("lisi");
  d.app->session().heartbeatTick();
  QCOMPARE(d.hub.waitFor("ihere|"), std::string("ihere|lisi"));
  d.hub.send(proto::msg::buildYouHere());
  QVERIFY(QTest::qWaitFor([&] { return d.onlineLabel()->text() == "在线"; }, 5000));
}

// The quick ranges' days, a range typed backwards, 超时未发货's orders, and
// the caption in the dates' place while the list holds a search's answer.
void DeskWindowsTest::quickRangesAndWhatTheListHolds() {
  Desk d;
  d.loggedIn();
  auto* quick = d.mainChild<QToolButton>("按钮_快捷");
  QStringList texts;
  for (QAction* a : quick->menu()->actions()) texts << a->text();
  QCOMPARE(texts, (QStringList{"今天", "昨天", "近7天", "超时未发货"}));
  auto* from = d.mainChild<QDateEdit>("日期框1");
  auto* to = d.mainChild<QDateEdit>("日期框2");
  const QDate today = QDate::currentDate();
  int answers = 0;
  // The query's first and last second, answered with `rows`.
  const auto answer = [&](const std::string& rows) {
    const auto query = proto::msg::checkRequest(d.hub.waitFor("checkorders|"), proto::msg::kCheckOrdersPieces);
    const std::string name = "q" + std::to_string(++answers) + ".txt";
    d.http.put(name, d.cipher.encrypt(rows));
    d.hub.send(proto::msg::buildOrdersList(name));
    [&] { QVERIFY(!d.hub.waitFor("plsdel|" + name).empty()); }();
    return query.value_or(std::vector<std::string>{});
  };
  const auto dayStart = [](QDate day) {
    return std::to_string(proto::countFromTime({day.year(), day.month(), day.day(), 0, 0, 0}));
  };
  const auto dayEnd = [](QDate day) {
    return std::to_string(proto::countFromTime({day.year(), day.month(), day.day(), 23, 59, 59}));
  };

  quick->menu()->actions()[1]->trigger();  // 昨天
  std::vector<std::string> query = answer(summary("Y1") + "\r\n");
  QCOMPARE(from->date(), today.addDays(-1));
  QCOMPARE(to->date(), today.addDays(-1));
  QCOMPARE(query[1], dayStart(today.addDays(-1)));
  QCOMPARE(query[2], dayEnd(today.addDays(-1)));

  // Backwards: the same days, the boxes put right.
  from->setDate(today);
  to->setDate(today.addDays(-3));
  QTest::mouseClick(d.mainChild<QPushButton>("按钮_查询"), Qt::LeftButton);
  query = answer("");
  QCOMPARE(query[1], dayStart(today.addDays(-3)));
  QCOMPARE(query[2], dayEnd(today));
  QCOMPARE(from->date(), today.addDays(-3));
  QCOMPARE(to->date(), today);

  // 超时未发货: every state of thirty days, only what is overdue kept.
  const std::int64_t now = proto::countFromTime(proto::localNow());
  const auto row = [&](const char* sn, std::int64_t ageHours, const char* order, const char* shipping,
                       const char* pay, const char* payment) {
    std::vector<std::string> f = proto::splitText(summary(sn, std::to_string(now - ageHours * 3600)));
    f[9] = toGbk(payment);
    f[10] = order;
    f[11] = shipping;
    f[12] = pay;
    return proto::joinPieces(f, 0, f.size()) + "\r\n";
  };
  d.mainChild<QComboBox>("组合框_状态")->setCurrentIndex(3);
  quick->menu()->actions()[3]->trigger();
  query = answer(row("PAID", 72, "1", "0", "2", "支付宝") + row("NEW", 2, "1", "0", "2", "支付宝") +
                 row("SENT", 72, "1", "1", "2", "支付宝") + row("GONE", 72, "2", "0", "2", "支付宝") +
                 row("COD", 50, "0", "5", "0", "货到付款") + row("OWED", 72, "1", "0", "0", "支付宝"));
  QCOMPARE(query[3], std::string("-1"));
  QCOMPARE(query[1], dayStart(today.addDays(-kOverdueLookBackDays)));
  QCOMPARE(d.rows(), 2);
  QStringList kept{d.main().orderModel().text(0, 1), d.main().orderModel().text(1, 1)};
  kept.sort();
  QCOMPARE(kept, (QStringList{"COD", "PAID"}));
  auto* caption = d.mainChild<QLabel>("标签_列表内容");
  QVERIFY(caption->isVisible());
  QCOMPARE(caption->text(), QString("超时未发货（下单超过48小时）"));
  QVERIFY(!from->isVisible());
  QTest::mouseClick(caption, Qt::LeftButton);
  QVERIFY(from->isVisible() && to->isVisible() && !caption->isVisible());

  // A search that finds nothing says so; its answer has its caption.
  auto* box = d.mainChild<QLineEdit>("编辑框_筛选");
  box->setText("zzz9");
  QTest::keyClick(box, Qt::Key_Return);
  QVERIFY(!d.hub.waitFor("findorders|zzz9|").empty());
  d.http.put("s1.txt", d.cipher.encrypt(""));
  d.hub.send(proto::msg::buildOrdersList("s1.txt"));
  QVERIFY(QTest::qWaitFor([&] { return caption->isVisible(); }, 5000));
  QCOMPARE(caption->text(), QString("搜索结果：zzz9"));
  QVERIFY(d.boxes.texts.contains("未找到：zzz9"));
  // The next query's answer brings the dates back.
  QTest::mouseClick(d.mainChild<QPushButton>("按钮_查询"), Qt::LeftButton);
  answer("");
  QVERIFY(QTest::qWaitFor([&] { return !caption->isVisible() && from->isVisible(); }, 5000));

  // A part of a date box clicked into takes what is typed: the click lands
  // on the box's line edit, the keys go to the box, which has the focus.
  QLineEdit* line = from->findChild<QLineEdit*>();
  const auto typeAt = [&](const QString& before, const char* typed) {
    const int at = line->fontMetrics().horizontalAdvance(before) + 2;  // just inside that part
    QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(at, line->height() / 2));
    QVERIFY(QTest::qWaitFor([&] { return line->hasSelectedText(); }, 2000));
    QTest::keyClicks(QApplication::focusWidget(), typed);
  };
  from->setDate(QDate(2027, 1, 2));
  typeAt(QString(), "2025");
  QCOMPARE(from->date(), QDate(2025, 1, 2));
  typeAt(QStringLiteral("2025-"), "11");
  QCOMPARE(from->date(), QDate(2025, 11, 2));
  typeAt(QStringLiteral("2025-11-"), "15");
  QCOMPARE(from->date(), QDate(2025, 11, 15));

  // The calendars' 今天.
  from->setDate(today.addDays(-9));
  auto* todayButton = from->calendarWidget()->findChild<QToolButton*>(QStringLiteral("按钮_今天"));
  QVERIFY(todayButton);
  todayButton->click();
  QCOMPARE(from->date(), today);
}

void DeskWindowsTest::queryAndRefillFromAnExchangeFile() {
  Desk d;
  d.loggedIn();
  auto* state = d.mainChild<QComboBox>("组合框_状态");
  QCOMPARE(state->count(), 4);
  state->setCurrentIndex(3);
  QTest::mouseClick(d.mainChild<QPushButton>("按钮_查询"), Qt::LeftButton);
  const auto query = proto::msg::checkRequest(d.hub.waitFor("checkorders|"), proto::msg::kCheckOrdersPieces);
  QVERIFY(query.has_value());
  QCOMPARE((*query)[3], std::string("101"));

  d.http.put("orders_1.txt", d.cipher.encrypt(summary("A1") + "\r\nbroken|line\r\n" + summary("A2") + "\r\n"));
  d.hub.send(proto::msg::buildOrdersList("orders_1.txt"));
  QCOMPARE(d.hub.waitFor("plsdel|"), std::string("plsdel|orders_1.txt"));
  QVERIFY(QTest::qWaitFor([&] { return d.rows() == 2; }, 5000));
  OrderListModel& m = d.main().orderModel();
  QCOMPARE(m.text(0, 1), QString("A1"));
  QCOMPARE(m.text(1, 1), QString("A2"));
  QCOMPARE(m.text(0, 10), QString("已付款"));
  QCOMPARE(m.text(0, 11), QString("未确认"));
  QCOMPARE(m.text(0, 12), QString("发货中"));
  QCOMPARE(m.text(0, 14), QString("cida"));
  QCOMPARE(m.text(0, 7), QString("0.00"));
  auto* view = d.mainChild<QTableView>("超级列表框1");
  QCOMPARE(view->columnWidth(17), 0);
  QCOMPARE(view->columnWidth(0), 110);
  QCOMPARE(m.text(0, 17), QString("77"));

  // A reply whose file is gone empties the list and is still deleted.
  d.hub.send(proto::msg::buildOrdersList("gone.txt"));
  QCOMPARE(d.hub.waitFor("plsdel|"), std::string("plsdel|gone.txt"));
  QVERIFY(QTest::qWaitFor([&] { return d.rows() == 0; }, 5000));
}

void DeskWindowsTest::newOrdersWithThePopupClosedAndOpen() {
  Desk d;
  d.loggedIn();
  d.main().hide();
  d.hub.send(proto::msg::buildNewOrder(summary("N1", "0")));
  d.hub.send(proto::msg::buildNewOrder(summary("N2", "0")));
  QVERIFY(QTest::qWaitFor([&] { return d.rows() == 2; }, 5000));
  NewOrderPopup* popup = d.app->actions().newOrderPopup();
  QVERIFY(popup && popup->isVisible());
  QCOMPARE(popup->orderCount(), 2);
  QCOMPARE(popup->windowTitle(), QString("新订单通知"));
  auto* popupList = popup->findChild<QTreeWidget*>("超级列表框1");
  const std::pair<QString, int> popupColumns[] = {{"订单日期", 110}, {"订单编号", 90}, {"付款方式", 60}, {"付款状态", 60}};
  QCOMPARE(popupList->columnCount(), 4);
  for (int c = 0; c < 4; ++c) {
    QCOMPARE(popupList->headerItem()->text(c), popupColumns[c].first);
    QCOMPARE(popupList->columnWidth(c), popupColumns[c].second);
  }
  QCOMPARE(popup->cell(1, 1), QString("N2"));
  QCOMPARE(popup->cell(0, 0), QString("1970-01-01 16:00"));  // live: the time too
  QCOMPARE(popup->cell(0, 3), QString("已付款"));
  QCOMPARE(d.main().orderModel().text(0, 0), QString("1970-01-01 16:00"));
  QCOMPARE(d.main().orderModel().text(0, 12), QString("发货中"));
  QCOMPARE(d.app->orders().rowOf(popup->orderKey(1)), std::optional<int>(1));  // the pop-up's row names its order
  QCOMPARE(d.sound.playedNames(), (QStringList{"dingdong.wav", "dingdong.wav"}));

  // A click into its list shows the main window and closes it.
  QTest::mouseClick(popup->findChild<QTreeWidget*>("超级列表框1")->viewport(), Qt::LeftButton);
  QVERIFY(QTest::qWaitFor([&] { return d.app->actions().newOrderPopup() == nullptr; }, 3000));
  QVERIFY(d.main().isVisible());

  d.hub.send(proto::msg::buildNewOrder(summary("N3")));
  QVERIFY(QTest::qWaitFor([&] { return d.rows() == 3; }, 5000));
  QCOMPARE(d.app->actions().newOrderPopup()->orderCount(), 1);  // a fresh one
  d.hub.send("neworder|too|few");
  QVERIFY(QTest::qWaitFor([&] { return d.sound.playedNames().size() == 4; }, 5000));
  QCOMPARE(d.rows(), 3);
}

void DeskWindowsTest::backlogAtLogin() {
  Desk d;
  std::string backlog;
  for (const char* sn : {"B1", "B2", "B3"}) backlog += proto::msg::buildNewOrder(summary(sn)) + "\r\n";
  d.http.put("neworders.txt", d.cipher.encrypt(backlog));
  d.loggedIn();
  NewOrderPopup* popup = d.app->actions().newOrderPopup();
  QVERIFY(popup);
  QCOMPARE(popup->orderCount(), 3);
  QCOMPARE(popup->cell(2, 1), QString("B3"));
  QCOMPARE(popup->cell(0, 0).size(), 16);  // date and time to the minute
  QCOMPARE(d.rows(), 3);
  QCOMPARE(d.main().orderModel().text(0, 0), popup->cell(0, 0));
  QCOMPARE(d.main().orderModel().text(0, 12), QString("发货中"));
  QCOMPARE(d.sound.playedNames(), QStringList{"dingdong.wav"});
  // Deleted before the roster request.
  const auto sent = d.hub.received();
  const auto at = [&](const std::string& prefix) {
    return std::find_if(sent.begin(), sent.end(), [&](auto& s) { return s.rfind(prefix, 0) == 0; }) - sent.begin();
  };
  QVERIFY(at("plsdel|neworders.txt") < at("recordonline|"));
}

void DeskWindowsTest::messageBoxHoldsUpLaterMessages() {
  std::atomic<pid_t> delivery{0};  // outlives the desk's threads
  Desk d;
  d.loggedIn();
  // A chat line of another agent first: its ring names the delivery thread.
  d.sound.onPlay = [&] { delivery = testsupport::currentThreadId(); };
  d.hub.send(proto::msg::buildChatRelay("09:00:01", toGbk("小王"), "hi"));
  QVERIFY(QTest::qWaitFor([&] { return delivery != 0; }, 5000));
  const int deskSocket = testsupport::socketTo(d.hub.port());
  QVERIFY(deskSocket >= 0);
  bool rosterTaken = false, rosterWhileOpen = true;
  d.boxes.onInform = [&](const QString&) {
    // The roster is sent while the box is open, which stays open (events
    // go on) until the desk has read it off its socket and the delivery
    // thread sleeps again.
    const std::uint64_t before = testsupport::bytesReceivedOn(deskSocket);
    d.hub.send(proto::msg::buildRoster({"x"}));
    rosterTaken = QTest::qWaitFor(
        [&] {
          return testsupport::bytesReceivedOn(deskSocket) > before && testsupport::unreadBytesOn(deskSocket) == 0 &&
                 testsupport::threadSleeps(delivery);
        },
        5000);
    QCoreApplication::processEvents();
    rosterWhileOpen = d.mainChild<QListWidget>("列表框1")->count() != 0;
  };
  d.hub.send("msg|one msg|two");
  QVERIFY(QTest::qWaitFor([&] { return d.mainChild<QListWidget>("列表框1")->count() == 1; }, 5000));
  QCOMPARE(d.boxes.texts, QStringList{"one two"});
  QVERIFY(rosterTaken);
  QVERIFY(!rosterWhileOpen);
}

void DeskWindowsTest::chatColoursAndThePopupWhileHidden() {
  Desk d;
  d.loggedIn("me");
  auto* history = d.mainChild<QTextEdit>("超级编辑框_聊天记录");
  d.hub.send(proto::msg::buildChatRelay("09:00:01", "me", "hello"));
  d.hub.send(proto::msg::buildChatRelay("09:00:02", toGbk("小王"), "hi"));
  d.hub.send(proto::msg::buildRoster({"marker"}));  // handled strictly after both lines
  QVERIFY(QTest::qWaitFor([&] { return d.mainChild<QListWidget>("列表框1")->count() == 1; }, 5000));
  QCOMPARE(history->toPlainText(), QString("[09:00:01] me：hello\n[09:00:02] 小王：hi\n"));
  // Colours of the pieces: time black, own blue, other red; 宋体 9 pt.
  auto formatAt = [&](int block, int offset) {
    QTextCursor c(history->document()->findBlockByNumber(block));
    c.setPosition(c.block().position() + offset + 1);
    return c.charFormat();
  };
  QCOMPARE(formatAt(0, 1).foreground().color(), QColor(Qt::black));
  QCOMPARE(formatAt(0, 12).foreground().color(), QColor(0, 0, 255));
  QCOMPARE(formatAt(0, 16).foreground().color(), QColor(0, 0, 255));
  QCOMPARE(formatAt(1, 12).foreground().color(), QColor(255, 0, 0));
  QCOMPARE(formatAt(1, 15).foreground().color(), QColor(255, 0, 0));
  QCOMPARE(formatAt(1, 15).font().family(), QString("宋体"));
  QCOMPARE(formatAt(1, 15).font().pointSize(), 9);
  QCOMPARE(d.sound.playedNames(), QStringList{"msg.wav"});
  QVERIFY(d.app->actions().messagePopup() == nullptr);  // the window was shown

  d.main().close();  // no notification area offscreen: minimised, counts as hidden
  QVERIFY(d.main().isHiddenForPopup());
  d.hub.send(proto::msg::buildChatRelay("09:00:03", "bob", "first"));
  d.hub.send(proto::msg::buildChatRelay("09:00:04", "bob", "second"));
  QVERIFY(QTest::qWaitFor([&] { return history->toPlainText().contains("second"); }, 5000));
  MessagePopup* popup = d.app->actions().messagePopup();
  QVERIFY(popup && popup->isVisible());
  QCOMPARE(popup->windowTitle(), QString("收到新消息"));
  QCOMPARE(popup->text(), QString("bob：first"));  // unchanged by the second line
  QTest::mousePress(popup->findChild<QLabel*>("标签1"), Qt::LeftButton);
  QVERIFY(QTest::qWaitFor([&] { return d.app->actions().messagePopup() == nullptr; }, 3000));
  QVERIFY(!d.main().isHiddenForPopup());
}

void DeskWindowsTest::sendingChat() {
  Desk d;
  d.loggedIn();
  auto* input = d.mainChild<QLineEdit>("编辑框1");
  QTest::keyClick(input, Qt::Key_Return);  // empty: nothing
  input->setText("你好|a");
  QTest::keyClick(input, Qt::Key_Return);
  QCOMPARE(d.hub.waitFor("chat|"), "chat|" + toGbk("你好|a"));
  QVERIFY(input->text().isEmpty());
  input->setText("b");
  QTest::mouseClick(d.mainChild<QPushButton>("按钮_发送"), Qt::LeftButton);
  QCOMPARE(d.hub.waitFor("chat|"), std::string("chat|b"));
  const auto all = d.hub.received();
  QCOMPARE(std::count_if(all.begin(), all.end(), [](auto& s) { return s.rfind("chat|", 0) == 0; }), 2);
}

void DeskWindowsTest::rosters() {
  Desk d;
  d.loggedIn();
  auto* roster = d.mainChild<QListWidget>("列表框1");
  d.hub.send(proto::msg::buildRoster({toGbk("张三"), "lisi"}));
  QVERIFY(QTest::qWaitFor([&] { return roster->count() == 2; }, 5000));
  QCOMPARE(roster->item(0)->text(), QString("张三"));
  d.hub.send("recordonline|");
  QVERIFY(QTest::qWaitFor([&] { return roster->count() == 0; }, 5000));
}

void DeskWindowsTest::closingWithoutTrayMinimisesAndExitAsks() {
  Desk d;
  d.loggedIn();
  QSignalSpy quit(&d.main(), &DeskMainWindow::quitRequested);
  d.main().close();
  QVERIFY(d.main().isMinimized());
  QVERIFY(d.main().isHiddenForPopup());
  d.main().showFromTray();
  QVERIFY(!d.main().isMinimized());
  QVERIFY(!d.main().isHiddenForPopup());

  d.main().setTrayAvailable([] { return true; });
  d.main().close();
  QVERIFY(!d.main().isVisible());
  QVERIFY(d.main().tray().icon());
  QCOMPARE(d.main().tray().icon()->toolTip(), QString("Marlune"));
  QCOMPARE(d.main().tray().menu()->title(), QString("操作"));
  QCOMPARE(d.main().tray().menu()->actions().value(0)->text(), QString("退出系统"));

  QTest::mouseClick(d.mainChild<QPushButton>("按钮_退出"), Qt::LeftButton);
  QCOMPARE(d.boxes.confirms, QStringList{"确定要退出系统吗"});
  QCOMPARE(quit.count(), 0);
  d.boxes.confirmAnswer = true;
  d.main().exitClicked();
  QCOMPARE(quit.count(), 1);
  QVERIFY(!d.main().tray().icon());
}

void DeskWindowsTest::doubleClickOpensTheSelectedOrder() {
  Desk d;
  d.loggedIn();
  auto* view = d.mainChild<QTableView>("超级列表框1");
  // With no row, a double click on the empty area opens nothing (the one
  // opening below is the second double click's).
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(50, 200));
  d.hub.send(proto::msg::buildNewOrder(summary("D1")));
  QVERIFY(QTest::qWaitFor([&] { return d.rows() == 1; }, 5000));
  const QRect cell = view->visualRect(view->model()->index(0, 1));
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
  QVERIFY(QTest::qWaitFor([&] { return !d.detail.opened.isEmpty(); }, 3000));
  QCOMPARE(d.detail.opened, QStringList{"77"});
}

void DeskWindowsTest::controlsWhereThePartsPutThem() {
  Desk d;
  struct Place {
    const char* name;
    QRect geometry;
  };
  const Place mainPlaces[] = {
      {"日期框1", {8, 16, 112, 20}},          {"日期框2", {151, 16, 112, 20}},      {"组合框_状态", {264, 16, 64, 20}},
      {"按钮_查询", {333, 14, 60, 25}},       {"超级列表框1", {0, 48, 896, 288}},   {"按钮_退出", {816, 8, 60, 25}},
      {"超级编辑框_聊天记录", {3, 341, 789, 176}}, {"编辑框1", {3, 528, 376, 30}}, {"按钮_发送", {398, 533, 60, 25}},
      {"列表框1", {792, 365, 101, 152}},      {"标签_用户名", {616, 536, 88, 24}}, {"标签_在线状态", {792, 535, 30, 24}},
      {"按钮_上线", {839, 534, 49, 25}},
  };
  for (const Place& p : mainPlaces) {
    auto* w = d.mainChild<QWidget>(p.name);
    QVERIFY2(w, p.name);
    QCOMPARE(w->geometry(), p.geometry);
  }
  QCOMPARE(d.main().windowTitle(), QString("Marlune"));
  QCOMPARE(d.main().size(), QSize(900, 600));
  QCOMPARE(d.mainChild<QLabel>("标签_用户名")->text(), QString("标签"));
  QCOMPARE(d.onlineLabel()->text(), QString("在线"));
  QVERIFY(d.mainChild<QPushButton>("按钮_上线")->isEnabled());
  QCOMPARE(d.mainChild<QLabel>("标签3")->text(), QString("在线客服"));
  LoginWindow& login = d.app->loginWindow();
  QCOMPARE(login.windowTitle(), QString("用户登陆"));
  QCOMPARE(login.size(), QSize(330, 161));
  QCOMPARE(d.in<QLineEdit>(login, "编辑框_密码")->geometry(), QRect(117, 51, 136, 20));
  QCOMPARE(d.in<QLineEdit>(login, "编辑框_密码")->echoMode(), QLineEdit::Password);
  d.in<QLineEdit>(login, "编辑框_密码")->setText("pw1");
  QCOMPARE(d.in<QLineEdit>(login, "编辑框_密码")->displayText(), QString("***"));
  QCOMPARE(d.in<QPushButton>(login, "按钮_取消")->geometry(), QRect(192, 89, 60, 25));
}

void DeskWindowsTest::popupPlacement() {
  const QRect screen(0, 0, 1920, 1080);
  // A taskbar of 40 px reported by the platform: sit on top of it.
  QCOMPARE(popupPosition(screen, QRect(0, 0, 1920, 1040), QSize(309, 130)), QPoint(1611, 910));
  // No taskbar reported: still 30 px above the screen's bottom.
  QCOMPARE(popupPosition(screen, screen, QSize(309, 130)), QPoint(1611, 920));
}

void DeskWindowsTest::soundsNeverWaitNorComplain() {
  QtSoundPlayer player;
  QElapsedTimer clock;
  clock.start();
  player.play(QStringLiteral("/nonexistent/dingdong.wav"));
  player.play(QStringLiteral(OD_DESK_SOURCE_DIR "/dingdong.wav"));  // whether or not there is a device
  player.play(QStringLiteral(OD_DESK_SOURCE_DIR "/dingdong.wav"));
  QTest::qWait(200);
  QVERIFY(clock.elapsed() < 2000);
}

void DeskWindowsTest::closingWhileTheDispatcherWaitsForTheGuiThread() {
  std::atomic<pid_t> delivery{0};  // outlives the desk's threads
  Desk d;
  d.loggedIn();
  // The GUI thread is busy (no events processed) while a chat line of
  // another agent arrives: the delivery thread rings, hands the line to the
  // GUI thread and sleeps until it is taken. A message waits behind it.
  // Ending the desk now must not hang, and the message's box never opens.
  d.sound.onPlay = [&] { delivery = testsupport::currentThreadId(); };
  d.hub.send(proto::msg::buildChatRelay("09:00:01", toGbk("小王"), "hi"));
  d.hub.send("msg|late");
  const auto handedOver = [&] { return delivery != 0 && testsupport::threadSleeps(delivery); };
  QElapsedTimer waited;
  waited.start();
  while (!handedOver() && waited.elapsed() < 5000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  QVERIFY(handedOver());
  QElapsedTimer clock;
  clock.start();
  d.app.reset();
  QVERIFY(clock.elapsed() < 3000);
  QCoreApplication::processEvents();  // the abandoned work is dropped with its window
  QVERIFY(d.boxes.texts.isEmpty());
}

QTEST_MAIN(DeskWindowsTest)
#include "desk_windows_test.moc"
