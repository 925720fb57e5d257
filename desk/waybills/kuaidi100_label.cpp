#include "desk/waybills/kuaidi100_label.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QUrlQuery>

namespace desk {

namespace {

QJsonObject party(const LabelParty& p) {
  return QJsonObject{{QStringLiteral("name"), p.name},           {QStringLiteral("mobile"), p.mobile},
                     {QStringLiteral("tel"), p.tel},             {QStringLiteral("printAddr"), p.printAddr},
                     {QStringLiteral("company"), p.company}};
}

QByteArray formValue(const QByteArray& utf8) { return utf8.toPercentEncoding(); }

QString text(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.isDouble()) return QString::number(v.toDouble(), 'g', 15);
  return v.toString();
}

}  // namespace

QString labelMethodName(LabelMethod method) {
  switch (method) {
    case LabelMethod::Order: return QStringLiteral("order");
    case LabelMethod::PrintOld: return QStringLiteral("printOld");
    case LabelMethod::Cancel: return QStringLiteral("cancel");
  }
  return {};
}

QString labelSign(const QByteArray& param, const QByteArray& t, const QByteArray& key, const QByteArray& secret) {
  return QString::fromLatin1(QCryptographicHash::hash(param + t + key + secret, QCryptographicHash::Md5).toHex())
      .toUpper();
}

QByteArray labelParam(LabelMethod method, const LabelRequest& r) {
  QJsonObject o{{QStringLiteral("kuaidicom"), r.kuaidicom},
                {QStringLiteral("partnerId"), r.account.partnerId},
                {QStringLiteral("partnerKey"), r.account.partnerKey},
                {QStringLiteral("net"), r.account.net},
                {QStringLiteral("orderId"), r.orderId}};
  if (method == LabelMethod::Order) {
    o.insert(QStringLiteral("recMan"), party(r.recMan));
    o.insert(QStringLiteral("sendMan"), party(r.sendMan));
    o.insert(QStringLiteral("cargo"), r.cargo);
    o.insert(QStringLiteral("count"), r.count);
    o.insert(QStringLiteral("weight"), r.weight);
    o.insert(QStringLiteral("payType"), r.payType);
    o.insert(QStringLiteral("expType"), r.expType);
    o.insert(QStringLiteral("remark"), r.remark);
    if (!r.collection.isEmpty()) o.insert(QStringLiteral("collection"), r.collection);
    o.insert(QStringLiteral("reorder"), r.reorder);
    // The desk draws the label itself.
    o.insert(QStringLiteral("printType"), QStringLiteral("NON"));
  } else {
    o.insert(QStringLiteral("kuaidinum"), r.kuaidinum);
  }
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray labelForm(LabelMethod method, const QByteArray& param, qint64 millis, const LabelSettings& s) {
  const QByteArray t = QByteArray::number(millis);
  const QByteArray key = s.key.toUtf8();
  const QByteArray sign = labelSign(param, t, key, s.secret.toUtf8()).toLatin1();
  return "method=" + formValue(labelMethodName(method).toUtf8()) + "&key=" + formValue(key) + "&t=" + t +
         "&sign=" + sign + "&param=" + formValue(param);
}

LabelAnswer parseLabelAnswer(int httpStatus, const QByteArray& body) {
  LabelAnswer a;
  if (httpStatus != 200) {
    a.outcome = LabelAnswer::Outcome::HttpError;
    a.code = httpStatus;
    return a;
  }
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return a;
  const QJsonObject o = doc.object();
  const QJsonValue code = o.value(QStringLiteral("code"));
  if (!code.isDouble() && !code.isString()) return a;
  a.code = code.isDouble() ? code.toInt() : code.toString().toInt();
  a.message = o.value(QStringLiteral("message")).toString();
  if (a.code != 200) {
    a.outcome = LabelAnswer::Outcome::Refused;
    return a;
  }
  const QJsonObject data = o.value(QStringLiteral("data")).toObject();
  a.kuaidinum = text(data, "kuaidinum");
  a.bulkpen = text(data, "bulkpen");
  a.orgCode = text(data, "orgCode");
  a.destCode = text(data, "destCode");
  a.pkgCode = text(data, "pkgCode");
  a.outcome = LabelAnswer::Outcome::Ok;
  return a;
}

Kuaidi100LabelProvider::Kuaidi100LabelProvider(LabelSettings settings) : settings_(std::move(settings)) {}

Kuaidi100LabelProvider::~Kuaidi100LabelProvider() { abort(); }

void Kuaidi100LabelProvider::call(LabelMethod method, const LabelRequest& request,
                                  std::function<void(LabelAnswer)> done) {
  if (!settings_.configured()) {
    LabelAnswer a;
    a.outcome = LabelAnswer::Outcome::NotConfigured;
    done(a);
    return;
  }
  QByteArray base = settings_.url.toUtf8();
  if (!base.contains("://")) base.prepend("http://");
  while (base.endsWith('/')) base.chop(1);
  QNetworkRequest http(QUrl::fromEncoded(base + "/label/order"));
  http.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
  http.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  http.setTransferTimeout(timeoutMs_);
  const QByteArray body =
      labelForm(method, labelParam(method, request), QDateTime::currentMSecsSinceEpoch(), settings_);
  QNetworkReply* reply = manager_.post(http, body);
  QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, done = std::move(done)] {
    reply->deleteLater();
    LabelAnswer a;
    const auto error = reply->error();
    if (aborting_ || error == QNetworkReply::OperationCanceledError) {
      a.outcome = aborting_ ? LabelAnswer::Outcome::Cancelled : LabelAnswer::Outcome::TimedOut;
    } else if (error == QNetworkReply::TimeoutError) {
      a.outcome = LabelAnswer::Outcome::TimedOut;
    } else {
      const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      if (status == 0) {
        a.outcome = LabelAnswer::Outcome::HttpError;  // no HTTP at all: refused, unreachable
        a.message = reply->errorString();
      } else {
        a = parseLabelAnswer(status, reply->readAll());
      }
    }
    done(a);
  });
}

void Kuaidi100LabelProvider::abort() {
  aborting_ = true;
  for (QNetworkReply* reply : manager_.findChildren<QNetworkReply*>())
    if (reply->isRunning()) reply->abort();
  aborting_ = false;
}

}  // namespace desk
