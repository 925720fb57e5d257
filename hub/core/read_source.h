#pragma once
// Where the read workers read (lists, goods, the search): a MariaDB replica
// of the shop's database when READSERVER names one, else the shop's own
// server. A replica that cannot be reached is tried again every
// kRetrySpacing while the shop's server serves meanwhile, and said in the
// log at most once a minute. Changes, logins, notices and history never
// come here: they stay on the shop's own server.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

#include "hub/core/mariadb_connection.h"

namespace hub {

class DatabaseLink;
class HubLog;
struct HubConfig;

class ReadSource {
 public:
  static constexpr std::chrono::seconds kRetrySpacing{10};
  static constexpr std::chrono::seconds kLogSpacing{60};
  // A replica that does not answer must not hold a list up for long.
  static constexpr int kReplicaConnectTimeoutSeconds = 3;

  ReadSource(db::ConnectParams main, std::optional<db::ConnectParams> replica, HubLog& log);
  // The replica's settings from READSERVER, READPORT, READNAME, READPASS
  // (the shop's database name); nothing when READSERVER is empty.
  static std::optional<db::ConnectParams> replicaFrom(const HubConfig& config);

  bool hasReplica() const { return replica_.has_value(); }
  const db::ConnectParams& mainParams() const { return main_; }
  // What a worker's first link is made from: the replica's, else the main.
  const db::ConnectParams& readParams() const { return replica_ ? *replica_ : main_; }

  // The link a worker reads with now: `replica` (made from readParams())
  // when it is open or opens, else `fallback` (the main server's), opened
  // as needed. Without a replica, `replica` is the worker's only link.
  DatabaseLink& choose(DatabaseLink& replica, DatabaseLink* fallback);
  // How long after a failed attempt the replica is tried again (tests).
  void setRetrySpacing(std::chrono::milliseconds spacing) { retrySpacing_ = spacing; }

 private:
  void noteDown(const DatabaseLink& replica);

  db::ConnectParams main_;
  std::optional<db::ConnectParams> replica_;
  HubLog& log_;
  using Clock = std::chrono::steady_clock;
  std::chrono::milliseconds retrySpacing_ = kRetrySpacing;
  std::atomic<std::int64_t> retryAt_{0};          // steady ms
  std::atomic<std::int64_t> loggedAt_{INT64_MIN};  // steady ms
};

}  // namespace hub
