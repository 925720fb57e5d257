// The dispatcher: which command wins, what each one does, and the
// exchange-file round trip ("plsdel|" in every case).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "desk/core/desk_dispatcher.h"
#include "desk/core/download_lane.h"
#include "desk/core/gbk.h"
#include "desk/orderlist/order_list_columns.h"
#include "protocol/gbk_text.h"
#include "protocol/hub_link.h"
#include "protocol/messages.h"
#include "tests/support/recording_fakes.h"
#include "tests/support/thread_probe.h"

namespace desk {
namespace {

// Records every action as one line of text.
class RecordingActions : public DeskActions {
 public:
  void loginSucceeded() override { log.push_back("loginok"); }
  void showHubMessage(const QString& t) override { log.push_back("msg:" + t); }
  void ensureNewOrderPopup() override { log.push_back("popup"); }
  void addNewOrder(const DeskOrder& order) override {
    const auto popup = popupColumns(order);
    log.push_back("order:" + popup[0] + "/" + popup[1] + "/" + popup[3] + "/" + orderColumnText(order, 12));
  }
  void applyOrderChange(const QString& user, const DeskOrder& order) override {
    log.push_back("changed:" + user + "/" + order.text(proto::OrderField::OrderId) + "/" +
                  orderColumnText(order, 11) + "-" + orderColumnText(order, 12));
  }
  void replaceOrderList(std::vector<DeskOrder>& orders) override {
    log.push_back("list:" + QString::number(orders.size()));
  }
  std::optional<DetailWindowId> goodsReplyWanted() override {
    log.push_back("goods?");
    return detailWindow;
  }
  void showGoods(DetailWindowId window, std::vector<GoodsListRow>& rows) override {
    QString line = "goods:" + QString::number(window);
    for (const GoodsListRow& row : rows) line += "/" + row[kGoodsNumberColumn] + "=" + row[kSubtotalColumn];
    log.push_back(line);
  }
  void appendChat(const std::vector<ChatSegment>& s) override {
    QString line = "chat:";
    for (const auto& seg : s) line += seg.text + seg.colour.name() + ";";
    log.push_back(line);
  }
  void raiseMessagePopupIfHidden(const QString& t) override { log.push_back("pop:" + t); }
  void scrollChatByPage() override { log.push_back("scroll"); }
  void setRoster(const QStringList& n) override { log.push_back("roster:" + n.join(",")); }
  void showOnline() override { log.push_back("online"); }
  void connectionLost() override { log.push_back("lost"); }
  void orderChangeUnwritten(bool lost) override { log.push_back(lost ? "unwritten:lost" : "unwritten:kept"); }

  QStringList log;
  std::optional<DetailWindowId> detailWindow;
};

std::string newOrderMessage(const std::string& addTime, const std::string& shipping, int extraFields = 0) {
  std::vector<std::string> f(25, "x");
  f[0] = addTime;
  f[1] = "SN1";
  f[9] = toGbk("支付宝");
  f[10] = "1";
  f[11] = shipping;
  f[12] = "2";
  for (int i = 0; i < extraFields; ++i) f.push_back("y");
  return proto::msg::buildNewOrder(proto::joinPieces(f, 0, f.size()));
}

// An order confirmed and paid, as the hub tells of it after `user` changed it.
std::string orderChangedMessage(const std::string& user, int extraFields) {
  std::vector<std::string> f(25, "x");
  f[10] = "5";
  f[11] = "0";
  f[12] = "2";
  f[19] = "7";
  for (int i = 0; i < extraFields; ++i) f.push_back("y");
  return proto::msg::buildOrderChanged(user, proto::joinPieces(f, 0, f.size()));
}

class DispatcherTest : public ::testing::Test {
 protected:
  void feed(const std::string& gbk) {
    proto::LinkEvent event;
    event.kind = proto::HubLink::kMessage;
    event.data = gbk;
    dispatcher.handle(event);
  }
  std::vector<std::string> sent() { return channel.sent; }

  QObject context;
  GuiExecutor gui{&context};
  RecordingActions actions;
  LoginState login;
  test::RecordingChannel channel;
  test::MapFetcher fetcher;
  test::RecordingSound sound;
  DeskDispatcher dispatcher{{actions, gui, login, channel, fetcher, sound, "/opt/desk"}};
};

TEST_F(DispatcherTest, FirstMatchingCommandInTableOrderWins) {
  struct Case {
    std::string text;
    QString action;
  } cases[] = {
      {"loginok|" + toGbk("登陆成功"), "loginok"},
      {"loginok|msg|x", "loginok"},
      {"msg|" + toGbk("密码错误"), "msg:密码错误"},
      {"msg|a msg|b", "msg:a b"},  // every occurrence removed
      {"msg|loginok|", "msg:loginok|"},
      // The hub's word on this desk's oldest change waiting, then its box.
      {"msg|" + toGbk("订单修改未能写入数据库，请稍后重做"), "unwritten:lost|msg:订单修改未能写入数据库，请稍后重做"},
      {"msg|" + toGbk("数据库暂不可用，修改已记下，数据库恢复后自动写入"),
       "unwritten:kept|msg:数据库暂不可用，修改已记下，数据库恢复后自动写入"},
      {"youhere|", "online"},
      {"recordonline|" + toGbk("张三") + "|lisi|", "roster:张三,lisi"},
      {"recordonline|", "roster:"},
      {orderChangedMessage(toGbk("小王"), 0), "changed:小王/7/已分单-未发货"},
      {orderChangedMessage("kefu2", 1), ""},  // 28 pieces
      {orderChangedMessage("kefu2", 0).substr(0, orderChangedMessage("kefu2", 0).rfind('|')), ""},
      {"Loginok|", ""},
      {" msg|x", ""},
      {"hello", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    actions.log.clear();
    feed(c.text);
    EXPECT_EQ(actions.log.join("|"), c.action) << c.text;
  }
}

TEST_F(DispatcherTest, LoginOkSetsTheFlagBeforeTheWindowsHearOfIt) {
  bool flagSeen = false;
  struct Probe final : RecordingActions {
    LoginState* s;
    bool* seen;
    void loginSucceeded() override { *seen = s->loggedIn(); }
  };
  Probe probe;
  probe.s = &login;
  probe.seen = &flagSeen;
  DeskDispatcher d({probe, gui, login, channel, fetcher, sound, "/opt/desk"});
  d.handleMessage("loginok|");
  EXPECT_TRUE(flagSeen);
}

TEST_F(DispatcherTest, ALoginAfterTheFirstAsksForTheRoster) {
  feed("loginok|");
  EXPECT_TRUE(sent().empty());  // start-up asks after the first one
  feed("loginok|");             // a re-login: the list shown is from before
  EXPECT_EQ(sent(), std::vector<std::string>{"recordonline|"});
  EXPECT_EQ(actions.log, (QStringList{"loginok", "loginok"}));
}

TEST_F(DispatcherTest, ConnectionLostAndOtherKinds) {
  proto::LinkEvent lost;
  lost.kind = proto::HubLink::kDisconnected;
  dispatcher.handle(lost);
  proto::LinkEvent odd;
  odd.kind = 7;
  odd.data = "msg|x";
  dispatcher.handle(odd);
  EXPECT_EQ(actions.log, QStringList{"lost"});
}

TEST_F(DispatcherTest, NewOrderOpensThePopupRingsThenAddsTheRow) {
  feed(newOrderMessage("0", "5"));
  // Live: date only; shipping "5" reads as it does in a list.
  EXPECT_EQ(actions.log, (QStringList{"popup", "order:1970-01-01 16:00/SN1/已付款/发货中"}));
  EXPECT_EQ(sound.played, QStringList{"/opt/desk/dingdong.wav"});

  actions.log.clear();
  feed(newOrderMessage("0", "5", 1));  // 27 fields: pop-up and sound, no row
  EXPECT_EQ(actions.log, QStringList{"popup"});
  EXPECT_EQ(sound.played.size(), 2);
}

TEST_F(DispatcherTest, OrdersListFetchesReplacesAndDeletes) {
  std::vector<std::string> f(25, "1");
  fetcher.files["o_1.txt"] = proto::joinPieces(f, 0, 25) + "\r\nbad|line\r\n" + proto::joinPieces(f, 0, 25) + "\r\n";
  feed("orderslist|o_1.txt");
  // Emptied first, then refilled.
  EXPECT_EQ(actions.log, (QStringList{"list:0", "list:2"}));
  feed("orderslist|missing.txt");  // undownloadable: emptied, still deleted
  EXPECT_EQ(actions.log, (QStringList{"list:0", "list:2", "list:0"}));
  EXPECT_EQ(sent(), (std::vector<std::string>{"plsdel|o_1.txt", "plsdel|missing.txt"}));
}

TEST_F(DispatcherTest, GoodsReplyIsFetchedHereThenDeletedAndItsRowsGoToTheWaitingWindow) {
  fetcher.files["g_1.txt"] = toGbk("A01|真丝围巾|99|88.5|2\r\nbad|line\r\nB07|茶杯|15|12.5|3\r\n");
  actions.detailWindow = 7;
  feed("orderinfo|g_1.txt");
  EXPECT_EQ(actions.log, (QStringList{"goods?", "goods:7/A01=177.00/B07=37.50"}));
  EXPECT_EQ(fetcher.asked, std::vector<std::string>{"g_1.txt"});
  EXPECT_EQ(sent(), std::vector<std::string>{"plsdel|g_1.txt"});

  // No window waits: still fetched and deleted, the lines dropped.
  actions.log.clear();
  actions.detailWindow.reset();
  feed("orderinfo|g_2.txt");
  EXPECT_EQ(actions.log, QStringList{"goods?"});
  EXPECT_EQ(fetcher.asked, (std::vector<std::string>{"g_1.txt", "g_2.txt"}));
  EXPECT_EQ(sent(), (std::vector<std::string>{"plsdel|g_1.txt", "plsdel|g_2.txt"}));

  // An empty or missing file empties the window's list.
  actions.log.clear();
  actions.detailWindow = 8;
  feed("orderinfo|missing.txt");
  EXPECT_EQ(actions.log, (QStringList{"goods?", "goods:8"}));
  EXPECT_EQ(sent().back(), "plsdel|missing.txt");
}

TEST_F(DispatcherTest, GoodsAreFetchedOnTheDeliveryThreadAndShownOnTheGuiThread) {
  struct ThreadFetcher final : ExchangeFetcher {
    std::string fetchExchangeFile(const std::string&) override {
      on = std::this_thread::get_id();
      return "A01|x|1|2|3\r\n";
    }
    std::thread::id on;
  } where;
  struct ThreadActions final : RecordingActions {
    void showGoods(DetailWindowId, std::vector<GoodsListRow>&) override { on = std::this_thread::get_id(); }
    std::thread::id on;
  } shown;
  shown.detailWindow = 1;
  DeskDispatcher d({shown, gui, login, channel, where, sound, "/opt/desk"});
  std::atomic<bool> done{false};
  std::thread delivery([&] {
    d.handleMessage("orderinfo|g.txt");
    done = true;
  });
  const std::thread::id deliveryId = delivery.get_id();
  while (!done) QCoreApplication::processEvents();
  delivery.join();
  EXPECT_EQ(where.on, deliveryId);
  EXPECT_EQ(shown.on, std::this_thread::get_id());
  EXPECT_EQ(sent(), std::vector<std::string>{"plsdel|g.txt"});
}

TEST_F(DispatcherTest, ChatColoursSoundAndPopup) {
  login.storeCredentials("me", "pw");
  feed(proto::msg::buildChatRelay("09:05:07", "me", toGbk("你好")));
  feed(proto::msg::buildChatRelay("09:05:08", toGbk("小王"), "hi"));
  EXPECT_EQ(actions.log, (QStringList{"chat:[09:05:07] #000000;me：#0000ff;你好\r\n#0000ff;", "pop:me：你好", "scroll",
                                      "chat:[09:05:08] #000000;小王：#ff0000;hi\r\n#ff0000;", "pop:小王：hi", "scroll"}));
  EXPECT_EQ(sound.played, QStringList{"/opt/desk/msg.wav"});  // only for the other agent

  actions.log.clear();
  feed("chat|[1]|bob|a|b");  // four pieces: pop-up only, text up to its first "|"
  feed("chat|[1]|bob");      // two: ignored
  EXPECT_EQ(actions.log, (QStringList{"pop:bob：a", "scroll"}));
  EXPECT_EQ(sound.played.size(), 1);
}

TEST_F(DispatcherTest, BacklogAddsItsLinesWithOneRingAndIsDeletedEvenWhenEmpty) {
  dispatcher.loadBacklog();
  EXPECT_TRUE(actions.log.isEmpty());
  EXPECT_TRUE(sound.played.isEmpty());
  EXPECT_EQ(sent(), std::vector<std::string>{"plsdel|neworders.txt"});

  fetcher.files["neworders.txt"] = newOrderMessage("0", "5") + "\r\n" + "neworder|short\r\n" +
                                   newOrderMessage("60", "0") + "\r\n";
  dispatcher.loadBacklog();
  // Backlog rows keep the time to the minute and read "5" as 发货中.
  EXPECT_EQ(actions.log, (QStringList{"popup", "order:1970-01-01 16:00/SN1/已付款/发货中",
                                      "order:1970-01-01 16:01/SN1/已付款/未发货"}));
  EXPECT_EQ(sound.played.size(), 1);
  EXPECT_EQ(sent().size(), 2u);
}

// A fetch that waits until released, as a web server that does not answer.
class HeldFetcher final : public ExchangeFetcher {
 public:
  std::string fetchExchangeFile(const std::string& name) override {
    std::unique_lock lock(mutex_);
    entered_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::seconds(20), [this] { return released_; });
    return name == "o_1.txt" ? file : std::string();
  }
  bool entered() {
    std::lock_guard lock(mutex_);
    return entered_;
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  std::string file;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false, released_ = false;
};

// Spins the test thread's event loop (the GUI executor's) until `done`.
template <class Done>
bool eventually(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// With a download lane, a list whose server does not answer holds up no
// chat, message or pop-up; the new order's row and another desk's change
// still land after the list asked before them, and the file is deleted.
TEST(DispatcherLane, ADownloadHoldsUpNothingButTheListsOwnOrder) {
  QObject context;
  GuiExecutor gui(&context);
  RecordingActions actions;
  LoginState login;
  test::RecordingChannel channel;
  HeldFetcher fetcher;
  std::vector<std::string> f(25, "1");
  fetcher.file = proto::joinPieces(f, 0, 25) + "\r\n";
  test::RecordingSound sound;
  DownloadLane lane;
  DeskDispatcher dispatcher({actions, gui, login, channel, fetcher, sound, "/opt/desk", &lane});

  dispatcher.handleMessage("orderslist|o_1.txt");
  ASSERT_TRUE(eventually([&] { return fetcher.entered(); }));
  dispatcher.handleMessage(newOrderMessage("0", "0"));
  dispatcher.handleMessage(orderChangedMessage("kefu2", 0));
  dispatcher.handleMessage("msg|" + toGbk("请注意"));
  dispatcher.handleMessage("recordonline|kefu2|");
  EXPECT_EQ(actions.log, (QStringList{"popup", "msg:请注意", "roster:kefu2"}));
  EXPECT_EQ(sound.playedNames(), QStringList{"dingdong.wav"});
  EXPECT_TRUE(channel.sent.empty());

  fetcher.release();
  ASSERT_TRUE(eventually([&] { return actions.log.size() == 7; }));
  EXPECT_EQ(actions.log.mid(3), (QStringList{"list:0", "list:1", "order:1970-01-01 16:00/SN1/已付款/未发货",
                                             "changed:kefu2/7/已分单-未发货"}));
  EXPECT_EQ(channel.sent, std::vector<std::string>{"plsdel|o_1.txt"});
  lane.stop();
}

TEST(GuiExecutor, RunsOnTheGuiThreadAndStopsWaitingAtShutDown) {
  QObject context;
  GuiExecutor gui(&context);
  bool ran = false;
  EXPECT_TRUE(gui.run([&] { ran = true; }));  // same thread: at once
  EXPECT_TRUE(ran);

  // From another thread the work waits for the GUI thread's event loop;
  // shutDown releases the waiting thread without running it.
  std::atomic<int> result{-1};
  std::atomic<bool> ranThere{false};
  std::atomic<pid_t> otherId{0};
  std::thread other([&] {
    otherId = testsupport::currentThreadId();
    result = gui.run([&] { ranThere = true; }) ? 1 : 0;
  });
  // It sleeps once it has handed the work over (no events are processed here).
  const auto asleepOrDone = [&] { return result != -1 || (otherId != 0 && testsupport::threadSleeps(otherId)); };
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
       !asleepOrDone() && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(asleepOrDone());
  EXPECT_EQ(result.load(), -1);  // still waiting
  gui.shutDown();
  other.join();
  QCoreApplication::processEvents();
  EXPECT_EQ(result.load(), 0);
  EXPECT_FALSE(ranThere.load());
  EXPECT_FALSE(gui.run([&] { ran = false; }));
  EXPECT_TRUE(ran);
}

TEST(GuiExecutor, AnotherThreadsWorkRunsInTheEventLoop) {
  QObject context;
  GuiExecutor gui(&context);
  std::atomic<bool> done{false};
  std::thread::id where;
  std::thread other([&] {
    gui.run([&] { where = std::this_thread::get_id(); });
    done = true;
  });
  while (!done) QCoreApplication::processEvents();
  other.join();
  EXPECT_EQ(where, std::this_thread::get_id());
}

}  // namespace
}  // namespace desk
