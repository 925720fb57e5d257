#pragma once
// The console's notification-area icon: there only while the window is
// minimised and hidden. A left click asks for the window back; a double
// click and the right button do nothing.
#include <functional>

#include <QObject>

class QSystemTrayIcon;

namespace hub {

class ConsoleTray : public QObject {
  Q_OBJECT
 public:
  // `available`: is there a notification area (a seam for tests).
  explicit ConsoleTray(std::function<bool()> available = {}, QObject* parent = nullptr);
  ~ConsoleTray() override;

  // Shows the icon; false, and no icon, when there is no notification area.
  bool showIcon();
  void removeIcon();
  bool isShown() const;
  QSystemTrayIcon* icon() const { return icon_; }

 signals:
  void restoreWanted();

 private:
  std::function<bool()> available_;
  QSystemTrayIcon* icon_ = nullptr;
};

}  // namespace hub
