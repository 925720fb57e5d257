#pragma once
// The hub's main database lane: the link the console shows (the front end
// makes it and watches its reconnect period) and the lock that guards it.
// On it: the new-order notices' rows (NoticeReader) with their journal and
// the backlog's re-announcement once the link is back. Never taken under
// the hub lock, nor the hub lock under it; the logins, the changes and the
// lists have links of their own, so none of them waits for it, and the
// reconnect timer and the status page only try it.
#include <atomic>
#include <functional>

#include "hub/core/annotated_mutex.h"
#include "hub/core/database_link.h"

namespace hub {

class MainLink {
 public:
  explicit MainLink(DatabaseLink& link) : link_(link) {}
  MainLink(const MainLink&) = delete;
  MainLink& operator=(const MainLink&) = delete;

  // The main link's lock ("the link lock").
  mutable Mutex lock;

  // The link itself, for work under the lock (a notice's order row).
  DatabaseLink& link() REQUIRES(lock) { return link_; }
  // Set once before start; the settings every other link is made from.
  const db::ConnectParams& params() const { return link_.params(); }
  // Set before start: see DatabaseLink::setReopenedListener.
  void setReopenedListener(std::function<void()> listener) { link_.setReopenedListener(std::move(listener)); }

  // Start-up: the link opened and logged.
  void open() EXCLUDES(lock);
  // The reconnect timer's event; skipped while a notice's row is read (the
  // link is open then, or the statement reconnects it itself).
  void reconnectTickIfIdle() EXCLUDES(lock);
  // As last seen: 0 while open, the reconnect period while down.
  int reconnectPeriodMs() const EXCLUDES(lock);
  // Reconnects when down as a statement would, unless the link is in use
  // (and so open): for a thread that must not wait for it.
  void reopenIfIdle() EXCLUDES(lock);
  void close() EXCLUDES(lock);

 private:
  DatabaseLink& link_;
  mutable std::atomic<int> period_{0};
};

}  // namespace hub
