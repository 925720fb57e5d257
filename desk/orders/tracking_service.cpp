#include "desk/orders/tracking_service.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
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

TrackingReply TrackingService::track(const QString& courierName, const QString& trackingNumber) const {
  return parseTrackingReply(get(trackingRequestUrl(settings_, courierCode(courierName), trackingNumber)));
}

QByteArray TrackingService::get(const QUrl& url) const {
  if (!url.isValid() || url.host().isEmpty()) return {};
  QNetworkAccessManager manager;
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  request.setTransferTimeout(timeoutMs_);
  QNetworkReply* reply = manager.get(request);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  // The status is not looked at: an error page is simply not the XML sought.
  QByteArray body;
  if (reply->error() != QNetworkReply::OperationCanceledError && reply->error() != QNetworkReply::TimeoutError)
    body = reply->readAll();
  delete reply;
  return body;
}

}  // namespace desk
