#pragma once
// Keeps the order search index loaded: a thread of its own with a database
// link of its own (a read link, quiet in the log, open only while it
// loads) loads it at start and again every ten minutes, for the shop's
// edits that the hub hears nothing of; while the database is away it tries
// again every 20 s.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "hub/core/annotated_mutex.h"

#include "hub/core/mariadb_connection.h"

namespace hub {

class DatabaseLink;
class HubLog;
class OrderSearchIndex;

class SearchIndexKeeper {
 public:
  static constexpr std::chrono::milliseconds kReloadPeriod = std::chrono::minutes(10);
  static constexpr std::chrono::milliseconds kRetryPeriod = std::chrono::seconds(20);

  SearchIndexKeeper(OrderSearchIndex& index, HubLog& log);
  ~SearchIndexKeeper();  // stops
  SearchIndexKeeper(const SearchIndexKeeper&) = delete;
  SearchIndexKeeper& operator=(const SearchIndexKeeper&) = delete;

  void start(const db::ConnectParams& params, std::chrono::milliseconds period = kReloadPeriod) EXCLUDES(mutex_);
  // Waits for a load under way to end.
  void stop() EXCLUDES(mutex_);
  // Loads completed so far.
  std::size_t loads() const EXCLUDES(mutex_);
  // One load more, now; returns when it has ended (true: loaded).
  bool reloadNow() EXCLUDES(mutex_);

 private:
  void run(std::chrono::milliseconds period) EXCLUDES(mutex_);

  OrderSearchIndex& index_;
  HubLog& log_;
  std::unique_ptr<DatabaseLink> link_;  // the keeper's thread's, between start and stop
  mutable Mutex mutex_;
  CondVar wake_, done_;
  bool stopping_ GUARDED_BY(mutex_) = false;
  std::atomic<bool> abandon_{false};  // stop(): a load under way ends after its chunk
  std::size_t loads_ GUARDED_BY(mutex_) = 0;
  // Loads asked for by reloadNow, and the last served.
  std::size_t asked_ GUARDED_BY(mutex_) = 0;
  std::size_t served_ GUARDED_BY(mutex_) = 0;
  bool lastLoaded_ GUARDED_BY(mutex_) = false;
  bool running_ GUARDED_BY(mutex_) = false;
  std::thread thread_;
};

}  // namespace hub
