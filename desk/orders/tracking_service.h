#pragma once
// One query of the parcel-tracking service: GET <scheme://host>/api with the
// shop's key, the courier code and the tracking number.
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <string>

#include "desk/core/desk_config.h"
#include "desk/orders/tracking_reply.h"

namespace desk {

struct TrackingSettings {
  // config.ini [SETUP]: the shop's access key of the service (GBK bytes)
  // and the service's scheme and host.
  static constexpr char kAppKeyKey[] = "AppKey";
  static constexpr char kServiceKey[] = "TRACKURL";
  static constexpr char kDefaultService[] = "http://api.kuaidi100.com";

  std::string appKey;
  QString service = QString::fromLatin1(kDefaultService);

  // The keys as the file holds them now; an empty TRACKURL means the
  // public service.
  static TrackingSettings from(const DeskConfig& config);
};

// service (without a scheme: http) + "/api?id=" key "&com=" code "&nu=" number "&show=1&muti=1&order=asc",
// each value's GBK bytes percent-encoded as a query value.
QUrl trackingRequestUrl(const TrackingSettings& settings, const QString& courierCode, const QString& trackingNumber);

class TrackingService {
 public:
  // No data for this long ends the request, so a dead service cannot hold
  // the window for good.
  static constexpr int kTimeoutMs = 15000;

  explicit TrackingService(TrackingSettings settings) : settings_(std::move(settings)) {}
  ~TrackingService();
  TrackingService(const TrackingService&) = delete;
  TrackingService& operator=(const TrackingService&) = delete;

  // Asks and returns at once; `done` runs on this thread's event loop with
  // the reply (empty on any failure, nothing reported). A query still
  // running when the next is asked, or when the service goes, is dropped
  // and its `done` never runs.
  void track(const QString& courierName, const QString& trackingNumber, std::function<void(TrackingReply)> done);

  void setTimeoutMs(int ms) { timeoutMs_ = ms; }

 private:
  void abandon();

  TrackingSettings settings_;
  int timeoutMs_ = kTimeoutMs;
  QNetworkAccessManager manager_;
  QPointer<QNetworkReply> pending_;
};

}  // namespace desk
