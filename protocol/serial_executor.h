#pragma once
// One thread that runs posted tasks one at a time, first in, first out: the
// delivery thread of both transports.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace proto::detail {

class SerialExecutor : public std::enable_shared_from_this<SerialExecutor> {
 public:
  static std::shared_ptr<SerialExecutor> start();
  ~SerialExecutor();

  // False once stopped.
  bool post(std::function<void()> task);
  bool onThisThread() const;

  // Drops what waits and ends the thread. Never waits for a task that is
  // running (it may be waiting for the caller): such a task finishes on its
  // own and no task starts after it. Safe from inside a task.
  void stop();

 private:
  SerialExecutor() = default;
  void run();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  bool busy_ = false;
  std::thread thread_;
  std::thread::id threadId_;
};

}  // namespace proto::detail
