#include "desk/core/desk_tray.h"

#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

namespace desk {
namespace {

// The program's own icon: a red badge with the shop's "单" (order).
QIcon programIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(200, 30, 30));
  painter.setPen(Qt::NoPen);
  painter.drawRoundedRect(1, 1, 30, 30, 7, 7);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setPixelSize(22);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("单"));
  return QIcon(pixmap);
}

}  // namespace

DeskTray::DeskTray(QObject* parent) : QObject(parent), menu_(new QMenu(QStringLiteral("操作"))) {
  menu_->setObjectName(QStringLiteral("操作"));
  QAction* exit = menu_->addAction(QStringLiteral("退出系统"));
  connect(exit, &QAction::triggered, this, &DeskTray::exitWanted);
}

DeskTray::~DeskTray() {
  removeIcon();
  delete menu_;
}

void DeskTray::showIcon() {
  if (!icon_) {
    icon_ = new QSystemTrayIcon(programIcon(), this);
    icon_->setToolTip(tip_);
    icon_->setContextMenu(menu_);
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
      // A double click has no effect of its own.
      if (reason == QSystemTrayIcon::Trigger) emit showWindowWanted();
    });
  }
  icon_->show();
}

void DeskTray::removeIcon() {
  if (icon_) icon_->hide();
  delete icon_;
  icon_ = nullptr;
}

void DeskTray::setTip(const QString& tip) {
  tip_ = tip;
  if (icon_) icon_->setToolTip(tip_);
}

bool DeskTray::isShown() const { return icon_ && icon_->isVisible(); }

}  // namespace desk
