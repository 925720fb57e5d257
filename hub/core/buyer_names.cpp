#include "hub/core/buyer_names.h"

#include <algorithm>

#include "hub/core/clock.h"
#include "hub/core/database_link.h"
#include "protocol/order_rows.h"

namespace hub {

const std::string* BuyerNames::kept(std::int64_t userId, std::chrono::milliseconds now) const {
  auto it = names_.find(userId);
  return it == names_.end() || now - it->second.at >= kKeep ? nullptr : &it->second.name;
}

std::optional<std::string> BuyerNames::find(std::int64_t userId) {
  const auto now = clock_.steady();
  ReaderLock lock(mutex_);
  if (const auto* name = kept(userId, now)) return *name;
  return std::nullopt;
}

void BuyerNames::remember(const std::vector<std::pair<std::int64_t, std::string>>& names) {
  const auto now = clock_.steady();
  WriterLock lock(mutex_);
  if (names_.size() + names.size() > kMaxNames) names_.clear();
  for (const auto& [id, name] : names) names_[id] = Entry{name, now};
}

bool BuyerNames::all(DatabaseLink& link, Names& names) {
  auto count = link.query("SELECT COUNT(*) FROM ecs_users");
  if (!count || !count->next() || count->int64(0) > static_cast<std::int64_t>(kMaxNames)) return false;
  std::vector<std::pair<std::int64_t, std::string>> read;
  const bool whole = link.stream("SELECT user_id, user_name FROM ecs_users", {}, [&](db::Rows& rows) {
    read.clear();
    while (rows.next()) read.emplace_back(rows.int64(0), proto::sanitizeField(rows.text(1)));
  });
  if (!whole) return false;
  names.reserve(read.size());
  for (const auto& [id, name] : read) names.emplace(id, name);
  remember(read);
  return true;
}

bool BuyerNames::namesOf(DatabaseLink& link, const std::vector<std::int64_t>& ids, Names& names) {
  std::vector<std::int64_t> missing;
  {
    const auto now = clock_.steady();
    ReaderLock lock(mutex_);
    for (auto id : ids) {
      if (const auto* name = kept(id, now)) names.emplace(id, *name);
      else missing.push_back(id);
    }
  }
  if (missing.empty()) return true;
  Names found;
  for (std::size_t first = 0; first < missing.size(); first += kIdsPerRead) {
    // The ids are numbers read from the order rows, written as numbers.
    std::string sql = "SELECT user_id, user_name FROM ecs_users WHERE user_id IN (";
    const std::size_t last = std::min(missing.size(), first + kIdsPerRead);
    for (std::size_t i = first; i < last; ++i) {
      if (i != first) sql += ',';
      sql += std::to_string(missing[i]);
    }
    sql += ')';
    auto rows = link.query(sql);
    if (!rows) return false;
    const int id = rows->column("user_id"), name = rows->column("user_name");
    while (rows->next()) found[rows->int64(id)] = proto::sanitizeField(rows->text(name));
  }
  std::vector<std::pair<std::int64_t, std::string>> read;
  read.reserve(missing.size());
  for (auto id : missing) {
    read.emplace_back(id, found[id]);
    names.emplace(id, read.back().second);
  }
  remember(read);
  return true;
}

}  // namespace hub
