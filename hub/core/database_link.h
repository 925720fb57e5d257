#pragma once
// A link of the hub's to the shop database: opened at start-up, reopened by
// the 20-second reconnect timer while it is down, and also at once (at most
// every 2 s) by a statement that finds it down. A link lost under a
// statement is noticed and the statement retried once after reconnecting;
// a server that stops answering ends the statement after the connection's
// read or write time-out, and the link is closed rather than waited on.
// Callers hold the lock of the main link or the change link (or own a read
// link); this class has no lock of its own.
#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

#include "hub/core/hub_log.h"
#include "hub/core/mariadb_connection.h"

namespace hub {

struct HubConfig;

class DatabaseLink {
 public:
  static constexpr int kReconnectPeriodMs = 20000;
  static constexpr std::chrono::milliseconds kOnDemandSpacing{2000};

  // `logsConnects`: the main link says in the log when it connects, fails
  // to or loses the link; the change link and the read links keep quiet,
  // the main link speaks for the database.
  DatabaseLink(db::ConnectParams params, HubLog& log, bool logsConnects = true);
  static db::ConnectParams paramsFrom(const HubConfig& config);
  const db::ConnectParams& params() const { return params_; }

  // Start-up: connect, log the outcome, set the reconnect period.
  bool open();
  // One period event of the reconnect timer: reconnect when down.
  void reconnectTick();
  // Reconnect when down, as a statement would (at most every on-demand spacing).
  void reopenIfDown();
  // The reconnect timer's period: 20 000 ms while down, 0 (stopped) when open.
  int reconnectPeriodMs() const { return reconnectPeriodMs_; }
  // Told that period after every connect attempt, also one a statement makes
  // on a worker thread when it finds the link lost (a console drives its own
  // timer by it). Called under the hub lock: it must not block.
  void setPeriodListener(std::function<void(int periodMs)> listener) { periodListener_ = std::move(listener); }
  // Run once the link has been opened, after the statement or timer event
  // that opened it has finished (never inside another statement), so that
  // work kept while it was down can go on. Under the hub lock; it may use
  // the link itself.
  void setReopenedListener(std::function<void()> listener) { reopenedListener_ = std::move(listener); }
  // Least time between two reconnects made on demand (tests shorten it).
  void setOnDemandSpacing(std::chrono::milliseconds spacing) { onDemandSpacing_ = spacing; }
  bool isOpen() const { return connection_.isOpen(); }
  void close() { connection_.close(); }

  // Fail (nothing / false) while no link is open: callers treat that as no rows.
  std::optional<db::Rows> query(std::string_view sql, std::initializer_list<db::Param> params = {});
  bool execute(std::string_view sql, std::initializer_list<db::Param> params = {});
  // The same, not sent again after a link lost under it: for an INSERT
  // whose caller looked first whether its row is there, which a second
  // sending after a lost answer would add twice.
  bool executeOnce(std::string_view sql, std::initializer_list<db::Param> params = {});
  // A long result read as its rows arrive: `read` is given the rows and
  // reads them, from the first row again when the link was lost on the way
  // and reopened. False when the statement failed or its rows broke off.
  bool stream(std::string_view sql, std::initializer_list<db::Param> params,
              const std::function<void(db::Rows&)>& read);
  // The last statement failed for want of a link (down, lost, timed out),
  // not because the server refused it.
  bool lastFailedForLink() const { return failedForLink_; }

  unsigned lastError() const { return connection_.lastError(); }
  const std::string& lastErrorText() const { return connection_.lastErrorText(); }
  unsigned long serverThreadId() const { return connection_.serverThreadId(); }

 private:
  using Clock = std::chrono::steady_clock;
  bool connectAndLog();
  bool reconnectOnDemand();
  void setPeriod(int periodMs);
  // One statement with the link rules around it; `statement` runs it once.
  bool run(const std::function<bool()>& statement, bool retry = true);
  bool attempt(const std::function<bool()>& statement, bool retry);
  // The link failed under a statement: closed and logged.
  void dropLink();
  void tellReopened();
  void noteStatementFailure();

  db::ConnectParams params_;
  HubLog& log_;
  bool logsConnects_;
  db::Connection connection_;
  int reconnectPeriodMs_ = 0;
  std::function<void(int)> periodListener_;
  std::function<void()> reopenedListener_;
  std::chrono::milliseconds onDemandSpacing_ = kOnDemandSpacing;
  std::optional<Clock::time_point> lastOnDemand_;
  bool failedForLink_ = false;
  bool reopened_ = false;
  bool inReopenedListener_ = false;
  int depth_ = 0;  // statements under way (a listener's statements nest)
};

}  // namespace hub
