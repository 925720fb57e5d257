// A new-order notice fanned out to 200 logged-in desks on loopback: the
// time from sending the notice until the last desk has the message, on the
// plain port (the floor) and on the TLS port. The hub runs in a process of
// its own; the desks share one thread here.
#include <benchmark/benchmark.h>

#include <algorithm>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/write.hpp>

#include "bench/bench_hub_process.h"
#include "protocol/tls_stream.h"
#include "tests/support/desk_fleet.h"
#include "tests/support/gbk_text.h"
#include "tests/support/test_database.h"

namespace {

constexpr int kDesks = 200;

// One notice; true when the hub answered "ok".
bool notice(int port, const std::string& text) {
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  asio::error_code ec;
  socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}, ec);
  if (ec) return false;
  asio::write(socket, asio::buffer(text), ec);
  char buf[8];
  std::size_t n = socket.read_some(asio::buffer(buf), ec);
  return !ec && std::string(buf, n) == "ok";
}

void fanOut(benchmark::State& state, bool overTls) {
  if (!testsupport::MysqlServer::fromEnvironment()) return state.SkipWithError("no test MariaDB (OD_TEST_MYSQL_*)");
  benchhub::HubProcess hub(kDesks);
  if (!hub.ready()) return state.SkipWithError("hub process did not start");
  proto::detail::StreamLayerMaker layers;
  if (overTls) layers = proto::tls::clientLayers("127.0.0.1", hub.fingerprint(), nullptr).value();
  testsupport::DeskFleet desks(overTls ? hub.tlsPort() : hub.deskPort(), testsupport::gbk("青松白鹤5172"), kDesks,
                               "desk", layers);
  if (!desks.loginAll(std::chrono::seconds(30))) return state.SkipWithError("not every desk logged in");
  std::vector<double> lastMs;
  for (auto _ : state) {
    desks.watch("neworder|");
    const auto start = std::chrono::steady_clock::now();
    if (!notice(hub.noticePort(), "neworder|2012010301")) return state.SkipWithError("no ok");
    std::chrono::steady_clock::time_point last;
    if (!desks.waitWatched(std::chrono::seconds(10), &last)) return state.SkipWithError("a desk missed the order");
    const double seconds = std::chrono::duration<double>(last - start).count();
    lastMs.push_back(seconds * 1e3);
    state.SetIterationTime(seconds);
  }
  state.counters["p50_ms"] = benchhub::percentile(lastMs, 0.50);
  state.counters["p99_ms"] = benchhub::percentile(lastMs, 0.99);
  state.counters["max_ms"] = benchhub::percentile(lastMs, 1.0);
}

void BM_NewOrderFanOut200Desks(benchmark::State& state) { fanOut(state, false); }
void BM_NewOrderFanOut200TlsDesks(benchmark::State& state) { fanOut(state, true); }

BENCHMARK(BM_NewOrderFanOut200Desks)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(100);
BENCHMARK(BM_NewOrderFanOut200TlsDesks)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(100);

}  // namespace

BENCHMARK_MAIN();
