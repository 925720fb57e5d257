#include "hub/core/database_link.h"

#include <mysqld_error.h>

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

bool DatabaseLink::connectAndLog() {
  bool ok = connection_.open(params_);
  if (logsConnects_) log_.line(ok ? text::kDbConnected : text::kDbFailed);
  reconnectPeriodMs_ = ok ? 0 : kReconnectPeriodMs;
  if (periodListener_) periodListener_(reconnectPeriodMs_);
  return ok;
}

bool DatabaseLink::open() { return connectAndLog(); }

void DatabaseLink::reconnectTick() {
  if (connection_.isOpen()) return;
  connectAndLog();
}

bool DatabaseLink::recoverFromFailure(unsigned error) {
  if (!connection_.isOpen() || !db::Connection::isLinkLost(error)) return false;
  // The server went away (restart, idle timeout): say so, reconnect at once,
  // and leave the timer running if that fails too.
  connection_.close();
  if (logsConnects_) log_.line(text::kDbFailed);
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


bool DatabaseLink::stream(std::string_view sql, std::initializer_list<db::Param> params,
                          const std::function<void(db::Rows&)>& read) {
  if (!connection_.isOpen()) return false;
  for (bool retried = false;; retried = true) {
    unsigned error = 0;
    bool ran = false;
    {
      auto rows = connection_.stream(sql, params);
      ran = rows.has_value();
      if (rows) {
        read(*rows);
        error = rows->error();
      } else {
        error = connection_.lastError();
      }
    }  // the statement is done with before the link may be reopened
    if (error == 0) return true;
    // Lost before or among the rows: reopened, the statement runs once more.
    if (retried || !recoverFromFailure(error)) {
      if (!ran) noteStatementFailure();
      return false;
    }
  }
}

}  // namespace hub
