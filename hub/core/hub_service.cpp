#include "hub/core/hub_service.h"

#include <algorithm>

#include <asio/post.hpp>

#include "hub/core/database_link.h"
#include "hub/core/hub_texts.h"
#include "platform/descriptors.h"
#include "protocol/tls_stream.h"

namespace hub {

HubService::HubService(DatabaseLink& db, HubLog& log, std::string road, const proto::PayloadCipher& cipher,
                       RosterObserver* rosterObserver)
    : log_(log),
      exchange_(std::move(road), cipher, log),
      searchKeeper_(searchIndex_, log),
      state_(desks_, rosterObserver, exchange_, noticeJournal_, log),
      changes_(db.params(), exchange_, cipher, desks_, state_, log),
      noticeJournal_(exchange_.pathOf(NewOrderIntake::kJournalName), cipher, log),
      main_(db),
      notices_(state_, main_),
      logins_(db.params(), log),
      reads_(exchange_, desks_, log),
      dispatcher_(state_, logins_, reads_, changes_, exchange_, cipher, log),
      status_(state_, main_, changes_, reads_, exchange_, metrics_, log),
      reconnectTimer_(io_),
      heldLoginsTimer_(io_),
      sweepTimer_(io_),
      rosterTimer_(io_) {
  dispatcher_.setMetrics(&metrics_);
  reads_.setMetrics(&metrics_);
  changes_.setMetrics(&metrics_);
  // New orders read by the intake and changes read back go into the search
  // index; searches use it once loaded.
  reads_.setSearchIndex(&searchIndex_);
  changes_.setSearchIndex(&searchIndex_);
  notices_.setSearchIndex(&searchIndex_);
  {
    MutexLock hub(state_.lock);
    // Called under the hub lock; the timer's work takes it again on the event loop.
    state_.desks.setRosterTimer([this](std::chrono::milliseconds after) {
      asio::post(io_, [this, after] {
        rosterTimer_.expires_after(after);
        rosterTimer_.async_wait([this](const asio::error_code& ec) {
          if (ec) return;
          MutexLock lock(state_.lock);
          state_.desks.sendWantedRoster();
        });
      });
    });
  }
  // The notices that waited for the database go on as soon as the main link
  // is back, whoever reconnected it (the timer, a statement, a list's look):
  // on the notice reader's thread, as the reconnecting thread holds that
  // link's lock. (The change lane replays its own journal.)
  main_.setReopenedListener([this] { notices_.announceKeptSoon(); });
}

HubService::~HubService() {
  stop();
  main_.setReopenedListener(nullptr);
}

HubOptions hubOptionsFrom(const HubConfig& config, HubOptions o) {
  o.noticeFrom = config.noticeFrom;
  o.shopLog = config.shopLog;
  o.shopShip = config.shopShip;
  o.readLinks = static_cast<std::size_t>(config.readLinks);
  o.sampleKeyText = proto::PayloadCipher::isSampleKeyText(config.keyText);
  o.plainDesks = config.plainPort != 0;
  if (o.plainDesks) o.deskPort = config.plainPort;
  o.tlsPort = config.tlsPort;
  if (config.tlsPort != 0) {
    o.tlsCert = config.tlsCert;
    o.tlsKey = config.tlsKey;
  }
  o.statusPort = config.statusPort != 0 ? config.statusPort : -1;
  o.statusFrom = config.statusFrom;
  o.readReplica = ReadSource::replicaFrom(config);
  return o;
}

bool HubService::start(const HubOptions& options) {
  if (started_) return false;
  started_ = true;
  if (options.sampleKeyText) log_.line("  " + std::string(proto::PayloadCipher::kSampleKeyTextWarning));
  runReconnectTimer_ = options.runReconnectTimer;
  // First: making a certificate takes a moment, and the desk ports open
  // right after the database link's line, as desks and scripts expect.
  const bool tlsReady = startTls(options);
  changes_.setShopLog(options.shopLog);
  changes_.setOwnHistory(&ownHistory_);
  changes_.setShopShip(options.shopShip);
  newOrders_ = std::make_unique<NewOrderListener>(
      io_,
      [this](std::string_view bytes, NewOrderListener::Answer answer) {
        notices_.notice(bytes, [this, answer = std::move(answer)](bool ok) {
          if (ok) metrics_.newOrder();
          answer(ok);
        });
      },
      [this, allowed = options.noticeFrom](const asio::ip::address& peer) {
        if (allowed.allows(peer)) return true;
        MutexLock hub(state_.lock);
        state_.intake.noteRefused(unmapped(peer).to_string());
        return false;
      });
  bool ok = newOrders_->listen(options.newOrderPort, options.address) && tlsReady;
  // Left by a hub that was killed while writing; nobody will fetch them.
  exchange_.removeStaleTemporaries();
  main_.open();
  // What a stopped hub kept goes out now, before the first desk.
  notices_.announceKeptNow();
  notices_.start();
  logins_.link().open();
  logins_.start();
  changes_.open();
  exchange_.sweep();
  // A list needs neither link, but it is the moment to see whether the
  // database is back for what waits in the journals; a link in use is open.
  reads_.setBeforeList([this] {
    main_.reopenIfIdle();
    changes_.link().reopenIfIdle();
  });
  // Before the read workers, whose look at the links may replay changes.
  changes_.start();
  reads_.start(main_.params(), options.readLinks, options.readReplica, options.replicaRetry);
  searchKeeper_.start(main_.params());
  work_ = std::make_unique<asio::executor_work_guard<asio::io_context::executor_type>>(io_.get_executor());
  ioThread_ = std::thread([this] { io_.run(); });
  asio::post(io_, [this] {
    armReconnectTimer();
    armHeldLoginsTimer();
    armSweepTimer();
  });
  // Strangers by the thousand must not take the descriptors that the
  // database reconnect and the exchange files need.
  const long spare = platform::descriptorLimit() - platform::openDescriptors();
  desks_.setConnectionLimit(
      static_cast<std::size_t>(spare > 2 * kReservedDescriptors ? spare - kReservedDescriptors : spare / 2));
  desks_.setLoginDeadlineMs(static_cast<int>(options.loginDeadline.count()));
  desks_.setCrowdedHandler([this](const std::string& address) { noteCrowded(address); });
  ok = desks_.listen(options.plainDesks ? options.deskPort : proto::DeskListener::kNoPort,
                     [this](const proto::LinkEvent& event) { onDeskEvent(event); }, options.address) &&
       ok;
  if (options.statusPort >= 0) {
    statusServer_ = std::make_unique<StatusServer>(options.statusFrom,
                                                   [this](std::string_view path) { return status_.page(path); });
    ok = statusServer_->listen(options.statusPort, options.address) && ok;
  }
  // After the listeners: its first look (with the database there) is done
  // before start returns, and a database that is away holds up nothing.
  if (options.watchShop) {
    watcher_ = std::make_unique<ShopWatcher>(main_.params(), log_, exchange_.pathOf(ShopWatcher::kMarkName),
                                             static_cast<ShopWatcher::Sink&>(*this));
    for (ShopWatcher::Sink* sink : shopSinks_) watcher_->subscribe(*sink);
    watcher_->skipOwn(ownHistory_);
    watcher_->start(/*firstLookNow=*/main_.reconnectPeriodMs() == 0);
    // What that look found is announced (or kept) before start returns.
    notices_.settle();
  }
  return ok;
}

bool HubService::startTls(const HubOptions& options) {
  if (options.tlsCert.empty()) return true;
  std::string why;
  auto credentials =
      proto::tls::ensureCredentials(options.tlsCert, options.tlsKey, proto::tls::localHostName(), &why);
  std::optional<proto::detail::StreamLayerMaker> layers;
  if (credentials) layers = proto::tls::serverLayers(*credentials, &why);
  if (!layers) {
    log_.line(std::string(text::kTlsUnavailablePrefix) + why);
    return false;
  }
  if (credentials->made) log_.line(std::string(text::kTlsCertificateMadePrefix) + credentials->certFile.string());
  log_.line(std::string(text::kTlsFingerprintPrefix) + credentials->fingerprint);
  desks_.setSecurePort(options.tlsPort, std::move(*layers));
  return true;
}

void HubService::onDeskEvent(const proto::LinkEvent& event) {
  // What became of the new orders sent: the intake's business.
  if (event.kind == proto::DeskListener::kAcknowledged) {
    MutexLock hub(state_.lock);
    state_.intake.acknowledged(event.tags);
  } else if (event.kind == proto::DeskListener::kUnacknowledged) {
    MutexLock hub(state_.lock);
    state_.intake.unacknowledged(event.tags);
  } else {
    dispatcher_.handle(event);
  }
}

void HubService::armReconnectTimer() {
  if (!runReconnectTimer_) return;
  // A steady 20-s beat: the step does nothing while the link is open, so it
  // acts exactly while the timer of the console would run, and also picks up
  // a link that a statement found lost and could not reopen at once.
  reconnectTimer_.expires_after(std::chrono::milliseconds(DatabaseLink::kReconnectPeriodMs));
  reconnectTimer_.async_wait([this](const asio::error_code& ec) {
    if (ec) return;
    reconnectTick();
    armReconnectTimer();
  });
}

void HubService::armHeldLoginsTimer() {
  // Held answers wait on this timer, never on a thread of their own: the
  // delivery thread serves the other desks meanwhile.
  heldLoginsTimer_.expires_after(kHeldLoginsTick);
  heldLoginsTimer_.async_wait([this](const asio::error_code& ec) {
    if (ec) return;
    dispatcher_.releaseHeldLogins();
    armHeldLoginsTimer();
  });
}

void HubService::armSweepTimer() {
  sweepTimer_.expires_after(kSweepPeriod);
  sweepTimer_.async_wait([this](const asio::error_code& ec) {
    if (ec) return;
    sweepExchange();
    armSweepTimer();
  });
}

std::size_t HubService::sweepExchange() { return exchange_.sweep(); }

void HubService::noteCrowded(const std::string& address) {
  const std::int64_t now = proto::countFromTime(log_.clock().now());
  std::int64_t last = crowdedLoggedAt_.load();
  do {
    if (last != INT64_MIN && now >= last && now - last < kCrowdedLogSeconds) return;
  } while (!crowdedLoggedAt_.compare_exchange_weak(last, now));
  log_.line(std::string(text::kStrangersClosedPrefix) + address);
}

void HubService::stop() {
  if (!started_) return;
  started_ = false;
  if (statusServer_) statusServer_->stop();
  if (watcher_) watcher_->stop();
  watcher_.reset();
  desks_.stop();
  changes_.stop();
  reads_.stop();
  searchKeeper_.stop();
  if (work_) {
    work_.reset();
    io_.stop();
  }
  if (ioThread_.joinable()) ioThread_.join();
  if (newOrders_) newOrders_->stop();
  notices_.stop();
  logins_.stop();
  main_.close();
  logins_.link().close();
  changes_.link().close();
}

void HubService::orderChanged(const std::string& actionUser, const proto::OrderSummary& row) {
  state_.sendToAll({proto::msg::buildOrderChanged(actionUser, row.toRow())});
}

void HubService::orderFound(const std::string& orderSn) { notices_.found(orderSn); }

int HubService::deskPort() const { return desks_.port(); }
int HubService::tlsPort() const { return desks_.securePort(); }
int HubService::statusPort() const { return statusServer_ ? statusServer_->port() : 0; }
int HubService::newOrderPort() const { return newOrders_ ? newOrders_->port() : 0; }

int HubService::reconnectPeriodMs() const {
  return std::max({main_.reconnectPeriodMs(), logins_.link().reconnectPeriodMs(), changes_.link().reconnectPeriodMs()});
}

void HubService::reconnectTick() {
  // A link in use (perhaps waiting for a table lock) is open or reconnects
  // itself; the timer waits for none of them.
  main_.reconnectTickIfIdle();
  logins_.link().reconnectTickIfIdle();
  changes_.link().reconnectTickIfIdle();
}

std::vector<RosterEntry> HubService::rosterSnapshot() const {
  MutexLock hub(state_.lock);
  return state_.desks.roster().entries();
}

bool HubService::kickConnection(long long connection) {
  MutexLock hub(state_.lock);
  return state_.desks.kickConnection(connection);
}

bool HubService::kickAt(std::size_t position) {
  MutexLock hub(state_.lock);
  return state_.desks.kickAt(position);
}

}  // namespace hub
