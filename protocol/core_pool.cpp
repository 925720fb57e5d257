#include "protocol/core_pool.h"

#include <algorithm>
#include <atomic>
#include <system_error>

namespace proto {

struct CorePool::Job {
  Job(void (*call)(const void*, std::size_t), const void* context, std::size_t parts)
      : call(call), context(context), parts(parts) {}

  void (*call)(const void*, std::size_t);
  const void* context;
  std::size_t parts;
  std::atomic<std::size_t> next{0};
  // Workers inside the job, under the pool's mutex: the caller's stack
  // frame holds the job until the last one has left.
  std::size_t helpers = 0;
  std::condition_variable helpersLeft;

  void takeParts() {
    for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < parts;) call(context, i);
  }
  bool allTaken() const { return next.load(std::memory_order_relaxed) >= parts; }
};

CorePool& CorePool::shared() {
  // Never destroyed: a thread still enciphering while the process exits
  // must not find its pool gone.
  static CorePool* const pool = new CorePool(std::max(1u, std::thread::hardware_concurrency()) - 1);
  return *pool;
}

CorePool::CorePool(unsigned workers) {
  workers_.reserve(workers);
  try {
    for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
    // Those that started will do; with none, callers do all the work.
  }
}

CorePool::~CorePool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& worker : workers_) worker.join();
}

void CorePool::runJob(std::size_t parts, void (*call)(const void*, std::size_t), const void* context) {
  if (parts < 2 || workers_.empty()) {
    for (std::size_t i = 0; i < parts; ++i) call(context, i);
    return;
  }
  Job job(call, context, parts);
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(&job);
  }
  if (parts - 1 >= workers_.size()) {
    wake_.notify_all();
  } else {
    for (std::size_t i = 1; i < parts; ++i) wake_.notify_one();
  }
  job.takeParts();
  std::unique_lock lock(mutex_);
  if (const auto it = std::find(jobs_.begin(), jobs_.end(), &job); it != jobs_.end()) jobs_.erase(it);
  job.helpersLeft.wait(lock, [&] { return job.helpers == 0; });
}

void CorePool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
    if (stopping_) return;
    Job* job = jobs_.front();
    if (job->allTaken()) {
      jobs_.pop_front();
      continue;
    }
    ++job->helpers;
    lock.unlock();
    job->takeParts();
    lock.lock();
    if (--job->helpers == 0) job->helpersLeft.notify_one();
  }
}

}  // namespace proto
