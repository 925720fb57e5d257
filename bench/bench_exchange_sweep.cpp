// One sweep of the exchange directory: 500 desks with 20 unfetched lists
// each (the most the hub keeps) beside as many files of the web site, none
// old enough to go; and the same when all the lists have aged.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "hub/core/clock.h"
#include "hub/core/exchange_directory.h"
#include "hub/core/hub_log.h"
#include "platform/files.h"
#include "protocol/payload_cipher.h"
#include "tests/support/temp_dir.h"

namespace {

struct NoLog final : hub::LogSink {
  void logLine(const std::string&) override {}
};

constexpr int kDesks = 500;

// A directory of `kDesks` desks' lists beside as many files of the web site.
struct FullDirectory {
  testsupport::TempDir dir;
  hub::ManualClock clock{1000};
  NoLog sink;
  hub::HubLog log{clock, sink};
  proto::PayloadCipher cipher{"k"};
  hub::ExchangeDirectory exchange{dir.road(), cipher, log};

  FullDirectory() {
    for (int d = 0; d < kDesks; ++d)
      for (std::size_t i = 0; i < hub::ExchangeDirectory::kMaxUnfetched; ++i)
        exchange.writeList("desk" + std::to_string(d), static_cast<std::int64_t>(i), "x");
    for (int i = 0; i < kDesks * 20; ++i)
      platform::writeFileAtomically(dir.road() + "page" + std::to_string(i) + ".html", "x");
  }
};

void BM_SweepNothingDue(benchmark::State& state) {
  FullDirectory full;
  for (auto _ : state) benchmark::DoNotOptimize(full.exchange.sweep());
  state.counters["files"] = kDesks * 40;
}
BENCHMARK(BM_SweepNothingDue)->Unit(benchmark::kMillisecond);

void BM_SweepAllListsDue(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto full = std::make_unique<FullDirectory>();
    full->clock.advance(11 * 60);
    state.ResumeTiming();
    if (full->exchange.sweep() != kDesks * hub::ExchangeDirectory::kMaxUnfetched)
      state.SkipWithError("not all lists went");
    state.PauseTiming();
    full.reset();  // removing the directory is not the sweep's work
    state.ResumeTiming();
  }
  state.counters["removed"] = kDesks * 20;
}
BENCHMARK(BM_SweepAllListsDue)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
