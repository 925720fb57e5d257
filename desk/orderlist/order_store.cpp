#include "desk/orderlist/order_store.h"

namespace desk {

OrderStore::OrderStore(QObject* parent) : QObject(parent) {}

std::optional<int> OrderStore::rowOf(OrderKey key) const {
  if (key < firstKey_ || key - firstKey_ >= orders_.size()) return std::nullopt;
  return static_cast<int>(key - firstKey_);
}

std::optional<DeskOrder> OrderStore::find(OrderKey key) const {
  const std::optional<int> row = rowOf(key);
  if (!row) return std::nullopt;
  return at(*row);
}

std::vector<OrderKey> OrderStore::keysOf(std::string_view gbkOrderId) const {
  std::vector<OrderKey> keys;
  for (std::size_t row = 0; row < orders_.size(); ++row)
    if (orders_[row].gbk(proto::OrderField::OrderId) == gbkOrderId) keys.push_back(keyAt(static_cast<int>(row)));
  return keys;
}

void OrderStore::replaceAll(std::vector<DeskOrder> orders) {
  emit aboutToReplace();
  firstKey_ += orders_.size();  // none of the old keys finds a new order
  orders_ = std::move(orders);
  emit replaced();
}

OrderKey OrderStore::append(DeskOrder order) {
  const int row = size();
  emit aboutToAppend(row);
  orders_.push_back(std::move(order));
  emit appended(row);
  return keyAt(row);
}

bool OrderStore::update(OrderKey key, const std::function<void(DeskOrder&)>& change) {
  const std::optional<int> row = rowOf(key);
  if (!row) return false;
  change(orders_[static_cast<std::size_t>(*row)]);
  emit orderChanged(*row);
  return true;
}

}  // namespace desk
