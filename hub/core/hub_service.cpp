#include "hub/core/hub_service.h"

#include <algorithm>

#include <asio/post.hpp>

#include "hub/core/database_link.h"
#include "hub/core/hub_texts.h"
#include "platform/descriptors.h"

namespace hub {

HubService::HubService(DatabaseLink& db, HubLog& log, std::string road, const proto::PayloadCipher& cipher,
                       RosterObserver* rosterObserver)
    : log_(log),
      db_(db),
      changeDb_(db.params(), log, /*logsConnects=*/false),
      exchange_(std::move(road), cipher, log),
      changeJournal_(exchange_.pathOf(OrderService::kJournalName), cipher, log),
      noticeJournal_(exchange_.pathOf(NewOrderIntake::kJournalName), cipher, log),
      online_(desks_, rosterObserver),
      login_(db),
      orders_(changeDb_, exchange_, changeJournal_, log),
      reads_(orders_, exchange_, desks_, log),
      changes_(changeLinkLock_, orders_, desks_, [this] { announceChanges(); }),
      dispatcher_(hubLock_, online_, desks_, orders_, linkLock_, reads_, changes_, login_, cipher, log),
      intake_(online_, db, exchange_, noticeJournal_, log),
      reconnectTimer_(io_),
      heldLoginsTimer_(io_),
      sweepTimer_(io_) {
  // What waited for the database goes on as soon as its link is back,
  // whoever reconnected it (the timer, a statement, a list's look). The
  // reconnecting thread holds that link's lock, not the hub lock: what needs
  // the roster goes on the event loop.
  db_.setReopenedListener([this] {
    asio::post(io_, [this] {
      std::scoped_lock lock(hubLock_, linkLock_);
      intake_.announceKept();
    });
  });
  changeDb_.setReopenedListener([this] {
    orders_.replayJournal();
    asio::post(io_, [this] { announceChanges(); });
  });
}

HubService::~HubService() {
  stop();
  db_.setReopenedListener(nullptr);
  changeDb_.setReopenedListener(nullptr);
}

bool HubService::start(const HubOptions& options) {
  if (started_) return false;
  started_ = true;
  if (options.sampleKeyText) log_.line("  " + std::string(proto::PayloadCipher::kSampleKeyTextWarning));
  runReconnectTimer_ = options.runReconnectTimer;
  {
    std::lock_guard lock(hubLock_);
    orders_.setShopLog(options.shopLog);
    orders_.setShopShip(options.shopShip);
  }
  newOrders_ = std::make_unique<NewOrderListener>(
      io_,
      [this](std::string_view bytes) {
        std::scoped_lock lock(hubLock_, linkLock_);
        return intake_.handleNotice(bytes);
      },
      [this, allowed = options.noticeFrom](const asio::ip::address& peer) {
        if (allowed.allows(peer)) return true;
        std::lock_guard lock(hubLock_);
        intake_.noteRefused(unmapped(peer).to_string());
        return false;
      });
  bool ok = newOrders_->listen(options.newOrderPort, options.address);
  {
    std::scoped_lock lock(hubLock_, linkLock_);
    // Left by a hub that was killed while writing; nobody will fetch them.
    exchange_.removeStaleTemporaries();
    db_.open();
    // What a stopped hub kept goes out now, before the first desk.
    intake_.announceKept();
  }
  {
    std::lock_guard lock(changeLinkLock_);
    changeDb_.open();
  }
  announceChanges();
  exchange_.sweep();
  // A list needs neither link, but it is the moment to see whether the
  // database is back for what waits in the journals; a link in use is open.
  reads_.setBeforeList([this] {
    if (std::unique_lock lock(linkLock_, std::try_to_lock); lock.owns_lock()) db_.reopenIfDown();
    if (std::unique_lock lock(changeLinkLock_, std::try_to_lock); lock.owns_lock()) changeDb_.reopenIfDown();
  });
  reads_.start(db_.params(), options.readLinks);
  changes_.start();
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
  ok = desks_.listen(options.deskPort, [this](const proto::LinkEvent& event) { onDeskEvent(event); },
                     options.address) &&
       ok;
  // After the listeners: its first look (with the database there) is done
  // before start returns, and a database that is away holds up nothing.
  if (options.watchShop) {
    watcher_ = std::make_unique<ShopWatcher>(db_.params(), log_, exchange_.pathOf(ShopWatcher::kMarkName),
                                             static_cast<ShopWatcher::Sink&>(*this));
    for (ShopWatcher::Sink* sink : shopSinks_) watcher_->subscribe(*sink);
    watcher_->start(/*firstLookNow=*/db_.isOpen());
  }
  return ok;
}

void HubService::onDeskEvent(const proto::LinkEvent& event) {
  // What became of the new orders sent: the intake's business.
  if (event.kind == proto::DeskListener::kAcknowledged) {
    std::lock_guard lock(hubLock_);
    intake_.acknowledged(event.tags);
  } else if (event.kind == proto::DeskListener::kUnacknowledged) {
    std::lock_guard lock(hubLock_);
    intake_.unacknowledged(event.tags);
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
  if (watcher_) watcher_->stop();
  watcher_.reset();
  desks_.stop();
  changes_.stop();
  reads_.stop();
  if (work_) {
    work_.reset();
    io_.stop();
  }
  if (ioThread_.joinable()) ioThread_.join();
  if (newOrders_) newOrders_->stop();
  {
    std::scoped_lock lock(hubLock_, linkLock_);
    db_.close();
  }
  std::lock_guard lock(changeLinkLock_);
  changeDb_.close();
}

void HubService::announceChanges() {
  // The hub lock alone: the announcements keep their own, so this never
  // waits for a change the database holds up.
  std::lock_guard lock(hubLock_);
  sendAnnouncementsLocked();
}

void HubService::sendAnnouncementsLocked() {
  for (const std::string& message : orders_.takeAnnouncements()) online_.sendToAll(message);
}

void HubService::orderChanged(const std::string& actionUser, const proto::OrderSummary& row) {
  const std::string message = proto::msg::buildOrderChanged(actionUser, row.toRow());
  std::lock_guard lock(hubLock_);
  online_.sendToAll(message);
}

void HubService::orderFound(const std::string& orderSn) {
  std::scoped_lock lock(hubLock_, linkLock_);
  intake_.announceFound(orderSn);
}

int HubService::deskPort() const { return desks_.port(); }
int HubService::newOrderPort() const { return newOrders_ ? newOrders_->port() : 0; }

int HubService::reconnectPeriodMs() const {
  int period = 0;
  {
    std::lock_guard lock(linkLock_);
    period = db_.reconnectPeriodMs();
  }
  std::lock_guard lock(changeLinkLock_);
  return std::max(period, changeDb_.reconnectPeriodMs());
}

void HubService::reconnectTick() {
  {
    std::lock_guard lock(linkLock_);
    db_.reconnectTick();
  }
  // A change under way (perhaps waiting for a table lock) has its link open
  // or reconnects it itself; the timer does not wait for it.
  std::unique_lock lock(changeLinkLock_, std::try_to_lock);
  if (lock.owns_lock()) changeDb_.reconnectTick();
}

std::vector<RosterEntry> HubService::rosterSnapshot() const {
  std::lock_guard lock(hubLock_);
  return online_.roster().entries();
}

bool HubService::kickConnection(long long connection) {
  std::lock_guard lock(hubLock_);
  return online_.kickConnection(connection);
}

bool HubService::kickAt(std::size_t position) {
  std::lock_guard lock(hubLock_);
  return online_.kickAt(position);
}

}  // namespace hub
