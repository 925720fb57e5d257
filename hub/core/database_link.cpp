#include "hub/core/database_link.h"

#include <mysqld_error.h>

#include "hub/core/hub_config.h"
#include "hub/core/hub_texts.h"

namespace hub {

DatabaseLink::DatabaseLink(db::ConnectParams params, HubLog& log) : params_(std::move(params)), log_(log) {}

db::ConnectParams DatabaseLink::paramsFrom(const HubConfig& c) {
  db::ConnectParams p;
  p.host = c.server;
  p.user = c.name;
  p.password = c.pass;
  p.database = c.data;
  p.port = c.port;
  return p;
}

bool DatabaseLink::connectAndLog() {
  bool ok = connection_.open(params_);
  log_.line(ok ? text::kDbConnected : text::kDbFailed);
  reconnectPeriodMs_ = ok ? 0 : kReconnectPeriodMs;
  if (periodListener_) periodListener_(reconnectPeriodMs_);
  return ok;
}

bool DatabaseLink::open() { return connectAndLog(); }

void DatabaseLink::reconnectTick() {
  if (connection_.isOpen()) return;
  connectAndLog();
}

bool DatabaseLink::recoverFromFailure() {
  if (!connection_.isOpen() || !db::Connection::isLinkLost(connection_.lastError())) return false;
  // The server went away (restart, idle timeout): say so, reconnect at once,
  // and leave the timer running if that fails too.
  connection_.close();
  log_.line(text::kDbFailed);
  return connectAndLog();
}

void DatabaseLink::noteStatementFailure() {
  if (connection_.lastError() == ER_BAD_FIELD_ERROR &&
      connection_.lastErrorText().find("invoice_name") != std::string::npos)
    log_.line(text::kInvoiceNameMissing);
}

std::optional<db::Rows> DatabaseLink::query(std::string_view sql, std::initializer_list<db::Param> params) {
  if (!connection_.isOpen()) return std::nullopt;
  auto rows = connection_.query(sql, params);
  if (!rows && recoverFromFailure()) rows = connection_.query(sql, params);
  if (!rows) noteStatementFailure();
  return rows;
}

bool DatabaseLink::execute(std::string_view sql, std::initializer_list<db::Param> params) {
  if (!connection_.isOpen()) return false;
  bool ok = connection_.execute(sql, params);
  if (!ok && recoverFromFailure()) ok = connection_.execute(sql, params);
  if (!ok) noteStatementFailure();
  return ok;
}

}  // namespace hub
