// An order list over 100,000 orders, from the desk's request to the hub's
// answer (file written), beside the mariadb client running the same SELECT
// into /dev/null. Needs the test MariaDB (OD_TEST_MYSQL_*).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "hub/core/order_queries.h"
#include "protocol/messages.h"
#include "tests/hub/hub_harness.h"
#include "tests/support/bulk_orders.h"

namespace {

constexpr int kOrders = 100000;
constexpr const char* kWhere = "WHERE a.add_time >= 0 AND a.add_time <= 2147483647 ORDER BY a.add_time DESC";

struct Shop {
  hubtest::HubHarness hub;
  std::unique_ptr<testsupport::DeskPeer> desk;
  bool ready = false;
  Shop() {
    if (!testsupport::MysqlServer::fromEnvironment()) return;
    testsupport::BulkOrders bulk;
    bulk.count = kOrders;
    if (!testsupport::insertBulkOrders(hub.db().sql(), bulk)) return;
    desk = hub.loggedIn("admin");
    ready = true;
  }
};

Shop& shop() {
  static Shop s;
  return s;
}

void BM_HubOrderList100k(benchmark::State& state) {
  Shop& s = shop();
  if (!s.ready) return state.SkipWithError("no test MariaDB (OD_TEST_MYSQL_*)");
  std::size_t bytes = 0;
  for (auto _ : state) {
    s.desk->send(proto::msg::buildCheckOrders(0, 2147483647, "-1"));
    auto answer = s.desk->next(std::chrono::seconds(60));
    if (!answer) return state.SkipWithError("no answer");
    state.PauseTiming();
    auto name = proto::msg::payloadOf(*answer, proto::msg::kOrdersList);
    bytes = std::filesystem::file_size(s.hub.road() + name);
    std::filesystem::remove(s.hub.road() + name);
    state.ResumeTiming();
  }
  state.counters["file_bytes"] = static_cast<double>(bytes);
}

void BM_MariadbClientSameSelect(benchmark::State& state) {
  Shop& s = shop();
  if (!s.ready) return state.SkipWithError("no test MariaDB (OD_TEST_MYSQL_*)");
  const auto& server = s.hub.db().server();
  const std::string command = "MYSQL_PWD='" + server.password + "' mariadb --no-defaults --default-character-set=gbk" +
                              " -h " + server.host + " -P " + std::to_string(server.port) + " -u " + server.user +
                              " " + s.hub.db().name() + " -e \"" + hub::orderSummarySelect(kWhere) + "\" > /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) return state.SkipWithError("mariadb client failed");
}

BENCHMARK(BM_HubOrderList100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_MariadbClientSameSelect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
