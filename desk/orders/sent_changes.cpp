#include "desk/orders/sent_changes.h"

#include <algorithm>

namespace desk {

using F = proto::OrderField;

void SentChanges::sent(const DeskOrder& before, const DeskOrder& after) { waiting_.push_back({before, after}); }

void SentChanges::written(std::string_view gbkOrderId) {
  const auto it = std::find_if(waiting_.begin(), waiting_.end(),
                               [&](const Change& c) { return c.before.gbk(F::OrderId) == gbkOrderId; });
  if (it != waiting_.end()) waiting_.erase(it);
}

void SentChanges::kept() {
  if (!waiting_.empty()) waiting_.pop_front();
}

std::optional<SentChanges::Change> SentChanges::lost() {
  if (waiting_.empty()) return std::nullopt;
  Change change = std::move(waiting_.front());
  waiting_.pop_front();
  return change;
}

void undoChange(const SentChanges::Change& change, DeskOrder& held) {
  const DeskOrder& before = change.before;
  const DeskOrder& after = change.after;
  for (StatusKind kind : {StatusKind::Order, StatusKind::Shipping, StatusKind::Pay})
    if (before.code(kind) != after.code(kind)) held.setCode(kind, before.code(kind));
  for (F field : {F::InvoiceName, F::InvoiceNo})
    if (before.gbk(field) != after.gbk(field)) held.setText(field, before.gbk(field));
}

}  // namespace desk
