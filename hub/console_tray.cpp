#include "hub/console_tray.h"

#include <QSystemTrayIcon>

#include "hub/hub_icon.h"

namespace hub {

ConsoleTray::ConsoleTray(std::function<bool()> available, QObject* parent)
    : QObject(parent), available_(available ? std::move(available) : [] { return QSystemTrayIcon::isSystemTrayAvailable(); }) {}

ConsoleTray::~ConsoleTray() { removeIcon(); }

bool ConsoleTray::showIcon() {
  if (!available_()) return false;
  if (!icon_) {
    icon_ = new QSystemTrayIcon(hubIcon(), this);
    icon_->setToolTip(QStringLiteral("Brisvale服务端"));
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
      // Trigger is the left button's release over the icon.
      if (reason == QSystemTrayIcon::Trigger) emit restoreWanted();
    });
  }
  icon_->show();
  return true;
}

void ConsoleTray::removeIcon() {
  if (!icon_) return;
  icon_->hide();
  // Deleted later: this may run inside the icon's own activated signal.
  icon_->deleteLater();
  icon_ = nullptr;
}

bool ConsoleTray::isShown() const { return icon_ && icon_->isVisible(); }

}  // namespace hub
