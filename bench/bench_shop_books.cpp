// The shop's books: the watcher's look for what others wrote (new history
// rows, new orders) over a 1,000,000-order shop, against the floor of one
// statement's round trip on the same server; and a desk's shipment, from
// "fhorder|" to its own "orderchanged|", when it writes the back office's
// books (SHOPSHIP=1) and when it writes the order only (SHOPSHIP=0), over
// 100,000 orders of one to three lines. Needs the test MariaDB.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <iostream>
#include <vector>

#include "bench/bench_shop.h"
#include "hub/core/shop_watcher.h"
#include "protocol/messages.h"

namespace {

struct NoNews final : hub::ShopWatcher::Sink {
  long changed = 0, found = 0;
  void orderChanged(const std::string&, const proto::OrderSummary&) override { ++changed; }
  void orderFound(const std::string&) override { ++found; }
};

BenchShop& bigShop() {
  static BenchShop s([] {
    testsupport::BulkOrders bulk;
    bulk.count = 1000000;
    bulk.goods = false;
    return bulk;
  }());
  return s;
}

void BM_WatcherLook1MOrders(benchmark::State& state) {
  BenchShop& s = bigShop();
  if (!s.ready) return state.SkipWithError("no test MariaDB (OD_TEST_MYSQL_*)");
  NoNews sink;
  hub::ShopWatcher watcher(s.hub.params(), s.hub.hubLog(), s.hub.road() + "bench.mark", sink);
  watcher.look();  // the marks: from now on
  watcher.look();
  for (auto _ : state) watcher.look();
  // What the look's statements read, as the server counts it.
  auto& sql = s.hub.db().sql();
  sql.exec("FLUSH STATUS");
  sql.rows("SELECT action_id, order_id, action_user, action_note FROM ecs_order_action WHERE action_id > "
           "(SELECT IFNULL(MAX(action_id), 0) FROM ecs_order_action) ORDER BY action_id LIMIT 500");
  sql.rows("SELECT order_id, order_sn FROM ecs_order_info WHERE order_id > 1000000 ORDER BY order_id LIMIT 500");
  state.counters["rows_read"] = std::stod(
      sql.scalar("SELECT SUM(VARIABLE_VALUE) FROM information_schema.SESSION_STATUS WHERE VARIABLE_NAME IN "
                 "('HANDLER_READ_NEXT', 'HANDLER_READ_RND_NEXT', 'HANDLER_READ_KEY', 'HANDLER_READ_FIRST')"));
  state.counters["news"] = static_cast<double>(sink.changed + sink.found);
}

// The floor: one statement's round trip on a link of the same server.
void BM_OneStatementFloor(benchmark::State& state) {
  BenchShop& s = bigShop();
  if (!s.ready) return state.SkipWithError("no test MariaDB (OD_TEST_MYSQL_*)");
  hub::DatabaseLink link(s.hub.params(), s.hub.hubLog(), false);
  if (!link.open()) return state.SkipWithError("no link");
  for (auto _ : state) benchmark::DoNotOptimize(link.query("SELECT 1"));
}

// A shop of orders to ship, its goods in stock, a hub over it.
struct ShipShop {
  hubtest::HubHarness hub{false};
  std::unique_ptr<testsupport::DeskPeer> desk;
  bool ready = false;
  int next = 1;
  explicit ShipShop(bool shopShip, bool watch = false) {
    if (!testsupport::MysqlServer::fromEnvironment()) return;
    testsupport::BulkOrders bulk;
    bulk.count = 100000;
    if (!testsupport::insertBulkOrders(hub.db().sql(), bulk)) return;
    for (int g = 1; g <= 6; ++g)
      hub.db().insert("ecs_goods", {{"goods_id", std::to_string(g)}, {"goods_number", "60000"}, {"goods_desc", ""}});
    hub.setShopShip(shopShip);
    hub.setWatchShop(watch);
    hub.start(hub.params());
    desk = hub.loggedIn("admin");
    ready = true;
  }
};

void shipEach(benchmark::State& state, ShipShop& s) {
  if (!s.ready) return state.SkipWithError("no test MariaDB (OD_TEST_MYSQL_*)");
  for (auto _ : state) {
    const std::string id = std::to_string(s.next++);
    s.desk->send(proto::msg::buildShip(id, "EMS", "EA" + id));
    if (!s.desk->nextWith(std::string(proto::msg::kOrderChanged), std::chrono::seconds(30))) {
      for (const auto& line : s.hub.logTexts()) std::cerr << line << "\n";
      return state.SkipWithError("no orderchanged");
    }
  }
}

void BM_ShipmentKeepingTheBooks(benchmark::State& state) {
  static ShipShop s(true);
  shipEach(state, s);
}

void BM_ShipmentOrderOnly(benchmark::State& state) {
  static ShipShop s(false);
  shipEach(state, s);
}

// A buyer's cancel written by the web shop, until a desk hears of it: the
// watcher's look once a second bounds it (p99 target < 3 s).
ShipShop& watchedShop() {
  static ShipShop s(true, /*watch=*/true);
  return s;
}

// p50, p99 and the largest of the times, as counters.
void percentiles(benchmark::State& state, std::vector<double> ms) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  state.counters["p50_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  state.counters["max_ms"] = ms.back();
}

void BM_WebShopChangeToDesk(benchmark::State& state) {
  ShipShop& s = watchedShop();
  if (!s.ready) return state.SkipWithError("no test MariaDB (OD_TEST_MYSQL_*)");
  auto& sql = s.hub.db().sql();
  std::vector<double> ms;
  for (auto _ : state) {
    const std::string id = std::to_string(s.next++);
    const auto sent = std::chrono::steady_clock::now();
    sql.exec("UPDATE ecs_order_info SET order_status = 2 WHERE order_id = " + id);
    sql.exec("INSERT INTO ecs_order_action (order_id, action_user, order_status, action_note, log_time) VALUES (" +
             id + ", 'buyer', 2, '', 0)");
    if (!s.desk->nextWith(std::string(proto::msg::kOrderChanged), std::chrono::seconds(30)))
      return state.SkipWithError("no orderchanged");
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count());
  }
  percentiles(state, ms);
}

// An order the shop wrote without its notice (the hook failed), until the
// desk hears of it as a new order: the notice's grace (2 s) and the look's
// period bound it (target < 5 s).
void BM_OrderWithoutNoticeToDesk(benchmark::State& state) {
  ShipShop& s = watchedShop();
  if (!s.ready) return state.SkipWithError("no test MariaDB (OD_TEST_MYSQL_*)");
  static int id = 200000;
  std::vector<double> ms;
  for (auto _ : state) {
    const std::string n = std::to_string(++id);
    const auto sent = std::chrono::steady_clock::now();
    s.hub.db().sql().exec("INSERT INTO ecs_order_info (order_id, order_sn, add_time) VALUES (" + n + ", 'NN" + n +
                          "', 1324600000)");
    if (!s.desk->nextWith(std::string(proto::msg::kNewOrder), std::chrono::seconds(30)))
      return state.SkipWithError("no neworder");
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count());
  }
  percentiles(state, ms);
}

}  // namespace

BENCHMARK(BM_WebShopChangeToDesk)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_OrderWithoutNoticeToDesk)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_OneStatementFloor)->Unit(benchmark::kMillisecond)->Iterations(2000);
BENCHMARK(BM_WatcherLook1MOrders)->Unit(benchmark::kMillisecond)->Iterations(2000);
BENCHMARK(BM_ShipmentOrderOnly)->Unit(benchmark::kMillisecond)->Iterations(2000);
BENCHMARK(BM_ShipmentKeepingTheBooks)->Unit(benchmark::kMillisecond)->Iterations(2000);
BENCHMARK_MAIN();
