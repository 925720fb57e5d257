#include "desk/orders/order_batch_actions.h"

#include <QHeaderView>
#include <QTableView>

#include "desk/orders/list_export.h"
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
    batch.push_back({order.text(proto::OrderField::OrderSn), waybillOrderOf(order)});
  if (batch.empty()) return;
  StandardPrintDialogs standard;
  openBatchWaybills(batch, setup_.config, services_->parent, services_->boxes,
                    setup_.dialogs ? *setup_.dialogs : standard);
}

void OrderBatchActions::exportDeliveryNotes(const std::vector<OrderKey>& keys) {
  std::vector<BatchNoteOrder> batch;
  for (const DeskOrder& order : orders(keys))
    batch.push_back({order.text(proto::OrderField::OrderId), deliveryNoteOf(order, {})});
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

}  // namespace desk
