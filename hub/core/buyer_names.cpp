#include "hub/core/buyer_names.h"

#include <algorithm>
#include <mutex>

#include "hub/core/clock.h"
#include "hub/core/database_link.h"

namespace hub {

std::optional<std::string> BuyerNames::find(std::int64_t userId) const {
  const auto now = clock_.steady();
  std::shared_lock lock(mutex_);
  auto it = names_.find(userId);
  if (it == names_.end() || now - it->second.at >= kKeep) return std::nullopt;
  return it->second.name;
}

void BuyerNames::remember(const std::vector<std::pair<std::int64_t, std::string>>& names) {
  const auto now = clock_.steady();
  std::unique_lock lock(mutex_);
  if (names_.size() + names.size() > kMaxNames) names_.clear();
  for (const auto& [id, name] : names) names_[id] = Entry{name, now};
}

void BuyerNames::ListRows::add(proto::OrderSummary& row, std::int64_t userId) {
  auto& name = row[proto::OrderField::UserName];
  std::optional<std::string> known = names_.find(userId);
  if (known && waiting_.empty()) {
    name = std::move(*known);
    line_ = row.toRow();
    line_.append("\r\n");
    append_(line_);
    return;
  }
  // Behind a row that waits for its name a row waits too: the order stays.
  name.clear();
  const std::size_t nameAt = row[proto::OrderField::AddTime].size() + 1 + row[proto::OrderField::OrderSn].size() + 1;
  std::string line = row.toRow();
  line.append("\r\n");
  waiting_.push_back({std::move(line), nameAt, userId, std::move(known)});
}

bool BuyerNames::ListRows::finish(DatabaseLink& link) {
  std::vector<std::int64_t> ids;
  for (const auto& w : waiting_)
    if (!w.name) ids.push_back(w.userId);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::unordered_map<std::int64_t, std::string> found;
  for (std::size_t first = 0; first < ids.size(); first += kIdsPerRead) {
    // The ids are numbers read from the order rows, written as numbers.
    std::string sql = "SELECT user_id, user_name FROM ecs_users WHERE user_id IN (";
    const std::size_t last = std::min(ids.size(), first + kIdsPerRead);
    for (std::size_t i = first; i < last; ++i) {
      if (i != first) sql += ',';
      sql += std::to_string(ids[i]);
    }
    sql += ')';
    auto rows = link.query(sql);
    if (!rows) return false;
    const int id = rows->column("user_id"), name = rows->column("user_name");
    while (rows->next()) found[rows->int64(id)] = proto::sanitizeField(rows->text(name));
  }
  // An id without a user gives an empty name, as the left join did.
  std::vector<std::pair<std::int64_t, std::string>> names;
  names.reserve(ids.size());
  for (auto id : ids) names.emplace_back(id, found[id]);
  if (!names.empty()) names_.remember(names);
  for (auto& w : waiting_) {
    w.line.insert(w.nameAt, w.name ? *w.name : found[w.userId]);
    append_(w.line);
  }
  waiting_.clear();
  return true;
}

}  // namespace hub
