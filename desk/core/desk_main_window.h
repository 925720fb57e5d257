#pragma once
// Marlune: the main window. Query bar and order list on top, chat and
// roster below, the online state, "上线" and "退出". A shell over a view of
// the desk's order store and its session (the re-login, the new-order
// marks, the list request) and the message-box seam.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "desk/core/chat_line.h"
#include "desk/core/desk_services.h"
#include "desk/core/desk_session.h"
#include "desk/core/desk_tray.h"
#include "desk/core/message_boxes.h"
#include "desk/core/window_growth.h"
#include "desk/orderlist/order_filter_model.h"
#include "desk/orderlist/order_list_model.h"
#include "desk/orderlist/order_list_request.h"
#include "desk/orderlist/order_query.h"

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;
class QTextEdit;

namespace desk {

class ColumnShare;
class OrderFinder;
class PrintedMarks;

class DeskMainWindow : public QWidget {
  Q_OBJECT
 public:
  struct Parts {
    HubChannel& channel;
    MessageBoxes& boxes;
    DeskSession& session;
    const OrderStore& orders;
    OrderDetailHost* detail;          // nullptr: opening an order only clears its mark
    OrderBatchHost* batch = nullptr;  // nullptr: no batch buttons
    int overdueHours = kDefaultOverdueHours;  // 超时未发货 (OVERDUEHOURS)
    const PrintedMarks* printed = nullptr;    // the "打单" column; nullptr: empty
  };
  explicit DeskMainWindow(Parts parts, QWidget* parent = nullptr);
  ~DeskMainWindow() override;

  OrderListModel& orderModel() { return *model_; }
  QTableView* orderView() const { return list_; }
  // Selects the store's order of `key` in the list, scrolls to it and opens
  // it (the filter is cleared when it hides the order).
  void showOrder(OrderKey key);
  // The window's size and place and the list's column widths are kept in
  // this QSettings ini file: read now, written when the window closes.
  void rememberIn(const QString& iniFile);
  DeskTray& tray() { return *tray_; }

  void setOnlineLook(bool online);
  // Offline for a reason the hub gave: "离线", the reason in its tip.
  void setOfflineReason(const QString& reason);
  void setUserName(const QString& name);
  // The status line: what the agent's last change did, with its time.
  void showStatus(const QString& text);
  QString statusText() const;
  void appendChat(const std::vector<ChatSegment>& segments);
  void scrollChatByPage();
  void setRoster(const QStringList& names);

  // Visible, restored and centred on the screen.
  void showFromTray();
  // In the tray, or minimised by its close box where there is no tray.
  bool isHiddenForPopup() const;

  // For tests: whether closing may hide into a notification area.
  void setTrayAvailable(std::function<bool()> available) { trayAvailable_ = std::move(available); }

  void openSelectedOrder();
  // The selected orders in list order.
  std::vector<OrderKey> selectedOrders() const;
  void exitClicked();

 signals:
  // The desk should end (tray icon already removed).
  void quitRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void sendQuery();
  void sendListQuery(OrderListRequest::Kind kind, const QString& caption, std::function<bool(const DeskOrder&)> keep);
  void sendQuickRange(const QuickRange& range);
  void showCaption(const QString& caption);
  void sendChat();
  void buildQueryBar();
  void buildQuickRanges();
  void buildOrderList();
  void buildBatchActions();
  void showSelectionCount();
  void buildChat();
  void buildSplit();
  void buildStatusBar();
  void quit();
  void setBusy(bool busy);
  void remember();
  std::optional<int> selectedStoreRow() const;

  Parts parts_;
  OrderListModel* model_;
  // What the list shows: the model filtered and sorted.
  OrderFilterModel* shown_;
  OrderFinder* finder_ = nullptr;
  WindowGrowth growth_;
  std::optional<int> dragStart_;  // the split when the drag began
  QString memoryFile_;
  QPushButton* query_ = nullptr;
  DeskTray* tray_;
  QDateEdit* from_ = nullptr;
  QDateEdit* to_ = nullptr;
  QComboBox* state_ = nullptr;
  QLabel* caption_ = nullptr;
  QTableView* list_ = nullptr;
  std::unique_ptr<ColumnShare> columns_;  // the list's shown columns share its width
  QLabel* selected_ = nullptr;
  QList<QAction*> batchActions_;  // buttons and context menu alike
  QList<QAction*> selectionActions_;  // those that need selected orders
  QTextEdit* history_ = nullptr;
  QLineEdit* input_ = nullptr;
  QListWidget* roster_ = nullptr;
  QLabel* user_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* online_ = nullptr;
  QPushButton* onlineButton_ = nullptr;
  bool minimisedByClose_ = false;
  std::function<bool()> trayAvailable_;
};

}  // namespace desk
