#pragma once
// "扫描发货" without widgets: an order number scanned (the label's, the
// delivery note's or the pick list's barcode), then its tracking number,
// and the order is shipped with the session's courier or the one the
// number's shape names. Every scan gets an answer in plain words.
#include <QString>
#include <vector>

#include "desk/core/desk_services.h"
#include "desk/orderlist/order_store.h"

namespace desk {

struct ScanAnswer {
  enum Kind { WantNumber, Shipped, Problem };
  Kind kind = Problem;
  QString text;  // what the window says
};

struct ScanShipped {
  QString orderNumber;
  QString courier;
  QString number;
};

class ScanShipSession {
 public:
  ScanShipSession(OrderStore& store, HubChannel& channel) : store_(store), channel_(channel) {}

  // The courier of the session; empty: from each number's shape.
  void setCourier(const QString& courier) { courier_ = courier; }
  ScanAnswer take(const QString& scanned);
  bool wantsNumber() const { return order_.has_value(); }
  const std::vector<ScanShipped>& shipped() const { return shipped_; }

 private:
  ScanAnswer takeOrder(OrderKey key, const QString& sn);
  ScanAnswer takeNumber(const QString& number);

  OrderStore& store_;
  HubChannel& channel_;
  QString courier_;
  std::optional<OrderKey> order_;  // scanned, waiting for its number
  QString orderSn_;
  std::vector<ScanShipped> shipped_;
};

}  // namespace desk
