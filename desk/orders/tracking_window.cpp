#include "desk/orders/tracking_window.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "desk/core/desk_font.h"
#include "desk/orders/widget_placing.h"

namespace desk {

TrackingWindow::TrackingWindow(const QString& courierName, const QString& trackingNumber, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("快递追踪"));
  setFixedSize(662, 298);
  setFont(deskFont());
  placeLabel(this, "标签2", QStringLiteral("快递公司："), {8, 9, 64, 24});
  courier_ = placeLabel(this, "标签_快递公司", courierName, {73, 8, 135, 24});
  placeLabel(this, "标签3", QStringLiteral("快递单号："), {225, 9, 64, 24});
  number_ = placeLabel(this, "标签_快递单号", trackingNumber, {289, 8, 135, 24});
  placeLabel(this, "标签1", QStringLiteral("快递状态："), {440, 8, 64, 24});
  state_ = placeLabel(this, "标签_快递状态", QString(), {505, 7, 71, 24});
  exit_ = placeButton(this, "按钮1", QStringLiteral("退出"), {592, 8, 60, 25});
  events_ = new QListWidget(this);
  events_->setObjectName(QStringLiteral("列表框1"));
  events_->setGeometry(0, 40, 656, 232);
  connect(exit_, &QPushButton::clicked, this, &QDialog::accept);
}

void TrackingWindow::track(TrackingSettings settings) {
  answered_ = false;
  service_ = std::make_unique<TrackingService>(std::move(settings));
  state_->setText(QStringLiteral("查询中…"));
  setCursor(Qt::BusyCursor);
  service_->track(courierName(), trackingNumber(), [this](const TrackingReply& reply) { showReply(reply); });
}

void TrackingWindow::showReply(const TrackingReply& reply) {
  unsetCursor();
  state_->setText(trackingStateText(reply.state));
  events_->clear();
  events_->addItems(reply.events);
  answered_ = true;
  emit replyShown();
}

QString TrackingWindow::courierName() const { return courier_->text(); }
QString TrackingWindow::trackingNumber() const { return number_->text(); }
QString TrackingWindow::stateText() const { return state_->text(); }

QStringList TrackingWindow::events() const {
  QStringList lines;
  for (int i = 0; i < events_->count(); ++i) lines << events_->item(i)->text();
  return lines;
}

void TrackingWindow::open(const QString& courierName, const QString& trackingNumber,
                          const DeskConfig& config, QWidget* parent) {
  TrackingWindow window(courierName, trackingNumber, parent);
  window.track(TrackingSettings::from(config));
  window.exec();
}

}  // namespace desk
