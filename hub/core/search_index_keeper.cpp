#include "hub/core/search_index_keeper.h"

#include "hub/core/database_link.h"
#include "hub/core/order_search_index.h"

namespace hub {

SearchIndexKeeper::SearchIndexKeeper(OrderSearchIndex& index, HubLog& log) : index_(index), log_(log) {}

SearchIndexKeeper::~SearchIndexKeeper() { stop(); }

void SearchIndexKeeper::start(const db::ConnectParams& params, std::chrono::milliseconds period) {
  MutexLock lock(mutex_);
  if (running_) return;
  running_ = true;
  stopping_ = false;
  abandon_ = false;
  link_ = std::make_unique<DatabaseLink>(params, log_, /*logsConnects=*/false);
  thread_ = std::thread([this, period] { run(period); });
}

void SearchIndexKeeper::stop() {
  {
    MutexLock lock(mutex_);
    if (!running_) return;
    stopping_ = true;
  }
  abandon_ = true;
  wake_.notify_all();
  done_.notify_all();
  thread_.join();
  link_.reset();
  MutexLock lock(mutex_);
  running_ = false;
}

std::size_t SearchIndexKeeper::loads() const {
  MutexLock lock(mutex_);
  return loads_;
}

bool SearchIndexKeeper::reloadNow() {
  MutexLock lock(mutex_);
  if (!running_ || stopping_) return false;
  const std::size_t ask = ++asked_;
  wake_.notify_all();
  while (!stopping_ && served_ < ask) done_.wait(mutex_);
  return !stopping_ && lastLoaded_;
}

void SearchIndexKeeper::run(std::chrono::milliseconds period) {
  for (;;) {
    std::size_t serving;
    {
      MutexLock lock(mutex_);
      serving = asked_;
    }
    if (!link_->isOpen()) link_->reconnectTick();
    const bool loaded = link_->isOpen() && index_.load(*link_, OrderSearchIndex::kLoadChunkRows, &abandon_);
    // Idle for ten minutes: no connection of the server's held meanwhile.
    link_->close();
    MutexLock lock(mutex_);
    if (loaded) ++loads_;
    lastLoaded_ = loaded;
    served_ = serving;
    done_.notify_all();
    const auto until = std::chrono::steady_clock::now() + (loaded ? period : std::min(period, kRetryPeriod));
    while (!stopping_ && asked_ <= served_)
      if (wake_.wait_until(mutex_, until) == std::cv_status::timeout) break;
    if (stopping_) return;
  }
}

}  // namespace hub
