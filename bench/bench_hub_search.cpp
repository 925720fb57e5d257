// The shop-wide search ("findorders|") over a 1,000,000-order shop, from the
// desk's request to the hub's answer (file written): by an order number, and
// by a mobile number (every order's consignee, phones and tracking number
// scanned), without and with the deployment's index on add_time, and with
// an index on mobile added. Needs the test MariaDB (OD_TEST_MYSQL_*).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/bench_shop.h"
#include "protocol/gbk_text.h"
#include "protocol/messages.h"

namespace {

constexpr int kOrders = 1000000;

struct Shop : BenchShop {
  using BenchShop::BenchShop;
  bool index(const char* sql) { return hub.db().sql().exec(sql); }
};

Shop& shop() {
  static Shop s([] {
    testsupport::BulkOrders bulk;
    bulk.count = kOrders;
    bulk.goods = false;
    return bulk;
  }());
  return s;
}

// Searches text(i) in the i-th iteration (texts read before timing); counts the rows of the answers.
template <typename Text>
void searchEach(benchmark::State& state, Text text) {
  Shop& s = shop();
  if (!s.ready) return state.SkipWithError("no test MariaDB (OD_TEST_MYSQL_*)");
  std::vector<std::string> texts;
  for (std::int64_t i = 0; i < static_cast<std::int64_t>(state.max_iterations); ++i) texts.push_back(text(i));
  std::size_t i = 0;
  std::int64_t rows = 0;
  for (auto _ : state) {
    s.desk->send(proto::msg::buildFindOrders(texts[i++ % texts.size()]));
    auto answer = s.desk->next(std::chrono::seconds(60));
    if (!answer) return state.SkipWithError("no answer");
    state.PauseTiming();
    const auto name = proto::msg::payloadOf(*answer, proto::msg::kOrdersList);
    rows += static_cast<std::int64_t>(proto::splitRows(s.hub.exchangeText(name)).size());
    std::filesystem::remove(s.hub.road() + name);
    state.ResumeTiming();
  }
  state.counters["rows_per_search"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
}

// Order ids spread over the shop, so that no search is served from a warm
// cache the others would not have.
std::int64_t orderIdOf(std::int64_t i) { return 1 + (i * 7919) % kOrders; }

std::string orderNumber(std::int64_t i) { return std::to_string(2011000000000LL + orderIdOf(i)); }

std::string mobileOf(std::int64_t i) {
  return shop().hub.db().sql().scalar("SELECT mobile FROM ecs_order_info WHERE order_id = " +
                                      std::to_string(orderIdOf(i)));
}

void BM_FindByOrderNumber(benchmark::State& state) { searchEach(state, orderNumber); }
void BM_FindByMobile(benchmark::State& state) { searchEach(state, mobileOf); }

void BM_FindByMobileTimeIndex(benchmark::State& state) {
  if (shop().ready && !shop().index("ALTER TABLE ecs_order_info ADD INDEX add_time (add_time)"))
    return state.SkipWithError("could not add the index");
  searchEach(state, mobileOf);
}

void BM_FindByMobileMobileIndex(benchmark::State& state) {
  if (shop().ready && !shop().index("ALTER TABLE ecs_order_info ADD INDEX mobile (mobile)"))
    return state.SkipWithError("could not add the index");
  searchEach(state, mobileOf);
}

BENCHMARK(BM_FindByOrderNumber)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);
BENCHMARK(BM_FindByMobile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_FindByMobileTimeIndex)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_FindByMobileMobileIndex)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
