#include "hub/core/read_source.h"

#include "hub/core/database_link.h"
#include "hub/core/hub_config.h"
#include "hub/core/hub_log.h"
#include "hub/core/hub_texts.h"

namespace hub {
namespace {
std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

ReadSource::ReadSource(db::ConnectParams main, std::optional<db::ConnectParams> replica, HubLog& log)
    : main_(std::move(main)), replica_(std::move(replica)), log_(log) {}

std::optional<db::ConnectParams> ReadSource::replicaFrom(const HubConfig& c) {
  if (c.readServer.empty()) return std::nullopt;
  db::ConnectParams p;
  p.host = c.readServer;
  p.port = c.readPort;
  p.user = c.readName;
  p.password = c.readPass;
  p.database = c.data;
  p.connectTimeoutSeconds = kReplicaConnectTimeoutSeconds;
  return p;
}

DatabaseLink& ReadSource::choose(DatabaseLink& replica, DatabaseLink* fallback) {
  if (!replica_ || !fallback) {
    // Opened when first needed, and again after the database was away.
    if (!replica.isOpen()) replica.reconnectTick();
    return replica;
  }
  if (!replica.isOpen() && nowMs() >= retryAt_.load()) {
    replica.reconnectTick();
    if (!replica.isOpen()) {
      retryAt_ = nowMs() + retrySpacing_.count();
      noteDown(replica);
    }
  }
  if (replica.isOpen()) {
    if (fallback->isOpen()) fallback->close();  // back on the replica: the shop's server is spared
    return replica;
  }
  if (!fallback->isOpen()) fallback->reconnectTick();
  return *fallback;
}

void ReadSource::noteDown(const DatabaseLink& replica) {
  const std::int64_t now = nowMs();
  std::int64_t last = loggedAt_.load();
  const std::int64_t spacing = std::chrono::duration_cast<std::chrono::milliseconds>(kLogSpacing).count();
  do {
    if (last != INT64_MIN && now - last < spacing) return;
  } while (!loggedAt_.compare_exchange_weak(last, now));
  std::string why = replica.lastErrorText();
  if (why.empty()) why = replica_->host;
  log_.line(std::string(text::kReplicaDownPrefix) + why);
}

}  // namespace hub
