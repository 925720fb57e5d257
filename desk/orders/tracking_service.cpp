#include "desk/orders/tracking_service.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include "desk/core/gbk.h"
#include "desk/orders/courier_code_table.h"

namespace desk {

namespace {

QByteArray queryValue(std::string_view gbkBytes) {
  return QByteArray(gbkBytes.data(), static_cast<qsizetype>(gbkBytes.size())).toPercentEncoding();
}

}  // namespace

TrackingSettings TrackingSettings::from(const DeskConfig& config) {
  const std::vector<std::string> values = config.settings({kAppKeyKey, kServiceKey});
  TrackingSettings settings;
  settings.appKey = values[0];
  if (!values[1].empty()) settings.service = fromGbk(values[1]);
  return settings;
}

QUrl trackingRequestUrl(const TrackingSettings& settings, const QString& courierCode, const QString& trackingNumber) {
  QByteArray url = settings.service.trimmed().toUtf8();
  // "api.example.com" written without its scheme means plain HTTP.
  if (!url.contains("://")) url.prepend("http://");
  while (url.endsWith('/')) url.chop(1);
  url += "/api?id=" + queryValue(settings.appKey) + "&com=" + queryValue(toGbk(courierCode)) +
         "&nu=" + queryValue(toGbk(trackingNumber)) + "&show=1&muti=1&order=asc";
  return QUrl::fromEncoded(url, QUrl::StrictMode);
}

TrackingService::~TrackingService() { abandon(); }

void TrackingService::abandon() {
  if (!pending_) return;
  QNetworkReply* reply = pending_;
  pending_ = nullptr;
  reply->disconnect();
  reply->abort();
  reply->deleteLater();
}

void TrackingService::track(const QString& courierName, const QString& trackingNumber,
                            std::function<void(TrackingReply)> done) {
  abandon();
  const QUrl url = trackingRequestUrl(settings_, courierCode(courierName), trackingNumber);
  if (!url.isValid() || url.host().isEmpty()) {
    // Answered from the event loop like any reply, never inside this call.
    QMetaObject::invokeMethod(&manager_, [done = std::move(done)] { done(parseTrackingReply({})); },
                              Qt::QueuedConnection);
    return;
  }
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  request.setTransferTimeout(timeoutMs_);
  QNetworkReply* reply = manager_.get(request);
  pending_ = reply;
  QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, done = std::move(done)] {
    if (pending_ == reply) pending_ = nullptr;
    // The status is not looked at: an error page is simply not the XML sought.
    QByteArray body;
    if (reply->error() != QNetworkReply::OperationCanceledError && reply->error() != QNetworkReply::TimeoutError)
      body = reply->readAll();
    reply->deleteLater();
    done(parseTrackingReply(body));
  });
}

}  // namespace desk
