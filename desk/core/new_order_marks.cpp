#include "desk/core/new_order_marks.h"

namespace desk {

void NewOrderMarks::mark(const DeskOrder& order) {
  const auto before = ids_.size();
  ids_.insert(order.text(proto::OrderField::OrderId));
  if (ids_.size() != before) emit countChanged(count());
}

void NewOrderMarks::opened(const DeskOrder& order) {
  if (ids_.remove(order.text(proto::OrderField::OrderId))) emit countChanged(count());
}

bool NewOrderMarks::isMarked(const DeskOrder& order) const {
  return !ids_.isEmpty() && ids_.contains(order.text(proto::OrderField::OrderId));
}

QString NewOrderMarks::titleFor(int count) {
  return count > 0 ? QStringLiteral("Marlune - 新订单 %1").arg(count) : QStringLiteral("Marlune");
}

}  // namespace desk
