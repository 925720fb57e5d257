#pragma once
// Threads that share out the parts of a job with its caller: one per core
// but the caller's, started once and kept, so a large text's runs cost no
// thread starts. Many callers may run jobs at once; each caller works on
// its own job too and takes whatever no worker has taken, so a pool busy
// with other jobs never leaves a caller waiting for a free thread.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace proto {

class CorePool {
 public:
  // The process's pool, started on first use and never stopped.
  static CorePool& shared();

  // Fewer workers than asked for when the system refuses more threads.
  explicit CorePool(unsigned workers);
  ~CorePool();
  CorePool(const CorePool&) = delete;
  CorePool& operator=(const CorePool&) = delete;

  // How many parts can run at once: the workers and the caller.
  std::size_t threads() const { return workers_.size() + 1; }

  // Calls part(i) once for every i below `parts`, on the calling thread and
  // on workers that are free; returns when every call has returned. `part`
  // must not throw.
  template <typename Part>
  void run(std::size_t parts, const Part& part) {
    runJob(parts, [](const void* context, std::size_t i) { (*static_cast<const Part*>(context))(i); }, &part);
  }

 private:
  struct Job;
  void runJob(std::size_t parts, void (*call)(const void*, std::size_t), const void* context);
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job*> jobs_;  // with parts no one has taken yet (or just taken)
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace proto
