#include "desk/orders/order_batch_actions.h"

#include "desk/orders/batch_confirm.h"
#include "desk/orders/batch_results_dialog.h"

#include <QEventLoop>
#include <QHeaderView>
#include <QProgressDialog>
#include <QTableView>

#include "desk/orders/courier_list.h"
#include "desk/orders/electronic_waybill_launcher.h"
#include "desk/orders/list_export.h"
#include "desk/orders/order_shipment.h"
#include "desk/orders/pick_list.h"
#include "desk/waybills/print_font.h"
#include "desk/core/gbk.h"
#include "desk/orders/scan_ship_window.h"
#include "desk/orders/shipping_sheet_window.h"
#include "desk/orders/order_documents.h"
#include "desk/waybills/waybill_launcher.h"
#include "desk/waybills/waybill_printing.h"

namespace desk {

OrderBatchActions::OrderBatchActions(OrderBatchSetup setup) : setup_(std::move(setup)) {}

void OrderBatchActions::attach(const OrderBatchServices& services) { services_.emplace(services); }

std::vector<DeskOrder> OrderBatchActions::orders(const std::vector<OrderKey>& keys) const {
  std::vector<DeskOrder> found;
  if (!services_) return found;
  found.reserve(keys.size());
  for (OrderKey key : keys)
    if (std::optional<DeskOrder> order = services_->store.find(key)) found.push_back(std::move(*order));
  return found;
}

void OrderBatchActions::printWaybills(const std::vector<OrderKey>& keys) {
  std::vector<BatchWaybillOrder> batch;
  for (const DeskOrder& order : orders(keys))
    batch.push_back({order.text(proto::OrderField::OrderSn), waybillOrderOf(order), courierOfOrder(order),
                     goesNowhere(order).value_or(QString())});
  if (batch.empty()) return;
  StandardPrintDialogs standard;
  openBatchWaybills(batch, setup_.config, services_->parent, services_->boxes,
                    setup_.dialogs ? *setup_.dialogs : standard, setup_.marks);
}

void OrderBatchActions::exportDeliveryNotes(const std::vector<OrderKey>& keys) {
  std::vector<BatchNoteOrder> batch;
  for (const DeskOrder& order : orders(keys))
    batch.push_back({order.text(proto::OrderField::OrderId), deliveryNoteOf(order, {})});
    if (services_->agent) batch.back().note.agent = services_->agent();
  if (batch.empty()) return;
  desk::exportDeliveryNotes(std::move(batch), services_->parent, notesFolder_, services_->goods, services_->boxes,
                            setup_.notes);
}

void OrderBatchActions::exportList(const QTableView& view) {
  if (!services_) return;
  // The selection when there is one; the address, courier and number go
  // out even though the list hides them, the amounts as numbers.
  TableChoice choice = orderExportColumns();
  choice.selectedOnly = selectedRowCount(view) > 0;
  exportOrderList(shownTable(view, *view.horizontalHeader(), choice),
                  choice.selectedOnly ? ListScope::Selected : ListScope::All, services_->parent, listFolder_,
                  services_->boxes, setup_.notes.makeEngine);
}

void OrderBatchActions::printElectronicWaybills(const std::vector<OrderKey>& keys) {
  if (!services_ || !services_->channel || keys.empty()) return;
  openElectronicWaybills(
      LabelOpening{services_->store, *services_->channel, services_->boxes, keys, {}, false, services_->parent,
                   setup_.marks},
      setup_.config, setup_.dialogs);
}

void OrderBatchActions::confirmOrders(const std::vector<OrderKey>& keys) {
  if (!services_ || !services_->channel || keys.empty()) return;
  const std::vector<BatchResult> results = desk::confirmOrders(services_->store, keys, *services_->channel, services_->sent);
  if (results.empty()) return;
  BatchResultsDialog(QStringLiteral("批量确认"), results, services_->parent).exec();
}

void OrderBatchActions::printPickList(const std::vector<OrderKey>& keys) {
  std::vector<PickOrder> picks;
  for (const DeskOrder& order : orders(keys))
    picks.push_back({order.text(proto::OrderField::OrderId), order.text(proto::OrderField::OrderSn),
                     order.text(proto::OrderField::Consignee), {}});
  if (picks.empty()) return;
  PickListBatch batch(std::move(picks), services_->goods);
  QProgressDialog progress(QStringLiteral("正在取商品…"), QString(), 0, static_cast<int>(batch.orders().size()),
                           services_->parent);
  progress.setWindowTitle(QStringLiteral("拣货单"));
  progress.setWindowModality(Qt::ApplicationModal);
  progress.setMinimumDuration(300);
  QEventLoop loop;
  QObject::connect(&batch, &PickListBatch::progressed, &progress, &QProgressDialog::setValue);
  QObject::connect(&batch, &PickListBatch::finished, &loop, &QEventLoop::quit);
  QMetaObject::invokeMethod(&batch, &PickListBatch::start, Qt::QueuedConnection);
  loop.exec();
  progress.close();
  if (!batch.complete()) {
    services_->boxes.inform(services_->parent, QStringLiteral("取商品时通讯失败，拣货单未打印"));
    return;
  }
  StandardPrintDialogs standard;
  desk::printPickList(batch.orders(), waybillFont(fromGbk(setup_.config.printFont())),
                setup_.dialogs ? *setup_.dialogs : standard, services_->parent);
}

void OrderBatchActions::scanToShip() {
  if (!services_ || !services_->channel) return;
  ScanShipWindow window(services_->store, *services_->channel, loadCourierList(courierListPath()), {},
                        services_->parent);
  window.exec();
}

void OrderBatchActions::importShipments() {
  if (!services_ || !services_->channel) return;
  desk::importShipments(services_->store, *services_->channel, services_->boxes, services_->parent);
}

}  // namespace desk
