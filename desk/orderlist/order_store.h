#pragma once
// The desk's orders: one store, owned by the desk application. The order
// list is a view of it; the dispatcher's actions fill it, the detail window
// changes an order in it. GUI thread only.
//
// Every order it takes gets a key that is never given again, so a window
// holding a key after a refill finds nothing instead of another order. Rows
// stay in arrival order (a refill, then appended orders), so an order's key
// gives its row directly.
#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "desk/orderlist/desk_order.h"

namespace desk {

using OrderKey = std::uint64_t;

class OrderStore : public QObject {
  Q_OBJECT
 public:
  explicit OrderStore(QObject* parent = nullptr);

  int size() const { return static_cast<int>(orders_.size()); }
  const DeskOrder& at(int row) const { return orders_[static_cast<std::size_t>(row)]; }
  OrderKey keyAt(int row) const { return firstKey_ + static_cast<OrderKey>(row); }
  // The row of `key`, none when the store no longer holds that order.
  std::optional<int> rowOf(OrderKey key) const;
  // A copy of the order of `key`, none when gone.
  std::optional<DeskOrder> find(OrderKey key) const;
  // The keys of every order with this order_id: a list row and the row of
  // a new order appended since may both be one.
  std::vector<OrderKey> keysOf(std::string_view gbkOrderId) const;

  void replaceAll(std::vector<DeskOrder> orders);
  OrderKey append(DeskOrder order);
  // Changes the order of `key` in place and tells the views; false (and
  // nothing changed) when the store no longer holds it.
  bool update(OrderKey key, const std::function<void(DeskOrder&)>& change);

 signals:
  void aboutToReplace();
  void replaced();
  void aboutToAppend(int row);
  void appended(int row);
  void orderChanged(int row);

 private:
  std::vector<DeskOrder> orders_;
  OrderKey firstKey_ = 1;  // key of row 0; keys of a refill are new
};

}  // namespace desk
