#include "tests/support/detail_test_support.h"

#include <QTcpSocket>

#include "desk/core/gbk.h"
#include "desk/orderlist/order_list_columns.h"

namespace desk::test {

proto::OrderSummary sampleOrder() {
  using F = proto::OrderField;
  proto::OrderSummary order;
  auto set = [&order](F field, const QString& text) { order[field] = toGbk(text); };
  set(F::AddTime, "1322000000");
  set(F::OrderSn, "2026122100001");
  set(F::UserName, QStringLiteral("小王"));
  set(F::Consignee, QStringLiteral("王小明"));
  set(F::Tel, "021-55501234");
  set(F::Mobile, "13800138000");
  set(F::GoodsAmount, "100");
  set(F::MoneyPaid, "0");
  set(F::ShippingName, QStringLiteral("顺丰速运"));
  set(F::PayName, QStringLiteral("货到付款"));
  set(F::OrderStatus, "0");
  set(F::ShippingStatus, "0");
  set(F::PayStatus, "0");
  set(F::Provinces, QStringLiteral("上海"));
  set(F::Cities, QStringLiteral("上海市"));
  set(F::Districts, QStringLiteral("浦东新区"));
  set(F::Address, QStringLiteral("世纪大道100号"));
  set(F::ShippingFee, "10");
  set(F::PayFee, "0");
  set(F::OrderId, "4711");
  set(F::InvoiceName, QStringLiteral("顺丰速运"));
  set(F::InvoiceNo, "SF1234567890");
  set(F::Zipcode, "200120");
  set(F::Bonus, "20");
  set(F::IntegralMoney, "5");
  return order;
}

OrderStoreFixture::OrderStoreFixture(const proto::OrderSummary& order) {
  store.replaceAll(ordersOfListFile(order.toRow() + "\r\n"));
  key = store.keyAt(0);
}

QString OrderStoreFixture::text(int column) const {
  const std::optional<DeskOrder> order = store.find(key);
  return order ? orderColumnText(*order, column) : QString();
}

TrackingStandIn::TrackingStandIn() {
  server_.listen(QHostAddress::LocalHost, 0);
  connect(&server_, &QTcpServer::newConnection, this, &TrackingStandIn::answer);
}

QString TrackingStandIn::service() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

void TrackingStandIn::answer() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
      // Answer once the request head is complete.
      const QByteArray request = socket->property("request").toByteArray() + socket->readAll();
      socket->setProperty("request", request);
      if (!request.contains("\r\n\r\n")) return;
      const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
      targets << QString::fromLatin1(requestLine.value(1));
      socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\nContent-Length: " +
                    QByteArray::number(body.size()) + "\r\n\r\n" + body);
      socket->disconnectFromHost();
    });
  }
}

}  // namespace desk::test
