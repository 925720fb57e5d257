#include "protocol/serial_executor.h"

namespace proto::detail {

std::shared_ptr<SerialExecutor> SerialExecutor::start() {
  std::shared_ptr<SerialExecutor> self(new SerialExecutor);
  std::lock_guard lock(self->mutex_);
  // The thread keeps its executor alive, so a detached thread is safe.
  self->thread_ = std::thread([self] { self->run(); });
  self->threadId_ = self->thread_.get_id();
  return self;
}

SerialExecutor::~SerialExecutor() {
  if (thread_.joinable()) thread_.detach();
}

bool SerialExecutor::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
  return true;
}

void SerialExecutor::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    if (stopping_) break;
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    busy_ = true;
    lock.unlock();
    task();
    task = nullptr;  // release what it holds before the next wait
    lock.lock();
    busy_ = false;
  }
}

void SerialExecutor::stop(bool waitForRunning) {
  std::deque<std::function<void()>> dropped;
  bool join = false;
  std::thread thread;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    dropped.swap(tasks_);
    thread = std::move(thread_);
    join = (waitForRunning || !busy_) && std::this_thread::get_id() != threadId_;
  }
  wake_.notify_all();
  dropped.clear();
  if (!thread.joinable()) return;
  if (join) thread.join();
  else thread.detach();
}

}  // namespace proto::detail
