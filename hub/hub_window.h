#pragma once
// The hub's console: the log list, the roster list with its kick menu, the
// two timers (log clearing, database reconnect), hiding into the
// notification area when minimised, and the question before the hub ends.
// A thin shell: the hub itself is a HubService.
#include <functional>

#include <QWidget>

#include "hub/console_feed.h"

class QListWidget;
class QListWidgetItem;
class QMenu;
class QTimer;

namespace hub {

class ConsoleTray;
class HubService;

class HubWindow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kClearPeriodMs = 60000;  // 时钟1
  // The log is cleared every minute anyway; this only bounds a flood.
  static constexpr int kMaxLogLines = 20000;

  struct Seams {
    // "确定退出？": true for OK. Default: the modal message box.
    std::function<bool(QWidget* parent)> confirmQuit;
    // Default: platform::trimWorkingSet.
    std::function<void()> trimWorkingSet;
    // Is there a notification area. Default: QSystemTrayIcon's answer.
    std::function<bool()> trayAvailable;
  };

  explicit HubWindow(Seams seams = {}, QWidget* parent = nullptr);
  ~HubWindow() override;

  // The running hub, for the kick; null before start-up.
  void attach(HubService* service) { service_ = service; }
  // Log lines, roster refreshes and reconnect periods from any thread.
  void listenTo(const ConsoleFeed& feed);
  // 时钟2: a positive period runs it, 0 stops it.
  void setReconnectPeriod(int periodMs);

  ConsoleTray& tray() const { return *tray_; }

  void appendLogLine(const QByteArray& gbkLine);
  void showRoster(const RosterLines& lines);

 signals:
  // OK was answered to "确定退出？": the hub is to end.
  void quitConfirmed();
  // A period of 时钟2: time for the reconnect step.
  void reconnectDue();

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void clearLog();
  void offerMenu(const QPoint& at);
  void kickSelected();
  void restoreFromTray();
  void centreOnScreen();
  QListWidgetItem* selectedDesk() const;

  Seams seams_;
  HubService* service_ = nullptr;
  QListWidget* log_;
  QListWidget* roster_;
  QMenu* menu_;
  QTimer* clearTimer_;
  QTimer* reconnectTimer_;
  ConsoleTray* tray_;
  bool scrollPending_ = false;
};

}  // namespace hub
