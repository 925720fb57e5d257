// The shop-wide search ("findorders|") over a 1,000,000-order shop, from the
// desk's request to the hub's answer (file written), from the hub's own
// index: by a mobile as people say it ("187 1284 4697"), by a member name,
// by the tail of an order number, each beside its floor, the rows it found
// read by primary key alone (and the same rows with their joins, as the
// search read them before). Beside them, in the same run: the index's
// load and its memory, the statements the hub used before (and still uses
// until the index is loaded). Needs the test MariaDB
// (OD_TEST_MYSQL_*); fills the shop first (a minute or two).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "bench/bench_shop.h"
#include "hub/core/database_link.h"
#include "hub/core/order_queries.h"
#include "hub/core/order_search.h"
#include "hub/core/order_search_index.h"
#include "protocol/gbk_text.h"
#include "protocol/messages.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kOrders = 1000000;

struct Shop : BenchShop {
  using BenchShop::BenchShop;
  hub::DatabaseLink& link() {
    if (!link_) {
      link_ = std::make_unique<hub::DatabaseLink>(hub.params(), hub.hubLog(), false);
      link_->open();
    }
    return *link_;
  }
  std::string scalar(const std::string& sql) { return hub.db().sql().scalar(sql); }
  std::unique_ptr<hub::DatabaseLink> link_;
  bool indexed = false;
};

Shop& shop() {
  static Shop s([] {
    testsupport::BulkOrders bulk;
    bulk.count = kOrders;
    bulk.goods = false;
    return bulk;
  }());
  // The hub loaded its index of an empty shop at start.
  if (s.ready && !s.indexed) s.indexed = s.hub.service().reloadSearchIndex();
  return s;
}

// Order ids spread over the shop, so that no search is served from a warm
// cache the others would not have.
std::int64_t orderIdOf(std::int64_t i) { return 1 + (i * 7919) % kOrders; }

std::string columnOf(const char* column, std::int64_t i) {
  return shop().scalar(std::string("SELECT ") + column + " FROM ecs_order_info WHERE order_id = " +
                       std::to_string(orderIdOf(i)));
}
// "13912345678" as "139 1234 5678".
std::string spokenMobile(std::int64_t i) {
  std::string m = columnOf("mobile", i);
  if (m.size() == 11) m = m.substr(0, 3) + " " + m.substr(3, 4) + " " + m.substr(7);
  return m;
}
std::string memberName(std::int64_t i) {
  return shop().scalar("SELECT b.user_name FROM ecs_order_info a JOIN ecs_users b ON b.user_id = a.user_id "
                       "WHERE a.order_id = " + std::to_string(orderIdOf(i)));
}
std::string numberTail(std::int64_t i) { return columnOf("order_sn", i).substr(7); }

void quantiles(benchmark::State& state, std::vector<double>& ms) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  state.counters["p50_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  state.counters["max_ms"] = ms.back();
  state.counters["over_25_ms"] = static_cast<double>(ms.end() - std::upper_bound(ms.begin(), ms.end(), 25.0));
}

// Searches text(i) in the i-th iteration through the desk (texts read before timing).
template <typename Text>
void searchEach(benchmark::State& state, Text text) {
  Shop& s = shop();
  if (!s.ready || !s.indexed) return state.SkipWithError("no test MariaDB (OD_TEST_MYSQL_*) or no index");
  std::vector<std::string> texts;
  for (std::int64_t i = 0; i < static_cast<std::int64_t>(state.max_iterations); ++i) texts.push_back(text(i));
  std::size_t i = 0;
  std::int64_t rows = 0;
  std::vector<double> ms;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    s.desk->send(proto::msg::buildFindOrders(texts[i++ % texts.size()]));
    auto answer = s.desk->next(std::chrono::seconds(60));
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    if (!answer) return state.SkipWithError("no answer");
    state.PauseTiming();
    const auto name = proto::msg::payloadOf(*answer, proto::msg::kOrdersList);
    rows += static_cast<std::int64_t>(proto::splitRows(s.hub.exchangeText(name)).size());
    std::filesystem::remove(s.hub.road() + name);
    state.ResumeTiming();
  }
  state.counters["rows_per_search"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
  quantiles(state, ms);
  // The floor: the rows the index found read by primary key alone, the hub's
  // own statement for them, without the buyers' and regions' names; beside
  // it the same rows with their four joins, as the search read them before.
  auto p99 = [](std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * 99 / 100)];
  };
  std::vector<double> floor, joined;
  const hub::RegionNames noRegions;
  for (const std::string& t : texts) {
    const auto ids = s.hub.service().searchIndex().find(t, hub::kFoundOrdersLimit).value_or(std::vector<std::uint32_t>{});
    std::string where = "WHERE a.order_id IN (0";
    for (std::uint32_t id : ids) where += "," + std::to_string(id);
    where += ") ORDER BY a.add_time DESC, a.order_id DESC";
    for (bool join : {false, true}) {
      const auto t0 = Clock::now();
      auto found = s.link().query(join ? hub::orderSummarySelect(where)
                                       : hub::orderSummaryByRegionIdWithoutBuyerSelect(where));
      std::string list;
      if (found)
        hub::appendOrderListRows(*found, join ? nullptr : &noRegions, [&](std::string_view line) { list.append(line); });
      (join ? joined : floor).push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
  }
  state.counters["rows_alone_p99_ms"] = p99(floor);
  state.counters["rows_joined_p99_ms"] = p99(joined);
}

void BM_IndexedByMobileSpoken(benchmark::State& state) { searchEach(state, spokenMobile); }
void BM_IndexedByMemberName(benchmark::State& state) { searchEach(state, memberName); }
void BM_IndexedByNumberTail(benchmark::State& state) { searchEach(state, numberTail); }

// The index's own part of a search, without the rows read.
void BM_IndexLookupByMobile(benchmark::State& state) {
  Shop& s = shop();
  if (!s.ready || !s.indexed) return state.SkipWithError("no index");
  std::vector<std::string> texts;
  for (std::int64_t i = 0; i < 100; ++i) texts.push_back(spokenMobile(i));
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(s.hub.service().searchIndex().find(texts[i++ % texts.size()], 1000));
}

// The statements used before the index, and until it is loaded: a scan of
// the order table under its table lock, as long as the search.
void BM_StatementsByMobile(benchmark::State& state) {
  Shop& s = shop();
  if (!s.ready) return state.SkipWithError("no test MariaDB");
  std::vector<std::string> texts;
  for (std::int64_t i = 0; i < static_cast<std::int64_t>(state.max_iterations); ++i)
    texts.push_back(columnOf("mobile", i));
  std::size_t i = 0;
  std::vector<double> ms;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(hub::findOrders(s.link(), texts[i++ % texts.size()]));
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  quantiles(state, ms);
}

// One desk sends 3,000 searches of different texts at once; another desk's
// one-day list beside them, against the same list alone (its floor). The
// flooding desk's answers (most of them "too many requests") are counted.
void BM_ListBesideAFloodOfSearches(benchmark::State& state) {
  Shop& s = shop();
  if (!s.ready || !s.indexed) return state.SkipWithError("no index");
  auto flooder = s.hub.loggedIn("flooder");
  auto lister = s.hub.loggedIn("lister");
  const std::int64_t day = 1324600000 + 86400 * 100;
  auto listOnce = [&] {
    const auto t0 = Clock::now();
    lister->send(proto::msg::buildCheckOrders(day, day + 86399, "-1"));
    const auto answer = lister->nextWith("orderslist|", std::chrono::seconds(300));
    if (answer) std::filesystem::remove(s.hub.road() + proto::msg::payloadOf(*answer, proto::msg::kOrdersList));
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  };
  double alone = 0, beside = 0;
  std::size_t refused = 0;
  for (auto _ : state) {
    alone = listOnce();
    for (int i = 0; i < 3000; ++i) flooder->send(proto::msg::buildFindOrders(std::to_string(100000 + i * 7)));
    beside = listOnce();
    state.PauseTiming();
    for (int i = 0; i < 3000; ++i) {
      const auto answer = flooder->next(std::chrono::seconds(60));
      if (!answer) break;
      if (proto::hasToken(*answer, proto::msg::kOrdersList))
        std::filesystem::remove(s.hub.road() + proto::msg::payloadOf(*answer, proto::msg::kOrdersList));
      else
        ++refused;
    }
    state.ResumeTiming();
  }
  state.counters["list_alone_ms"] = alone;
  state.counters["list_beside_flood_ms"] = beside;
  state.counters["searches_told_to_wait"] = static_cast<double>(refused);
}

// The whole index read in chunks by primary key; each chunk's statement is timed.
void BM_IndexLoad(benchmark::State& state) {
  Shop& s = shop();
  if (!s.ready) return state.SkipWithError("no test MariaDB");
  std::size_t bytes = 0, orders = 0;
  for (auto _ : state) {
    hub::OrderSearchIndex index;
    if (!index.load(s.link())) return state.SkipWithError("load failed");
    bytes = index.memoryBytes();
    orders = index.orderCount();
  }
  state.counters["index_MiB"] = static_cast<double>(bytes) / (1 << 20);
  state.counters["bytes_per_order"] = static_cast<double>(bytes) / static_cast<double>(std::max<std::size_t>(orders, 1));
  // The longest a chunk's statement holds the table.
  std::vector<double> ms;
  for (std::int64_t after = 0; after < kOrders; after += hub::OrderSearchIndex::kLoadChunkRows) {
    const auto t0 = Clock::now();
    auto rows = s.link().query(
        "SELECT order_id, add_time, user_id, order_sn, consignee, address, tel, mobile, invoice_no "
        "FROM ecs_order_info WHERE order_id > ? ORDER BY order_id LIMIT ?",
        {after, static_cast<std::int64_t>(hub::OrderSearchIndex::kLoadChunkRows)});
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  state.counters["chunk_max_ms"] = ms.back();
}

BENCHMARK(BM_IndexLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_IndexedByMobileSpoken)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);
BENCHMARK(BM_IndexedByMemberName)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);
BENCHMARK(BM_IndexedByNumberTail)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);
BENCHMARK(BM_IndexLookupByMobile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);
BENCHMARK(BM_ListBesideAFloodOfSearches)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_StatementsByMobile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
