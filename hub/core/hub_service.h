#pragma once
// The running hub without a window, put together: the hub state (roster,
// new-order intake, login throttle, behind the hub lock), the four
// database lanes (the main link with the notice reader, the login lane,
// the change lane, the read workers: each with its link or links, its lock
// and its threads), the journal of new orders waiting for the database,
// the desk listener with its session dispatcher, the new-order listener,
// and the reconnect timer. A console window or the headless runner is a
// front end over this.
//
// Locks, each in the object it guards and checked by the annotated build:
// each lane's taken alone, never with the hub lock, so whatever the
// database makes wait (a notice's row, a login's check, a change) holds up
// no heartbeat, chat, list or other desk; the read workers' held for no
// statement.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>

#include "hub/core/own_history_rows.h"
#include "hub/core/address_allowlist.h"
#include "hub/core/change_lane.h"
#include "hub/core/database_link.h"
#include "hub/core/exchange_directory.h"
#include "hub/core/hub_config.h"
#include "hub/core/hub_log.h"
#include "hub/core/hub_metrics.h"
#include "hub/core/hub_state.h"
#include "hub/core/hub_status.h"
#include "hub/core/login_lane.h"
#include "hub/core/locked_link.h"
#include "hub/core/read_source.h"
#include "hub/core/status_server.h"
#include "hub/core/new_order_listener.h"
#include "hub/core/notice_reader.h"
#include "hub/core/online_desks.h"
#include "hub/core/waiting_journal.h"
#include "hub/core/order_search_index.h"
#include "hub/core/read_workers.h"
#include "hub/core/search_index_keeper.h"
#include "hub/core/session_dispatcher.h"
#include "hub/core/shop_watcher.h"
#include "protocol/desk_listener.h"
#include "protocol/payload_cipher.h"

namespace hub {


struct HubOptions {
  int deskPort = 3124;
  int newOrderPort = 3123;
  std::string address = "0.0.0.0";  // tests use 127.0.0.1 and port 0
  // Off in tests, which step the reconnect timer themselves.
  bool runReconnectTimer = true;
  // Who may send notices (NOTICEFROM); others are closed unread and logged.
  AddressAllowlist noticeFrom = AddressAllowlist::loopbackOnly();
  // KEYTEXT is the shipped sample: said in the log at start.
  bool sampleKeyText = false;
  // SHOPLOG: each order change also writes the shop's history row and times.
  bool shopLog = true;
  // SHOPSHIP: a shipment also writes the back office's delivery order, stock, points, bonus.
  bool shopShip = true;
  // What others write to the shop (ShopWatcher) reaches the desks; off in
  // tests that count the desks' messages.
  bool watchShop = true;
  // A connection that has not logged in by then is closed (tests shorten it).
  std::chrono::milliseconds loginDeadline = proto::DeskListener::kLoginDeadline;
  // READLINKS: the read workers and their database links.
  std::size_t readLinks = HubConfig::kDefaultReadLinks;
  // The original desk port open (PLAINPORT not 0).
  bool plainDesks = true;
  // TLSPORT: desks over TLS, with this certificate and key (made when both
  // are missing); no TLS port while tlsCert is empty.
  int tlsPort = HubConfig::kDefaultTlsPort;
  std::filesystem::path tlsCert, tlsKey;
  // STATUSPORT (-1 none; 0 a free one) for the addresses of STATUSFROM.
  int statusPort = -1;
  AddressAllowlist statusFrom = AddressAllowlist::loopbackOnly();
  // READSERVER...: a replica for the read workers.
  std::optional<db::ConnectParams> readReplica;
  // How soon a replica that failed is tried again (tests shorten it).
  std::chrono::milliseconds replicaRetry = ReadSource::kRetrySpacing;
};

// The options a front end starts the hub with from its settings.
HubOptions hubOptionsFrom(const HubConfig& config, HubOptions base = {});

class HubService : private ShopWatcher::Sink {
 public:
  // `road`: the exchange directory as a prefix of file names (ROAD).
  HubService(DatabaseLink& db, HubLog& log, std::string road, const proto::PayloadCipher& cipher,
             RosterObserver* rosterObserver = nullptr);
  ~HubService();  // stops
  HubService(const HubService&) = delete;
  HubService& operator=(const HubService&) = delete;

  // Start-up: the new-order listener, the database link (logged, the timer
  // set), then the desk listener. False when a listener cannot open its port
  // (the hub keeps running with what it has, as the shop expects).
  bool start(const HubOptions& options = {});
  // Closes the database link and both listeners (every desk connection).
  void stop();

  // Descriptors the desk connections never take: the database link, the
  // backlog and exchange files, notices in progress.
  static constexpr long kReservedDescriptors = 64;
  // Strangers closed to make room are logged at most this often.
  static constexpr std::int64_t kCrowdedLogSeconds = 60;

  int deskPort() const;
  int newOrderPort() const;
  int tlsPort() const;     // 0 while none is open
  int statusPort() const;  // 0 while none is open

  HubMetrics& metrics() { return metrics_; }
  // What the status port shows, now (see HubStatus).
  StatusReport statusReport() { return status_.report(); }

  // The reconnect timer (时钟2): its period (20 000 ms while either link is
  // down), and one period event, which reconnects each link that is down.
  int reconnectPeriodMs() const;
  void reconnectTick();
  // The change lane, whose link is opened and reopened as the main link is
  // (tests set its on-demand spacing).
  ChangeLane& changeLane() { return changes_; }
  // The login lane, likewise.
  LoginLane& loginLane() { return logins_; }

  // How often held login answers are looked at, and how often the
  // exchange directory is swept (also once at start).
  static constexpr std::chrono::milliseconds kHeldLoginsTick{200};
  static constexpr std::chrono::seconds kSweepPeriod{60};
  // One sweep of the exchange directory; gives how many files went.
  std::size_t sweepExchange();
  // Logins the throttle holds (their check or their answer).
  std::size_t heldLogins() const { return dispatcher_.heldLogins(); }

  // Order and goods list queries run so far (identical requests share one).
  std::size_t listQueriesRun() const { return reads_.queriesRun(); }
  // Another subscriber of what others write to the shop (ShopWatcher), told
  // on the watcher's thread after the desks; before start, outliving stop.
  void subscribeToShop(ShopWatcher::Sink& sink) { shopSinks_.push_back(&sink); }
  // Order changes received and not yet written.
  std::size_t changesPending() const { return changes_.pending(); }
  // The order search's index, and one load of it now (true: loaded).
  const OrderSearchIndex& searchIndex() const { return searchIndex_; }
  bool reloadSearchIndex() { return searchKeeper_.reloadNow(); }

  // For the console, each under the hub lock.
  std::vector<RosterEntry> rosterSnapshot() const EXCLUDES(state_.lock);
  bool kickConnection(long long connection) EXCLUDES(state_.lock);
  bool kickAt(std::size_t position) EXCLUDES(state_.lock);

 private:
  void armReconnectTimer();
  void armHeldLoginsTimer();
  void armSweepTimer();
  void onDeskEvent(const proto::LinkEvent& event) EXCLUDES(state_.lock);
  void noteCrowded(const std::string& address);
  bool startTls(const HubOptions& options);
  // ShopWatcher's news, on its thread.
  void orderChanged(const std::string& actionUser, const proto::OrderSummary& row) override EXCLUDES(state_.lock);
  void orderFound(const std::string& orderSn) override EXCLUDES(state_.lock);

  HubLog& log_;
  HubMetrics metrics_;
  // History rows the change lane wrote, which the shop watcher leaves out.
  OwnHistoryRows ownHistory_;
  std::atomic<std::int64_t> crowdedLoggedAt_{INT64_MIN};
  ExchangeDirectory exchange_;
  proto::DeskListener desks_;
  OrderSearchIndex searchIndex_;
  SearchIndexKeeper searchKeeper_;
  HubState state_;  // its intake is given noticeJournal_, read after the changes' journal
  ChangeLane changes_;
  WaitingJournal noticeJournal_;
  LockedLink main_;
  NoticeReader notices_;
  LoginLane logins_;
  ReadWorkers reads_;
  SessionDispatcher dispatcher_;
  HubStatus status_;

  asio::io_context io_;
  std::unique_ptr<NewOrderListener> newOrders_;
  std::unique_ptr<ShopWatcher> watcher_;
  std::vector<ShopWatcher::Sink*> shopSinks_;
  asio::steady_timer reconnectTimer_;
  asio::steady_timer heldLoginsTimer_;
  asio::steady_timer sweepTimer_;
  asio::steady_timer rosterTimer_;
  std::thread ioThread_;
  std::unique_ptr<asio::executor_work_guard<asio::io_context::executor_type>> work_;
  std::unique_ptr<StatusServer> statusServer_;
  bool runReconnectTimer_ = true;
  bool started_ = false;
};

}  // namespace hub
