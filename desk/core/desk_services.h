#pragma once
// Seams between the desk's windows and the rest: windows take these as
// arguments so tests hand in a test peer, a local HTTP server and a
// recording sound player.
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "desk/orderlist/goods_list_rows.h"
#include "desk/orderlist/order_store.h"
#include "protocol/messages.h"

class QTableView;

namespace desk {

// Sends one WireMessage text (GBK, plain) to the hub; the implementation
// encrypts it. False when the link refused it.
class HubChannel {
 public:
  virtual ~HubChannel() = default;
  virtual bool sendToHub(const std::string& gbkText) = 0;
};

// FetchExchangeFile: GET ADDRESS + ROAD + name bypassing caches, decrypt,
// text up to the first zero byte; empty text on any failure. Does not send
// "plsdel|": the caller does, in every case.
class ExchangeFetcher {
 public:
  virtual ~ExchangeFetcher() = default;
  virtual std::string fetchExchangeFile(const std::string& gbkName) = 0;
};

// Plays a WAV file without waiting; a missing file or no audio device plays
// nothing and reports nothing.
class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  virtual void play(const QString& path) = 0;
};

// The detail window a goods request was sent from (OrderDetailHost).
using DetailWindowId = std::uint64_t;

// The order detail window as the main window and the dispatcher see it
// (built in desk/orders, wired in by main).
class OrderDetailHost {
 public:
  virtual ~OrderDetailHost() = default;
  // Opens the modal detail window on the store's order of `key`; returns
  // when it has closed.
  virtual void openDetail(OrderKey key) = 0;
  // On the GUI thread, for an "orderinfo|" message: the open window the
  // reply belongs to, none when no window takes it (its lines are dropped).
  // The dispatcher fetches the file either way and sends "plsdel|".
  virtual std::optional<DetailWindowId> goodsReplyWanted() = 0;
  // On the GUI thread, the fetched goods of that reply: shown when that
  // window is still open, else dropped.
  virtual void showGoods(DetailWindowId window, std::vector<GoodsListRow> rows) = 0;
  // On the GUI thread, when the link reports the connection lost: replies
  // to requests sent over it will never come.
  virtual void connectionLost() {}
  // On the GUI thread, for an "orderchanged|" message: `user` changed the
  // order, which now reads `order`; an open window on it shows that.
  virtual void orderChanged(const QString& /*user*/, const DeskOrder& /*order*/) {}
  // On the GUI thread, for the hub's "msg|" about this desk's oldest change
  // waiting: kept to be written later, or lost (the order is put back).
  virtual void changeKept() {}
  virtual void changeLost() {}
  // On the GUI thread, an order's history file fetched: shown by the open
  // window on that order.
  virtual void showHistory(const proto::msg::OrderHistoryFile& /*history*/) {}
};

// The batch work on the orders selected in the main list (built in
// desk/orders, wired in by main). Each returns when its windows have closed.
class OrderBatchHost {
 public:
  virtual ~OrderBatchHost() = default;
  // "批量打快递单" and "批量出货单" for the store's orders of `keys`, in
  // list order.
  virtual void printWaybills(const std::vector<OrderKey>& keys) = 0;
  virtual void exportDeliveryNotes(const std::vector<OrderKey>& keys) = 0;
  // "导出列表": the list as `view` shows it.
  virtual void exportList(const QTableView& view) = 0;
  // "批量电子面单" for the store's orders of `keys`; "扫描发货" and
  // "导入发货" over the store's orders.
  virtual void printElectronicWaybills(const std::vector<OrderKey>& /*keys*/) {}
  // "拣货单" for the store's orders of `keys`.
  virtual void printPickList(const std::vector<OrderKey>& /*keys*/) {}
  virtual void scanToShip() {}
  // "批量确认" for the store's orders of `keys`.
  virtual void confirmOrders(const std::vector<OrderKey>& /*keys*/) {}
  virtual void importShipments() {}
};

}  // namespace desk
