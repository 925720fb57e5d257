// Lists on the read workers: a list the database holds up (another session
// keeps the order table locked) holds up no heartbeat, chat, login or
// change; a change held up holds up no notice or login; a notice whose row
// is held up is kept and answered, and announced later; a login held up
// waits alone; identical lists share one query but not one file; a read
// link the server kills is reopened while the others serve.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <thread>

#include "hub/core/new_order_intake.h"
#include "hub/core/order_time_index.h"
#include "protocol/gbk_text.h"
#include "protocol/messages.h"
#include "tests/support/hub_harness.h"
#include "tests/support/bulk_orders.h"

namespace {

using namespace std::chrono_literals;

using hubtest::gbk;
using hubtest::HubHarness;
namespace msg = proto::msg;

constexpr long long kFirst = 1324600000;
constexpr int kOrders = 200;  // one every 30 s from kFirst

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

struct ReadLanes : ::testing::Test {
  void SetUp() override {
    OD_REQUIRE_MYSQL();
    h = std::make_unique<HubHarness>();
    testsupport::BulkOrders bulk;
    bulk.count = kOrders;
    bulk.firstAddTime = kFirst;
    bulk.goods = false;
    ASSERT_TRUE(testsupport::insertBulkOrders(h->db().sql(), bulk)) << h->db().sql().error();
    locker = std::make_unique<testsupport::SqlSession>(h->db().server(), h->db().name());
    ASSERT_TRUE(locker->ok()) << locker->error();
    // Its link is closed once loaded, so that only the read links remain.
    ASSERT_TRUE(h->service().reloadSearchIndex());
  }
  void TearDown() override {
    if (locker) locker->exec("UNLOCK TABLES");
  }
  // Statements of the hub's read links waiting for the locked table.
  int waitingLists() {
    return std::stoi(locker->scalar("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = DATABASE() "
                                    "AND INFO LIKE 'SELECT a.add_time%' AND STATE LIKE 'Waiting%'"));
  }
  // Statements waiting for a locked table that begin with `sql`.
  int waiting(const std::string& sql) {
    return std::stoi(locker->scalar("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = DATABASE() "
                                    "AND INFO LIKE '" + sql + "%' AND STATE LIKE 'Waiting%'"));
  }
  // The order number of a new-order announcement.
  static std::string orderSnOf(const std::optional<std::string>& text) {
    const auto row = text ? msg::parseNewOrder(*text) : std::nullopt;
    return row ? (*row)[proto::OrderField::OrderSn] : "<none>";
  }
  // Statements of the hub's change link waiting for the locked table.
  int waitingChanges() {
    return std::stoi(locker->scalar("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = DATABASE() "
                                    "AND INFO LIKE 'UPDATE ecs_order_info%' AND STATE LIKE 'Waiting%'"));
  }
  // The server's ids of the connections other than the test's own and the hub's two links.
  std::set<std::string> readLinkIds() {
    std::set<std::string> ids;
    for (const auto& row : locker->rows("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = DATABASE()"))
      if (row[0]) ids.insert(*row[0]);
    for (unsigned long own : {locker->threadId(), h->db().sql().threadId(), h->link().serverThreadId(),
                              h->service().changeLane().link().serverThreadId(), h->service().loginLane().link().serverThreadId()})
      ids.erase(std::to_string(own));
    return ids;
  }
  // The rows of a list answer (the file it names).
  std::vector<std::string> rowsOf(const std::optional<std::string>& answer) {
    EXPECT_TRUE(answer && proto::hasToken(*answer, msg::kOrdersList)) << answer.value_or("<nothing>");
    return answer ? proto::splitRows(h->exchangeText(msg::payloadOf(*answer, msg::kOrdersList)))
                  : std::vector<std::string>{};
  }
  // Orders from the first one on, `count` of them.
  static std::string firstOrders(int count) {
    return msg::buildCheckOrders(kFirst, kFirst + 30LL * (count - 1), "-1");
  }
  // With the order table locked: lists of the first 1, 2, ... `count`
  // orders sent one at a time, each held by a worker of its own.
  void holdEachWorker(testsupport::DeskPeer& desk, int count) {
    for (int n = 1; n <= count; ++n) {
      ASSERT_TRUE(desk.send(firstOrders(n)));
      ASSERT_TRUE(waitFor([&] { return waitingLists() == n; }));
    }
  }

  std::unique_ptr<HubHarness> h;
  std::unique_ptr<testsupport::SqlSession> locker;
};

TEST_F(ReadLanes, AListTheDatabaseHoldsUpHoldsUpNoHeartbeatChatOrLogin) {
  auto lister = h->loggedIn("lister");
  auto bystander = h->loggedIn("bystander");
  ASSERT_TRUE(locker->exec("LOCK TABLES ecs_order_info WRITE"));
  ASSERT_TRUE(lister->send(firstOrders(kOrders)));
  ASSERT_TRUE(waitFor([&] { return waitingLists() == 1; }));

  ASSERT_TRUE(bystander->send(msg::buildHeartbeat("bystander")));
  EXPECT_EQ(bystander->nextWith("youhere|").value_or("<nothing>"), "youhere|");
  ASSERT_TRUE(bystander->send(msg::buildChat("hello")));
  EXPECT_NE(bystander->nextWith("chat|").value_or("<nothing>").find("hello"), std::string::npos);
  auto third = h->connect();
  EXPECT_EQ(third->login("third", "pw").value_or("<nothing>"), gbk("msg|无此用户"));
  auto fourth = h->loggedIn("fourth");
  // The list is still held: the lister hears the chat first.
  EXPECT_TRUE(proto::hasToken(lister->next().value_or(""), msg::kChat));
  EXPECT_EQ(waitingLists(), 1);

  ASSERT_TRUE(locker->exec("UNLOCK TABLES"));
  EXPECT_EQ(rowsOf(lister->nextWith("orderslist|", 10s)).size(), std::size_t(kOrders));
}

TEST_F(ReadLanes, IdenticalListsShareOneQueryButEachDeskHasItsOwnFile) {
  auto a = h->loggedIn("a");
  auto b = h->loggedIn("b");
  const std::size_t before = h->service().listQueriesRun();
  ASSERT_TRUE(locker->exec("LOCK TABLES ecs_order_info WRITE"));
  ASSERT_TRUE(a->send(firstOrders(50)));
  ASSERT_TRUE(waitFor([&] { return waitingLists() == 1; }));
  ASSERT_TRUE(b->send(firstOrders(50)));
  HubHarness::settle(*b);  // handed to the read workers, where the same query runs
  ASSERT_TRUE(locker->exec("UNLOCK TABLES"));

  const auto answerA = a->nextWith("orderslist|", 10s).value_or("");
  const auto answerB = b->nextWith("orderslist|", 10s).value_or("");
  EXPECT_EQ(h->service().listQueriesRun() - before, 1u);
  const std::string nameA = msg::payloadOf(answerA, msg::kOrdersList);
  const std::string nameB = msg::payloadOf(answerB, msg::kOrdersList);
  EXPECT_NE(nameA, nameB);
  EXPECT_EQ(nameA.rfind("a", 0), 0u) << nameA;
  EXPECT_EQ(nameB.rfind("b", 0), 0u) << nameB;
  const auto rows = rowsOf(answerA);
  EXPECT_EQ(rows.size(), 50u);
  EXPECT_EQ(rowsOf(answerB), rows);

  // One desk's plsdel removes its own file only, also of the other's name.
  ASSERT_TRUE(a->send(msg::buildPlsDel(nameB)));
  ASSERT_TRUE(a->send(msg::buildPlsDel(nameA)));
  HubHarness::settle(*a);
  EXPECT_FALSE(h->exchangeExists(nameA));
  EXPECT_EQ(proto::splitRows(h->exchangeText(nameB)), rows);

  // Once answered, the same list is a query of its own again.
  ASSERT_TRUE(a->send(firstOrders(50)));
  EXPECT_EQ(rowsOf(a->nextWith("orderslist|")), rows);
  EXPECT_EQ(h->service().listQueriesRun() - before, 2u);
}

// Without an index on add_time each short list scans the whole order table:
// different ones waiting together share one scan, per state, each desk
// getting exactly the rows of its own range. Once the hub finds the index,
// the database orders each such list, one statement each.
TEST_F(ReadLanes, ShortListsWaitingTogetherShareOneScan) {
  auto holder = h->loggedIn("holder");
  std::vector<std::unique_ptr<testsupport::DeskPeer>> desks;
  for (const char* name : {"a", "b", "c", "d", "e"}) desks.push_back(h->loggedIn(name));
  const auto range = [](int first, int last, const char* state) {
    return msg::buildCheckOrders(kFirst + 30LL * first, kFirst + 30LL * last, state);
  };
  const std::vector<std::string> asked = {
      range(0, 59, "-1"),     // a
      range(50, 119, "-1"),   // b: overlaps a
      range(10, 150, "0"),    // c: another state, a scan of its own
      range(500, 600, "-1"),  // d: no orders there
      range(199, 199, "-1"),  // e: the last order alone
  };
  const auto askTogether = [&](std::size_t expectedQueries, const std::function<void()>& whileHeld = {}) {
    std::vector<std::vector<std::string>> got;
    const std::size_t before = h->service().listQueriesRun();
    EXPECT_TRUE(locker->exec("LOCK TABLES ecs_order_info WRITE"));
    holdEachWorker(*holder, 4);
    if (whileHeld) whileHeld();
    for (std::size_t i = 0; i < asked.size(); ++i) {
      EXPECT_TRUE(desks[i]->send(asked[i]));
      HubHarness::settle(*desks[i]);  // waiting for a worker
    }
    EXPECT_TRUE(locker->exec("UNLOCK TABLES"));
    for (int n = 1; n <= 4; ++n) EXPECT_TRUE(holder->nextWith("orderslist|", 10s));
    for (auto& d : desks) got.push_back(rowsOf(d->nextWith("orderslist|", 10s)));
    EXPECT_EQ(h->service().listQueriesRun() - before, 4 + expectedQueries);
    return got;
  };
  const auto askAlone = [&] {
    std::vector<std::vector<std::string>> got;
    for (std::size_t i = 0; i < asked.size(); ++i) {
      EXPECT_TRUE(desks[i]->send(asked[i]));
      got.push_back(rowsOf(desks[i]->nextWith("orderslist|", 10s)));
    }
    return got;
  };

  const auto together = askTogether(2);  // a, b, d and e in one scan; c in another
  ASSERT_EQ(together.size(), asked.size());
  EXPECT_EQ(together[0].size(), 60u);
  EXPECT_EQ(together[1].size(), 70u);
  EXPECT_EQ(together[3].size(), 0u);
  EXPECT_EQ(together[4].size(), 1u);
  EXPECT_EQ(together, askAlone());

  // Added while the hub runs: the lists grouped before it asks again find
  // it and are written one by one, later ones are not grouped at all.
  ASSERT_TRUE(h->db().sql().exec("ALTER TABLE ecs_order_info ADD INDEX add_time (add_time)"));
  const auto together2 = askTogether(2, [&] {
    h->clock().advance(std::chrono::duration_cast<std::chrono::seconds>(hub::OrderTimeIndex::kAskAgain).count());
  });
  EXPECT_EQ(together2, askAlone());
  EXPECT_EQ(together2, together);  // no same-second orders here: the same rows in the same order
  EXPECT_EQ(askTogether(asked.size()), askAlone());
}

TEST_F(ReadLanes, ADesksListsAreAnsweredInTheOrderItAskedOtherAnswersPassThem) {
  auto desk = h->loggedIn("admin");
  const std::size_t before = h->service().listQueriesRun();
  ASSERT_TRUE(locker->exec("LOCK TABLES ecs_order_info WRITE"));
  ASSERT_TRUE(desk->send(firstOrders(10)));
  ASSERT_TRUE(waitFor([&] { return waitingLists() == 1; }));
  // Goods are in another table: that list is read while the first waits.
  ASSERT_TRUE(desk->send(msg::buildOrderInfo("1")));
  ASSERT_TRUE(waitFor([&] { return h->service().listQueriesRun() == before + 1; }));
  HubHarness::settle(*desk);  // a heartbeat passes both
  ASSERT_TRUE(locker->exec("UNLOCK TABLES"));
  EXPECT_TRUE(proto::hasToken(desk->next(10s).value_or(""), msg::kOrdersList));
  EXPECT_TRUE(proto::hasToken(desk->next().value_or(""), msg::kOrderInfo));
}

TEST_F(ReadLanes, AChangeSentDuringAHeldListIsWrittenOnce) {
  ASSERT_TRUE(h->db().sql().exec("CREATE TABLE od_updates (order_id INT)"));
  ASSERT_TRUE(h->db().sql().exec("CREATE TRIGGER od_count AFTER UPDATE ON ecs_order_info FOR EACH ROW "
                                 "INSERT INTO od_updates VALUES (NEW.order_id)"));
  auto lister = h->loggedIn("lister");
  auto changer = h->loggedIn("changer");
  h->log().clear();
  ASSERT_TRUE(locker->exec("LOCK TABLES ecs_order_info WRITE, od_updates WRITE"));
  ASSERT_TRUE(lister->send(firstOrders(kOrders)));
  ASSERT_TRUE(waitFor([&] { return waitingLists() == 1; }));
  ASSERT_TRUE(changer->send(msg::buildConfirm("3")));
  // The change waits for the table too, and the desks are served meanwhile.
  HubHarness::settle(*changer);
  EXPECT_EQ(h->service().changesPending(), 1u);
  ASSERT_TRUE(locker->exec("UNLOCK TABLES"));

  EXPECT_EQ(rowsOf(lister->nextWith("orderslist|", 10s)).size(), std::size_t(kOrders));
  h->settleChanges(*changer);
  EXPECT_EQ(h->db().sql().scalar("SELECT order_status FROM ecs_order_info WHERE order_id = 3"), "5");
  EXPECT_EQ(h->db().sql().scalar("SELECT COUNT(*) FROM od_updates WHERE order_id = 3"), "1");
  EXPECT_TRUE(h->logTexts().empty());  // neither kept nor lost
}

TEST_F(ReadLanes, AChangeTheDatabaseHoldsUpHoldsUpNoNoticeOrLogin) {
  h->db().addAdmin("kefu1", "pw");
  auto changer = h->loggedIn("changer");
  // Read by others, written by none: the change waits, a lookup does not.
  ASSERT_TRUE(locker->exec("LOCK TABLES ecs_order_info READ"));
  ASSERT_TRUE(changer->send(msg::buildConfirm("3")));
  ASSERT_TRUE(waitFor([&] { return waitingChanges() == 1; }));

  EXPECT_EQ(h->notice("neworder|2012010312"), "ok");
  EXPECT_TRUE(proto::hasToken(changer->nextWith("neworder|").value_or(""), msg::kNewOrder));
  auto other = h->connect();
  EXPECT_EQ(other->login("kefu1", "pw").value_or("<nothing>"), gbk("loginok|登陆成功"));
  EXPECT_EQ(waitingChanges(), 1);
  EXPECT_EQ(h->service().changesPending(), 1u);

  ASSERT_TRUE(locker->exec("UNLOCK TABLES"));
  h->settleChanges(*changer);
  EXPECT_EQ(h->db().sql().scalar("SELECT order_status FROM ecs_order_info WHERE order_id = 3"), "5");
}

// The order table locked for writing (a dump with --lock-tables, a long
// ALTER): a notice's row cannot be read, so the notice is kept on disk and
// the shop hears "ok" while the table is still locked; the desks are served
// meanwhile, a later notice goes behind it, and both reach the desks in
// the order they came once the table is free.
TEST_F(ReadLanes, ANoticeWhoseRowIsHeldUpIsKeptAnsweredAndAnnouncedOnceItCanBeRead) {
  auto desk = h->loggedIn("admin");
  h->log().clear();
  ASSERT_TRUE(locker->exec("LOCK TABLES ecs_order_info WRITE"));
  EXPECT_EQ(h->notice("neworder|2011000000005"), "ok");
  EXPECT_TRUE(h->exchangeExists(std::string(hub::NewOrderIntake::kJournalName)));
  EXPECT_EQ(waiting("SELECT"), 1);  // its read still waits
  EXPECT_EQ(h->notice("neworder|2011000000007"), "ok");
  HubHarness::settle(*desk);
  auto other = h->loggedIn("other");
  ASSERT_TRUE(locker->exec("UNLOCK TABLES"));
  EXPECT_EQ(orderSnOf(desk->nextWith("neworder|", 10s)), "2011000000005");
  EXPECT_EQ(orderSnOf(desk->nextWith("neworder|", 10s)), "2011000000007");
  EXPECT_EQ(orderSnOf(other->nextWith("neworder|", 10s)), "2011000000005");
  EXPECT_TRUE(waitFor([&] { return !h->exchangeExists(std::string(hub::NewOrderIntake::kJournalName)); }));
}

// The accounts' table locked: a login waits for it alone; heartbeats, a
// notice and a list go on meanwhile, and the login is let in once it is free.
TEST_F(ReadLanes, ALoginTheDatabaseHoldsUpWaitsAlone) {
  h->db().addAdmin("kefu1", "pw");
  auto desk = h->loggedIn("admin");
  ASSERT_TRUE(locker->exec("LOCK TABLES ecs_admin_user WRITE"));
  auto late = h->connect();
  ASSERT_TRUE(late->send(msg::buildLogin("kefu1", "pw")));
  ASSERT_TRUE(waitFor([&] { return waiting("SELECT user_name, password") == 1; }));
  HubHarness::settle(*desk);
  EXPECT_EQ(h->notice("neworder|2011000000009"), "ok");
  EXPECT_EQ(orderSnOf(desk->nextWith("neworder|")), "2011000000009");
  ASSERT_TRUE(desk->send(firstOrders(10)));
  EXPECT_EQ(rowsOf(desk->nextWith("orderslist|", 10s)).size(), 10u);
  EXPECT_TRUE(late->silent(50ms));
  ASSERT_TRUE(locker->exec("UNLOCK TABLES"));
  EXPECT_EQ(late->next(10s).value_or("<nothing>"), gbk("loginok|登陆成功"));
}

TEST_F(ReadLanes, AKilledReadLinkIsReopenedWhileTheOthersServe) {
  auto desk = h->loggedIn("admin");
  // Four different lists held at once: each worker opens its link.
  ASSERT_TRUE(locker->exec("LOCK TABLES ecs_order_info WRITE"));
  holdEachWorker(*desk, 4);
  ASSERT_TRUE(locker->exec("UNLOCK TABLES"));
  for (int n = 1; n <= 4; ++n) ASSERT_TRUE(desk->nextWith("orderslist|", 10s));
  const auto links = readLinkIds();
  ASSERT_EQ(links.size(), 4u);

  // Twenty more lists later from four other desks (a desk has at most eight waiting).
  std::vector<std::unique_ptr<testsupport::DeskPeer>> others;
  for (int d = 0; d < 4; ++d) others.push_back(h->loggedIn("other" + std::to_string(d)));
  const std::size_t logLines = h->logTexts().size();
  const std::string killed = *links.begin();
  ASSERT_TRUE(locker->exec("KILL CONNECTION " + killed));
  ASSERT_TRUE(waitFor([&] { return !readLinkIds().contains(killed); }));
  // Every worker, the killed link's too, answers one, then all serve.
  ASSERT_TRUE(locker->exec("LOCK TABLES ecs_order_info WRITE"));
  holdEachWorker(*desk, 4);
  ASSERT_TRUE(locker->exec("UNLOCK TABLES"));
  std::multiset<std::size_t> sizes, expected;
  for (int n = 1; n <= 4; ++n) expected.insert(static_cast<std::size_t>(n));
  for (int n = 5; n <= 24; ++n) {
    ASSERT_TRUE(others[static_cast<std::size_t>(n % 4)]->send(firstOrders(n)));
    expected.insert(static_cast<std::size_t>(n));
  }
  for (int n = 1; n <= 4; ++n) sizes.insert(rowsOf(desk->nextWith("orderslist|", 10s)).size());
  for (auto& other : others)
    for (int n = 1; n <= 5; ++n) sizes.insert(rowsOf(other->nextWith("orderslist|", 10s)).size());
  EXPECT_EQ(sizes, expected);
  EXPECT_TRUE(waitFor([&] { return readLinkIds().size() == 4; }));
  EXPECT_FALSE(readLinkIds().contains(killed));
  EXPECT_EQ(h->logTexts().size(), logLines);  // the read links say nothing, the main link is fine
}

TEST_F(ReadLanes, ADeskWithEightRequestsUnansweredIsToldToWaitOthersAreNot) {
  auto flooder = h->loggedIn("flooder");
  auto other = h->loggedIn("other");
  ASSERT_TRUE(locker->exec("LOCK TABLES ecs_order_info WRITE"));
  // Different lists: none joins another.
  for (int n = 1; n <= 10; ++n) ASSERT_TRUE(flooder->send(firstOrders(n)));
  for (int n = 9; n <= 10; ++n)
    EXPECT_EQ(flooder->nextWith("msg|").value_or(""), gbk("msg|请求过多，请稍后再试"));
  ASSERT_TRUE(other->send(firstOrders(20)));
  ASSERT_TRUE(locker->exec("UNLOCK TABLES"));
  EXPECT_EQ(rowsOf(other->nextWith("orderslist|", 10s)).size(), 20u);
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(rowsOf(flooder->nextWith("orderslist|", 10s)).size(), static_cast<std::size_t>(n));
  // Answered, they count no more.
  ASSERT_TRUE(flooder->send(firstOrders(3)));
  EXPECT_EQ(rowsOf(flooder->nextWith("orderslist|", 10s)).size(), 3u);
}

TEST_F(ReadLanes, AListTheDatabaseCannotGiveIsSaidSoNotAnEmptyFile) {
  // A hub on an account of its own, which goes away under it.
  HubHarness g(/*startHub=*/false);
  const std::string account = "gone_" + g.db().name().substr(4);
  ASSERT_TRUE(g.db().sql().exec("CREATE USER '" + account + "'@'127.0.0.1' IDENTIFIED BY 'gone-pw'"));
  ASSERT_TRUE(g.db().sql().exec("GRANT ALL ON `" + g.db().name() + "`.* TO '" + account + "'@'127.0.0.1'"));
  auto params = g.params();
  params.user = account;
  params.password = "gone-pw";
  g.start(params);
  auto desk = g.loggedIn("admin");
  ASSERT_TRUE(desk->send(firstOrders(1)));
  EXPECT_TRUE(desk->nextWith("orderslist|"));  // a shop without orders: an empty list
  ASSERT_TRUE(g.db().sql().exec("DROP USER '" + account + "'@'127.0.0.1'"));
  for (const auto& row : g.db().sql().rows("SELECT ID FROM information_schema.PROCESSLIST WHERE USER = '" +
                                           account + "'"))
    g.db().sql().exec("KILL CONNECTION " + row[0].value_or("0"));
  ASSERT_TRUE(desk->send(firstOrders(2)));
  EXPECT_EQ(desk->nextWith("msg|").value_or(""), gbk("msg|服务端数据库不可用，请稍后再试"));
}

}  // namespace
