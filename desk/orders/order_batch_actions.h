#pragma once
// The main list's batch work on the store's orders: the waybills of the
// selected orders in one print job, their delivery notes into one folder,
// and the list exported as shown.
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "desk/core/desk_config.h"
#include "desk/core/desk_services.h"
#include "desk/core/message_boxes.h"
#include "desk/orders/delivery_note_export.h"
#include "desk/orders/goods_source.h"

class QWidget;

namespace desk {

class PrintDialogs;
class PrintedMarks;
class SentChanges;

struct OrderBatchSetup {
  DeskConfig config;
  PrintDialogs* dialogs = nullptr;  // nullptr: the standard print dialogs
  DeliveryNoteSetup notes = {};     // the template and spreadsheet engine of notes and list
  PrintedMarks* marks = nullptr;    // waybills printed are marked
};

struct OrderBatchServices {
  OrderStore& store;
  GoodsSource& goods;  // the desk's download path (OrderDetailLauncher)
  MessageBoxes& boxes;
  QWidget* parent;                      // the main window
  std::function<QString()> agent = {};  // who is logged in (the delivery notes' 发货人)
  HubChannel* channel = nullptr;        // shipping; nullptr: no shipping work
  SentChanges* sent = nullptr;          // the desk's changes waiting for the hub (OrderDetailLauncher's)
};

class OrderBatchActions final : public OrderBatchHost {
 public:
  explicit OrderBatchActions(OrderBatchSetup setup);
  // The store and windows exist only once the desk is put together; until
  // attached, the actions do nothing.
  void attach(const OrderBatchServices& services);

  void printWaybills(const std::vector<OrderKey>& keys) override;
  void exportDeliveryNotes(const std::vector<OrderKey>& keys) override;
  void exportList(const QTableView& view) override;
  void printElectronicWaybills(const std::vector<OrderKey>& keys) override;
  void printPickList(const std::vector<OrderKey>& keys) override;
  void scanToShip() override;
  void importShipments() override;
  void confirmOrders(const std::vector<OrderKey>& keys) override;

 private:
  std::vector<DeskOrder> orders(const std::vector<OrderKey>& keys) const;

  OrderBatchSetup setup_;
  std::optional<OrderBatchServices> services_;
  // Where the last notes and the last list went, for the desk's run.
  QString notesFolder_;
  QString listFolder_;
};

}  // namespace desk
