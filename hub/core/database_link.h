#pragma once
// The hub's one link to the shop database: opened at start-up, reopened by
// the 20-second reconnect timer while it is down, and noticed when it is
// lost (the failed statement is then retried once after reconnecting).
// Callers hold the hub lock; this class has no lock of its own.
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

  // `logsConnects`: the main link says in the log when it connects or
  // fails to; a read link of the hub's pool keeps quiet, the main link
  // speaks for the database.
  DatabaseLink(db::ConnectParams params, HubLog& log, bool logsConnects = true);
  static db::ConnectParams paramsFrom(const HubConfig& config);
  const db::ConnectParams& params() const { return params_; }

  // Start-up: connect, log the outcome, set the reconnect period.
  bool open();
  // One period event of the reconnect timer: reconnect when down.
  void reconnectTick();
  // The reconnect timer's period: 20 000 ms while down, 0 (stopped) when open.
  int reconnectPeriodMs() const { return reconnectPeriodMs_; }
  // Told that period after every connect attempt, also one a statement makes
  // on a worker thread when it finds the link lost (a console drives its own
  // timer by it). Called under the hub lock: it must not block.
  void setPeriodListener(std::function<void(int periodMs)> listener) { periodListener_ = std::move(listener); }
  bool isOpen() const { return connection_.isOpen(); }
  void close() { connection_.close(); }

  // Fail (nothing / false) while no link is open: callers treat that as no rows.
  std::optional<db::Rows> query(std::string_view sql, std::initializer_list<db::Param> params = {});
  bool execute(std::string_view sql, std::initializer_list<db::Param> params = {});
  // A long result read as its rows arrive: `read` is given the rows and
  // reads them, from the first row again when the link was lost on the way
  // and reopened. False when the statement failed or its rows broke off.
  bool stream(std::string_view sql, std::initializer_list<db::Param> params,
              const std::function<void(db::Rows&)>& read);

  unsigned lastError() const { return connection_.lastError(); }
  unsigned long serverThreadId() const { return connection_.serverThreadId(); }

 private:
  bool connectAndLog();
  // After a failed statement: true when the link was lost and is open again.
  bool recoverFromFailure() { return recoverFromFailure(connection_.lastError()); }
  bool recoverFromFailure(unsigned error);
  void noteStatementFailure();

  db::ConnectParams params_;
  HubLog& log_;
  bool logsConnects_;
  db::Connection connection_;
  int reconnectPeriodMs_ = 0;
  std::function<void(int)> periodListener_;
};

}  // namespace hub
