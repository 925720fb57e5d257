#include "tests/support/waybill_standin.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

namespace desk::test {

WaybillStandIn::WaybillStandIn(const QStringList& arguments) {
  process_.setProcessChannelMode(QProcess::SeparateChannels);
  process_.setStandardErrorFile(QProcess::nullDevice());
  process_.start(QStringLiteral(OD_WAYBILL_STANDIN), QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                                                 QStringLiteral("--quiet")} + arguments);
  if (!process_.waitForStarted(10000)) return;
  static const QRegularExpression listening(QStringLiteral("listening on (\\d+)"));
  QByteArray out;
  while (process_.state() == QProcess::Running && !out.contains('\n')) {
    if (!process_.waitForReadyRead(10000)) break;
    out += process_.readAllStandardOutput();
  }
  const auto m = listening.match(QString::fromUtf8(out));
  if (m.hasMatch()) port_ = m.captured(1).toInt();
}

WaybillStandIn::~WaybillStandIn() {
  if (process_.state() != QProcess::NotRunning) {
    process_.kill();
    process_.waitForFinished(5000);
  }
}

QString WaybillStandIn::url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

QByteArray WaybillStandIn::request(const QByteArray& verb, const QString& path) {
  QNetworkAccessManager manager;
  QNetworkRequest r(QUrl(url() + path));
  r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain"));
  r.setTransferTimeout(10000);
  QNetworkReply* reply = verb == "POST" ? manager.post(r, QByteArray()) : manager.get(r);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  if (!reply->isFinished()) loop.exec();
  const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
  delete reply;
  return body;
}

bool WaybillStandIn::fail(const QString& mode, int count) {
  return !request("POST", QStringLiteral("/control/fail?mode=%1&count=%2").arg(mode).arg(count)).isEmpty();
}

QJsonObject WaybillStandIn::state() {
  return QJsonDocument::fromJson(request("GET", QStringLiteral("/control/state"))).object();
}

int WaybillStandIn::waybillsOf(const QString& courierCode, const QString& orderId) {
  return static_cast<int>(
      state().value(QStringLiteral("made")).toObject().value(courierCode + u'/' + orderId).toArray().size());
}

std::string WaybillStandIn::configLines(const QStringList& courierCodes) const {
  std::string lines = "LABELURL=" + url().toStdString() + "\r\nLABELKEY=" + kKey + "\r\nLABELSECRET=" + kSecret + "\r\n";
  for (const QString& code : courierCodes)
    lines += "LABELID_" + code.toStdString() + "=shop-" + code.toStdString() + "\r\nLABELPASS_" + code.toStdString() +
             "=pw\r\n";
  return lines;
}

}  // namespace desk::test
