#include "hub/core/hub_metrics.h"

#include <algorithm>
#include <cmath>

namespace hub {

using proto::msg::DeskCommand;

std::optional<HubMetrics::Kind> HubMetrics::kindOf(DeskCommand command) {
  switch (command) {
    case DeskCommand::Login: return kLogin;
    case DeskCommand::CheckOrders: return kList;
    case DeskCommand::OrderInfo: return kGoods;
    case DeskCommand::FindOrders: return kSearch;
    case DeskCommand::OrderHistory: return kHistory;
    case DeskCommand::Confirm:
    case DeskCommand::Ship:
    case DeskCommand::Receipt:
    case DeskCommand::OrderNote: return kChange;
    case DeskCommand::Chat: return kChat;
    case DeskCommand::Heartbeat: return kHeartbeat;
    default: return std::nullopt;
  }
}

std::size_t HubMetrics::bucketOf(double seconds) {
  std::size_t i = 0;
  while (i < kBuckets.size() && seconds > kBuckets[i]) ++i;
  return i;
}

void HubMetrics::requestDone(Kind kind, Clock::duration took, Clock::time_point now) {
  const double seconds = std::chrono::duration<double>(took).count();
  const std::size_t bucket = bucketOf(seconds);
  const std::int64_t second = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  MutexLock lock(mutex_);
  PerKind& k = kinds_[kind];
  ++k.count;
  k.sum += seconds;
  ++k.buckets[bucket];
  Second& s = k.recent[static_cast<std::size_t>(second % kSeconds)];
  if (s.at != second) s = Second{second, {}};
  ++s.buckets[bucket];
}

HubMetrics::KindFigures HubMetrics::figures(Kind kind, Clock::time_point now) const {
  const std::int64_t second = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  KindFigures f;
  std::array<std::uint64_t, kBuckets.size() + 1> minute{};
  {
    MutexLock lock(mutex_);
    const PerKind& k = kinds_[kind];
    f.count = k.count;
    f.sumSeconds = k.sum;
    f.buckets = k.buckets;
    for (const Second& s : k.recent)
      if (s.at > second - kSeconds && s.at <= second)
        for (std::size_t i = 0; i < minute.size(); ++i) minute[i] += s.buckets[i];
  }
  for (auto n : minute) f.lastMinute += n;
  if (f.lastMinute > 0) {
    const auto rank = static_cast<std::uint64_t>(std::ceil(0.99 * static_cast<double>(f.lastMinute)));
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < minute.size(); ++i) {
      seen += minute[i];
      if (seen >= rank) {
        f.lastMinuteP99 = i < kBuckets.size() ? kBuckets[i] : INFINITY;
        break;
      }
    }
  }
  return f;
}

void HubMetrics::deskEntered(long long connection, std::string address, std::string since) {
  MutexLock lock(mutex_);
  desks_[connection] = Desk{std::move(address), std::move(since)};
}

void HubMetrics::deskLeft(long long connection) {
  MutexLock lock(mutex_);
  desks_.erase(connection);
}

void HubMetrics::keepDesks(const std::vector<long long>& online) {
  MutexLock lock(mutex_);
  std::erase_if(desks_, [&](const auto& d) { return std::find(online.begin(), online.end(), d.first) == online.end(); });
}

std::optional<HubMetrics::Desk> HubMetrics::desk(long long connection) const {
  MutexLock lock(mutex_);
  const auto it = desks_.find(connection);
  if (it == desks_.end()) return std::nullopt;
  return it->second;
}

}  // namespace hub
