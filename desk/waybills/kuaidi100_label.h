#pragma once
// The kuaidi100 电子面单 API: POST <LABELURL>/label/order, form fields
// method, key, t (milliseconds), sign (upper-case MD5 of param + t + key +
// secret) and param (JSON); the answer {code, message, data: {kuaidinum,
// bulkpen, ...}}.
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>

#include "desk/waybills/label_service.h"

class QNetworkReply;

namespace desk {

QString labelMethodName(LabelMethod method);
// Upper-case hex MD5 of param + t + key + secret (UTF-8 bytes).
QString labelSign(const QByteArray& param, const QByteArray& t, const QByteArray& key, const QByteArray& secret);
// The param JSON of a method, compact, UTF-8.
QByteArray labelParam(LabelMethod method, const LabelRequest& request);
// The form body, application/x-www-form-urlencoded.
QByteArray labelForm(LabelMethod method, const QByteArray& param, qint64 millis, const LabelSettings& settings);
// An answer from its HTTP status and body.
LabelAnswer parseLabelAnswer(int httpStatus, const QByteArray& body);

class Kuaidi100LabelProvider final : public LabelProvider {
 public:
  static constexpr int kTimeoutMs = 15000;

  explicit Kuaidi100LabelProvider(LabelSettings settings);
  ~Kuaidi100LabelProvider() override;

  void call(LabelMethod method, const LabelRequest& request, std::function<void(LabelAnswer)> done) override;
  void abort() override;
  void setTimeoutMs(int ms) { timeoutMs_ = ms; }

 private:
  LabelSettings settings_;
  QNetworkAccessManager manager_;
  int timeoutMs_ = kTimeoutMs;
  bool aborting_ = false;
};

}  // namespace desk
