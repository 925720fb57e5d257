#include "hub/core/change_lane.h"

#include "hub/core/desk_broadcast.h"
#include "hub/core/exchange_directory.h"
#include "hub/core/hub_metrics.h"
#include "protocol/desk_listener.h"
#include "protocol/serial_executor.h"

namespace hub {

ChangeLane::ChangeLane(const db::ConnectParams& params, ExchangeDirectory& exchange,
                       const proto::PayloadCipher& cipher, proto::DeskListener& desks, DeskBroadcast& everyDesk,
                       HubLog& log)
    : rawLink_(params, log, /*logsConnects=*/false),
      journal_(exchange.pathOf(OrderChanges::kJournalName), cipher, log),
      changes_(rawLink_, journal_, log),
      desks_(desks),
      everyDesk_(everyDesk) {
  // What waited goes on as soon as the link is back, whoever reconnected
  // it (the lane, the timer, a list's look); the link runs this inside a
  // call made under the lock. Its announcements go out from the lane.
  link_.setReopenedListener([this] {
    link_.lock.assertHeld();
    changes_.replayJournal();
    if (thread_) thread_->post([this] { announce(); });
  });
}

ChangeLane::~ChangeLane() {
  stop();
  link_.setReopenedListener(nullptr);
}

void ChangeLane::setShopLog(bool on) {
  MutexLock held(link_.lock);
  changes_.setShopLog(on);
}

void ChangeLane::setSearchIndex(OrderSearchIndex* index) {
  MutexLock held(link_.lock);
  changes_.setSearchIndex(index);
}

void ChangeLane::setOwnHistory(OwnHistoryRows* rows) {
  MutexLock held(link_.lock);
  changes_.setOwnHistory(rows);
}

void ChangeLane::setShopShip(bool on) {
  MutexLock held(link_.lock);
  changes_.setShopShip(on);
}

void ChangeLane::open() {
  link_.open();
  announce();
}

void ChangeLane::start() {
  if (!thread_) thread_ = proto::detail::SerialExecutor::start();
}

void ChangeLane::stop() {
  // Its tasks never wait for whoever stops it. The executor stays: a late
  // post is refused.
  if (thread_) thread_->stop(/*waitForRunning=*/true);
}

void ChangeLane::submit(proto::msg::DeskCommand command, std::string request, std::vector<std::string> pieces,
                        std::string reply, std::string userName) {
  if (!thread_) return;
  ++pending_;
  const bool posted = thread_->post([this, came = std::chrono::steady_clock::now(), command,
                                     request = std::move(request), pieces = std::move(pieces),
                                     reply = std::move(reply), userName = std::move(userName)] {
    std::string answer;
    {
      MutexLock held(link_.lock);
      answer = changes_.change(command, request, pieces, userName);
      link_.notePeriod();
    }
    if (!answer.empty()) desks_.send(reply, answer);
    if (metrics_) metrics_->requestDone(HubMetrics::kChange, std::chrono::steady_clock::now() - came);
    announce();
    --pending_;
  });
  if (!posted) --pending_;
}

void ChangeLane::announce() {
  // Taken and sent on one thread at a time (the lane's, or start-up before
  // it runs), so the desks hear the changes in the order they were written.
  std::vector<std::string> texts;
  {
    MutexLock held(link_.lock);
    texts = changes_.takeAnnouncements();
  }
  everyDesk_.sendToAll(texts);
}

std::optional<ChangeLane::Figures> ChangeLane::figuresWithin(std::chrono::milliseconds wait) const {
  if (!link_.lock.tryLockWithin(wait)) return std::nullopt;
  MutexLock held(link_.lock, std::adopt_lock);
  return Figures{link_.link().isOpen(), journal_.entries().size()};
}

}  // namespace hub
