#include "hub/core/database_link.h"

#include <mysqld_error.h>

#include <algorithm>

#include "hub/core/hub_config.h"
#include "hub/core/hub_texts.h"

namespace hub {

DatabaseLink::DatabaseLink(db::ConnectParams params, HubLog& log, bool logsConnects)
    : params_(std::move(params)), log_(log), logsConnects_(logsConnects) {}

db::ConnectParams DatabaseLink::paramsFrom(const HubConfig& c) {
  db::ConnectParams p;
  p.host = c.server;
  p.user = c.name;
  p.password = c.pass;
  p.database = c.data;
  p.port = c.port;
  return p;
}

void DatabaseLink::setPeriod(int periodMs) {
  reconnectPeriodMs_ = periodMs;
  if (periodListener_) periodListener_(reconnectPeriodMs_);
}

bool DatabaseLink::connectAndLog() {
  bool ok = connection_.open(params_);
  if (logsConnects_) log_.line(ok ? text::kDbConnected : text::kDbFailed);
  setPeriod(ok ? 0 : kReconnectPeriodMs);
  if (ok) reopened_ = true;
  return ok;
}

bool DatabaseLink::open() {
  bool ok = connectAndLog();
  tellReopened();
  return ok;
}

void DatabaseLink::reconnectTick() {
  if (connection_.isOpen()) return;
  connectAndLog();
  tellReopened();
}

void DatabaseLink::reopenIfDown() {
  if (connection_.isOpen()) return;
  reconnectOnDemand();
  tellReopened();
}

bool DatabaseLink::reconnectOnDemand() {
  const auto now = Clock::now();
  if (lastOnDemand_ && now - *lastOnDemand_ < onDemandSpacing_) return false;
  lastOnDemand_ = now;
  return connectAndLog();
}

void DatabaseLink::dropLink() {
  connection_.close();
  if (logsConnects_) log_.line(text::kDbFailed);
  setPeriod(kReconnectPeriodMs);
}

void DatabaseLink::tellReopened() {
  if (depth_ > 0 || !reopened_ || inReopenedListener_ || !reopenedListener_) return;
  // A link reopened by the listener's own statements waits for the next
  // statement, so a server that keeps failing cannot hold it here.
  reopened_ = false;
  inReopenedListener_ = true;
  reopenedListener_();
  inReopenedListener_ = false;
}

void DatabaseLink::noteStatementFailure() {
  if (connection_.lastError() == ER_BAD_FIELD_ERROR &&
      connection_.lastErrorText().find("invoice_name") != std::string::npos)
    log_.line(text::kInvoiceNameMissing);
}

bool DatabaseLink::attempt(const std::function<bool()>& statement, bool retry) {
  failedForLink_ = true;
  if (!connection_.isOpen() && !reconnectOnDemand()) return false;
  const auto started = Clock::now();
  // Nothing, a refusal by the server, or a lost link (dropped here).
  auto once = [&] {
    if (statement()) return true;
    failedForLink_ = db::Connection::isLinkLost(connection_.lastError());
    if (failedForLink_) dropLink();
    else noteStatementFailure();
    return false;
  };
  if (once()) {
    failedForLink_ = false;
    return true;
  }
  if (!failedForLink_ || !retry) return false;
  // A server that let the statement wait out the time-out is stalled: one
  // more wait would hold every desk as long again. The next statement or
  // the timer reconnects.
  const int timeoutSeconds = std::min(params_.readTimeoutSeconds, params_.writeTimeoutSeconds);
  if (timeoutSeconds > 0 && Clock::now() - started >= std::chrono::seconds(timeoutSeconds) - std::chrono::milliseconds(250))
    return false;
  // Gone (restart, idle time-out): reconnect at once and try again once.
  if (!reconnectOnDemand()) return false;
  if (!once()) return false;
  failedForLink_ = false;
  return true;
}

bool DatabaseLink::run(const std::function<bool()>& statement, bool retry) {
  ++depth_;
  const bool ok = attempt(statement, retry);
  --depth_;
  const bool failedForLink = failedForLink_;
  tellReopened();
  failedForLink_ = failedForLink;  // the caller asks about its own statement
  return ok;
}

std::optional<db::Rows> DatabaseLink::query(std::string_view sql, std::initializer_list<db::Param> params) {
  std::optional<db::Rows> rows;
  run([&] {
    rows = connection_.query(sql, params);
    return rows.has_value();
  });
  return rows;
}

bool DatabaseLink::execute(std::string_view sql, std::initializer_list<db::Param> params) {
  return run([&] { return connection_.execute(sql, params); });
}

bool DatabaseLink::executeOnce(std::string_view sql, std::initializer_list<db::Param> params) {
  return run([&] { return connection_.execute(sql, params); }, /*retry=*/false);
}

bool DatabaseLink::stream(std::string_view sql, std::initializer_list<db::Param> params,
                          const std::function<void(db::Rows&)>& read) {
  return run([&] {
    auto rows = connection_.stream(sql, params);
    if (!rows) return false;
    read(*rows);
    // A link lost among the rows fails the statement as one lost before them.
    return rows->error() == 0;
  });
}

}  // namespace hub
