#pragma once
// The notification-area icon of the main window: tip "Marlune", a left
// click shows the window, the right button the menu "操作" / "退出系统".
#include <QObject>
#include <QString>

class QMenu;
class QSystemTrayIcon;

namespace desk {

class DeskTray : public QObject {
  Q_OBJECT
 public:
  explicit DeskTray(QObject* parent = nullptr);
  ~DeskTray() override;
  // Put in place (or refreshed) the first time the main window is closed.
  void showIcon();
  void removeIcon();
  // The icon's tip ("Marlune" until set).
  void setTip(const QString& tip);
  bool isShown() const;
  QSystemTrayIcon* icon() const { return icon_; }
  QMenu* menu() const { return menu_; }

 signals:
  void showWindowWanted();
  void exitWanted();

 private:
  QMenu* menu_;
  QSystemTrayIcon* icon_ = nullptr;
  QString tip_ = QStringLiteral("Marlune");
};

}  // namespace desk
