/*
 * Turns rows into list text, passing each on at once where it can and holding the others in one
 * shared buffer with their names left out. Held rows are known only by offsets into that buffer,
 * so both are cleared together. finish has to follow the last add, or the held rows never go out.
 */
#include "hub/core/short_list_rows.h"

#include <algorithm>

#include "hub/core/buyer_names.h"

namespace hub {

void ShortListRows::clear() {
  waiting_.clear();
  text_.clear();
}

void ShortListRows::add(proto::OrderSummary& row, std::int64_t userId, std::int64_t addTime) {
  using proto::OrderField;
  auto& name = row[OrderField::UserName];
  if (ordered_ && waiting_.empty())
    if (auto known = names_.find(userId)) {
      name = std::move(*known);
      line_ = row.toRow();
      line_.append("\r\n");
      append_(line_);
      return;
    }
  // Behind a row that waits a row waits too: the order stays.
  name.clear();
  const std::size_t at = text_.size();
  // The name was just cleared, so its place follows two fields and their one-byte separators: with
  // fields of 10 and 13 bytes, 25 past the row's start.
  const std::size_t nameAt = at + row[OrderField::AddTime].size() + 1 + row[OrderField::OrderSn].size() + 1;
  text_.append(row.toRow());
  text_.append("\r\n");
  waiting_.push_back({addTime, userId, at, nameAt, text_.size()});
}

bool ShortListRows::finish(DatabaseLink& link) {
  std::vector<std::int64_t> ids;
  ids.reserve(waiting_.size());
  for (const auto& r : waiting_) ids.push_back(r.userId);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  BuyerNames::Names names;
  // On failure the rows stay held until clear is called.
  if (!names_.namesOf(link, ids, names)) return false;
  if (!ordered_)
    std::stable_sort(waiting_.begin(), waiting_.end(),
                     [](const Row& a, const Row& b) { return a.addTime > b.addTime; });
  // Given whole, so that a day's text is enciphered on several cores.
  std::string list;
  list.reserve(text_.size() + waiting_.size() * 16);
  const std::string_view text = text_;
  for (const auto& r : waiting_) {
    list.append(text.substr(r.at, r.nameAt - r.at));
    list.append(names[r.userId]);
    list.append(text.substr(r.nameAt, r.end - r.nameAt));
  }
  clear();
  if (!list.empty()) append_(list);
  return true;
}

}  // namespace hub
