#pragma once
// What the detail window tests stand on: a recording link and message
// boxes, an order row in the real order-list model, a web server publishing
// an exchange directory, and an in-process HTTP stand-in of the tracking
// service.
#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "desk/core/desk_services.h"
#include "desk/core/message_boxes.h"
#include "desk/core/order_list_model.h"
#include "protocol/order_rows.h"

namespace desk::test {

class RecordingChannel final : public HubChannel {
 public:
  bool sendToHub(const std::string& gbkText) override {
    if (!accept) return false;
    sent.push_back(gbkText);
    return true;
  }
  bool accept = true;
  std::vector<std::string> sent;
};

class RecordingBoxes final : public MessageBoxes {
 public:
  void inform(QWidget*, const QString& text) override { shown << text; }
  bool confirm(QWidget*, const QString& text) override {
    shown << text;
    return true;
  }
  QStringList shown;
};

// An order as the hub lists it; statuses are ECSHOP codes.
proto::OrderSummary sampleOrder();

// The real order list holding one row built from `order` as a list line.
class OrderRowFixture {
 public:
  explicit OrderRowFixture(const proto::OrderSummary& order = sampleOrder());
  OrderListModel model;
  std::unique_ptr<OrderRowRef> row;
};

// The exchange directory on a real web server: the one scripts/test runs
// (OD_TEST_HTTP_PORT, OD_TEST_HTTP_ROOT) or, without it, our own
// `python3 -m http.server` on a free port.
class ExchangeWebServer {
 public:
  ExchangeWebServer();
  ~ExchangeWebServer();
  bool ready() const { return port_ != 0; }
  QString address() const;  // "http://127.0.0.1:port"
  QString road() const { return road_; }  // "/<private dir>/"
  // Writes `rows` as an encrypted exchange file named `name`.
  void publish(const std::string& name, const std::vector<std::string>& rows, const std::string& keyText) const;
  bool exists(const std::string& name) const;

 private:
  QTemporaryDir ownRoot_;
  QProcess process_;
  QString root_, road_;
  int port_ = 0;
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
