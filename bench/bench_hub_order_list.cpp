// Order lists over a 100,000-order shop, from the desk's request to the hub's
// answer (file written): all of them, beside the mariadb client running into
// /dev/null a plain read of the list's columns (the floor), the hub's own
// statements (region names, buyers' names, then the orders by region id and
// buyer id) and the joined SELECT they replace, and one day of them (about 2,900 orders, what
// an agent usually asks for) without and with an index on add_time, with the
// buyers' names kept from earlier lists and with none kept.
// Needs the test MariaDB (OD_TEST_MYSQL_*).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "bench/bench_shop.h"
#include "hub/core/buyer_names.h"
#include "hub/core/order_queries.h"
#include "hub/core/order_time_index.h"
#include "protocol/messages.h"

namespace {

constexpr int kOrders = 100000;
constexpr std::int64_t kFirstAddTime = 1324600000;
constexpr std::int64_t kSpacing = 30;
constexpr std::int64_t kDay = 86400;
constexpr const char* kWhere = "WHERE a.add_time >= 0 AND a.add_time <= 2147483647 ORDER BY a.add_time DESC";

using Shop = BenchShop;

Shop& shop() {
  static Shop s([] {
    testsupport::BulkOrders bulk;
    bulk.count = kOrders;
    bulk.firstAddTime = kFirstAddTime;
    bulk.spacing = kSpacing;
    return bulk;
  }());
  return s;
}

// Lists the range that range(i) gives for the i-th iteration; returns the
// size of the last exchange file.
template <typename Range>
std::size_t listEach(benchmark::State& state, Shop& s, Range range, bool coldNames = false) {
  std::size_t bytes = 0;
  std::int64_t i = 0;
  for (auto _ : state) {
    if (coldNames) {
      // No buyer's name kept: each list reads all of its own.
      state.PauseTiming();
      s.hub.clock().advance(std::chrono::duration_cast<std::chrono::seconds>(hub::BuyerNames::kKeep).count());
      state.ResumeTiming();
    }
    const auto [from, to] = range(i++);
    s.desk->send(proto::msg::buildCheckOrders(from, to, "-1"));
    auto answer = s.desk->next(std::chrono::seconds(60));
    if (!answer) {
      state.SkipWithError("no answer");
      break;
    }
    state.PauseTiming();
    auto name = proto::msg::payloadOf(*answer, proto::msg::kOrdersList);
    bytes = std::filesystem::file_size(s.hub.road() + name);
    std::filesystem::remove(s.hub.road() + name);
    state.ResumeTiming();
  }
  return bytes;
}

void BM_HubOrderList100k(benchmark::State& state) {
  Shop& s = shop();
  if (!s.ready) return state.SkipWithError("no test MariaDB (OD_TEST_MYSQL_*)");
  const auto all = [](std::int64_t) { return std::pair<std::int64_t, std::int64_t>(0, 2147483647); };
  state.counters["file_bytes"] = static_cast<double>(listEach(state, s, all));
}

// Days in turn across the shop, so that no day is served from a warm cache
// the others would not have.
void oneDay(benchmark::State& state, bool timeIndex, bool coldNames = false) {
  Shop& s = shop();
  if (!s.ready) return state.SkipWithError("no test MariaDB (OD_TEST_MYSQL_*)");
  const char* index = timeIndex ? "ALTER TABLE ecs_order_info ADD INDEX IF NOT EXISTS add_time (add_time)"
                                : "ALTER TABLE ecs_order_info DROP INDEX IF EXISTS add_time";
  if (!s.hub.db().sql().exec(index)) return state.SkipWithError("could not change the index");
  // The hub sees the index added or dropped when it next asks.
  s.hub.clock().advance(std::chrono::duration_cast<std::chrono::seconds>(hub::OrderTimeIndex::kAskAgain).count());
  const std::int64_t days = kOrders * kSpacing / kDay;
  const auto day = [days](std::int64_t i) {
    const std::int64_t from = kFirstAddTime + (i % days) * kDay;
    return std::pair<std::int64_t, std::int64_t>(from, from + kDay - 1);
  };
  state.counters["file_bytes"] = static_cast<double>(listEach(state, s, day, coldNames));
}

void BM_HubOrderListOneDay(benchmark::State& state) { oneDay(state, false); }
void BM_HubOrderListOneDayTimeIndex(benchmark::State& state) { oneDay(state, true); }
// The same with no buyer's name kept from an earlier list (the hub's first
// lists, or ten minutes after the last).
void BM_HubOrderListOneDayColdNames(benchmark::State& state) { oneDay(state, false, true); }
void BM_HubOrderListOneDayTimeIndexColdNames(benchmark::State& state) { oneDay(state, true, true); }

void mariadbClient(benchmark::State& state, const std::string& statements) {
  Shop& s = shop();
  if (!s.ready) return state.SkipWithError("no test MariaDB (OD_TEST_MYSQL_*)");
  const auto& server = s.hub.db().server();
  const std::string command = "MYSQL_PWD='" + server.password + "' mariadb --no-defaults --default-character-set=gbk" +
                              " -h " + server.host + " -P " + std::to_string(server.port) + " -u " + server.user +
                              " " + s.hub.db().name() + " -e \"" + statements + "\" > /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) return state.SkipWithError("mariadb client failed");
}

// The hub's own statements for a long list: region names, buyers' names, the rows.
void BM_MariadbClientHubStatements(benchmark::State& state) {
  mariadbClient(state, std::string(hub::kRegionNamesSelect) +
                           "; SELECT COUNT(*) FROM ecs_users; SELECT user_id, user_name FROM ecs_users; " +
                           hub::orderSummaryByRegionIdWithoutBuyerSelect(kWhere));
}
// The floor: a plain read of the list's columns, no join.
void BM_MariadbClientPlainRead(benchmark::State& state) {
  mariadbClient(state, hub::orderSummaryByRegionIdWithoutBuyerSelect(kWhere));
}
void BM_MariadbClientJoinedSelect(benchmark::State& state) { mariadbClient(state, hub::orderSummarySelect(kWhere)); }

BENCHMARK(BM_HubOrderList100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_MariadbClientPlainRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_MariadbClientHubStatements)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_MariadbClientJoinedSelect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_HubOrderListOneDay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);
BENCHMARK(BM_HubOrderListOneDayColdNames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);
BENCHMARK(BM_HubOrderListOneDayTimeIndex)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);
BENCHMARK(BM_HubOrderListOneDayTimeIndexColdNames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);

}  // namespace

BENCHMARK_MAIN();
