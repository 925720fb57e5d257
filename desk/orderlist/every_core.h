#pragma once
// Work on a large list cut into runs, one thread each: building the rows of
// a refill, folding their texts, filtering and sorting them.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace desk {

inline std::size_t coreCount() { return std::max(1u, std::thread::hardware_concurrency()); }

// Runs `work(r)` for every r below `runs`, on a thread each but the first;
// what no thread could be started for is done here, with the same result.
template <class Work>
void onEveryRun(std::size_t runs, Work work) {
  std::vector<std::jthread> threads;
  std::size_t r = 1;
  try {
    for (; r < runs; ++r) threads.emplace_back(work, r);
  } catch (const std::system_error&) {
    for (; r < runs; ++r) work(r);
  }
  if (runs > 0) work(0);
}

// Runs `work(p)` for every piece p below `pieces` on at most one thread a
// core, each thread taking the next piece not yet taken: on a busy machine a
// thread that waits for its core holds up no more than the piece it has.
template <class Work>
void onEveryPiece(std::size_t pieces, Work work) {
  std::atomic<std::size_t> next{0};
  onEveryRun(std::min(coreCount(), pieces), [&](std::size_t) {
    for (std::size_t p; (p = next.fetch_add(1)) < pieces;) work(p);
  });
}

// The runs of `items` items, at least `least` each, at most one per core.
inline std::size_t runsFor(std::size_t items, std::size_t least) {
  return std::clamp<std::size_t>(items / std::max<std::size_t>(least, 1), 1, coreCount());
}

}  // namespace desk
