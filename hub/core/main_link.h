#pragma once
// The hub's main database lane: the link the console shows (the front end
// makes it and watches its reconnect period) and the lock that guards it.
// On it: the logins' check, the new-order notices with their journal and
// the backlog's re-announcement once the link is back. Taken after the hub
// lock when both are needed (a login's check, a notice); the change lane
// and the read workers have links of their own, so no change or list waits
// for it.
#include <functional>
#include <string_view>

#include "hub/core/annotated_mutex.h"
#include "hub/core/database_link.h"
#include "hub/core/login_check.h"

namespace hub {

class MainLink {
 public:
  explicit MainLink(DatabaseLink& link) : link_(link), login_(link) {}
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

  // The check of a login, on this link.
  LoginVerdict checkLogin(std::string_view user, std::string_view password) EXCLUDES(lock);
  // The reconnect timer's event, and its period (0 while open).
  void reconnectTick() EXCLUDES(lock);
  int reconnectPeriodMs() const EXCLUDES(lock);
  // Reconnects when down as a statement would, unless the link is in use
  // (and so open): for a thread that must not wait for it.
  void reopenIfIdle() EXCLUDES(lock);
  void close() EXCLUDES(lock);

 private:
  DatabaseLink& link_;
  LoginCheck login_ GUARDED_BY(lock);
};

}  // namespace hub
