#pragma once
// Where the electronic-waybill window opens from (the detail window, the
// main list's selection, the paper-form fallback) with the desk's settings.
#include <QString>
#include <vector>

#include "desk/core/desk_config.h"
#include "desk/core/desk_services.h"
#include "desk/core/message_boxes.h"
#include "desk/orderlist/order_store.h"

class QWidget;

namespace desk {

class LabelProvider;
class PrintDialogs;
class PrintedMarks;

struct LabelOpening {
  OrderStore& store;
  HubChannel& channel;
  MessageBoxes& boxes;
  std::vector<OrderKey> keys;
  QString courier;     // chosen; empty: each order's shipping method
  bool fetchAtOnce;    // from the detail window: the one order's number asked at opening
  QWidget* parent;
  PrintedMarks* marks = nullptr;  // the printed orders marked; nullptr: not kept
};

// Modal; returns when it closed. The label service and sender come from
// `config` now; `dialogs` and `provider` null: the real ones.
void openElectronicWaybills(const LabelOpening& opening, const DeskConfig& config, PrintDialogs* dialogs = nullptr,
                            LabelProvider* provider = nullptr, const QString& courierListPath = {});

}  // namespace desk
