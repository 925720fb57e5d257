// 1,000 or 4,000 logged-in desks that only send their heartbeat: the hub's
// CPU use (share of one core) and resident memory, the hub in a process of
// its own. Arguments: each desk's heartbeat period in ms (the desks' own
// period is 60 000; 1 000 is a stress figure), the desks, and 1 for desks
// over the TLS port (0: the plain port, the floor). And a mass re-login of
// 2,000 desks asking for the roster.
#include <benchmark/benchmark.h>

#include <thread>

#include "bench/bench_hub_process.h"
#include "protocol/messages.h"
#include "protocol/tls_stream.h"
#include "tests/support/desk_fleet.h"
#include "tests/support/gbk_text.h"
#include "tests/support/test_database.h"

namespace {

void BM_IdleDesksHeartbeat(benchmark::State& state) {
  if (!testsupport::MysqlServer::fromEnvironment()) return state.SkipWithError("no test MariaDB (OD_TEST_MYSQL_*)");
  const auto period = std::chrono::microseconds(state.range(0) * 1000);
  const int desksCount = static_cast<int>(state.range(1));
  const auto window = std::chrono::seconds(10);
  benchhub::HubProcess hub(desksCount);
  if (!hub.ready()) return state.SkipWithError("hub process did not start");
  const bool overTls = state.range(2) != 0;
  const long long rssBefore = hub.rssKb();
  proto::detail::StreamLayerMaker layers;
  if (overTls) layers = proto::tls::clientLayers("127.0.0.1", hub.fingerprint(), nullptr).value();
  testsupport::DeskFleet desks(overTls ? hub.tlsPort() : hub.deskPort(), testsupport::gbk("青松白鹤5172"), desksCount,
                               "desk", layers);
  if (!desks.loginAll(std::chrono::seconds(60))) return state.SkipWithError("not every desk logged in");
  state.counters["hub_rss_growth_MiB"] = static_cast<double>(hub.rssKb() - rssBefore) / 1024.0;
  for (auto _ : state) {
    const long long answered0 = desks.received();
    const double cpu0 = hub.cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    // Spread evenly, as desks that logged in at random moments.
    const auto gap = period / desksCount;
    std::size_t next = 0;
    long long sent = 0;
    for (auto at = start; at < start + window; at += gap) {
      std::this_thread::sleep_until(at);
      desks.send(next, proto::msg::buildHeartbeat(desks.user(next)));
      next = (next + 1) % desks.size();
      ++sent;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    state.counters["hub_cpu_pct_of_core"] = (hub.cpuSeconds() - cpu0) / seconds * 100.0;
    state.counters["hub_rss_MiB"] = static_cast<double>(hub.rssKb()) / 1024.0;
    state.counters["heartbeats_per_s"] = static_cast<double>(sent) / seconds;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    state.counters["answered_pct"] = 100.0 * static_cast<double>(desks.received() - answered0) / static_cast<double>(sent);
  }
}

// A mass re-login (a hub restart, a network blip): every desk logs in at
// once and asks for the roster, as a desk does after each login. Time until
// every desk has logged in, then until the rosters stop, rosters each desk
// got, and the hub's peak resident size.
void BM_MassReloginRosters(benchmark::State& state) {
  if (!testsupport::MysqlServer::fromEnvironment()) return state.SkipWithError("no test MariaDB (OD_TEST_MYSQL_*)");
  const int count = static_cast<int>(state.range(0));
  benchhub::HubProcess hub(count);
  if (!hub.ready()) return state.SkipWithError("hub process did not start");
  for (auto _ : state) {
    testsupport::DeskFleet desks(hub.deskPort(), testsupport::gbk("青松白鹤5172"), count, "desk");
    const auto start = std::chrono::steady_clock::now();
    if (!desks.loginAll(std::chrono::seconds(60))) return state.SkipWithError("not every desk logged in");
    const double loggedIn = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long long before = desks.received();
    for (std::size_t d = 0; d < desks.size(); ++d) desks.send(d, proto::msg::buildRecordOnlineRequest());
    // Quiet for a second: the last roster has come.
    long long seen = desks.received();
    auto lastChange = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - lastChange < std::chrono::seconds(1)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (const long long now = desks.received(); now != seen) {
        seen = now;
        lastChange = std::chrono::steady_clock::now();
      }
    }
    const double done = std::chrono::duration<double>(lastChange - start).count();
    state.SetIterationTime(done);
    state.counters["logged_in_s"] = loggedIn;
    state.counters["rosters_done_s"] = done;
    state.counters["rosters_per_desk"] = static_cast<double>(seen - before) / count;
    state.counters["hub_peak_rss_MiB"] = static_cast<double>(hub.peakRssKb()) / 1024.0;
  }
}

BENCHMARK(BM_MassReloginRosters)->Arg(2000)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// Arguments: the heartbeat period in ms, the desks, over TLS.
BENCHMARK(BM_IdleDesksHeartbeat)
    ->Args({60000, 1000, 0})
    ->Args({60000, 1000, 1})
    ->Args({1000, 1000, 0})
    ->Args({1000, 1000, 1})
    ->Args({60000, 4000, 0})
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
