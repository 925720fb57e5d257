#pragma once
// A database link and the lock that guards it, for the lane that works on
// it: the main link (made by the front end, which shows its state; on it
// the new-order notices' rows), the login lane's and the change lane's.
// Work on the link only under the lock (link() requires it); the lock is
// never taken under the hub lock, nor the hub lock under it. The reconnect
// timer, the status page and a list's look only try it: a link in use is
// open, or its statement reconnects it.
#include <atomic>
#include <chrono>
#include <functional>

#include "hub/core/annotated_mutex.h"
#include "hub/core/database_link.h"

namespace hub {

class LockedLink {
 public:
  explicit LockedLink(DatabaseLink& link) : link_(link) {}
  LockedLink(const LockedLink&) = delete;
  LockedLink& operator=(const LockedLink&) = delete;

  mutable Mutex lock;

  DatabaseLink& link() REQUIRES(lock) { return link_; }
  const DatabaseLink& link() const REQUIRES(lock) { return link_; }
  // Set once before start; the settings every other link is made from.
  const db::ConnectParams& params() const { return link_.params(); }
  // Set before start: see DatabaseLink::setReopenedListener.
  void setReopenedListener(std::function<void()> listener) EXCLUDES(lock);

  // Start-up: the link opened (and logged, if it speaks for the database).
  void open() EXCLUDES(lock);
  void close() EXCLUDES(lock);
  // The reconnect timer's event; skipped while the link is in use.
  void reconnectTickIfIdle() EXCLUDES(lock);
  // Reconnects when down as a statement would, unless the link is in use:
  // for a thread that must not wait for it.
  void reopenIfIdle() EXCLUDES(lock);
  // As last seen: 0 while open, the reconnect period while down.
  int reconnectPeriodMs() const EXCLUDES(lock);
  // After work under the lock: what reconnectPeriodMs() says from then on.
  void notePeriod() const REQUIRES(lock) { period_ = link_.reconnectPeriodMs(); }
  // For tests: the on-demand spacing, the server's thread of the link.
  void setOnDemandSpacing(std::chrono::milliseconds spacing) EXCLUDES(lock);
  unsigned long serverThreadId() const EXCLUDES(lock);

 private:
  DatabaseLink& link_;
  mutable std::atomic<int> period_{0};
};

}  // namespace hub
