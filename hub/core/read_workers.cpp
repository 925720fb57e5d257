#include "hub/core/read_workers.h"

#include "hub/core/database_link.h"
#include "hub/core/exchange_directory.h"
#include "hub/core/hub_metrics.h"
#include "hub/core/hub_texts.h"
#include "hub/core/list_file_writer.h"
#include "hub/core/read_source.h"
#include "protocol/desk_listener.h"
#include "protocol/framing.h"

namespace hub {

ReadWorkers::ReadWorkers(ExchangeDirectory& exchange, proto::DeskListener& desks, HubLog& log)
    : lists_(exchange, log), exchange_(exchange), desks_(desks), log_(log) {}

ReadWorkers::~ReadWorkers() { stop(); }

void ReadWorkers::start(const db::ConnectParams& shop, std::size_t links, std::optional<db::ConnectParams> replica,
                        std::chrono::milliseconds replicaRetry) {
  MutexLock lock(mutex_);
  if (!threads_.empty()) return;
  stopping_ = false;
  source_ = std::make_unique<ReadSource>(shop, std::move(replica), log_);
  source_->setRetrySpacing(replicaRetry);
  ReadSource& source = *source_;
  for (std::size_t i = 0; i < std::max<std::size_t>(links, 1); ++i) {
    auto worker = std::make_unique<Worker>();
    worker->link = std::make_unique<DatabaseLink>(source.readParams(), log_, /*logsConnects=*/false);
    if (source.hasReplica())
      worker->fallback = std::make_unique<DatabaseLink>(source.mainParams(), log_, /*logsConnects=*/false);
    workers_.push_back(std::move(worker));
    threads_.emplace_back([this, w = workers_.back().get()] { run(*w); });
  }
}

void ReadWorkers::stop() {
  std::vector<std::thread> threads;
  {
    MutexLock lock(mutex_);
    stopping_ = true;
    waiting_.clear();
    threads.swap(threads_);
  }
  wake_.notify_all();
  for (auto& t : threads) t.join();
  MutexLock lock(mutex_);
  open_.clear();
  turns_.clear();
  workers_.clear();
}

void ReadWorkers::submit(OrderLists::ListQuery query, std::string reply, std::string userName) {
  std::string key = query.key();
  auto scanKey = lists_.sharedScanKey(query);
  const auto address = proto::frame::parseReplyAddress(reply);
  if (!address) return;
  {
    MutexLock lock(mutex_);
    if (stopping_ || threads_.empty()) return;
    auto& turns = turns_[address->connection];
    if (turns.size() >= kMaxWaitingPerDesk) {
      desks_.send(reply, proto::msg::buildMsg(text::kTooManyRequests));
      return;
    }
    auto turn = std::make_shared<Turn>(Turn{std::move(reply), {}, false, query.command, std::chrono::steady_clock::now()});
    turns.push_back(turn);
    Asker asker{std::move(userName), std::move(turn), address->connection};
    if (auto it = open_.find(key); it != open_.end()) {
      it->second->askers.push_back(std::move(asker));
      return;
    }
    auto job = std::make_shared<Job>(Job{std::move(query), key, {}, std::move(scanKey)});
    job->askers.push_back(std::move(asker));
    open_.emplace(std::move(key), job);
    waiting_.push(address->connection, std::move(job));
  }
  wake_.notify_one();
}

std::size_t ReadWorkers::linksOpen() const {
  MutexLock lock(mutex_);
  std::size_t open = 0;
  for (const auto& worker : workers_) open += worker->up ? 1 : 0;
  return open;
}

std::string ReadWorkers::replicaHost() const {
  return source_ && source_->hasReplica() ? source_->readParams().host : std::string();
}

std::size_t ReadWorkers::workers() const {
  MutexLock lock(mutex_);
  return workers_.size();
}

std::size_t ReadWorkers::queriesRun() const {
  MutexLock lock(mutex_);
  return queriesRun_;
}

void ReadWorkers::run(Worker& worker) {
  MutexLock lock(mutex_);
  for (;;) {
    while (!stopping_ && waiting_.empty()) wake_.wait(mutex_);
    if (stopping_) return;
    std::vector<std::shared_ptr<Job>> jobs{waiting_.pop()};
    // An index found since is seen by writeLists, which then writes them one by one.
    if (const auto& key = jobs.front()->scanKey) {
      auto more = waiting_.takeIf([&](const std::shared_ptr<Job>& j) { return j->scanKey == key; },
                                  kMaxSharedScan - 1);
      for (auto& j : more) jobs.push_back(std::move(j));
    }
    lock.unlock();
    if (beforeList_) beforeList_();
    DatabaseLink& chosen = source_->choose(*worker.link, worker.fallback.get());
    DatabaseLink& link = answer(worker, chosen, jobs);
    worker.up = &link == worker.link.get() && link.isOpen();
    lock.lock();
  }
}

DatabaseLink& ReadWorkers::answer(Worker& worker, DatabaseLink& chosen, const std::vector<std::shared_ptr<Job>>& jobs) {
  DatabaseLink* link = &chosen;
  std::vector<std::unique_ptr<ListFileWriter>> outs;
  std::vector<ListFileWriter*> writers;
  std::vector<const OrderLists::ListQuery*> queries;
  for (const auto& job : jobs) {
    outs.push_back(exchange_.beginList());
    writers.push_back(outs.back().get());
    queries.push_back(&job->query);
  }
  lists_.writeLists(*link, queries, writers);
  if (link == worker.link.get() && worker.fallback && link->lastFailedForLink()) {
    DatabaseLink& other = source_->choose(*worker.link, worker.fallback.get());
    if (&other != link) {
      link = &other;
      for (auto* w : writers) w->restart();
      lists_.writeLists(*link, queries, writers);
    }
  }
  for (auto& out : outs) out->finish();
  // An empty file would tell the agent there are no such orders.
  const bool unavailable = link->lastFailedForLink();
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    Job& job = *jobs[i];
    std::vector<Asker> askers;
    {
      // From here a request with the same key starts a query of its own.
      MutexLock lock(mutex_);
      open_.erase(job.key);
      askers.swap(job.askers);
      if (i == 0) ++queriesRun_;
    }
    for (const Asker& a : askers) {
      std::string answer = unavailable ? proto::msg::buildMsg(text::kDatabaseUnavailable)
                                       : lists_.publish(job.query, *outs[i], a.userName);
      MutexLock lock(mutex_);
      a.turn->answer = std::move(answer);
      a.turn->ready = true;
      sendInTurn(a.connection);
    }
  }
  return *link;
}

void ReadWorkers::sendInTurn(long long connection) {
  // Under the lock: two workers must not send one desk's answers crosswise.
  auto it = turns_.find(connection);
  if (it == turns_.end()) return;
  auto& turns = it->second;
  while (!turns.empty() && turns.front()->ready) {
    desks_.send(turns.front()->reply, turns.front()->answer);
    if (const auto kind = HubMetrics::kindOf(turns.front()->command); metrics_ && kind)
      metrics_->requestDone(*kind, std::chrono::steady_clock::now() - turns.front()->asked);
    turns.pop_front();
  }
  if (turns.empty()) turns_.erase(it);
}

}  // namespace hub
