#include "hub/core/hub_log.h"

namespace hub {

void HubLog::line(std::string_view text) {
  std::string l = stamp();
  l.append(text);
  for (LogSink* extra : extra_) extra->logLine(l);
  sink_.logLine(l);
}

std::string HubLog::stamp() const { return proto::formatStamp(clock_.now()); }

std::string HubLog::timeOfDay() const {
  std::string s = stamp();
  return s.size() > 8 ? s.substr(s.size() - 8) : s;
}

QueuedLogSink::QueuedLogSink(Consumer consumer) : consumer_(std::move(consumer)), thread_([this] { run(); }) {}

QueuedLogSink::~QueuedLogSink() {
  {
    MutexLock lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void QueuedLogSink::logLine(const std::string& line) {
  {
    MutexLock lock(mutex_);
    // A consumer stuck for good (a terminal on hold) must not take all memory.
    if (queue_.size() >= kMaxQueued) queue_.pop_front();
    queue_.push_back(line);
  }
  wake_.notify_one();
}

void QueuedLogSink::run() {
  MutexLock lock(mutex_);
  for (;;) {
    while (!stopping_ && queue_.empty()) wake_.wait(mutex_);
    while (!queue_.empty()) {
      std::string l = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      consumer_(l);
      lock.lock();
    }
    if (stopping_) return;
  }
}

}  // namespace hub
