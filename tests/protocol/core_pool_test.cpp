#include "protocol/core_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using proto::CorePool;

namespace {

// Every part exactly once, whether the workers are free, busy with other
// callers' jobs, or missing.
TEST(CorePool, RunsEveryPartOnceForManyCallersAtOnce) {
  for (unsigned workers : {0u, 1u, 3u}) {
    SCOPED_TRACE(workers);
    CorePool pool(workers);
    EXPECT_EQ(pool.threads(), workers + 1);
    std::vector<std::jthread> callers;
    std::atomic<int> wrong{0};
    for (int c = 0; c < 6; ++c) {
      callers.emplace_back([&, c] {
        for (int job = 0; job < 50; ++job) {
          const std::size_t parts = static_cast<std::size_t>((c + job) % 9);
          std::vector<std::atomic<int>> runs(parts);
          pool.run(parts, [&](std::size_t i) { runs[i].fetch_add(1); });
          for (auto& r : runs) wrong += r.load() != 1;
        }
      });
    }
    callers.clear();
    EXPECT_EQ(wrong.load(), 0);
  }
}

// The parts of one job run side by side: two parts that each wait for the
// other finish only if a worker takes one while the caller holds the other.
TEST(CorePool, PartsOfOneJobRunAtOnce) {
  CorePool pool(2);
  std::atomic<int> arrived{0};
  pool.run(2, [&](std::size_t) {
    arrived.fetch_add(1);
    while (arrived.load() < 2) std::this_thread::yield();
  });
  EXPECT_EQ(arrived.load(), 2);
}

}  // namespace
