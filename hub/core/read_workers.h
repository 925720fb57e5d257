#pragma once
// The hub's read lane: order lists and goods lists run on a pool of worker
// threads, each with a database link of its own (READLINKS), so that no
// heartbeat, chat, login, change or new-order notice waits behind a list.
// Identical requests waiting or running at once are answered from one
// query: each asking desk gets the rows under a file name of its own. Short
// order lists waiting together on a shop that scans the whole order table
// for each share one scan. A
// desk's list answers go out in the order it asked (the list it shows is
// the last it asked for); other answers may pass them. The workers take the
// desks in turn, so one desk's many requests hold up another's one only
// once; a desk with kMaxWaitingPerDesk unanswered is told to wait instead
// of queueing more. A list the database could not give for want of a link
// is answered as a login is then, not with an empty file.
// A link opens when its worker first needs it and reopens as the main
// link does (a lost link is reconnected and the statement run again);
// it writes nothing to the log, the main link speaks for the database.
// Where the workers read is their ReadSource's: a replica (READSERVER...)
// with the shop's server while it is away, or the shop's server alone.
// The lanes' lock (of the waiting lists and the answers' turns) is held for
// no statement; a request is submitted under the hub lock.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "hub/core/annotated_mutex.h"
#include "hub/core/fair_queue.h"
#include "hub/core/mariadb_connection.h"
#include "hub/core/order_lists.h"
#include "hub/core/read_source.h"

namespace proto {
class DeskListener;
}

namespace hub {

class DatabaseLink;
class ExchangeDirectory;
class HubLog;
class HubMetrics;

class ReadWorkers {
 public:
  ReadWorkers(ExchangeDirectory& exchange, proto::DeskListener& desks, HubLog& log);
  ~ReadWorkers();  // stops
  ReadWorkers(const ReadWorkers&) = delete;
  ReadWorkers& operator=(const ReadWorkers&) = delete;

  // `links` workers (at least one), each with its link to the shop's server
  // (`shop`), or to `replica` when there is one and to the shop's server
  // while the replica is away; a replica that failed is tried again after
  // `replicaRetry`.
  void start(const db::ConnectParams& shop, std::size_t links, std::optional<db::ConnectParams> replica = {},
             std::chrono::milliseconds replicaRetry = ReadSource::kRetrySpacing);
  // Drops what waits; waits for the lists being read to be written.
  void stop();

  // The list goes to `reply` (the desk of `userName`) once written.
  void submit(OrderLists::ListQuery query, std::string reply, std::string userName);
  static constexpr std::size_t kMaxWaitingPerDesk = 8;

  // At most this many waiting lists share one scan of the order table
  // (OrderLists::sharedScanKey), so that the idle workers take the rest.
  static constexpr std::size_t kMaxSharedScan = 16;

  // Searches use it once loaded; before start().
  void setSearchIndex(const OrderSearchIndex* index) { lists_.setSearchIndex(index); }

  // Run on the worker before each list (the hub looks at its other links).
  void setBeforeList(std::function<void()> hook) { beforeList_ = std::move(hook); }

  // Queries run so far (each answering one or more requests).
  std::size_t queriesRun() const;
  // Where each answer's time since its request is counted; before start.
  void setMetrics(HubMetrics* metrics) { metrics_ = metrics; }
  // Workers whose link to the read server was open after its last list
  // (a link opens with its worker's first list).
  std::size_t linksOpen() const EXCLUDES(mutex_);
  std::size_t workers() const EXCLUDES(mutex_);
  // The replica's host while the workers read from one; empty otherwise.
  std::string replicaHost() const;

 private:
  // An answer to send once the desk's earlier lists are answered.
  struct Turn {
    std::string reply, answer;
    bool ready = false;
    proto::msg::DeskCommand command = proto::msg::DeskCommand::None;
    std::chrono::steady_clock::time_point asked{};
  };
  struct Asker {
    std::string userName;
    std::shared_ptr<Turn> turn;
    long long connection;
  };
  struct Job {
    OrderLists::ListQuery query;
    std::string key;
    std::vector<Asker> askers;
    std::optional<std::string> scanKey;  // OrderLists::sharedScanKey, when submitted
  };
  struct Worker {
    std::unique_ptr<DatabaseLink> link;      // to the read server
    std::unique_ptr<DatabaseLink> fallback;  // to the shop's, while a replica is away
    std::atomic<bool> up{false};
  };
  void run(Worker& worker) EXCLUDES(mutex_);
  // The jobs written together (OrderLists::writeLists) from `link`, each
  // answered; written again from the shop's server when the replica went
  // away under them. Gives the link that read them.
  DatabaseLink& answer(Worker& worker, DatabaseLink& link, const std::vector<std::shared_ptr<Job>>& jobs)
      EXCLUDES(mutex_);
  // Sends the connection's ready answers up to the first one not ready.
  void sendInTurn(long long connection) REQUIRES(mutex_);

  OrderLists lists_;
  ExchangeDirectory& exchange_;
  proto::DeskListener& desks_;
  HubLog& log_;

  mutable Mutex mutex_;
  CondVar wake_;
  // By the connection that asked first.
  FairQueue<long long, std::shared_ptr<Job>> waiting_ GUARDED_BY(mutex_);
  // Jobs waiting or running, by key: a request with the same key joins.
  std::unordered_map<std::string, std::shared_ptr<Job>> open_ GUARDED_BY(mutex_);
  // Each connection's list answers in the order asked.
  std::unordered_map<long long, std::deque<std::shared_ptr<Turn>>> turns_ GUARDED_BY(mutex_);
  std::size_t queriesRun_ GUARDED_BY(mutex_) = 0;
  bool stopping_ GUARDED_BY(mutex_) = false;
  std::function<void()> beforeList_;  // set before start
  HubMetrics* metrics_ = nullptr;     // set before start
  // Made by start before its workers run, kept until the next start.
  std::unique_ptr<ReadSource> source_;
  std::vector<std::unique_ptr<Worker>> workers_ GUARDED_BY(mutex_);
  std::vector<std::thread> threads_ GUARDED_BY(mutex_);
};

}  // namespace hub
