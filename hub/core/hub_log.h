#pragma once
// Log lines: the time stamp followed directly by the text (GBK). Where the
// lines go is a LogSink; a sink must never block the caller, which may hold
// the hub lock.
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "hub/core/annotated_mutex.h"
#include "hub/core/clock.h"

namespace hub {

class LogSink {
 public:
  virtual ~LogSink() = default;
  // One complete line, stamp included, GBK, no line terminator.
  virtual void logLine(const std::string& line) = 0;
};

class HubLog {
 public:
  HubLog(const Clock& clock, LogSink& sink) : clock_(clock), sink_(sink) {}
  void line(std::string_view text);
  std::string stamp() const;
  // hh:mm:ss, the last 8 characters of the stamp (chat relay).
  std::string timeOfDay() const;
  const Clock& clock() const { return clock_; }
  // One more place every line goes (a file, the status page), after the
  // first; before any thread logs.
  void addSink(LogSink& sink) { extra_.push_back(&sink); }
  // Once no thread logs any more.
  void removeSink(LogSink& sink) { std::erase(extra_, &sink); }

 private:
  const Clock& clock_;
  LogSink& sink_;
  std::vector<LogSink*> extra_;
};

// Hands lines to a consumer on a thread of its own, in order, so that a
// slow consumer (a terminal, a pipe) never holds up the hub.
class QueuedLogSink final : public LogSink {
 public:
  using Consumer = std::function<void(const std::string&)>;
  // Beyond this many waiting lines the oldest are dropped.
  static constexpr std::size_t kMaxQueued = 100000;
  explicit QueuedLogSink(Consumer consumer);
  ~QueuedLogSink() override;  // delivers what is queued, then stops
  QueuedLogSink(const QueuedLogSink&) = delete;
  QueuedLogSink& operator=(const QueuedLogSink&) = delete;

  void logLine(const std::string& line) override;

 private:
  void run() EXCLUDES(mutex_);
  Consumer consumer_;
  Mutex mutex_;  // taken last, held for no line's delivery
  CondVar wake_;
  std::deque<std::string> queue_ GUARDED_BY(mutex_);
  bool stopping_ GUARDED_BY(mutex_) = false;
  std::thread thread_;
};

}  // namespace hub
