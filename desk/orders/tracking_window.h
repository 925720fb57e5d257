#pragma once
// TrackingWindow ("快递追踪"): courier, tracking number, the parcel's state
// and its route events, asked once from the tracking service as the window
// opens and shown when the answer comes, the window working meanwhile.
// Shows no message on any failure.
#include <QDialog>
#include <QStringList>
#include <memory>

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

  // Asks the service and shows what it answers once it does (the window
  // keeps the service for that).
  void track(TrackingSettings settings);
  void showReply(const TrackingReply& reply);
  // Whether the service's answer (or its failure) has been shown.
  bool answered() const { return answered_; }


  QString courierName() const;
  QString trackingNumber() const;
  QString stateText() const;
  QStringList events() const;

  // The 快递追踪 button: settings read from `config` now, the query, then
  // the window modally over `parent` until it is closed.
  static void open(const QString& courierName, const QString& trackingNumber,
                   const DeskConfig& config, QWidget* parent);

 signals:
  void replyShown();

 private:
  QLabel* courier_;
  QLabel* number_;
  QLabel* state_;
  QListWidget* events_;
  QPushButton* exit_;
  std::unique_ptr<TrackingService> service_;
  bool answered_ = false;
};

}  // namespace desk
