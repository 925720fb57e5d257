#pragma once
// The detail window as the main window and the dispatcher see it: opens it
// on the selected order and hands it the goods reply it waits for.
#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <optional>

#include "desk/core/desk_config.h"
#include "desk/core/desk_services.h"
#include "desk/core/message_boxes.h"
#include "desk/orderlist/order_store.h"
#include "desk/orders/goods_source.h"
#include "desk/orders/order_detail_window.h"

namespace desk {

struct OrderDetailServices {
  OrderStore& store;
  HubChannel& channel;
  MessageBoxes& boxes;
  QWidget* parent;  // the main window
  // Where a change that went out is said (the main window's status line).
  std::function<void(const QString&)> announce = {};
  std::function<QString()> agent = {};  // who is logged in (the delivery note's 发货人)
};

struct OrderDetailSetup {
  QString courierListPath;               // empty: "spling.xml" beside the program
  std::optional<DeskConfig> config;      // none: "config.ini" beside the program
  std::optional<DetailActions> actions;  // none: the real windows
  PrintedMarks* marks = nullptr;         // the real windows mark what they print
};

// Also the goods source of the batches: a batch runs under an application-
// modal dialog, so no detail window opens while its requests are out, and
// their replies follow those still owed to closed windows.
class OrderDetailLauncher final : public OrderDetailHost, public GoodsSource {
 public:
  explicit OrderDetailLauncher(OrderDetailSetup setup = {});

  // The store, link and boxes exist only once the desk is put together;
  // until attached, openDetail opens nothing.
  void attach(const OrderDetailServices& services);

  void openDetail(OrderKey key) override;
  std::optional<DetailWindowId> goodsReplyWanted() override;
  void showGoods(DetailWindowId window, std::vector<GoodsListRow> rows) override;
  // Goods requests of the lost connection are owed nothing any more.
  void connectionLost() override;
  void orderChanged(const QString& user, const DeskOrder& order) override;
  void changeKept() override;
  void changeLost() override;
  void showHistory(const proto::msg::OrderHistoryFile& history) override;

  bool requestGoods(const QString& orderId, Arrived arrived) override;

  // The window while it is open, else nullptr.
  OrderDetailWindow* openWindow() const { return open_; }
  const SentChanges& sentChanges() const { return sent_; }
  SentChanges& sentChanges() { return sent_; }

 private:
  QString courierListPath_;
  DetailActions actions_;
  std::optional<OrderDetailServices> services_;
  OrderDetailWindow* open_ = nullptr;
  DetailWindowId openId_ = 0;  // of the window open now; every opening a new one
  // Goods requests of windows closed before their reply came. The hub
  // answers one connection's requests in order, so the next replies are
  // theirs and must not fill a window opened since on another order. A lost
  // connection answers none of them.
  int repliesOwedToClosed_ = 0;
  // A batch's requests sent, in order, and its replies being fetched (their
  // ids apart from the windows').
  std::deque<Arrived> batchWaiting_;
  std::map<DetailWindowId, Arrived> batchFetching_;
  DetailWindowId batchReplies_ = 0;
  SentChanges sent_;
};

}  // namespace desk
