#pragma once
// One query of the parcel-tracking service: GET <scheme://host>/api with the
// shop's key, the courier code and the tracking number.
#include <QByteArray>
#include <QString>
#include <QUrl>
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
  // the desk for good.
  static constexpr int kTimeoutMs = 15000;

  explicit TrackingService(TrackingSettings settings) : settings_(std::move(settings)) {}

  // Synchronous: waits for the reply without taking user input. Any failure
  // gives an empty reply; nothing is reported.
  TrackingReply track(const QString& courierName, const QString& trackingNumber) const;

  void setTimeoutMs(int ms) { timeoutMs_ = ms; }

 private:
  QByteArray get(const QUrl& url) const;

  TrackingSettings settings_;
  int timeoutMs_ = kTimeoutMs;
};

}  // namespace desk
