#include "hub/core/search_index_keeper.h"

#include "hub/core/database_link.h"
#include "hub/core/order_search_index.h"

namespace hub {

SearchIndexKeeper::SearchIndexKeeper(OrderSearchIndex& index, HubLog& log) : index_(index), log_(log) {}

SearchIndexKeeper::~SearchIndexKeeper() { stop(); }

void SearchIndexKeeper::start(const db::ConnectParams& params, std::chrono::milliseconds period) {
  std::lock_guard lock(mutex_);
  if (thread_.joinable()) return;
  stopping_ = false;
  abandon_ = false;
  link_ = std::make_unique<DatabaseLink>(params, log_, /*logsConnects=*/false);
  thread_ = std::thread([this, period] { run(period); });
}

void SearchIndexKeeper::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  abandon_ = true;
  wake_.notify_all();
  done_.notify_all();
  if (thread_.joinable()) thread_.join();
  link_.reset();
}

std::size_t SearchIndexKeeper::loads() const {
  std::lock_guard lock(mutex_);
  return loads_;
}

bool SearchIndexKeeper::reloadNow() {
  std::unique_lock lock(mutex_);
  if (!thread_.joinable() || stopping_) return false;
  const std::size_t ask = ++asked_;
  wake_.notify_all();
  done_.wait(lock, [&] { return stopping_ || served_ >= ask; });
  return !stopping_ && lastLoaded_;
}

void SearchIndexKeeper::run(std::chrono::milliseconds period) {
  for (;;) {
    std::size_t serving;
    {
      std::lock_guard lock(mutex_);
      serving = asked_;
    }
    if (!link_->isOpen()) link_->reconnectTick();
    const bool loaded = link_->isOpen() && index_.load(*link_, OrderSearchIndex::kLoadChunkRows, &abandon_);
    // Idle for ten minutes: no connection of the server's held meanwhile.
    link_->close();
    std::unique_lock lock(mutex_);
    if (loaded) ++loads_;
    lastLoaded_ = loaded;
    served_ = serving;
    done_.notify_all();
    wake_.wait_for(lock, loaded ? period : std::min(period, kRetryPeriod),
                   [this] { return stopping_ || asked_ > served_; });
    if (stopping_) return;
  }
}

}  // namespace hub
