// The shop's MariaDB server killed, stopped or locked under a running hub,
// on a server of the test's own. The hub notices and reconnects (at once
// when a statement needs the link); an order change it cannot write is kept
// in its journal, the desk is told so, and it is written once the server is
// back, in order and once; a login hears that the database is away; a new
// order waits for its row instead of going out blank; a stalled server ends
// in a time-out, not in a hub that holds every desk.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <thread>

#include <gtest/gtest.h>

#include "hub/core/hub_texts.h"
#include "hub/core/new_order_intake.h"
#include "hub/core/order_change_writer.h"
#include "hub/core/order_changes.h"
#include "protocol/gbk_text.h"
#include "protocol/messages.h"
#include "protocol/order_rows.h"
#include "tests/support/hub_harness.h"
#include "tests/support/private_mariadb.h"
#include "tests/support/shop_books.h"

namespace {

using namespace std::chrono_literals;

using hubtest::gbk;
namespace msg = proto::msg;
namespace text = hub::text;

std::string line(std::string_view t) { return std::string(t); }
std::string kept(std::string_view change) { return line(text::kOrderChangeKeptPrefix) + std::string(change); }
std::string replayed(std::string_view change) { return line(text::kOrderChangeReplayedPrefix) + std::string(change); }

struct DatabaseRestart : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(server.start()) << server.error();
    server.exportEnvironment();
    h = std::make_unique<hubtest::HubHarness>(false);
    // These count the UPDATEs of each change: a shipment as the back office
    // writes one has statements of its own, cut in shipment_cut_test.
    h->setShopShip(false);
    // Time-outs short enough for a test; the hub's own are 30 s.
    params = h->params();
    params.connectTimeoutSeconds = 2;
    params.readTimeoutSeconds = 2;
    params.writeTimeoutSeconds = 2;
    h->start(params);
    for (int id : {1, 2, 3})
      h->db().insert("ecs_order_info", {{"order_id", std::to_string(id)},
                                        {"order_sn", "2012010" + std::to_string(id)},
                                        {"add_time", "1324600000"}});
    desk = h->loggedIn("admin");
  }
  // The test's own session died with the server: ask through a new one.
  std::string column(int orderId, const std::string& col) {
    testsupport::SqlSession s(server.server(), h->db().name());
    return s.scalar("SELECT " + col + " FROM ecs_order_info WHERE order_id = " + std::to_string(orderId));
  }
  // UPDATE statements the server has run since it started: one per change
  // written, whoever sent it.
  long updatesSinceStart() {
    testsupport::SqlSession s(server.server(), h->db().name());
    return std::atol(
        s.scalar("SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME = 'COM_UPDATE'")
            .c_str());
  }
  void sync() { h->settleChanges(*desk); }
  // A change sent while the link is down: the desk hears it was kept.
  void sendKept(const std::string& request) {
    ASSERT_TRUE(desk->send(request));
    EXPECT_EQ(desk->nextWith("msg|", 30s).value_or(""), msg::buildMsg(text::kChangeKept)) << request;
  }
  bool journalThere() const {
    return std::filesystem::exists(h->road() + std::string(hub::OrderChanges::kJournalName));
  }

  reliability::PrivateMariadb server;
  hub::db::ConnectParams params;
  std::unique_ptr<hubtest::HubHarness> h;
  std::unique_ptr<testsupport::DeskPeer> desk;
};

TEST_F(DatabaseRestart, AChangeAfterARestartIsRetriedOnceAndApplied) {
  server.kill(SIGKILL);
  ASSERT_TRUE(server.restart()) << server.error();
  h->log().clear();
  ASSERT_TRUE(desk->send(msg::buildConfirm("1")));
  sync();
  EXPECT_EQ(column(1, "order_status"), "5");
  // Neither kept nor lost: the change link reconnected under it (quietly,
  // the main link speaks for the database).
  EXPECT_EQ(h->logTexts(), std::vector<std::string>{});
  EXPECT_EQ(h->service().reconnectPeriodMs(), 0);
}

TEST_F(DatabaseRestart, ChangesWhileTheServerIsDownAreKeptAndWrittenInOrderOnceItIsBack) {
  h->setOnDemandSpacing(1h);  // one attempt on demand, then only the timer
  h->db().addAdmin("kefu1", "pw");
  server.kill(SIGKILL);
  h->log().clear();
  const std::string sf = gbk("顺丰");
  sendKept(msg::buildShip("2", sf, "SF1"));
  sendKept(msg::buildReceipt("3", "10.5"));
  sendKept(msg::buildShip("2", sf, "SF2"));  // a correction: it must not be overwritten by the first
  auto other = h->connect();
  EXPECT_EQ(other->login("kefu1", "pw").value_or(""), msg::buildMsg(text::kDatabaseUnavailable));
  EXPECT_TRUE(journalThere());
  // The change link, found lost by the first change, reconnects at once and
  // fails; within the spacing nothing tries again. The login finds its own
  // link lost likewise (quietly: the main link, unused meanwhile, speaks for
  // the database); its refusal is logged after its answer is sent.
  EXPECT_TRUE(h->log().waitForLine(std::string(text::kDatabaseUnavailableLog)));
  EXPECT_EQ(h->logTexts(),
            (std::vector<std::string>{kept("fhorder|2|" + sf + "|SF1"), kept("qsorder|3|10.5"),
                                      kept("fhorder|2|" + sf + "|SF2"), line(text::kDatabaseUnavailableLog)}));
  EXPECT_EQ(h->service().reconnectPeriodMs(), 20000);

  ASSERT_TRUE(server.restart()) << server.error();
  h->setOnDemandSpacing(0ms);
  h->log().clear();
  // The next change reconnects, and is written behind those that waited.
  ASSERT_TRUE(desk->send(msg::buildShip("2", sf, "SF3")));
  sync();
  EXPECT_EQ(h->logTexts(),
            (std::vector<std::string>{kept("fhorder|2|" + sf + "|SF3"), replayed("fhorder|2|" + sf + "|SF1"),
                                      replayed("qsorder|3|10.5"), replayed("fhorder|2|" + sf + "|SF2"),
                                      replayed("fhorder|2|" + sf + "|SF3")}));
  EXPECT_EQ(updatesSinceStart(), 4);  // each once
  EXPECT_FALSE(journalThere());
  EXPECT_EQ(column(2, "shipping_status"), "1");
  EXPECT_EQ(column(2, "invoice_no"), "SF3");
  EXPECT_EQ(column(3, "pay_status"), "2");
  EXPECT_EQ(column(3, "order_amount"), "10.50");
  EXPECT_EQ(other->login("kefu1", "pw").value_or(""), gbk("loginok|登陆成功"));
  EXPECT_EQ(h->service().reconnectPeriodMs(), 0);  // both links are back

  // Written means done: a later change goes straight in, and nothing kept
  // before comes back over what someone changed since.
  testsupport::SqlSession s(server.server(), h->db().name());
  ASSERT_TRUE(s.exec("UPDATE ecs_order_info SET invoice_no = 'BYHAND' WHERE order_id = 2"));
  h->log().clear();
  ASSERT_TRUE(desk->send(msg::buildConfirm("1")));
  sync();
  EXPECT_EQ(column(1, "order_status"), "5");
  EXPECT_EQ(column(2, "invoice_no"), "BYHAND");
  EXPECT_EQ(h->logTexts(), std::vector<std::string>{});
}

TEST_F(DatabaseRestart, AStatementThatFindsTheLinkDownReconnectsAtOnce) {
  h->setOnDemandSpacing(300ms);
  server.kill(SIGKILL);
  sendKept(msg::buildConfirm("2"));
  const auto keptAt = std::chrono::steady_clock::now();
  ASSERT_TRUE(server.restart()) << server.error();
  std::this_thread::sleep_until(keptAt + 400ms);  // past the spacing, however fast the restart was
  h->log().clear();
  // An order list needs the link: it reconnects without the timer, and what
  // was kept is written before the list is answered.
  ASSERT_TRUE(desk->send(msg::buildCheckOrders(0, 2000000000, "-1")));
  ASSERT_TRUE(desk->nextWith("orderslist|", 30s));
  EXPECT_EQ(h->logTexts(), std::vector<std::string>{replayed("qrorder|2")});
  EXPECT_EQ(column(2, "order_status"), "5");
  EXPECT_EQ(h->service().reconnectPeriodMs(), 0);
}

TEST_F(DatabaseRestart, WhatWaitsWhenTheHubStopsIsDoneByTheNextStart) {
  server.kill(SIGKILL);
  sendKept(msg::buildShip("3", "ems", "E1"));
  EXPECT_EQ(h->notice("neworder|20120102"), "ok");
  desk.reset();
  h->service().stop();
  ASSERT_TRUE(journalThere());
  ASSERT_TRUE(server.restart()) << server.error();
  h->log().clear();
  h->start(params);
  EXPECT_EQ(h->logTexts(), (std::vector<std::string>{line(text::kDbConnected), replayed("fhorder|3|ems|E1")}));
  EXPECT_EQ(column(3, "invoice_no"), "E1");
  EXPECT_FALSE(journalThere());
  // Nobody logged in: the order kept since is in the backlog, whole.
  const auto backlog = proto::splitRows(h->exchangeText(std::string(msg::kBacklogName)));
  ASSERT_EQ(backlog.size(), 1u);
  const auto row = msg::parseNewOrder(backlog[0]);
  ASSERT_TRUE(row);
  EXPECT_EQ((*row)[proto::OrderField::OrderId], "2");
  EXPECT_FALSE(std::filesystem::exists(h->road() + std::string(hub::NewOrderIntake::kJournalName)));
}

TEST_F(DatabaseRestart, ANoticeWhileTheServerIsDownIsAnnouncedWithItsRowOnceItIsBack) {
  h->setOnDemandSpacing(1h);
  server.kill(SIGKILL);
  EXPECT_EQ(h->notice("neworder|20120101"), "ok");
  EXPECT_EQ(h->notice("neworder|20120102"), "ok");
  ASSERT_TRUE(server.restart()) << server.error();
  h->service().reconnectTick();
  // The first order the desk hears of is a whole one, not a row of zeros.
  for (const char* orderId : {"1", "2"}) {
    const auto message = desk->nextWith("neworder|", 30s);
    ASSERT_TRUE(message);
    const auto row = proto::OrderSummary::fromPieces(proto::splitText(*message), 1);
    ASSERT_TRUE(row);
    EXPECT_EQ((*row)[proto::OrderField::OrderId], orderId);
    EXPECT_EQ((*row)[proto::OrderField::AddTime], "1324600000");
  }
}

// A server that takes the statement and never answers: the hub gives up
// after its read time-out, keeps the change and serves the desks meanwhile.
struct Stall {
  const char* name;
  std::function<void(DatabaseRestart&, std::unique_ptr<testsupport::SqlSession>&)> begin, end;
};

TEST_F(DatabaseRestart, AStalledServerEndsInATimeOutNotAHang) {
  const Stall stalls[] = {
      {"a table held by another session",
       [](DatabaseRestart& t, auto& locker) {
         locker = std::make_unique<testsupport::SqlSession>(t.server.server(), t.h->db().name());
         ASSERT_TRUE(locker->exec("LOCK TABLES ecs_order_info WRITE")) << locker->error();
       },
       [](DatabaseRestart&, auto& locker) { locker.reset(); }},
      {"a stopped server", [](DatabaseRestart& t, auto&) { ASSERT_TRUE(t.server.pause()) << t.server.error(); },
       [](DatabaseRestart& t, auto&) { t.server.resume(); }},
  };
  for (const auto& stall : stalls) {
    SCOPED_TRACE(stall.name);
    std::unique_ptr<testsupport::SqlSession> locker;
    stall.begin(*this, locker);
    h->log().clear();
    const auto sent = std::chrono::steady_clock::now();
    sendKept(msg::buildConfirm("1"));
    const auto waited = std::chrono::steady_clock::now() - sent;
    EXPECT_GE(waited, 2s);
    EXPECT_LT(waited, 20s);
    sync();  // the hub serves the desk again
    stall.end(*this, locker);
    EXPECT_EQ(h->logTexts(), std::vector<std::string>{kept("qrorder|1")});
    EXPECT_EQ(h->service().reconnectPeriodMs(), 20000);
    h->log().clear();
    h->service().reconnectTick();  // the timer reconnects the change link too
    EXPECT_EQ(h->logTexts(), std::vector<std::string>{replayed("qrorder|1")});
    EXPECT_EQ(h->service().reconnectPeriodMs(), 0);
    EXPECT_EQ(column(1, "order_status"), "5");
    testsupport::SqlSession s(server.server(), h->db().name());
    ASSERT_TRUE(s.exec("UPDATE ecs_order_info SET order_status = 0 WHERE order_id = 1"));
  }
}

// Changes sent steadily while the server is SIGKILLed for a few seconds
// (OD_RELIABILITY_DB_DOWN_SECONDS, 3 by default; docs/reliability.md has the
// 10-s figures), then one after its restart: each one is in the database
// afterwards, and the restarted server ran exactly one UPDATE for each
// change the hub kept.
TEST_F(DatabaseRestart, ChangesDuringAKillAreAllWrittenNoneTwice) {
  const char* env = std::getenv("OD_RELIABILITY_DB_DOWN_SECONDS");
  const auto down = std::chrono::seconds(env ? std::atoi(env) : 3);
  constexpr auto kEvery = 80ms;
  const int orders = static_cast<int>((down + 1s) / kEvery) + 10;
  std::string values;
  for (int id = 100; id < 100 + orders; ++id)
    values += (values.empty() ? "(" : ",(") + std::to_string(id) + ",'" + std::to_string(9000 + id) + "',1324600000)";
  ASSERT_TRUE(h->db().sql().exec("INSERT INTO ecs_order_info (order_id, order_sn, add_time) VALUES " + values));
  auto change = [](int id) {
    const std::string n = std::to_string(id);
    switch (id % 3) {
      case 0: return msg::buildConfirm(n);
      case 1: return msg::buildShip(n, "sf", "T" + n);
      default: return msg::buildReceipt(n, n + ".5");
    }
  };
  int next = 100;
  auto sendFor = [&](std::chrono::steady_clock::duration d) {
    const auto until = std::chrono::steady_clock::now() + d;
    for (auto at = std::chrono::steady_clock::now(); at < until && next < 100 + orders; at += kEvery) {
      ASSERT_TRUE(desk->send(change(next++)));
      std::this_thread::sleep_until(at + kEvery);
    }
  };
  h->log().clear();
  sendFor(1s);
  const int sentBeforeKill = next - 100;
  server.kill(SIGKILL);
  sendFor(down);
  sync();
  ASSERT_TRUE(server.restart()) << server.error();
  // Past the 2-s spacing of reconnects on demand, the next change finds the
  // link down, reconnects, and is written behind all that waited.
  std::this_thread::sleep_for(2100ms);
  const auto resumed = std::chrono::steady_clock::now();
  ASSERT_TRUE(desk->send(change(next++)));
  sync();
  const double catchUp = std::chrono::duration<double>(std::chrono::steady_clock::now() - resumed).count();
  const int sent = next - 100;
  ASSERT_FALSE(journalThere());

  long keptCount = 0, replayedCount = 0, lostCount = 0;
  for (const auto& l : h->logTexts()) {
    keptCount += l.rfind(text::kOrderChangeKeptPrefix, 0) == 0;
    replayedCount += l.rfind(text::kOrderChangeReplayedPrefix, 0) == 0;
    lostCount += l.rfind(text::kOrderChangeLostPrefix, 0) == 0;
  }
  const long updates = updatesSinceStart();
  long missing = 0;
  for (int id = 100; id < 100 + sent; ++id) {
    const std::string n = std::to_string(id);
    switch (id % 3) {
      case 0: missing += column(id, "order_status") != "5"; break;
      case 1: missing += column(id, "invoice_no") != "T" + n; break;
      default: missing += column(id, "order_amount") != n + ".50"; break;
    }
  }
  std::cout << "database down " << down.count() << " s: " << sent << " changes sent (" << sentBeforeKill
            << " before the kill), " << keptCount << " kept in the journal, " << replayedCount
            << " written after the restart, " << updates << " UPDATEs run by the restarted server, " << missing
            << " missing, " << lostCount << " named lost; all written " << catchUp
            << " s after the first change sent after the restart\n";
  EXPECT_GT(keptCount, 0);
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(lostCount, 0);
  EXPECT_EQ(replayedCount, keptCount);
  EXPECT_EQ(updates, keptCount);  // none written twice
}

// The history rows of an order as user, codes, note and time.
std::vector<std::string> historyOf(const testsupport::MysqlServer& server, const std::string& database, int orderId) {
  testsupport::SqlSession s(server, database);
  std::vector<std::string> out;
  for (const auto& r : s.rows("SELECT CONCAT_WS(',', action_user, order_status, shipping_status, pay_status, "
                              "action_note, log_time) FROM ecs_order_action WHERE order_id = " +
                              std::to_string(orderId) + " ORDER BY action_id"))
    out.push_back(r[0].value_or("<null>"));
  return out;
}

TEST_F(DatabaseRestart, AChangeCutOffBetweenItsStatementsHasNoHistoryRowAndWritingItAgainAddsOne) {
  hub::DatabaseLink link(params, h->hubLog());
  ASSERT_TRUE(link.open());
  hub::OrderChangeWriter writer(link, h->hubLog());
  const auto change = hub::OrderChange::fromRequest(msg::buildShip("2", "EMS", "EA1"), "kefu1", 1324700000);
  ASSERT_TRUE(change);
  // The order as read back after the shipment.
  proto::OrderSummary shipped;
  shipped[proto::OrderField::OrderId] = "2";
  shipped[proto::OrderField::OrderStatus] = "0";
  shipped[proto::OrderField::ShippingStatus] = "1";
  shipped[proto::OrderField::PayStatus] = "0";
  ASSERT_TRUE(writer.update(*change));
  server.kill(SIGKILL);
  link.setOnDemandSpacing(1h);  // one reconnect, while the server is down
  EXPECT_FALSE(writer.addHistory(*change, shipped));
  EXPECT_TRUE(link.lastFailedForLink());
  ASSERT_TRUE(server.restart()) << server.error();
  // The change is there, its history row is not: never the other way round.
  EXPECT_EQ(column(2, "invoice_no"), "EA1");
  EXPECT_EQ(column(2, "shipping_time"), "1324700000");
  EXPECT_EQ(historyOf(server.server(), h->db().name(), 2), std::vector<std::string>{});
  // Written again (a retry, the journal's replay), as often as it may be:
  // one history row, the order as once.
  link.setOnDemandSpacing(0ms);
  const std::vector<std::string> once{"kefu1,0,1,0," + gbk("订单台发货 EMS EA1") + ",1324700000"};
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(writer.update(*change));
    ASSERT_TRUE(writer.addHistory(*change, shipped));
    EXPECT_EQ(historyOf(server.server(), h->db().name(), 2), once);
  }
  EXPECT_EQ(column(2, "shipping_time"), "1324700000");
}

TEST_F(DatabaseRestart, AKeptChangeIsHeardByEveryDeskAndLoggedWithItsOwnUserAndTimeOnceWritten) {
  h->setOnDemandSpacing(1h);
  auto other = h->loggedIn("kefu2");
  server.kill(SIGKILL);
  const std::int64_t sentAt = proto::countFromTime({2012, 1, 3, 9, 5, 7});
  sendKept(msg::buildConfirm("1"));
  h->clock().advance(600);  // the database comes back ten minutes later
  ASSERT_TRUE(server.restart()) << server.error();
  h->service().reconnectTick();
  for (auto* d : {desk.get(), other.get()}) {
    const auto heard = d->nextWith(std::string(msg::kOrderChanged), 30s);
    ASSERT_TRUE(heard);
    const auto change = msg::parseOrderChanged(*heard);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->user, "admin");
    EXPECT_EQ(change->order[proto::OrderField::OrderStatus], "5");
  }
  EXPECT_EQ(historyOf(server.server(), h->db().name(), 1),
            std::vector<std::string>{"admin,5,0,0," + gbk("订单台确认") + "," + std::to_string(sentAt)});
  EXPECT_EQ(column(1, "confirm_time"), std::to_string(sentAt));
}

TEST_F(DatabaseRestart, AShipmentKeptWhileTheServerIsDownKeepsTheBooksOnceWhenWritten) {
  desk.reset();
  h->service().stop();
  h->setShopShip(true);
  h->start(params);
  h->setOnDemandSpacing(1h);
  ASSERT_TRUE(h->db().sql().exec("DELETE FROM ecs_order_info"));
  testsupport::fillShop(h->db(), {});
  desk = h->loggedIn("admin");
  server.kill(SIGKILL);
  sendKept(msg::buildShip("1", gbk("顺丰速运"), "SF100"));
  ASSERT_TRUE(server.restart()) << server.error();
  h->service().reconnectTick();
  const auto heard = desk->nextWith(std::string(msg::kOrderChanged), 30s);
  ASSERT_TRUE(heard);
  EXPECT_EQ(msg::parseOrderChanged(*heard)->order[proto::OrderField::ShippingStatus], "1");
  testsupport::SqlSession s(server.server(), h->db().name());
  auto books = testsupport::shopBooks(s);
  EXPECT_EQ(books["ecs_goods"], (std::vector<std::string>{"1,98", "2,47", "3,29"}));
  EXPECT_EQ(books["ecs_products"], std::vector<std::string>{"21,7"});
  EXPECT_EQ(books["ecs_users"], std::vector<std::string>{"7,185,50"});
  EXPECT_EQ(books["ecs_delivery_order"].size(), 1u);
  EXPECT_EQ(books["ecs_delivery_goods"].size(), 3u);
  EXPECT_EQ(books["ecs_account_log"].size(), 1u);
  EXPECT_EQ(books["ecs_user_bonus"].size(), 6u);
  EXPECT_EQ(historyOf(server.server(), h->db().name(), 1).size(), 1u);
}

}  // namespace
