#pragma once
// What the detail window tests stand on besides the desk core's recorders
// and web server: an order row in the real order-list model and an
// in-process HTTP stand-in of the tracking service.
#include <QByteArray>
#include <QStringList>
#include <QTcpServer>
#include <memory>

#include "desk/core/order_list_model.h"
#include "tests/support/http_root.h"
#include "protocol/order_rows.h"
#include "tests/support/recording_fakes.h"

namespace desk::test {

// An order as the hub lists it; statuses are ECSHOP codes.
proto::OrderSummary sampleOrder();

// The real order list holding one row built from `order` as a list line.
class OrderRowFixture {
 public:
  explicit OrderRowFixture(const proto::OrderSummary& order = sampleOrder());
  OrderListModel model;
  std::unique_ptr<OrderRowRef> row;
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
