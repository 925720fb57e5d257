#pragma once
// TrackingWindow ("快递追踪"): courier, tracking number, the parcel's state
// and its route events, asked once from the tracking service as the window
// opens. Shows no message on any failure.
#include <QDialog>
#include <QStringList>

#include "desk/core/desk_config.h"
#include "desk/orders/tracking_service.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace desk {

class TrackingWindow : public QDialog {
  Q_OBJECT
 public:
  TrackingWindow(const QString& courierName, const QString& trackingNumber, QWidget* parent = nullptr);

  // Asks the service (synchronously) and shows what it answered.
  void track(const TrackingService& service);
  void showReply(const TrackingReply& reply);

  QString courierName() const;
  QString trackingNumber() const;
  QString stateText() const;
  QStringList events() const;

  // The 快递追踪 button: settings read from `config` now, the query, then
  // the window modally over `parent` until it is closed.
  static void open(const QString& courierName, const QString& trackingNumber,
                   const DeskConfig& config, QWidget* parent);

 private:
  QLabel* courier_;
  QLabel* number_;
  QLabel* state_;
  QListWidget* events_;
  QPushButton* exit_;
};

}  // namespace desk
