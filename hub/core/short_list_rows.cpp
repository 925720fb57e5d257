#include "hub/core/short_list_rows.h"

#include <algorithm>

#include "hub/core/buyer_names.h"

namespace hub {

void ShortListRows::clear() {
  rows_.clear();
  text_.clear();
}

void ShortListRows::add(proto::OrderSummary& row, std::int64_t userId, std::int64_t addTime) {
  using proto::OrderField;
  row[OrderField::UserName].clear();
  const std::size_t at = text_.size();
  const std::size_t nameAt = at + row[OrderField::AddTime].size() + 1 + row[OrderField::OrderSn].size() + 1;
  text_.append(row.toRow());
  text_.append("\r\n");
  rows_.push_back({addTime, userId, at, nameAt, text_.size()});
}

bool ShortListRows::finish(DatabaseLink& link, const std::function<void(std::string_view)>& append) {
  std::vector<std::int64_t> ids;
  ids.reserve(rows_.size());
  for (const auto& r : rows_) ids.push_back(r.userId);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  BuyerNames::Names names;
  if (!names_.namesOf(link, ids, names)) return false;
  std::stable_sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) { return a.addTime > b.addTime; });
  // Given whole, so that a day's text is enciphered on several cores.
  std::string list;
  list.reserve(text_.size() + rows_.size() * 16);
  const std::string_view text = text_;
  for (const auto& r : rows_) {
    list.append(text.substr(r.at, r.nameAt - r.at));
    list.append(names[r.userId]);
    list.append(text.substr(r.nameAt, r.end - r.nameAt));
  }
  clear();
  append(list);
  return true;
}

}  // namespace hub
