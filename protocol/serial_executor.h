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

  // Drops what waits and ends the thread. By default never waits for a task
  // that is running (it may be waiting for the caller): such a task finishes
  // on its own and no task starts after it. With `waitForRunning` the caller
  // waits for that task to return, so nothing it uses may go away under it;
  // only for owners whose tasks never wait for the caller. Safe from inside
  // a task either way (it then never waits).
  void stop(bool waitForRunning = false);

 private:
  SerialExecutor() = default;
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  bool busy_ = false;
  std::thread thread_;
  std::thread::id threadId_;
};

}  // namespace proto::detail
