#pragma once
// What the detail window tests stand on besides the desk core's recorders
// and web server: an order in the real order store and an in-process HTTP
// stand-in of the tracking service.
#include <QByteArray>
#include <QStringList>
#include <QTcpServer>

#include "desk/orderlist/order_store.h"
#include "protocol/order_rows.h"
#include "tests/support/http_root.h"
#include "tests/support/recording_fakes.h"

namespace desk::test {

// An order as the hub lists it; statuses are ECSHOP codes.
proto::OrderSummary sampleOrder();

// The real order store holding one order read from `order` as a list line.
class OrderStoreFixture {
 public:
  explicit OrderStoreFixture(const proto::OrderSummary& order = sampleOrder());
  // The order's text in list column `column`; empty once the store no
  // longer holds it.
  QString text(int column) const;
  OrderStore store;
  OrderKey key = 0;
};

// Answers every GET with the body set, and records the request targets.
class TrackingStandIn : public QObject {
  Q_OBJECT
 public:
  TrackingStandIn();
  quint16 port() const { return server_.serverPort(); }
  QString service() const;  // "http://127.0.0.1:port"
  QByteArray body;
  QStringList targets;

 private:
  void answer();
  QTcpServer server_;
};

}  // namespace desk::test
