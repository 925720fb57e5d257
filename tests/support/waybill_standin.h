#pragma once
// scripts/waybill-standin as a child of the test: the electronic-waybill
// service on a free loopback port, its failures switched per test, and what
// it made read back.
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace desk::test {

class WaybillStandIn {
 public:
  static constexpr const char* kKey = "standinkey";
  static constexpr const char* kSecret = "standinsecret";

  // Started with these extra arguments ("--delay-ms", "50"); running()
  // once it listens.
  explicit WaybillStandIn(const QStringList& arguments = {});
  ~WaybillStandIn();
  WaybillStandIn(const WaybillStandIn&) = delete;
  WaybillStandIn& operator=(const WaybillStandIn&) = delete;

  bool running() const { return port_ != 0; }
  QString url() const;  // "http://127.0.0.1:port"
  // The next `count` answers fail this way ("30004", "timeout", "http500",
  // "nonjson"; "none" switches off).
  bool fail(const QString& mode, int count = 1);
  // {"made": {"courier/orderId": [numbers]}, "requests": n}
  QJsonObject state();
  // How many waybills the service made for an order.
  int waybillsOf(const QString& courierCode, const QString& orderId);
  // config.ini lines that point the desk at it, for the couriers given.
  std::string configLines(const QStringList& courierCodes) const;

 private:
  QByteArray request(const QByteArray& verb, const QString& path);
  QProcess process_;
  int port_ = 0;
};

}  // namespace desk::test
